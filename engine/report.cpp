// The plan report: the `plan` answer built around the optimizer's chosen plan.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "fed.hpp"
#include "opt.hpp"
#include "report.hpp"
#include "states.hpp"

namespace report {

namespace {

using sim::Deaths;
using sim::Plan;
using sim::YearOut;

double or0(double x) { return std::isnan(x) ? 0 : x; }

double taxes_of(const YearOut& y) { return y.fed + y.state_tax + y.local_tax; }

// Divisor of the sums: a missing or vanishing index counts as 1e-9.
double safe_idx(double idx) { return idx > 1e-9 ? idx : 1e-9; }

std::string trim(const std::string& s) {
  const char* ws = " \t\n\r\f\v";
  const size_t a = s.find_first_not_of(ws);
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(ws);
  return s.substr(a, b - a + 1);
}

json::Node pair_node(double a, double b) {
  const double v[2] = {a, b};
  return json::Node::nums(v, 2);
}

}  // namespace

// ---------------------------------------------------------------------------
// Strategies

Strategy strategy(sim::Sim& sim, std::string key, std::string name, const Plan& plan, const Deaths& d) {
  Strategy s;
  s.key = std::move(key);
  s.name = std::move(name);
  const sim::Outcome o = sim.run(plan, d, &s.years);
  s.value = o.value;
  s.blend = o.value;
  s.shortfall = o.shortfall;
  s.first_short = o.first_short;
  s.end = {o.end_pretax, o.end_roth, o.end_taxable, o.end_cash};
  // The outcome's end balances are already in today's dollars, hence index 1.
  s.heirs_tax = o.end_pretax - sim.heirs_keep(o.end_pretax, 1);
  for (const YearOut& y : s.years) {
    const double x = safe_idx(y.idx);
    s.taxes += taxes_of(y) / x;
    s.irmaa += y.irmaa / x;
    s.aca += (y.aca_premium - y.aca_credit) / x;
    s.converted += y.convert / x;
  }
  return s;
}

json::Node strategy_json(const Strategy& s) {
  const size_t n = s.years.size();
  std::vector<double> pretax(n), roth(n), taxable(n), cash(n), taxes(n), medicare(n),
      convert(n), magi(n), income(n), shortfall(n);
  for (size_t i = 0; i < n; ++i) {
    const YearOut& y = s.years[i];
    const double x = y.idx;
    pretax[i] = y.end_pretax / x;
    roth[i] = y.end_roth / x;
    taxable[i] = y.end_taxable / x;
    cash[i] = y.end_cash / x;
    taxes[i] = taxes_of(y) / x;
    medicare[i] = (y.medicare + y.irmaa) / x;
    convert[i] = y.convert / x;
    magi[i] = y.magi / x;
    income[i] = (y.ss + y.pension + y.wages + y.rmd + y.withdraw) / x;
    shortfall[i] = y.shortfall / x;
  }
  // Years and ages are whole numbers: write them as integers.
  json::Node years = json::Node::array(), ages = json::Node::array();
  for (const YearOut& y : s.years) {
    years.push(int(y.year));
    ages.push(int(y.age[0]));
  }
  json::Node series = json::Node::object();
  series.set("year", std::move(years))
      .set("age", std::move(ages))
      .set("pretax", json::Node::nums(pretax))
      .set("roth", json::Node::nums(roth))
      .set("taxable", json::Node::nums(taxable))
      .set("cash", json::Node::nums(cash))
      .set("taxes", json::Node::nums(taxes))
      .set("medicare", json::Node::nums(medicare))
      .set("convert", json::Node::nums(convert))
      .set("magi", json::Node::nums(magi))
      .set("income", json::Node::nums(income))
      .set("shortfall", json::Node::nums(shortfall));
  json::Node n_ = json::Node::object();
  n_.set("key", s.key)
      .set("name", s.name)
      .set("value", s.value)
      .set("blend", s.blend)
      .set("delta", s.delta)
      .set("taxes", s.taxes)
      .set("irmaa", s.irmaa)
      .set("aca", s.aca)
      .set("heirs_tax", s.heirs_tax)
      .set("converted", s.converted)
      .set("shortfall", s.shortfall)
      .set("first_short", int(s.first_short))
      .set("end", json::Node::nums(s.end))
      .set("series", std::move(series));
  return n_;
}

std::array<std::string, 2> names(const std::vector<model::Person>& people) {
  std::array<std::string, 2> out{"You", "Your spouse"};
  for (size_t i = 0; i < 2 && i < people.size(); ++i) {
    std::string t = trim(people[i].name);
    if (!t.empty()) out[i] = std::move(t);
  }
  return out;
}

sim::Deaths scen_for(const sim::Sim& sim, sim::Who who) {
  if (sim.people == 0) return sim.base_deaths();
  return sim.deaths_for(who);
}

// ---------------------------------------------------------------------------
// This year's actions

int medicare_tier(double magi, const std::array<double, 5>& thr) {
  if (magi >= thr[4]) return 5;
  for (int k = 3; k >= 0; --k)
    if (magi > thr[size_t(k)]) return k + 1;
  return 0;
}

int full_retirement_months(int32_t birth_year) {
  // Social Security Act 216(l): 66 for those born up to 1954, two months more
  // for each year after, 67 from 1960.
  if (birth_year <= 1954) return 792;
  if (birth_year >= 1960) return 804;
  return 792 + 2 * int(birth_year - 1954);
}

double benefit_factor(int months, int fra) {
  if (months >= fra) return 1 + (months - fra) * (2.0 / 300.0);  // 2/3% a month of delay
  const int d = fra - months;
  if (d <= 36) return 1 - 5.0 * d / 900;                          // 5/9% a month, first 36
  return 0.8 - 5.0 * (d - 36) / 1200;                             // 5/12% a month beyond
}

Action action(const sim::Sim& sim, const YearOut& y0, const Plan& p, const Deaths& d) {
  Action a;
  a.year = y0.year;
  a.convert = y0.convert;
  a.convert_each = y0.conv_each;
  a.withdraw = y0.withdraw;
  a.rmd = y0.rmd;
  a.qcd = y0.qcd;
  a.sell = y0.sold;
  a.gains = y0.gains;
  a.harvest = y0.harvest;
  a.fed = y0.fed;
  a.state = y0.state_tax + y0.local_tax;
  a.total_tax = a.fed + a.state;
  a.magi = y0.magi;
  a.medicare_year = y0.year + 2;

  // The MAGI of a year sets the Medicare surcharge two years later
  // (42 CFR 418.115), so the tier lines are those of the law two years on.
  const law::Law& later = sim.law_at(2);
  const auto& thr = later.irmaa_thr[y0.joint ? 1 : 0];
  const int n = std::min(sim.people, 2);
  for (int k = 0; k < n; ++k) {
    const double birth = sim.birth[size_t(k)];
    if (a.medicare_year <= d[size_t(k)] && a.medicare_year + 1 - birth > 65) a.medicare_on = true;
  }
  const double m = y0.magi;
  if (a.medicare_on) {
    a.medicare_tier = medicare_tier(m, thr);
    a.medicare_room = a.medicare_tier == 5 ? 0 : std::max(0.0, or0(thr[size_t(a.medicare_tier)] - m));
  } else {
    a.medicare_tier = 0;
    a.medicare_room = std::max(0.0, or0(thr[0] - m));
  }

  const auto nm = names(sim.household.people);
  for (int k = 0; k < n; ++k) {
    const model::Person& person = sim.household.people[size_t(k)];
    if (!(person.pia > 0) && !(person.ss_now > 0)) continue;
    const double birth = sim.birth[size_t(k)];
    const uint32_t c = person.claim != 0 ? person.claim : p.claim[size_t(k)];
    const double t = std::max(double(sim.start_year), birth + c / 12.0);
    ClaimNote cn;
    cn.name = nm[size_t(k)];
    cn.year = int32_t(std::floor(t));
    cn.months = uint32_t(std::clamp(std::round((t - birth) * 12), 744.0, 840.0));
    cn.already = person.ss_now > 0;
    cn.monthly = cn.already ? person.ss_now
                            : person.pia * benefit_factor(int(cn.months), full_retirement_months(person.birth_year));
    a.claims.push_back(std::move(cn));
  }
  return a;
}

json::Node action_json(const Action& a) {
  json::Node claims = json::Node::array();
  for (const ClaimNote& c : a.claims) {
    json::Node n = json::Node::object();
    n.set("name", c.name).set("months", c.months).set("year", int(c.year)).set("monthly", c.monthly).set("already", c.already);
    claims.push(std::move(n));
  }
  json::Node n = json::Node::object();
  n.set("year", int(a.year))
      .set("convert", a.convert)
      .set("convert_each", pair_node(a.convert_each[0], a.convert_each[1]))
      .set("withdraw", a.withdraw)
      .set("rmd", a.rmd)
      .set("qcd", a.qcd)
      .set("sell", a.sell)
      .set("gains", a.gains)
      .set("harvest", a.harvest)
      .set("fed", a.fed)
      .set("state", a.state)
      .set("total_tax", a.total_tax)
      .set("magi", a.magi)
      .set("medicare_year", int(a.medicare_year))
      .set("medicare_on", a.medicare_on)
      .set("medicare_tier", a.medicare_tier)
      .set("medicare_room", a.medicare_room)
      .set("claims", std::move(claims));
  return n;
}

// ---------------------------------------------------------------------------
// Safe harbor

namespace {

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int month_days(int64_t y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// Day of the week, 0 = Sunday (Sakamoto's method, Gregorian calendar).
int weekday(int64_t y, int m, int d) {
  static const int kT[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  const int64_t w = (y + y / 4 - y / 100 + y / 400 + kT[m - 1] + d) % 7;
  return int(w < 0 ? w + 7 : w);
}

// The day of month of the n-th `wd` of a month (n = -1: the last one).
int nth_weekday(int64_t y, int m, int wd, int n) {
  if (n < 0) {
    const int last = month_days(y, m);
    return last - (weekday(y, m, last) - wd + 7) % 7;
  }
  return 1 + (wd - weekday(y, m, 1) + 7) % 7 + 7 * (n - 1);
}

// A fixed-date holiday is observed on the Friday before when it falls on a
// Saturday and on the Monday after when it falls on a Sunday (5 U.S.C. 6103(b),
// Executive Order 11582; D.C. Code 28-2701 for the District's own holidays).
bool observed_on(int64_t y, int m, int d, int hm, int hd) {
  const int w = weekday(y, hm, hd);
  int om = hm, od = hd;
  if (w == 6) {
    od = hd - 1;
    if (od < 1) return false;  // January 1 on a Saturday: observed the year before
  } else if (w == 0) {
    od = hd + 1;
  }
  return m == om && d == od;
}

// The legal holidays of the District of Columbia: the federal holidays of
// 5 U.S.C. 6103(a) and DC Emancipation Day, April 16 (D.C. Code 1-612.02),
// each on its observed day.
bool dc_holiday(int64_t y, int m, int d) {
  static const int kFixed[][2] = {{1, 1}, {4, 16}, {6, 19}, {7, 4}, {11, 11}, {12, 25}};
  for (const auto& f : kFixed)
    if (observed_on(y, m, d, f[0], f[1])) return true;
  // December 31 is observed for a New Year's Day that falls on a Saturday.
  if (m == 12 && d == 31 && weekday(y + 1, 1, 1) == 6) return true;
  switch (m) {
    case 1: return d == nth_weekday(y, 1, 1, 3);    // Birthday of Martin Luther King, Jr.
    case 2: return d == nth_weekday(y, 2, 1, 3);    // Washington's Birthday
    case 5: return d == nth_weekday(y, 5, 1, -1);   // Memorial Day
    case 9: return d == nth_weekday(y, 9, 1, 1);    // Labor Day
    case 10: return d == nth_weekday(y, 10, 1, 2);  // Columbus Day
    case 11: return d == nth_weekday(y, 11, 4, 4);  // Thanksgiving Day
    default: return false;
  }
}

}  // namespace

double taxable_inherited(const model::Household& h, const YearOut& y, bool first_year) {
  double t = 0;
  const size_t n = std::min(h.inherited.size(), y.inherited_each.size());
  for (size_t k = 0; k < n; ++k) {
    if (h.inherited[k].roth || !(y.inherited_each[k] > 0)) continue;
    const double taken = first_year && h.inherited[k].taken > 0 ? h.inherited[k].taken : 0;
    t += std::max(0.0, y.inherited_each[k] - taken);
  }
  return t;
}

std::string due_date(int32_t year, int month, int day) {
  int64_t y = year;
  int m = month < 1 ? 1 : month > 12 ? 12 : month;
  int d = day < 1 ? 1 : day > month_days(y, m) ? month_days(y, m) : day;
  for (;;) {
    const int w = weekday(y, m, d);
    if (w != 0 && w != 6 && !dc_holiday(y, m, d)) break;
    if (++d > month_days(y, m)) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  return std::string(kMonthNames[m - 1]) + " " + std::to_string(d) + ", " + std::to_string(y);
}

Harbor harbor(int32_t year, double fed_tax, const model::Prior& prior, double take) {
  // IRC 6654(d)(1)(B)-(C): no underpayment penalty when this year's payments
  // reach the smaller of 90% of this year's tax and 100% of last year's tax
  // (110% when last year's AGI was over $150,000), provided last year's
  // return is on file; otherwise 90% of this year's tax.
  const double T = fed_tax, T90 = 0.9 * T;
  const double L = prior.tax1, A = prior.agi1, W = prior.paid;
  Harbor h;
  h.year = year;
  h.prior_tax = L;
  h.prior_agi = A;
  h.paid = W;
  h.known_prior = L > 0;
  const std::string smaller = "% of last year's tax, the smaller of the two safe amounts";
  double S = T90;
  if (L > 0) {
    if (A > 150000 && 1.1 * L < T90) {
      S = 1.1 * L;
      h.rule = "110" + smaller;
    } else if (!(A > 150000) && L < T90) {
      S = L;
      h.rule = "100" + smaller;
    } else {
      h.rule = "90% of this year's tax, the smaller of the two safe amounts";
    }
  } else {
    h.rule = "90% of this year's tax; last year's return may allow a smaller amount: 100% of last year's tax, "
             "or 110% when last year's AGI was over $150,000 (IRC 6654(d)(1)(C))";
  }
  h.required = law::round_dollars(S);
  const double N = law::round_dollars(std::max(0.0, or0(h.required - W)));

  // Form 1040-ES: four equal installments; the last one takes the cents.
  // Each due date moves past weekends and holidays (IRC 7503).
  if (N > 0) {
    const double q = law::round_dollars(N * 0.25);
    h.quarters = {{due_date(year, 4, 15), q},
                  {due_date(year, 6, 15), q},
                  {due_date(year, 9, 15), q},
                  {due_date(year + 1, 1, 15), N - 3 * q}};
  }
  // IRC 6654(e)(1): no penalty when the tax shown less what was withheld or
  // paid is under $1,000.
  h.no_penalty = (T - W) < 1000;
  h.still_needed = h.no_penalty ? 0 : N;
  h.withhold = h.still_needed;
  h.tax = law::round_dollars(T);

  // Form W-4R takes a whole percent of the distribution: the smallest that
  // covers what is still needed, and the dollars it actually withholds. The
  // rest goes in as estimated payments.
  const double tk = std::isfinite(take) && take >= 1 ? take : 0;
  if (h.still_needed >= 1 && tk >= 1) {
    const double pct = std::ceil(100 * h.still_needed / tk - 1e-9);
    h.w4r_percent = int(std::min(100.0, std::max(1.0, pct)));
    h.w4r = h.w4r_percent == 100 ? law::round_dollars(tk) : law::round_dollars(tk * h.w4r_percent / 100);
  }
  h.estimated = std::max(0.0, h.still_needed - h.w4r);
  // What is owed or refunded at filing when exactly these payments are made
  // (nothing more once no penalty applies).
  h.total_paid = law::round_dollars(or0(W) + h.w4r + h.estimated);
  h.at_filing = law::round_dollars(std::max(0.0, or0(T) - h.total_paid));
  h.refund = law::round_dollars(std::max(0.0, h.total_paid - or0(T)));
  return h;
}

json::Node harbor_json(const Harbor& h) {
  json::Node q = json::Node::array();
  for (const Quarter& x : h.quarters) {
    json::Node n = json::Node::object();
    n.set("due", x.due).set("amount", x.amount);
    q.push(std::move(n));
  }
  json::Node n = json::Node::object();
  n.set("year", int(h.year))
      .set("tax", h.tax)
      .set("prior_tax", h.prior_tax)
      .set("prior_agi", h.prior_agi)
      .set("required", h.required)
      .set("rule", h.rule)
      .set("paid", h.paid)
      .set("still_needed", h.still_needed)
      .set("no_penalty", h.no_penalty)
      .set("withhold", h.withhold)
      .set("quarters", std::move(q))
      .set("w4r_percent", h.w4r_percent)
      .set("w4r", h.w4r)
      .set("estimated", h.estimated)
      .set("total_paid", h.total_paid)
      .set("at_filing", h.at_filing)
      .set("refund", h.refund)
      .set("known_prior", h.known_prior);
  return n;
}

// ---------------------------------------------------------------------------
// Notes

std::vector<std::string> notes(const model::Household& h, int state_index, int32_t first_year) {
  std::vector<std::string> out;
  const int si = state_index >= 0 && state_index < states::kCount ? state_index : states::kFlorida;
  const states::Info& info = states::kInfo[size_t(si)];
  if (h.state_override.on) {
    // The rate as a percentage with two decimals, e.g. 0.045 -> "4.50".
    const double r = h.state_override.rate;
    const long long c = std::isfinite(r) ? std::llround(std::fabs(r) * 10000) : 0;
    std::string pct = (r < 0 && c != 0 ? "-" : "") + std::to_string(c / 100) + ".";
    const long long frac = c % 100;
    pct += char('0' + frac / 10);
    pct += char('0' + frac % 10);
    out.push_back(std::string(info.name) + ": the flat rate entered (" + pct +
                  "%) is used instead of the modeled state rules.");
  } else {
    out.push_back(std::string(info.name) + ": " + std::string(info.note));
  }
  // What cleaning repaired or left out, so no account or year changes
  // without a word.
  for (const std::string& c : h.cleaning_notes) out.push_back(c);
  // 42 CFR 418.115: the Medicare surcharge of year Y is set by the MAGI of
  // year Y - 2.
  if (h.prior.magi1 == 0 && h.prior.magi2 == 0) {
    const std::string y = std::to_string(first_year), y1 = std::to_string(int64_t(first_year) + 1);
    const std::string y2 = std::to_string(int64_t(first_year) - 2), y3 = std::to_string(int64_t(first_year) - 1);
    out.push_back("Medicare premiums for " + y + " and " + y1 + " are set by the " + y2 + " and " + y3 +
                  " returns, which are not entered yet, so they are assumed to be under the first surcharge "
                  "tier. Adding last year's Form 1040 checks it.");
  }
  return out;
}

// ---------------------------------------------------------------------------
// The plan report

namespace {

// The plan answer for the optimizer's choice `chosen` on `sim`.
json::Node answer(const model::Household& cleaned, sim::Sim& sim, const opt::Result& chosen,
                  bool resumed = false) {
  // 1. Set up: the simulation's scenarios and the optimizer's choice.
  const std::vector<sim::Scenario> scen = sim.scenarios();
  const Plan& P = chosen.plan;

  // 2. Death years of the base scenario.
  const Deaths D = sim.base_deaths();

  // 3. Main run.
  std::vector<YearOut> R;
  const sim::Outcome out = sim.run(P, D, &R);

  // 4. Verification on a simulation built from scratch, with every year's
  //    Form 1040 line 24 recomputed from the year's inputs.
  double rerun = 0, max_diff = 0;
  {
    sim::Sim fresh(cleaned);
    rerun = fresh.run(P, D).value;
  }
  for (const YearOut& y : R) {
    const fed::Return fr = fed::compute(y.fed_in, sim.law_at(int(y.t)));
    const double diff = std::fabs(fr.l24 - y.fed);
    if (!std::isnan(diff)) max_diff = std::max(max_diff, diff);
  }
  const bool verify_ok = max_diff < 1 && std::fabs(rerun - out.value) < 1;

  // 5. Strategies: the chosen plan, then the optimizer's standard plans.
  std::vector<Strategy> strategies;
  strategies.push_back(strategy(sim, "best", "Your optimized plan", P, D));
  for (const opt::Named& n : chosen.named) strategies.push_back(strategy(sim, n.key, n.name, n.plan, D));
  std::vector<const Plan*> plans{&P};
  for (const opt::Named& n : chosen.named) plans.push_back(&n.plan);
  for (Strategy& s : strategies) s.delta = strategies[0].value - s.value;
  if (scen.size() >= 2) {
    // What the heirs would keep at the later death of each scenario, weighted.
    for (size_t k = 0; k < strategies.size(); ++k) {
      double b = 0;
      for (const sim::Scenario& sc : scen) b += sc.weight * sim.run(*plans[k], sc.deaths).value;
      strategies[k].blend = b;
    }
  }

  // 6. Survivor strategies: the chosen plan with one person dying early,
  //    against required withdrawals only under the same deaths.
  const auto nm = names(cleaned.people);
  std::vector<Strategy> widow;
  for (int i = 0; i < std::min(sim.people, 2); ++i) {
    const auto ws = sim.widow_scen(i);
    if (!ws) continue;
    const double wa = cleaned.opts.widow_age;
    const long long age = std::isfinite(wa) ? (long long)std::floor(wa) : 0;
    const std::string& who = nm[size_t(i)];
    Strategy s = strategy(sim, "widow" + std::to_string(i),
                          who + (who == "You" ? " pass at " : " passes at ") + std::to_string(age), P, *ws);
    const Plan& nothing = chosen.named.empty() ? P : chosen.named[0].plan;
    s.delta = s.value - sim.run(nothing, *ws).value;
    widow.push_back(std::move(s));
  }

  // 7. The first year's next-dollar map.
  json::Node map = opt::map_answer(sim, P, 0, sim::Who::Both);
  const double later_rate = map["later_rate"].num();

  // 8. This year's actions; 9. the safe harbor.
  const YearOut y0 = R.empty() ? YearOut{} : R.front();
  const Action act = action(sim, y0, P, D);
  const Harbor hb = harbor(sim.start_year, y0.fed, cleaned.prior, taxable_inherited(cleaned, y0, true));

  // 10. The inherited report.
  const std::optional<Inherited> inh = inherited_report(sim, P, D, R, out);

  // 12. Summary.
  const Strategy& best = strategies[0];
  json::Node summary = json::Node::object();
  {
    const double nothing_value = strategies.size() > 1 ? strategies[1].value : best.value;
    std::string best_fill;
    double vs_best_fill = 0;
    size_t pick = 0;
    for (size_t k = 2; k < strategies.size(); ++k)
      if (pick == 0 || strategies[k].value >= strategies[pick].value) pick = k;
    if (pick != 0) {
      best_fill = strategies[pick].name;
      vs_best_fill = out.value - strategies[pick].value;
    }
    const Strategy& nothing = strategies.size() > 1 ? strategies[1] : best;
    summary.set("take_home", cleaned.spend_month)
        .set("safe", out.shortfall < 1)
        .set("runs_out", int(out.first_short))
        .set("value", out.value)
        .set("vs_nothing", out.value - nothing_value)
        .set("vs_best_fill", vs_best_fill)
        .set("best_fill", best_fill)
        .set("lifetime_tax", best.taxes + best.irmaa)
        .set("tax_saved", (nothing.taxes + nothing.irmaa + nothing.heirs_tax) - (best.taxes + best.irmaa + best.heirs_tax))
        .set("later_rate", later_rate)
        .set("converted", best.converted);
  }

  // 13. Notes; 14. flags.
  const int si = sim.state_of_year.empty() ? states::kFlorida : sim.state_of_year[0];
  json::Node note_list = json::Node::array();
  for (std::string& s : notes(cleaned, si, sim.start_year)) note_list.push(std::move(s));
  const bool exact = si >= 0 && si < states::kCount && states::kInfo[size_t(si)].exact;

  json::Node years = json::Node::array();
  for (const YearOut& y : R) years.push(sim::year_json(y));
  json::Node strat = json::Node::array();
  for (const Strategy& s : strategies) strat.push(strategy_json(s));
  json::Node wid = json::Node::array();
  for (const Strategy& s : widow) wid.push(strategy_json(s));
  json::Node verify = json::Node::object();
  verify.set("optimizer", out.value).set("rerun", rerun).set("years", R.size()).set("max_diff", max_diff).set("ok", verify_ok);
  json::Node name_list = json::Node::array();
  name_list.push(nm[0]).push(nm[1]);

  // How the plan was chosen (below); a resumed start's answer holds the plan
  // its search chose too, for a third round to continue exactly.
  json::Node search = json::Node::object()
                          .set("start", chosen.start)
                          .set("score", chosen.start_score)
                          .set("starts", chosen.starts);
  if (resumed) search.set("plan", sim::plan_json(chosen.searched));
  json::Node n = json::Node::object();
  n.set("plan", sim::plan_json(P))
      .set("inherited", inh ? inherited_json(*inh) : json::Node())
      // The adviser-fee comparison belongs to a sibling planner; this one
      // shows no adviser report.
      .set("advisor", json::Node())
      .set("years", std::move(years))
      .set("outcome", sim::outcome_json(out))
      .set("summary", std::move(summary))
      .set("action", action_json(act))
      .set("harbor", harbor_json(hb))
      .set("strategies", std::move(strat))
      .set("widow", std::move(wid))
      .set("map", std::move(map))
      .set("notes", std::move(note_list))
      .set("cleaning_notes", [&] {
        json::Node n = json::Node::array();
        for (const std::string& c : cleaned.cleaning_notes) n.push(c);
        return n;
      }())
      .set("names", std::move(name_list))
      .set("verify", std::move(verify))
      .set("state_exact", exact && !cleaned.state_override.on)
      .set("state_override", cleaned.state_override.on)
      .set("steps", sim.steps)
      // How the plan was chosen: the winning start, the exact score it was
      // chosen by and the number of starts; of several parts' answers the one
      // with the highest score (ties: the lowest start) is the whole search's.
      .set("search", std::move(search));
  return n;
}

}  // namespace

json::Node plan(const model::Household& cleaned, const sim::Plan* warm, const opt::Effort& effort, opt::Part part) {
  sim::Sim sim(cleaned);
  const opt::Result chosen = opt::optimize(sim, warm, effort, part);
  return answer(cleaned, sim, chosen);
}

json::Node plan(const model::Household& cleaned, const sim::Plan* warm, uint64_t budget, int iterations) {
  opt::Effort e;
  e.budget = budget;
  e.iterations = iterations;
  e.use_warm = warm != nullptr;
  return plan(cleaned, warm, e, {});
}

json::Node plan_answer(const model::Household& cleaned, const sim::Plan* warm, std::string_view effort,
                       opt::Part part, const opt::Searched* resume, const opt::Searched* cut_of, int round,
                       int switch_rank) {
  const opt::Effort e = opt::plan_effort(effort);
  if (cut_of && !resume)
    return json::Node::object().set("error", "Couldn't read the input: `cut_of` goes with `resume`");
  if (round != 2 && !resume)
    return json::Node::object().set("error", "Couldn't read the input: `round` goes with `resume`");
  if (round == 3 && e.third == 0)
    return json::Node::object().set("error", "Couldn't read the input: `round` 3 goes with a full or deep search");
  if (switch_rank != 0 && round != 3)
    return json::Node::object().set("error", "Couldn't read the input: `switch` goes with `round` 3");
  if (resume) {
    sim::Sim sim(cleaned);
    const std::optional<opt::Result> chosen =
        e.continued > 0 ? opt::continue_start(sim, e, *resume, cut_of, round, switch_rank) : std::nullopt;
    if (!chosen && switch_rank > opt::third_switches(e))
      return json::Node::object().set("error",
                                      "Couldn't read the input: `switch` is more than the household's other settings "
                                      "of the brokerage switches to try (the first round's `switches`)");
    if (!chosen)
      return json::Node::object().set(
          "error", cut_of ? "Couldn't read the input: `resume` and `cut_of` must each name one of the household's "
                            "starts of a quick, full or deep search"
                          : "Couldn't read the input: `resume` must name one of the household's starts of a quick, "
                            "full or deep search");
    return answer(cleaned, sim, *chosen, true);
  }
  if (e.continued == 0 || part.of <= 1 || (warm && e.use_warm)) return plan(cleaned, warm, e, part);
  // The first round of a search in two rounds: this part's starts, each
  // with its plan and score, for the page to choose which to continue.
  sim::Sim sim(cleaned);
  json::Node list = json::Node::array();
  for (const opt::Searched& x : opt::first_round(sim, e, part))
    list.push(json::Node::object().set("start", x.start).set("score", x.score).set("plan", sim::plan_json(x.plan)));
  return json::Node::object()
      .set("searched", std::move(list))
      .set("continued", e.continued)
      .set("third", e.third > 0 ? opt::kThirdBest : 0)
      .set("switches", opt::third_switches(e))
      .set("steps", sim.steps);
}

}  // namespace report
