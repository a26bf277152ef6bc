// Defines the page's bridge to the host: tenrowHost.invoke(command, args) returns a
// promise that resolves with the command's result or rejects with a plain text.
(function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers['@CHANNEL@'];
  if (!channel || window['@OBJECT@']) return;
  var post = channel.postMessage.bind(channel);

  function text(e) {
    if (typeof e === 'string') return e;
    if (e && typeof e.message === 'string') return e.message;
    return String(e);
  }

  function invoke(command, args) {
    var message;
    try {
      message = JSON.stringify({ cmd: String(command), args: args === undefined ? null : args });
    } catch (e) {
      return Promise.reject('Bad arguments for "' + String(command) + '": ' + text(e));
    }
    return Promise.resolve(post(message)).then(function (reply) {
      var answer = JSON.parse(reply);
      if (answer.ok) return answer.value;
      throw answer.error;
    }, function (e) {
      throw text(e);
    });
  }

  Object.defineProperty(window, '@OBJECT@', {
    value: Object.freeze({ invoke: invoke }),
    enumerable: false,
    configurable: false,
    writable: false
  });
})();
