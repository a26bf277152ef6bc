// call(method, input): the engine's single entry, text in and text out.
Module['call'] = function (method, input) {
  var enc = function (s) {
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
  };
  var m = enc(String(method));
  var i = enc(String(input));
  try {
    var r = _tenrow_call(m, i);
    try {
      return UTF8ToString(r);
    } finally {
      _tenrow_free(r);
    }
  } finally {
    _free(m);
    _free(i);
  }
};
