// The engine image's sealing exports under node, against the native command:
// a file sealed in the image opens with `tenrow open`, and the reverse.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');

const root = path.join(__dirname, '..', '..');
const image = process.env.TENROW_ENGINE_JS || path.join(root, 'build', 'wasm', 'engine.js');
const cli = process.env.TENROW_CLI || path.join(root, 'build', 'bin', 'tenrow');
const missing = [image, cli].filter((p) => !fs.existsSync(p));
const skip = missing.length > 0 && `not built: ${missing.join(', ')} (run scripts/build.sh)`;

const PASS = 'Tränen lügen nicht';
const PLAN = JSON.stringify({ v: 1, app: 'legatia', saved: '2026-03-05T14:03:22.123Z',
  household: { state: 'NY', note: 'Zoë "quoted" \u{1F600}\nsecond line' } });

let enginePromise;
const engine = () => (enginePromise = enginePromise || require(image)());

function tmpFile(name, text) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tenrow-vault-'));
  const p = path.join(dir, name);
  fs.writeFileSync(p, text);
  return p;
}

function runCli(cmd, file, pass) {
  return spawnSync(cli, [cmd, file], { env: { ...process.env, TENROW_PASSPHRASE: pass }, encoding: 'utf8' });
}

test('a file sealed by the engine image opens with tenrow open', { skip }, async () => {
  const mod = await engine();
  const answer = JSON.parse(mod.vault_seal(PLAN, PASS, crypto.randomBytes(16), crypto.randomBytes(12)));
  assert.deepStrictEqual(Object.keys(answer), ['file', 'ok']);
  assert.strictEqual(answer.ok, true);
  const lines = answer.file.split('\n');
  assert.strictEqual(lines.length, 4);
  assert.strictEqual(lines[0], 'MOVARA-1');
  assert.match(lines[1], /^\{"kdf":"argon2id","m":65536,"t":3,"p":1,"salt":"[A-Za-z0-9+/]{22}==","nonce":"[A-Za-z0-9+/]{16}"\}$/);
  assert.strictEqual(lines[3], '');

  const r = runCli('open', tmpFile('from-image.tenrow', answer.file), PASS);
  assert.strictEqual(r.stderr, '');
  assert.strictEqual(r.status, 0);
  assert.strictEqual(r.stdout, PLAN);
});

test('a file sealed by tenrow seal opens in the engine image', { skip }, async () => {
  const r = runCli('seal', tmpFile('plan.json', PLAN), PASS);
  assert.strictEqual(r.status, 0, r.stderr);
  const mod = await engine();
  assert.deepStrictEqual(JSON.parse(mod.vault_open(r.stdout, PASS)), { ok: true, plain: PLAN });
  // The same file with Windows line ends, as a text editor may leave it.
  assert.deepStrictEqual(JSON.parse(mod.vault_open(r.stdout.replace(/\n/g, '\r\n'), PASS)), { ok: true, plain: PLAN });
  assert.strictEqual(mod.vault_open(r.stdout, 'not the passphrase'),
    '{"error":"That passphrase doesn\'t open this file (or the file was changed).","ok":false}');
});

test('the image counts passphrase characters, not UTF-16 units, and answers the module messages', { skip }, async () => {
  const mod = await engine();
  const salt = new Uint8Array(16).fill(7);
  const nonce = new Uint8Array(12).fill(9);
  // Four characters outside the Basic Multilingual Plane: eight UTF-16 units.
  assert.strictEqual(mod.vault_seal('x', '\u{1F600}'.repeat(4), salt, nonce),
    '{"error":"Use a passphrase of at least 8 characters.","ok":false}');
  assert.strictEqual(mod.vault_seal('x', 'long enough', salt.subarray(0, 15), nonce),
    '{"error":"Internal error: bad salt or nonce length.","ok":false}');
  assert.strictEqual(mod.vault_open('%PDF-1.4\n', 'long enough'),
    '{"error":"This isn\'t an encrypted plan file.","ok":false}');
  assert.strictEqual(mod.vault_forget(), '{"ok":true}');

  // Salt and nonce arrive as the lanes pass them: typed arrays, buffers or plain arrays.
  const forms = [[salt.buffer, nonce.buffer], [Array.from(salt), Array.from(nonce)], [Buffer.from(salt), nonce]];
  const files = forms.map(([s, n]) => JSON.parse(mod.vault_seal('same', 'long enough', s, n)).file);
  assert.ok(files[0].startsWith('MOVARA-1\n'));
  assert.deepStrictEqual(new Set(files).size, 1, 'the same bytes give the same file');

  // Eight accented letters seal; the plaintext comes back unchanged, NUL included.
  const plain = 'a\u0000b \u00e9';
  const sealed = JSON.parse(mod.vault_seal(plain, '\u00e9'.repeat(8), salt, nonce));
  assert.strictEqual(sealed.ok, true);
  assert.deepStrictEqual(JSON.parse(mod.vault_open(sealed.file, '\u00e9'.repeat(8))), { ok: true, plain });
});
