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

// The two refinements of a what-if share this many simulated years equally.
constexpr uint64_t kWhatIfBudget = 5'000'000;

double taxes_today(const std::vector<YearOut>& ys, size_t t) {
  if (t >= ys.size()) return 0;
  const YearOut& y = ys[t];
  return (y.fed + y.state_tax + y.local_tax) / y.idx;
}

template <class F>
double at_or0(const std::vector<YearOut>& ys, size_t t, F f) {
  return t < ys.size() ? f(ys[t]) : 0;
}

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

// A part of the what-if sentence: "$1,234 more" or "$1,234 less" of a whole
// number of dollars.
static std::string amount_more_less(double whole) { return money(whole) + (whole >= 0 ? " more" : " less"); }

std::string whatif_text(std::string_view lever, const WhatIf& w) {
  // Every figure is shown in whole dollars, and the parts must add up to the
  // total as shown: each part is rounded, and the growth on the money moved is
  // what is left of the rounded total once the other rounded parts are
  // counted. Each part's effect on the family's money: taxes, surcharges,
  // health costs and the heirs' tax lower it; spending the plan could not pay
  // before, now paid, is money spent rather than kept; growth raises it.
  const double total = std::round(w.value_change);
  const double now = std::round(w.tax_now), later = std::round(w.tax_later), medicare = std::round(w.medicare),
               health = std::round(w.health), heirs = std::round(w.heirs);
  const bool short_any = w.shortfall_before >= 0.5 || w.shortfall_after >= 0.5;
  const double paid = short_any ? std::round(w.shortfall_before - w.shortfall_after) : 0;
  const double growth = total + now + later + medicare + health + heirs + paid;

  std::string s = lever == "inh" ? "Taking" : lever == "unwind" ? "Selling" : "Converting";
  auto add = [&s](std::string_view part) { s.append(part); };
  add(" ");
  add(money(w.moved));
  add(w.moved >= 0 ? " more in " : " less in ");
  add(std::to_string(w.year));
  if (std::fabs(w.moved - w.delta) >= 0.5) {
    // The request was clamped: at most all of the year's amount comes off,
    // and an inherited year never goes below its required minimum.
    add(" (");
    add(money(w.delta));
    add(w.delta >= 0 ? " more" : " less");
    add(" was asked; that is as far as the year goes)");
  }
  if (short_any) {
    add(paid > 0 ? " pays " : paid < 0 ? " leaves " : " leaves the same ");
    if (paid != 0) add(money(paid));
    add(paid > 0 ? " more of the spending the plan cannot cover" : paid < 0 ? " more of the spending unpaid"
                                                                           : "spending unpaid");
    add(" and");
  }
  add(total >= 0 ? " raises" : " lowers");
  add(" the family's money by ");
  add(money(total));
  add(": ");
  add(amount_more_less(now));
  add(" in tax that year, ");
  add(amount_more_less(later));
  add(" in later years' taxes, ");
  add(amount_more_less(medicare));
  add(" in Medicare surcharges, ");
  add(amount_more_less(health));
  add(" in health insurance costs, heirs owe ");
  add(amount_more_less(heirs));
  add(" on what is left in pre-tax accounts, ");
  if (short_any) {
    add(money(paid));
    add(paid >= 0 ? " more spent on the plan's spending, " : " less spent on the plan's spending, ");
  }
  add("and ");
  add(money(growth));
  add(growth >= 0 ? " more growth" : " of growth lost");
  add(" on the money moved.");
  if (short_any) {
    if (w.shortfall_after < 0.5) {
      add(" The plan no longer runs out of money.");
    } else {
      add(" Spending the plan cannot pay: ");
      add(money(w.shortfall_after));
      add(" in all");
      if (w.first_short_after > 0) {
        add(", from ");
        add(std::to_string(w.first_short_after));
      }
      if (w.shortfall_before < 0.5) {
        add(" (none before).");
      } else {
        add(" (before: ");
        add(money(w.shortfall_before));
        if (w.first_short_before > 0) {
          add(", from ");
          add(std::to_string(w.first_short_before));
        }
        add(").");
      }
    }
  }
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
  const double from = lever[t];
  const double moved = std::max(0.0, lever[t] + delta);
  lever[t] = std::isnan(moved) ? 0 : moved;
  // The year is priced as moved: no income guard may cap it.
  nudged.guard[t] = 0;

  // Re-plan the later years of both plans, each with the same budget, so the
  // difference is the move's and not one plan's extra search.
  {
    opt::Opt o(sim, sim.steps + kWhatIfBudget / 2);
    o.refine(nudged, int(t) + 1);
  }
  Plan unchanged = base;
  {
    opt::Opt o(sim, sim.steps + kWhatIfBudget / 2);
    o.refine(unchanged, int(t) + 1);
  }

  const sim::Deaths d = sim.base_deaths();
  std::vector<YearOut> A, B;
  const sim::Outcome oa = sim.run(unchanged, d, &A);
  const sim::Outcome ob = sim.run(nudged, d, &B);
  const size_t m = std::min(A.size(), B.size());

  w.year = year;
  w.delta = delta;
  // The move made: the entry can't go below 0, and an inherited year takes
  // at least its required minimum whatever the entry says, so for the
  // inherited account the year's withdrawals are compared.
  w.moved = lever[t] - from;
  if (lever_name == "inh" && t < A.size() && t < B.size() && A[t].idx > 0 && B[t].idx > 0)
    w.moved = B[t].inherited / B[t].idx - A[t].inherited / A[t].idx;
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
  w.shortfall_before = oa.shortfall;
  w.shortfall_after = ob.shortfall;
  w.first_short_before = oa.first_short;
  w.first_short_after = ob.first_short;
  w.score_change = ob.score - oa.score;
  // Growth is what the other parts leave of the change; spending the plan
  // could not pay before and now pays is money spent, not growth.
  w.growth = w.value_change + w.tax_now + w.tax_later + w.medicare + w.health + w.heirs +
             (w.shortfall_before - w.shortfall_after);
  w.text = whatif_text(lever_name, w);
  return w;
}

json::Node whatif_json(const WhatIf& w) {
  json::Node n = json::Node::object();
  n.set("year", int(w.year))
      .set("delta", w.delta)
      .set("moved", w.moved)
      .set("value_change", w.value_change)
      .set("tax_now", w.tax_now)
      .set("tax_later", w.tax_later)
      .set("medicare", w.medicare)
      .set("health", w.health)
      .set("heirs", w.heirs)
      .set("growth", w.growth)
      .set("shortfall_before", w.shortfall_before)
      .set("shortfall_after", w.shortfall_after)
      .set("first_short_before", int(w.first_short_before))
      .set("first_short_after", int(w.first_short_after))
      .set("score_change", w.score_change)
      .set("text", w.text);
  return n;
}

json::Node whatif_answer(const model::Household& cleaned, const sim::Plan* plan, int32_t year, double delta,
                         std::string_view field) {
  return whatif_json(what_if(cleaned, plan, year, delta, field));
}

}  // namespace report
