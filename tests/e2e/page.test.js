'use strict';
// The planner page in headless Chromium through the real engine image.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const H = require('./harness.js');

const ROOT = path.resolve(__dirname, '../..');
const skipAll = H.why();

const READY = {
  state: 'NJ', married: false, spend_month: 9000,
  inherited: [{ owner: 0, balance: 900000, death_year: 2024, after_rbd: true, roth: false, label: 'Mother\'s IRA' }],
};

// Storage and policy watchers installed before any page script runs.
function watch(arg) {
  window.__violations = [];
  document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));
  // Seeded once per tab, so a reload sees what the page itself stored.
  if (arg && !sessionStorage.getItem('e2e-seeded')) {
    if (arg.session) for (const [k, v] of Object.entries(arg.session)) sessionStorage.setItem(k, v);
    if (arg.local) for (const [k, v] of Object.entries(arg.local)) localStorage.setItem(k, v);
    sessionStorage.setItem('e2e-seeded', '1');
  }
  if (arg && arg.refuse) {
    Storage.prototype.setItem = function () { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
  }
}

async function drawn(p) {
  await p.waitForFunction(() => window.MV_DRAWN === true, null, { timeout: 15000 });
}

test('the planner page', { skip: skipAll || false, timeout: 600000 }, async (t) => {
  const h = await H.open();
  t.after(() => h.close());
  const noPlan = await H.planMissing();

  async function openPage(hash, arg, before) {
    const p = await H.page(h, { init: watch, arg });
    if (before) await before(p);
    const res = await p.goto(h.url + '/app/index.html?v=26e6acf381' + (hash || ''));
    await drawn(p);
    p.policy = res.headers()['content-security-policy'];
    return p;
  }

  async function clean(p) {
    assert.deepEqual(p.log.errors, [], 'no console error');
    assert.deepEqual(p.log.warnings, [], 'no console warning');
    assert.deepEqual(p.log.outside, [], 'no request leaves the test server');
    assert.deepEqual(await p.evaluate(() => window.__violations), [], 'no content policy violation');
  }

  await t.test('an empty store boots to the start screen under the content policy', async () => {
    const p = await H.page(h, { init: watch });
    await p.goto(h.url + '/');
    await drawn(p);
    assert.match(p.url(), /\/app\/$/, 'the entry page forwards to the planner');
    assert.equal(await p.title(), 'Start · Tenrow');
    assert.equal(await p.locator('h1').first().textContent(), 'Your 10-year schedule, solved year by year');
    assert.equal(await p.locator('.tabs').count(), 0, 'no tabs before the household is ready');
    assert.equal(await p.locator('.privacy-label').textContent(), 'Private: no connections');
    // The policy is in force: an inline script is refused.
    const ran = await p.evaluate(() => {
      window.__inline = false;
      const s = document.createElement('script');
      s.textContent = 'window.__inline = true';
      document.body.appendChild(s);
      return window.__inline;
    });
    assert.equal(ran, false);
    assert.equal(p.log.errors.length, 1, 'the refusal is reported');
    p.log.errors.length = 0;
    await p.evaluate(() => { window.__violations = []; });
    // The engine image loads in a lane worker.
    const law = await p.evaluate(() => MVLanes.call('law').then((a) => ({ keys: Object.keys(a).length, ms: typeof a.__ms })));
    assert.ok(law.keys > 10);
    assert.equal(law.ms, 'number');
    // With more than one processor the lanes warm up on a sample's search,
    // which the engine answers, and the warm-up's worker is then ended.
    if (await p.evaluate(() => MVApp.core.parts > 1)) {
      assert.equal(await p.evaluate(() => MVApp.warmed), true, 'the warm-up search was answered');
      assert.equal(await p.evaluate(() => MVLanes.laneState('warm')), null);
    }
    await clean(p);
    await p.close();
  });

  await t.test('window titles, and unready households fall back to the start screen', async () => {
    const p = await openPage('#/years');
    assert.equal(await p.title(), 'Start · Tenrow');
    await p.close();
    const q = await openPage('#/years', { session: { 'mv-h': JSON.stringify(READY) } });
    assert.equal(await q.title(), 'Year by year · Tenrow');
    assert.equal(await q.locator('.tabs .tab[aria-current="page"]').textContent(), 'Year by year');
    for (const [hash, title] of [['#/', '10-year plan · Tenrow'], ['#/numbers', 'Your numbers · Tenrow'], ['#/nowhere', '10-year plan · Tenrow'], ['#/checklist', 'This year · Tenrow']]) {
      await q.evaluate((x) => { location.hash = x; }, hash);
      await q.waitForFunction((x) => document.title === x, title);
    }
    await clean(q);
    await q.close();
  });

  await t.test('a figure sent raw as text gives the read-failure sentence', async () => {
    const p = await openPage('');
    const sentence = await p.evaluate(() => MVLanes.plan({ spend_month: 'abc' }, undefined, 'quick')
      .then(() => 'answered', (e) => MVCore.readFailure(e.message)));
    assert.equal(sentence, 'One of the figures couldn\'t be read ("abc" isn\'t a number). Check your numbers and correct it; everything else is kept.');
    await p.close();
  });

  await t.test('storage that refuses writes leaves the planner working in memory', async () => {
    const p = await openPage('', { refuse: true });
    await p.getByLabel('Inherited balance').fill('1.2m');
    await p.getByLabel('State you live in').selectOption('OH');
    // The spending figure lives in the folded "Make it exact" block.
    await p.locator('.exact summary').click();
    const spend = p.getByLabel('Monthly take-home you spend');
    await spend.fill('$8,000');
    const h = await p.evaluate(() => MVApp.core.S.h);
    assert.deepEqual([h.inherited[0].balance, h.state, h.spend_month], [1200000, 'OH', 8000]);
    assert.equal(await p.evaluate(() => MVApp.core.ready()), true);
    await spend.blur();
    assert.equal(await spend.inputValue(), '8,000');
    await clean(p);
    await p.close();
  });

  await t.test('the theme item switches and remembers the theme', async () => {
    const p = await openPage('', { local: { 'mv-theme': 'garbage' } });
    assert.equal(await p.evaluate(() => document.documentElement.dataset.theme || 'light'), 'light');
    await p.getByRole('button', { name: 'Menu' }).click();
    await p.getByRole('menuitem', { name: 'Dark theme' }).click();
    assert.equal(await p.evaluate(() => document.documentElement.dataset.theme), 'dark');
    assert.equal(await p.evaluate(() => localStorage.getItem('mv-theme')), 'dark');
    assert.equal(await p.locator('meta[name="theme-color"]').getAttribute('content'), '#0b0b0b');
    await p.reload();
    await drawn(p);
    assert.equal(await p.evaluate(() => document.documentElement.dataset.theme), 'dark', 'applied before the first paint on the next visit');
    await p.getByRole('button', { name: 'Menu' }).click();
    await p.getByRole('menuitem', { name: 'Light theme' }).click();
    assert.equal(await p.evaluate(() => localStorage.getItem('mv-theme')), 'light');
    assert.equal(await p.locator('meta[name="theme-color"]').getAttribute('content'), '#ffffff');
    await p.close();
  });

  await t.test('the menu from the keyboard', async () => {
    const p = await openPage('');
    const btn = p.getByRole('button', { name: 'Menu' });
    await btn.focus();
    await p.keyboard.press('ArrowDown');
    const focused = () => p.evaluate(() => document.activeElement.textContent);
    // The sealed-file entries lead the menu.
    const FIRST = 'Save to an encrypted file\u2026';
    assert.equal(await focused(), FIRST);
    await p.keyboard.press('ArrowUp');
    assert.equal(await focused(), 'Tenrow home', 'wraps to the end');
    await p.keyboard.press('ArrowDown');
    assert.equal(await focused(), FIRST, 'wraps to the start');
    await p.keyboard.press('End');
    assert.equal(await focused(), 'Tenrow home');
    await p.keyboard.press('Home');
    assert.equal(await focused(), FIRST);
    await p.keyboard.press('Escape');
    assert.equal(await p.locator('.menu').count(), 0);
    assert.equal(await p.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Menu');
    await p.keyboard.press('Enter');
    assert.equal(await focused(), FIRST, 'opening from the keyboard focuses the first item');
    await p.keyboard.press('Tab');
    assert.equal(await p.locator('.menu').count(), 0);
    assert.equal(await p.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Menu');
    await btn.click();
    await p.mouse.click(5, 600);
    assert.equal(await p.locator('.menu').count(), 0, 'a press outside closes it');
    await p.close();
  });

  await t.test('dialogs: Escape from a text field, focus returns, one at a time', async () => {
    const p = await openPage('');
    await p.evaluate(() => {
      const b = MVShell.el('button', { type: 'button', id: 'opener' }, 'Open');
      b.addEventListener('click', () => MVShell.modal('Name it', MVShell.el('input', { type: 'text', 'aria-label': 'Name' }), (close) => [
        MVShell.el('button', { type: 'button', class: 'btn', onclick: close }, 'Done')]));
      document.getElementById('main').prepend(b);
    });
    for (const key of ['Escape', 'Esc', 27]) {
      await p.focus('#opener');
      await p.keyboard.press('Enter');
      await p.waitForFunction(() => document.activeElement && document.activeElement.getAttribute('aria-label') === 'Name');
      if (key === 'Escape') await p.keyboard.press('Escape');
      else {
        await p.evaluate((k) => document.activeElement.dispatchEvent(new KeyboardEvent('keydown',
          typeof k === 'number' ? { keyCode: k, bubbles: true } : { key: k, bubbles: true })), key);
      }
      assert.equal(await p.locator('.modal').count(), 0, 'closed by ' + key);
      assert.equal(await p.evaluate(() => document.activeElement.id), 'opener');
    }
    // Tab stays inside the box.
    await p.click('#opener');
    await p.waitForFunction(() => document.activeElement.getAttribute('aria-label') === 'Name');
    await p.keyboard.press('Tab');
    await p.keyboard.press('Tab');
    await p.keyboard.press('Tab');
    assert.equal(await p.evaluate(() => !!document.activeElement.closest('.modal')), true);
    await p.evaluate(() => MVShell.privacyDialog());
    assert.equal(await p.locator('.modal').count(), 1, 'a second dialog closes the first');
    assert.equal(await p.locator('.modal h2').textContent(), 'Your numbers never leave this device');
    await p.close();
  });

  await t.test('the privacy dialog', async () => {
    const p = await openPage('');
    await p.getByRole('button', { name: 'Private: no connections' }).click();
    const dlg = p.getByRole('dialog', { name: 'Your numbers never leave this device' });
    const text = await dlg.textContent();
    for (const part of [
      'Everything Tenrow calculates runs inside this page, on your computer\u2019s own processor: no account, no server holding your numbers, no bank link.',
      'This page is also locked by your browser: it is served with a security rule (connect-src ipc: http://ipc.localhost) that allows no connection except the desktop program\u2019s own bridge, an address on this computer that nothing answers in a browser. Every connection to a server is refused: even if someone wanted it to send your numbers somewhere, the browser would refuse.',
      'Try it: turn off your Wi-Fi now. Everything keeps working, because nothing needed the internet in the first place.',
      'Your numbers are kept in this window only. To keep them, save an encrypted file (menu, top right): it is locked with your passphrase (AES-256-GCM, key stretched with Argon2id) and stays wherever you put it.',
    ]) assert.ok(text.includes(part), part);
    // The rule named is the one the page is served with.
    assert.equal(await dlg.locator('code').textContent(), p.policy.split(/;\s*/).find((d) => d.startsWith('connect-src')));
    // The desktop program's window names its own rule.
    await p.getByRole('button', { name: 'Got it' }).click();
    await p.evaluate(() => { window.tenrowHost = { invoke: () => Promise.reject(new Error('cancelled')) }; MVShell.privacyDialog(); });
    const desk = await p.locator('.modal').textContent();
    assert.ok(desk.includes('The app\u2019s window is locked so it cannot open any network connection'));
    assert.equal(await p.locator('.modal code').textContent(), 'connect-src ipc: ipc://localhost');
    await p.evaluate(() => { delete window.tenrowHost; });
    await p.getByRole('button', { name: 'Got it' }).click();
    assert.equal(await p.locator('.modal').count(), 0);
    await p.context().setOffline(true);
    try {
      await p.evaluate(() => MVShell.privacyDialog());
      assert.ok((await p.locator('.modal').textContent()).includes('You are offline right now, and everything is still working.'));
      assert.equal(await p.locator('.privacy-label').textContent(), 'Offline: still working');
    } finally {
      // Later cases in this browser need the network to reach the test server.
      await p.context().setOffline(false);
    }
    await p.close();
  });

  await t.test('the out-of-date banner in 2027', async () => {
    const p = await openPage('', null, (pg) => pg.clock.setFixedTime(new Date('2027-02-01T10:00:00')));
    assert.equal((await p.locator('.banner-warn').textContent()).trim(),
      'This version plans tax year 2026 under 2026 law. 2027 brings new brackets and limits: download the 2027 version from the Tenrow website once it is out.');
    await p.close();
    const q = await openPage('', null, (pg) => pg.clock.setFixedTime(new Date('2026-12-31T10:00:00')));
    assert.equal(await q.locator('.banner-warn').count(), 0);
    await q.close();
  });

  await t.test('download of text and bytes in the browser', async () => {
    const p = await openPage('');
    const save = async (name, expr) => {
      const [d] = await Promise.all([p.waitForEvent('download'), p.evaluate(expr)]);
      assert.equal(d.suggestedFilename(), name);
      return fs.readFileSync(await d.path());
    };
    assert.equal((await save('plan.tenrow', () => MVShell.download('plan.tenrow', 'MOVARA-1\nline'))).toString(), 'MOVARA-1\nline');
    const bytes = await save('schedule.pdf', () => MVShell.download('schedule.pdf', new Uint8Array([37, 80, 68, 70, 0, 255]), 'application/pdf'));
    assert.deepEqual([...bytes], [37, 80, 68, 70, 0, 255]);
    assert.equal(await p.locator('.toast').textContent(), 'Downloaded schedule.pdf');
    await p.close();
  });

  await t.test('a page that never finishes starting is replaced after 6 seconds', async () => {
    const p = await H.page(h, { init: watch });
    await p.route('**/assets/main.js*', (r) => r.abort());
    await p.goto(h.url + '/app/');
    const box = p.getByRole('alert');
    await box.waitFor({ timeout: 9000 });
    assert.equal(await box.locator('h1').textContent(), 'Tenrow didn\u2019t finish loading');
    assert.equal(await box.locator('p').textContent(), 'Part of it didn\u2019t arrive, which usually means the connection dropped while it was downloading. Reload to try again: numbers already entered stay on this device.');
    assert.equal(await box.getByRole('button', { name: 'Reload' }).count(), 1);
    await p.close();
  });

  await t.test('a sample route loads the sample and plans it', { skip: noPlan || false }, async () => {
    const p = await openPage('#/sample/priya/proof');
    await p.waitForFunction(() => document.title === 'Form 1040 proof · Tenrow');
    assert.equal(await p.evaluate(() => MVApp.core.S.h.people[0].name), 'Priya');
    await p.waitForSelector('.busy-toast:not([hidden]), .waiting[aria-busy="true"]');
    await p.waitForFunction(() => MVApp.core.S.rep && !MVApp.core.S.full, null, { timeout: 120000 });
    assert.equal(await p.locator('.busy-toast').isVisible(), true, 'the busy toast shows while the full search runs');
    await p.waitForFunction(() => MVApp.core.S.full && !MVApp.core.S.busy, null, { timeout: 300000 });
    assert.equal(await p.evaluate(() => typeof MVApp.core.S.rep.__ms), 'number');
    assert.equal(await p.locator('.busy-toast').isHidden(), true);
    await p.evaluate(() => { location.hash = '#/sample/nobody/nowhere'; });
    await p.waitForFunction(() => document.title === '10-year plan · Tenrow');
    assert.equal(await p.evaluate(() => MVApp.core.S.h.people[0].name), 'Maria');
    await clean(p);
    await p.close();
  });

  await t.test('an edit during the full search drops the older answers', { skip: noPlan || false }, async () => {
    const p = await openPage('#/plan', { session: { 'mv-h': JSON.stringify(READY) } });
    await p.waitForFunction(() => MVApp.core.S.rep && !MVApp.core.S.full, null, { timeout: 120000 });
    await p.evaluate(() => {
      MVApp.core.update((h) => { h.inherited[0].balance = 950000; }, { replan: false });
      MVApp.core.plan();
    });
    await p.waitForFunction(() => MVApp.core.S.full && !MVApp.core.S.busy, null, { timeout: 300000 });
    assert.equal(await p.evaluate(() => MVApp.core.S.rep.inherited.balance), 950000);
    await p.close();
  });

  await t.test('a change shows the first answer, provisional, before the quick and full searches', { skip: noPlan || false }, async () => {
    const p = await openPage('#/plan', { session: { 'mv-h': JSON.stringify(READY) } });
    await p.waitForFunction(() => MVApp.core.S.full && !MVApp.core.S.busy, null, { timeout: 300000 });
    const fullSteps = await p.evaluate(() => {
      const S = MVApp.core.S;
      const before = S.rep;
      // Every answer of the next cycle, in the order the page showed them.
      window.__shown = [];
      MVApp.core.onChange((s) => {
        const last = window.__shown.length ? window.__shown[window.__shown.length - 1].rep : before;
        if (s.rep && s.rep !== last) window.__shown.push({ rep: s.rep, full: s.full, steps: s.rep.steps });
      });
      MVApp.core.update((h) => { h.spend_month = 9500; });
      return before.steps;
    });
    await p.waitForFunction(() => window.__shown.some((x) => x.full) && !MVApp.core.S.busy, null, { timeout: 300000 });
    const shown = await p.evaluate(() => window.__shown.map((x) => ({ full: x.full, steps: x.steps })));
    assert.ok(shown.length >= 3, JSON.stringify(shown));
    assert.deepEqual(shown.map((x) => x.full), [false, false, true], 'first, quick, then full');
    assert.ok(shown[0].steps * 20 < fullSteps, 'the first answer searches nothing: ' + JSON.stringify(shown));
    assert.ok(shown[1].steps > shown[0].steps, 'quick searches');
    await clean(p);
    await p.close();
  });

  await t.test('the page\'s lanes answer what the CLI answers, byte for byte', { skip: noPlan || false }, async () => {
    const cli = path.join(ROOT, 'build/bin/tenrow');
    const p = await openPage('');
    const samples = await p.evaluate(() => MVSamples.personas().map((s) => ({ id: s.id, h: MVCore.engineInput(s.h) })));
    const strip = (text) => text.replace(/,?"__ms":[^,}]*/, '');
    for (const s of samples) {
      const req = { household: s.h, effort: s.id === 'priya' ? 'full' : 'quick' };
      const page = await p.evaluate((r) => MVLanes.call('plan', r, { lane: 'main', parse: false }), req);
      const native = execFileSync(cli, ['call', 'plan'], { input: JSON.stringify(req) }).toString().replace(/\n$/, '');
      assert.equal(strip(page), strip(native), s.id);
      const plan = JSON.parse(page).plan;
      const bt = { household: s.h, plan };
      const btPage = await p.evaluate((r) => MVLanes.call('backtest', r, { lane: 'hist', parse: false }), bt);
      const btNative = execFileSync(cli, ['call', 'backtest'], { input: JSON.stringify(bt) }).toString().replace(/\n$/, '');
      assert.equal(btPage, btNative, s.id + ' backtest');
    }
    await p.close();
  });
});
