/* The sample households: complete, hypothetical households that show a live
 * result within seconds of a first visit. */
(function (root) {
  'use strict';

  const Core = root.MVCore || (typeof require === 'function' ? require('./core.js') : null);
  const YEAR = Core.YEAR;

  function sample(figures, people, ages, ui) {
    const h = Core.blank();
    Object.assign(h, figures);
    h.people = people;
    h.ui = Object.assign({ brand: 'legatia', sample: true, from_sample: true, ages, split: 'mine', profit: 'half' }, ui || {});
    return h;
  }

  const prior0 = () => Core.blank().prior;

  function legatiaSet() {
    return [
      {
        id: 'maria',
        title: 'Maria, 54',
        line: 'Inherited $620K from her father in 2024. Earns $165K, plans to retire at 60. Virginia.',
        h: sample({
          state: 'VA', married: false, spend_month: 7000, taxable: 300000, gain_share: 0.3, cash: 60000,
          inherited: [{ owner: 0, balance: 620000, death_year: 2024, after_rbd: true, roth: false, label: 'Father\'s IRA' }],
          prior: { magi1: 190000, magi2: 182000, tax1: 31000, agi1: 190000, paid: 20000 },
        }, [
          Core.person(54, { name: 'Maria', birth_month: 3, pretax: 900000, roth: 80000, pia: 3100, wages: 165000, retire_age: 60, k401: 32500, hsa: 4400 }),
          Core.person(52),
        ], [54, 52], { profit: 'new' }),
      },
      {
        id: 'david',
        title: 'David and Ann, 61 and 59',
        line: '$1.4M from his mother, who died before her required-withdrawal age. Retiring next year. Ohio.',
        h: sample({
          state: 'OH', married: true, spend_month: 11000, taxable: 400000, gain_share: 0.45, cash: 80000,
          inherited: [{ owner: 0, balance: 1400000, death_year: 2025, after_rbd: false, roth: false, label: 'Mother\'s IRA' }],
          prior: prior0(),
        }, [
          Core.person(61, { name: 'David', birth_month: 8, pretax: 1100000, roth: 150000, pia: 3500, wages: 210000, retire_age: 62, k401: 35750, hsa: 9750 }),
          Core.person(59, { name: 'Ann', birth_month: 2, pretax: 250000, roth: 40000, pia: 1600 }),
        ], [61, 59]),
      },
      {
        id: 'priya',
        title: 'Priya, 58',
        line: '$900K inherited in 2023 with yearly minimums. Earns $310K in New Jersey; retiring at 63.',
        h: sample({
          state: 'NJ', married: false, spend_month: 12000, taxable: 600000, gain_share: 0.4, cash: 100000,
          inherited: [{ owner: 0, balance: 900000, death_year: 2023, after_rbd: true, roth: false, label: 'Mother\'s IRA' }],
          prior: prior0(),
        }, [
          Core.person(58, { name: 'Priya', birth_month: 11, pretax: 1300000, roth: 200000, pia: 3900, wages: 310000, retire_age: 63, k401: 32500, hsa: 5400 }),
          Core.person(56),
        ], [58, 56]),
      },
    ];
  }

  // The sibling planners' sample sets are not part of this build.
  function quinletSet() {
    return [];
  }

  function personas(id) {
    const brandId = id === undefined ? (root.BRAND ? root.BRAND.id : 'legatia') : id;
    return brandId === 'legatia' ? legatiaSet() : quinletSet();
  }

  // Opens a sample: the person's own figures are put aside first, then a copy
  // of the sample is loaded and planned.
  function loadSample(id, then) {
    const core = root.MVApp && root.MVApp.core;
    const Shell = root.MVShell;
    if (!core || !Shell) return;
    const list = personas();
    const s = list.find((p) => p.id === id) || list[0];
    core.stashOwn();
    core.load(Core.clone(s.h));
    const brand = root.BRAND;
    Shell.go(then && typeof Shell.screens[then] === 'function' ? then : brand.app.home);
  }

  function sampleCards(opts) {
    const o = opts || {};
    const Shell = root.MVShell;
    const el = Shell.el;
    return el('div', { class: 'sample-cards' }, personas().map((p) =>
      el('button', { type: 'button', class: 'sample-card', onclick: () => loadSample(p.id) },
        el('span', { class: 'sample-icon' }, Shell.icon('spark')),
        el('strong', { class: 'sample-title' }, p.title),
        el('span', { class: 'sample-line' }, p.line),
        el('span', { class: 'sample-cta' }, o.cta || 'See the live result', Shell.icon('arrow')))));
  }

  const MVSamples = { personas, loadSample, sampleCards, YEAR };
  root.MVSamples = MVSamples;
  if (typeof module !== 'undefined' && module.exports) module.exports = MVSamples;
})(typeof globalThis !== 'undefined' ? globalThis : this);
