'use strict';
// The numbers screen's and the sealed-file dialogs' pure rules.
const test = require('node:test');
const assert = require('node:assert/strict');
require('../../app/assets/core.js');
const S = require('../../app/assets/screens.js');
const { BRAND } = require('../../app/assets/brand.js');

test('section order puts State tax after people', () => {
  assert.deepEqual(S.openSections(BRAND.app.sections), ['docs', 'people', 'stateov', 'inherited', 'work', 'money', 'spending', 'prior', 'assume']);
});

test('spoken labels of the second person', () => {
  const cases = [['Pre-tax (IRA, 401k, 403b, TSP)', 'Spouse pre-tax (IRA, 401k, 403b, TSP)'], ['Roth', 'Spouse Roth'],
    ['Social Security now (monthly)', 'Spouse Social Security now (monthly)'], ['HSA contributions per year', 'Spouse HSA contributions per year'],
    ['When to claim', 'Spouse when to claim'], ['First name', 'Spouse first name']];
  for (const [label, want] of cases) assert.equal(S.spouseLabel(label), want);
});

test('percentages shown, deferral limits, the Roth catch-up and the HSA help', () => {
  assert.deepEqual([S.pctShown(0.0637), S.pctShown(0.123456), S.pctShown(0.45, true), S.pctShown(undefined)], [6.37, 12.35, 45, 0]);
  for (const [age, limit] of [[49, 24500], [50, 32500], [59, 32500], [60, 35750], [63, 35750], [64, 32500]]) assert.equal(S.k401Limit(age), limit, String(age));
  const cases = [[{ wages: 200000, k401: 32500 }, 52, 8000], [{ wages: 150000, k401: 32500 }, 52, 0], [{ wages: 200000, k401: 32500 }, 49, 0],
    [{ wages: 300000, k401: 35750, k457: 30000 }, 61, 11250 + 5500]];
  for (const [p, age, want] of cases) assert.equal(S.rothCatchUp(p, age), want);
  assert.equal(S.hsaHelp(54), '2026: $4,400 single, $8,750 family.');
  assert.equal(S.hsaHelp(55), '2026: $4,400 single, $8,750 family, +$1,000 at 55.');
});

test('the State tax line by state', () => {
  assert.equal(S.stateLine('TX'), 'Texas has no income tax, so there is nothing to estimate. A flat rate can still be set, for example ahead of a move.');
  assert.equal(S.stateLine('NJ'), 'New Jersey is one of the fifteen states modeled exactly. A flat rate can still be used instead.');
  assert.equal(S.stateLine('OR'), 'Oregon is modeled from its published rules with some income tests simplified (see the note on the overview). For a figure that matches a past return, enter a flat rate here.');
  assert.match(S.stateLine(''), /^Your state is modeled from its published rules/);
});

test('the flat-rate override keeps values already there', () => {
  assert.deepEqual(S.overrideOn(undefined), { rate: 0.05, exempt_ss: true, exempt_ret: false, on: true });
  assert.deepEqual(S.overrideOn({ rate: 0.04, exempt_ret: true, on: false }), { rate: 0.04, exempt_ss: true, exempt_ret: true, on: true });
});

test('life events from the dialog and as listed', () => {
  const cases = [
    [['care', '2030.4', '2.6', '40k', '', ''], { kind: 'expense', year: 2030, years: 3, amount: 40000, state: '', label: 'Care reserve' }],
    [['income', 'soon', '0', '$12,000', '', ' Tutoring '], { kind: 'income', year: 2027, years: 1, amount: 12000, state: '', label: 'Tutoring' }],
    [['move', '2029', '5', '', 'FL', ''], { kind: 'move', year: 2029, years: 1, amount: 0, state: 'FL', label: 'Move to another state' }],
  ];
  for (const [args, want] of cases) assert.deepEqual(S.lifeEvent(...args), want);
  assert.deepEqual(S.eventText({ kind: 'income', year: 2028, years: 3, amount: 20000, label: 'Tutoring' }), { when: '2028\u20132030', label: 'Tutoring', what: '$20,000 a year' });
  assert.deepEqual(S.eventText({ kind: 'move', year: 2029, years: 1, state: 'FL' }), { when: '2029', label: 'Move to another state', what: 'Move to Florida' });
});

test('plan files: endings, names, the record and the household it carries', () => {
  for (const [name, ok] of [['plan.TENROW', true], ['old.movara', true], ['a.vantrell', true], ['x.Meridane', true], ['plan.txt', false], ['tenrow', false], ['a.tenrow.txt', false]]) {
    assert.equal(S.isPlanFile(name), ok, name);
  }
  assert.equal(S.planFileName(BRAND, new Date(2026, 2, 5, 23, 59)), 'Tenrow 2026-03-05.tenrow');
  assert.equal(S.planFileName({ name: 'Other', id: 'x' }, new Date(2026, 10, 15)), 'Other 2026-11-15.movara');
  const rec = JSON.parse(S.planRecord(BRAND, { cash: 5, ui: { ages: [60] } }, new Date(Date.UTC(2026, 2, 5, 14, 3, 22, 123))));
  assert.deepEqual(rec, { v: 1, app: 'legatia', saved: '2026-03-05T14:03:22.123Z', household: { cash: 5, ui: { ages: [60] } } });
  const h = S.householdOf('{"v":9,"household":{"cash":7,"married":false}}');
  assert.equal(h.cash, 7);
  assert.equal(h.married, false);
  assert.equal(h.people.length, 2, 'laid over a blank household');
  assert.equal(S.householdOf('{"v":1}').state, '');
  assert.throws(() => S.householdOf('not json'), SyntaxError);
  assert.equal(S.baseName('C:\\Users\\a\\Documents\\Tenrow 2026-03-05.tenrow'), 'Tenrow 2026-03-05.tenrow');
});
