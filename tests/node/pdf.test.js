'use strict';
// The PDF writer: measuring, escaping, layout and the file structure, read
// back from the bytes it writes; then a whole document through qpdf and
// pdftotext when they are installed.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const MVPdf = require('../../app/assets/pdf.js');

const r2 = (x) => Math.round(x * 100) / 100;
const ELL = '\u2026';

// ------------------------------------------------------------ reading back

/** The file as text, its objects by number and each page's operations. */
function parse(bytes) {
  const text = MVPdf.bytesToString(bytes);
  const objects = new Map();
  const re = /(\d+) 0 obj\n/g;
  let m;
  while ((m = re.exec(text))) {
    const num = Number(m[1]);
    const start = m.index + m[0].length;
    let body;
    const len = /^<< (?:[^\n]* )?\/Length (\d+) >>\nstream\n/.exec(text.slice(start, start + 300));
    if (len) {
      const from = start + len[0].length;
      body = { dict: len[0], data: text.slice(from, from + Number(len[1])) };
      re.lastIndex = from + Number(len[1]);
    } else {
      body = { dict: text.slice(start, text.indexOf('\nendobj\n', start)), data: null };
    }
    objects.set(num, { offset: m.index, ...body });
  }
  const pages = [];
  for (const [, o] of objects) {
    if (/^<< \/Type \/Page /.test(o.dict)) {
      const c = Number(/\/Contents (\d+) 0 R/.exec(o.dict)[1]);
      pages.push(objects.get(c).data.split('\n'));
    }
  }
  return { text, objects, pages };
}

const TEXT_OP = /^BT \/(F[12]) (\S+) Tf (\S+ \S+ \S+) rg (\S+) (\S+) Td \((.*)\) Tj ET$/;

/** The text operations of a page: font, size, colour, position, string. */
function texts(ops) {
  return ops.map((o) => TEXT_OP.exec(o)).filter(Boolean).map((m) => ({
    bold: m[1] === 'F2', size: Number(m[2]), color: m[3], x: Number(m[4]), y: Number(m[5]), s: m[6],
  }));
}

/** The filled rectangles of a page drawn with `re`. */
function rects(ops, color) {
  const out = [];
  for (const o of ops) {
    const m = /^(\S+ \S+ \S+) rg (\S+) (\S+) (\S+) (\S+) re f$/.exec(o);
    if (m && (!color || m[1] === color)) out.push({ x: +m[2], y: +m[3], w: +m[4], h: +m[5] });
  }
  return out;
}

const colorOf = (hex) => [1, 3, 5].map((i) => (parseInt(hex.slice(i, i + 2), 16) / 255).toFixed(3)).join(' ');

function docWithPage(options) {
  const d = MVPdf.create(options || {});
  d.page();
  return d;
}

// --------------------------------------------------------------- measuring

test('width: AFM advance widths, extra characters and normalisation', () => {
  const cases = [
    // [text, size, bold, points]
    ['Tax', 10, false, 16.67], // 611 + 556 + 500
    ['Tax', 10, true, 17.23],  // 611 + 556 + 556
    ["Year's", 10, false, 28.03], // 667 + 556 + 556 + 333 + 191 + 500 (quotesingle under WinAnsi)
    ['$1,200', 9, true, 27.52], // 556 × 5 + 278 = 3058
    ['\u2026', 10, false, 10],
    ['\u2018\u2019', 10, true, 5.56], // 278 + 278
    ['\u201C\u201D', 10, false, 6.66], // 333 + 333
    ['\u2192', 10, false, 9.17], // "->": 333 + 584
    ['\u2212', 10, false, 5.56], // en dash
    ['a\u00A0b', 10, false, 13.9], // no-break space as space: 556 + 278 + 556
    ['\u4E2D', 10, false, 5.56], // outside both tables
  ];
  for (const [s, size, bold, want] of cases) {
    assert.equal(r2(MVPdf.width(s, size, bold)), want, JSON.stringify(s) + (bold ? ' bold' : ''));
  }
});

test('escape: string literal form of a text', () => {
  const cases = [
    ['Tax (federal) \\ state', 'Tax \\(federal\\) \\\\ state'],
    ['2026 \u2192 2033', '2026 -> 2033'],
    ['\u2212$1,200', '\\226$1,200'],
    ['a\u2014b \u2022 \u00BD \u00A7 \u00D7 \u00B7 \u2026', 'a\\227b \\225 \\275 \\247 \\327 \\267 \\205'],
    ['\u201Cq\u201D \u2018s\u2019', '\\223q\\224 \\221s\\222'],
    ['tab\there\nline', 'tab here line'],
    ['drop\u0007 \u4E2D\uD83D\uDE00 me', 'drop  me'],
  ];
  for (const [s, want] of cases) assert.equal(MVPdf.escape(s), want, JSON.stringify(s));

  // The same forms reach the content stream.
  const d = docWithPage();
  d.text('(a) \\ b \u2192 c \u2212d', 54, 10);
  const t = texts(parse(d.build()).pages[0]).find((x) => x.x === 54 && x.y === 738);
  assert.equal(t.s, '\\(a\\) \\\\ b -> c \\226d');
});

test('wrap and fit', () => {
  const long = 'Supercalifragilisticexpialidocious'.repeat(3);
  assert.ok(MVPdf.width(long, 10) > 200);
  assert.deepEqual(MVPdf.wrap('a ' + long + ' b c', 200, 10), ['a', long, 'b c']);
  assert.deepEqual(MVPdf.wrap('  one\t two\n\nthree  ', 1000, 10), ['one two three']);
  assert.deepEqual(MVPdf.wrap('   ', 100, 10), []);
  // A line exactly at the limit stays on one line: "Tax Tax" = 3334 + 278.
  assert.deepEqual(MVPdf.wrap('Tax Tax', 36.12, 10), ['Tax Tax']);
  assert.deepEqual(MVPdf.wrap('Tax Tax', 36.11, 10), ['Tax', 'Tax']);

  const fits = [
    // [text, max, expected]
    ['Short', 100, 'Short'],
    ['Tax Tax Tax', 40, 'Tax T' + ELL], // 16.67 + 2.78 + 6.11 + 10 = 35.56
    ['Tax Tax', 30, 'Tax' + ELL],          // "Tax " + … = 29.45, trailing space trimmed
    ['Taxes', 1, 'T' + ELL],               // one character at least
    ['a\u2192b', 100, 'a->b'],
  ];
  for (const [s, max, want] of fits) assert.equal(MVPdf.fit(s, max, 10), want, s + ' in ' + max);
  assert.ok(MVPdf.width(MVPdf.fit('Tax Tax Tax', 40, 10), 10) <= 40);
});

test('a long word in a paragraph stands alone on its line', () => {
  const d = docWithPage();
  const long = 'x'.repeat(120); // 120 × 500 / 1000 × 10 = 600 points, wider than 504
  const n = d.para('Before ' + long + ' after.', 10);
  assert.equal(n, 3);
  const lines = texts(parse(d.build()).pages[0]).filter((t) => t.x === 54);
  assert.deepEqual(lines.map((t) => t.s), ['Before', long, 'after.']);
  assert.deepEqual(lines.map((t) => t.y), [738, 723.8, 709.6]); // line height 10 × 1.42
});

// ------------------------------------------------------------------ layout

test('how far each routine moves y', () => {
  const cases = [
    // [name, draw, points moved]
    ['title without subtitle', (d) => d.title('Plan'), 22 + 2 + 6],
    ['title with subtitle', (d) => d.title('Plan', 'Sub'), 24 + 10.5 * 1.42 + 6],
    ['h2', (d) => d.h2('Facts'), 10 + 9 + 15],
    ['kv', (d) => d.kv('Owner died', '2023'), 10.5 * 1.5],
    ['kv with a two-line label', (d) => d.kv('word '.repeat(20), '$1', false, 10), 10 * 1.35 + 15],
    ['bullet', (d) => d.bullet('One line.'), 10.5 * 1.42 + 2],
    ['two steps at 10', (d) => d.steps(['One.', 'Two.'], 10), 2 * (14.2 + 4)],
    ['tiles', (d) => d.tiles([{ label: 'A', value: '$1' }]), 84],
    ['table: header, one row', (d) => d.table(['A'], [['1']]), 2 * 15.75 + 6],
    ['stack', (d) => d.stack(['a'], [{ name: 's', values: [1] }]), 150 + 44],
    ['bars, one series, no legend', (d) => d.bars(['a'], [{ name: 's', values: [1] }], { height: 140 }), 140 + 26],
    ['bars, two series, legend', (d) => d.bars(['a'], [{ name: 's', values: [1] }, { name: 't', values: [2] }]), 194],
    ['staircase', (d) => d.staircase([{ start: 0, end: 100, rate: 0.1 }]), 196],
    ['hbar, two rows', (d) => d.hbar([{ label: 'a', parts: [{ value: 1 }] }, { label: 'b', parts: [] }]), 2 * 28 + 20],
  ];
  for (const [name, draw, moved] of cases) {
    const d = docWithPage();
    d.y = 700;
    draw(d);
    assert.equal(r2(700 - d.y), r2(moved), name);
    assert.equal(d.count(), 1, name + ' stays on the page');
  }
  // kv's label wraps in the room the figure leaves; the figure sits on its first line.
  const d = docWithPage();
  assert.equal(MVPdf.wrap('word '.repeat(20), 504 - MVPdf.width('$1', 10) - 16, 10).length, 2);
  d.kv('word '.repeat(120), '$123', true, 10);
  const t = texts(parse(d.build()).pages[0]).filter((x) => x.y >= 700);
  const fig = t.find((x) => x.s === '$123');
  assert.equal(fig.bold, true);
  assert.equal(fig.y, 738);
  assert.equal(r2(fig.x + MVPdf.width('$123', 10, true)), 558);
  const label = t.filter((x) => x.x === 54);
  assert.ok(label.length >= 2);
  assert.deepEqual(label.slice(0, 2).map((x) => x.y), [738, 724.5]);
  for (const l of label) assert.ok(MVPdf.width(l.s.replace(/\\(.)/g, '$1'), 10) <= 504 - MVPdf.width('$123', 10, true) - 16);
});

test('ensure starts a page when the room runs out, and drawing starts one if none exists', () => {
  const d = MVPdf.create();
  assert.equal(d.count(), 0);
  d.ensure(10);
  assert.equal(d.count(), 1);
  assert.equal(d.y, 738);
  d.y = 100;
  d.ensure(12);           // 100 − 12 = 88: still fits
  assert.equal(d.count(), 1);
  d.ensure(12.01);
  assert.equal(d.count(), 2);
  assert.equal(d.y, 738);
  d.down(38.5);
  assert.equal(d.y, 699.5);

  const e = MVPdf.create();
  e.text('Hi', 54, 10);
  assert.equal(e.count(), 1);
  // Every page starts with the accent bar.
  const ops = parse(e.build()).pages[0];
  assert.equal(ops[0], colorOf('#1f78c8') + ' rg 0 786 612 6 re f');
});

test('title: 22 points, smaller while too wide, wrapped at 18 at the least', () => {
  const short = 'This year\'s instructions (2026)';
  const medium = '10-Year Inherited IRA Execution Schedule & CPA Brief'; // too wide at 22
  const long = 'A title that is much too long to fit on one line of the page even at eighteen points';
  const sizeOf = (t) => {
    let s = 22;
    while (s > 18 && MVPdf.width(t, s, true) > 504) s -= 0.5;
    return s;
  };
  assert.ok(MVPdf.width(medium, 22, true) > 504 && MVPdf.width(medium, 18, true) <= 504);
  assert.ok(MVPdf.width(long, 18, true) > 504);

  for (const [t, lines] of [[short, 1], [medium, 1], [long, 2]]) {
    const d = docWithPage();
    d.title(t, 'Subtitle');
    const ops = texts(parse(d.build()).pages[0]);
    const title = ops.filter((x) => x.bold && x.x === 54 && x.y > 700);
    const size = sizeOf(t);
    assert.equal(title.length, lines, t);
    assert.ok(title.every((x) => x.size === size));
    assert.deepEqual(title.map((x) => x.y), Array.from({ length: lines }, (_, i) => 738 - i * (size + 2)));
    const sub = ops.find((x) => x.s === 'Subtitle');
    assert.equal(sub.size, 10.5);
    assert.equal(sub.color, colorOf('#4b5060'));
    assert.equal(sub.y, r2(738 - lines * (size + 2)));
  }
  assert.equal(sizeOf(short), 22);
  assert.equal(sizeOf(long), 18);
});

test('table: header repeated on a new page, zebra by row index, bold rows', () => {
  const d = docWithPage();
  const rows = Array.from({ length: 60 }, (_, i) => ['r' + i, '$' + i * 100, i === 7 ? 'wraps onto a second line here, being long' : '']);
  d.table(['Year', { label: 'Take', w: 1.2, align: 'right' }, { label: 'Note', w: 0.8, wrap: true }], rows, { bold: [3] });
  const { pages } = parse(d.build());
  assert.ok(pages.length >= 2);

  const size = 9;
  const rh = 1.75 * size;
  const zebraColor = colorOf('#fafbfc');
  const seen = [];
  pages.forEach((ops, p) => {
    const t = texts(ops);
    // the header: bold ink2 at 8.5, first thing under the page's top
    const head = t.filter((x) => x.bold && x.size === 8.5);
    assert.deepEqual(head.map((x) => x.s), ['Year', 'Take', 'Note'], 'header on page ' + (p + 1));
    assert.ok(head.every((x) => x.y === 738));
    assert.equal(r2(head[1].x + MVPdf.width('Take', 8.5, true)), r2(54 + 504 * 2.2 / 3 - 6));
    assert.equal(rects(ops, colorOf('#f4f5f8')).filter((r) => r.h === rh).length, 1);
    const zebra = rects(ops, zebraColor);
    for (const cell of t.filter((x) => /^r\d+$/.test(x.s))) {
      const i = Number(cell.s.slice(1));
      seen.push(i);
      const banded = zebra.some((z) => z.y < cell.y && cell.y < z.y + z.h);
      assert.equal(banded, i % 2 === 1, 'zebra of row ' + i);
      assert.equal(cell.bold, i === 3, 'bold of row ' + i);
      assert.ok(cell.y - 0.35 * rh >= 88, 'row ' + i + ' above the floor');
    }
  });
  assert.deepEqual(seen, rows.map((_, i) => i));

  // The wrapped cell takes two lines and its row one line step more.
  const t0 = texts(pages[0]);
  const r7 = t0.find((x) => x.s === 'r7');
  const r8 = t0.find((x) => x.s === 'r8');
  const wrapped = t0.filter((x) => !x.bold && x.x === r2(54 + 504 * 2.2 / 3 + 6));
  assert.equal(wrapped.length, 2);
  assert.equal(r2(r7.y - r8.y), r2(rh + 1.25 * size));

  // Without zebra no band is drawn; an empty table still has its header.
  const e = docWithPage();
  e.table(['A', 'B'], [['1', '2'], ['3', '4']], { zebra: false });
  e.table(['Empty'], []);
  const ops = parse(e.build()).pages[0];
  assert.equal(rects(ops, zebraColor).length, 0);
  assert.ok(texts(ops).some((x) => x.s === 'Empty' && x.bold));
});

test('tiles: sizes shrink to fit, then texts are fitted', () => {
  const d = docWithPage();
  d.tiles([
    { label: 'Estimated tax saved', value: '$12,345', note: 'vs. minimum-only, through 2033', color: '#1d4ed8' },
    { label: 'A label far too long for a tile of this width in any size', value: '$123,456,789,012,345,678', note: 'n' },
    { label: 'Empty by', value: 'Dec 31, 2033' },
  ]);
  const t = texts(parse(d.build()).pages[0]);
  const tw = (504 - 20) / 3;
  const room = tw - 24;
  const at = (s) => t.find((x) => x.s === s);
  assert.deepEqual([at('Estimated tax saved').y, at('$12,345').y, at('vs. minimum-only, through 2033').y], [720, 696, 679]);
  assert.equal(at('$12,345').size, 18);
  assert.equal(at('$12,345').color, colorOf('#1d4ed8'));
  assert.equal(at('Dec 31, 2033').color, colorOf('#16181d'));
  assert.equal(at('Empty by').x, r2(54 + 2 * (tw + 10) + 12));
  const second = t.filter((x) => x.x === r2(54 + tw + 10 + 12));
  const [label, value] = second;
  assert.equal(label.size, 7);
  assert.ok(label.s.endsWith('\\205'));
  assert.equal(value.size, 12);
  assert.ok(value.s.endsWith('\\205'));
  for (const x of [label, value]) {
    assert.ok(MVPdf.width(x.s.replace('\\205', ELL), x.size, true) <= room);
  }
});

// ------------------------------------------------------------------ charts

test('niceStep and tickSet', () => {
  const steps = [
    // [max, step]
    [1000, 200], // raw 250, m 2.5
    [1500, 500], // raw 375, m 3.75
    [40, 10],    // raw 10, m 1
    [1, 0.2],    // raw 0.25, m 2.5
    [1.2, 0.5],  // raw 0.3, m 3 (not 2.999…)
    [28000, 10000], // raw 7000, m 7
    [0, 1],
  ];
  for (const [max, want] of steps) assert.equal(MVPdf.niceStep(max), want, 'niceStep(' + max + ')');

  // 12 labels needing 37.2 each in bands of 30: every second; 10 gives way to 11.
  assert.deepEqual(MVPdf.tickSet(Array(12).fill(31.2), 30), [0, 2, 4, 6, 8, 11]);
  // The last one has room after the previous label: both stay.
  assert.deepEqual(MVPdf.tickSet(Array(11).fill(14), 30), [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
  // A short last label fits after the previous one: 25 ≥ (36 + 6) / 2.
  assert.deepEqual(MVPdf.tickSet([30, 30, 30, 30, 30, 0], 25), [0, 2, 4, 5]);
  assert.deepEqual(MVPdf.tickSet([30, 30, 30, 30, 30, 0], 20), [0, 2, 5]);
  // Index 0 never gives way.
  assert.deepEqual(MVPdf.tickSet([40, 40], 30), [0]);
});

test('charts: scale, gridline labels and bars', () => {
  const gridLabels = (ops) => texts(ops).filter((x) => x.y >= 88 && x.size === 7.5 && x.color === colorOf('#7a7f8c')).map((x) => x.s);

  // All values zero: a scale of 0 to 1 and no bars.
  const z = docWithPage();
  z.bars(['2026', '2027'], [{ name: 'a', values: [0, 0] }]);
  const zops = parse(z.build()).pages[0];
  assert.deepEqual(gridLabels(zops), ['0', '0.2', '0.4', '0.6', '0.8', '1']);
  assert.equal(zops.filter((o) => / c h f$/.test(o)).length, 0);

  // Printed values push the scale up one step when the top bar is tall.
  const v = docWithPage();
  v.bars(['a', 'b'], [{ name: 's', values: [950, 100] }], { values: true, fmt: (x) => '$' + x });
  const vops = parse(v.build()).pages[0];
  assert.deepEqual(gridLabels(vops), ['$0', '$200', '$400', '$600', '$800', '$1000', '$1200']);
  const top = texts(vops).find((x) => x.s === '$950');
  assert.equal(top.bold, true);
  assert.equal(top.size, 8.5);
  // plot 150 high from 588 to 738; 950 of 1200 → 118.75 above the base, value 5 above
  assert.equal(top.y, r2(588 + 150 * 950 / 1200 + 5));

  // Stacked parts with the reference line in the scale and the legend.
  const s = docWithPage();
  s.y = 700;
  s.stack(['a', 'b'], [
    { name: 'one', values: [100, 50], color: '#c9cdd6' },
    { name: 'two', values: [50, 0] },
    { name: 'ref', values: [400, 200], ref: true, color: '#c8553d' },
  ]);
  const sops = parse(s.build()).pages[0];
  assert.deepEqual(gridLabels(sops), ['0', '100', '200', '300', '400']);
  assert.ok(sops.some((o) => o === colorOf('#c8553d') + ' RG 1.4 w 98 700 m 328 700 l 328 625 l 558 625 l S'));
  // scale 0 to 400 over 150 points from 550; band 230, bar 24 centred: the
  // lower part square, the upper one with rounded top corners (radius 3),
  // starting 0.7 above the lower one's top and ending at 150 of 400
  assert.ok(sops.includes(colorOf('#c9cdd6') + ' rg 201 550 24 37.5 re f'));
  assert.ok(sops.some((o) => o.startsWith(colorOf('#1f78c8') + ' rg 201 588.2 m 225 588.2 l 225 603.25 l')));
  const legend = texts(sops).filter((x) => x.size === 8).map((x) => [x.s, x.y]);
  assert.deepEqual(legend, [['one', 522], ['two', 522], ['ref', 522]]);
  const cats = texts(sops).filter((x) => x.color === colorOf('#4b5060') && x.size === 7.5);
  assert.deepEqual(cats.map((x) => [x.s, x.y]), [['a', 538], ['b', 538]]);
});

test('hbar and staircase details', () => {
  const d = docWithPage();
  d.hbar([{ label: 'Federal', note: '$12K', parts: [
    { name: 'Dark', value: 3, color: '#1f78c8' },
    { name: 'Light', value: 1, color: '#dfe2e8' },
    { name: 'Tiny', value: 0.0001, color: '#000000' },
  ] }]);
  const ops = parse(d.build()).pages[0];
  const t = texts(ops);
  const pct = (s) => t.find((x) => x.s === s);
  assert.equal(pct('75%').color, colorOf('#ffffff'));
  assert.equal(pct('25%').color, colorOf('#16181d')); // light fill: dark ink
  assert.equal(t.find((x) => x.s === '$12K').x, r2(558 - MVPdf.width('$12K', 8)));
  // bar from 174 to 558 − note − 10; parts drawn 1 narrower than their share
  const bw = 558 - MVPdf.width('$12K', 8) - 10 - 174;
  const parts = rects(ops).filter((r) => r.h === 18);
  assert.deepEqual(parts.map((r) => r.w), [r2(bw * 3 / 4.0001 - 1), r2(bw * 1 / 4.0001 - 1)]);
  assert.deepEqual(t.filter((x) => x.size === 8 && x.color === colorOf('#4b5060')).map((x) => x.s), ['Dark', 'Light', 'Tiny']);

  const s = docWithPage();
  s.staircase([
    { start: 0, end: 50000, rate: 0.12, kind: 'fed' },
    { start: 50000, end: 100000, rate: 0.8, kind: 'fed' },
  ], { colors: { fed: '#1d4ed8' }, names: { fed: 'Federal' }, cliffs: [0, 60000, 100000], mark: { at: 100000, label: 'Planned withdrawal' } });
  const sops = parse(s.build()).pages[0];
  const st = texts(sops);
  // top of scale min(0.6, 0.8) = 0.6 > 0.4: steps of 10%
  assert.deepEqual(st.filter((x) => x.y >= 88 && x.color === colorOf('#7a7f8c') && x.size === 7.5).map((x) => x.s),
    ['0%', '10%', '20%', '30%', '40%', '50%', '60%']);
  assert.ok(st.some((x) => x.s === '80%' && x.bold && x.size === 7 && x.color === colorOf('#ffffff')));
  assert.deepEqual(st.filter((x) => x.size === 7.5 && x.color === colorOf('#4b5060')).map((x) => x.s),
    ['$0', '$20,000', '$40,000', '$60,000', '$80,000', '$100,000']);
  // only the cliff strictly inside the range, in the over colour
  assert.equal(sops.filter((o) => o.startsWith(colorOf('#c8553d') + ' RG 1.1 w')).length, 1);
  assert.ok(sops.some((o) => /^q \[3 2\] 0 d .* RG 1\.2 w 558 588 m 558 742 l S Q$/.test(o)));
  const mark = st.find((x) => x.s === 'Planned withdrawal');
  assert.equal(r2(mark.x + MVPdf.width('Planned withdrawal', 7.5, true)), 558); // kept inside the plot
  assert.equal(mark.y, 746);
  assert.ok(st.some((x) => x.s === 'Federal' && x.size === 8));
});

// ---------------------------------------------------------------- footers

test('footers: brand or firm, page count and the disclosure in two lines at most', () => {
  const three = 'Educational calculator. Not investment, tax or legal advice; recommends no securities. ' +
    'Hypothetical projections from the household\u2019s own inputs. '.repeat(6);
  const two = 'Educational calculator. Not investment, tax or legal advice; recommends no securities. ' +
    'Hypothetical projections from the household\u2019s own inputs. '.repeat(2);
  assert.equal(MVPdf.wrap(three, 504, 6.3).length, 3);
  assert.equal(MVPdf.wrap(two, 504, 6.3).length, 2);

  const foot = (options) => {
    const d = MVPdf.create(options);
    d.page();
    d.page();
    return parse(d.build()).pages.map((ops) => texts(ops).filter((x) => x.y < 88));
  };

  const pages = foot({ brand: 'Tenrow', footer: three });
  pages.forEach((t, i) => {
    const brand = t.find((x) => x.y === 39 && x.bold);
    assert.equal(brand.s, 'Tenrow');
    assert.equal(brand.size, 7.5);
    const count = t.find((x) => x.y === 39 && !x.bold);
    assert.equal(count.s, 'Page ' + (i + 1) + ' of 2');
    assert.equal(r2(count.x + MVPdf.width(count.s, 7.5)), 558);
    const lines = t.filter((x) => x.size === 6.3);
    assert.deepEqual(lines.map((x) => x.y), [29, 21]);
    assert.ok(lines[1].s.endsWith('\\205'));
    assert.ok(MVPdf.width(lines[1].s.replace(/\\205$/, ELL).replace(/\\222/g, '\u2019'), 6.3) <= 504);
    assert.equal(lines[0].s, MVPdf.escape(MVPdf.wrap(three, 504, 6.3)[0]));
  });

  const fitting = foot({ brand: 'Tenrow', firm: 'Smith & Jones CPAs', footer: two })[0];
  assert.equal(fitting.find((x) => x.y === 39 && x.bold).s, 'Smith & Jones CPAs');
  assert.deepEqual(fitting.filter((x) => x.size === 6.3).map((x) => x.s), MVPdf.wrap(two, 504, 6.3).map(MVPdf.escape));

  // A firm name too long for the room before the page count is fitted 20 clear of it.
  const longFirm = foot({ firm: 'Firm '.repeat(60) })[0].find((x) => x.y === 39 && x.bold);
  assert.ok(longFirm.s.endsWith('\\205'));
  assert.ok(54 + MVPdf.width(longFirm.s.replace('\\205', ELL), 7.5, true) <= 558 - MVPdf.width('Page 1 of 2', 7.5) - 20);

  const rule = parse(MVPdf.create().build()).pages[0].find((o) => / RG 0\.5 w /.test(o));
  assert.equal(rule, colorOf('#dfe2e8') + ' RG 0.5 w 54 50 m 558 50 l S');
});

// -------------------------------------------------------- the file itself

/** Checks the cross-reference table against the objects' real offsets. */
function checkXref(text, count) {
  const start = Number(/startxref\n(\d+)\n%%EOF\n$/.exec(text)[1]);
  assert.equal(text.slice(start, start + 5), 'xref\n');
  const head = 'xref\n0 ' + (count + 1) + '\n';
  assert.equal(text.slice(start, start + head.length), head);
  const entries = text.slice(start + head.length, text.indexOf('trailer\n', start));
  assert.equal(entries.length, 20 * (count + 1));
  assert.equal(entries.slice(0, 20), '0000000000 65535 f \n');
  for (let i = 1; i <= count; i++) {
    const e = entries.slice(20 * i, 20 * i + 20);
    assert.match(e, /^\d{10} 00000 n \n$/);
    const at = Number(e.slice(0, 10));
    assert.equal(text.slice(at, at + String(i).length + 7), i + ' 0 obj\n', 'offset of object ' + i);
  }
}

test('a three-page document: object numbers, dictionaries, cross-reference table', () => {
  const d = MVPdf.create({ title: 'Plan (draft) \u2192 v2', brand: 'Tenrow' });
  d.page(); d.text('one', 54, 10);
  d.page(); d.text('two', 54, 10);
  d.page(); d.text('three', 54, 10);
  const bytes = d.build();
  assert.ok(bytes instanceof Uint8Array);
  const { text, objects, pages } = parse(bytes);

  assert.ok(text.startsWith('%PDF-1.4\n%\xE2\xE3\xCF\xD3\n'));
  assert.deepEqual([...objects.keys()], [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]);
  assert.equal(objects.get(1).dict, '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>');
  assert.equal(objects.get(2).dict, '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>');
  for (const [content, page] of [[3, 4], [5, 6], [7, 8]]) {
    const c = objects.get(content);
    assert.equal(c.dict, '<< /Length ' + c.data.length + ' >>\nstream\n');
    assert.equal(text.slice(c.offset).indexOf(c.data + '\nendstream\nendobj\n') > 0, true);
    assert.equal(objects.get(page).dict, '<< /Type /Page /Parent 9 0 R /MediaBox [0 0 612 792] ' +
      '/Resources << /Font << /F1 1 0 R /F2 2 0 R >> >> /Contents ' + content + ' 0 R >>');
  }
  assert.equal(objects.get(9).dict, '<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R] /Count 3 >>');
  assert.equal(objects.get(10).dict, '<< /Type /Catalog /Pages 9 0 R >>');
  assert.equal(objects.get(11).dict, '<< /Title (Plan \\(draft\\) -> v2) /Producer (Tenrow) >>');
  checkXref(text, 11);
  assert.match(text, /trailer\n<< \/Size 12 \/Root 10 0 R \/Info 11 0 R >>\nstartxref\n\d+\n%%EOF\n$/);

  assert.deepEqual(pages.map((ops, i) => texts(ops).find((x) => x.s.startsWith('Page ')).s),
    ['Page 1 of 3', 'Page 2 of 3', 'Page 3 of 3']);
  assert.deepEqual(pages.map((ops) => texts(ops)[0].s), ['one', 'two', 'three']);

  // The same drawing gives the same bytes, and build leaves the pages as drawn.
  assert.deepEqual(d.build(), bytes);
  // Defaults: title "Report", empty producer.
  assert.match(parse(MVPdf.create().build()).text, /<< \/Title \(Report\) \/Producer \(\) >>/);
});

test('a logo is object 3 and shifts the numbers after it', () => {
  // Not a real JPEG: the writer copies the bytes unchanged, which is what is checked.
  const jpeg = Uint8Array.from([0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x80, 0x0A, 0x0D, 0x29, 0x5C, 0xFF, 0xD9]);
  const d = MVPdf.create({ brand: 'Tenrow', logo: { bytes: jpeg, width: 400, height: 100 } });
  d.page();
  d.logo(120, 40);
  d.page();
  const { text, objects, pages } = parse(d.build());
  assert.equal(objects.size, 10);
  const img = objects.get(3);
  assert.equal(img.dict, '<< /Type /XObject /Subtype /Image /Width 400 /Height 100 /ColorSpace /DeviceRGB ' +
    '/BitsPerComponent 8 /Filter /DCTDecode /Length 13 >>\nstream\n');
  assert.equal(img.data, MVPdf.bytesToString(jpeg));
  assert.equal(objects.get(5).dict, '<< /Type /Page /Parent 8 0 R /MediaBox [0 0 612 792] /Resources << /Font ' +
    '<< /F1 1 0 R /F2 2 0 R >> /XObject << /Logo 3 0 R >> >> /Contents 4 0 R >>');
  assert.equal(objects.get(8).dict, '<< /Type /Pages /Kids [5 0 R 7 0 R] /Count 2 >>');
  assert.equal(objects.get(9).dict, '<< /Type /Catalog /Pages 8 0 R >>');
  assert.match(text, /<< \/Size 11 \/Root 9 0 R \/Info 10 0 R >>/);
  checkXref(text, 10);
  // scale min(120 / 400, 40 / 100) = 0.3: 120 × 30, right edge 558, top 752
  assert.ok(pages[0].includes('q 120 0 0 30 438 722 cm /Logo Do Q'));
  assert.ok(!pages[1].some((o) => o.includes('/Logo Do')));
});

test('numbers, colours and one byte per character', () => {
  const d = docWithPage();
  d.y = 737.504;
  d.text('a', 12.345, 7.5, false, '#16181d');
  d.text('b', 54, 10, true, 'red');
  d.text('c', 54, 10, false, '0.5 0.25 1');
  d.text('d', 54, 10, false, '1d4ed8');
  d.text('e', 54, 10, false, '2 0 0');
  d.line(54, 558, 0.5, 1);
  d.rect(10.1, 20, 30.005, 40);
  d.round(0, 0, 100, 40, 30, '#ffffff', '#000000');
  const ops = parse(d.build()).pages[0];
  const t = texts(ops);
  assert.deepEqual(t.slice(0, 5).map((x) => [x.x, x.y, x.size, x.color]), [
    [12.35, 737.5, 7.5, '0.086 0.094 0.114'],
    [54, 737.5, 10, '0.000 0.000 0.000'],
    [54, 737.5, 10, '0.500 0.250 1.000'],
    [54, 737.5, 10, '0.114 0.306 0.847'],
    [54, 737.5, 10, '0.000 0.000 0.000'],
  ]);
  assert.ok(ops.includes('BT /F1 7.5 Tf 0.086 0.094 0.114 rg 12.35 737.5 Td (a) Tj ET'));
  assert.ok(ops.includes('0.500 0.500 0.500 RG 1 w 54 737.5 m 558 737.5 l S'));
  assert.ok(ops.includes('0.957 0.961 0.973 rg 10.1 20 30.01 40 re f'));
  // radius limited to half the height (20), control distance 0.5523 × 20 =
  // 11.046; filled and stroked at 0.8
  const round = ops.find((o) => o.endsWith(' B'));
  assert.match(round, /^1\.000 1\.000 1\.000 rg 0\.000 0\.000 0\.000 RG 0\.8 w 20 0 m 80 0 l 91\.05 0 100 8\.95 100 20 c /);

  const bytes = Uint8Array.from({ length: 20000 }, (_, i) => (i * 7) & 255);
  const s = MVPdf.bytesToString(bytes);
  assert.equal(s.length, 20000);
  assert.ok([...s].every((ch, i) => ch.charCodeAt(0) === bytes[i]));
});

// ------------------------------------------------- a whole document checked

function have(cmd) {
  return spawnSync(cmd, ['--version'], { encoding: 'utf8' }).error === undefined;
}

function sampleDocument() {
  const d = MVPdf.create({
    title: '10-Year Inherited IRA Execution Schedule & CPA Brief',
    brand: 'Tenrow',
    accent: '#1d4ed8',
    footer: 'Educational calculator. Not investment, tax or legal advice; recommends no securities. ' +
      'Hypothetical projections from the household\u2019s own inputs.',
  });
  d.page();
  d.title('10-Year Inherited IRA Execution Schedule', 'Jordan \u00b7 Inherited IRA \u00b7 Ohio \u00b7 prepared December 13, 2026');
  d.tiles([
    { label: 'Estimated tax saved', value: '$41,200', note: 'vs. minimum-only, through 2033' },
    { label: 'Empty by', value: 'Dec 31, 2033', note: 'with yearly minimums' },
    { label: 'Minimum-only year-10 withdrawal', value: '$850K', note: 'taxed up to 35% federal' },
  ]);
  d.h2('Withdrawals each year (today\u2019s dollars)');
  const years = Array.from({ length: 8 }, (_, i) => String(2026 + i));
  d.bars(years, [
    { name: 'Minimum-only path', color: '#c9cdd6', values: [20000, 21000, 22000, 23000, 24000, 25000, 26000, 850000] },
    { name: 'Tenrow schedule', color: '#1d4ed8', values: years.map(() => 120000) },
  ], { height: 140, fmt: (v) => '$' + Math.round(v / 1000) + 'K' });
  d.table(
    [{ label: 'Year', w: 0.8 }, { label: 'Take', w: 1.2, align: 'right' }, { label: 'Fed + state tax', w: 1.3, align: 'right' }],
    Array.from({ length: 30 }, (_, i) => [String(2026 + i), '$' + (120000 + i) .toLocaleString('en-US'), '\u2212$' + i]),
    { size: 8.8 });
  d.page();
  d.title('This year\u2019s instructions (2026)');
  d.steps(['Distribute $120,000 from the inherited IRA by December 31, 2026 (includes the $20,000 required minimum).',
    'Withholding: Form W-4R at about 7% of this withdrawal ($2,000).'], 10);
  d.page();
  d.title('CPA brief', 'The facts and the rules the schedule follows.');
  d.h2('Facts');
  d.kv('Owner died', '2023');
  d.kv('10-year deadline', 'December 31, 2033', true);
  d.h2('Rules applied');
  d.bullet('10-year rule: IRC 401(a)(9)(H)(i); the account must be fully distributed by December 31 of the tenth year after the year of death.', 9.4);
  d.para('Return 5.0% a year before inflation \u2192 real terms.', 9.4);
  d.stack(['2026', '2027'], [{ name: 'Tax', values: [10, 20] }, { name: 'Line', values: [25, 25], ref: true }]);
  d.hbar([{ label: 'Where it goes', parts: [{ name: 'Kept', value: 70 }, { name: 'Tax', value: 30, color: '#c8553d' }] }]);
  d.staircase([{ start: 0, end: 40000, rate: 0.12 }, { start: 40000, end: 90000, rate: 0.22 }], { mark: { at: 60000, label: 'Plan' } });
  return d;
}

test('a generated document passes qpdf --check and shows its texts in pdftotext', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mvpdf-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'schedule.pdf');
  const d = sampleDocument();
  const n = d.count();
  assert.ok(n >= 4, 'the long table runs onto a page of its own');
  fs.writeFileSync(file, d.build());

  await t.test('qpdf --check', (tt) => {
    if (!have('qpdf')) { tt.skip('qpdf is not installed'); return; }
    const r = spawnSync('qpdf', ['--check', file], { encoding: 'utf8' });
    assert.equal(r.status, 0, r.stdout + r.stderr);
    assert.match(r.stdout, /PDF Version: 1\.4/);
    assert.match(r.stdout, /No syntax or stream encoding errors found/);
  });

  await t.test('pdftotext', (tt) => {
    if (!have('pdftotext')) { tt.skip('pdftotext is not installed'); return; }
    const r = spawnSync('pdftotext', ['-layout', '-enc', 'UTF-8', file, '-'], { encoding: 'utf8' });
    assert.equal(r.status, 0, r.stderr);
    const pages = r.stdout.split('\f');
    const want = [
      ['10-Year Inherited IRA Execution Schedule', 'Jordan · Inherited IRA · Ohio', 'Dec 31, 2033',
        'Withdrawals each year (today’s dollars)', 'Minimum-only path', 'Tenrow schedule', 'Fed + state tax',
        '$120,000', '–$0', 'Page 1 of ' + n, 'Tenrow',
        'Educational calculator. Not investment, tax or legal advice; recommends no securities.'],
      ['Fed + state tax', '2055', 'Page 2 of ' + n],
      ['This year’s instructions (2026)', 'Distribute $120,000 from the inherited IRA', 'Form W-4R at about 7%',
        'Page 3 of ' + n],
      ['CPA brief', 'Owner died', 'December 31, 2033', '10-year rule: IRC 401(a)(9)(H)(i)', '•',
        'inflation -> real terms.', 'Page 4 of ' + n],
    ];
    want.forEach((texts, i) => {
      for (const s of texts) assert.ok(pages[i].includes(s), 'page ' + (i + 1) + ' shows ' + JSON.stringify(s));
    });
    const info = spawnSync('pdfinfo', [file], { encoding: 'utf8' });
    if (!info.error) {
      assert.match(info.stdout, /Title:\s+10-Year Inherited IRA Execution Schedule & CPA Brief/);
      assert.match(info.stdout, /Producer:\s+Tenrow/);
      assert.match(info.stdout, /Page size:\s+612 x 792 pts \(letter\)/);
    }
  });
});
