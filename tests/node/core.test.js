'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const C = require('../../app/assets/core.js');

test('tidyNum reads typed figures', () => {
  const cases = [
    [8000, 0, 8000], ['$8,000', 0, 8000], [' $620,000 ', 0, 620000], ['abc', 7, 7], ['12abc', 0, 12],
    [NaN, 3, 3], [Infinity, 3, 3], [null, 5, 5], [true, 5, 5], [{}, 1, 1],
  ];
  for (const [v, d, want] of cases) assert.equal(C.tidyNum(v, d), want, JSON.stringify(v));
});

test('tidy shapes a household like the blank one', () => {
  const h = C.tidy({
    spend_month: '$8,000', taxable: 'abc', married: 'true', state: null, assume: 'x', opts: { qcd: 1, widow: 'no' },
    people: [{ birth_month: 6.6, birth_year: '1961', claim: 803.5 }, 'junk', null],
    inherited: [{ balance: '$620,000', roth: true, after_rbd: true, death_year: 2024.4 }, 3],
    lots: 'none', pensions: [{ amount: '24,000', owner: 0.6 }], extra: 'kept',
  });
  assert.equal(h.spend_month, 8000);
  assert.equal(h.taxable, 0, 'unreadable text takes the template figure');
  assert.equal(h.married, true);
  assert.equal(h.state, '');
  assert.deepEqual(h.assume, C.blank().assume);
  assert.deepEqual([h.opts.qcd, h.opts.widow], [true, false]);
  assert.equal(h.people.length, 1);
  assert.deepEqual([h.people[0].birth_month, h.people[0].birth_year, h.people[0].claim, h.people[0].live_to], [7, 1961, 804, 95]);
  assert.deepEqual(h.inherited, [{ balance: 620000, roth: true, after_rbd: false, death_year: 2024 }]);
  assert.deepEqual(h.lots, []);
  assert.deepEqual(h.pensions, [{ amount: 24000, owner: 1 }]);
  assert.equal(h.extra, 'kept');
  assert.deepEqual(C.tidy('nope'), C.blank());
  assert.deepEqual(C.tidy({}).people, C.blank().people, 'no people: the two template people');
  // The optional employer-plan answers: read as numbers when they are, left out when not.
  const cases = [
    [{ employer_plan: '250,000', left_employer: '2025.4' }, { employer_plan: 250000, left_employer: 2025 }],
    [{ employer_plan: 0, left_employer: 2024 }, { employer_plan: 0, left_employer: 2024 }],
    [{ employer_plan: 'abc', left_employer: null }, {}],
    [{}, {}],
  ];
  for (const [given, want] of cases) {
    const p = C.tidy({ people: [given] }).people[0];
    assert.deepEqual({ employer_plan: p.employer_plan, left_employer: p.left_employer }, Object.assign({ employer_plan: undefined, left_employer: undefined }, want), JSON.stringify(given));
    assert.equal('employer_plan' in p, 'employer_plan' in want);
  }
});

test('engineInput drops page state and the placeholder spouse of a single filer', () => {
  const h = C.blank();
  h.married = false;
  h.people[1].name = 'kept on the page';
  const x = C.engineInput(h);
  assert.equal(x.ui, undefined);
  assert.equal(x.people.length, 1);
  assert.equal(h.people.length, 2, 'the page keeps the second person');
  assert.equal(C.engineInput(C.blank()).people.length, 2);
});

test('ready needs a state, an inherited balance and spending', () => {
  const ok = Object.assign(C.blank(), { state: 'VA', spend_month: 5000, inherited: [{ balance: 1 }] });
  assert.equal(C.ready(ok), true);
  assert.equal(C.ready(Object.assign({}, ok, { state: '' })), false);
  assert.equal(C.ready(Object.assign({}, ok, { spend_month: 0 })), false);
  assert.equal(C.ready(Object.assign({}, ok, { inherited: [{ balance: 0 }] })), false);
  assert.equal(C.ready(Object.assign({}, ok, { inherited: undefined })), false);
});

test('readFailure turns the engine read error into the person\'s sentence', () => {
  const tail = '. Check your numbers and correct it; everything else is kept.';
  const cases = [
    ['Couldn\'t read the input: invalid type: string "abc", expected f64 at line 1 column 25',
      'One of the figures couldn\'t be read ("abc" isn\'t a number)' + tail],
    ['Couldn\'t read the input: invalid type: string "' + 'x'.repeat(41) + '", expected f64 at line 1 column 80',
      'One of the figures couldn\'t be read' + tail],
    ['Couldn\'t read the input: duplicate field `state` at line 1 column 9', 'One of the figures couldn\'t be read' + tail],
    ['Unknown request: plan', 'Unknown request: plan'],
  ];
  for (const [msg, want] of cases) assert.equal(C.readFailure(msg), want);
});

test('formats', () => {
  const cases = [
    [C.money(1234), '$1,234'], [C.money(-50), '-$50'], [C.money(0.5), '$1'], [C.money(-2.5), '-$3'],
    [C.money(null), '\u2014'], [C.money(NaN), '\u2014'], [C.money(undefined), '\u2014'],
    [C.signed(1200), '+$1,200'], [C.signed(0), '+$0'], [C.signed(-1200.4), '\u2212$1,200'],
    [C.compact(850400), '$850K'], [C.compact(1250000), '$1.3M'],
    [C.pct(0.0625), '6.3%'], [C.pct(0.06, 0), '6%'], [C.pct(Infinity), '\u2014'],
    [C.ageText(804), '67'], [C.ageText(805), '67 and 1 month'], [C.ageText(811), '67 and 7 months'],
    [C.plural(1, 'year'), '1 year'], [C.plural(3, 'year'), '3 years'], [C.plural(2, 'child', 'children'), '2 children'],
    [C.shortName('  Ann  '), 'Ann'], [C.shortName('Maria Josefina Alvarez'), 'Maria'], [C.shortName('Bartholomewsonnington'), 'Bartholomewsonnington'],
    [C.cap('plan'), 'Plan'],
  ];
  for (const [got, want] of cases) assert.equal(got, want);
  assert.deepEqual(C.nameList(['You', 'Ann', '', 'Spouse', 'Client', 'Your spouse', 'Bo']), ['Ann', 'Bo']);
});

// ---- storage ----------------------------------------------------------

function memStorage(refuse) {
  const m = new Map();
  return {
    getItem: (k) => (m.has(k) ? m.get(k) : null),
    setItem: (k, v) => { if (refuse) throw new Error('QuotaExceededError'); m.set(k, String(v)); },
    removeItem: (k) => { m.delete(k); },
    map: m,
  };
}

test('the store prefers the session, remembers on request and survives refusals', () => {
  const s = memStorage();
  const l = memStorage();
  const st = C.makeStore(s, l);
  st.set('mv-h', { a: 1 }, false);
  assert.deepEqual(st.get('mv-h'), { a: 1 });
  assert.equal(l.map.has('mv-h'), false);
  st.set('mv-h', { a: 2 }, true);
  assert.equal(l.getItem('mv-h'), '{"a":2}');
  s.map.delete('mv-h');
  assert.deepEqual(st.get('mv-h'), { a: 2 }, 'falls back to the device');
  s.setItem('bad', '{nope');
  assert.equal(st.get('bad'), undefined);
  st.put('mv-remember', '1');
  assert.equal(st.raw('mv-remember'), '1');
  st.put('mv-remember', null);
  assert.equal(st.raw('mv-remember'), undefined);
  st.clear('mv-h');
  assert.equal(st.get('mv-h'), undefined);

  const broken = { getItem() { throw new Error('denied'); }, setItem() { throw new Error('denied'); }, removeItem() { throw new Error('denied'); } };
  const b = C.makeStore(broken, broken);
  b.set('mv-h', { a: 1 }, true);
  b.put('k', 'v');
  b.clear('k');
  assert.equal(b.get('mv-h'), undefined);
  assert.equal(b.raw('k'), undefined);
});

// ---- the plan cycle against scripted lanes ------------------------------

function deferred() {
  let resolve, reject;
  const promise = new Promise((a, b) => { resolve = a; reject = b; });
  return { promise, resolve, reject };
}

function fakeLanes() {
  const calls = [];
  const make = (method) => (household, second, effort, how) => {
    const d = deferred();
    calls.push({ method, household, second, effort, how, d });
    return d.promise;
  };
  return { calls, plan: make('plan'), backtest: make('backtest') };
}

function readyHousehold() {
  return Object.assign(C.blank(), { state: 'NJ', spend_month: 9000, inherited: [{ balance: 500000, death_year: 2024 }] });
}

const tick = () => new Promise((r) => setImmediate(r));

function makeCore(lanes, opts) {
  const store = C.makeStore(memStorage(opts && opts.refuse), memStorage(opts && opts.refuse));
  const core = C.createCore({ lanes, store });
  const seen = [];
  core.onChange((S) => seen.push([S.rep && S.rep.tag, S.full, S.busy]));
  return { core, store, seen };
}

test('plan runs the first answer, quick, full, then the history test, each warm-started from the last', async () => {
  const lanes = fakeLanes();
  const { core, seen } = makeCore(lanes);
  core.S.h = readyHousehold();
  core.S.rep = { plan: { tag: 'old' } };
  const p = core.plan();
  assert.equal(core.S.busy, true);
  const [a] = lanes.calls;
  assert.deepEqual([a.method, a.effort, a.second, a.how], ['plan', 'first', { tag: 'old' }, { lane: 'first' }]);
  assert.equal(a.household.ui, undefined);
  assert.equal(lanes.calls.length, 1, 'quick waits for the first answer');
  a.d.resolve({ tag: 'a', plan: { p: 'first' } });
  await tick();
  assert.deepEqual([core.S.rep.tag, core.S.full, core.S.bt, core.S.busy], ['a', false, null, true]);
  const q = lanes.calls[1];
  assert.deepEqual([q.method, q.effort, q.second], ['plan', 'quick', { tag: 'old' }], 'quick starts from the last answer too');
  q.d.resolve({ tag: 'q', plan: { p: 'quick' } });
  await tick();
  assert.deepEqual([core.S.rep.tag, core.S.full, core.S.bt], ['q', false, null]);
  const f = lanes.calls[2];
  assert.deepEqual([f.effort, f.second], ['full', { p: 'quick' }]);
  f.d.resolve({ tag: 'f', plan: { p: 'full' } });
  await tick();
  assert.deepEqual([core.S.rep.tag, core.S.full, core.S.busy], ['f', true, false]);
  const b = lanes.calls[3];
  assert.deepEqual([b.method, b.second], ['backtest', { p: 'full' }]);
  b.d.resolve({ passed: 10 });
  await p;
  assert.deepEqual(core.S.bt, { passed: 10 });
  assert.deepEqual(seen, [['a', false, true], ['q', false, true], ['f', true, false], ['f', true, false]]);
});

test('an edit during a full search drops the older cycle\'s answers', async () => {
  const lanes = fakeLanes();
  const { core } = makeCore(lanes);
  core.S.h = readyHousehold();
  const first = core.plan();
  lanes.calls[0].d.resolve({ tag: 'a1', plan: {} });
  await tick();
  lanes.calls[1].d.resolve({ tag: 'q1', plan: {} });
  await tick();
  const oldFull = lanes.calls[2];
  const second = core.plan();
  lanes.calls[3].d.resolve({ tag: 'a2', plan: {} });
  await tick();
  oldFull.d.resolve({ tag: 'f1', plan: {} });
  await first;
  assert.equal(core.S.rep.tag, 'a2', 'the old full answer arrived after the new first one and is dropped');
  lanes.calls[4].d.resolve({ tag: 'q2', plan: {} });
  await tick();
  assert.equal(core.S.rep.tag, 'q2');
  assert.equal(core.S.busy, true);
  lanes.calls[5].d.resolve({ tag: 'f2', plan: {} });
  await tick();
  assert.equal(core.S.rep.tag, 'f2');
  lanes.calls[6].d.resolve({});
  await second;
});

test('failures: superseded is silent, read errors become the sentence', async () => {
  const lanes = fakeLanes();
  const { core } = makeCore(lanes);
  core.S.h = readyHousehold();
  let p = core.plan();
  const sup = new Error('superseded');
  sup.superseded = true;
  lanes.calls[0].d.reject(sup);
  await p;
  assert.equal(core.S.error, '');
  p = core.plan();
  lanes.calls[1].d.resolve({ tag: 'a', plan: {} });
  await tick();
  lanes.calls[2].d.reject(new Error('Couldn\'t read the input: invalid type: string "abc", expected f64 at line 1 column 20'));
  await p;
  assert.match(core.S.error, /^One of the figures couldn't be read \("abc" isn't a number\)\./);
  assert.equal(core.S.busy, false);
  // Not ready: nothing is asked.
  core.S.h.state = '';
  const n = lanes.calls.length;
  await core.plan();
  assert.equal(lanes.calls.length, n);
});

test('typing: the first answer 40 ms after the last change, then quick, the full one only after 380 ms of quiet', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const lanes = fakeLanes();
  const store = C.makeStore(memStorage(), memStorage());
  const core = C.createCore({ lanes, store, timers: { setTimeout, clearTimeout } });
  core.S.h = readyHousehold();
  // Keystrokes 30 ms apart start nothing; the pause after the last one starts
  // exactly one first answer, of the last figure.
  for (const v of [1, 1.2, 1200000]) {
    core.update((h) => { h.inherited[0].balance = v; });
    t.mock.timers.tick(30);
  }
  assert.equal(lanes.calls.length, 0);
  t.mock.timers.tick(9);
  assert.equal(lanes.calls.length, 0);
  t.mock.timers.tick(1);
  assert.equal(lanes.calls.length, 1);
  assert.deepEqual([lanes.calls[0].effort, lanes.calls[0].household.inherited[0].balance], ['first', 1200000]);
  lanes.calls[0].d.resolve({ tag: 'a', plan: {} });
  await tick();
  assert.equal(core.S.rep.tag, 'a', 'the first answer is shown at once');
  lanes.calls[1].d.resolve({ tag: 'q', plan: {} });
  await tick();
  assert.equal(core.S.rep.tag, 'q', 'the quick answer is shown at once');
  assert.equal(lanes.calls.length, 2, 'the full search waits for the quiet');
  // 380 ms after the last keystroke (at 60 ms), so at 440 ms.
  t.mock.timers.tick(339);
  await tick();
  assert.equal(lanes.calls.length, 2);
  t.mock.timers.tick(1);
  await tick();
  assert.deepEqual(lanes.calls.map((c) => c.effort), ['first', 'quick', 'full']);
  // An update without re-planning is saved and starts nothing.
  core.update({ spend_month: 100 }, { replan: false });
  t.mock.timers.tick(1000);
  assert.equal(lanes.calls.length, 3);
  assert.deepEqual(store.get('mv-h').spend_month, 100, 'every update is saved');
});

test('a new cycle stops the running search; the first answer and the warm-started quick plan run on lanes of their own', async () => {
  const lanes = fakeLanes();
  const used = [];
  lanes.stopSearch = () => used.push('stop');
  const plan = lanes.plan;
  lanes.plan = (household, warm, effort, how) => { used.push([effort, how]); return plan(household, warm, effort); };
  const core = C.createCore({ lanes, store: C.makeStore(memStorage(), memStorage()), cores: 2 });
  core.S.h = readyHousehold();
  for (let cycle = 0; cycle < 2; cycle++) {
    const p = core.plan();
    const n = lanes.calls.length;
    lanes.calls[n - 1].d.resolve({ tag: 'a', plan: { p: 0 } });
    await tick();
    lanes.calls[n].d.resolve({ tag: 'q', plan: { p: 1 } });
    await tick();
    lanes.calls[n + 1].d.resolve({ tag: 'f', plan: { p: 2 } });
    await tick();
    lanes.calls[n + 2].d.resolve({});
    await p;
  }
  assert.deepEqual(used, ['stop', ['first', { lane: 'first' }], ['quick', { parts: 4 }], ['full', { parts: 4 }],
    'stop', ['first', { lane: 'first' }], ['quick', { lane: 'quick' }], ['full', { parts: 4 }]]);
  assert.equal(core.S.rep.tag, 'f');
});

test('samples are put aside and restored; an edited sample becomes the person\'s own', async () => {
  const lanes = fakeLanes();
  const { core, store } = makeCore(lanes);
  const own = readyHousehold();
  own.people[0].name = 'Lee';
  core.load(own);
  const ownSaved = C.clone(core.S.h);
  core.stashOwn();
  const sample = readyHousehold();
  sample.ui = { sample: true, from_sample: true };
  core.load(sample);
  assert.ok(core.ownStash(), 'loading a sample keeps the stash');
  core.stashOwn();
  assert.equal(store.get('mv-own').people[0].name, 'Lee', 'a sample over a sample stashes nothing');
  let went = '';
  core.hooks.go = (r) => { went = r; };
  assert.equal(core.backToOwn('plan'), true);
  assert.equal(went, 'plan');
  assert.deepEqual(core.S.h, ownSaved);
  assert.equal(store.get('mv-own'), undefined, 'loading one\'s own household clears the stash');

  core.stashOwn();
  core.load(Object.assign(readyHousehold(), { ui: { sample: true } }));
  core.update({ spend_month: 1 }, { replan: false });
  assert.equal(core.isSample(), false);
  assert.ok(store.get('mv-own'), 'the put-aside figures stay until another household loads');
});

test('remember decides whether the household outlives the window', () => {
  const s = memStorage();
  const l = memStorage();
  const core = C.createCore({ lanes: fakeLanes(), store: C.makeStore(s, l) });
  core.update({ state: 'OH' }, { replan: false });
  assert.equal(l.map.has('mv-h'), false);
  core.setRemember(true);
  assert.equal(l.getItem('mv-remember'), '1');
  assert.equal(JSON.parse(l.getItem('mv-h')).state, 'OH');
  const reopened = C.createCore({ lanes: fakeLanes(), store: C.makeStore(memStorage(), l) });
  reopened.restore();
  assert.equal(reopened.S.remember, true);
  assert.equal(reopened.S.h.state, 'OH');
  core.setRemember(false);
  const again = C.createCore({ lanes: fakeLanes(), store: C.makeStore(memStorage(), l) });
  again.restore();
  assert.equal(again.S.h.state, '', 'without remember a new window starts blank');
  l.setItem('mv-h', '{broken');
  again.restore();
  assert.deepEqual(again.S.h, C.blank(), 'an unreadable stored household gives a blank one');
});

test('with remembering off, no household copy stays in persistent storage', () => {
  // Each case: remembering on, one's own household put aside while a sample
  // is shown, then the choice at sealing. Persistent storage holds the
  // household copies exactly while remembering is on; the window keeps the
  // put-aside figures either way, so "Back to my numbers" still works.
  for (const [remember, kept] of [[false, []], [true, ['mv-h', 'mv-own']]]) {
    const s = memStorage();
    const l = memStorage();
    const core = C.createCore({ lanes: fakeLanes(), store: C.makeStore(s, l) });
    core.setRemember(true);
    const own = readyHousehold();
    own.people[0].name = 'Lee';
    core.load(own);
    core.stashOwn();
    core.load(Object.assign(readyHousehold(), { ui: { sample: true, from_sample: true } }));
    assert.equal(JSON.parse(l.getItem('mv-own')).people[0].name, 'Lee', 'remembered while on');
    core.setRemember(remember);
    assert.deepEqual(['mv-h', 'mv-own'].filter((k) => l.map.has(k)), kept, 'remember ' + remember);
    assert.equal(core.ownStash().people[0].name, 'Lee', 'the window keeps the put-aside figures');
  }

  // A copy an older version left behind while remembering was off is removed
  // at start and not read.
  const l = memStorage();
  l.setItem('mv-own', JSON.stringify(readyHousehold()));
  l.setItem('mv-h', JSON.stringify(Object.assign(readyHousehold(), { state: 'OH' })));
  const core = C.createCore({ lanes: fakeLanes(), store: C.makeStore(memStorage(), l) });
  core.restore();
  assert.equal(core.S.h.state, '');
  assert.equal(l.map.size, 0);
});
