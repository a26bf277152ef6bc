'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const C = require('../../app/assets/core.js');
const { personas } = require('../../app/assets/samples.js');

test('the three samples with their figures', () => {
  const list = personas('legatia');
  assert.deepEqual(list.map((p) => [p.id, p.title]), [['maria', 'Maria, 54'], ['david', 'David and Ann, 61 and 59'], ['priya', 'Priya, 58']]);
  const [maria, david, priya] = list.map((p) => p.h);
  const cases = [
    [maria, { state: 'VA', married: false, spend_month: 7000, taxable: 300000, gain_share: 0.3, cash: 60000 },
      { owner: 0, balance: 620000, death_year: 2024, after_rbd: true, roth: false, label: 'Father\'s IRA' },
      [{ name: 'Maria', birth_year: 1972, birth_month: 3, pretax: 900000, roth: 80000, pia: 3100, wages: 165000, retire_age: 60, k401: 32500, hsa: 4400 }, { birth_year: 1974 }]],
    [david, { state: 'OH', married: true, spend_month: 11000, taxable: 400000, gain_share: 0.45, cash: 80000 },
      { owner: 0, balance: 1400000, death_year: 2025, after_rbd: false, roth: false, label: 'Mother\'s IRA' },
      [{ name: 'David', birth_year: 1965, birth_month: 8, pretax: 1100000, roth: 150000, pia: 3500, wages: 210000, retire_age: 62, k401: 35750, hsa: 9750 },
        { name: 'Ann', birth_year: 1967, birth_month: 2, pretax: 250000, roth: 40000, pia: 1600 }]],
    [priya, { state: 'NJ', married: false, spend_month: 12000, taxable: 600000, gain_share: 0.4, cash: 100000 },
      { owner: 0, balance: 900000, death_year: 2023, after_rbd: true, roth: false, label: 'Mother\'s IRA' },
      [{ name: 'Priya', birth_year: 1968, birth_month: 11, pretax: 1300000, roth: 200000, pia: 3900, wages: 310000, retire_age: 63, k401: 32500, hsa: 5400 }, { birth_year: 1970 }]],
  ];
  for (const [h, top, inh, people] of cases) {
    for (const k of Object.keys(top)) assert.equal(h[k], top[k], k);
    assert.deepEqual(h.inherited, [inh]);
    people.forEach((want, i) => { for (const k of Object.keys(want)) assert.equal(h.people[i][k], want[k], k); });
    assert.equal(h.ui.sample, true);
    assert.equal(h.ui.from_sample, true);
    assert.equal(h.ui.brand, 'legatia');
    assert.equal(h.ui.split, 'mine');
    assert.ok(C.ready(h));
    assert.deepEqual(C.tidy(C.clone(h)), h, 'a sample is already tidy');
  }
  assert.deepEqual(maria.prior, { magi1: 190000, magi2: 182000, tax1: 31000, agi1: 190000, paid: 20000 });
  assert.deepEqual([maria.ui.profit, david.ui.profit, priya.ui.profit], ['new', 'half', 'half']);
  assert.equal(C.engineInput(maria).people.length, 1);
  assert.notEqual(personas()[0].h, personas()[0].h, 'every call builds fresh copies');
});
