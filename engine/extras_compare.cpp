// Compare rows: several versions of a household (another spending level,
// another state, a later retirement) each planned on its own and summed up in
// one row, so they can be set side by side.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "extras_more.hpp"
#include "report.hpp"

namespace extras {

namespace {

using sim::YearOut;

// Divisor for today's dollars: a missing or vanishing index counts as 1e-9,
// as in the plan report's sums.
double safe_idx(double idx) { return idx > 1e-9 ? idx : 1e-9; }

double taxes_of(const YearOut& y) { return y.fed + y.state_tax + y.local_tax; }

// Sums over the run by kind, today's dollars.
json::Node totals_json(const std::vector<YearOut>& years) {
  double fed = 0, state = 0, irmaa = 0, medicare = 0, aca = 0, ss = 0, pension = 0, wages = 0;
  double inherited = 0, withdraw = 0, rmd = 0, convert = 0, qcd = 0, spending = 0, shortfall = 0;
  for (const YearOut& y : years) {
    const double x = safe_idx(y.idx);
    fed += y.fed / x;
    state += (y.state_tax + y.local_tax) / x;
    irmaa += y.irmaa / x;
    medicare += y.medicare / x;
    aca += (y.aca_premium - y.aca_credit) / x;
    ss += y.ss / x;
    pension += y.pension / x;
    wages += y.wages / x;
    inherited += y.inherited / x;
    withdraw += y.withdraw / x;
    rmd += y.rmd / x;
    convert += y.convert / x;
    qcd += y.qcd / x;
    spending += y.spending / x;
    shortfall += y.shortfall / x;
  }
  json::Node n = json::Node::object();
  n.set("fed", fed)
      .set("state", state)
      .set("taxes", fed + state)
      .set("irmaa", irmaa)
      .set("medicare", medicare)
      .set("aca", aca)
      .set("ss", ss)
      .set("pension", pension)
      .set("wages", wages)
      .set("inherited", inherited)
      .set("withdraw", withdraw)
      .set("rmd", rmd)
      .set("convert", convert)
      .set("qcd", qcd)
      .set("spending", spending)
      .set("shortfall", shortfall);
  return n;
}

}  // namespace

json::Node compare_row(const model::Household& cleaned, const opt::Effort& effort) {
  // The optimizer scores every plan over the household's weighted death-year
  // scenarios; the row then describes the chosen plan's base run.
  sim::Sim sim(cleaned);
  const opt::Result chosen = opt::optimize(sim, nullptr, effort.budget, effort.iterations);
  const sim::Plan& P = chosen.plan;
  const sim::Deaths D = sim.base_deaths();
  const report::Strategy s = report::strategy(sim, "best", "Your optimized plan", P, D);

  // The first plan year; an all-zero year stands in for a run without years.
  const YearOut y0 = s.years.empty() ? YearOut{} : s.years.front();
  const double x0 = safe_idx(y0.idx);
  // The tier follows the plan report's rule: the MAGI of the year against the
  // surcharge lines two years on (42 CFR 418.115), 0 when nobody is on
  // Medicare by then.
  const report::Action act = report::action(sim, y0, P, D);

  // Each person dying at the household's widow age; where that death falls
  // outside the plan the base run stands in, as for a `forms` request.
  double widow[2] = {s.value, s.value};
  int widow_short[2] = {int(s.first_short), int(s.first_short)};
  for (int k = 0; k < 2; ++k) {
    const sim::Deaths d = report::scen_for(sim, k == 0 ? sim::Who::A : sim::Who::B);
    if (d == D) continue;
    const sim::Outcome o = sim.run(P, d);
    widow[k] = o.value;
    widow_short[k] = int(o.first_short);
  }

  json::Node years = json::Node::array();
  std::vector<double> taxes_by_year, ss_by_year;
  for (const YearOut& y : s.years) {
    years.push(int(y.year));
    taxes_by_year.push_back(taxes_of(y) / safe_idx(y.idx));
    ss_by_year.push_back(y.ss / safe_idx(y.idx));
  }
  json::Node widow_short_node = json::Node::array();
  widow_short_node.push(widow_short[0]).push(widow_short[1]);

  json::Node row = json::Node::object();
  row.set("value", s.value)
      .set("taxes", s.taxes)
      .set("irmaa", s.irmaa)
      .set("aca", s.aca)
      .set("heirs_tax", s.heirs_tax)
      .set("first_tax", taxes_of(y0) / x0)
      .set("first_magi", y0.magi / x0)
      .set("first_tier", act.medicare_tier)
      .set("ss_first", y0.ss / x0)
      .set("pension_first", y0.pension / x0)
      .set("widow", json::Node::nums(widow, 2))
      .set("widow_short", std::move(widow_short_node))
      .set("shortfall", s.shortfall)
      .set("first_short", int(s.first_short))
      .set("convert_first", y0.convert / x0)
      .set("plan", sim::plan_json(P))
      .set("totals", totals_json(s.years))
      .set("years", std::move(years))
      .set("taxes_by_year", json::Node::nums(taxes_by_year))
      .set("ss_by_year", json::Node::nums(ss_by_year));
  return row;
}

json::Node compare_answer(const std::vector<model::Household>& cleaned_variants, std::string_view effort) {
  const opt::Effort e = opt::compare_effort(effort);
  json::Node out = json::Node::array();
  for (const model::Household& h : cleaned_variants) out.push(compare_row(h, e));
  return out;
}

}  // namespace extras
