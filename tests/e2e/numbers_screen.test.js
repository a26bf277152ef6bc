'use strict';
// The numbers screen in headless Chromium: typed figures and what is stored,
// the rules behind the controls, section shortcuts and accessibility.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const H = require('./harness.js');

const skipAll = H.why();
const AXE = path.resolve(__dirname, '../../node_modules/axe-core/axe.min.js');

const READY = {
  state: 'NJ', married: true, spend_month: 9000,
  people: [{ name: 'Ana', birth_year: 1965, birth_month: 4, wages: 30000 }, { name: 'Leo', birth_year: 1974, birth_month: 9, wages: 200000 }],
  inherited: [{ owner: 0, balance: 900000, death_year: 2024, after_rbd: true, roth: false, label: 'Mother\'s IRA' }],
};

function seed(arg) {
  if (arg && !sessionStorage.getItem('e2e-seeded')) {
    for (const [k, v] of Object.entries(arg.session || {})) sessionStorage.setItem(k, v);
    for (const [k, v] of Object.entries(arg.local || {})) localStorage.setItem(k, v);
    sessionStorage.setItem('e2e-seeded', '1');
  }
}

test('the numbers screen', { skip: skipAll || false, timeout: 600000 }, async (t) => {
  const h = await H.open();
  t.after(() => h.close());

  async function openPage(hash, household, local) {
    const p = await H.page(h, { init: seed, arg: { session: { 'mv-h': JSON.stringify(household || READY) }, local } });
    await p.goto(h.url + '/app/index.html' + (hash || '#/numbers'));
    await p.waitForFunction(() => window.MV_DRAWN === true);
    return p;
  }
  const stored = (p, f) => p.evaluate(f);
  const hh = (p) => p.evaluate(() => JSON.parse(JSON.stringify(MVApp.core.S.h)));

  await t.test('the page head and the sections in order', async () => {
    const p = await openPage();
    assert.equal(await p.title(), 'Your numbers \u00b7 Tenrow');
    assert.equal(await p.locator('h1').textContent(), 'Everything the plan knows');
    const ids = await p.evaluate(() => Array.from(document.querySelectorAll('main > section.card')).map((s) => s.id));
    assert.deepEqual(ids, ['docs', 'people', 'stateov', 'inherited', 'work', 'money', 'spending', 'prior', 'assume']);
    assert.deepEqual(await p.locator('.section-chips .chip').allTextContents(),
      ['Documents', 'People', 'State tax', 'Inherited IRA', 'Work', 'Brokerage', 'Spending', 'Last year', 'Assumptions']);
    assert.equal(await p.locator('details.more-settings > summary').textContent(), 'More settings (not used by most households)');
    const folded = await p.evaluate(() => Array.from(document.querySelectorAll('details.more-settings > section')).map((s) => s.id));
    assert.deepEqual(folded, ['advisor', 'pensions', 'health', 'events', 'options']);
    // Fields with a suffix ("/mo", "years") stay inside their column.
    const spill = await p.evaluate(() => Array.from(document.querySelectorAll('.field .input')).filter((i) => i.getClientRects().length)
      .filter((i) => i.getBoundingClientRect().right > i.closest('.field').getBoundingClientRect().right + 0.5).map((i) => i.textContent));
    assert.deepEqual(spill, []);
    assert.deepEqual(p.log.errors, []);
    assert.deepEqual(p.log.warnings, []);
    await p.close();
  });

  await t.test('typed money, cleared numbers and the profit share', async () => {
    const p = await openPage();
    const cash = p.getByLabel('Cash and savings', { exact: true });
    await cash.fill('1.5k');
    await cash.blur();
    assert.equal(await cash.inputValue(), '1,500');
    assert.equal((await hh(p)).cash, 1500);
    // Words are no amount: refused beside the field, the figure in use kept and shown again on leaving.
    await cash.fill('lots');
    assert.match(await p.locator('#' + (await cash.getAttribute('aria-describedby')).split(' ').pop()).innerText(),
      /^\u201clots\u201d isn\u2019t an amount: type it in digits, such as 450,000 or 1\.2m\. The plan keeps \$1,500\.$/);
    await cash.blur();
    assert.equal(await cash.inputValue(), '1,500');
    assert.equal((await hh(p)).cash, 1500);
    await cash.fill('');
    await cash.blur();
    assert.equal(await cash.inputValue(), '');
    assert.equal((await hh(p)).cash, 0);
    assert.equal(await cash.getAttribute('placeholder'), '0');
    const live = p.getByLabel('Plan for money to last to age', { exact: true });
    await live.fill('92');
    await live.fill('');
    await live.blur();
    assert.equal(await live.inputValue(), '92');
    assert.equal((await hh(p)).people[0].live_to, 92);
    const profit = p.getByLabel('Share of it that is profit', { exact: true });
    await profit.fill('100');
    assert.equal((await hh(p)).gain_share, 0.98);
    await p.close();
  });

  await t.test('married to single keeps the second person but plans one', async () => {
    const p = await openPage();
    assert.equal(await p.locator('#people .person-block').count(), 2);
    assert.equal(await p.getByLabel('Spouse pre-tax (IRA, 401k, 403b, TSP)').count(), 1, 'the spouse\u2019s spoken label');
    assert.match(await p.locator('#people .help').filter({ hasText: 'Longer is safer' }).first().textContent(), /the widow test covers an early death/);
    await p.locator('#people').getByRole('button', { name: 'Single', exact: true }).click();
    await p.waitForFunction(() => document.querySelectorAll('#people .person-block').length === 1);
    // A single filer has no widow test to be told about.
    assert.equal(await p.locator('#people .help').filter({ hasText: 'Longer is safer' }).textContent(), 'Longer is safer for spending.');
    const x = await hh(p);
    assert.equal(x.married, false);
    assert.equal(x.people.length, 2);
    assert.equal(await p.evaluate(() => MVApp.core.input().people.length), 1);
    await p.close();
  });

  await t.test('birth year sets the remembered age; a first name does not re-plan', async () => {
    const p = await openPage();
    await p.getByLabel('Birth year', { exact: true }).fill('1964');
    const x = await hh(p);
    assert.equal(x.people[0].birth_year, 1964);
    assert.equal(x.ui.ages[0], 62);
    await p.waitForTimeout(700);
    const gen = await p.evaluate(() => MVApp.core.S.gen);
    await p.getByLabel('First name', { exact: true }).fill('  Anabel ');
    await p.waitForTimeout(700);
    assert.equal(await p.evaluate(() => MVApp.core.S.gen), gen, 'no re-plan for a name');
    assert.equal((await hh(p)).people[0].name, 'Anabel');
    await p.getByLabel('Roth', { exact: true }).fill('5000');
    await p.waitForFunction((g) => MVApp.core.S.gen > g, gen);
    await p.close();
  });

  await t.test('the 401(k) maximum link and the Roth catch-up note', async () => {
    const p = await openPage();
    // Ana is 61: the limit is $35,750; Leo is 52 with $200,000 of pay.
    const link = p.locator('#work .person-block').first().getByRole('button', { name: 'Use the 2026 maximum ($35,750)' });
    await link.click();
    assert.equal((await hh(p)).people[0].k401, 30000, 'no more than the pay');
    await p.getByLabel('Yearly pay while working', { exact: true }).fill('100000');
    await link.click();
    assert.equal((await hh(p)).people[0].k401, 35750);
    assert.equal(await p.getByLabel('401(k) / 403(b) / TSP deferrals per year', { exact: true }).inputValue(), '35,750');
    // A birth year typed above moves the limits with the age: 46 has no catch-up, and the HSA help says so.
    await p.getByLabel('Birth year', { exact: true }).fill('1980');
    const ana = p.locator('#work .person-block').first();
    assert.equal(await ana.locator('.max-link').textContent(), 'Use the 2026 maximum ($24,500)');
    assert.equal(await ana.getByLabel('HSA contributions per year').evaluate((i) => document.getElementById(i.getAttribute('aria-describedby')).textContent),
      '2026: $4,400 single, $8,750 family.');
    await ana.locator('.max-link').click();
    assert.equal((await hh(p)).people[0].k401, 24500);
    const leo = p.locator('#work .person-block').nth(1);
    assert.equal(await leo.locator('.catch-up').isHidden(), true);
    await p.getByLabel('Spouse 401(k) / 403(b) / TSP deferrals per year').fill('32500');
    assert.equal(await leo.locator('.catch-up').textContent(),
      'With pay over $150,000, the $8,000 catch-up part goes in as Roth (a 2026 rule): it isn\'t deducted, and it grows tax-free. The plan counts it that way.');
    await p.close();
  });

  await t.test('the employer plan of the job left: its part of the pre-tax money and the year of leaving, by keyboard', async () => {
    const p = await openPage();
    const amount = p.getByLabel('Of the pre-tax savings, in the 401(k) / 403(b) / TSP of the job left or being left', { exact: true });
    const year = p.getByLabel('Year of leaving that job', { exact: true });
    const help = () => amount.evaluate((i) => document.getElementById(i.getAttribute('aria-describedby')).textContent);
    const rule = ' The plan\'s money owes no 10% early-withdrawal penalty after leaving that job in or after the year of turning 55 (50 in public safety); IRA money owes it until 59\u00bd.';
    assert.equal(await help(), 'Left empty: all pre-tax savings outside a 457(b) count as that plan\'s.' + rule);
    assert.equal('employer_plan' in (await hh(p)).people[0], false);
    await amount.focus();
    await p.keyboard.type('250k');
    await p.keyboard.press('Tab');
    assert.equal((await hh(p)).people[0].employer_plan, 250000);
    assert.equal(await amount.inputValue(), '250,000');
    assert.equal(await help(), '$250,000 is in that plan; the rest is IRA money.' + rule);
    // $0 is an answer (all IRA money) and stays shown; an emptied field is none.
    await amount.focus();
    await p.keyboard.type('0');
    await p.keyboard.press('Tab');
    assert.equal((await hh(p)).people[0].employer_plan, 0);
    assert.equal(await amount.inputValue(), '0');
    assert.equal(await help(), 'None: all of it is IRA money.' + rule);
    await amount.focus();
    await p.keyboard.press('Backspace');
    await p.keyboard.press('Tab');
    assert.equal('employer_plan' in (await hh(p)).people[0], false);
    // The year: typed, refused outside the range, emptied.
    await year.focus();
    await p.keyboard.type('2025');
    assert.equal((await hh(p)).people[0].left_employer, 2025);
    await year.fill('1900');
    assert.equal((await hh(p)).people[0].left_employer, 2025);
    assert.match(await p.locator('#work .person-block').first().textContent(), /A year from 1956 on\./);
    await year.fill('');
    assert.equal('left_employer' in (await hh(p)).people[0], false);
    await p.keyboard.press('Tab');
    assert.equal(await year.inputValue(), '');
    await p.close();
  });

  await t.test('the flat state rate: first switch-on and its controls', async () => {
    const p = await openPage();
    assert.equal(await p.locator('#stateov .note').textContent(), 'New Jersey is one of the fifteen states modeled exactly. A flat rate can still be used instead.');
    await p.getByRole('checkbox', { name: /Use my own flat state rate\./ }).check();
    assert.deepEqual((await hh(p)).state_override, { rate: 0.05, exempt_ss: true, exempt_ret: false, on: true });
    assert.equal(await p.getByLabel('Flat rate on state taxable income').inputValue(), '5');
    assert.equal(await p.getByRole('checkbox', { name: 'The state leaves Social Security untaxed' }).isChecked(), true);
    await p.getByLabel('State', { exact: true }).selectOption('TX');
    assert.match(await p.locator('#stateov .note').textContent(), /^Texas has no income tax, so there is nothing to estimate\./);
    await p.close();
  });

  await t.test('opening at a section marks its chip', async () => {
    const p = await openPage('#/numbers/spending');
    await p.waitForFunction(() => document.querySelector('.section-chips .chip[aria-pressed="true"]'));
    assert.equal(await p.locator('.section-chips .chip[aria-pressed="true"]').textContent(), 'Spending');
    await p.waitForFunction(() => { const r = document.getElementById('spending').getBoundingClientRect(); return r.top >= 0 && r.top < 200; });
    await p.close();
  });

  await t.test('the folded settings: the advisor record, accounts, pensions and life events', async () => {
    const p = await openPage();
    await p.locator('details.more-settings > summary').click();
    assert.equal((await hh(p)).advisor, undefined);
    await p.getByRole('checkbox', { name: 'A paid advisor manages the money today.' }).check();
    assert.deepEqual((await hh(p)).advisor, { active: true });
    await p.getByRole('button', { name: 'Add an inherited IRA' }).click();
    assert.equal(await p.locator('#inherited .sub-card').count(), 2);
    assert.deepEqual((await hh(p)).inherited[1], { owner: 0, balance: 300000, death_year: 2025, after_rbd: true, roth: false, label: 'Inherited IRA' });
    await p.locator('#inherited .sub-card').nth(1).getByRole('button', { name: 'Roth' }).click();
    assert.equal(await p.locator('#inherited .sub-card').nth(1).locator('.note').textContent(),
      'A Roth: no yearly minimum, only the deadline (a Roth owner never has required withdrawals).');
    assert.equal((await hh(p)).inherited[1].after_rbd, false);
    await p.locator('#inherited .sub-card').nth(1).getByRole('button', { name: /^Remove/ }).click();
    assert.equal((await hh(p)).inherited.length, 1);
    await p.getByRole('button', { name: 'Add a pension' }).click();
    assert.deepEqual((await hh(p)).pensions, [{ owner: 0, amount: 24000, start_age: 65, cola: 0, survivor: 0.5, taxable: 1 }]);
    await p.getByLabel('Kind of plan').selectOption('fers');
    assert.equal((await hh(p)).pensions[0].public, true);
    assert.equal(await p.getByLabel('FERS annuity supplement per year').count(), 1);
    assert.equal(await p.locator('#events .note').last().textContent(), 'No life events yet. Add any big change already in view.');
    await p.getByRole('button', { name: 'Add life event' }).click();
    const d = p.locator('.modal');
    assert.equal(await d.locator('h2').textContent(), 'Add a life event');
    await d.getByRole('button', { name: 'Part-time work or rent' }).click();
    await d.getByLabel('Repeats for').fill('3');
    // An amount that isn't one keeps the dialog open at that field until it is corrected.
    const amount = d.getByLabel('Amount (today\'s dollars)');
    await amount.fill('4five0,000');
    await d.getByRole('button', { name: 'Add it' }).click();
    assert.equal(await d.count(), 1);
    assert.equal(await amount.evaluate((i) => document.activeElement === i), true);
    assert.equal((await hh(p)).events.length, 0);
    await amount.fill('20k');
    await d.getByRole('button', { name: 'Add it' }).click();
    assert.deepEqual((await hh(p)).events, [{ kind: 'income', year: 2027, years: 3, amount: 20000, state: '', label: 'Part-time work or rent' }]);
    assert.deepEqual(await p.locator('#events .event-list li span').allTextContents(), ['2027\u20132029', 'Part-time work or rent', '$20,000 a year']);
    await p.close();
  });

  await t.test('accessibility in both themes, and every control reachable by keyboard', async () => {
    const axe = fs.readFileSync(AXE, 'utf8');
    for (const theme of ['light', 'dark']) {
      const p = await openPage('#/numbers', READY, { 'mv-theme': theme });
      await p.evaluate(axe);
      await p.evaluate(() => { document.querySelector('details.more-settings').open = true; });
      await H.settled(p);
      const bad = await p.evaluate(() => axe.run(document.querySelector('main')).then((r) =>
        r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => v.id + ': ' + v.nodes.slice(0, 3).map((n) => n.target).join(' '))));
      assert.deepEqual(bad, [], theme);
      const unreachable = await p.evaluate(() => Array.from(document.querySelectorAll('main button, main input, main select, main a[href], main summary'))
        .filter((n) => n.tabIndex < 0 && !n.classList.contains('sr-only')).map((n) => n.outerHTML.slice(0, 80)));
      assert.deepEqual(unreachable, []);
      await p.close();
    }
  });
});
