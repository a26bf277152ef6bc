/* The Tenrow app module: registers this planner's screens with the shell.
 * The start and numbers screens here carry the figures a plan needs; the
 * tab screens show the solved schedule with its chart and table. The full
 * screens of the four answers, the year-by-year view, the proof, the
 * checklist and every numbers section replace these as they are built. */
(function (root) {
  'use strict';

  const Shell = root.MVShell;
  const Core = root.MVCore;
  const Charts = root.Charts;
  if (!Shell || !Core) return;
  const { el, field, moneyInput, selectInput, seg, topicChips, waiting, verifiedChip, stateChip } = Shell;
  const app = () => root.MVApp;
  const S = () => app().core.S;

  function firstAccount(h) {
    if (!Array.isArray(h.inherited)) h.inherited = [];
    if (!h.inherited.length) {
      h.inherited.push({ owner: 0, balance: 0, death_year: 2025, after_rbd: true, roth: false, label: 'Inherited IRA' });
    }
    return h.inherited[0];
  }

  function edit(change) {
    app().core.update(change);
  }

  function missing(h) {
    const out = [];
    if (!(h.inherited || []).some((a) => Core.tidyNum(a.balance, 0) > 0)) out.push('the balance');
    if (!h.state) out.push('your state');
    if (!(Core.tidyNum(h.spend_month, 0) > 0)) out.push('your monthly spending');
    return out;
  }

  // The figures a plan needs, shared by the start and numbers screens.
  function essentials(h, onLayout) {
    const acc = firstAccount(h);
    const years = [];
    for (let y = Core.YEAR; y >= Core.YEAR - 10; y--) years.push([y, String(y)]);
    const states = [['', 'Choose your state']].concat(Shell.STATES);
    return el('div', { class: 'fields' },
      field('Balance today', moneyInput(acc.balance, (v) => edit((x) => { firstAccount(x).balance = v; }), { label: 'Inherited balance' })),
      field('Kind', seg([[false, 'Traditional IRA or 401(k)'], [true, 'Roth IRA']], !!acc.roth, (v) => {
        edit((x) => { const a = firstAccount(x); a.roth = v; if (v) a.after_rbd = false; });
        onLayout();
      }, 'Kind')),
      field('Year they died', selectInput(years, acc.death_year, (v) => edit((x) => { firstAccount(x).death_year = +v; }), 'Year they died')),
      field('State you live in', selectInput(states, h.state, (v) => edit((x) => { x.state = v; }), 'State you live in')),
      field('Monthly take-home you spend', moneyInput(h.spend_month, (v) => edit((x) => { x.spend_month = v; }), { suffix: '/month', label: 'Monthly spending' })));
  }

  function answerCard(card) {
    const s = S();
    const h = s.h;
    const rep = s.rep;
    card.replaceChildren(el('p', { class: 'eyebrow' }, 'Your schedule'));
    if (!app().core.ready()) {
      const m = missing(h);
      card.append(el('h2', null, 'Appears here as you answer'),
        el('p', null, m.length ? 'Still needed: ' + m.join(' and ') + '.' : 'Almost there.'));
      return;
    }
    if (s.error && !rep) {
      card.append(el('p', { class: 'error-text', role: 'alert' }, s.error));
      return;
    }
    const inh = rep && rep.inherited;
    if (!inh) {
      card.append(el('p', { class: 'ph-status' }, el('span', { class: 'spinner', 'aria-hidden': 'true' }), 'Solving every year\u2026'));
      return;
    }
    const saved = inh.tax_wait - inh.tax;
    card.append(
      el('p', { class: 'figure-label' }, saved > 0 ? 'Estimated tax saved by the deadline' : 'More after every tax'),
      el('p', { class: 'figure' }, saved > 0 ? Core.money(saved) : Core.signed(Math.max(0, inh.vs_wait))),
      el('p', { class: 'note' }, 'vs. the minimum-only path, federal and state, today\u2019s dollars. ' + (s.full ? '' : '(refining\u2026)')),
      el('p', { class: 'tag' }, Shell.icon('clock'), 'Empty by December 31, ' + inh.deadline),
      el('a', { href: '#/plan', class: 'btn primary' }, 'See the 10-year plan'));
  }

  function startScreen(main) {
    const h = S().h;
    const card = el('aside', { class: 'card answer', 'aria-live': 'polite' });
    const redraw = () => Shell.rerender();
    main.append(
      el('div', { class: 'page-head' },
        topicChips('Inherited IRA \u00b7 SECURE Act 10-year rule'),
        el('h1', null, 'Your 10-year schedule, ', el('span', { class: 'spectrum' }, 'solved year by year')),
        el('p', { class: 'lede' }, 'Four answers. Tenrow works out how much to take each year so the account is empty by the deadline for the least tax, around your paycheck, your retirement date and Medicare\u2019s two-year lookback.'),
        el('div', { class: 'card samples' }, el('h2', null, 'See it with a sample first'), el('p', { class: 'note' }, 'Hypothetical households, one click'),
          root.MVSamples.sampleCards())),
      el('div', { class: 'split' }, el('section', { class: 'card questions', 'aria-label': 'Your answers' }, essentials(h, redraw)), card));
    answerCard(card);
    return { refresh: () => answerCard(card) };
  }

  function numbersScreen(main) {
    const h = S().h;
    main.append(el('div', { class: 'page-head' }, el('h1', null, 'Your numbers')),
      el('section', { class: 'card', id: 'inherited' }, essentials(h, () => Shell.rerender())));
    return {};
  }

  function scheduleScreen(title) {
    return function (main) {
      const s = S();
      const rep = s.rep;
      if (!rep) {
        waiting(main, 'Solving every year\u2026');
        return { live: true };
      }
      const inh = rep.inherited;
      const rows = (inh && inh.rows) || [];
      const head = el('div', { class: 'page-head' }, el('h1', null, title),
        el('div', { class: 'chips' }, verifiedChip(rep), stateChip(rep)));
      main.appendChild(head);
      let chart = null;
      if (rows.length && Charts) {
        const cats = rows.map((r) => ({ label: '\'' + String(r.year).slice(2), hi: inh && r.year === inh.deadline }));
        chart = Charts.bars(cats, [
          { name: 'Minimum-only', color: '--c-min', values: rows.map((r) => r.min_take) },
          { name: 'Tenrow', color: '--brand', values: rows.map((r) => r.take) },
        ], { label: 'Inherited withdrawals by year, today\u2019s dollars', labelTop: 1 });
        main.append(el('section', { class: 'card' }, chart.el,
          Charts.legend([{ name: 'Minimum-only', color: '--c-min' }, { name: 'Tenrow', color: '--brand' }])));
      }
      const table = el('table', { class: 'years-table' },
        el('thead', null, el('tr', null, el('th', { scope: 'col' }, 'Year'), el('th', { scope: 'col' }, 'Take'), el('th', { scope: 'col' }, 'Minimum-only'))),
        el('tbody', null, rows.map((r) => el('tr', null, el('th', { scope: 'row' }, String(r.year)),
          el('td', null, Core.money(r.take)), el('td', null, Core.money(r.min_take))))));
      main.append(el('section', { class: 'card' }, table));
      return { live: true, destroy: () => { if (chart) chart.destroy(); } };
    };
  }

  Object.assign(Shell.screens, {
    start: startScreen,
    numbers: numbersScreen,
    plan: scheduleScreen('10-year plan'),
    years: scheduleScreen('Year by year'),
    proof: scheduleScreen('Form 1040 proof'),
    checklist: scheduleScreen('This year'),
  });
})(typeof globalThis !== 'undefined' ? globalThis : this);
