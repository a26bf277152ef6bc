// The survivor playbook: what changes in the first year one spouse lives
// alone, set beside the same year of the plan with both alive, and the first
// steps to take.
//
// The rules the simulation applies and this answer reports:
//   - the year of the death is still a joint return (IRC 6013(a)(2)); from the
//     next year the survivor files single. The qualifying surviving spouse
//     status of IRC 2(a), which keeps the joint brackets for two more years,
//     needs a dependent child and is not modeled: the engine knows single and
//     joint only. Single bracket tops and Medicare surcharge lines are about
//     half the joint ones, so the same income reaches higher rates;
//   - Social Security pays the survivor the larger of the two benefits
//     (42 U.S.C. 402(e)); the smaller one stops;
//   - a pension pays the survivor its survivor share, and nothing when it has
//     none;
//   - the survivor rolls the deceased's IRA into their own (IRC
//     408(d)(3)(C)(ii)), and required distributions then follow the
//     survivor's own age (Treas. Reg. 1.401(a)(9)-5, Uniform Lifetime Table).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "extras_more.hpp"
#include "report.hpp"

namespace extras {

namespace {

using sim::Deaths;
using sim::YearOut;

double safe_idx(double idx) { return idx > 1e-9 ? idx : 1e-9; }

double taxes_of(const YearOut& y) { return y.fed + y.state_tax + y.local_tax; }

// Someone is on Medicare in `year`: alive that year and 65 by its end.
bool on_medicare(const sim::Sim& sim, int32_t year, const Deaths& d) {
  for (int k = 0; k < std::min(sim.people, 2); ++k)
    if (year <= d[size_t(k)] && year + 1 - sim.birth[size_t(k)] > 65) return true;
  return false;
}

// The Medicare surcharge tier a year's MAGI sets two years on (42 CFR
// 418.115), against the lines of that year's law for the year's filing
// status; 0 when nobody is on Medicare by then.
int tier_of(const sim::Sim& sim, const YearOut& y, const Deaths& d) {
  if (!on_medicare(sim, y.year + 2, d)) return 0;
  return report::medicare_tier(y.magi, sim.law_at(int(y.t) + 2).irmaa_thr[y.joint ? 1 : 0]);
}

// One side of the comparison: the year as the plan plays it.
json::Node side_json(const sim::Sim& sim, const YearOut& y, const Deaths& d) {
  const double x = safe_idx(y.idx);
  const int s = y.joint ? law::kJoint : law::kSingle;
  const law::Law& now = sim.law_at(int(y.t));
  const law::Law& later = sim.law_at(int(y.t) + 2);
  std::vector<double> tops, lines;
  for (double v : now.tops[size_t(s)]) tops.push_back(v / x);
  for (double v : later.irmaa_thr[size_t(s)]) lines.push_back(v / x);
  json::Node n = json::Node::object();
  n.set("filing", y.joint ? "joint" : "single")
      .set("std", now.std[size_t(s)] / x)
      .set("brackets", json::Node::nums(tops))
      .set("medicare_lines", json::Node::nums(lines))
      .set("ss", y.ss / x)
      .set("pension", y.pension / x)
      .set("pretax", y.pretax / x)
      .set("rmd", y.rmd / x)
      .set("withdraw", y.withdraw / x)
      .set("convert", y.convert / x)
      .set("inherited", y.inherited / x)
      .set("magi", y.magi / x)
      .set("tier", tier_of(sim, y, d))
      .set("rate", y.rate)
      .set("fed", y.fed / x)
      .set("state", (y.state_tax + y.local_tax) / x)
      .set("tax", taxes_of(y) / x);
  return n;
}

// The possessive of a display name: the default names read "your" and "your
// spouse's".
std::string possessive(const std::string& name) {
  if (name == "You") return "your";
  if (name == "Your spouse") return "your spouse's";
  return name + "'s";
}

// Up to three steps for the survivor, the most pressing first: the benefit,
// the rollover, the pension, the year's tax payments, the Medicare line.
// `dead` and `surv` are the display names; a default-named first person who
// dies is "the" death rather than "your" death.
std::vector<std::string> actions(const sim::Sim& sim, const YearOut& base, const YearOut& alone,
                                 const Deaths& d, const std::string& dead, const std::string& surv,
                                 int survivor, std::string_view benefit, double rollover,
                                 double roth_rollover, bool pension_share) {
  const double x = safe_idx(alone.idx);
  const std::string Y = std::to_string(alone.year);
  const std::string dp = dead == "You" ? "the" : possessive(dead);
  const std::string sp = possessive(surv);
  std::vector<std::string> out;

  if (base.ss > 0 || alone.ss > 0) {
    const std::string m = report::money(alone.ss / 12 / x);
    const std::string b = report::money(base.ss / 12 / x);
    if (benefit == "survivor") {
      out.push_back("Report " + dp + " death to Social Security and ask for the survivor benefit: the larger of "
                    "the two benefits continues, about " + m + " a month in " + Y + " (together they were " + b +
                    ").");
    } else if (benefit == "own") {
      out.push_back("Report " + dp + " death to Social Security: " + sp +
                    " own benefit is the larger and continues, about " + m + " a month in " + Y +
                    " (together they were " + b + ").");
    } else {
      out.push_back("Report " + dp + " death to Social Security: the benefit paid on " + dp +
                    " record stops, and a survivor benefit can start from age 60.");
    }
  }

  if (rollover >= 1 || roth_rollover >= 1) {
    std::string t = "Move " + dp + " ";
    if (rollover >= 1) t += "pre-tax savings of " + report::money(rollover) + " into " + sp + " own IRA";
    if (rollover >= 1 && roth_rollover >= 1) t += " and the ";
    if (roth_rollover >= 1) t += "Roth savings of " + report::money(roth_rollover) + " into " + sp + " own Roth IRA";
    t += " (a spousal rollover)";
    if (rollover >= 1) {
      const model::Person& p = sim.household.people[size_t(survivor)];
      const int age = sim.rmd_age[size_t(survivor)];
      t += "; required distributions then follow " + sp + " age: ";
      if (alone.rmd >= 1) {
        t += report::money(alone.rmd / x) + " in " + Y;
      } else {
        t += "none until age " + std::to_string(age) + " in " + std::to_string(int64_t(p.birth_year) + age);
      }
    }
    out.push_back(t + ".");
  }

  if (base.pension - alone.pension >= 1) {
    const std::string a = report::money(alone.pension / x), b = report::money(base.pension / x);
    if (pension_share) {
      out.push_back("Claim the survivor annuity from " + dp + " pension: pensions of " + a + " a year in " + Y +
                    ", against " + b + " with both alive.");
    } else {
      out.push_back("No survivor share: " + dp + " pension stops, and pensions fall from " + b + " to " + a +
                    " a year in " + Y + ".");
    }
  }

  {
    const double q = std::round(alone.fed / x / 4);
    std::string t = "File single from " + Y + " (the year of " + dp + " death is still a joint return): " + Y +
                    "'s taxes come to " + report::money(taxes_of(alone) / x) + " against " +
                    report::money(taxes_of(base) / x) + " on the plan with both alive";
    if (q >= 1) t += "; set withholding or estimated payments to about " + report::money(q) + " of federal tax a quarter";
    out.push_back(t + ".");
  }

  if (on_medicare(sim, alone.year + 2, d)) {
    const int tier = tier_of(sim, alone, d);
    const law::Law& later = sim.law_at(int(alone.t) + 2);
    const std::string single = report::money(later.irmaa_thr[law::kSingle][0] / x);
    const std::string joint = report::money(later.irmaa_thr[law::kJoint][0] / x);
    const std::string magi = report::money(alone.magi / x);
    if (tier > 0) {
      out.push_back(Y + "'s MAGI of " + magi + " is over " + single +
                    ", the first Medicare surcharge line for a single filer (it was " + joint +
                    " filing jointly): the " + std::to_string(alone.year + 2) + " premiums carry surcharge tier " +
                    std::to_string(tier) + ".");
    } else {
      out.push_back("Keep " + Y + "'s MAGI under " + single +
                    ", the first Medicare surcharge line for a single filer (it was " + joint +
                    " filing jointly); the plan's MAGI is " + magi + ".");
    }
  }

  if (out.size() > 3) out.resize(3);
  return out;
}

}  // namespace

json::Node playbook_answer(const model::Household& cleaned, const sim::Plan& plan) {
  sim::Sim sim(cleaned);
  const Deaths D = sim.base_deaths();
  std::vector<YearOut> R;
  std::vector<sim::St> RS;
  sim.run(plan, D, &R, &RS);
  const auto nm = report::names(cleaned.people);
  const double wa = cleaned.opts.widow_age;
  const int widow_age = std::isfinite(wa) ? int(std::floor(wa)) : 0;

  json::Node list = json::Node::array();
  bool offered = false;
  for (int k = 0; k < std::min(sim.people, 2); ++k) {
    const auto ws = sim.widow_scen(k);
    if (!ws) continue;
    offered = true;
    const int o = 1 - k;
    const int32_t death = (*ws)[size_t(k)];
    const int64_t t1 = int64_t(death) + 1 - sim.start_year;
    std::vector<YearOut> W;
    sim.run(plan, *ws, &W);
    // The survivor must live into the year after the death for a year alone.
    if (t1 < 1 || t1 >= int64_t(W.size()) || t1 >= int64_t(R.size()) || !W[size_t(t1)].alive[size_t(o)]) continue;
    const YearOut& base = R[size_t(t1)];
    const YearOut& alone = W[size_t(t1)];
    const double x = safe_idx(alone.idx);

    // The year of the death is the same in both runs, so what the deceased
    // holds at the start of the next year with both alive is what rolls over.
    const double rollover = RS[size_t(t1)].pretax[size_t(k)] / x;
    const double roth_rollover = RS[size_t(t1)].roth[size_t(k)] / x;

    // Which record the benefit kept comes from: more than the survivor's own
    // (with any spousal top-up) means the deceased's.
    const double own = base.ss_each[size_t(o)], kept = alone.ss_each[size_t(o)];
    const char* benefit = kept > own + 1 ? "survivor" : kept > 0 ? "own" : "none";

    // Survivor shares of the deceased's pensions, in household order.
    std::vector<double> shares;
    bool any_share = false;
    for (const model::Pension& pn : cleaned.pensions) {
      const size_t owner = std::min<size_t>(size_t(sim.people - 1), pn.owner);
      if (owner != size_t(k)) continue;
      shares.push_back(pn.survivor);
      if (pn.survivor > 0) any_share = true;
    }

    json::Node acts = json::Node::array();
    for (std::string& a : actions(sim, base, alone, *ws, nm[size_t(k)], nm[size_t(o)], o, benefit, rollover,
                                  roth_rollover, any_share))
      acts.push(std::move(a));

    json::Node e = json::Node::object();
    e.set("who", k == 0 ? "a" : "b")
        .set("person", k)
        .set("name", nm[size_t(k)])
        .set("survivor", nm[size_t(o)])
        .set("death_year", int(death))
        .set("year", int(alone.year))
        .set("age", int(alone.age[size_t(o)]))
        .set("base", side_json(sim, base, D))
        .set("alone", side_json(sim, alone, *ws))
        .set("tax_change", (taxes_of(alone) - taxes_of(base)) / x)
        .set("rollover", rollover)
        .set("roth_rollover", roth_rollover)
        .set("benefit", benefit)
        .set("ss_month", alone.ss / 12 / x)
        .set("pension_shares", json::Node::nums(shares))
        .set("rmd_age", sim.rmd_age[size_t(o)])
        .set("actions", std::move(acts));
    list.push(std::move(e));
  }

  std::string note;
  if (sim.people < 2) {
    note = "A survivor playbook needs a married couple; this household plans for one person.";
  } else if (list.size() == 0) {
    note = offered ? "Neither spouse would live on alone inside the plan after the other's death at " +
                         std::to_string(widow_age) + "."
                   : "Neither spouse reaches " + std::to_string(widow_age) +
                         " inside the plan before their planned age, so there is no survivor year to show.";
  } else {
    note = "Each survivor's first year alone is set beside the same year of the plan with both alive, in "
           "today's dollars.";
  }

  json::Node n = json::Node::object();
  n.set("widow_age", widow_age).set("survivors", std::move(list)).set("note", note);
  return n;
}

}  // namespace extras
