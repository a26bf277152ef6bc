'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const Ch = require('../../app/assets/charts.js');

test('compact, money and pct', () => {
  const cases = [
    [Ch.compact(1250000), '$1.3M'], [Ch.compact(12600000), '$13M'], [Ch.compact(850400), '$850K'],
    [Ch.compact(999600), '$1000K'], [Ch.compact(740), '$740'], [Ch.compact(-2500), '-$3K'],
    [Ch.compact(1000000), '$1M'], [Ch.compact(-1400000), '-$1.4M'], [Ch.compact(0), '$0'],
    [Ch.money(1234567.5), '$1,234,568'], [Ch.money(-50), '-$50'], [Ch.money(null), '\u2014'],
    [Ch.pct(0.1234), '12.3%'], [Ch.pct(0.1234, 2), '12.34%'],
  ];
  for (const [got, want] of cases) assert.equal(got, want);
});

test('niceStep picks 1, 2, 5 or 10 times a power of ten', () => {
  const cases = [[1, 4, 0.2], [100, 4, 20], [1000, 4, 200], [580000, 4, 100000], [1400000, 4, 500000], [90, 4, 20], [7, 0, 10], [6.9, 0, 5]];
  for (const [span, target, want] of cases) assert.ok(Math.abs(Ch.niceStep(span, target) - want) < 1e-9, span + ' -> ' + Ch.niceStep(span, target));
});

test('label spacing and tickSet keep the last category', () => {
  assert.equal(Ch.labelEvery(4, 30), 2, '4 chars need 37.2 px');
  const w = Array(12).fill(Ch.labelWidth('2026'));
  assert.deepEqual(Ch.tickSet(12, 2, 30, w), [0, 2, 4, 6, 8, 11]);
  assert.deepEqual(Ch.tickSet(12, 1, 30, w), [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]);
  assert.deepEqual(Ch.tickSet(11, 2, 30, w.slice(0, 11)), [0, 2, 4, 6, 8, 10]);
  assert.deepEqual(Ch.tickSet(12, 2, 40, w), [0, 2, 4, 6, 8, 10, 11], 'room for both');
  assert.deepEqual(Ch.tickSet(2, 2, 10, [40, 40]), [0], 'index 0 never gives way');
});

test('grouped bar geometry', () => {
  const cats = (n) => Array.from({ length: n }, (_, i) => ({ label: String(2026 + i) }));
  assert.equal(Ch.layout(cats(3), [], 600).H, 260);
  assert.equal(Ch.layout(cats(3), [], 1200).H, 380);
  assert.equal(Ch.layout(cats(3), [], 900, { height: 200 }).H, 200);
  assert.equal(Ch.layout(cats(3), [], 100).W, 280, 'never narrower than 280');

  const zero = Ch.layout(cats(4), [{ name: 'a', color: '--brand', values: [0, 0, 0, 0] }], 600);
  assert.equal(zero.max, 1);
  assert.deepEqual(zero.grid.map((g) => +g.value.toFixed(6)), [0, 0.2, 0.4, 0.6, 0.8, 1]);
  assert.equal(zero.bars.length, 0);

  const one = Ch.layout(cats(11), [{ name: 'a', color: '--brand', values: Array(11).fill(5000) }], 900);
  assert.equal(one.barW, 30, 'capped at 30 px');
  const two = Ch.layout(cats(11), [{ name: 'a', color: 'x', values: [1, -2, null] }, { name: 'b', color: 'y', values: [3] }], 900);
  assert.equal(two.bars.length, 2, 'missing and negative values draw nothing');
  assert.ok(Math.abs(two.bars[1].x - two.bars[0].x - (two.barW + 2)) < 1e-9, 'bars of a group are 2 px apart');

  const hi = Ch.layout(
    [{ label: '\'26' }, { label: '\'27', hi: true, sub: 'deadline' }, { label: '\'28' }],
    [{ name: 'min', color: 'a', values: [10, 20, 900] }, { name: 'plan', color: 'b', values: [300, 200, 100] }],
    600, { labelTop: 1 });
  assert.equal(hi.margin.bottom, 52, 'a second line needs the taller bottom margin');
  assert.equal(hi.backdrops.length, 1);
  assert.deepEqual(hi.tops.map((t) => t.text), ['$300', '$200'], 'the largest value and the highlighted one');
  assert.deepEqual(hi.labels.map((l) => [l.text, l.hi]), [['\'26', false], ['\'27', true], ['\'28', false]]);
  assert.equal(hi.max, 1000);
  assert.equal(hi.grid[hi.grid.length - 1].text, '$1K');
});

test('bar path rounds the top corners only', () => {
  assert.equal(Ch.barPath(10, 20, 30, 100), 'M10 120V24Q10 20 14 20H36Q40 20 40 24V120Z');
  assert.equal(Ch.barPath(0, 0, 10, 2), 'M0 2V2Q0 0 2 0H8Q10 0 10 2V2Z');
});

test('hidden table rows and tooltip placement', () => {
  const rows = Ch.tableRows([{ label: '\'27', sub: 'now' }, { label: 'Total' }],
    [{ name: 'a', values: [1500, undefined] }, { name: 'b', values: [2500000, 3] }]);
  assert.deepEqual(rows, [['2027 (now)', '$2K', '$2.5M'], ['Total', '$0', '$3']]);
  assert.deepEqual(Ch.tipPlace(100, 100, 120, 60, 600), { left: 116, top: 20 });
  assert.deepEqual(Ch.tipPlace(550, 30, 120, 60, 600), { left: 414, top: 0 }, 'flips left near the right edge');
  assert.deepEqual(Ch.tipPlace(50, 100, 120, 60, 100), { left: 0, top: 20 }, 'never left of 0');
});
