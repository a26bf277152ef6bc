// The browser harness: Debian's chromium driven by playwright-core, against
// build/site served on loopback. Every H.open() gets a fresh profile.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { start, SITE } = require('./server.js');

const CHROMIUM = '/usr/bin/chromium';
const FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run'];

function why() {
  if (!fs.existsSync(CHROMIUM)) return 'chromium is not installed at ' + CHROMIUM;
  if (!fs.existsSync(path.join(SITE, 'app/index.html'))) return 'build/site is missing; run scripts/build.sh';
  return '';
}

// Screens that need plan answers wait for the engine image's `plan` method:
// the reason to skip them, or '' when the engine answers plans.
async function planMissing() {
  const skip = why();
  if (skip) return skip;
  let m;
  try {
    m = await require(path.join(SITE, 'assets/engine.js'))();
  } catch (e) {
    return 'the engine image did not load: ' + e.message;
  }
  const ans = JSON.parse(m.call('plan', '{"effort":"quick"}'));
  return ans.error && ans.error.startsWith('Unknown request') ? 'the engine does not answer plan yet' : '';
}

// One server and one browser for a test file; each page gets its own context.
async function open() {
  const srv = await start(0);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tenrow-e2e-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM, headless: true, args: FLAGS, viewport: { width: 1320, height: 900 },
  });
  const close = async () => {
    await context.close().catch(() => {});
    srv.server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { url: srv.url, context, close };
}

// A page with its console errors, page errors and outside requests recorded.
async function page(h, opts) {
  const o = opts || {};
  const p = await h.context.newPage();
  const log = { errors: [], warnings: [], outside: [] };
  p.on('console', (m) => {
    if (m.type() === 'error') log.errors.push(m.text());
    else if (m.type() === 'warning') log.warnings.push(m.text());
  });
  p.on('pageerror', (e) => log.errors.push(String(e && e.message || e)));
  await p.route('**/*', (route) => {
    const u = route.request().url();
    if (u.startsWith(h.url) || u.startsWith('data:') || u.startsWith('blob:')) return route.continue();
    log.outside.push(u);
    return route.abort();
  });
  if (o.init) await p.addInitScript(o.init, o.arg);
  p.log = log;
  return p;
}

// Presses Tab through the page and returns the controls inside `scope` that
// the keyboard never reached, each described by its tag and name. A control
// counts when it is drawn and not disabled at the start. Controls are known by
// their kind, name and text (and their place among controls so described), so
// a redraw while tabbing, or a control that shows up meanwhile, changes nothing.
async function unreached(p, scope) {
  const sc = scope || 'main';
  await p.evaluate(() => {
    const drawn = (at) => Array.from(document.querySelectorAll(['button', 'input', 'a[href]', 'select', 'textarea', 'summary']
      .map((k) => at + ' ' + k).join(', '))).filter((n) => !n.disabled && n.getClientRects().length > 0 && !n.closest('[inert]')
      // A control hidden from assistive technology and out of the tab order
      // on purpose (a file input worked through its own button) is not one.
      && !(n.tabIndex < 0 && n.closest('[aria-hidden="true"]')));
    const describe = (n) => [n.tagName.toLowerCase(), n.type || '', n.id, n.name || '', n.getAttribute('aria-label') || '',
      (n.textContent || '').replace(/\s+/g, ' ').trim().slice(0, 60)].join('|');
    window.__controlKeys = (at) => {
      const counts = new Map();
      return drawn(at).map((n) => {
        const d = describe(n);
        const k = counts.get(d) || 0;
        counts.set(d, k + 1);
        return { n, key: d + '#' + k };
      });
    };
  });
  const all = await p.evaluate((at) => window.__controlKeys(at).map((x) => x.key), sc);
  const left = new Set(all);
  // Twice round the page at most; done as soon as every control was reached.
  for (let i = 0; i < 2 * all.length + 80 && left.size; i++) {
    await p.keyboard.press('Tab');
    const key = await p.evaluate((at) => { const f = window.__controlKeys(at).find((x) => x.n === document.activeElement); return f ? f.key : ''; }, sc);
    left.delete(key);
  }
  return Array.from(left).map((k) => { const f = k.split('|'); return f[0] + ' ' + (f[4] || f[5]).slice(0, 40); });
}

// Until the page's finite animations have ended (the main area fades in as
// it enters): a contrast check taken mid-fade reads the text lighter than it
// is and fails on a loaded machine. Endless ones (a spinner) are not waited on.
async function settled(p) {
  await p.evaluate(() => Promise.all(document.getAnimations()
    .filter((a) => a.effect && a.effect.getComputedTiming().endTime !== Infinity)
    .map((a) => a.finished.catch(() => null))));
}

module.exports = { open, page, why, unreached, planMissing, settled };
