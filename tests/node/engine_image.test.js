// The engine image under node answers exactly as the native command does.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const root = path.join(__dirname, '..', '..');
const image = path.join(root, 'build', 'wasm', 'engine.js');
const cli = path.join(root, 'build', 'bin', 'tenrow');
const built = fs.existsSync(image) && fs.existsSync(cli);

const native = (method, input) => execFileSync(cli, ['call', method], { input }).toString().replace(/\n$/, '');

const cases = [
  ['law', '{}'],
  ['pia', '{"salary":200000}'],
  ['pia', '{"salary":60000,"years":20}'],
  ['states', '{}'],
  ['plan', '{"household":{"spend_month":"8000"}}'],
  ['Plan', '{}'],
  ['law', '{"who":"c"}'],
  ['law', '{"household":{"people":[{"birth_year":1.5}]}}'],
  ['law', '{"a":[[[[]]]]} x'],
  ['pia', '{"salary":1e400}'],
  ['law', '{"household":{"state":"caf\u00e9 \ud83d\ude00"}}'],
];

test('the engine image and the native command give the same bytes', { skip: !built && 'build/wasm/engine.js or build/bin/tenrow is not built' }, async () => {
  const engine = await require(image)();
  for (const [method, input] of cases) {
    assert.strictEqual(engine.call(method, input), native(method, input), `${method} ${input}`);
  }
});

test('every answer is one JSON value, whatever the input', { skip: !built && 'not built' }, async () => {
  const engine = await require(image)();
  const inputs = ['', 'null', '[', '{"household":', '\u0000', '{"household":{"people":7}}', '{}'.repeat(3)];
  for (const input of inputs) {
    const out = JSON.parse(engine.call('law', input));
    assert.strictEqual(typeof out, 'object', input);
  }
});
