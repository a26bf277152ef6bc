'use strict';
// The built site: exactly the served assets, scripts loaded in order with the
// cache-busting query, nothing inline (the content policy forbids it), and
// the colour sheet matching the brand record.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { BRAND } = require('../../app/assets/brand.js');

const ROOT = path.resolve(__dirname, '../..');
const SITE = path.join(ROOT, 'build/site');
const V = '?v=26e6acf381';
const SCRIPTS = ['theme', 'brand', 'lanes', 'worker', 'charts', 'core', 'samples', 'screens', 'forms', 'pdf', 'docs', 'legatia', 'main', 'engine'];
const ASSETS = [
  'index.html', 'app/index.html', 'app/manifest.webmanifest',
  ...SCRIPTS.map((s) => 'assets/' + s + '.js'),
  'assets/app.css', 'assets/brand.css', 'assets/fonts/geist.woff2', 'assets/fonts/geist-mono.woff2',
  'assets/icon.svg', 'assets/icon-16.png', 'assets/icon-32.png', 'assets/icon-180.png', 'assets/icon-192.png',
  'assets/icon-512.png', 'assets/icon-maskable-512.png', 'assets/og.png',
  'assets/vendor/pdf.min.mjs', 'assets/vendor/pdf.worker.min.mjs', 'assets/vendor/LICENSE',
];

function walk(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? walk(path.join(dir, e.name)) : [path.relative(SITE, path.join(dir, e.name)).split(path.sep).join('/')]);
}

const built = fs.existsSync(path.join(SITE, 'index.html'));

test('build/site holds exactly the 32 served assets', { skip: built ? false : 'build/site is missing; run scripts/build.sh' }, () => {
  assert.equal(ASSETS.length, 32);
  assert.deepEqual(walk(SITE).sort(), ASSETS.slice().sort());
  const png = (f) => {
    const b = fs.readFileSync(path.join(SITE, f));
    assert.equal(b.subarray(1, 4).toString(), 'PNG', f);
    return [b.readUInt32BE(16), b.readUInt32BE(20)];
  };
  for (const n of [16, 32, 180, 192, 512]) assert.deepEqual(png('assets/icon-' + n + '.png'), [n, n]);
  assert.deepEqual(png('assets/icon-maskable-512.png'), [512, 512]);
  assert.deepEqual(png('assets/og.png'), [1200, 630]);
  for (const f of ['geist', 'geist-mono']) assert.equal(fs.readFileSync(path.join(SITE, 'assets/fonts', f + '.woff2')).subarray(0, 4).toString(), 'wOF2');
});

test('the planner page loads its scripts in order, nothing inline', () => {
  const html = fs.readFileSync(path.join(ROOT, 'app/app/index.html'), 'utf8');
  const srcs = [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)].map((m) => {
    assert.equal(m[2].trim(), '', 'no inline script');
    return /src="([^"]+)"/.exec(m[1])[1];
  });
  const order = ['theme', 'brand', 'lanes', 'charts', 'core', 'samples', 'screens', 'forms', 'pdf', 'docs', 'legatia', 'main'];
  assert.deepEqual(srcs, order.map((s) => '../assets/' + s + '.js' + V));
  assert.doesNotMatch(html, /<style|\sstyle=|\son[a-z]+=/i, 'no inline styles or handlers');
  for (const m of html.matchAll(/(?:href|content)="(\.\.\/assets\/[^"]+|manifest[^"]*)"/g)) assert.ok(m[1].endsWith(V), m[1]);
  const entry = fs.readFileSync(path.join(ROOT, 'app/index.html'), 'utf8');
  assert.match(entry, /<meta http-equiv="refresh" content="0; url=\/app\/">/);
  const manifest = JSON.parse(fs.readFileSync(path.join(ROOT, 'app/app/manifest.webmanifest'), 'utf8'));
  assert.equal(manifest.description, BRAND.tagline);
  assert.equal(manifest.name, BRAND.name);
});

test('the colour sheet is written from the brand record', () => {
  const css = fs.readFileSync(path.join(ROOT, 'app/assets/brand.css'), 'utf8');
  const block = (sel) => css.slice(css.indexOf(sel + ' {'), css.indexOf('}', css.indexOf(sel + ' {')));
  const c = BRAND.colors;
  const light = block(':root');
  const dark = block(':root[data-theme="dark"]');
  const expect = (b, a, b2, c3, focus) => {
    assert.match(b, new RegExp('--brand: ' + a + ';'));
    assert.match(b, new RegExp('--brand-2: ' + b2 + ';'));
    assert.match(b, new RegExp('--brand-3: ' + c3 + ';'));
    assert.match(b, new RegExp('--spectrum: linear-gradient\\(95deg, ' + a + ' 0%, ' + b2 + ' 55%, ' + c3 + ' 100%\\);'));
    assert.match(b, new RegExp('--focus: ' + focus + ';'));
    assert.match(b, new RegExp('--c-line: ' + focus.replace(c.b, c.a) + ';'));
  };
  expect(light, c.a, c.b, c.c, c.b);
  assert.match(dark, new RegExp('--focus: ' + c.b_d + ';'));
  assert.match(dark, new RegExp('--c-line: ' + c.b_d + ';'));
  assert.match(dark, new RegExp('--brand: ' + c.a_d + ';'));
  assert.match(css, new RegExp('::selection \\{ background: ' + c.a + '; color: #ffffff; \\}'));
});

test('the brand record', () => {
  assert.equal(BRAND.id, 'legatia');
  assert.equal(BRAND.ext, 'tenrow');
  assert.deepEqual(BRAND.app.tabs.map((t) => [t.id, t.name, t.short, t.icon]), [
    ['plan', '10-year plan', 'Plan', 'clock'], ['years', 'Year by year', 'Years', 'life'],
    ['proof', 'Form 1040 proof', 'Proof', 'proof'], ['checklist', 'This year', 'This year', 'check']]);
  assert.ok(Object.isFrozen(BRAND) && Object.isFrozen(BRAND.app.tabs));
});
