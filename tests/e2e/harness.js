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
  const log = { errors: [], outside: [] };
  p.on('console', (m) => { if (m.type() === 'error') log.errors.push(m.text()); });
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
// counts when it is drawn and not disabled; a redraw while tabbing does not
// matter, since a control is known by its place among the drawn controls.
async function unreached(p, scope) {
  const sc = scope || 'main';
  const install = () => p.evaluate(() => {
    window.__drawnControls = (at) => Array.from(document.querySelectorAll(['button', 'input', 'a[href]', 'select', 'textarea', 'summary']
      .map((k) => at + ' ' + k).join(', '))).filter((n) => !n.disabled && n.getClientRects().length > 0 && !n.closest('[inert]')
        // A control hidden from assistive technology and out of the tab order
        // on purpose (a file input worked through its own button) is not one.
        && !(n.tabIndex < 0 && n.closest('[aria-hidden="true"]')));
  });
  await install();
  const count = await p.evaluate((at) => window.__drawnControls(at).length, sc);
  const seen = new Set();
  // Twice round the page at most; done as soon as every control was reached.
  for (let i = 0; i < 2 * count + 80 && seen.size < count; i++) {
    await p.keyboard.press('Tab');
    const at = await p.evaluate((x) => window.__drawnControls(x).indexOf(document.activeElement), sc);
    if (at >= 0) seen.add(at);
  }
  return p.evaluate(([x, got]) => window.__drawnControls(x).filter((n, i) => !got.includes(i))
    .map((n) => n.tagName.toLowerCase() + ' ' + (n.getAttribute('aria-label') || n.textContent || n.name || '').trim().slice(0, 40)), [sc, Array.from(seen)]);
}

module.exports = { open, page, why, unreached };
