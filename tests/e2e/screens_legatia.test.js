'use strict';
// The Tenrow screens in headless Chromium: the four-answer start, the
// 10-year plan, year by year, this year's checklist and the handout.
//
// Most cases answer `plan` and `whatif` with hand-made reports (the lanes'
// two methods are replaced before the planner starts), so the screens are
// checked against known figures; the cases that need the engine's own plans
// skip while the engine image does not answer `plan`.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const H = require('./harness.js');
const { report } = require('../node/legatia_report.js');

const ROOT = path.resolve(__dirname, '../..');
const SHOTS = path.join(ROOT, 'build/screens');
const skipAll = H.why();
const AXE = path.join(ROOT, 'node_modules/axe-core/axe.min.js');

// Installed before any page script: seeds storage once per tab and, when a
// report is given, answers `plan` and `whatif` with it.
function prepare(arg) {
  if (arg.session && !sessionStorage.getItem('e2e-seeded')) {
    for (const [k, v] of Object.entries(arg.session)) sessionStorage.setItem(k, v);
    sessionStorage.setItem('e2e-seeded', '1');
  }
  if (!arg.rep) return;
  window.__rep = arg.rep;
  window.__quick = arg.quick || null;
  window.__whatifs = [];
  let lanes;
  Object.defineProperty(window, 'MVLanes', {
    configurable: true,
    get() { return lanes; },
    set(v) {
      lanes = v;
      // The provisional answers (first, then quick) after `delay` ms (their figures as `quick` when given),
      // the full one 100 ms later. With `hold`, the full answer waits until the test calls window.__releaseFull().
      v.plan = (h, warm, effort) => new Promise((resolve) => {
        const early = effort === 'quick' || effort === 'first';
        const answer = () => resolve(JSON.parse(JSON.stringify(early && window.__quick ? window.__quick : window.__rep)));
        if (!early && arg.hold) window.__releaseFull = answer;
        else setTimeout(answer, early ? (arg.delay || 50) : (arg.delay || 50) + 100);
      });
      v.whatif = (h, plan, year, delta, field) => {
        window.__whatifs.push({ year, delta, field });
        return Promise.resolve(window.__whatifAnswer ||
          { year, delta, value_change: 2500, tax_now: 9000, tax_later: -11500, medicare: 0, health: 0, heirs: 0, growth: 0 });
      };
    },
  });
}

const person = (age, extra) => Object.assign({ name: '', birth_year: 2026 - age, birth_month: 6, pretax: 0, basis: 0, roth: 0, pia: 0,
  ss_now: 0, claim: 0, wages: 0, retire_age: 0, live_to: 95 }, extra || {});

function household(extra) {
  return Object.assign({
    state: 'VA', married: false, spend_month: 7000,
    people: [person(54, { name: 'Maria', wages: 165000, retire_age: 60, k401: 32500, hsa: 4400 }), person(52)],
    inherited: [{ owner: 0, balance: 620000, death_year: 2024, after_rbd: true, roth: false, label: 'Father\'s IRA' }],
    ui: { ages: [54, 52], touched: ['pretax', 'roth', 'brok', 'spend', 'pia', 'k401'] },
  }, extra || {});
}

test('the Tenrow screens', { skip: skipAll || false, timeout: 900000 }, async (t) => {
  // Each window width gets its own clean profile, so ticks and stored
  // households of one pass never show in the next.
  let h = null;
  let W = 1320;
  const opened = [];
  async function fresh() {
    h = await H.open();
    opened.push(h);
  }
  t.after(() => Promise.all(opened.map((x) => x.close())));
  const noPlan = await H.planMissing();
  fs.mkdirSync(SHOTS, { recursive: true });

  async function openPage(hash, arg, size) {
    const p = await H.page(h, { init: prepare, arg: arg || {} });
    await p.setViewportSize(size || { width: W, height: 900 });
    await p.goto(h.url + '/app/index.html' + (hash || ''));
    await p.waitForFunction(() => window.MV_DRAWN === true, null, { timeout: 15000 });
    return p;
  }
  const withHousehold = (hh, rep, more) => Object.assign({ session: { 'mv-h': JSON.stringify(hh) }, rep }, more || {});
  const S = (p) => p.evaluate(() => JSON.parse(JSON.stringify(window.MVApp.core.S.h)));
  const text = async (loc) => (await loc.innerText()).replace(/\s+/g, ' ').trim();
  async function clean(p) {
    assert.deepEqual(p.log.errors, [], 'no console error');
    assert.deepEqual(p.log.warnings, [], 'no console warning');
    assert.deepEqual(p.log.outside, [], 'no request leaves the test server');
  }
  // Nothing is wider than the window: the page never scrolls sideways.
  async function noSideways(p, what) {
    const wide = await p.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(wide <= W, what + ': the page is ' + wide + ' px wide in a ' + W + ' px window');
  }
  async function axe(p, name) {
    if (!fs.existsSync(AXE)) return;
    await p.evaluate(fs.readFileSync(AXE, 'utf8'));
    await H.settled(p);
    const res = await p.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
    const bad = res.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => v.id + ': ' + v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', '));
    assert.deepEqual(bad, [], name + ': no serious or critical accessibility violation');
  }

  for (const width of [1320, 420]) {
    await fresh();
    W = width;
    const at = ', ' + width + ' wide';

    // ---- start --------------------------------------------------------------

    await t.test('a fresh household shows the default account and what is still needed' + at, async () => {
      const p = await openPage('#/start');
      assert.equal(await p.getByLabel('Inherited balance').inputValue(), '');
      // The balance the minimum is figured on, and what already came out this year.
      assert.equal(await text(p.locator('.field', { has: p.getByLabel('Inherited balance') })),
        'Balance on December 31, 2025 $ The year-end statement or Form 5498 box 5: this year\'s minimum is figured on it.');
      assert.equal(await p.getByLabel('Already taken from it this year').inputValue(), '');
      assert.equal(await p.getByRole('button', { name: 'Traditional IRA or 401(k)' }).getAttribute('aria-pressed'), 'true');
      assert.equal(await p.getByLabel('Year they died').inputValue(), '2025');
      assert.equal(await p.getByRole('button', { name: 'Yes', exact: true }).getAttribute('aria-pressed'), 'true');
      assert.equal(await text(p.locator('.answer .still')), 'Still needed: the balance and your state.');
      assert.equal(await p.getByLabel('Their age when they died').isVisible(), false);
      await clean(p);
      await p.close();
    });

    await t.test('a balance and a state: solving, then a figure; the estimate set the spending' + at, async () => {
      const p = await openPage('#/start', { rep: report(), delay: 900 });
      await p.getByLabel('Inherited balance').fill('620,000');
      await p.getByLabel('State you live in').selectOption('VA');
      await p.locator('.answer').getByText('Solving every year\u2026').waitFor();
      assert.ok((await S(p)).spend_month >= 2500);
      await p.locator('.answer .figure').waitFor();
      assert.equal(await text(p.locator('.answer .figure-label')), 'Estimated tax saved by the deadline');
      assert.equal(await p.locator('.mini-col').count(), 9);
      assert.equal(await p.locator('.mini-col').first().getAttribute('title'), '2026: Tenrow $68,889 \u00b7 minimum-only $20,667');
      await p.locator('.answer').getByText('(refining\u2026)').waitFor({ state: 'detached' });
      await clean(p);
      await p.close();
    });

    await t.test('pay and age: the benefit estimate, a typed Roth that stays, and the retirement year kept' + at, async () => {
      const p = await openPage('#/start');
      await p.getByLabel('Your age').fill('55');
      await p.getByLabel('Yearly pay', { exact: true }).fill('120,000');
      let hh = await S(p);
      assert.equal(hh.people[0].pia, 3200);
      await p.locator('.exact summary').click();
      await p.getByLabel('Your own Roth').fill('50,000');
      await p.getByLabel('Yearly pay', { exact: true }).fill('180,000');
      hh = await S(p);
      assert.equal(hh.people[0].roth, 50000);
      assert.ok(hh.ui.touched.includes('roth'));
      assert.equal(hh.people[0].pia, 4100);
      // Age 54 retiring in 2032, then 56: still 2032.
      await p.getByLabel('Your age').fill('54');
      await p.getByLabel('Planned retirement year').selectOption('2032');
      await p.getByLabel('Your age').fill('56');
      hh = await S(p);
      assert.equal(hh.people[0].birth_year + hh.people[0].retire_age, 2032);
      assert.equal(await p.getByLabel('Planned retirement year').inputValue(), '2032');
      await clean(p);
      await p.close();
    });

    await t.test('the maximum buttons follow age, filing status and coverage, and keep Make it exact open' + at, async () => {
      const p = await openPage('#/start');
      await p.locator('.exact summary').click();
      const k401 = p.locator('.max-link').first();
      const hsa = p.locator('.max-link').nth(1);
      // The blank household: 63 and married.
      assert.deepEqual([await k401.textContent(), await hsa.textContent()], ['Use the 2026 maximum ($35,750)', 'Use the 2026 maximum ($9,750)']);
      await p.getByLabel('Your age').fill('58');
      await p.getByRole('button', { name: 'Single', exact: true }).click();
      assert.deepEqual([await k401.textContent(), await hsa.textContent()], ['Use the 2026 maximum ($32,500)', 'Use the 2026 maximum ($5,400)']);
      assert.equal(await text(p.locator('#hsa-limit-help')), '2026 limit at your age: $5,400 with self-only coverage.');
      await p.getByLabel('Your age').fill('45');
      assert.deepEqual([await k401.textContent(), await hsa.textContent()], ['Use the 2026 maximum ($24,500)', 'Use the 2026 maximum ($4,400)']);
      await p.getByLabel('Your age').fill('58');
      await p.getByLabel('Yearly pay', { exact: true }).fill('95,000');
      await k401.click();
      await hsa.click();
      assert.equal(await p.locator('details.exact').evaluate((d) => d.open), true, 'the section stays open');
      assert.equal(await p.getByLabel('401(k) / 403(b) contributions per year').inputValue(), '32,500');
      assert.equal(await p.getByLabel('HSA contributions per year').inputValue(), '5,400');
      const hh = await S(p);
      assert.deepEqual([hh.people[0].k401, hh.people[0].hsa], [32500, 5400]);
      // A redraw (the kind of account) keeps the section as it was left.
      await p.getByRole('button', { name: 'Roth IRA' }).click();
      assert.equal(await p.locator('details.exact').evaluate((d) => d.open), true);
      await clean(p);
      await p.close();
    });

    await t.test('figures that can\'t be are refused beside the field, unlikely ones asked about' + at, async () => {
      const p = await openPage('#/start');
      const balance = p.getByLabel('Inherited balance');
      const cases = [
        // [field, typed, message start, household path]
        [balance, '450,000', null],
        [balance, '4five0,000', '\u201c4five0,000\u201d isn\u2019t an amount'],
        [balance, '1e6', '\u201c1e6\u201d isn\u2019t an amount'],
        [balance, '-450,000', 'It can\u2019t be negative'],
        [p.getByLabel('Your age'), '-5', 'An age can\u2019t be negative'],
        [p.getByLabel('Your age'), '150', 'An age can\u2019t be over 120'],
        [p.getByLabel('Yearly pay', { exact: true }), '-95,000', 'It can\u2019t be negative'],
      ];
      for (const [input, typed, message] of cases) {
        const before = await S(p);
        await input.fill(typed);
        if (!message) {
          assert.equal(await p.locator('.field-msg:not([hidden])').count(), 0, typed);
          // Leaving the field commits the figure: a refusal after it keeps this one.
          await input.blur();
          continue;
        }
        const msg = p.locator('#' + (await input.getAttribute('aria-describedby')).split(' ').pop());
        assert.ok((await text(msg)).startsWith(message), typed + ': ' + await text(msg));
        assert.equal(await input.getAttribute('aria-invalid'), 'true');
        const after = await S(p);
        assert.deepEqual([after.inherited[0].balance, after.people[0].birth_year, after.people[0].wages],
          [before.inherited[0].balance, before.people[0].birth_year, before.people[0].wages], typed + ' changes nothing');
        await input.blur();
      }
      assert.equal((await S(p)).inherited[0].balance, 450000);
      assert.equal(await balance.inputValue(), '450,000', 'leaving shows the figure in use');
      // An age of 0 is asked about, and used once confirmed.
      await p.getByLabel('Your age').fill('0');
      await p.getByRole('button', { name: 'Use 0' }).click();
      assert.equal((await S(p)).people[0].birth_year, 2026);
      await p.getByLabel('Your age').fill('58');
      // Absurd monthly spending waits for a yes.
      await p.locator('.exact summary').click();
      const spend = p.getByLabel('Monthly take-home you spend');
      const was = (await S(p)).spend_month;
      await spend.fill('$39,004,500');
      assert.match(await text(p.locator('.field-msg.ask:not([hidden])')), /^\$39,004,500 a month is \$468,054,000 a year of spending\. Is it right\? Until you confirm, the plan keeps \$[\d,]+\./);
      assert.equal((await S(p)).spend_month, was);
      await p.getByRole('button', { name: 'Use $39,004,500 a month' }).click();
      assert.equal((await S(p)).spend_month, 39004500);
      assert.equal(await p.locator('.field-msg.ask:not([hidden])').count(), 0);
      await clean(p);
      await p.close();
    });

    await t.test('not sure, then the owner\'s age; a Roth hides the question' + at, async () => {
      const p = await openPage('#/start');
      await p.getByLabel('Year they died').selectOption('2024');
      await p.getByRole('button', { name: 'No', exact: true }).click();
      assert.equal((await S(p)).inherited[0].after_rbd, false);
      await p.getByRole('button', { name: 'Not sure' }).click();
      await p.getByLabel('Their age when they died').fill('74');
      assert.equal(await text(p.locator('.age-line')), 'At that age required withdrawals had started: a minimum must come out every year.');
      assert.equal((await S(p)).inherited[0].after_rbd, true);
      await p.getByRole('button', { name: 'Roth IRA' }).click();
      await p.getByText('A Roth IRA owner never has to take required withdrawals').waitFor();
      assert.equal(await p.getByRole('button', { name: 'Not sure' }).count(), 0);
      assert.equal((await S(p)).inherited[0].after_rbd, false);
      await clean(p);
      await p.close();
    });

    await t.test((width < 980 ? 'the answer pill when the card is out of view' : 'no answer pill beside the card') + at, async () => {
      const p = await openPage('#/start', withHousehold(household(), report()));
      await p.locator('.answer .figure').waitFor();
      const pill = p.getByRole('button', { name: 'Show the answer' });
      assert.equal(await pill.isVisible(), false);
      await p.evaluate(() => window.scrollTo(0, 600));
      if (width >= 980) {
        // Two frames after the scroll the pill has had its chance to show.
        await p.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
        assert.equal(await pill.isVisible(), false);
      } else {
        await pill.waitFor({ state: 'visible' });
        assert.match(await text(pill), /^Estimated tax saved by the deadline \$[\d,]+$/);
        await pill.click();
        await p.waitForFunction(() => { const r = document.querySelector('.answer').getBoundingClientRect(); return r.top < innerHeight && r.bottom > 0; });
        await pill.waitFor({ state: 'hidden' });
      }
      await clean(p);
      await p.close();
    });

    // ---- the 10-year plan ------------------------------------------------------

    await t.test('the plan: heading, figures, chart labels and this year' + at, async () => {
      const p = await openPage('#/plan', withHousehold(household(), report()));
      await p.locator('h1').getByText('Empty it by 2034 for the least tax').waitFor();
      assert.equal(await text(p.locator('.chips .chip').last()), '9 tax years left, counting this one');
      // The chart draws its labels once it has its width, a frame or more after
      // the heading, and again when the full answer comes: read them in one go
      // once they are there.
      const subs = await (await p.waitForFunction(() => {
        const xs = [...document.querySelectorAll('.countdown .chart-sub')].map((e) => e.textContent);
        return xs.length ? xs : null;
      })).jsonValue();
      const all = ['year 2', 'year 3', 'year 4', 'year 5', 'year 6', 'year 7', 'year 8', 'year 9', 'deadline'];
      if (width >= 980) assert.deepEqual(subs, all);
      else {
        // A narrow chart labels every few bars, always the first and the deadline;
        // its data table still names every year.
        assert.deepEqual(subs, all.filter((x) => subs.includes(x)));
        assert.equal(subs[0], 'year 2');
        assert.equal(subs[subs.length - 1], 'deadline');
        assert.equal(await p.locator('.countdown table tbody th').count(), all.length);
      }
      assert.equal(await p.locator('.countdown caption').textContent(), 'Withdrawals each year: the minimum-only path and the Tenrow schedule');
      assert.equal(await text(p.locator('.this-year p').first()), 'Take $68,889 from the inherited IRA by December 31. That includes the $20,667 required minimum.');
      assert.equal(await text(p.locator('.balance-card h2')), 'The growth trap');
      await clean(p);
      await p.close();
    });

    await t.test('two accounts and a Roth-only household' + at, async () => {
      const two = household({ inherited: [
        { owner: 0, balance: 300000, death_year: 2024, after_rbd: true, roth: false, label: 'Father\'s IRA' },
        { owner: 0, balance: 200000, death_year: 2025, after_rbd: false, roth: false, label: 'Aunt\'s IRA' },
      ] });
      let p = await openPage('#/plan', withHousehold(two, report({ deadline: 2035, balance: 500000 })));
      await p.locator('h1').getByText('Empty them by 2034 and 2035 for the least tax').waitFor();
      assert.match(await text(p.locator('.page-head .lede')), /^\$500,000 inherited in 2 accounts\. Father's IRA \(\$300,000\) must be empty by December 31, 2034, with a minimum every year; Aunt's IRA/);
      await p.close();

      const roth = household({ inherited: [{ owner: 0, balance: 400000, death_year: 2025, after_rbd: false, roth: true, label: 'Roth' }] });
      const rep = report({ deadline: 2035, balance: 400000, after_rbd: false, takes: [0], required: [], vs_even: 400, balloon: 560000 });
      p = await openPage('#/plan', withHousehold(roth, rep));
      await p.locator('h1').getByText('Let it grow tax-free until 2035').waitFor();
      // The heading already shows with the provisional answers; the figures are read from the full one.
      await p.locator('.fig-card .prov-tag').first().waitFor({ state: 'detached' });
      assert.equal(await text(p.locator('.fig-card').first()), 'Tax on these withdrawals $0 Qualified Roth withdrawals are tax-free, federal and state, and don\'t count toward Medicare\'s income lines.');
      assert.match(await text(p.locator('.fig-card').nth(2)), /^Empty by Dec 31, 2035/);
      assert.equal(await text(p.locator('.this-year p').first()), 'Nothing has to come out this year. Leave it invested: it keeps growing tax-free.');
      await p.goto(h.url + '/app/index.html#/years');
      await p.getByRole('slider').waitFor();
      assert.equal(await p.locator('.mark-btn').count(), 0);
      await p.getByText('A qualified Roth withdrawal isn\'t taxed, so no tax bracket or Medicare line applies to it').waitFor();
      await clean(p);
      await p.close();
    });

    // ---- year by year -----------------------------------------------------------

    await t.test('year by year: marks, the what-if after a move, and the chosen year kept through the proof' + at, async () => {
      const p = await openPage('#/years', withHousehold(household(), report()));
      const slider = p.getByRole('slider', { name: 'Withdrawal in 2026' });
      await slider.waitFor();
      assert.deepEqual(await p.locator('.mark-btn').allTextContents(), ['24%', '32%']);
      assert.equal(await p.locator('.mark-btn').first().getAttribute('title'), 'Top of the 24% bracket: take up to $88,889 (today\'s dollars)');
      // A small move: no banner, no question.
      await slider.evaluate((s) => { s.value = String(+s.value + 200); s.dispatchEvent(new Event('input', { bubbles: true })); });
      await p.waitForTimeout(700);
      assert.equal(await p.locator('.whatif').isVisible(), false);
      assert.equal(await p.evaluate(() => window.__whatifs.length), 0);
      // A mark press is a move.
      await p.locator('.mark-btn').first().click();
      assert.equal(await text(p.locator('.readout-value')), '$88,889');
      await p.locator('.whatif.banner-good').waitFor();
      assert.match(await text(p.locator('.whatif')), /^Taking \$88,\d{3} in 2026 instead of \$68,889: your money ends up \$2,500 higher\. Tax that year \+\$9,000, later years \u2212\$11,500\. The plan picks it up next time it re-checks\.$/);
      // The history test's answer arriving later leaves the move and its what-if on screen.
      await p.evaluate(() => window.MVApp.core.notify());
      await p.locator('.whatif.banner-good').waitFor();
      assert.equal(await text(p.locator('.readout-value')), '$88,889');
      const ask = await p.evaluate(() => window.__whatifs[0]);
      assert.equal(ask.field, 'inh');
      assert.equal(ask.year, 2026);
      // A household that runs out of money: the money left falls, but the plan's
      // score (which counts the spending it cannot pay) rises, so the move is
      // better, and the sentence says what changes in the unpaid spending.
      const short = { value_change: -1200, score_change: 43800, shortfall_before: 40000, shortfall_after: 25000, tax_now: 3000, tax_later: -1000, medicare: 0 };
      await p.evaluate((a) => { window.__whatifAnswer = a; }, short);
      await p.locator('.mark-btn').nth(1).click();
      await p.locator('.whatif.banner-good').waitFor();
      await p.waitForFunction(() => /unpaid/.test(document.querySelector('.whatif').textContent));
      assert.match(await text(p.locator('.whatif')), /^Taking \$\d{2,3},\d{3} in 2026 instead of \$68,889: \$15,000 less of the spending goes unpaid \(\$25,000 in all, \$40,000 before\)\. Your money ends up \$1,200 lower\. Tax that year \+\$3,000, later years \u2212\$1,000\. The plan picks it up next time it re-checks\.$/);
      // Worse by the score though the money left rises: the warning, and the reason the schedule stands.
      await p.evaluate((a) => { window.__whatifAnswer = a; }, Object.assign({}, short, { value_change: 800, score_change: -14200, shortfall_after: 45000 }));
      await p.locator('.mark-btn').first().click();
      await p.locator('.whatif.banner-warn').waitFor();
      assert.match(await text(p.locator('.whatif')), /^Taking \$88,889 in 2026 instead of \$68,889: \$5,000 more of the spending goes unpaid \(\$45,000 in all, \$40,000 before\)\. Your money ends up \$800 higher\. .* That is why the schedule says \$68,889\.$/);
      await p.evaluate(() => { window.__whatifAnswer = null; });
      // Choose 2029 from the table, visit its proof and come back.
      await p.getByRole('button', { name: '2029: show this year' }).click();
      assert.equal(await p.getByRole('button', { name: '2029', exact: true }).getAttribute('aria-pressed'), 'true');
      await p.getByRole('button', { name: '2029 Form 1040' }).click();
      await p.waitForFunction(() => location.hash === '#/proof');
      assert.equal(await p.evaluate(() => window.MVApp.core.S.proofYear), 2029);
      await p.goBack();
      await p.getByRole('slider', { name: 'Withdrawal in 2029' }).waitFor();
      await clean(p);
      await p.close();
    });

    await t.test('what this schedule uses, read from the plan' + at, async () => {
      const takes = [71000, 128000, 110000, 90000, 21000, 26000, 32000, 30000, 300000];
      const aca = (x) => [{ kind: 'aca', label: 'Marketplace subsidy line (400% of poverty)', take: x + 600 }];
      const rep = report({ takes, wages: [95000, 95000, 95000, 95000, 0, 0, 0, 0, 0], offsets: 0, ceilings: takes.map((x, i) => (i >= 4 && i < 8 ? aca(x) : [])) });
      const single = household({ people: [person(58, { name: 'Sam', wages: 95000, retire_age: 62 }), person(55)] });
      const p = await openPage('#/plan', withHousehold(single, rep));
      await p.locator('.levers li').first().waitFor();
      const lines = await p.locator('.levers li').allInnerTexts();
      assert.deepEqual(lines.map((x) => x.trim()), [
        'Workplace-plan and HSA contributions while working would offset withdrawals dollar for dollar (add them under Make it exact).',
        'The working years carry more of the withdrawals ($71,000\u2013$128,000 a year through 2029) than the years after the last paycheck ($21,000\u2013$32,000), which stay under the marketplace subsidy line. The deadline year, 2034, takes what is left: $300,000.',
        'Withdrawals stop just under the marketplace subsidy line in 2030\u20132033.',
      ]);
      assert.ok(!lines.some((x) => /Lower-income years after the last paycheck carry more/.test(x)));
      // The charts' tables are for screen readers only: nothing of them takes room on the page.
      const boxes = await p.locator('.chart-table').evaluateAll((ts) => ts.map((t) => { const r = t.getBoundingClientRect(); return [r.width, r.height]; }));
      assert.equal(boxes.length, 2);
      for (const [w, hgt] of boxes) assert.ok(w <= 1 && hgt <= 1, w + ' by ' + hgt);
      assert.equal(await p.locator('.countdown .chart-table table caption').textContent(), 'Withdrawals each year: the minimum-only path and the Tenrow schedule');
      await noSideways(p, 'plan');
      await clean(p);
      await p.close();
    });

    await t.test('year by year: dollars labelled, the amount to take in that year\'s dollars, marks that never overlap' + at, async () => {
      const rep = report();
      rep.years[3].idx = 1.1;
      rep.inherited.rows[3].ceilings = [
        { kind: 'bracket', label: 'Top of the 24% bracket', take: rep.inherited.rows[3].take + 2000 },
        { kind: 'niit', label: '3.8% investment surtax line', take: rep.inherited.rows[3].take + 3000 },
        { kind: 'bracket', label: 'Top of the 32% bracket', take: rep.inherited.rows[3].take + 5000 },
      ];
      const p = await openPage('#/years', withHousehold(household(), rep));
      await p.getByRole('slider').waitFor();
      // The full answer, which comes 100 ms after the provisional one (under
      // load later): the texts read below are the final plan's.
      await p.waitForFunction(() => window.MVApp.core.S.full, null, { timeout: 10000 });
      await p.getByRole('button', { name: '2029', exact: true }).click();
      assert.equal(await text(p.locator('.readout .unit')), 'today\'s dollars');
      assert.equal(await text(p.locator('.nominal')), '$75,778 in 2029 dollars: the amount to take in 2029, as the 2029 Form 1040 shows it.');
      assert.match(await p.getByRole('slider').getAttribute('aria-valuetext'), /in today's dollars$/);
      assert.equal(await p.locator('.window-table tbody tr').nth(3).locator('.nominal-cell').textContent(), '$75,778');
      // A move shows what to take in that year's own dollars too.
      await p.locator('.mark-btn').nth(2).click();
      assert.equal(await text(p.locator('.nominal')), '$81,278 in 2029 dollars: the amount to take in 2029, as the 2029 Form 1040 shows it.');
      await p.waitForFunction(() => Array.from(document.querySelectorAll('.mark-btn')).every((b) => b.style.top !== ''));
      const boxes = await p.locator('.mark-btn').evaluateAll((bs) => bs.map((b) => { const r = b.getBoundingClientRect(); return [b.textContent, r.left, r.right, r.top, r.bottom]; }));
      const track = await p.locator('.marks').evaluate((m) => { const r = m.getBoundingClientRect(); return [r.left, r.right]; });
      for (let a = 0; a < boxes.length; a++) {
        assert.ok(boxes[a][1] >= track[0] - 1 && boxes[a][2] <= track[1] + 1, boxes[a][0] + ' inside the track');
        for (let b = a + 1; b < boxes.length; b++) {
          const apart = boxes[a][2] <= boxes[b][1] || boxes[b][2] <= boxes[a][1] || boxes[a][4] <= boxes[b][3] || boxes[b][4] <= boxes[a][3];
          assert.ok(apart, boxes[a][0] + ' and ' + boxes[b][0] + ' overlap');
        }
      }
      await noSideways(p, 'years');
      await clean(p);
      await p.close();
    });

    await t.test('the quick answer is marked provisional, and a slider move made meanwhile survives the full answer' + at, async () => {
      const quick = report({ takes: [76000, 60000, 60000, 60000, 60000, 60000, 60000, 60000, 124000] });
      const p = await openPage('#/years', withHousehold(household(), report(), { quick, hold: true }));
      await p.getByRole('slider').waitFor();
      await p.waitForFunction(() => window.MVApp.core.S.rep && !window.MVApp.core.S.full && window.__releaseFull);
      assert.equal(await text(p.locator('.readout .note')), 'the schedule says $76,000 \u00b7 bracket 24% (provisional)');
      assert.equal(await p.locator('.busy-inline.provisional').isVisible(), true);
      assert.equal(await p.locator('.busy-toast').isHidden(), true, 'the floating notice stays off the table');
      // The 24% mark of the quick answer is a move to $96,000.
      await p.locator('.mark-btn').first().click();
      await p.evaluate(() => window.__releaseFull());
      await p.waitForFunction(() => window.MVApp.core.S.full, null, { timeout: 10000 });
      await p.waitForFunction(() => document.querySelector('.readout .note').textContent === 'the schedule says $68,889 \u00b7 bracket 24%');
      assert.equal(await text(p.locator('.readout-value')), '$96,000', 'the move is kept');
      await p.locator('.whatif.banner-good').waitFor();
      assert.match(await text(p.locator('.whatif')), /^Taking \$96,000 in 2026 instead of \$68,889/);
      assert.equal(await p.locator('.busy-inline').isHidden(), true);
      // The plan screen marks its figures the same way while the quick answer shows.
      await p.evaluate(() => { window.MVApp.core.S.full = false; location.hash = '#/plan'; });
      await p.locator('.fig-card .prov-tag').first().waitFor();
      assert.equal(await p.locator('.fig-card .prov-tag').count(), 3);
      // The provisional marks read clearly in both themes.
      for (const theme of ['dark', 'light']) {
        await p.evaluate((th) => { if (window.MVTheme.isDark() !== (th === 'dark')) window.MVTheme.toggle(); }, theme);
        await axe(p, 'provisional plan (' + theme + at + ')');
      }
      await clean(p);
      await p.close();
    });

    // ---- this year's checklist --------------------------------------------------

    await t.test('the checklist: ticks survive a redraw and drop when the amount changes' + at, async () => {
      const p = await openPage('#/checklist', withHousehold(household(), report()));
      const first = p.getByRole('button', { name: 'Mark as done: Take $68,889 from the inherited IRA by December 31, 2026' });
      await first.click();
      await p.getByRole('button', { name: 'Done (select again to undo): Take $68,889 from the inherited IRA by December 31, 2026' }).waitFor();
      assert.deepEqual(JSON.parse(await p.evaluate(() => localStorage.getItem('mv-done-legatia'))),
        { '2026:Take $68,889 from the inherited IRA by December 31, 2026': 1 });
      await p.evaluate(() => { window.MVApp.core.notify(); });
      assert.equal(await p.locator('.task.done').count(), 1);
      // A new plan with another amount.
      await p.evaluate(() => {
        window.__rep.inherited.rows[0].take = 75000;
        window.__rep.years[0].inherited = 75000;
        window.__rep.years[0].inherited_each = [75000];
        window.MVApp.core.plan();
      });
      await p.getByRole('button', { name: 'Mark as done: Take $75,000 from the inherited IRA by December 31, 2026' }).waitFor();
      assert.equal(await p.locator('.task.done').count(), 0);
      // 46% of $75,000 withholds $34,500: the dollars the rate actually takes.
      assert.match(await text(p.locator('.task').nth(1)), /On Form W-4R, ask for 46% withholding \(\$34,500, covering the \$34,100 still needed\) from this withdrawal\./);
      // What is left for the return ties to Form 1040 line 37 of the proof.
      assert.match(await text(p.locator('.task').nth(1)), /With these payments, about \$6,900 is left to pay with the 2026 return \(Form 1040 line 37\), with no penalty\./);
      await clean(p);
      await p.close();
    });

    await t.test('the checklist\'s workplace step: none when retired, the catch-up at 52 with 200,000 of pay' + at, async () => {
      const retired = household({ people: [person(66, { name: 'Ruth' }), person(60)] });
      let p = await openPage('#/checklist', withHousehold(retired, report()));
      await p.locator('.task').first().waitFor();
      const titles = await p.locator('.task-title').allTextContents();
      assert.ok(!titles.some((x) => /workplace/i.test(x)), titles.join(' | '));
      await p.close();

      const earner = household({ people: [person(52, { name: 'Maria', wages: 200000, retire_age: 60, k401: 32500 }), person(50)] });
      p = await openPage('#/checklist', withHousehold(earner, report()));
      const step = p.locator('.task', { hasText: 'Keep the workplace offsets going' });
      await step.waitFor();
      assert.match(await text(step), /With pay over \$150,000, the \$8,000 catch-up part goes in as Roth: it doesn't lower the tax, and it grows tax-free\./);
      // The offset is the whole window's figure, and says so.
      assert.match(await text(step), /Over the whole window, through 2034, these contributions offset \$12,000 of tax \(not this year's alone\)\./);
      await clean(p);
      await p.close();
    });

    await t.test('the handout from the menu and from the checklist' + at, async () => {
      const p = await openPage('#/checklist', withHousehold(household(), report()));
      await p.locator('.task').first().waitFor();
      let wait = p.waitForEvent('download');
      await p.getByRole('button', { name: 'Download the CPA brief (PDF)' }).click();
      let d = await wait;
      assert.equal(d.suggestedFilename(), 'Tenrow 10-year schedule 2034.pdf');
      const bytes = fs.readFileSync(await d.path());
      assert.equal(bytes.subarray(0, 8).toString('latin1'), '%PDF-1.4');
      wait = p.waitForEvent('download');
      await p.getByRole('button', { name: 'Menu' }).click();
      await p.getByRole('menuitem', { name: 'Download the schedule and CPA brief' }).click();
      d = await wait;
      assert.equal(d.suggestedFilename(), 'Tenrow 10-year schedule 2034.pdf');
      await clean(p);
      await p.close();
    });

    await t.test('keyboard alone reaches every control of the start, plan and checklist screens' + at, async () => {
      const p = await openPage('#/start', withHousehold(household(), report()));
      await p.locator('.answer .figure').waitFor();
      // The folded block opens from the keyboard too.
      await p.locator('.exact summary').focus();
      await p.keyboard.press('Enter');
      assert.equal(await p.locator('details.exact').evaluate((d) => d.open), true);
      await p.evaluate(() => { document.activeElement.blur(); window.scrollTo(0, 0); });
      // The answer pill shows only while the card is scrolled away: not a stop of its own.
      await p.getByRole('button', { name: 'Show the answer' }).waitFor({ state: 'hidden' });
      assert.deepEqual(await H.unreached(p), [], 'start');
      for (const route of ['plan', 'checklist']) {
        await p.evaluate((r) => { location.hash = '#/' + r; }, route);
        await p.locator('.page-head h1').waitFor();
        assert.deepEqual(await H.unreached(p), [], route);
      }
      await clean(p);
      await p.close();
    });

    await t.test('keyboard alone reaches every control of the years screen' + at, async () => {
      const p = await openPage('#/years', withHousehold(household(), report()));
      await p.getByRole('slider').waitFor();
      assert.deepEqual(await H.unreached(p), []);
      // A new report redraws the screen; the keyboard stays where it was.
      await p.getByRole('button', { name: '2028', exact: true }).focus();
      await p.evaluate(() => { const c = window.MVApp.core; c.S.rep = JSON.parse(JSON.stringify(c.S.rep)); c.notify(); });
      assert.equal(await p.evaluate(() => document.activeElement.textContent), '2028');
      await p.keyboard.press('Tab');
      assert.equal(await p.evaluate(() => document.activeElement.textContent), '2029');
      await p.close();
    });

  }

  // ---- accessibility, keyboard and screenshots --------------------------------

  // The screens drawn from the engine's own plan for Maria's sample, in a clean
  // profile (no ticks left by the tests above), scanned and photographed.
  const settle = (p) => p.evaluate(() => Promise.all(document.getAnimations()
    .filter((x) => x.effect && x.effect.getComputedTiming().endTime !== Infinity).map((x) => x.finished.catch(() => {}))));
  await t.test('no serious accessibility violation and screenshots of Maria\'s sample, both themes, both widths', async () => {
    await fresh();
    const real = !noPlan;
    const tag = real ? '' : '-handmade';
    const p = real ? await openPage('#/sample/maria', {}, { width: 1320, height: 900 })
      : await openPage('#/plan', withHousehold(household(), report()), { width: 1320, height: 900 });
    // The full search's answer, so the pictures show the final schedule.
    await p.waitForFunction(() => window.MVApp.core.S.full === true, null, { timeout: 300000 });
    for (const size of [{ width: 1320, height: 900 }, { width: 420, height: 800 }]) {
      await p.setViewportSize(size);
      for (const theme of ['light', 'dark']) {
        await p.evaluate((th) => { if (window.MVTheme.isDark() !== (th === 'dark')) window.MVTheme.toggle(); }, theme);
        assert.equal(await p.evaluate(() => document.documentElement.dataset.theme || 'light'), theme);
        for (const route of ['start', 'plan', 'years', 'checklist']) {
          await p.evaluate((r) => { location.hash = '#/' + r; }, route);
          await p.waitForFunction((r) => window.MVApp.core.S.route === r, route);
          if (route !== 'start') await p.locator('.page-head h1').waitFor({ timeout: 60000 });
          else await p.locator('.answer .figure').waitFor({ timeout: 60000 });
          if (route === 'checklist') assert.equal(await p.locator('.task.done').count(), 0, 'no tick from another test');
          await settle(p);
          const where = route + ' (' + theme + ', ' + size.width + ' wide)';
          const wide = await p.evaluate(() => document.documentElement.scrollWidth);
          assert.ok(wide <= size.width, where + ': ' + wide + ' px wide, no sideways scroll');
          if (route === 'years') {
            // The engine's own ceilings: marks laid out apart, none covering another.
            await p.waitForFunction(() => Array.from(document.querySelectorAll('.mark-btn')).every((b) => b.style.top !== ''));
            const boxes = await p.locator('.mark-btn').evaluateAll((bs) => bs.map((b) => { const r = b.getBoundingClientRect(); return [b.textContent, r.left, r.right, r.top, r.bottom]; }));
            for (let a = 0; a < boxes.length; a++) {
              for (let b = a + 1; b < boxes.length; b++) {
                const apart = boxes[a][2] <= boxes[b][1] || boxes[b][2] <= boxes[a][1] || boxes[a][4] <= boxes[b][3] || boxes[b][4] <= boxes[a][3];
                assert.ok(apart, where + ': ' + boxes[a][0] + ' and ' + boxes[b][0] + ' overlap');
              }
            }
          }
          await axe(p, where);
          const narrow = size.width < 980 ? '-narrow' : '';
          await p.screenshot({ path: path.join(SHOTS, 'maria-' + route + '-' + theme + narrow + tag + '.png'), fullPage: true });
        }
      }
    }
    await clean(p);
    await p.close();
  });

  await t.test('each sample opens on the plan with the engine\'s own schedule', { skip: noPlan || false }, async () => {
    const p = await openPage('#/start');
    const headings = { maria: 'Empty it by 2034 for the least tax' };
    for (const id of ['maria', 'david', 'priya']) {
      await p.evaluate((s) => { location.hash = '#/sample/' + s; }, id);
      await p.locator('.page-head h1').waitFor({ timeout: 60000 });
      assert.equal(await p.evaluate(() => window.MVApp.core.S.route), 'plan');
      if (headings[id]) assert.equal(await text(p.locator('.page-head h1')), headings[id]);
    }
    await clean(p);
    await p.close();
  });
});
