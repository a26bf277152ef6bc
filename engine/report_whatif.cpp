// The what-if answer: what moving one year's withdrawal does to the family's
// money, with the later years re-planned around the move.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "opt.hpp"
#include "report.hpp"

namespace report {

namespace {

using sim::Plan;
using sim::YearOut;

// Both refinements of a what-if share this many simulated years.
constexpr uint64_t kWhatIfBudget = 8'000'000;

double taxes_today(const std::vector<YearOut>& ys, size_t t) {
  if (t >= ys.size()) return 0;
  const YearOut& y = ys[t];
  return (y.fed + y.state_tax + y.local_tax) / y.idx;
}

template <class F>
double at_or0(const std::vector<YearOut>& ys, size_t t, F f) {
  return t < ys.size() ? f(ys[t]) : 0;
}

const char* more_less(double x) { return x >= 0 ? "more" : "less"; }

}  // namespace

std::string money(double x) {
  if (!std::isfinite(x)) return "—";
  const double r = std::round(std::fabs(x));
  std::string out = "$";
  if (r >= 1e18) return out.append(json::format_number(r));
  const std::string digits = std::to_string(uint64_t(r));
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string whatif_text(std::string_view lever, const WhatIf& w) {
  std::string s = lever == "inh" ? "Taking" : lever == "unwind" ? "Selling" : "Converting";
  auto add = [&s](std::string_view part) { s.append(part); };
  add(" ");
  add(money(w.delta));
  add(w.delta >= 0 ? " more in " : " less in ");
  add(std::to_string(w.year));
  add(w.value_change >= 0 ? " raises" : " lowers");
  add(" the family's money by ");
  add(money(w.value_change));
  add(": ");
  add(money(w.tax_now));
  add(" ");
  add(more_less(w.tax_now));
  add(" in tax that year, ");
  add(money(w.tax_later));
  add(" ");
  add(more_less(w.tax_later));
  add(" in later years' taxes, ");
  add(money(w.medicare));
  add(" ");
  add(more_less(w.medicare));
  add(" in Medicare surcharges, and heirs owe ");
  add(money(w.heirs));
  add(" ");
  add(more_less(w.heirs));
  add(" on what is left in pre-tax accounts.");
  return s;
}

WhatIf what_if(const model::Household& cleaned, const sim::Plan* plan, int32_t year, double delta,
               std::string_view field) {
  WhatIf w;
  sim::Sim sim(cleaned);
  const int64_t i = std::max<int64_t>(0, int64_t(year) - sim.start_year);
  const Plan base = plan ? *plan : sim::default_plan();

  // A year at or past the end of the plan's draws has nothing to move.
  const size_t L = base.draw.size();
  if (i >= int64_t(L)) return w;
  const size_t t = size_t(i);

  // The nudged copy, its lists aligned to the draws.
  Plan nudged = base;
  nudged.guard.resize(L, 0);
  nudged.inh.resize(L, 0);
  nudged.unwind.resize(L, 0);
  const std::string_view lever_name = field == "inh" ? "inh" : field == "unwind" ? "unwind" : "draw";
  std::vector<double>& lever = lever_name == "inh" ? nudged.inh : lever_name == "unwind" ? nudged.unwind : nudged.draw;
  if (lever_name == "inh") {
    // The inherited entry is a target for the year's total withdrawal, and
    // the year's required minimum (Treas. Reg. 1.401(a)(9)-5) comes out
    // whatever the target, so an entry below the minimum changes nothing.
    // Move from the minimum at least: "$10,000 more" is then $10,000 more
    // than the year actually takes.
    std::vector<YearOut> ys;
    sim.run(base, sim.base_deaths(), &ys);
    if (t < ys.size() && ys[t].idx > 0) {
      const double required = ys[t].inherited_req / ys[t].idx;
      if (lever[t] < required) lever[t] = required;
    }
  }
  const double moved = std::max(0.0, lever[t] + delta);
  lever[t] = std::isnan(moved) ? 0 : moved;
  // The year is priced as moved: no income guard may cap it.
  nudged.guard[t] = 0;

  // Re-plan the later years of both plans within one budget.
  opt::Opt o(sim, kWhatIfBudget);
  o.refine(nudged, int(t) + 1);
  Plan unchanged = base;
  o.refine(unchanged, int(t) + 1);

  const sim::Deaths d = sim.base_deaths();
  std::vector<YearOut> A, B;
  const sim::Outcome oa = sim.run(unchanged, d, &A);
  const sim::Outcome ob = sim.run(nudged, d, &B);
  const size_t m = std::min(A.size(), B.size());

  w.year = year;
  w.delta = delta;
  w.tax_now = taxes_today(B, t) - taxes_today(A, t);
  auto irmaa = [](const YearOut& y) { return y.irmaa / y.idx; };
  auto health = [](const YearOut& y) { return (y.aca_premium - y.aca_credit) / y.idx; };
  for (size_t k = t + 1; k < m; ++k) w.tax_later += taxes_today(B, k) - taxes_today(A, k);
  for (size_t k = t; k < m; ++k) {
    w.medicare += at_or0(B, k, irmaa) - at_or0(A, k, irmaa);
    w.health += at_or0(B, k, health) - at_or0(A, k, health);
  }
  // The outcome's end balances are already in today's dollars, hence index 1.
  auto heirs_tax = [&](double x) { return x - sim.heirs_keep(x, 1); };
  w.heirs = heirs_tax(ob.end_pretax) - heirs_tax(oa.end_pretax);
  w.value_change = ob.value - oa.value;
  w.growth = w.value_change + w.tax_now + w.tax_later + w.medicare + w.health + w.heirs;
  w.text = whatif_text(lever_name, w);
  return w;
}

json::Node whatif_json(const WhatIf& w) {
  json::Node n = json::Node::object();
  n.set("year", int(w.year))
      .set("delta", w.delta)
      .set("value_change", w.value_change)
      .set("tax_now", w.tax_now)
      .set("tax_later", w.tax_later)
      .set("medicare", w.medicare)
      .set("health", w.health)
      .set("heirs", w.heirs)
      .set("growth", w.growth)
      .set("text", w.text);
  return n;
}

json::Node whatif_answer(const model::Household& cleaned, const sim::Plan* plan, int32_t year, double delta,
                         std::string_view field) {
  return whatif_json(what_if(cleaned, plan, year, delta, field));
}

}  // namespace report
