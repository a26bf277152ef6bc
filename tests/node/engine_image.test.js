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

// An instance made from another's compiled module (as the page's lanes hand
// it on) is a separate engine answering the same bytes; a module that is
// not a WebAssembly.Module is ignored and the image compiled.
test('an instance from a handed compiled module answers as the native command', { skip: !built && 'not built' }, async () => {
  const first = await require(image)();
  assert.ok(first.wasmModule instanceof WebAssembly.Module);
  const handed = await require(image)({ wasmModule: first.wasmModule });
  assert.strictEqual(handed.wasmModule, first.wasmModule);
  const odd = await require(image)({ wasmModule: { not: 'a module' } });
  assert.ok(odd.wasmModule instanceof WebAssembly.Module);
  const maria = fs.readFileSync(path.join(root, 'tests', 'samples', 'maria.json'), 'utf8');
  const req = '{"household":' + maria + ',"effort":"first"}';
  for (const e of [handed, odd]) assert.strictEqual(e.call('plan', req), native('plan', req));
  assert.notStrictEqual(handed.HEAPU8.buffer, first.HEAPU8.buffer, 'its own memory');
});

// The page's split search through its own lanes code, each lane with its own
// engine instance: the part kept is the plan one call chooses, with the same
// search record, for any number of lanes.
test('a search split over lanes answers as one call does', { skip: !built && 'not built' }, async (t) => {
  const Lanes = require(path.join(root, 'app', 'assets', 'lanes.js'));
  const { runJob } = require(path.join(root, 'app', 'assets', 'worker.js'));
  const factory = require(image);
  const spawn = (name, hooks) => {
    const mod = factory();
    return {
      post: (job) => setImmediate(async () => hooks.message({ id: job.id, ok: true, out: runJob(await mod, job), ms: 0 })),
      stop() {},
    };
  };
  // Quick in one round; full in two (the parts' first searches, then the
  // best two continued from the plans and scores they sent back as JSON).
  for (const [sample, effort] of [['priya', 'quick'], ['maria', 'full']]) {
    const household = JSON.parse(fs.readFileSync(path.join(root, 'tests', 'samples', sample + '.json'), 'utf8'));
    const one = JSON.parse((await factory()).call('plan', JSON.stringify({ household, effort })));
    if (!one.search) return t.skip('this engine does not split its search');
    for (const n of [2, 3]) {
      const lanes = Lanes.createLanes({ spawn });
      const split = await lanes.plan(household, undefined, effort, { parts: n });
      const what = `${effort}, ${n} lanes`;
      assert.deepStrictEqual(split.plan, one.plan, what);
      assert.deepStrictEqual([split.search.start, split.search.score], [one.search.start, one.search.score], what);
      assert.deepStrictEqual(split.years, one.years, what);
    }
  }
});
