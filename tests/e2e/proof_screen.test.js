'use strict';
// The Form 1040 proof in headless Chromium through the real engine image: the
// year chips, the forms answer loaded on the "aux" lane and drawn line by line.
// Until the engine answers `plan`, the screen is given a report whose plan is
// absent, which the engine replays as its standard plan.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const H = require('./harness.js');

const ROOT = path.resolve(__dirname, '../..');
const skipAll = H.why();
const AXE = path.join(ROOT, 'node_modules/axe-core/axe.min.js');

// Ana turns 62 in 2026; a Texas household with a capital loss carried in.
const ANA = {
  state: 'TX', married: false, spend_month: 5000, lt_carry: 50000, taxable: 100000, cash: 50000,
  people: [{ name: 'Ana', birth_year: 1964, birth_month: 6, pretax: 500000, pia: 2500 }, { birth_year: 1966 }],
  inherited: [{ owner: 0, balance: 400000, death_year: 2024, after_rbd: true, roth: false, label: 'Aunt\'s IRA' }],
};

// A handout passes qpdf --check and reads back through pdftotext, when both are installed.
function handoutReads(file, deadline) {
  const check = spawnSync('qpdf', ['--check', file], { encoding: 'utf8' });
  if (check.error) return;
  assert.equal(check.status, 0, 'qpdf --check: ' + check.stdout + check.stderr);
  const out = spawnSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
  if (out.error) return;
  const pages = out.stdout.split('\f').map((x) => x.replace(/\s+/g, ' ')).filter((x) => x.trim());
  // The brief may run on past page 3.
  const n = pages.length;
  assert.ok(n >= 3, n + ' pages');
  pages[2] = pages.slice(2).join(' ');
  const has = (i, t) => assert.ok(pages[i].includes(t), 'page ' + (i + 1) + ' misses ' + t + '\n' + pages[i]);
  has(0, '10-Year Inherited IRA Execution Schedule');
  has(0, 'Dec 31, ' + deadline);
  has(0, 'Page 1 of ' + n);
  has(1, 'This year\'s instructions');
  assert.match(pages[1], /(Distribute \$[\d,]+ from .+ by December 31, \d{4}|No distribution is needed in \d{4})/);
  has(1, 'Page 2 of ' + n);
  has(2, 'CPA brief');
  has(2, '20 CFR Part 418');
  has(2, 'Page 3 of ' + n);
}

// Waits for the screen's entrance animations, so a picture shows the settled page.
const finished = (p) => p.evaluate(() => Promise.all(document.getAnimations()
  .filter((x) => x.effect && x.effect.getComputedTiming().endTime !== Infinity).map((x) => x.finished.catch(() => {}))));

function seed(arg) {
  if (arg && !sessionStorage.getItem('e2e-seeded')) {
    for (const [k, v] of Object.entries(arg.session || {})) sessionStorage.setItem(k, v);
    for (const [k, v] of Object.entries(arg.local || {})) localStorage.setItem(k, v);
    sessionStorage.setItem('e2e-seeded', '1');
  }
}

test('the Form 1040 proof', { skip: skipAll || false, timeout: 600000 }, async (t) => {
  const h = await H.open();
  t.after(() => h.close());
  const noPlan = await H.planMissing();

  // Opens the proof with a report of the given shape; any plan still on its way is dropped.
  async function proof(household, report, opts) {
    const o = opts || {};
    const p = await H.page(h, { init: seed, arg: { session: { 'mv-h': JSON.stringify(household) }, local: o.local } });
    await p.goto(h.url + '/app/index.html#/numbers');
    await p.waitForFunction(() => window.MV_DRAWN === true);
    await p.evaluate(([rep, year]) => {
      const S = MVApp.core.S;
      S.gen++;
      S.busy = false;
      S.error = '';
      S.rep = rep;
      S.proofYear = year;
      location.hash = '#/proof';
    }, [report, o.year || 2026]);
    await settled(p);
    return p;
  }

  async function settled(p) {
    await p.waitForFunction(() => document.querySelector('.proof-body') && !document.querySelector('.proof-body .spinner'), null, { timeout: 30000 });
  }

  const years = (from, to) => { const out = []; for (let y = from; y <= to; y++) out.push({ year: y }); return out; };
  const REPORT = { years: years(2026, 2059), inherited: { deadline: 2034 }, plan: null };

  async function pick(p, year) {
    await p.locator('.year-chips').getByRole('button', { name: String(year), exact: true }).click();
    await settled(p);
  }

  const fmt = (x) => (x < 0 ? '(' + Math.abs(Math.round(x)).toLocaleString('en-US') + ')' : Math.round(x).toLocaleString('en-US'));

  // Form 1040 lines 25a-37 as the forms answer's payments have them, in order.
  function payments(r, f) {
    const P = f.payments;
    const want = [['25a', P.paid], ['25b', P.w4r], ['25c', 0], ['25d', P.paid + P.w4r], ['26', P.estimated], ['33', P.total_paid],
      ['34', P.refund], ['37', P.at_filing]];
    const i = r.findIndex((x) => x[0] === '25a');
    assert.ok(i > 0 && r[i - 1][0] === '24', 'lines 25a-37 follow line 24');
    assert.deepEqual(r.slice(i).map((x) => [x[0], x[3]]), want.map(([n, v]) => [n, fmt(v)]));
    assert.equal(Math.round(P.total_paid + P.at_filing - P.refund), Math.round(f.fed.l24), 'line 33 and line 37 add up to line 24');
  }

  // Each form row as [line, label, note, amount, classes].
  const rows = (p, id) => p.locator('#form-' + id + ' tbody tr').evaluateAll((trs) => trs.map((tr) => [
    tr.cells[0].textContent, tr.cells[1].firstChild.textContent, (tr.querySelector('.src') || { textContent: '' }).textContent,
    tr.cells[2].textContent, tr.className]));

  await t.test('the chips run to the deadline + 2, and a kept 2040 falls back to the first year', async () => {
    const p = await proof(ANA, REPORT, { year: 2040 });
    assert.equal(await p.title(), 'Form 1040 proof \u00b7 Tenrow');
    assert.equal(await p.locator('.eyebrow').first().textContent(), 'Zero black box');
    assert.equal(await p.locator('h1').textContent(), 'The Form 1040 behind every number');
    assert.equal(await p.locator('h1 .spectrum').textContent(), 'Form 1040');
    const chips = await p.locator('.year-chips[role="group"][aria-label="Year"] button').allTextContents();
    assert.deepEqual(chips, years(2026, 2036).map((y) => String(y.year)));
    assert.equal(await p.locator('.year-chips [aria-pressed="true"]').textContent(), '2026');
    assert.equal(await p.evaluate(() => MVApp.core.S.proofYear), 2026);
    assert.deepEqual(p.log.errors, []);
    assert.deepEqual(p.log.warnings, []);
    await p.close();
    const q = await proof(ANA, { years: years(2026, 2059), plan: null });
    assert.equal(await q.locator('.year-chips button').count(), 34, 'without an inherited account every year is offered');
    await q.close();
  });

  await t.test('a year\u2019s forms: every figure equals the forms answer it came from', async () => {
    const p = await proof(ANA, REPORT);
    const f = await p.evaluate(() => MVLanes.forms(MVApp.core.input(), null, 2026, 'both'));
    const r = await rows(p, 'f1040');
    const keys = { '1z': 'l1z', '2a': 'l2a', '2b': 'l2b', '3a': 'l3a', '3b': 'l3b', '4a': 'l4a', '4b': 'l4b', '5a': 'l5a', '5b': 'l5b', '6a': 'l6a', '6b': 'l6b',
      '7a': 'l7', 8: 'l8', 9: 'l9', 10: 'l10', '11a': 'l11', '12e': 'l12', '12f': 'charity_ded', '13b': 'senior', 14: 'l14', 15: 'l15', 16: 'l16', 23: 'l23', 24: 'l24' };
    for (const [n, , , amt, cls] of r.filter((x) => keys[x[0]])) {
      assert.equal(amt, fmt(f.fed[keys[n]]), 'line ' + n);
      assert.equal(cls.includes('zero'), Math.round(f.fed[keys[n]]) === 0, 'line ' + n + ' dimmed');
    }
    payments(r, f);
    assert.equal(await p.locator('#form-f1040 h2').textContent(), 'Form 1040 \u00b7 2026');
    assert.equal(await p.locator('#form-f1040 > .note').textContent(), 'Single.');
    const figures = await p.locator('.proof-figures .figure').allTextContents();
    const money = (x) => '$' + Math.round(x).toLocaleString('en-US');
    assert.deepEqual(figures, [money(f.fed.l11), money(f.fed.l24 + f.state.tax + f.state.local), 'From 2029']);
    // The capital loss carried in shows in parentheses.
    assert.deepEqual(r.find((x) => x[0] === '7a').slice(1, 4), ['Capital gain or (loss)', '', '(3,000)']);
    // Line 16's note follows the worksheet used and the 100,000 switch.
    const want16 = f.fed.used_qdw ? 'From the Qualified Dividends and Capital Gain Tax Worksheet' : f.fed.l15 < 100000 ? 'From the Tax Table' : 'From the Tax Computation Worksheet';
    assert.equal(r.find((x) => x[0] === '16')[2], want16);
    if (f.fed.used_qdw) {
      const q = await rows(p, 'qdw');
      for (const [n, , , amt] of q) assert.equal(amt, fmt(f.fed.qdw[+n]), 'worksheet line ' + n);
    }
    // No Social Security in 2026: no benefits worksheet. Texas: the single line.
    assert.equal(await p.locator('#form-ssw').count(), 0);
    assert.equal(await p.locator('#form-state').textContent(), 'Texas has no income tax, so there is no state return.');
    // Ana is 62: Medicare starts the year she turns 65.
    assert.equal(await p.locator('#form-medicare').textContent(),
      'Medicare starts in 2029: this 2026 return sets no premiums yet. From two years before then, each return sets the premiums two years later.');
    assert.equal(await p.locator('.form-box .small').first().textContent(),
      'Line numbers follow the 2025 Form 1040; the IRS may renumber a few lines on later forms. Amounts are whole dollars, as on a return.' +
      ' Payments are the ones the checklist asks for: ' + (f.payments.no_penalty
        ? 'what was already paid in covers the year closely enough (under $1,000 left), so nothing more.'
        : 'the safe harbor of ' + money(f.payments.required) + ' (' + f.payments.rule + ').'));
    await p.close();
  });

  await t.test('later years: the senior deduction expired, the benefits worksheet and the Medicare notice', async () => {
    const p = await proof(ANA, REPORT, { year: 2030 });
    let r = await rows(p, 'f1040');
    assert.equal(r.find((x) => x[0] === '13b')[2], 'Expired after 2028');
    assert.equal(await p.locator('#form-f1040 > .note').textContent(), 'Single. Projected in 2030 dollars (inflation-adjusted brackets).');
    assert.equal(await p.locator('#form-medicare h2').textContent(), 'Medicare notice for 2032');
    const tiers = await rows(p, 'medicare');
    assert.deepEqual(tiers.slice(1, 6).map((x) => x[0]), ['Tier 1', 'Tier 2', 'Tier 3', 'Tier 4', 'Tier 5']);
    assert.match(tiers[5][1], /^At or above \$[\d,]+$/);
    await pick(p, 2033);
    assert.equal(await p.locator('.year-chips [aria-pressed="true"]').textContent(), '2033');
    const f = await p.evaluate(() => MVLanes.forms(MVApp.core.input(), null, 2033, 'both'));
    assert.ok(f.fed.l6a > 0);
    const w = await rows(p, 'ssw');
    assert.equal(w.length, 18);
    assert.deepEqual(w[7].slice(0, 2), ['8', 'Base amount ($25,000 single)']);
    for (const [n, , , amt] of w) assert.equal(amt, Math.round(f.fed.ssw[+n]).toLocaleString('en-US'), 'worksheet line ' + n);
    assert.match(w[17][4], /total/);
    r = await rows(p, 'f1040');
    assert.match(r.find((x) => x[0] === '6b')[2], /^\d+% of benefits: see the worksheet below$/);
    await p.close();
  });

  await t.test('a year outside the plan shows the engine\u2019s message and the chips stay usable', async () => {
    const p = await proof(ANA, { years: [{ year: 2026 }, { year: 2099 }], plan: null }, { year: 2099 });
    assert.equal(await p.locator('.forms-failed').textContent(), 'That year isn\'t in the plan.');
    await pick(p, 2026);
    assert.equal(await p.locator('#form-f1040').count(), 1);
    await p.close();
  });

  await t.test('the what-if box', async () => {
    let p;
    if (noPlan) p = await proof(ANA, REPORT);
    else {
      // The what-if replays a real plan: wait for the full one.
      p = await H.page(h, { init: seed, arg: { session: { 'mv-h': JSON.stringify(ANA) } } });
      await p.goto(h.url + '/app/index.html#/proof');
      await p.waitForFunction(() => MVApp.core.S.full === true, null, { timeout: 300000 });
      await settled(p);
    }
    const year = await p.evaluate(() => MVApp.core.S.proofYear);
    assert.equal(await p.locator('.whatif h2').textContent(), 'What if you converted more or less in ' + year + '?');
    assert.equal(await p.locator('.whatif .note').textContent(), 'Pick an amount: the rest of your life is run again both ways.');
    assert.deepEqual(await p.locator('.whatif-row button').allTextContents(), ['\u2212$25,000', '\u2212$10,000', '+$10,000', '+$25,000']);
    await p.locator('.whatif-row button').nth(2).click();
    await p.waitForFunction(() => !document.querySelector('.whatif-out .spinner') && document.querySelector('.whatif-out').textContent.trim() !== '', null, { timeout: 120000 });
    const out = (await p.locator('.whatif-out').textContent()).trim();
    if (noPlan) {
      assert.match(out, /^Unknown request/, 'the engine\u2019s failure is shown');
    } else {
      const ans = await p.evaluate((y) => MVLanes.whatif(MVApp.core.input(), MVApp.core.S.rep.plan, y, 10000), year);
      assert.equal(out, ans.text);
      // Judged by the plan's score, which counts spending the plan cannot pay.
      assert.equal(typeof ans.score_change, 'number');
      assert.equal(await p.locator('.whatif-out .icon').getAttribute('class'), 'icon icon-' + (ans.score_change >= 0 ? 'ok' : 'warn'));
      // The history test's answer does not redraw the proof: the answer stays.
      await p.waitForFunction(() => MVApp.core.S.bt || MVApp.core.S.error, null, { timeout: 300000 });
      assert.equal((await p.locator('.whatif-out').textContent()).trim(), ans.text);
    }
    await p.close();
  });

  await t.test('accessibility in both themes', async () => {
    const axe = fs.readFileSync(AXE, 'utf8');
    for (const theme of ['light', 'dark']) {
      const p = await proof(ANA, REPORT, { year: 2033, local: { 'mv-theme': theme } });
      await p.evaluate(axe);
      await H.settled(p);
      const bad = await p.evaluate(() => axe.run(document.querySelector('main')).then((r) =>
        r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => v.id + ': ' + v.nodes.slice(0, 3).map((n) => n.target).join(' '))));
      assert.deepEqual(bad, [], theme);
      await p.close();
    }
  });

  await t.test('keyboard alone reaches every control of the proof', async () => {
    const p = await proof(ANA, REPORT, { year: 2033 });
    assert.deepEqual(await H.unreached(p), []);
    await p.close();
  });

  // A sample's 2026 proof: line 13b, lines 25a-37 tied to the checklist's safe
  // harbor, every line of the capital gain worksheet when it applies, and the
  // state return line by line.
  async function sample2026(p, id) {
    await p.evaluate(() => { MVApp.core.S.proofYear = 2026; location.hash = '#/proof'; });
    await p.locator('#form-f1040').waitFor();
    await settled(p);
    const { f, harbor } = await p.evaluate(async () => ({
      f: await MVLanes.forms(MVApp.core.input(), MVApp.core.S.rep.plan, 2026, 'both'), harbor: MVApp.core.S.rep.harbor }));
    const r = await rows(p, 'f1040');
    const l13b = r.find((x) => x[0] === '13b');
    assert.deepEqual([l13b[1], l13b[3]], ['Additional deductions (Schedule 1-A, line 38)', fmt(f.fed.senior)], id);
    assert.equal(r.some((x) => x[0] === '13a' || x[0] === '24a'), false, id);
    payments(r, f);
    // The first year's payments are the checklist's: the same safe harbor.
    assert.equal(f.payments.at_filing, harbor.at_filing, id + ': line 37 is the checklist\'s amount at filing');
    assert.equal(f.payments.w4r, harbor.w4r, id + ': line 25b is the checklist\'s W-4R withholding');
    if (!isNaN(f.fed.senior) && Math.round(f.fed.senior) > 0) assert.equal(await p.locator('#form-sch1a').count(), 1, id);
    if (f.fed.used_qdw) {
      const q = await rows(p, 'qdw');
      assert.deepEqual(q.map((x) => x[0]), Array.from({ length: 25 }, (_, k) => String(k + 1)), id);
      for (const [n, , , amt] of q) assert.equal(amt, fmt(f.fed.qdw[+n]), id + ': worksheet line ' + n);
    }
    const st = await rows(p, 'state');
    const labels = st.map((x) => x[1]);
    assert.ok(['Federal adjusted gross income', 'Federal taxable income', 'Income the state starts from'].includes(labels[0]), id + ': ' + labels[0]);
    assert.equal(st[0][3], fmt(f.state.start), id);
    const at = (label) => labels.indexOf(label);
    assert.ok(at('State taxable income') > 0 && at('State income tax') > at('State taxable income'), id + ': ' + labels.join(' | '));
    assert.equal(st[at('State taxable income')][3], fmt(f.state.taxable), id);
    assert.equal(st[at('State income tax')][3], fmt(f.state.tax), id);
    if (Math.round(f.state.deductions) !== 0) assert.equal(st[at('Deductions and exemptions')][3], fmt(-f.state.deductions), id);
    if (Math.round(f.state.credits) !== 0) assert.equal(st[at('Credits')][3], fmt(-f.state.credits), id);
    assert.equal(await p.locator('#form-state .small').textContent(), 'The rules as modeled: ' + f.state_note, id);
    // Leave the proof, so the next visit draws it afresh.
    await p.evaluate(() => { location.hash = '#/plan'; });
  }

  await t.test('screenshots of the proof and the checklist for each sample', { skip: noPlan || false }, async () => {
    const out = path.join(ROOT, 'build/screens');
    fs.mkdirSync(out, { recursive: true });
    // A clean profile: no checklist tick from elsewhere shows in the pictures.
    const own = await H.open();
    try {
      for (const id of ['maria', 'david', 'priya']) {
        const p = await H.page(own, { init: () => localStorage.setItem('mv-theme', 'light') });
        await p.setViewportSize({ width: 1320, height: 900 });
        await p.goto(own.url + '/app/index.html#/sample/' + id);
        await p.waitForFunction(() => MVApp.core.S.full === true, null, { timeout: 300000 });
        await sample2026(p, id);
        const year = await p.evaluate(async () => {
          const S = MVApp.core.S;
          for (const y of MVForms.proofYears(S.rep)) {
            const f = await MVLanes.forms(MVApp.core.input(), S.rep.plan, y, 'both');
            if (f.fed.used_qdw && f.medicare_on) return y;
          }
          return 0;
        });
        assert.ok(year > 0, id + ': a year with the capital gain worksheet and the Medicare notice');
        await p.evaluate((y) => { MVApp.core.S.proofYear = y; location.hash = '#/proof'; }, year);
        await settled(p);
        await p.locator('h2', { hasText: 'Qualified Dividends and Capital Gain Tax Worksheet' }).waitFor();
        await p.locator('h2', { hasText: /^Medicare notice for \d{4}$/ }).waitFor();
        await finished(p);
        await p.screenshot({ path: path.join(out, 'proof-' + id + '.png'), fullPage: true });
        await p.evaluate(() => { location.hash = '#/checklist'; });
        await p.locator('.task').first().waitFor();
        assert.equal(await p.locator('.task.done').count(), 0, id + ': no tick left from elsewhere');
        await finished(p);
        await p.screenshot({ path: path.join(out, 'checklist-' + id + '.png'), fullPage: true });
        // The handout of the full plan, from the checklist's button and from the menu.
        const deadline = await p.evaluate(() => MVApp.core.S.rep.inherited.deadline);
        let wait = p.waitForEvent('download');
        await p.getByRole('button', { name: 'Download the CPA brief (PDF)' }).click();
        let d = await wait;
        assert.equal(d.suggestedFilename(), 'Tenrow 10-year schedule ' + deadline + '.pdf');
        const file = path.join(out, 'handout-' + id + '.pdf');
        await d.saveAs(file);
        handoutReads(file, deadline);
        wait = p.waitForEvent('download');
        await p.getByRole('button', { name: 'Menu' }).click();
        await p.getByRole('menuitem', { name: 'Download the schedule and CPA brief' }).click();
        d = await wait;
        assert.equal(d.suggestedFilename(), 'Tenrow 10-year schedule ' + deadline + '.pdf');
        assert.ok(fs.readFileSync(await d.path()).equals(fs.readFileSync(file)), id + ': the menu saves the same document');
        assert.deepEqual(p.log.errors, [], id + ': no console error');
        assert.deepEqual(p.log.warnings, [], id + ': no console warning');
        await p.close();
      }
    } finally {
      await own.close();
    }
  });
});
