// The year-by-year simulation: construction, one simulated year, guards, runs
// and outcomes.
#include "sim.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <tuple>
#include <type_traits>

namespace sim {

namespace {

// max(x, 0) with a non-number counting as 0.
inline double pos(double x) { return x > 0 ? x : 0; }
// clamp to [0, 1], a non-number counting as 0.
inline double unit(double x) { return x > 0 ? (x < 1 ? x : 1) : 0; }
// clamp to [lo, hi], a non-number counting as lo.
inline double clampd(double x, double lo, double hi) { return x > lo ? (x < hi ? x : hi) : lo; }
inline double finite_or0(double x) { return std::isfinite(x) ? x : 0; }

// Whole-number power by repeated multiplication (no pow: the engine gives the
// same bits natively and in the WebAssembly image).
double powi(double b, int n) {
  double r = 1;
  for (int k = 0; k < n; ++k) r *= b;
  return r;
}

double at(const std::vector<double>& v, int t) { return t >= 0 && t < int(v.size()) ? v[t] : 0; }

// Social Security full retirement age in months by year of birth (42 U.S.C.
// 416(l)): 66 through 1954, two months more per year to 67 for 1960 and later.
int fra_of(int32_t by) {
  if (by <= 1954) return 792;
  if (by >= 1960) return 804;
  return 792 + 2 * (by - 1954);
}

// Age at which a person's own required distributions start (IRC 401(a)(9)(C)
// as amended by SECURE 2.0 sec. 107): 72 before 1951, 73 for 1951-1959, 75 from
// 1960.
int rmd_age_of(int32_t by) {
  if (by < 1951) return 72;
  if (by < 1960) return 73;
  return 75;
}

// Treas. Reg. 1.401(a)(9)-9(b) (T.D. 9930, for distribution years from 2022):
// Single Life Table, ages 0 to 120; the last entry serves 120 and older.
constexpr std::array<double, 121> kSingleLife = {
    84.6, 83.7, 82.8, 81.8, 80.8, 79.8, 78.8, 77.9, 76.9, 75.9,  // 0
    74.9, 73.9, 72.9, 71.9, 70.9, 69.9, 69.0, 68.0, 67.0, 66.0,  // 10
    65.0, 64.1, 63.1, 62.1, 61.1, 60.2, 59.2, 58.2, 57.3, 56.3,  // 20
    55.3, 54.4, 53.4, 52.5, 51.5, 50.5, 49.6, 48.6, 47.7, 46.7,  // 30
    45.7, 44.8, 43.8, 42.9, 41.9, 41.0, 40.0, 39.0, 38.1, 37.1,  // 40
    36.2, 35.3, 34.3, 33.4, 32.5, 31.6, 30.6, 29.8, 28.9, 28.0,  // 50
    27.1, 26.2, 25.4, 24.5, 23.7, 22.9, 22.0, 21.2, 20.4, 19.6,  // 60
    18.8, 18.0, 17.2, 16.4, 15.6, 14.8, 14.1, 13.3, 12.6, 11.9,  // 70
    11.2, 10.5, 9.9,  9.3,  8.7,  8.1,  7.6,  7.1,  6.6,  6.1,   // 80
    5.7,  5.3,  4.9,  4.6,  4.3,  4.0,  3.7,  3.4,  3.2,  3.0,   // 90
    2.8,  2.6,  2.5,  2.3,  2.2,  2.1,  2.1,  2.1,  2.0,  2.0,   // 100
    2.0,  2.0,  2.0,  1.9,  1.9,  1.8,  1.8,  1.6,  1.4,  1.1,   // 110
    1.0};                                                        // 120

// Treas. Reg. 1.401(a)(9)-9(c): Uniform Lifetime Table, ages 70 to 120.
constexpr std::array<double, 51> kUniform = {
    29.1, 28.2, 27.4, 26.5, 25.5, 24.6, 23.7, 22.9, 22.0, 21.1,  // 70
    20.2, 19.4, 18.5, 17.7, 16.8, 16.0, 15.2, 14.4, 13.7, 12.9,  // 80
    12.2, 11.5, 10.8, 10.1, 9.5,  8.9,  8.4,  7.8,  7.3,  6.8,   // 90
    6.4,  6.0,  5.6,  5.2,  4.9,  4.6,  4.3,  4.1,  3.9,  3.7,   // 100
    3.5,  3.4,  3.3,  3.1,  3.0,  2.9,  2.8,  2.7,  2.5,  2.3,   // 110
    2.0};                                                        // 120

// 45 CFR 147.102(d): the federal default standard age curve, ages 40 to 64
// (64 for older). Under 40 it rises linearly from 1.000 at 21 to 1.278 at 40.
constexpr std::array<double, 25> kAgeCurve = {
    1.278, 1.302, 1.325, 1.357, 1.397, 1.444, 1.500, 1.563, 1.635, 1.706, 1.786, 1.865, 1.952,
    2.040, 2.135, 2.230, 2.333, 2.437, 2.548, 2.603, 2.714, 2.810, 2.873, 2.952, 3.000};

double age_curve(int age) {
  if (age >= 64) return kAgeCurve[24];
  if (age >= 40) return kAgeCurve[age - 40];
  return 1 + (std::max(age, 21) - 21) * 0.014631578947368423;
}

// Tolerance for ages compared at a month's middle: sums of twelfths carry
// rounding error of a few ulps.
constexpr double kAgeEps = 1e-9;

// The middle of each month of a year, in years: (j + 0.5) / 12.
constexpr std::array<double, 12> kMidMonth = [] {
  std::array<double, 12> mid{};
  for (int j = 0; j < 12; ++j) mid[size_t(j)] = (j + 0.5) / 12;
  return mid;
}();

// Benchmark silver premium of a 40-year-old, 2026 dollars a month.
constexpr double kBenchmark40 = 625;

// IRC 36B(b)(3)(A) as applied for 2026: the applicable percentage of household
// income expected toward the benchmark plan, by income as a multiple of the
// poverty line (1 <= r <= 4).
double applicable_pct(double r) {
  if (r < 1.33) return 0.021;
  if (r < 1.5) return 0.0314 + (r - 1.33) / 0.17 * 0.0105;
  if (r < 2.0) return 0.0419 + 2 * (r - 1.5) * 0.0241;
  if (r < 2.5) return 0.066 + 2 * (r - 2.0) * 0.0184;
  if (r < 3.0) return 0.0844 + 2 * (r - 2.5) * 0.0152;
  return 0.0996;
}

// 20 CFR 404.410 and 404.313: reduction of 5/9% a month for the first 36
// months before full retirement age and 5/12% beyond; delayed retirement
// credits of 2/3% a month after it.
double own_factor(double m, int F) {
  if (m >= F) return 1 + (m - F) * (2.0 / 300.0);
  const double d = F - m;
  if (d <= 36) return 1 - 5 * d / 900;
  return 0.8 - 5 * (d - 36) / 1200;
}

// 20 CFR 404.410(b): the spousal benefit is reduced 25/36% a month for the
// first 36 months and 5/12% beyond; it earns no delay credits.
double spousal_factor(double m, int F) {
  if (m >= F) return 1;
  const double d = F - m;
  if (d <= 36) return 1 - 25 * d / 3600;
  return 0.75 - 5 * (d - 36) / 1200;
}

double clamp_claim(double c) { return clampd(c, 744, 840); }

int state_index_or_fl(std::string_view code) {
  const int s = states::index_of(code);
  return s < 0 ? states::kFlorida : s;
}

bool is_cliff_state(int s) {
  const std::string_view c = states::kInfo[s].code;
  return c == "NJ" || c == "NM" || c == "RI";
}

// Stable ascending sort of a few indices by key (at most 8, no allocation).
void sort_by(int* order, int n, const double* key) {
  for (int a = 1; a < n; ++a) {
    const int v = order[a];
    int b = a;
    while (b > 0 && key[order[b - 1]] > key[v]) {
      order[b] = order[b - 1];
      --b;
    }
    order[b] = v;
  }
}

// Everything of a year fixed before the spending solve.
struct Ctx {
  int t = 0;
  int32_t Y = 0;
  double i = 1;
  double hx = 1;  // health-cost index
  const law::Law* law = nullptr;
  int st = states::kFlorida;
  bool alive[2] = {false, false};
  bool married = false;
  bool joint = false;
  int J = 0;
  int age[2] = {0, 0};
  double exact[2] = {0, 0};
  int n65 = 0;

  double earned[2] = {0, 0}, pre_def[2] = {0, 0}, roth_def[2] = {0, 0}, hsa_in[2] = {0, 0};
  double fica = 0;
  double ss[2] = {0, 0};
  double pension_in[2] = {0, 0}, pension_tax[2] = {0, 0}, supplements = 0;
  double fed_pension[2] = {0, 0}, own_pension[2] = {0, 0}, other_pension[2] = {0, 0};
  double bailey_pension[2] = {0, 0};
  double pension_gov = 0;
  double net_rent = 0, cash_recv = 0, prop_gain = 0, unrec = 0;
  double yield = 0, muni = 0, ord_div = 0, qual_div = 0, interest = 0;
  double rmd[2] = {0, 0};

  int n_inh = 0;
  double inh_req[3] = {0, 0, 0}, inh_wd[3] = {0, 0, 0}, inh_left[3] = {0, 0, 0};
  bool inh_roth[3] = {false, false, false};
  int inh_ben[3] = {0, 0, 0};
  // Whose the withdrawals are on the state return: the beneficiary's, and
  // after the beneficiary's death the surviving spouse's, who takes the
  // account over as successor beneficiary.
  int inh_holder[3] = {0, 0, 0};
  double inh_total = 0, inh_left_total = 0;
  double inh_taxable[2] = {0, 0};

  double unwound = 0, unwind_st = 0, unwind_lt = 0;
  double giving = 0, qcd[2] = {0, 0};
  double w[2] = {0, 0}, v[2] = {0, 0}, V = 0, Rq = 0, A[2] = {0, 0};
  bool flag[2] = {false, false};
  // Own pre-tax money the 10% additional tax cannot reach this year (457(b),
  // a deceased spouse's money, the employer plan after separation at 55), the
  // 457(b)-side part of it and the employer plan's part.
  double free[2] = {0, 0}, free457[2] = {0, 0}, plan_free[2] = {0, 0};
  double b[2] = {0, 0};

  int tier = 0;
  double medicare_base = 0, surcharges = 0, medicare_years = 0;
  double employer = 0;
  double bench[12] = {};
  double bench_sum = 0;

  int order[8] = {};
  double ratio[8] = {};
  int lot_count = 0;
  // The sale order split at the plan's keep ratio: the lots sold before the
  // rest of the year's pre-tax withdrawals (`low`), then the others (`high`),
  // each in the sale order, with what each lot holds.
  int low[8] = {}, high[8] = {};
  int n_low = 0, n_high = 0;
  double lot_value[8] = {};

  double gap = 0;
  double income_ev = 0, inflow_ev = 0, expense = 0, spending = 0;
  double fed_wages = 0, takehome = 0;
};

static_assert(std::is_trivially_destructible_v<fed::Return>);

// One pass of the spending solve.
struct Pass {
  double surplus = 0, shortfall = 0, spent_w = 0, cash_spent = 0;
  double sold = 0, st_g = 0, lt_g = 0, roth_out = 0;
  double sale[8] = {};
  double extra[2] = {0, 0};
  double inh_last[3] = {0, 0, 0};
  double U = 0, C = 0;
  double conv[2] = {0, 0}, tax_own[2] = {0, 0};
  double penalty = 0;
  fed::Facts ff;
  fed::FixedLines fx;  // the lines of `ff`'s fixed facts, worked out for the year
  fed::Return fr;
  states::Facts sf;
  states::Return sr;
  states::Shorthands sh;  // the state shorthands, prepared on the year's first pass
  bool prepared = false;
  double credit = 0, T = 0;
};

// The facts of both returns that stay the same through the passes of a year,
// written once before the first pass. Every field of both records is written
// either here or on every pass (the lump-sum election stays absent), so the
// pass record is never cleared.
void fixed_facts(const model::Household& h, const St& s, const Ctx& c, Pass& p) {
  const double i = c.i;
  fed::Facts& f = p.ff;
  f.ss_elected.reset();
  f.wages = c.fed_wages;
  // Form 8959 line 1: Medicare wages keep the 401(k) and 457 deferrals; HSA
  // payroll contributions stay out (IRC 3121(a)(5)(G)).
  f.medicare_wages = c.earned[0] + c.earned[1] - c.hsa_in[0] - c.hsa_in[1];
  f.taxable_interest = c.interest;
  f.exempt_interest = c.muni;
  f.ordinary_dividends = c.ord_div;
  f.qualified_dividends = c.qual_div;
  f.pension_gross = c.pension_in[0] + c.pension_in[1];
  f.pension_taxable = c.pension_tax[0] + c.pension_tax[1];
  f.ss_gross = c.ss[0] + c.ss[1];
  f.unrecaptured_1250 = c.unrec;
  f.other_nii = c.net_rent;
  f.st_carry = s.st_carry;
  f.lt_carry = s.lt_carry;
  f.other_income = c.net_rent + i * c.income_ev;
  f.adjustments = 0;
  f.mortgage = i * h.opts.mortgage;
  f.charity = pos(c.giving - c.qcd[0] - c.qcd[1]);
  f.medical = i * h.opts.medical;
  f.n65 = c.n65;
  f.joint = c.joint;
  f.may_itemize = true;
  fed::fixed_lines(f, *c.law, p.fx);

  states::Facts& sf = p.sf;
  for (int k = 0; k < 2; ++k) {
    sf.fed_pension[k] = c.fed_pension[k];
    sf.own_pension[k] = c.own_pension[k];
    sf.other_pension[k] = c.other_pension[k];
    sf.bailey_pension[k] = c.bailey_pension[k];
    sf.age[k] = c.age[k];
    sf.pension[k] = c.pension_tax[k];
    sf.alive[k] = c.alive[k];
  }
  // The age the owner of each beneficiary's taxable inherited accounts has
  // (or would have) this year, where the owner's birth year is given.
  for (int k = 0; k < 2; ++k) sf.owner_age[k] = states::kOwnerAgeUnknown;
  for (int k = 0; k < c.n_inh; ++k) {
    const model::Inherited& a = h.inherited[size_t(k)];
    if (a.roth || a.owner_birth_year <= 0) continue;
    int& oa = sf.owner_age[size_t(c.inh_holder[k])];
    oa = std::min(oa, int(c.Y - a.owner_birth_year));
  }
  sf.idx = i;
  sf.year = c.Y;
  sf.hsa_payroll = c.hsa_in[0] + c.hsa_in[1];
  sf.joint = c.joint;
  p.prepared = false;
}

void solve_pass(const model::Household& h, const St& s, const Ctx& c, double G, double H, double prev_salt,
                Pass& p) {
  // Reset everything but the large return records (overwritten below).
  p.surplus = p.shortfall = p.spent_w = p.cash_spent = 0;
  p.sold = p.st_g = p.lt_g = p.roth_out = 0;
  for (double& x : p.sale) x = 0;
  p.extra[0] = p.extra[1] = 0;
  p.inh_last[0] = p.inh_last[1] = p.inh_last[2] = 0;

  double need = c.gap + G;
  unsigned sold = 0;  // the lots with a sale, one bit each
  if (!(need > 0)) {
    p.surplus = need < 0 ? -need : 0;
  } else {
    // 1. The required part of this year's pre-tax withdrawals.
    double take = std::min(need, c.Rq);
    p.spent_w = take;
    need -= take;
    // 2. Cash.
    take = std::min(need, pos(s.cash));
    p.cash_spent = take;
    need -= take;
    // 3. Lots at or below the keep ratio, in the sale order.
    for (int k = 0; k < c.n_low && need > 0; ++k) {
      const int j = c.low[k];
      take = std::min(need, c.lot_value[j]);
      p.sale[j] = take;
      if (take > 0) sold |= 1u << j;
      need -= take;
    }
    // 4. The rest of this year's pre-tax withdrawals.
    take = std::min(need, pos(c.V - p.spent_w));
    p.spent_w += take;
    need -= take;
    // 5. The remaining lots.
    for (int k = 0; k < c.n_high && need > 0; ++k) {
      const int j = c.high[k];
      take = std::min(need, c.lot_value[j]);
      p.sale[j] = take;
      if (take > 0) sold |= 1u << j;
      need -= take;
    }
    // 6. Extra pre-tax withdrawals, pro rata to what each person has left.
    const double av = c.A[0] + c.A[1];
    if (need > 0 && av > 0) {
      take = std::min(need, av);
      p.extra[0] = take * c.A[0] / av;
      p.extra[1] = take - p.extra[0];
      need -= take;
    }
    // 7. Inherited money as a last resort, pro rata to what each account has left.
    if (need > 0 && c.inh_left_total > 0) {
      take = std::min(need, c.inh_left_total);
      for (int k = 0; k < c.n_inh; ++k) p.inh_last[k] = take * c.inh_left[k] / c.inh_left_total;
      need -= take;
    }
    // 8. Roth.
    const double rt = pos(s.roth[0]) + pos(s.roth[1]);
    if (need > 0 && rt > 0) {
      take = std::min(need, rt);
      p.roth_out = take;
      need -= take;
    }
    // 9. Whatever is still needed is unfunded.
    p.shortfall = pos(need);
  }

  // Realized gains of the lots sold, in the lots' order.
  for (; sold != 0; sold &= sold - 1) {
    const int j = std::countr_zero(sold);
    p.sold += p.sale[j];
    const double g = p.sale[j] * c.ratio[j];
    if (s.lots[j].short_) p.st_g += g;
    else p.lt_g += g;
  }

  // The pre-tax withdrawal not spent: the required part is saved, the rest is
  // converted to Roth.
  p.U = pos(c.Rq - p.spent_w);
  p.C = pos(c.V - p.spent_w - p.U);
  const double spent_share = c.V > 0 ? p.spent_w / c.V : 0;
  double ira_taxable_own = 0, penalty = 0;
  for (int k = 0; k < 2; ++k) {
    p.conv[k] = c.V > 0 ? p.C * c.v[k] / c.V : 0;
    // Form 8606: the basis share of every distribution is tax-free.
    p.tax_own[k] = (1 - c.b[k]) * (c.v[k] + p.extra[k]);
    ira_taxable_own += p.tax_own[k];
    // IRC 72(t): 10% of the taxable part spent before 59½. A conversion is not
    // charged (IRC 408A(d)(3)(A)(ii)), nor the money early_flags found free of
    // it, which is spent first.
    if (c.flag[k]) {
      penalty += 0.1 * (1 - c.b[k]) * pos(c.v[k] * spent_share + p.extra[k] - c.free[k]);
    }
  }
  p.penalty = penalty;

  double inh_gross = c.inh_total, inh_taxable = c.inh_taxable[0] + c.inh_taxable[1];
  double inh_taxable_by[2] = {c.inh_taxable[0], c.inh_taxable[1]};
  for (int k = 0; k < c.n_inh; ++k) {
    inh_gross += p.inh_last[k];
    if (!c.inh_roth[k]) {
      inh_taxable += p.inh_last[k];
      inh_taxable_by[c.inh_holder[k]] += p.inh_last[k];
    }
  }

  const double i = c.i;
  // The facts that change from pass to pass; the rest were written for the
  // year by fixed_facts.
  fed::Facts& f = p.ff;
  f.ira_gross = inh_gross + c.w[0] + c.w[1] + p.extra[0] + p.extra[1];
  f.ira_taxable = inh_taxable + ira_taxable_own;
  f.st_gain = c.unwind_st + p.st_g;
  f.lt_gain = c.unwind_lt + p.lt_g + c.prop_gain + H;
  f.salt_paid = i * h.opts.property_tax + prev_salt;
  f.penalty = penalty;
  // Written in place: the return is about a kilobyte and the solve runs it
  // several times a year. Only the figure lines and the benefits worksheet's
  // lines 5 and 6 are read from it (never a stale worksheet entry).
  fed::compute_pass(f, p.fx, *c.law, p.fr);

  states::Facts& sf = p.sf;
  for (int k = 0; k < 2; ++k) {
    sf.ira[k] = p.tax_own[k] + inh_taxable_by[k];
    sf.conversion[k] = (1 - c.b[k]) * p.conv[k];
    sf.inherited[k] = inh_taxable_by[k];
  }
  states::fill_from_fed(sf, p.fr);
  if (h.state_override.on) {
    const states::FlatRate o{h.state_override.rate, h.state_override.exempt_ss, h.state_override.exempt_ret};
    p.sr = states::flat_override(o, sf);
  } else {
    // The year's fixed shorthands are worked out once; every pass writes the
    // same per-person figures but `ira` and `conversion`.
    if (!p.prepared) {
      states::prepare(sf, p.sh);
      p.prepared = true;
    }
    p.sr = states::state_return(c.st, sf, p.sh);
  }

  p.credit = c.bench_sum > 0 ? premium_credit(c.bench, p.fr.aca_magi, c.law->fpl[c.alive[0] && c.alive[1] ? 1 : 0]) : 0;
  p.T = p.fr.l24 + p.sr.tax + p.sr.local + (c.bench_sum - p.credit);
}

}  // namespace

double single_life(int age) {
  const int a = std::clamp(age, 0, 120);
  return kSingleLife[size_t(a)];
}

double uniform_lifetime(int age) {
  const int a = std::clamp(age, 70, 120);
  return kUniform[size_t(a - 70)];
}

double inherited_divisor(const model::Inherited& a, int32_t year, int32_t beneficiary_birth_year) {
  const int64_t n = int64_t(year) - a.death_year;
  // Treas. Reg. 1.401(a)(9)-5(d)(3): the beneficiary's single life expectancy
  // at their age in the year after the death, less one for each later year.
  const int64_t age_after = int64_t(a.death_year) + 1 - beneficiary_birth_year;
  double div = single_life(int(std::clamp<int64_t>(age_after, 0, 120))) - double(n - 1);
  // -5(d)(1)(ii): when the owner died on or after the required beginning
  // date, the owner's remaining life expectancy (their age in the year of
  // death, less one for each year after it) applies where it is longer. A
  // Roth owner never has a beginning date.
  if (a.after_rbd && !a.roth && a.owner_birth_year > 0) {
    const int64_t owner_age = int64_t(a.death_year) - a.owner_birth_year;
    div = std::max(div, single_life(int(std::clamp<int64_t>(owner_age, 0, 120))) - double(n));
  }
  return div;
}

double inherited_required(const model::Inherited& a, int32_t year, double balance,
                          int32_t beneficiary_birth_year) {
  const double B = pos(balance);
  if (!(B > 0)) return 0;
  const int64_t n = int64_t(year) - a.death_year;
  // Nothing is due from the beneficiary's own schedule in the year of death
  // (the owner's own minimum of that year is a separate matter).
  if (n < 1) return 0;
  if (model::stretches(a)) {
    // Life-expectancy payout with no deadline: an owner who died before 2020
    // (the pre-SECURE rules, Treas. Reg. 1.401(a)(9)-3 and -5, including a
    // Roth's designated beneficiary) or an eligible designated beneficiary
    // (IRC 401(a)(9)(H)(ii)): a minimum every year from the year after death,
    // whether or not the owner had started.
    const double div = std::max(1.0, inherited_divisor(a, year, beneficiary_birth_year));
    return std::min(B / div, B);
  }
  // IRC 401(a)(9)(H)(i): the whole account by December 31 of the tenth year
  // after the year of death.
  if (n >= 10) return B;
  // Treas. Reg. 1.401(a)(9)-5(d)(1)(ii): yearly amounts also apply when the
  // owner died on or after the required beginning date (never for a Roth,
  // 1.401(a)(9)-5(d)(1)(i)); the amounts of 2021-2024 were waived (IRS Notice
  // 2024-35).
  if (!a.after_rbd || a.roth || year < 2025) return 0;
  const double div = std::max(1.0, inherited_divisor(a, year, beneficiary_birth_year));
  return std::min(B / div, B);
}

double premium_credit(const double (&bench)[12], double aca_magi, double fpl) {
  // IRC 36B(b): the benchmark premium of each covered month less the expected
  // contribution; no credit outside 100% to 400% of the poverty line.
  if (!(fpl > 0)) return 0;
  const double r = aca_magi / fpl;
  if (!(r >= 1 && r <= 4)) return 0;
  const double contrib = aca_magi * applicable_pct(r) / 12;
  double credit = 0;
  for (double bm : bench) credit += pos(bm - contrib);
  return credit;
}

double gain_ratio(const model::Lot& l) {
  if (!(l.value > 0)) return 0;
  return clampd(1 - l.basis / l.value, -1, 1);
}

void invest(St& s, double amount) {
  if (!(amount > 0)) return;
  // A clean low-gain lot takes new money at cost.
  for (int j = 0; j < s.lot_count; ++j) {
    const model::Lot& l = s.lots[j];
    if (!l.short_ && !l.old && !l.nostep && l.er == 0 && l.value > 0 && gain_ratio(l) < 0.02) {
      s.lots[j].value += amount;
      s.lots[j].basis += amount;
      return;
    }
  }
  if (s.lot_count < int(s.lots.size())) {
    model::Lot& l = s.lots[s.lot_count++];
    l = model::Lot{};
    l.value = amount;
    l.basis = amount;
    return;
  }
  int best = -1;
  double best_ratio = 0;
  for (int j = 0; j < s.lot_count; ++j) {
    const model::Lot& l = s.lots[j];
    if (l.old || l.nostep) continue;
    const double r = gain_ratio(l);
    if (best < 0 || r < best_ratio) {
      best = j;
      best_ratio = r;
    }
  }
  if (best < 0) best = 0;
  s.lots[best].value += amount;
  s.lots[best].basis += amount;
}

// ---------------------------------------------------------------------------
// Construction

Sim::Sim(const model::Household& cleaned, const Path* path) : household(cleaned) {
  const model::Household& h = household;
  people = int(std::min<size_t>(2, h.people.size()));
  start_year = h.start_year;

  if (people == 0) {
    years = 1;
  } else {
    int32_t last = std::numeric_limits<int32_t>::min();
    for (int k = 0; k < people; ++k) {
      const auto& p = h.people[k];
      last = std::max(last, int32_t(p.birth_year + int32_t(std::floor(finite_or0(p.live_to)))));
    }
    years = std::clamp(int(last - start_year + 1), 1, kMaxYears);
  }
  const int n = years + 3;

  auto series = [&](const std::vector<double>* src, double steady) {
    std::vector<double> v(n, steady);
    if (src) {
      const double tail = src->empty() ? 0 : finite_or0(src->back());
      for (int t = 0; t < n; ++t) v[t] = t < int(src->size()) ? finite_or0((*src)[t]) : tail;
    }
    return v;
  };
  ret_path = series(path ? &path->ret : nullptr, h.assume.ret);
  infl_path = series(path ? &path->infl : nullptr, h.assume.inflation);
  cash_path = series(path ? &path->cash : nullptr, h.assume.cash_rate);

  idx.assign(n, 1);
  hidx.assign(n, 1);
  idx[0] = start_year > 2026 ? powi(1 + h.assume.inflation, start_year - 2026) : 1;
  hidx[0] = powi(1 + h.assume.health_infl, std::max(0, start_year - 2026));
  for (int t = 0; t + 1 < n; ++t) {
    idx[t + 1] = idx[t] * (1 + infl_path[t]);
    // Health costs outrun general inflation by a fixed margin.
    hidx[t + 1] = hidx[t] * (1 + h.assume.health_infl + infl_path[t] - h.assume.inflation);
  }
  laws.reserve(n);
  for (int t = 0; t < n; ++t) laws.push_back(law::law_of(start_year + t, idx[t], hidx[t]));

  // State of residence per year, then the moves in ascending year order.
  state_of_year.assign(n, state_index_or_fl(h.state));
  std::vector<const model::Event*> moves;
  for (const auto& e : h.events)
    if (e.kind == "move") moves.push_back(&e);
  std::stable_sort(moves.begin(), moves.end(),
                   [](const model::Event* a, const model::Event* b) { return a->year < b->year; });
  for (const model::Event* e : moves) {
    const int s = states::index_of(e->state);
    if (s < 0) continue;
    for (int t = std::max(0, int(e->year - start_year)); t < n; ++t) state_of_year[t] = s;
  }

  // Event sums by year, today's dollars.
  expense_ev.assign(n, 0);
  inflow_ev.assign(n, 0);
  income_ev.assign(n, 0);
  giving_ev.assign(n, 0);
  for (const auto& e : h.events) {
    std::vector<double>* into = nullptr;
    if (e.kind == "expense") into = &expense_ev;
    else if (e.kind == "inflow") into = &inflow_ev;
    else if (e.kind == "income") into = &income_ev;
    else if (e.kind == "giving") into = &giving_ev;
    if (!into) continue;
    const double a = e.kind == "income" ? finite_or0(e.amount) : pos(e.amount);
    const int64_t reps = std::max<int64_t>(1, e.years);
    for (int64_t r = 0; r < reps; ++r) {
      const int64_t t = int64_t(e.year) - start_year + r;
      if (t >= 0 && t < years) (*into)[t] += a;
    }
  }

  lots = model::lots_or_split(h);
  if (lots.size() > model::kMaxLots) lots.resize(model::kMaxLots);

  int young = 0;
  for (int k = 0; k < people; ++k) {
    const auto& p = h.people[k];
    birth[k] = p.birth_year + (double(p.birth_month) - 0.5) / 12;
    fra_months[k] = fra_of(p.birth_year);
    survivor_fra_months[k] = fra_of(p.birth_year - 2);
    rmd_age[k] = rmd_age_of(p.birth_year);
    if (p.wages > 0 && p.retire_age > 0) retire_year[k] = int32_t(std::floor(birth[k] + p.retire_age));
    if (start_year - birth[k] < 65) ++young;
  }
  under65 = std::max(1, young);

  if (h.advisor.active) {
    const std::string& c = h.advisor.ceiling;
    ceiling = c == "0" ? 1 : c == "15" ? 2 : c == "niit" ? 3 : c == "irmaa" ? 4 : 0;
  }
  employer_cover = h.health.pre65 == "employer";
  for (const auto& p : h.pensions)
    pension_source.push_back(p.source.empty() ? -2 : states::index_of(p.source));
}

St Sim::init() const {
  const model::Household& h = household;
  St s;
  s.lot_count = int(lots.size());
  for (int j = 0; j < s.lot_count; ++j) s.lots[j] = lots[j];
  for (int k = 0; k < people; ++k) {
    const auto& p = h.people[k];
    s.pretax[k] = pos(p.pretax);
    s.roth[k] = pos(p.roth);
    s.basis[k] = std::isfinite(p.basis) ? std::min(p.basis, p.pretax) : s.pretax[k];
    s.p457[k] = std::isfinite(p.p457) ? std::min(p.p457, p.pretax) : s.pretax[k];
    if (p.employer_plan && std::isfinite(*p.employer_plan) && *p.employer_plan >= 0) s.plan[k] = *p.employer_plan;
    s.basis[k] = pos(s.basis[k]);
    s.p457[k] = pos(s.p457[k]);
  }
  s.cash = pos(h.cash);
  s.st_carry = pos(h.st_carry);
  s.lt_carry = pos(h.lt_carry);
  for (size_t k = 0; k < h.inherited.size() && k < s.inherited.size(); ++k) s.inherited[k] = pos(h.inherited[k].balance);
  for (size_t k = 0; k < h.property.size() && k < 2; ++k) {
    s.prop_value[k] = pos(h.property[k].value);
    s.prop_basis[k] = pos(h.property[k].basis);
    s.prop_dep[k] = pos(h.property[k].depreciation);
  }
  s.magi_hist[0] = finite_or0(h.prior.magi2);
  s.magi_hist[1] = finite_or0(h.prior.magi1);
  s.joint_hist.fill(h.married);
  return s;
}

// ---------------------------------------------------------------------------
// One simulated year, in its numbered steps. Each step reads the year's
// context `Ctx` built by the steps before it; the steps that change the
// carried state say so by taking `St&`.

namespace {

// Start-of-year figures of a `YearOut`.
struct Opening {
  double pretax = 0, roth = 0, taxable = 0, cash = 0;
};

// The outcome of the spending solve: the final pass, the tax guess it was run
// with and the long-term gains harvested.
struct Solved {
  double G = 0, H = 0;
};

// 1. Count and open: the year, its law and state, who is alive and how old.
void count_and_open(const Sim& m, int t, const Deaths& d, Ctx& c) {
  const model::Household& h = m.household;
  c.t = t;
  c.Y = m.start_year + t;
  c.i = m.idx[t];
  c.hx = m.hidx[t];
  c.law = &m.laws[t];
  c.st = m.state_of_year[t];
  for (int k = 0; k < m.people; ++k) {
    c.alive[k] = c.Y <= d[k];
    c.age[k] = c.Y - h.people[k].birth_year;
    c.exact[k] = c.Y - m.birth[k];
    if (c.alive[k] && c.age[k] > 64) ++c.n65;
  }
  c.married = h.married && m.people == 2;
  c.joint = c.married && c.alive[0] && c.alive[1];
  c.J = c.joint ? 1 : 0;
}

Opening opening(const St& s) {
  Opening o;
  o.pretax = s.pretax[0] + s.pretax[1];
  o.roth = s.roth[0] + s.roth[1];
  for (int j = 0; j < s.lot_count; ++j) o.taxable += pos(s.lots[j].value);
  o.cash = s.cash;
  return o;
}

// 2. Work: pay for the part of the year before retirement, deferrals, FICA.
void work(const Sim& m, Ctx& c) {
  const model::Household& h = m.household;
  const law::Law& law = *c.law;
  const double i = c.i;
  for (int k = 0; k < m.people; ++k) {
    const auto& p = h.people[k];
    if (!c.alive[k] || !(p.wages > 0) || !(p.retire_age > c.exact[k])) continue;
    const double W = i * p.wages;
    const double f = 1 - unit(c.exact[k] + 1 - p.retire_age);
    const double earned = W * f;
    const double D = std::min(i * (p.k401 + p.k457) * f, earned);
    double pre = D;
    // IRC 414(v)(7) (SECURE 2.0 sec. 603): above the prior-year wage line,
    // catch-up contributions beyond the base limit of each plan go in as Roth.
    if (c.Y >= 2026 && c.age[k] >= 50 && W > law.roth_catchup_wages) {
      pre = std::min(D, std::min(i * p.k401 * f, law.deferral_base) + std::min(i * p.k457 * f, law.deferral_base));
    }
    c.earned[k] = earned;
    c.pre_def[k] = pre;
    c.roth_def[k] = D - pre;
    c.hsa_in[k] = pos(std::min(f * i * p.hsa, earned - D));
    // IRC 3101(a), (b)(1): 6.2% up to the wage base and 1.45% of all wages; HSA
    // contributions through a cafeteria plan are not wages (IRC 3121(a)(5)(G)).
    const double fw = earned - c.hsa_in[k];
    c.fica += 0.0145 * fw + 0.062 * std::min(fw, law.wage_base);
  }
}

// Claiming age of person k in months: the recorded one, else the plan's.
double claim_of(const Sim& m, const Plan& plan, int k) {
  const uint32_t own = m.household.people[k].claim;
  return clamp_claim(own != 0 ? double(own) : double(plan.claim[k]));
}

// When person k's own benefit starts, as a fractional year.
double start_of(const Sim& m, const Plan& plan, int k) {
  return std::max(m.birth[k] + claim_of(m, plan, k) / 12, double(m.start_year));
}

// 3. Social Security: own, spousal top-up, survivor, earnings test. Months
// withheld by the earnings test are carried in the state.
void social_security(const Sim& m, St& s, const Plan& plan, const Deaths& d, Ctx& c) {
  const model::Household& h = m.household;
  const law::Law& law = *c.law;
  const double i = c.i;
  const int32_t Y = c.Y;
  const bool married = c.married;
  for (int k = 0; k < m.people; ++k) {
    if (!c.alive[k]) continue;
    const auto& p = h.people[k];
    const int F = m.fra_months[k];
    double own = 0, s_own = 0;
    // The share of the year some benefit is paid, for the earnings test's
    // count of months withheld.
    double paid_share = 0;
    if (p.ss_now > 0) {
      own = 12 * i * p.ss_now;
      paid_share = 1;
    } else {
      s_own = start_of(m, plan, k);
      const double paid = unit(Y + 1 - s_own);
      if (p.pia > 0) paid_share = paid;
      double mo = clampd(law::round_dollars((s_own - m.birth[k]) * 12), 744, 840);
      // 42 U.S.C. 402(q)(7): months withheld by the earnings test are added back
      // to the claiming age once full retirement age is reached.
      if (m.birth[k] + F / 12.0 <= Y && s.et_months[k] > 0) {
        const double m2 = law::round_dollars(std::min(mo + s.et_months[k], double(F)));
        if (m2 > mo) mo = m2;
      }
      own = paid * i * 12 * p.pia * own_factor(mo, F);
    }
    const int o = 1 - k;
    if (married && !(p.ss_now > 0) && c.alive[o]) {
      // 42 U.S.C. 402(b): the spousal benefit tops the own benefit up to half
      // of the other's primary insurance amount.
      const auto& q = h.people[o];
      const double excess = 0.5 * q.pia - p.pia;
      if (excess > 0) {
        const double other_start = q.ss_now > 0 ? -1e9 : start_of(m, plan, o);
        const double S = std::max(s_own, other_start);
        double mo = law::round_dollars((S - m.birth[k]) * 12);
        if (!(mo >= 744)) mo = 744;
        own += unit(Y + 1 - S) * i * 12 * excess * spousal_factor(mo, F);
        paid_share = std::max(paid_share, unit(Y + 1 - S));
      }
    }
    double benefit = own;
    if (married && !c.alive[o] && d[o] < Y && d[o] >= m.start_year - 1) {
      // 42 U.S.C. 402(e): the survivor benefit.
      const auto& q = h.people[o];
      const int Fo = m.fra_months[o];
      const double s0 = double(d[o]) + 1;
      double B;
      if (q.ss_now > 0) {
        B = q.ss_now;
      } else {
        const double so = std::max(m.birth[o] + claim_of(m, plan, o) / 12, double(m.start_year));
        if (so <= s0) {
          const double mo = clampd(law::round_dollars((so - m.birth[o]) * 12), 744, 840);
          B = q.pia * own_factor(mo, Fo);
          // 42 U.S.C. 402(e)(2)(D): the widow's limit, 82.5% of the PIA.
          if (mo < Fo) B = std::max(B, 0.825 * q.pia);
        } else {
          const double md = law::round_dollars((s0 - m.birth[o]) * 12);
          B = md <= Fo ? q.pia : q.pia * (1 + (std::min(md, 840.0) - Fo) * (2.0 / 300.0));
        }
      }
      const double sv = std::max(s0, m.birth[k] + 60);
      const double ms = law::round_dollars((sv - m.birth[k]) * 12);
      const int SF = m.survivor_fra_months[k];
      double A = 12 * B;
      // 20 CFR 404.410(a)(2): at most 28.5% less at 60, linearly to none at the
      // survivor's full retirement age.
      if (ms < SF) A *= 1 - 0.285 * (SF - std::max(ms, 720.0)) / (SF - 720.0);
      const double survivor = unit(Y + 1 - sv) * i * A;
      if (survivor > own) paid_share = unit(Y + 1 - sv);
      benefit = std::max(own, survivor);
    }
    // 42 U.S.C. 403(b), (f): the retirement earnings test.
    double withheld = 0;
    if (c.earned[k] > 0 && benefit > 0) {
      const double FD = m.birth[k] + F / 12.0;
      if (Y + 1 <= FD) {
        withheld = pos(0.5 * (c.earned[k] - law.et_low));
      } else if (FD > Y) {
        const double q = unit(FD - Y);
        withheld = pos((c.earned[k] * q - law.et_high) / 3);
      }
      withheld = std::min(withheld, benefit);
    }
    c.ss[k] = benefit - withheld;
    // 42 U.S.C. 403(f)(3), 402(q)(7): the months whose benefit was withheld,
    // of the months it was payable this year (a first claim year pays only
    // from the claim), are added back at full retirement age.
    if (withheld > 0 && benefit > 0) s.et_months[k] += 12 * paid_share * withheld / benefit;
  }
}

// 4. Pensions and supplements, survivor pensions, public-pension classes; then
// property: rent, depreciation (IRC 168), any sale (IRC 1250 recapture).
void pensions_and_property(const Sim& m, St& s, Ctx& c) {
  const model::Household& h = m.household;
  const law::Law& law = *c.law;
  const double i = c.i;
  const int32_t Y = c.Y;
  const int people = m.people;
  if (people > 0) {
    for (size_t n = 0; n < h.pensions.size(); ++n) {
      const auto& pn = h.pensions[n];
      const int o = int(std::min<size_t>(size_t(people - 1), pn.owner));
      const double sd = m.birth[o] + pn.start_age;
      const double paid_frac = unit(Y + 1 - sd);
      if (!(paid_frac > 0)) continue;
      const double yrs = std::floor(pos(Y - sd));
      const double a = pn.amount * powi(1 + pn.cola, int(std::min(yrs, 200.0)));
      int to = o;
      double received = 0;
      if (c.alive[o]) {
        const double paid = paid_frac * a;
        double supp = 0;
        if (pn.supplement > 0) {
          // 5 U.S.C. 8421: the FERS supplement is paid until 62 and reduced $1
          // for every $2 earned over the earnings-test limit.
          const double ps = pos(paid_frac - unit(c.exact[o] + 1 - 62));
          if (ps > 0) supp = pos(ps * pn.supplement - 0.5 * pos(c.earned[o] - law.et_low));
        }
        received = paid + supp;
        c.supplements += supp;
      } else if (people == 2 && c.married && c.alive[1 - o] && pn.survivor > 0) {
        to = 1 - o;
        received = paid_frac * a * pn.survivor;
      } else {
        continue;
      }
      c.pension_in[to] += received;
      const double tp = received * pn.taxable;
      c.pension_tax[to] += tp;
      if (tp > 0 && pn.public_) {
        if (pn.system == "fers" || pn.system == "csrs" || pn.system == "military") {
          c.fed_pension[to] += tp;
        } else if (m.pension_source[n] == -2 || m.pension_source[n] == c.st) {
          c.own_pension[to] += tp;
        } else {
          c.other_pension[to] += tp;
        }
        if (pn.bailey) c.bailey_pension[to] += tp;
        c.pension_gov += tp;
      }
    }
  }

  if (c.alive[0] || c.alive[1]) {
    for (size_t k = 0; k < h.property.size() && k < 2; ++k) {
      if (!(s.prop_value[k] > 0)) continue;
      const auto& pr = h.property[k];
      const double dep = std::min(pos(pr.dep_year), pos(s.prop_basis[k]));
      s.prop_basis[k] -= dep;
      s.prop_dep[k] += dep;
      const double rent = i * pr.rent;
      c.net_rent += rent - dep;
      c.cash_recv += rent;
      if (pr.sell_year == Y) {
        const double proceeds = s.prop_value[k] * (1 - pr.sale_cost);
        const double gain = proceeds - s.prop_basis[k];
        if (gain > 0) {
          c.unrec += std::min(gain, s.prop_dep[k]);
          c.prop_gain += gain;
        } else {
          c.net_rent += gain;
        }
        s.prop_value[k] = s.prop_basis[k] = s.prop_dep[k] = 0;
        c.cash_recv += proceeds;
      }
    }
  }
}

// 5. Investment income: the lots' yield, municipal interest, dividends, and
// interest on cash.
void investment_income(const Sim& m, const St& s, Ctx& c) {
  const model::Household& h = m.household;
  double lot_sum = 0;
  for (int j = 0; j < s.lot_count; ++j) lot_sum += pos(s.lots[j].value);
  c.yield = h.assume.yield_ * lot_sum;
  c.muni = std::min(c.i * h.muni, c.yield);
  c.ord_div = c.yield - c.muni;
  c.qual_div = c.ord_div * h.assume.qualified;
  c.interest = pos(s.cash) * m.cash_path[c.t];
}

// 6. Own required minimum distributions: Treas. Reg. 1.401(a)(9)-5, the
// start-of-year balance over the Uniform Lifetime Table divisor.
void own_required(const Sim& m, const St& s, Ctx& c) {
  for (int k = 0; k < m.people; ++k) {
    if (c.alive[k] && c.age[k] >= m.rmd_age[k] && s.pretax[k] > 0)
      c.rmd[k] = s.pretax[k] / uniform_lifetime(c.age[k]);
  }
}

// 7. Inherited accounts (IRC 401(a)(9)(H); Treas. Reg. 1.401(a)(9)-5(e)): the
// required amounts, then the plan's target spread over what each account has
// beyond its requirement.
void inherited_accounts(const Sim& m, const St& s, double inh, Ctx& c) {
  const model::Household& h = m.household;
  const int people = m.people;
  c.n_inh = int(std::min<size_t>(h.inherited.size(), s.inherited.size()));
  double R = 0, Av = 0, B[3] = {0, 0, 0};
  for (int k = 0; k < c.n_inh; ++k) {
    const auto& a = h.inherited[k];
    c.inh_roth[k] = a.roth;
    c.inh_ben[k] = people > 0 ? int(std::min<size_t>(size_t(people - 1), a.owner)) : 0;
    c.inh_holder[k] = c.inh_ben[k];
    if (people == 2 && !c.alive[c.inh_ben[k]] && c.alive[1 - c.inh_ben[k]]) c.inh_holder[k] = 1 - c.inh_ben[k];
    B[k] = pos(s.inherited[k]);
    if (!(B[k] > 0)) continue;
    const double req = people > 0 ? inherited_required(a, c.Y, B[k], h.people[c.inh_ben[k]].birth_year)
                                  : (c.Y - a.death_year >= 10 ? B[k] : 0);
    c.inh_req[k] = req;
    R += req;
    Av += B[k] - req;
  }
  double extra = std::min(pos(c.i * pos(inh) - R), Av);
  if (!(extra > 0)) extra = 0;
  for (int k = 0; k < c.n_inh; ++k) {
    const double add = Av > 0 ? extra * (B[k] - c.inh_req[k]) / Av : 0;
    c.inh_wd[k] = c.inh_req[k] + add;
    // What was already taken in the first plan year is out of the account
    // whatever the plan would choose, and counts toward its minimum.
    if (c.t == 0) c.inh_wd[k] = std::max(c.inh_wd[k], std::min(pos(h.inherited[k].taken), B[k]));
    c.inh_left[k] = pos(B[k] - c.inh_wd[k]);
    c.inh_total += c.inh_wd[k];
    c.inh_left_total += c.inh_left[k];
    if (!c.inh_roth[k]) c.inh_taxable[c.inh_holder[k]] += c.inh_wd[k];
  }
}

// 8. Managed-account unwind: old lots sold, proceeds reinvested at once.
void managed_unwind(const Sim& m, St& s, double unwind, Ctx& c) {
  const model::Household& h = m.household;
  if (!(h.advisor.active && unwind > 0)) return;
  const auto& adv = h.advisor;
  int cand[8];
  double key[8];
  int nc = 0;
  for (int j = 0; j < s.lot_count; ++j) {
    const model::Lot& l = s.lots[j];
    if (!l.old || !(l.value > 0)) continue;
    const double r = gain_ratio(l);
    double kv;
    if (r <= 0) {
      kv = 1e9 - r;  // losses first, the largest first
    } else {
      const double c_old = l.er > 0 ? l.er : adv.er_old;
      kv = pos(c_old - adv.er_new) / std::max(r, 0.005);
    }
    if (l.short_) kv *= 0.01;
    key[j] = -kv;  // descending
    cand[nc++] = j;
  }
  sort_by(cand, nc, key);
  double T = c.i * unwind;
  for (int q = 0; q < nc && T > 0; ++q) {
    model::Lot& l = s.lots[cand[q]];
    const double take = std::min(T, l.value);
    const double g = take * gain_ratio(l);
    if (l.short_) c.unwind_st += g;
    else c.unwind_lt += g;
    l.basis -= l.basis * std::min(take / l.value, 1.0);
    l.value -= take;
    c.unwound += take;
    T -= take;
  }
  invest(s, c.unwound);
}

// 9. Giving and qualified charitable distributions (IRC 408(d)(8)), from the
// older person first.
void giving(const Sim& m, const St& s, Ctx& c) {
  const model::Household& h = m.household;
  const int people = m.people;
  c.giving = c.i * (h.giving + m.giving_ev[c.t]);
  if (c.giving > 0 && h.opts.qcd && people > 0) {
    const int first = people == 2 && c.exact[1] > c.exact[0] ? 1 : 0;
    double rest = c.giving;
    if (c.alive[first] && c.exact[first] + 1 >= 70.5) {
      c.qcd[first] = std::min({rest, c.law->qcd, pos(s.pretax[first])});
      rest -= c.qcd[first];
    }
    const int second = 1 - first;
    if (people == 2 && c.alive[second] && c.exact[second] + 1 >= 70.5 && rest > 0) {
      c.qcd[second] = std::min({rest, c.law->qcd, pos(s.pretax[second])});
    }
  }
}

// 10. Own pre-tax withdrawals: the required amount (a QCD counts toward it),
// topped up to the plan's draw pro rata to what is left.
void own_withdrawals(const St& s, double draw, Ctx& c) {
  double rem[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    c.w[k] = std::min(std::max(c.rmd[k], c.qcd[k]), pos(s.pretax[k]));
    rem[k] = pos(s.pretax[k] - c.w[k]);
  }
  double extra = pos(c.i * pos(draw) - (c.w[0] + c.w[1]));
  const double rt = rem[0] + rem[1];
  if (extra > 0 && rt > 0) {
    extra = std::min(extra, rt);
    const double e0 = extra * rem[0] / rt;
    c.w[0] += e0;
    c.w[1] += extra - e0;
  }
  for (int k = 0; k < 2; ++k) {
    c.v[k] = pos(c.w[k] - c.qcd[k]);
    c.A[k] = pos(s.pretax[k] - c.w[k]);
  }
  c.V = c.v[0] + c.v[1];
  c.Rq = std::min(pos(c.rmd[0] - c.qcd[0]) + pos(c.rmd[1] - c.qcd[1]), c.V);
}

// 11. Early-withdrawal flags (IRC 72(t)(1)), the money the 10% cannot reach,
// and basis ratios.
//
// Free of the 10% before 59½: governmental 457(b) money (IRC 72(t)(9)) and a
// deceased spouse's money kept as a beneficiary (72(t)(2)(A)(ii)), both in
// p457; and money of the employer plan (401(k), 403(b), TSP) once its owner
// has left that employer in or after the calendar year of turning 55, or 50
// for a public-safety employee (72(t)(2)(A)(v), (t)(10)). That exception is
// the plan's alone: IRA money never has it (72(t)(3)(A)). The year of leaving
// is the one given, else the year work stops. While under 59½ the free money
// is spent first; before the plan money is free, withdrawals come from the
// IRA first (a plan pays nothing out during service), so the plan's part is
// at most what is left outside the 457(b) part.
void early_flags(const Sim& m, St& s, Ctx& c) {
  for (int k = 0; k < m.people; ++k) {
    const auto& p = m.household.people[k];
    const int32_t sep_age = p.public_safety ? 50 : 55;
    const int32_t left = p.left_employer != 0 ? p.left_employer : m.retire_year[k];
    const bool separated = left != kNoYear && c.Y >= left && left - p.birth_year >= sep_age;
    const double p457 = pos(s.p457[k]);
    const double rest = pos(s.pretax[k] - p457);
    if (s.plan[k] >= 0) s.plan[k] = std::min(s.plan[k], rest);
    const bool all = s.plan[k] < 0;  // every pre-tax dollar outside the 457(b) is the plan's
    c.free457[k] = p457;
    c.plan_free[k] = separated ? (all ? rest : s.plan[k]) : 0;
    c.free[k] = separated && all ? std::numeric_limits<double>::infinity() : p457 + c.plan_free[k];
    c.flag[k] = c.alive[k] && c.exact[k] + 0.5 < 59.5;
    c.b[k] = s.pretax[k] > 0 ? unit(s.basis[k] / s.pretax[k]) : 0;
  }
}

// 12. Medicare: the surcharge tier from the MAGI of two years back (42 CFR
// 418.115), or last year's after a life-changing event (Form SSA-44).
void medicare(const Sim& m, const St& s, const Deaths& d, Ctx& c) {
  const model::Household& h = m.household;
  const law::Law& law = *c.law;
  const int people = m.people;
  const int t = c.t;
  const int32_t Y = c.Y;
  if (people == 0) return;
  c.tier = fed::medicare_tier(s.magi_hist[t], law.irmaa_thr[s.joint_hist[t] ? 1 : 0]);
  bool event = false, stops_now = false;
  if (h.opts.ssa44) {
    for (int k = 0; k < people; ++k) {
      if (m.retire_year[k] != kNoYear && (m.retire_year[k] == Y - 1 || m.retire_year[k] == Y - 2)) event = true;
      if (m.retire_year[k] != kNoYear && m.retire_year[k] == Y) stops_now = true;
      if (people == 2 && (d[k] == Y - 1 || d[k] == Y - 2) && d[k] >= m.start_year) event = true;
    }
  }
  if ((event || stops_now) && t + 1 < kHist) {
    const int recent = fed::medicare_tier(s.magi_hist[t + 1], law.irmaa_thr[s.joint_hist[t + 1] ? 1 : 0]);
    c.tier = std::min(c.tier, recent);
  }
  if (stops_now) {
    // 20 CFR 418.1205: after a work stoppage the premium of the year may be
    // set from the person's estimate of the year's MAGI (Form SSA-44): the
    // pay until work stops, pensions, interest and dividends, tax-exempt
    // interest, the year's planned pre-tax withdrawals and 85% of benefits
    // (gains from sales are not known before the year is planned).
    double est = c.pension_tax[0] + c.pension_tax[1] + c.interest + c.ord_div + c.muni + c.inh_taxable[0] +
                 c.inh_taxable[1] + 0.85 * (c.ss[0] + c.ss[1]);
    for (int k = 0; k < 2; ++k) est += c.earned[k] - c.pre_def[k] - c.hsa_in[k] + (1 - c.b[k]) * c.v[k];
    c.tier = std::min(c.tier, fed::medicare_tier(est, law.irmaa_thr[c.J]));
  }
  for (int k = 0; k < people; ++k) {
    if (!c.alive[k]) continue;
    const double mf = unit(c.exact[k] + 1 - 65);
    c.medicare_years += mf;
    c.surcharges += 12 * mf * (law.irmaa_b[c.tier] + law.irmaa_d[c.tier]);
    c.medicare_base += 12 * mf * (law.part_b + c.hx * (h.health.medigap_month + h.health.part_d_month));
  }
}

// 13. Cover before Medicare once work stops: a retiree plan or the
// marketplace benchmark premium by age (45 CFR 147.102).
void pre65_cover(const Sim& m, Ctx& c) {
  const model::Household& h = m.household;
  const double hx = c.hx;
  for (int k = 0; k < m.people; ++k) {
    if (!c.alive[k]) continue;
    const auto& p = h.people[k];
    // A month's cost, the same in every month of the year.
    const double month = m.employer_cover         ? hx * h.health.employer_month / m.under65
                         : h.health.aca_month > 0 ? hx * h.health.aca_month / m.under65
                                                  : hx * kBenchmark40 * age_curve(c.age[k]) / kAgeCurve[0];
    for (int j = 0; j < 12; ++j) {
      // Mid-month age; a month whose middle falls exactly on the 65th birthday
      // (or on the retirement age) is decided as in exact arithmetic. The
      // months after the 65th birthday are all on Medicare.
      const double a = c.exact[k] + kMidMonth[j];
      if (!(a < 65 - kAgeEps)) break;
      if (p.wages > 0 && a < p.retire_age - kAgeEps) continue;
      if (m.employer_cover) c.employer += month;
      else c.bench[j] += month;
    }
  }
  for (double bm : c.bench) c.bench_sum += bm;
}

// 14. Sale order: losses and low gains first; an old lot as if 3 points lower.
void sale_order(const St& s, const Plan& plan, Ctx& c) {
  c.lot_count = s.lot_count;
  double key[8];
  for (int j = 0; j < s.lot_count; ++j) {
    c.ratio[j] = gain_ratio(s.lots[j]);
    key[j] = c.ratio[j] - (s.lots[j].old ? 0.03 : 0);
    c.order[j] = j;
    c.lot_value[j] = pos(s.lots[j].value);
  }
  sort_by(c.order, s.lot_count, key);
  c.n_low = c.n_high = 0;
  for (int k = 0; k < s.lot_count; ++k) {
    const int j = c.order[k];
    if (c.ratio[j] <= plan.keep) c.low[c.n_low++] = j;
    else c.high[c.n_high++] = j;
  }
}

// 15. The spending solve: the year's money in and out, then the fixed point
// between the taxes and the withdrawals that pay them, and any harvest of
// long-term gains into the 0% band.
Solved spending_solve(const Sim& m, const St& s, const Plan& plan, Ctx& c, Pass& p) {
  const model::Household& h = m.household;
  const double i = c.i;
  const int t = c.t;
  c.income_ev = m.income_ev[t];
  c.inflow_ev = m.inflow_ev[t];
  c.expense = i * m.expense_ev[t];
  c.spending = i * h.spend_month * 12;
  for (int k = 0; k < 2; ++k) {
    c.takehome += c.earned[k] - c.pre_def[k] - c.roth_def[k] - c.hsa_in[k];
    c.fed_wages += c.earned[k] - c.pre_def[k] - c.hsa_in[k];
  }
  {
    const double I = c.takehome + c.pension_in[0] + c.pension_in[1] + c.ss[0] + c.ss[1] + c.interest + c.yield +
                     i * c.income_ev + i * c.inflow_ev + c.inh_total + c.cash_recv;
    const double O = c.spending + c.expense + pos(c.giving - c.qcd[0] - c.qcd[1]) + c.surcharges + c.medicare_base +
                     c.employer + c.fica;
    c.gap = O - I;
  }

  Solved r;
  double& G = r.G;
  double& H = r.H;
  G = std::isfinite(s.tax_last) ? pos(s.tax_last) : 0;
  if (c.bench_sum > 0 || is_cliff_state(c.st)) G = 0;
  double prev_salt = 0;
  fixed_facts(h, s, c, p);
  auto solve = [&]() {
    for (int n = 0; n < 48; ++n) {
      solve_pass(h, s, c, G, H, prev_salt, p);
      prev_salt = p.sr.tax + p.sr.local;
      if (!std::isfinite(p.T)) p.T = 0;
      if (std::fabs(p.T - G) < 0.5 || n == 47) break;
      // The guess only rises in late passes, which ends oscillation around a cliff.
      G = n <= 24 ? p.T : std::max(G, p.T);
    }
  };
  solve();
  if (plan.harvest) {
    // Realize long-term gains up to the top of the 0% band (IRC 1(h)(1)(B)).
    const double room = c.law->cg0[c.J] - p.fr.l15;
    if (room > 100) {
      double gains = 0;
      for (int j = 0; j < s.lot_count; ++j) {
        const model::Lot& l = s.lots[j];
        if (l.short_ || !(l.value > 0)) continue;
        if (c.ratio[j] > 0 && c.ratio[j] <= plan.keep) gains += l.value - l.basis;
      }
      H = std::min(room, gains);
      if (H > 0) solve();
      else H = 0;
    }
  }
  return r;
}

// 16. Apply the year to the state: withdrawals, conversions, sales, harvest,
// cash and its reserve, carryovers and history. Returns the year's shortfall.
double apply_year(const Sim& m, St& s, const Plan& plan, const Ctx& c, const Pass& p, const Solved& r) {
  const int t = c.t;
  const double G = r.G, H = r.H;
  const double spent_share = c.V > 0 ? p.spent_w / c.V : 0;
  const double roth_start[2] = {pos(s.roth[0]), pos(s.roth[1])};
  for (int k = 0; k < 2; ++k) {
    s.p457[k] = pos(s.p457[k] - c.v[k] * spent_share - p.extra[k]);
    // The employer plan's free money is spent right after the 457(b) part.
    if (s.plan[k] > 0 && c.plan_free[k] > 0) {
      s.plan[k] = pos(s.plan[k] - pos(c.v[k] * spent_share + p.extra[k] - c.free457[k]));
    }
    s.pretax[k] = pos(s.pretax[k] - c.w[k] - p.extra[k]);
    // Charitable distributions come out of pre-tax money first (IRC 408(d)(8)(D)).
    s.basis[k] = pos(s.basis[k] - c.b[k] * pos(c.w[k] + p.extra[k] - c.qcd[k]));
    s.roth[k] += p.conv[k];
  }
  if (p.roth_out > 0) {
    const double rt = roth_start[0] + roth_start[1];
    if (rt > 0) {
      const double r0 = p.roth_out * roth_start[0] / rt;
      s.roth[0] = pos(s.roth[0] - r0);
      s.roth[1] = pos(s.roth[1] - (p.roth_out - r0));
    }
  }
  for (int j = 0; j < s.lot_count; ++j) {
    const double sale = p.sale[j];
    if (!(sale > 0)) continue;
    model::Lot& l = s.lots[j];
    const double share = l.value > 0 ? std::min(sale / l.value, 1.0) : 1.0;
    l.basis -= l.basis * share;
    l.value -= sale;
  }
  if (H > 0) {
    // Harvested gains raise the bases, highest gain ratio first.
    double left = H;
    for (int q = s.lot_count - 1; q >= 0 && left > 0; --q) {
      model::Lot& l = s.lots[c.order[q]];
      if (l.short_ || !(l.value > 0)) continue;
      const double g = gain_ratio(l);
      if (!(g > 0 && g <= plan.keep)) continue;
      const double up = std::min(pos(l.value - l.basis), left);
      l.basis += up;
      left -= up;
    }
  }
  double shortfall = p.shortfall;
  {
    double cash = (G - p.T) + s.cash - p.cash_spent;
    const double target = 0.5 * c.spending;
    const double M = p.U + p.surplus;
    const double top = std::min(M, pos(target - cash));
    cash += top;
    if (M - top > 0) invest(s, M - top);
    if (cash < 0) {
      shortfall += -cash;
      cash = 0;
    }
    s.cash = finite_or0(cash);
  }
  if (shortfall > 1) {
    s.short_total += shortfall / c.i;
    if (s.first_short == 0) s.first_short = c.Y;
  }
  s.st_carry = p.fr.sd.st_out;
  s.lt_carry = p.fr.sd.lt_out;
  if (t < kMaxYears) {
    s.magi_hist[t + 2] = p.fr.magi;
    s.joint_hist[t + 2] = c.joint;
  }
  s.tax_last = p.T * (1 + m.infl_path[t]);
  for (int k = 0; k < c.n_inh; ++k) s.inherited[k] = pos(s.inherited[k] - c.inh_wd[k] - p.inh_last[k]);
  for (int k = 0; k < 2; ++k) {
    s.pretax[k] += c.pre_def[k];
    s.roth[k] += c.hsa_in[k] + c.roth_def[k];
  }
  return shortfall;
}

// 17. Growth and fees: every account grows by the year's return less the
// adviser's fee and fund costs. Returns the fees of the year.
double growth_and_fees(const Sim& m, St& s, const Plan& plan, const Ctx& c) {
  const model::Household& h = m.household;
  const double r = m.ret_path[c.t];
  double f = 0, e = 0;
  if (h.advisor.active) {
    if (plan.keep_advisor) {
      f = h.advisor.fee;
      e = h.advisor.er_old;
    } else {
      e = h.advisor.er_new;
    }
  }
  double fees = 0;
  {
    double acct = 0;
    for (int k = 0; k < 2; ++k) acct += s.pretax[k] + s.roth[k];
    for (double b : s.inherited) acct += b;
    fees = (f + e) * acct;
    const double g = 1 + r - f - e;
    for (int k = 0; k < 2; ++k) {
      s.pretax[k] *= g;
      s.roth[k] *= g;
      s.p457[k] = std::min(s.p457[k] * g, s.pretax[k]);
      if (s.plan[k] > 0) s.plan[k] *= g;
    }
    for (double& b : s.inherited) b *= g;
  }
  for (size_t k = 0; k < h.property.size() && k < 2; ++k) s.prop_value[k] *= 1 + h.property[k].growth;
  for (int j = 0; j < s.lot_count; ++j) {
    model::Lot& l = s.lots[j];
    double cost = 0;
    if (h.advisor.active) {
      if (l.old) cost = l.er > 0 ? l.er : h.advisor.er_old;
      else cost = plan.keep_advisor ? h.advisor.er_old : h.advisor.er_new;
    }
    fees += (f + cost) * pos(l.value);
    l.value *= 1 + r - h.assume.yield_ - f - cost;
  }
  s.fees_total += fees / c.i;
  return fees;
}

// 18. Deaths: spousal rollover (IRC 408(d)(3)(C)(ii)) and basis step-up
// (IRC 1014(a), (b)(6) for community property). Short-term marks end with
// the year.
void deaths(const Sim& m, St& s, const Deaths& d, const Ctx& c) {
  const int32_t Y = c.Y;
  if (m.people == 2) {
    for (int k = 0; k < 2; ++k) {
      const int o = 1 - k;
      if (!(c.alive[k] && d[k] == Y && d[o] > Y)) continue;
      // The survivor keeps the deceased spouse's pre-tax money as a
      // beneficiary for as long as that pays: taken before 59 1/2 it owes no
      // 10% additional tax (IRC 72(t)(2)(A)(ii)), so it joins the part of the
      // survivor's pre-tax money the additional tax never reaches (with any
      // governmental 457(b) money, IRC 72(t)(9)), spent first; a rollover at
      // 59 1/2 changes nothing after that. The better of the two elections.
      s.pretax[o] += s.pretax[k];
      s.roth[o] += s.roth[k];
      s.p457[o] += s.pretax[k];
      s.basis[o] += s.basis[k];
      s.pretax[k] = s.roth[k] = s.p457[k] = s.basis[k] = 0;
      const double u = states::kInfo[c.st].community ? 1.0 : 0.5;
      for (int j = 0; j < s.lot_count; ++j) {
        model::Lot& l = s.lots[j];
        if (!l.nostep) l.basis += u * pos(l.value - l.basis);
        l.short_ = false;
      }
      for (int q = 0; q < 2; ++q) {
        if (!(s.prop_value[q] > 0)) continue;
        s.prop_dep[q] = (1 - u) * s.prop_dep[q];
        s.prop_basis[q] += u * pos(s.prop_value[q] - s.prop_basis[q]);
      }
    }
  }
  for (int j = 0; j < s.lot_count; ++j) s.lots[j].short_ = false;
}

// 19. Results: the compact probe the optimizer reads.
Probe probe_of(const Ctx& c, const Pass& p) {
  Probe pr;
  pr.inh_out = c.inh_total + p.inh_last[0] + p.inh_last[1] + p.inh_last[2];
  pr.unwound = c.unwound;
  pr.ti = p.fr.l15;
  pr.ordinary_ti = p.fr.ordinary_ti;
  pr.agi = p.fr.l11;
  pr.magi = p.fr.magi;
  pr.aca_magi = p.fr.aca_magi;
  pr.provisional = pos(p.fr.ssw[5] - p.fr.ssw[6]);
  pr.ss_taxable = p.fr.l6b;
  pr.ss_gross = p.fr.l6a;
  pr.fed = p.fr.l24;
  pr.state_local = p.sr.tax + p.sr.local;
  pr.aca_net = c.bench_sum - p.credit;
  pr.converted = p.C;
  pr.pretax_out = c.w[0] + c.w[1] + p.extra[0] + p.extra[1];
  pr.medicare_years = c.medicare_years;
  pr.cg_rate_tax = p.fr.cg_rate_tax;
  pr.senior = p.fr.senior;
  pr.niit = p.fr.niit;
  pr.joint = c.joint;
  return pr;
}

// 19. Results: the full record of the year, for reports and screens.
void year_out(const Sim& m, const St& s, const Ctx& c, const Pass& p, const Solved& r, const Opening& o,
              double shortfall, double fees, YearOut& y) {
  const double i = c.i;
  y = YearOut{};
  y.year = c.Y;
  y.t = uint32_t(c.t);
  for (int k = 0; k < m.people; ++k) {
    y.age[k] = c.age[k];
    y.alive[k] = c.alive[k];
  }
  y.joint = c.joint;
  y.state = std::string(states::kInfo[c.st].code);
  y.idx = i;
  y.pretax = o.pretax;
  y.roth = o.roth;
  y.taxable = o.taxable;
  y.cash = o.cash;
  y.wages = c.earned[0] + c.earned[1];
  y.pension = c.pension_in[0] + c.pension_in[1];
  y.ss = c.ss[0] + c.ss[1];
  y.ss_each = {c.ss[0], c.ss[1]};
  y.interest = c.interest;
  y.dividends = c.yield;
  y.muni = c.muni;
  y.other_income = i * c.income_ev;
  y.inflow = i * c.inflow_ev;
  y.rmd = c.rmd[0] + c.rmd[1];
  y.qcd = c.qcd[0] + c.qcd[1];
  y.withdraw = p.spent_w + p.extra[0] + p.extra[1];
  {
    const double spent_share = c.V > 0 ? p.spent_w / c.V : 0;
    for (int k = 0; k < 2; ++k) {
      if (!c.flag[k]) continue;
      const double reached = pos(c.v[k] * spent_share + p.extra[k] - c.free457[k]);
      y.early += (1 - c.b[k]) * reached;
      y.early_sep += (1 - c.b[k]) * std::min(reached, c.plan_free[k]);
    }
  }
  y.convert = p.C;
  y.conv_each = {p.conv[0], p.conv[1]};
  y.sold = p.sold;
  y.gains = p.st_g + p.lt_g;
  y.harvest = r.H;
  y.roth_out = p.roth_out;
  y.cash_out = p.cash_spent;
  y.spending = c.spending;
  y.giving = c.giving;
  y.expense = c.expense;
  y.fed = p.fr.l24;
  y.niit = p.fr.niit;
  y.state_tax = p.sr.tax;
  y.local_tax = p.sr.local;
  y.fica = c.fica;
  y.medicare = c.medicare_base;
  y.irmaa = c.surcharges;
  y.irmaa_tier = c.tier;
  y.irmaa_line = m.law_at(c.t + 2).irmaa_thr[c.J][0];
  y.aca_premium = c.bench_sum;
  y.aca_credit = p.credit;
  y.employer_health = c.employer;
  y.agi = p.fr.l11;
  y.magi = p.fr.magi;
  y.ti = p.fr.l15;
  y.rate = p.fr.rate;
  y.state_rate = p.sr.rate;
  y.shortfall = shortfall;
  y.saved = p.U + p.surplus;
  y.end_pretax = s.pretax[0] + s.pretax[1];
  y.end_roth = s.roth[0] + s.roth[1];
  double end_taxable = 0, old_left = 0;
  for (int j = 0; j < s.lot_count; ++j) {
    end_taxable += pos(s.lots[j].value);
    if (s.lots[j].old) old_left += pos(s.lots[j].value);
  }
  y.end_taxable = end_taxable;
  y.end_cash = s.cash;
  for (int k = 0; k < c.n_inh; ++k) {
    y.inherited_each[k] = c.inh_wd[k] + p.inh_last[k];
    y.inherited_req_each[k] = c.inh_req[k];
    y.inherited += y.inherited_each[k];
    y.inherited_req += c.inh_req[k];
    y.inherited_left += s.inherited[k];
  }
  y.unwound = c.unwound;
  y.unwind_gains = c.unwind_st + c.unwind_lt;
  y.fees = fees;
  for (int k = 0; k < 2; ++k) y.deferrals += c.pre_def[k] + c.roth_def[k] + c.hsa_in[k];
  y.rent = c.net_rent;
  y.prop_gain = c.prop_gain;
  y.sec1250 = c.unrec;
  y.prop_value = s.prop_value[0] + s.prop_value[1];
  y.supplement = c.supplements;
  y.old_left = old_left;
  y.aca_magi = p.fr.aca_magi;
  y.pension_gov = c.pension_gov;
  y.state_index = c.st;
  y.has_state = true;
  y.fed_in = p.ff;
  y.state_in = p.sf;
}

}  // namespace

Probe Sim::year(int t, St& s, double draw, double inh, double unwind, const Plan& plan,
                const Deaths& d, YearOut* out) {
  ++steps;
  Ctx c;
  count_and_open(*this, t, d, c);  // 1
  Opening o;
  if (out) o = opening(s);
  work(*this, c);                           // 2
  social_security(*this, s, plan, d, c);    // 3
  pensions_and_property(*this, s, c);       // 4
  investment_income(*this, s, c);           // 5
  own_required(*this, s, c);                // 6
  inherited_accounts(*this, s, inh, c);     // 7
  managed_unwind(*this, s, unwind, c);      // 8
  giving(*this, s, c);                      // 9
  own_withdrawals(s, draw, c);              // 10
  early_flags(*this, s, c);                 // 11
  medicare(*this, s, d, c);                 // 12
  pre65_cover(*this, c);                    // 13
  sale_order(s, plan, c);                   // 14
  // The pass record (about 2 KB) is reused from year to year instead of
  // being cleared: every pass writes all it reads. One per thread natively;
  // the engine image runs one thread per instance (each lane is a worker of
  // its own), and its thread-local storage would need the atomics feature.
#ifdef __EMSCRIPTEN__
  static Pass scratch;
#else
  thread_local Pass scratch;
#endif
  Pass& p = scratch;
  const Solved r = spending_solve(*this, s, plan, c, p);   // 15
  const double shortfall = apply_year(*this, s, plan, c, p, r);  // 16
  const double fees = growth_and_fees(*this, s, plan, c);  // 17
  deaths(*this, s, d, c);                                  // 18
  if (out) year_out(*this, s, c, p, r, o, shortfall, fees, *out);  // 19
  return probe_of(c, p);
}

// ---------------------------------------------------------------------------
// Guards, the unwind cap, steps and runs

std::pair<double, double> Sim::guard_check(int code, int t, const Probe& p) const {
  constexpr double kNone = std::numeric_limits<double>::infinity();
  const int J = p.joint ? 1 : 0;
  if (code >= 1 && code <= 4) return {p.magi, law_at(t + 2).irmaa_thr[J][code - 1]};
  // The top tier starts at its line itself, so the guard stays a dollar under.
  if (code == 5) return {p.magi, law_at(t + 2).irmaa_thr[J][4] - 1};
  // IRC 36B(c)(1)(A): no credit above 400% of the poverty line.
  if (code == 6) return {p.aca_magi, 4 * law_at(t).fpl[J]};
  if (code >= 7 && code <= 9 && t >= 0 && t < int(state_of_year.size())) {
    const std::string_view st = states::kInfo[state_of_year[t]].code;
    const int n = code - 7;
    // N.J.S.A. 54A:6-10: the pension exclusion falls at 100,000, 125,000 and
    // 150,000 of income.
    if (st == "NJ") return {p.agi, n == 0 ? 100000.0 : n == 1 ? 125000.0 : 150000.0};
    // N.M. Stat. 7-2-5.14: the Social Security exemption ends at 100,000
    // (150,000 joint).
    if (st == "NM" && n == 0) return {p.agi, J ? 150000.0 : 100000.0};
    // R.I. Gen. Laws 44-30-12(c)(8): the exemptions end above an indexed AGI line.
    if (st == "RI" && n == 0) return {p.agi, (J ? 133750.0 : 107000.0) * idx[t]};
  }
  return {0, kNone};
}

double Sim::guarded_draw(int t, const St& s, const Plan& plan, const Deaths& d, double draw, int code) {
  return guarded_search(t, s, plan, d, draw, code, nullptr, nullptr);
}

// The search of guarded_draw: the highest draw, in whole dollars up to the
// planned `draw`, whose guarded income stays at or under the limit, the draw
// a dollar higher going over it. The planned draw itself when it stays under;
// 0 when every draw goes over.
//
// The guarded income rises with the draw, at a slope that is piecewise
// constant (a dollar of a draw that replaces a sale of lots with gains adds
// less than a dollar), and only up to the returns' whole-dollar rounding: near
// the limit a dollar more drawn can read a dollar less. The search keeps a
// draw known under (`lo`) and one known over (`hi`) and tries the draw where
// the line through the nearest simulated draws meets the limit, at the last
// whole dollar under it: on a straight stretch of income that
// draw is under and the next dollar over, two years. A bracket that has not
// narrowed by half in two tries is halved. Every year simulated counts in
// `steps`, the optimizer's budget.
//
// `over_at_draw`: the probe of the year at `draw`, which the caller has just
// simulated and found over the limit. `kept`: receives the
// year-end state and probe of the returned draw, for a caller that would
// simulate that year next.
double Sim::guarded_search(int t, const St& s, const Plan& plan, const Deaths& d, double draw, int code,
                           const Probe* over_at_draw, Kept* kept) {
  const double a = at(plan.inh, t), u = at(plan.unwind, t);
  // Two year-end states: the one of the draw known under and a scratch one.
  St buf[2];
  Probe probe[2];
  int cur = 0;
  double metric = 0, limit = 0;
  auto over = [&](double x) {
    St& c = buf[cur];
    c = s;
    probe[cur] = year(t, c, x, a, u, plan, d);
    std::tie(metric, limit) = guard_check(code, t, probe[cur]);
    return metric > limit;
  };
  auto keep = [&](int at) {
    if (kept) {
      kept->s = buf[at];
      kept->p = probe[at];
    }
  };
  if (over_at_draw) {
    std::tie(metric, limit) = guard_check(code, t, *over_at_draw);
  } else if (!over(draw)) {
    keep(cur);
    return draw;
  }
  // The bracket: `lo` under the limit (or 0, not yet simulated), `hi` over
  // it; the answer is `lo` once no whole dollar lies strictly between them.
  double hi = draw, m_hi = metric;
  double lo = 0, m_lo = 0;
  int lo_at = -1;  // the buffer holding the year at `lo`, once simulated
  // The simulated draw under the limit before `lo`, and the one over it above
  // `hi`: with them the slope on each side of the bracket.
  double lo2 = -1, m_lo2 = 0;
  double hi2 = -1, m_hi2 = 0;
  double width = hi - lo;  // the bracket two tries ago
  int run = 0;             // tries in a row on the same side: > 0 over, < 0 under
  for (int n = 0; n < 40 && std::ceil(hi) - lo > 1; ++n) {
    double x;
    if (n % 2 == 0 && n > 0 && hi - lo > 0.5 * width) {
      // Two tries have not halved the bracket: halve it.
      x = std::floor(0.5 * (lo + hi));
    } else {
      // Where the income reaches the limit: along the bracket, or along the
      // last two draws under it when that line meets the limit inside the
      // bracket (the income may jump at the line itself, as at the
      // premium-credit cliff, and then only the side under it points to the
      // last draw under); before any draw under, along the draws over it,
      // or a dollar a dollar.
      double cross;
      if (lo_at >= 0) {
        cross = m_hi > m_lo ? lo + (limit - m_lo) * (hi - lo) / (m_hi - m_lo) : 0.5 * (lo + hi);
        if (lo2 >= 0 && m_lo > m_lo2) {
          const double left = lo + (limit - m_lo) * (lo - lo2) / (m_lo - m_lo2);
          if (left > lo && left < hi) cross = left;
        }
      } else if (hi2 > hi && m_hi2 > m_hi) {
        cross = hi - (m_hi - limit) * (hi2 - hi) / (m_hi2 - m_hi);
      } else {
        cross = hi - (m_hi - limit);
      }
      // The whole dollar at or under the crossing; after two tries on one
      // side (the income bends there), twice the distance to it, to land on
      // the other side.
      if (run <= -2) x = cross - lo < 1 ? lo + 1 : lo + 2 * std::ceil(cross - lo);
      else if (run >= 2) x = hi - cross < 1 ? std::floor(cross) : hi - 2 * std::ceil(hi - cross);
      else x = std::floor(cross);
    }
    if (n % 2 == 0) width = hi - lo;
    if (!std::isfinite(x)) x = std::floor(0.5 * (lo + hi));
    x = std::clamp(x, lo + 1, std::ceil(hi) - 1);
    if (over(x)) {
      hi2 = hi;
      m_hi2 = m_hi;
      hi = x;
      m_hi = metric;
      run = run > 0 ? run + 1 : 1;
    } else {
      if (lo_at >= 0) {
        lo2 = lo;
        m_lo2 = m_lo;
      }
      lo = x;
      m_lo = metric;
      lo_at = cur;
      cur = 1 - cur;
      run = run < 0 ? run - 1 : -1;
    }
  }
  if (lo_at < 0 && kept) {
    // No draw above 0 stays under: the year at 0 for the caller.
    over(0);
    lo_at = cur;
  }
  if (lo_at >= 0) keep(lo_at);
  return lo;
}

double Sim::capped_unwind(int t, const St& s, const Plan& plan, const Deaths& d, double draw, double inh,
                          double unwind) {
  double old_sum = 0;
  for (int j = 0; j < s.lot_count; ++j)
    if (s.lots[j].old) old_sum += pos(s.lots[j].value);
  double u = std::min(unwind, old_sum / idx[t]);
  if (!(u > 1)) return 0;

  auto metric_of = [&](const Probe& p) {
    return ceiling == 1 || ceiling == 2 ? p.ti : ceiling == 3 ? p.agi : p.magi;
  };
  St c = s;
  const Probe p0 = year(t, c, draw, inh, 0, plan, d);
  const int J = p0.joint ? 1 : 0;
  const law::Law& law = laws[t];
  double line;
  const double m0 = metric_of(p0);
  switch (ceiling) {
    case 1: line = law.cg0[J]; break;
    case 2: line = law.cg15[J]; break;
    case 3: line = law.niit_thr[J]; break;
    case 4: {
      const auto& thr = law_at(t + 2).irmaa_thr[J];
      if (m0 >= thr[4]) return u;
      if (m0 > thr[3]) {
        line = thr[4] - 1;
      } else {
        line = thr[3];
        for (int k = 3; k >= 0; --k)
          if (thr[k] > m0) line = thr[k];
      }
      break;
    }
    default: return u;
  }
  if (m0 >= line) return 0;
  c = s;
  const double m_full = metric_of(year(t, c, draw, inh, u, plan, d));
  if (m_full <= line) return u;
  double lo = 0, hi = u, mlo = m0, mhi = m_full;
  for (int n = 0; n < 8 && hi - lo >= 25; ++n) {
    double x;
    if (mhi > mlo) x = lo + (hi - lo) * clampd((line - mlo) / (mhi - mlo), 0.02, 0.98);
    else x = 0.5 * (lo + hi);
    c = s;
    const double m = metric_of(year(t, c, draw, inh, x, plan, d));
    if (m <= line) {
      lo = x;
      mlo = m;
    } else {
      hi = x;
      mhi = m;
    }
  }
  return std::floor(lo);
}

Probe Sim::step(int t, St& s, const Plan& plan, const Deaths& d, YearOut* out) {
  double dr = at(plan.draw, t);
  const int g = t >= 0 && t < int(plan.guard.size()) ? int(std::min<uint32_t>(plan.guard[t], 1000)) : 0;
  const double a = at(plan.inh, t);
  double u = at(plan.unwind, t);
  if (!plan.nocap && household.advisor.active && ceiling != 0 && u > 0) {
    if (g != 0) dr = guarded_draw(t, s, plan, d, dr, g);
    u = capped_unwind(t, s, plan, d, dr, a, u);
    return year(t, s, dr, a, u, plan, d, out);
  }
  if (g == 0) return year(t, s, dr, a, u, plan, d, out);
  St c = s;
  const Probe p = year(t, c, dr, a, u, plan, d);
  const auto [metric, limit] = guard_check(g, t, p);
  if (metric > limit) {
    if (out) {
      dr = guarded_search(t, s, plan, d, dr, g, &p, nullptr);
      return year(t, s, dr, a, u, plan, d, out);
    }
    // The year at the guarded draw was simulated by the search: its end
    // state is taken instead of simulating it once more.
    Kept k;
    guarded_search(t, s, plan, d, dr, g, &p, &k);
    s = k.s;
    return k.p;
  }
  if (out) return year(t, s, dr, a, u, plan, d, out);
  s = c;
  return p;
}

int Sim::run_years(const Deaths& d) const {
  if (people == 0) return 1;
  int32_t D = d[0];
  if (people > 1) D = std::max(D, d[1]);
  const int64_t span = int64_t(D) - start_year + 1;
  return int(std::min<int64_t>(years, std::max<int64_t>(1, span)));
}

Outcome Sim::run(const Plan& plan, const Deaths& d, std::vector<YearOut>* years_out, std::vector<St>* states_out) {
  const int n = run_years(d);
  St s = init();
  if (years_out) years_out->reserve(years_out->size() + n);
  for (int t = 0; t < n; ++t) {
    if (states_out) states_out->push_back(s);
    if (years_out) {
      years_out->emplace_back();
      step(t, s, plan, d, &years_out->back());
    } else {
      step(t, s, plan, d);
    }
  }
  return outcome(s, n);
}

double Sim::heirs_keep(double a, double e) const {
  if (!(a > 0)) return 0;
  const auto& as = household.assume;
  if (!(as.heir_income > 0)) return a * (1 - as.heir_rate);
  // Heirs empty the account evenly over ten years on top of their own income
  // (IRC 401(a)(9)(H)(i)), at the joint brackets of the first plan year.
  const law::Law& l0 = laws[0];
  const auto& tops = l0.tops[1];
  auto F = [&](double x) {
    constexpr double rates[7] = {0.10, 0.12, 0.22, 0.24, 0.32, 0.35, 0.37};
    double tax = 0, lo = 0;
    for (int k = 0; k < 7; ++k) {
      const double hi = k < 6 ? tops[k] : std::numeric_limits<double>::infinity();
      if (x > lo) tax += rates[k] * (std::min(x, hi) - lo);
      lo = hi;
    }
    return tax;
  };
  const double ea = e > 0 ? e : 1;
  const double real = a / ea;
  const double base = pos(as.heir_income - l0.std[1]);
  const double kept = real - 10 * (F(real / 10 + base) - F(base)) - real * as.heir_state;
  return ea * pos(kept);
}

Outcome Sim::outcome(const St& s, int n) const {
  const double E = idx[std::min<size_t>(size_t(std::max(n, 0)), idx.size() - 1)];
  double L = 0, N = 0;
  for (int j = 0; j < s.lot_count; ++j) {
    const model::Lot& l = s.lots[j];
    L += pos(l.value);
    // Gains that get no step-up are taxed to the heirs at 15% (IRC 1(h)(1)(C)).
    if (l.nostep) N += 0.15 * pos(l.value - l.basis);
  }
  double Ir = 0, Ip = 0;
  for (size_t k = 0; k < household.inherited.size() && k < s.inherited.size(); ++k) {
    if (household.inherited[k].roth) Ir += pos(s.inherited[k]);
    else Ip += pos(s.inherited[k]);
  }
  const double K = heirs_keep(s.pretax[0] + s.pretax[1] + Ip, E);
  Outcome o;
  o.value = (s.prop_value[0] + s.prop_value[1] + Ir + K + s.cash + L + s.roth[0] + s.roth[1] - N) / E;
  o.end_pretax = (s.pretax[0] + s.pretax[1]) / E;
  o.end_roth = (s.roth[0] + s.roth[1]) / E;
  o.end_taxable = L / E;
  o.end_cash = s.cash / E;
  o.fees = s.fees_total;
  o.shortfall = s.short_total;
  o.first_short = s.first_short;
  o.score = o.value - 3 * o.shortfall;
  o.years = n;
  return o;
}

// ---------------------------------------------------------------------------
// Scenarios

Deaths Sim::base_deaths() const {
  Deaths d{kNoYear, kNoYear};
  for (int k = 0; k < people; ++k) {
    const auto& p = household.people[k];
    d[k] = p.birth_year + int32_t(std::floor(finite_or0(p.live_to)));
  }
  return d;
}

std::optional<Deaths> Sim::widow_scen(int k) const {
  if (people < 2 || k < 0 || k > 1) return std::nullopt;
  Deaths d = base_deaths();
  const int32_t y = household.people[k].birth_year + int32_t(std::floor(finite_or0(household.opts.widow_age)));
  if (y < start_year || y >= d[k]) return std::nullopt;
  d[k] = y;
  return d;
}

std::vector<Scenario> Sim::scenarios() const {
  std::vector<Scenario> out;
  out.push_back({base_deaths(), 1});
  if (people < 2 || !household.opts.widow) return out;
  out[0].weight = 0.5;
  for (int k = 0; k < 2; ++k)
    if (auto d = widow_scen(k)) out.push_back({*d, 0.25});
  double sum = 0;
  for (const auto& s : out) sum += s.weight;
  for (auto& s : out) s.weight /= sum;
  return out;
}

Deaths Sim::deaths_for(Who who) const {
  if (who == Who::A) {
    if (auto d = widow_scen(0)) return *d;
  } else if (who == Who::B) {
    if (auto d = widow_scen(1)) return *d;
  }
  return base_deaths();
}

// ---------------------------------------------------------------------------
// Comparison paths

Plan minimum_only(const Plan& p) {
  Plan q = p;
  std::fill(q.inh.begin(), q.inh.end(), 0.0);
  return q;
}

Plan equal_parts(const Plan& p, const Sim& sim) {
  Plan q = p;
  q.inh.assign(size_t(sim.years), 0.0);
  for (size_t k = 0; k < sim.household.inherited.size() && k < model::kMaxInherited; ++k) {
    const auto& a = sim.household.inherited[k];
    // A life-expectancy account has no window of its own: equal parts spread
    // it over the first ten plan years.
    const bool open_ended = model::stretches(a);
    const int32_t first = open_ended ? sim.start_year : std::max(sim.start_year, int32_t(a.death_year + 1));
    const int32_t last = open_ended ? int32_t(sim.start_year + 9) : int32_t(a.death_year + 10);
    const double part = pos(a.balance) / std::max(1, int(last + 1 - first));
    for (int32_t y = first; y <= last; ++y) {
      const int64_t t = int64_t(y) - sim.start_year;
      if (t >= 0 && t < int64_t(q.inh.size())) q.inh[size_t(t)] += part;
    }
  }
  return q;
}

}  // namespace sim
