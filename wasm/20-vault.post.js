// The sealing module's face on the engine image: vault_seal(plain, pass, salt,
// nonce), vault_open(file, pass) and vault_forget(), each answering the JSON
// text of the module. Texts are passed as UTF-8 (a lone UTF-16 surrogate
// becomes U+FFFD, as TextEncoder writes it); `salt` and `nonce` are bytes
// (a Uint8Array, any other typed array or ArrayBuffer, or an array of numbers). The key cache lives as long as this module instance. Copies of the
// passphrase and of the texts in the image's memory are zeroed before release.
(function () {
  var cache = 0;
  var encoder = new TextEncoder();

  function keyCache() {
    if (!cache) {
      cache = _tenrow_vault_new();
      if (!cache) throw new Error('The sealing module could not start: out of memory.');
    }
    return cache;
  }

  // Copies bytes into the image's memory: [pointer, length]. A zero-length
  // copy still gets a valid pointer.
  function put(bytes) {
    var n = bytes.length;
    var p = _malloc(n || 1);
    if (!p) throw new Error('The sealing module ran out of memory.');
    HEAPU8.set(bytes, p);
    return [p, n];
  }

  function putText(s) {
    return put(encoder.encode(String(s === undefined || s === null ? '' : s)));
  }

  function putBytes(b) {
    if (b === undefined || b === null) return put(new Uint8Array(0));
    if (b instanceof Uint8Array) return put(b);
    if (b instanceof ArrayBuffer) return put(new Uint8Array(b));
    if (ArrayBuffer.isView(b)) return put(new Uint8Array(b.buffer, b.byteOffset, b.byteLength));
    return put(Uint8Array.from(b));
  }

  function release(block) {
    if (block) {
      HEAPU8.fill(0, block[0], block[0] + block[1]);
      _free(block[0]);
    }
  }

  function answer(p) {
    if (!p) throw new Error('The sealing module ran out of memory.');
    try {
      return UTF8ToString(p);
    } finally {
      _tenrow_vault_free(p);
    }
  }

  Module['vault_seal'] = function (plain, pass, salt, nonce) {
    var c = keyCache();
    var blocks = [];
    try {
      var t = putText(plain); blocks.push(t);
      var k = putText(pass); blocks.push(k);
      var s = putBytes(salt); blocks.push(s);
      var n = putBytes(nonce); blocks.push(n);
      return answer(_tenrow_vault_seal(c, t[0], t[1], k[0], k[1], s[0], s[1], n[0], n[1]));
    } finally {
      blocks.forEach(release);
    }
  };

  Module['vault_open'] = function (file, pass) {
    var c = keyCache();
    var blocks = [];
    try {
      var f = putText(file); blocks.push(f);
      var k = putText(pass); blocks.push(k);
      return answer(_tenrow_vault_open(c, f[0], f[1], k[0], k[1]));
    } finally {
      blocks.forEach(release);
    }
  };

  Module['vault_forget'] = function () {
    return answer(_tenrow_vault_forget(keyCache()));
  };
})();
