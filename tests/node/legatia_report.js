'use strict';
// Hand-made plan reports in the shape the engine answers `plan` with, for the
// page tests of the Tenrow screens and handout while they run without the
// engine. Figures are round so the expected texts can be worked by hand.

/**
 * @param {object} [o] deadline, first (plan year), balance, after_rbd,
 *   takes (per year), required (per year), wages (per year), harbor, action,
 *   names, each (per-account split of the first year), ceilings (per year)
 */
function report(o) {
  const x = Object.assign({
    deadline: 2034, first: 2026, balance: 620000, after_rbd: true, names: ['Maria', 'Your spouse'],
    age: 54, state_exact: true, state_override: false,
  }, o || {});
  const rows = [];
  const n = Math.max(0, x.deadline - x.first + 1);
  let left = x.balance;
  let minLeft = x.balance;
  for (let i = 0; i < n; i++) {
    const year = x.first + i;
    const last = year === x.deadline;
    const required = x.required ? x.required[i] || 0 : (x.after_rbd && !last ? Math.round(minLeft / 30) : 0);
    const take = x.takes ? x.takes[i] || 0 : (last ? left : Math.round(x.balance / n));
    left = Math.max(0, left - take);
    const minTake = last ? minLeft : required;
    minLeft = Math.max(0, minLeft * 1.04 - minTake);
    rows.push({
      year, age: x.age + i, wages: x.wages ? x.wages[i] || 0 : (i < 6 ? 165000 : 0), required, take, left,
      tax: Math.round(take * 0.25), magi: 200000, rate: i < 6 ? 0.24 : 0.22,
      min_take: minTake, min_left: last ? 0 : Math.round(minLeft), min_tax: Math.round(minTake * 0.3), deferrals: 0,
      ceilings: x.ceilings ? x.ceilings[i] || [] : [
        { kind: 'bracket', label: 'Top of the 24% bracket', take: take + 20000 },
        { kind: 'bracket', label: 'Top of the 32% bracket', take: take + 60000 },
      ],
    });
  }
  const tax = rows.reduce((s, r) => s + r.tax, 0);
  const taxWait = rows.reduce((s, r) => s + r.min_tax, 0);
  const y0 = rows[0] || { take: 0, required: 0 };
  return {
    plan: { inh: rows.map((r) => r.take) },
    inherited: {
      balance: x.balance, deadline: x.deadline, after_rbd: x.after_rbd, rows, value: 2500000, wait_value: 2400000,
      even_value: 2450000, vs_wait: x.vs_wait === undefined ? 100000 : x.vs_wait, vs_even: x.vs_even === undefined ? 50000 : x.vs_even,
      tax, tax_wait: x.tax_wait === undefined ? taxWait : x.tax_wait, tax_even: tax + 10000, top_rate_wait: 0.35,
      balloon: x.balloon === undefined ? (rows.length ? rows[rows.length - 1].min_take : 0) : x.balloon,
      peak: x.balance * 1.2, offsets: x.offsets === undefined ? 12000 : x.offsets,
    },
    years: rows.length ? rows.map((r, i) => (i === 0
      ? { year: r.year, inherited: r.take, inherited_each: x.each || [r.take], inherited_req_each: x.req_each || [r.required] }
      : { year: r.year, inherited: r.take, inherited_each: [r.take], inherited_req_each: [r.required] }))
      : [{ year: x.first, inherited: 0, inherited_each: [0], inherited_req_each: [0] }],
    action: Object.assign({ year: x.first, convert: 0, medicare_on: false, medicare_tier: 0 }, x.action || {}),
    harbor: Object.assign({
      year: x.first, tax: 41000, prior_tax: 31000, prior_agi: 190000, required: 34100, rule: '110% of last year\'s tax',
      paid: 0, still_needed: 34100, no_penalty: false, withhold: 34100, at_filing: 6900, known_prior: true,
      quarters: [
        { due: 'April 15, 2026', amount: 8525 }, { due: 'June 15, 2026', amount: 8525 },
        { due: 'September 15, 2026', amount: 8525 }, { due: 'January 15, 2027', amount: 8525 },
      ],
    }, x.harbor || {}),
    summary: { runs_out: 0 },
    notes: ['Virginia income tax is worked out line by line for every year.'],
    names: x.names,
    verify: { ok: true, years: n, max_diff: 0, optimizer: 0, rerun: 0 },
    state_exact: x.state_exact, state_override: x.state_override,
  };
}

module.exports = { report };
