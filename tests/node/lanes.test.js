'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const L = require('../../app/assets/lanes.js');
const { runJob } = require('../../app/assets/worker.js');

// Scripted workers: each records the jobs posted to it; the test answers them.
function fakeEnv() {
  const workers = [];
  const spawn = (name, hooks) => {
    const w = { name, hooks, jobs: [], stopped: false };
    w.post = (msg) => w.jobs.push(msg);
    w.stop = () => { w.stopped = true; };
    w.reply = (fields) => hooks.message(Object.assign({ id: w.jobs[w.jobs.length - 1].id }, fields));
    workers.push(w);
    return w;
  };
  let n = 0;
  const rand = (k) => new Uint8Array(k).fill(++n);
  return { workers, lanes: L.createLanes({ spawn, rand }), of: (name) => workers.filter((w) => w.name === name) };
}

function outcome(p) {
  return p.then((v) => ({ ok: v }), (e) => ({ err: e.message, superseded: L.isSuperseded(e) }));
}

const tick = () => new Promise((r) => setImmediate(r));

test('three plans in a row: the waiting one is superseded, the first and third complete', async () => {
  const { lanes, of } = fakeEnv();
  const a = outcome(lanes.plan({ n: 1 }, undefined, 'quick'));
  const b = outcome(lanes.plan({ n: 2 }, undefined, 'quick'));
  const c = outcome(lanes.plan({ n: 3 }, { w: 1 }, 'full'));
  const [w] = of('main');
  assert.equal(w.jobs.length, 1, 'one job in flight at a time');
  assert.deepEqual(JSON.parse(w.jobs[0].input), { household: { n: 1 }, effort: 'quick' });
  assert.deepEqual(await b, { err: 'superseded', superseded: true });
  w.reply({ ok: true, out: '{"a":1}', ms: 12.5 });
  assert.deepEqual(await a, { ok: { a: 1, __ms: 12.5 } });
  assert.deepEqual(JSON.parse(w.jobs[1].input), { household: { n: 3 }, warm: { w: 1 }, effort: 'full' });
  assert.equal(w.jobs[1].id, 3, 'ids come from one counter');
  w.reply({ ok: true, out: '[1,2]', ms: 1 });
  assert.deepEqual(await c, { ok: [1, 2] }, 'arrays get no __ms');
});

test('on "aux" a new whatif supersedes only the waiting whatif', async () => {
  const { lanes, of } = fakeEnv();
  const first = outcome(lanes.forms({}, {}, 2026, 'both'));
  const w1 = outcome(lanes.whatif({}, {}, 2027, 1000));
  const forms2 = outcome(lanes.forms({}, {}, 2028, 'a'));
  const w2 = outcome(lanes.whatif({}, {}, 2027, 2000, 'inh'));
  assert.deepEqual(await w1, { err: 'superseded', superseded: true });
  const [w] = of('aux');
  for (let i = 0; i < 3; i++) {
    w.reply({ ok: true, out: '{"n":' + i + '}', ms: 0 });
    await tick();
  }
  assert.deepEqual((await first).ok.n, 0);
  assert.deepEqual((await forms2).ok.n, 1);
  assert.deepEqual((await w2).ok.n, 2);
  assert.deepEqual(w.jobs.map((j) => j.method), ['forms', 'forms', 'whatif']);
  assert.equal(JSON.parse(w.jobs[2].input).field, 'inh');
  assert.equal(JSON.parse(w.jobs[0].input).who, 'both');
});

test('answers: an error answer, unreadable text, unparsed text and the empty payload', async () => {
  const { lanes, of } = fakeEnv();
  const cases = [
    ['{"error":"Unknown request: plan"}', { err: 'Unknown request: plan', superseded: false }, {}],
    ['not json', { err: 'The engine sent back something unreadable.', superseded: false }, {}],
    ['{"error":""}', { ok: { error: '', __ms: 2 } }, {}],
    ['raw text', { ok: 'raw text' }, { parse: false }],
  ];
  for (const [out, want, opts] of cases) {
    const p = outcome(lanes.call('x', undefined, opts));
    const w = of('aux')[0];
    assert.equal(w.jobs[w.jobs.length - 1].input, '{}');
    w.reply({ ok: true, out, ms: 2 });
    assert.deepEqual(await p, want, out);
  }
  assert.equal(of('aux').length, 1, 'answers never replace the worker');
});

test('an engine failure settles the call and the next call runs on a fresh worker', async () => {
  const { lanes, of } = fakeEnv();
  const a = outcome(lanes.plan({}, undefined, 'full'));
  const b = outcome(lanes.plan({}, undefined, 'quick'));
  const c = outcome(lanes.call('law', undefined, { lane: 'main' }));
  const [w1] = of('main');
  w1.reply({ ok: false, error: 'RuntimeError: unreachable' });
  assert.deepEqual(await a, { err: 'RuntimeError: unreachable', superseded: false });
  assert.equal(w1.stopped, true);
  const w2 = of('main')[1];
  assert.ok(w2, 'a fresh worker took over');
  assert.equal(w2.jobs[0].method, 'plan', 'the waiting job moves to the new worker');
  w2.reply({ ok: false, error: '' });
  assert.deepEqual(await b, { err: 'The engine stopped.', superseded: false });
  const w3 = of('main')[2];
  w3.reply({ ok: true, out: '{}', ms: 1 });
  assert.ok((await c).ok);
  w1.hooks.message({ id: 99, ok: true, out: '{}' });
  assert.equal(w3.jobs.length, 1, 'a stopped worker is not heard');
});

test('a load failure settles every job of the lane; the next call starts a new worker', async () => {
  const { lanes, of } = fakeEnv();
  const a = outcome(lanes.plan({}, undefined, 'quick'));
  const b = outcome(lanes.call('law', undefined, { lane: 'main' }));
  const other = outcome(lanes.call('law', undefined, { lane: 'aux' }));
  const [w1] = of('main');
  w1.hooks.fail('');
  const dnl = 'The planning engine didn\u2019t load, perhaps because the connection dropped. Try again.';
  assert.deepEqual(await a, { err: dnl, superseded: false });
  assert.deepEqual(await b, { err: dnl, superseded: false });
  assert.equal(of('main').length, 1, 'no worker until the next call');
  const c = outcome(lanes.plan({}, undefined, 'quick'));
  const w2 = of('main')[1];
  w2.hooks.fail('engine.js: bad image');
  assert.deepEqual(await c, { err: 'engine.js: bad image', superseded: false });
  of('aux')[0].reply({ ok: true, out: '{}', ms: 0 });
  assert.ok((await other).ok, 'other lanes are untouched');
});

test('lanes and payloads of the named operations', () => {
  const { lanes, of } = fakeEnv();
  lanes.backtest({ h: 1 }, { p: 1 });
  lanes.compare([{}], undefined);
  lanes.compare([{}], 'full', 'k2');
  lanes.guardrails({}, {});
  lanes.map({}, {}, 2030, 'b');
  lanes.lumpsum({ year: 2026 });
  lanes.states();
  lanes.seal('plain', 'pw');
  lanes.seal('plain', 'pw', new Uint8Array(16).fill(7));
  lanes.open('file', 'pw');
  lanes.forget();
  assert.equal(of('hist')[0].jobs[0].method, 'backtest');
  assert.deepEqual(JSON.parse(of('cmp')[0].jobs[0].input), { variants: [{}], effort: 'quick' });
  assert.equal(of('k2')[0].jobs[0].method, 'compare');
  assert.equal(of('hist2')[0].jobs[0].method, 'guardrails');
  assert.deepEqual(of('aux')[0].jobs.map((j) => j.method), ['map']);
  const v = of('vault')[0];
  const seal = v.jobs[0];
  assert.equal(seal.method, 'vault_seal');
  assert.equal(seal.input, '{}');
  assert.equal(seal.args.salt.length, 16);
  assert.equal(seal.args.nonce.length, 12);
  assert.notDeepEqual(seal.args.salt, seal.args.nonce);
  v.reply({ ok: true, out: '{"ok":true,"file":"F"}', ms: 0 });
});

test('the worker dispatches vault methods to the exports and the rest to call', () => {
  const seen = [];
  const mod = {
    call: (m, i) => { seen.push(['call', m, i]); return '{"x":1}'; },
    vault_seal: (...a) => { seen.push(['seal', ...a]); return { ok: true, file: 'F' }; },
    vault_open: (...a) => { seen.push(['open', ...a]); return '{"ok":true,"plain":"P"}'; },
    vault_forget: () => { seen.push(['forget']); },
  };
  assert.equal(runJob(mod, { method: 'plan', input: '{}' }), '{"x":1}');
  assert.equal(runJob(mod, { method: 'vault_seal', args: { plain: 'p', pass: 'w', salt: 's', nonce: 'n' } }), '{"ok":true,"file":"F"}');
  assert.equal(runJob(mod, { method: 'vault_open', args: { file: 'f', pass: 'w' } }), '{"ok":true,"plain":"P"}');
  assert.equal(runJob(mod, { method: 'vault_forget' }), '{"ok":true}');
  assert.deepEqual(seen, [['call', 'plan', '{}'], ['seal', 'p', 'w', 's', 'n'], ['open', 'f', 'w'], ['forget']]);
});

test('a search split over lanes keeps the best part: the highest score, ties to the lowest start', async () => {
  const cases = [
    // [scores and starts of the parts in lane order, the part kept]
    [[[10, 0], [12, 1], [11, 2]], 1],
    [[[12, 2], [12, 0], [12, 1]], 1],
    [[[-5, 1], [-7, 0]], 0],
    [[[3, 0]], 0],
    // A part without starts of its own (start -1) answers the standard plan
    // unsearched: kept only when no part searched.
    [[[10, 0], [12, 1], [15, -1], [15, -1]], 1],
    [[[15, -1], [9, 2], [9, 1]], 2],
    [[[15, -1], [14, -1]], 0],
  ];
  for (const [parts, want] of cases) {
    const { lanes, of } = fakeEnv();
    const n = parts.length;
    const p = outcome(lanes.plan({ h: 1 }, { w: 1 }, 'full', { parts: n }));
    const names = n === 1 ? ['main'] : ['main', 'main2', 'main3', 'main4'].slice(0, n);
    names.forEach((name, i) => {
      const [w] = of(name);
      const sent = JSON.parse(w.jobs[0].input);
      const want = { household: { h: 1 }, warm: { w: 1 }, effort: 'full' };
      if (n > 1) want.part = { index: i, of: n };
      assert.deepEqual(sent, want, name);
      const [score, start] = parts[i];
      w.reply({ ok: true, out: JSON.stringify({ lane: i, search: { score, start, starts: 3 } }), ms: 10 * (i + 1) });
    });
    const got = await p;
    assert.equal(got.ok.lane, want, JSON.stringify(parts));
    assert.equal(got.ok.__ms, 10 * n, 'the time is the slowest part\'s');
  }
});

test('a search in two rounds: the best first searches of all parts are continued, one per lane', async () => {
  const { lanes, of } = fakeEnv();
  const p = outcome(lanes.plan({ h: 1 }, undefined, 'full', { parts: 4 }));
  // Round one: each part's starts with their scores and plans.
  const first = [
    [{ start: 0, score: 10, plan: { a: 0 } }, { start: 3, score: 14, plan: { a: 3 } }],
    [{ start: 1, score: 14, plan: { a: 1 } }],
    [{ start: 2, score: 12, plan: { a: 2 } }],
    [],
  ];
  ['main', 'main2', 'main3', 'main4'].forEach((name, i) => {
    const [w] = of(name);
    assert.deepEqual(JSON.parse(w.jobs[0].input).part, { index: i, of: 4 });
    w.reply({ ok: true, out: JSON.stringify({ searched: first[i], continued: 3, steps: 5 }), ms: 20 + i });
  });
  await tick();
  // Round two: starts 1, 3 and 2 (equal scores: the lower start first),
  // resumed on the first three lanes with what round one sent back; each
  // after the first goes with the one ranked just above it as `cut_of`,
  // whose line cut the engine may continue instead.
  const resumed = ['main', 'main2', 'main3'].map((name) => {
    const w = of(name)[0];
    assert.equal(w.jobs.length, 2, name);
    return JSON.parse(w.jobs[1].input);
  });
  assert.deepEqual(resumed.map((r) => r.resume), [
    { start: 1, score: 14, plan: { a: 1 } },
    { start: 3, score: 14, plan: { a: 3 } },
    { start: 2, score: 12, plan: { a: 2 } },
  ]);
  assert.deepEqual(resumed.map((r) => r.cut_of), [
    undefined,
    { start: 1, score: 14, plan: { a: 1 } },
    { start: 3, score: 14, plan: { a: 3 } },
  ]);
  for (const r of resumed) assert.equal(r.part, undefined);
  assert.equal(of('main4')[0].jobs.length, 1, 'a lane beyond the continued starts is left alone');
  of('main')[0].reply({ ok: true, out: JSON.stringify({ lane: 0, search: { score: 15, start: 1, starts: 4 }, steps: 8 }), ms: 30 });
  of('main2')[0].reply({ ok: true, out: JSON.stringify({ lane: 1, search: { score: 16, start: 3, starts: 4 }, steps: 6 }), ms: 31 });
  of('main3')[0].reply({ ok: true, out: JSON.stringify({ lane: 2, search: { score: 13, start: 2, starts: 4 } }), ms: 29 });
  const got = await p;
  assert.equal(got.ok.lane, 1, 'the best continued start');
  assert.equal(got.ok.__ms, 23 + 31, 'both rounds\' slowest parts');
  assert.deepEqual(got.ok.__years, [5, 8], 'each round\'s most simulated years, whichever lane won');
});

test('a third round continues the two best second-round answers, each itself and its line cut', async () => {
  const { lanes, of } = fakeEnv();
  const p = outcome(lanes.plan({ h: 1 }, undefined, 'full', { parts: 4 }));
  const names = ['main', 'main2', 'main3', 'main4'];
  names.forEach((name, i) => {
    of(name)[0].reply({ ok: true, out: JSON.stringify({ searched: [{ start: i, score: 10 + i, plan: { a: i } }], continued: 3, third: 2 }), ms: 20 });
  });
  await tick();
  // Round two: starts 3, 2, 1. Their answers: 2 and 1 tie on the score, so
  // the lower start ranks first; 3 is last.
  const second = [
    { lane: 0, search: { score: 15, start: 3, starts: 4, plan: { b: 3 } } },
    { lane: 1, search: { score: 17, start: 2, starts: 4, plan: { b: 2 } } },
    { lane: 2, search: { score: 17, start: 1, starts: 4, plan: { b: 1 } } },
  ];
  second.forEach((a, i) => of(names[i])[0].reply({ ok: true, out: JSON.stringify(a), ms: 30 + i }));
  await tick();
  // The fourth lane had no second-round start.
  const sent = names.map((name, i) => {
    const jobs = of(name)[0].jobs;
    assert.equal(jobs.length, i < 3 ? 3 : 2, name);
    return JSON.parse(jobs[jobs.length - 1].input);
  });
  const rec = (start) => ({ start, score: 17, plan: { b: start } });
  assert.deepEqual(sent.map((r) => [r.resume, r.cut_of, r.round]), [
    [rec(1), undefined, 3],
    [rec(1), rec(1), 3],
    [rec(2), undefined, 3],
    [rec(2), rec(2), 3],
  ]);
  // The third round's best only ties the second round's best: the second's is kept.
  const third = [17, 16, 17, 12];
  third.forEach((score, i) => of(names[i])[0].reply({ ok: true, out: JSON.stringify({ lane: 10 + i, search: { score, start: 1, starts: 4 } }), ms: 40 + i }));
  const got = await p;
  assert.equal(got.ok.lane, 2, 'ties go to the second round\'s answer');
  assert.equal(got.ok.__ms, 20 + 32 + 43, 'the three rounds\' slowest parts');

  // A better third-round answer wins.
  const q = outcome(lanes.plan({ h: 2 }, undefined, 'full', { parts: 4 }));
  names.forEach((name, i) => {
    of(name)[0].reply({ ok: true, out: JSON.stringify({ searched: [{ start: i, score: 10 + i, plan: { a: i } }], continued: 2, third: 2 }), ms: 1 });
  });
  await tick();
  of('main')[0].reply({ ok: true, out: JSON.stringify({ lane: 0, search: { score: 15, start: 3, plan: { b: 3 } } }), ms: 1 });
  of('main2')[0].reply({ ok: true, out: JSON.stringify({ lane: 1, search: { score: 14, start: 2, plan: { b: 2 } } }), ms: 1 });
  await tick();
  [15, 18, 16, 18].forEach((score, i) => of(names[i])[0].reply({ ok: true, out: JSON.stringify({ lane: 10 + i, search: { score, start: 3 } }), ms: 1 }));
  assert.equal((await q).ok.lane, 11, 'the best of all, ties to the first');
});

test('the third round also takes the best under other switch settings, on the lanes in turn', async () => {
  const { lanes, of } = fakeEnv();
  const p = outcome(lanes.plan({ h: 1 }, undefined, 'full', { parts: 4 }));
  const names = ['main', 'main2', 'main3', 'main4'];
  names.forEach((name, i) => {
    of(name)[0].reply({ ok: true, out: JSON.stringify({ searched: [{ start: i, score: 10 + i, plan: { a: i } }], continued: 2, third: 2, switches: 2, steps: 100 + i }), ms: 20 });
  });
  await tick();
  of('main')[0].reply({ ok: true, out: JSON.stringify({ lane: 0, search: { score: 15, start: 3, plan: { b: 3 } }, steps: 200 }), ms: 30 });
  of('main2')[0].reply({ ok: true, out: JSON.stringify({ lane: 1, search: { score: 16, start: 2, plan: { b: 2 } }, steps: 210 }), ms: 31 });
  await tick();
  const last = (name) => JSON.parse(of(name)[0].jobs[of(name)[0].jobs.length - 1].input);
  assert.deepEqual(names.map((n) => [last(n).resume.start, last(n).cut_of && last(n).cut_of.start, last(n).switch]),
    [[2, undefined, undefined], [2, 2, undefined], [3, undefined, undefined], [3, 3, undefined]]);
  // The switch calls wait behind the first two lanes' calls, and go with the best alone.
  assert.equal(of('main')[0].jobs.length, 3);
  of('main')[0].reply({ ok: true, out: JSON.stringify({ lane: 10, search: { score: 16, start: 2 }, steps: 300 }), ms: 40 });
  of('main2')[0].reply({ ok: true, out: JSON.stringify({ lane: 11, search: { score: 16, start: 2 }, steps: 310 }), ms: 41 });
  await tick();
  for (const [name, k] of [['main', 1], ['main2', 2]]) {
    const r = last(name);
    assert.deepEqual([r.resume, r.cut_of, r.round, r.switch], [{ start: 2, score: 16, plan: { b: 2 } }, undefined, 3, k]);
  }
  of('main3')[0].reply({ ok: true, out: JSON.stringify({ lane: 12, search: { score: 15, start: 3 }, steps: 400 }), ms: 50 });
  of('main4')[0].reply({ ok: true, out: JSON.stringify({ lane: 13, search: { score: 15, start: 3 }, steps: 350 }), ms: 42 });
  of('main')[0].reply({ ok: true, out: JSON.stringify({ lane: 14, search: { score: 16, start: 2 }, steps: 50 }), ms: 5 });
  of('main2')[0].reply({ ok: true, out: JSON.stringify({ lane: 15, search: { score: 19, start: 2 }, steps: 60 }), ms: 20 });
  const got = await p;
  assert.equal(got.ok.lane, 15, 'an answer under another switch setting wins');
  assert.equal(got.ok.__ms, 20 + 31 + 41 + 20, 'the busiest lane of the third round: two calls one after the other');
  // The third round's years are a lane's calls summed: main3's one call
  // outweighs main2's two.
  assert.deepEqual(got.ok.__years, [103, 210, 400]);
});

test('a newer split search supersedes a search between its rounds', async () => {
  const { lanes, of } = fakeEnv();
  const a = outcome(lanes.planParts({}, undefined, 'full', 2));
  for (const name of ['main', 'main2']) {
    of(name)[0].reply({ ok: true, out: JSON.stringify({ searched: [{ start: 0, score: 1, plan: {} }], continued: 2 }), ms: 1 });
  }
  const b = outcome(lanes.planParts({}, undefined, 'full', 2));
  assert.deepEqual(await a, { err: 'superseded', superseded: true });
  assert.equal(of('main')[0].jobs.length, 2, 'only the newer search was sent on');
  assert.deepEqual(JSON.parse(of('main')[0].jobs[1].input).part, { index: 0, of: 2 });
  for (const name of ['main', 'main2']) of(name)[0].reply({ ok: true, out: '{"search":{"score":2,"start":1}}', ms: 1 });
  assert.deepEqual((await b).ok.search, { score: 2, start: 1 });
});

test('a failed or superseded part fails the split search', async () => {
  const { lanes, of } = fakeEnv();
  const a = outcome(lanes.planParts({}, undefined, 'full', 2));
  of('main2')[0].reply({ ok: true, out: '{"error":"Couldn\'t read the input: x"}', ms: 1 });
  of('main')[0].reply({ ok: true, out: '{"search":{"score":1,"start":0}}', ms: 1 });
  assert.deepEqual(await a, { err: 'Couldn\'t read the input: x', superseded: false });
  const b = outcome(lanes.planParts({}, undefined, 'full', 2));
  const c = outcome(lanes.planParts({}, undefined, 'full', 2));
  const d = outcome(lanes.planParts({}, undefined, 'full', 2));
  assert.equal((await c).superseded, true, 'a newer split search drops the waiting one');
  for (const name of ['main', 'main2']) of(name)[0].reply({ ok: true, out: '{"search":{"score":1,"start":0}}', ms: 1 });
  assert.ok((await b).ok);
  await tick();
  for (const name of ['main', 'main2']) of(name)[0].reply({ ok: true, out: '{"search":{"score":2,"start":1}}', ms: 1 });
  assert.deepEqual((await d).ok.search, { score: 2, start: 1 });
});

test('stopping the search: the running parts are superseded on fresh workers; other lanes run on', async () => {
  const { lanes, of } = fakeEnv();
  const full = outcome(lanes.planParts({}, {}, 'full', 2));
  const quick = outcome(lanes.plan({ q: 1 }, { w: 1 }, 'quick', { lane: 'quick' }));
  const forms = outcome(lanes.forms({}, {}, 2027, 'both'));
  lanes.stopSearch();
  assert.deepEqual(await full, { err: 'superseded', superseded: true });
  for (const name of ['main', 'main2']) {
    const ws = of(name);
    assert.equal(ws.length, 2, name + ' has a fresh worker');
    assert.equal(ws[0].stopped, true);
    ws[0].reply({ ok: true, out: '{}', ms: 1 });  // a stopped worker is not heard
  }
  assert.deepEqual(JSON.parse(of('quick')[0].jobs[0].input), { household: { q: 1 }, warm: { w: 1 }, effort: 'quick' });
  of('quick')[0].reply({ ok: true, out: '{"q":1}', ms: 1 });
  of('aux')[0].reply({ ok: true, out: '{"f":1}', ms: 1 });
  assert.equal((await quick).ok.q, 1);
  assert.equal((await forms).ok.f, 1);
  const next = outcome(lanes.planParts({}, {}, 'full', 2));
  for (const name of ['main', 'main2']) {
    assert.equal(of(name)[1].jobs.length, 1, 'the next search runs on the fresh workers');
    of(name)[1].reply({ ok: true, out: '{"search":{"score":1,"start":0}}', ms: 1 });
  }
  assert.ok((await next).ok);
});

test('stopping the search drops its calls still waiting behind a running one', async () => {
  const { lanes, of } = fakeEnv();
  // A third round on two lanes: each runs one call with one waiting.
  const p = outcome(lanes.plan({ h: 1 }, undefined, 'full', { parts: 2 }));
  for (const name of ['main', 'main2']) {
    of(name)[0].reply({ ok: true, out: JSON.stringify({ searched: [{ start: name === 'main' ? 0 : 1, score: 1, plan: {} }], continued: 1, third: 1, switches: 2 }), ms: 1 });
  }
  await tick();
  of('main')[0].reply({ ok: true, out: JSON.stringify({ search: { score: 2, start: 0, plan: {} } }), ms: 1 });
  await tick();
  assert.deepEqual(lanes.laneState('main').waiting.length, 1, 'a call waits on the first lane');
  lanes.stopSearch();
  assert.deepEqual(await p, { err: 'superseded', superseded: true });
  for (const name of ['main', 'main2']) {
    assert.deepEqual(lanes.laneState(name).waiting, [], name + ': nothing left waiting');
    assert.equal(of(name)[1].jobs.length, 0, name + ': the fresh worker runs nothing of the stopped search');
  }
});

test('an engine that does not split its search is asked once from then on', async () => {
  const { lanes, of } = fakeEnv();
  const a = outcome(lanes.planParts({}, undefined, 'full', 2));
  for (const name of ['main', 'main2']) of(name)[0].reply({ ok: true, out: '{"plan":{}}', ms: 1 });
  assert.ok((await a).ok.plan);
  const b = outcome(lanes.planParts({}, undefined, 'full', 2));
  assert.equal(of('main')[0].jobs.length, 2);
  assert.equal(JSON.parse(of('main')[0].jobs[1].input).part, undefined);
  assert.equal(of('main2')[0].jobs.length, 1);
  of('main')[0].reply({ ok: true, out: '{"plan":{}}', ms: 1 });
  assert.ok((await b).ok.plan);
});

test('how many lanes a search is split over', () => {
  for (const [cores, want] of [[undefined, 4], [0, 4], [1, 1], [2, 4], [4, 4], [6, 6], [8, 8], [15, 8], ['x', 4]]) {
    assert.equal(L.partsFor(cores), want, String(cores));
  }
});

// Page workers as browserSpawn makes them, over a scripted Worker class.
function fakeWorkers(cloneable) {
  const made = [];
  class FakeWorker {
    constructor(url, opts) {
      this.url = url;
      this.name = opts.name;
      this.posted = [];
      this.terminated = false;
      made.push(this);
    }
    postMessage(m) {
      if (m.engine && !cloneable) throw new Error('DataCloneError');
      this.posted.push(m);
    }
    terminate() { this.terminated = true; }
    emit(data) { this.onmessage({ data }); }
  }
  const failed = [];
  const spawn = L.browserSpawn('worker.js', FakeWorker);
  const start = (name) => spawn(name, { message() {}, fail: (t) => failed.push(name + ': ' + t) });
  return { made, failed, start };
}

test('one compiled engine for every lane: the first worker compiles it, later workers are handed the module', () => {
  const M = { module: 1 };
  const { made, start } = fakeWorkers(true);
  start('first');
  start('quick');
  assert.deepEqual(made[0].posted, [{ engine: null }], 'the first worker compiles');
  assert.deepEqual(made[1].posted, [], 'a worker started meanwhile waits for the module');
  made[0].emit({ compiled: M });
  assert.deepEqual(made[1].posted, [{ engine: M }]);
  start('main');
  assert.deepEqual(made[2].posted, [{ engine: M }], 'a later worker is handed the module at once');
});

test('the compiling worker stopped or failing: the next waiting worker compiles; a module that cannot be passed is compiled by each', () => {
  const { made, failed, start } = fakeWorkers(true);
  const a = start('main');
  start('main2');
  start('quick');
  a.stop();
  assert.equal(made[0].terminated, true);
  assert.deepEqual(made[1].posted, [{ engine: null }], 'stopped while compiling: the next one compiles');
  assert.deepEqual(made[2].posted, []);
  made[1].emit({ load: true, ok: false, error: 'no engine' });
  assert.deepEqual(failed, ['main2: no engine']);
  assert.deepEqual(made[2].posted, [{ engine: null }], 'failed to load: the next one compiles');

  const other = fakeWorkers(false);
  other.start('first');
  other.made[0].emit({ compiled: { module: 2 } });
  other.start('quick');
  assert.deepEqual(other.made[1].posted, [{ engine: null }]);
});

test('a plan on a named lane: the first answers never wait behind the quick lane', async () => {
  const { lanes, of } = fakeEnv();
  const quick = outcome(lanes.plan({ q: 1 }, { w: 1 }, 'quick', { lane: 'quick' }));
  const first = outcome(lanes.plan({ q: 2 }, { w: 1 }, 'first', { lane: 'first' }));
  assert.deepEqual(JSON.parse(of('first')[0].jobs[0].input), { household: { q: 2 }, warm: { w: 1 }, effort: 'first' });
  of('first')[0].reply({ ok: true, out: '{"a":1}', ms: 1 });
  assert.equal((await first).ok.a, 1, 'answered while the quick plan still runs');
  of('quick')[0].reply({ ok: true, out: '{"q":1}', ms: 1 });
  assert.equal((await quick).ok.q, 1);
});

test('the compiling warm-up: one quick search of the household on a lane of its own, ended when it answers or a search is asked for', async () => {
  const names = ['first', 'quick', 'main', 'main2'];
  const cases = [
    { what: 'it answers', end: (env) => env.of('warm')[0].reply({ ok: true, out: '{}', ms: 1 }), warmed: true },
    { what: 'the engine refuses it', end: (env) => env.of('warm')[0].reply({ ok: true, out: '{"error":"No household."}', ms: 1 }) },
    { what: 'a plan is asked for', end: (env) => { env.asked = outcome(env.lanes.plan({ n: 1 }, undefined, 'first', { lane: 'first' })); } },
    { what: 'a comparison is asked for', end: (env) => { env.asked = outcome(env.lanes.compare([{ n: 1 }], 'quick')); } },
  ];
  for (const c of cases) {
    const env = fakeEnv();
    const warmed = env.lanes.warmUp(names, { h: 1 });
    const [w] = env.of('warm');
    assert.deepEqual(JSON.parse(w.jobs[0].input), { household: { h: 1 }, effort: 'quick' }, c.what);
    assert.deepEqual(JSON.parse(env.of('first')[0].jobs[0].input), { effort: 'first' }, 'the first lane warms up too');
    assert.ok(!w.stopped, 'the warm-up starts with the other lanes');
    c.end(env);
    await tick();
    assert.ok(w.stopped, c.what + ': the warm-up worker is stopped');
    assert.equal(env.lanes.laneState('warm'), null, c.what + ': its lane is gone');
    assert.equal(await warmed, !!c.warmed, c.what + ': what the warm-up settles to');
    if (env.asked) {
      // The person's request runs as usual and was not held up.
      // On the first lane it waits for the warm-up's own small plan.
      const [aw] = env.of(c.what.includes('plan') ? 'first' : 'cmp');
      if (aw.name === 'first') {
        aw.reply({ ok: true, out: '{}', ms: 1 });
        await tick();
      }
      aw.reply({ ok: true, out: '{"a":2}', ms: 1 });
      assert.equal((await env.asked).ok.a, 2);
    }
  }
  // Other calls leave it running; without a household there is none.
  const env = fakeEnv();
  env.lanes.warmUp(names, { h: 1 });
  env.lanes.states();
  assert.ok(!env.of('warm')[0].stopped, 'a small call does not end the warm-up');
  const bare = fakeEnv();
  assert.equal(await bare.lanes.warmUp(names), false);
  assert.equal(bare.of('warm').length, 0);
  assert.deepEqual(bare.of('main2').map((w) => w.jobs.length), [0], 'the other lanes are only started');
});
