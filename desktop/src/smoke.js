// Test-only (the host injects this only when TENROW_SMOKE is set): reports to the
// host that the first screen drew, that the engine image answered in a worker,
// and what one refused open_site answered through the real bridge.
(function (cfg) {
  'use strict';
  var channel = window.webkit.messageHandlers['@SMOKE_CHANNEL@'];
  function send(kind, text) {
    channel.postMessage(JSON.stringify({ kind: kind, text: String(text) }));
  }

  window.addEventListener('error', function (e) {
    send('problem', 'script error: ' + e.message + ' (' + e.filename + ':' + e.lineno + ')');
  });
  window.addEventListener('unhandledrejection', function (e) {
    var r = e.reason;
    send('problem', 'unhandled rejection: ' + (r && r.message ? r.message : String(r)));
  });
  document.addEventListener('securitypolicyviolation', function (e) {
    send('problem', 'content policy refused ' + e.blockedURI + ' (' + e.violatedDirective + ')');
  });

  function firstScreen() {
    return new Promise(function (resolve, reject) {
      var started = Date.now();
      (function poll() {
        var el = document.querySelector(cfg.screen);
        if (document.readyState === 'complete' && el) {
          // The planner page marks itself once it has found the bridge.
          if (window.MVShell && !document.documentElement.classList.contains('desktop')) {
            send('problem', 'the page did not recognise the desktop host (no "desktop" class)');
          }
          // Two frames later the screen has been painted, not only built.
          requestAnimationFrame(function () {
            requestAnimationFrame(function () {
              resolve('"' + document.title + '" at ' + location.pathname + location.hash + ' (' +
                      document.querySelectorAll('body *').length + ' elements, view ' +
                      window.innerWidth + 'x' + window.innerHeight + ', root class "' +
                      document.documentElement.className + '")');
            });
          });
          return;
        }
        if (Date.now() - started > cfg.timeout_ms) return reject('no element matched ' + cfg.screen + '; the page shows: ' + document.body.innerHTML.slice(0, 300));
        setTimeout(poll, 100);
      })();
    });
  }

  function engine() {
    if (!cfg.engine) return Promise.resolve(null);
    var url = new URL(cfg.engine, location.href).href;
    var src =
      'importScripts(' + JSON.stringify(url) + ');\n' +
      'TenrowEngine().then(function (m) {\n' +
      '  var t = Date.now();\n' +
      '  var answer = m.call(' + JSON.stringify(cfg.method) + ', ' + JSON.stringify(cfg.request) + ');\n' +
      '  postMessage({ ok: true, answer: answer, ms: Date.now() - t });\n' +
      '}, function (e) { postMessage({ ok: false, answer: String(e) }); });\n';
    return new Promise(function (resolve, reject) {
      var w = new Worker(URL.createObjectURL(new Blob([src], { type: 'text/javascript' })));
      w.onerror = function (e) { reject('engine worker failed: ' + (e.message || 'error')); };
      w.onmessage = function (e) {
        w.terminate();
        if (!e.data.ok) return reject('engine image failed to start: ' + e.data.answer);
        var answer;
        try { answer = JSON.parse(e.data.answer); } catch (err) { return reject('engine answer is not JSON'); }
        if (answer && typeof answer.error === 'string') return reject('engine answered an error: ' + answer.error);
        resolve(cfg.method + ' answered in a worker in ' + e.data.ms + ' ms with ' +
                Object.keys(answer).length + ' keys (' + e.data.answer.length + ' bytes)');
      };
    });
  }

  // Opens the first sample household through the page's own route and waits for
  // the page's lanes to bring back the full plan.
  function samplePlan() {
    var app = window.MVApp, samples = window.MVSamples;
    if (!app || !app.core || !samples) return Promise.resolve(null);
    var sample = samples.personas()[0];
    if (!sample) return Promise.reject('the page has no sample household');
    var started = Date.now(), quick = 0, lastRep = null, arrivals = [];
    location.hash = '#/sample/' + sample.id;
    // How long planning the sample took, from opening it to the full answer
    // (the first answer's time too), watched every 20 ms.
    return new Promise(function (resolve, reject) {
      (function poll() {
        var S = app.core.S;
        if (S.error) return reject('planning the sample failed: ' + S.error);
        if (S.rep && !quick) quick = Date.now() - started;
        if (S.rep && S.rep !== lastRep) {
          lastRep = S.rep;
          // The arrival, and in brackets the engine's own time for the
          // answer in its worker (the slowest part's, for a split search).
          arrivals.push((Date.now() - started) + (typeof S.rep.__ms === 'number' ? ' [' + Math.round(S.rep.__ms) + ']' : ''));
        }
        if (S.rep && S.full) {
          var name = (S.h.people && S.h.people[0] && S.h.people[0].name) || sample.id;
          return resolve('planned the sample "' + sample.id + '" in ' + (Date.now() - started) + ' ms (' +
                         Object.keys(S.rep).length + ' report keys, route ' + location.hash + '): planning ' + name +
                         ' took ' + ((Date.now() - started) / 1000).toFixed(2) + ' s, the first answer after ' + quick + ' ms (answers at ' + arrivals.join(', ') + ' ms; searches split over ' + app.core.parts + ' lanes, the view reporting ' + navigator.hardwareConcurrency + ' processors)');
        }
        if (Date.now() - started > cfg.timeout_ms) return reject('the sample was not planned in time');
        setTimeout(poll, 20);
      })();
    });
  }

  function refusal() {
    var bridge = window['@OBJECT@'];
    if (!bridge) return Promise.reject('the bridge object is missing');
    return bridge.invoke('open_site', { path: '//example.com/' }).then(
      function () { throw 'open_site accepted a path it must refuse'; },
      function (e) { return String(e); });
  }

  // With files named on the command line: the Open dialog shows the file taken
  // from them, with its name in the pick area and the passphrase field waiting.
  function openDialog() {
    if (!cfg.start_files) return Promise.resolve(null);
    var started = Date.now();
    return new Promise(function (resolve, reject) {
      (function poll() {
        var box = document.querySelector('.modal[role="dialog"]');
        var picked = box && box.querySelector('.pick.picked .pick-name');
        if (picked) {
          var title = box.querySelector('h2, h3, [id^="dlg"]');
          var msg = box.querySelector('.dialog-msg');
          var focused = document.activeElement && document.activeElement.type === 'password';
          return resolve(picked.textContent + ' (dialog "' + (title ? title.textContent : '') + '"' +
                         (msg && msg.textContent ? ', message "' + msg.textContent + '"' : '') +
                         (focused ? ', passphrase field focused' : '') + ')');
        }
        if (Date.now() - started > cfg.timeout_ms) return reject('no Open dialog with a picked file appeared');
        setTimeout(poll, 100);
      })();
    });
  }

  function report(kind, p) {
    return p.then(function (t) { if (t !== null) send(kind, t); },
                  function (e) { send('problem', kind + ': ' + e); });
  }

  window.addEventListener('load', function () {
    report('screen', firstScreen())
      .then(function () { return report('open_dialog', openDialog()); })
      // The engine check compiles the image in a worker of its own; it runs
      // before the sample is planned so that the planning time it reports is
      // the page's alone, not shared with the check's compile.
      .then(function () { return Promise.all([report('engine', engine()), report('open_site', refusal())]); })
      .then(function () { return report('sample', samplePlan()); })
      .then(function () { send('done', ''); });
  });
})(@CONFIG@);
