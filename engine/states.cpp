// State and local income tax: the common computation, the bracket tables and
// each state's rule.
//
// Every state with an income tax sets, by its rule, a start income S, a Social
// Security exclusion E, a retirement exclusion X, deductions D, credits K, an
// extra tax A and a local rate L. Then, for all of them alike:
//   1. X is kept between 0 and the household's retirement and investment
//      income plus 15,000 per person 65 or older (the most any state's
//      retirement or age deduction can be worth against real income);
//   2. taxable income T = max(S - (E + X) - D, 0);
//   3. the state's bracket table of the year (bounds times the year's price
//      index) gives the tax and the marginal rate;
//   4. A is added, then the state's own adjustment (Hawaii's gains cap, the
//      Massachusetts surtax, the California mental health tax, the New York
//      benefit recapture, the Maine surcharge, Montana's gains rates,
//      Arkansas's table for high incomes, Ohio's step);
//   5. credits come off, never below zero; the local tax is L times T.
// Dollar amounts in the rules are not indexed unless multiplied by `idx`.
#include "states.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "fed.hpp"

namespace states {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// One bracket: income up to `top` (in 2026 dollars) is taxed at `rate`.
struct Bracket {
  double top;
  double rate;
};

struct Table {
  const Bracket* b = nullptr;
  int n = 0;
};

template <int N>
constexpr Table table(const Bracket (&b)[N]) {
  return {b, N};
}

// Bracket tables, 2026 dollars. A table named without _single/_joint serves
// both filing statuses.
constexpr Bracket kAL_single[] = {{500.0, 0.02}, {3'000.0, 0.04}, {kInf, 0.05}};
constexpr Bracket kAL_joint[] = {{1'000.0, 0.02}, {6'000.0, 0.04}, {kInf, 0.05}};
constexpr Bracket kAZ[] = {{kInf, 0.025}};
// Arkansas: Act 1 of the 2026 First Extraordinary Session (HB 1001), top
// rate 3.7% from 2026; the bounds of the Department of Finance and
// Administration's 2026 withholding formula.
constexpr Bracket kAR[] = {{5'599.0, 0.0}, {11'199.0, 0.02}, {15'999.0, 0.03}, {26'399.0, 0.034}, {kInf, 0.037}};
// California: R&TC 17041, the 2025 schedules of the Franchise Tax Board
// carried to 2026 by the state's own 3.0% indexing (the FTB's 2026 schedules
// were not found).
constexpr Bracket kCA_single[] = {{11'411.0, 0.01}, {27'052.0, 0.02}, {42'696.0, 0.04}, {59'268.0, 0.06}, {74'906.0, 0.08}, {382'623.0, 0.093}, {459'144.0, 0.103}, {765'242.0, 0.113}, {kInf, 0.123}};
constexpr Bracket kCA_joint[] = {{22'822.0, 0.01}, {54'104.0, 0.02}, {85'392.0, 0.04}, {118'536.0, 0.06}, {149'812.0, 0.08}, {765'246.0, 0.093}, {918'288.0, 0.103}, {1'530'484.0, 0.113}, {kInf, 0.123}};
constexpr Bracket kCO[] = {{kInf, 0.044}};
constexpr Bracket kCT_single[] = {{10'000.0, 0.02}, {50'000.0, 0.045}, {100'000.0, 0.055}, {200'000.0, 0.06}, {250'000.0, 0.065}, {500'000.0, 0.069}, {kInf, 0.0699}};
constexpr Bracket kCT_joint[] = {{20'000.0, 0.02}, {100'000.0, 0.045}, {200'000.0, 0.055}, {400'000.0, 0.06}, {500'000.0, 0.065}, {1'000'000.0, 0.069}, {kInf, 0.0699}};
constexpr Bracket kDE[] = {{2'000.0, 0.0}, {5'000.0, 0.022}, {10'000.0, 0.039}, {20'000.0, 0.048}, {25'000.0, 0.052}, {60'000.0, 0.0555}, {kInf, 0.066}};
constexpr Bracket kDC[] = {{10'000.0, 0.04}, {40'000.0, 0.06}, {60'000.0, 0.065}, {250'000.0, 0.085}, {500'000.0, 0.0925}, {1'000'000.0, 0.0975}, {kInf, 0.1075}};
constexpr Bracket kGA[] = {{kInf, 0.0499}};
constexpr Bracket kHI_single[] = {{9'600.0, 0.014}, {14'400.0, 0.032}, {19'200.0, 0.055}, {24'000.0, 0.064}, {36'000.0, 0.068}, {48'000.0, 0.072}, {125'000.0, 0.076}, {175'000.0, 0.079}, {225'000.0, 0.0825}, {275'000.0, 0.09}, {325'000.0, 0.1}, {kInf, 0.11}};
constexpr Bracket kHI_joint[] = {{19'200.0, 0.014}, {28'800.0, 0.032}, {38'400.0, 0.055}, {48'000.0, 0.064}, {72'000.0, 0.068}, {96'000.0, 0.072}, {250'000.0, 0.076}, {350'000.0, 0.079}, {450'000.0, 0.0825}, {550'000.0, 0.09}, {650'000.0, 0.1}, {kInf, 0.11}};
// Idaho: Idaho Code 63-3024 as amended by HB 40 (2025), 5.3% above the zero
// band; the band is the 2025 one (the 2026 amount was not found).
constexpr Bracket kID_single[] = {{4'811.0, 0.0}, {kInf, 0.053}};
constexpr Bracket kID_joint[] = {{9'622.0, 0.0}, {kInf, 0.053}};
constexpr Bracket kIL[] = {{kInf, 0.0495}};
// Indiana: IC 6-3-2-1(a)(7), 2.95% for 2026; (a)(8), 2.9% from 2027.
constexpr Bracket kIN[] = {{kInf, 0.0295}};
constexpr Bracket kIN_2027[] = {{kInf, 0.029}};
constexpr Bracket kIA[] = {{kInf, 0.038}};
constexpr Bracket kKS_single[] = {{23'000.0, 0.052}, {kInf, 0.0558}};
constexpr Bracket kKS_joint[] = {{46'000.0, 0.052}, {kInf, 0.0558}};
constexpr Bracket kKY[] = {{kInf, 0.035}};
constexpr Bracket kLA[] = {{kInf, 0.03}};
constexpr Bracket kME_single[] = {{26'800.0, 0.058}, {63'450.0, 0.0675}, {kInf, 0.0715}};
constexpr Bracket kME_joint[] = {{53'600.0, 0.058}, {126'900.0, 0.0675}, {kInf, 0.0715}};
constexpr Bracket kMD_single[] = {{1'000.0, 0.02}, {2'000.0, 0.03}, {3'000.0, 0.04}, {100'000.0, 0.0475}, {125'000.0, 0.05}, {150'000.0, 0.0525}, {250'000.0, 0.055}, {500'000.0, 0.0575}, {1'000'000.0, 0.0625}, {kInf, 0.065}};
constexpr Bracket kMD_joint[] = {{1'000.0, 0.02}, {2'000.0, 0.03}, {3'000.0, 0.04}, {150'000.0, 0.0475}, {175'000.0, 0.05}, {225'000.0, 0.0525}, {300'000.0, 0.055}, {600'000.0, 0.0575}, {1'200'000.0, 0.0625}, {kInf, 0.065}};
constexpr Bracket kMA[] = {{kInf, 0.05}};
constexpr Bracket kMI[] = {{kInf, 0.0425}};
// Minnesota Department of Revenue, "Minnesota income tax brackets, standard
// deduction and dependent exemption amounts for tax year 2026" (December 2025).
constexpr Bracket kMN_single[] = {{33'310.0, 0.0535}, {109'430.0, 0.068}, {203'150.0, 0.0785}, {kInf, 0.0985}};
constexpr Bracket kMN_joint[] = {{48'700.0, 0.0535}, {193'480.0, 0.068}, {337'930.0, 0.0785}, {kInf, 0.0985}};
// Mississippi: Miss. Code 27-7-5 as amended by HB 1 (2025), 4% over $10,000
// in 2026, then 3.75%, 3.5%, 3.25% and from 2030 3% (cuts below 3% depend on
// revenue and are not assumed).
constexpr Bracket kMS[] = {{10'000.0, 0.0}, {kInf, 0.04}};
constexpr Bracket kMS_2027[] = {{10'000.0, 0.0}, {kInf, 0.0375}};
constexpr Bracket kMS_2028[] = {{10'000.0, 0.0}, {kInf, 0.035}};
constexpr Bracket kMS_2029[] = {{10'000.0, 0.0}, {kInf, 0.0325}};
constexpr Bracket kMS_2030[] = {{10'000.0, 0.0}, {kInf, 0.03}};
// Missouri: RSMo 143.011, bounds of the Department of Revenue's 2026
// withholding formula ($1,348 steps).
constexpr Bracket kMO[] = {{1'348.0, 0.0}, {2'696.0, 0.02}, {4'044.0, 0.025}, {5'392.0, 0.03}, {6'740.0, 0.035}, {8'088.0, 0.04}, {9'436.0, 0.045}, {kInf, 0.047}};
// Montana: Mont. Code 15-30-2103 as amended by HB 337 (2025); Department of
// Revenue, "HB337: 2026-2027 Montana Individual Income Tax Changes": 4.7% to
// $47,500 ($95,000 joint), 5.65% above in 2026; 4.7% to $65,000 ($130,000
// joint), 5.4% above from 2027.
constexpr Bracket kMT_single[] = {{47'500.0, 0.047}, {kInf, 0.0565}};
constexpr Bracket kMT_joint[] = {{95'000.0, 0.047}, {kInf, 0.0565}};
constexpr Bracket kMT_single_2027[] = {{65'000.0, 0.047}, {kInf, 0.054}};
constexpr Bracket kMT_joint_2027[] = {{130'000.0, 0.047}, {kInf, 0.054}};
// Nebraska: Neb. Rev. Stat. 77-2715.03 as amended by LB 754 (2023): 4.55% top
// rate in 2026, 3.99% from 2027; 2026 bounds from the Department of Revenue's
// 2026 Form 1040N-ES rate schedule.
constexpr Bracket kNE_single[] = {{4'130.0, 0.0246}, {24'760.0, 0.0351}, {kInf, 0.0455}};
constexpr Bracket kNE_joint[] = {{8'260.0, 0.0246}, {49'520.0, 0.0351}, {kInf, 0.0455}};
constexpr Bracket kNE_single_2027[] = {{4'130.0, 0.0246}, {24'760.0, 0.0351}, {kInf, 0.0399}};
constexpr Bracket kNE_joint_2027[] = {{8'260.0, 0.0246}, {49'520.0, 0.0351}, {kInf, 0.0399}};
constexpr Bracket kNJ_single[] = {{20'000.0, 0.014}, {35'000.0, 0.0175}, {40'000.0, 0.035}, {75'000.0, 0.05525}, {500'000.0, 0.0637}, {1'000'000.0, 0.0897}, {kInf, 0.1075}};
constexpr Bracket kNJ_joint[] = {{20'000.0, 0.014}, {50'000.0, 0.0175}, {70'000.0, 0.0245}, {80'000.0, 0.035}, {150'000.0, 0.05525}, {500'000.0, 0.0637}, {1'000'000.0, 0.0897}, {kInf, 0.1075}};
constexpr Bracket kNM_single[] = {{5'500.0, 0.015}, {16'500.0, 0.032}, {33'500.0, 0.043}, {66'500.0, 0.047}, {210'000.0, 0.049}, {kInf, 0.059}};
constexpr Bracket kNM_joint[] = {{8'000.0, 0.015}, {25'000.0, 0.032}, {50'000.0, 0.043}, {100'000.0, 0.047}, {315'000.0, 0.049}, {kInf, 0.059}};
// New York Tax Law 601(a)-(c) as amended by L. 2025 ch. 59 Part A: the first
// five rates 0.1 point lower in 2026 and another 0.1 point lower from 2027.
constexpr Bracket kNY_single[] = {{8'500.0, 0.039}, {11'700.0, 0.044}, {13'900.0, 0.0515}, {80'650.0, 0.054}, {215'400.0, 0.059}, {1'077'550.0, 0.0685}, {5'000'000.0, 0.0965}, {25'000'000.0, 0.103}, {kInf, 0.109}};
constexpr Bracket kNY_joint[] = {{17'150.0, 0.039}, {23'600.0, 0.044}, {27'900.0, 0.0515}, {161'550.0, 0.054}, {323'200.0, 0.059}, {2'155'350.0, 0.0685}, {5'000'000.0, 0.0965}, {25'000'000.0, 0.103}, {kInf, 0.109}};
constexpr Bracket kNY_single_2027[] = {{8'500.0, 0.038}, {11'700.0, 0.043}, {13'900.0, 0.0505}, {80'650.0, 0.053}, {215'400.0, 0.058}, {1'077'550.0, 0.0685}, {5'000'000.0, 0.0965}, {25'000'000.0, 0.103}, {kInf, 0.109}};
constexpr Bracket kNY_joint_2027[] = {{17'150.0, 0.038}, {23'600.0, 0.043}, {27'900.0, 0.0505}, {161'550.0, 0.053}, {323'200.0, 0.058}, {2'155'350.0, 0.0685}, {5'000'000.0, 0.0965}, {25'000'000.0, 0.103}, {kInf, 0.109}};
constexpr Bracket kNC[] = {{kInf, 0.0399}};
// North Dakota: N.D.C.C. 57-38-30.3, 2026 bounds from Form ND-1ES 2026.
constexpr Bracket kND_single[] = {{49'575.0, 0.0}, {250'400.0, 0.0195}, {kInf, 0.025}};
constexpr Bracket kND_joint[] = {{82'800.0, 0.0}, {304'850.0, 0.0195}, {kInf, 0.025}};
// Ohio: R.C. 5747.02(A)(3)(c) as amended by HB 96 (2025), from 2026 no tax on
// a nonbusiness balance up to $26,050 and $332.00 plus 2.75% of the excess
// above it; the $332.00 step is added in step 4.
constexpr Bracket kOH[] = {{26'050.0, 0.0}, {kInf, 0.0275}};
constexpr Bracket kOK_single[] = {{3'750.0, 0.0}, {4'900.0, 0.025}, {7'200.0, 0.035}, {kInf, 0.045}};
constexpr Bracket kOK_joint[] = {{7'500.0, 0.0}, {9'800.0, 0.025}, {14'400.0, 0.035}, {kInf, 0.045}};
// Oregon: ORS 316.037, 2026 rate charts S and J of Publication OR-ESTIMATE
// (Department of Revenue, 2026 estimated tax instructions).
constexpr Bracket kOR_single[] = {{4'550.0, 0.0475}, {11'400.0, 0.0675}, {125'000.0, 0.0875}, {kInf, 0.099}};
constexpr Bracket kOR_joint[] = {{9'100.0, 0.0475}, {22'800.0, 0.0675}, {250'000.0, 0.0875}, {kInf, 0.099}};
constexpr Bracket kPA[] = {{kInf, 0.0307}};
// Rhode Island: R.I. Gen. Laws 44-30-2.6(c)(3)(A), 2026 bounds from Division of
// Taxation Advisory ADV 2025-22, "Inflation Adjustments for Tax Year 2026".
constexpr Bracket kRI[] = {{82'050.0, 0.0375}, {186'450.0, 0.0475}, {kInf, 0.0599}};
// South Carolina: S.C. Code 12-6-510 as amended by H.4216 (Act 110 of 2026),
// from 2026 1.99% on the first $30,000 and 5.21% above (Department of Revenue,
// "Information about H. 4216").
constexpr Bracket kSC[] = {{30'000.0, 0.0199}, {kInf, 0.0521}};
// Utah: Utah Code 59-10-104(2)(b) as amended by SB 60 (2026), 4.45% from
// 2026.
constexpr Bracket kUT[] = {{kInf, 0.0445}};
// Vermont: 32 V.S.A. 5822, bounds of the Department of Taxes' 2025 rate
// schedules (the 2026 schedules were not found; the engine's index carries
// them forward).
constexpr Bracket kVT_single[] = {{49'400.0, 0.0335}, {119'700.0, 0.066}, {249'700.0, 0.076}, {kInf, 0.0875}};
constexpr Bracket kVT_joint[] = {{82'500.0, 0.0335}, {199'450.0, 0.066}, {304'000.0, 0.076}, {kInf, 0.0875}};
constexpr Bracket kVA[] = {{3'000.0, 0.02}, {5'000.0, 0.03}, {17'000.0, 0.05}, {kInf, 0.0575}};
// West Virginia: rates cut from January 1, 2026 by SB 392 (2026) (State Tax
// Department, personal income tax reduction notice; withholding table
// IT-100.2A).
constexpr Bracket kWV[] = {{10'000.0, 0.0211}, {25'000.0, 0.0281}, {40'000.0, 0.0316}, {60'000.0, 0.0422}, {kInf, 0.0458}};
// Wisconsin: Wis. Stat. 71.06 as amended by 2025 Wisconsin Act 15, 2026 bounds
// from the Department of Revenue's 2026 Form 1-ES instructions.
constexpr Bracket kWI_single[] = {{15'110.0, 0.035}, {51'950.0, 0.044}, {332'720.0, 0.053}, {kInf, 0.0765}};
constexpr Bracket kWI_joint[] = {{20'150.0, 0.035}, {69'260.0, 0.044}, {443'630.0, 0.053}, {kInf, 0.0765}};

// The shorthands a state's rule is written in, for one year.
using Sh = Shorthands;

// A non-finite figure counts as 0; a per-person amount below 0 as 0.
// (Written as comparisons, which cost less than isfinite; -0 stays -0 as
// with std::max(x, 0.0).)
constexpr double kMaxFinite = std::numeric_limits<double>::max();
inline double num(double x) { return x >= -kMaxFinite && x <= kMaxFinite ? x : 0.0; }
inline double pos(double x) { return x >= 0 && x <= kMaxFinite ? x : 0.0; }

// The shorthands of one pass: the year's, as `prepare` worked them out in
// `y`, and the ones that change between the passes of a year, from `f`. Each
// state's pass builds its own record with this function inlined, so only the
// figures that state's rule reads are worked out (inlining is forced: left to
// itself the compiler keeps one copy for all the states, and every pass works
// out every figure).
[[gnu::always_inline]] inline Sh pass_shorthands(const Facts& f, const Sh& y) {
  Sh s;
  s.alive = y.alive;
  s.age = y.age;
  s.P = y.P;
  s.oa = y.oa;
  s.fp = y.fp;
  s.op = y.op;
  s.bp = y.bp;
  s.n = y.n;
  s.n65 = y.n65;
  s.hsa = y.hsa;
  s.idx = y.idx;
  s.year = y.year;
  s.joint = y.joint;

  s.agi = num(f.agi);
  s.ti = num(f.ti);
  s.ft = pos(f.fed_tax);
  s.fs = pos(f.fed_std);
  s.ss = pos(f.ss_taxable);
  s.ssg = pos(f.ss_gross);
  s.cap_gain = num(f.cap_gain);
  for (int p = 0; p < 2; ++p) {
    s.I[p] = pos(f.ira[p]);
    s.C[p] = pos(f.conversion[p]);
    s.R[p] = s.I[p] + s.P[p];
    s.Rn[p] = std::max(s.I[p] - s.C[p], 0.0) + s.P[p];
    s.H[p] = std::min(pos(f.inherited[p]), s.I[p]);
  }
  s.inv = std::max(s.cap_gain, 0.0) + pos(f.interest) + pos(f.dividends);
  // Investment income is shared equally by the people alive, so a survivor
  // (whichever of the two) keeps all of it.
  s.invp = s.n == 2 ? s.inv / 2 : s.inv;
  s.ltg = std::min(pos(f.lt_net), std::max(s.cap_gain, 0.0));
  s.stg = std::min(pos(f.st_net), std::max(s.cap_gain, 0.0));
  return s;
}

// The single or the joint figure of a pair.
constexpr double by(const Sh& s, double single, double joint) { return s.joint ? joint : single; }

// Sum of f(p) over the people alive and at least `min_age` years old.
template <class F>
double each(const Sh& s, double min_age, F f) {
  double t = 0;
  for (int p = 0; p < 2; ++p)
    if (s.alive[p] && s.age[p] >= min_age) t += f(p);
  return t;
}

int count_aged(const Sh& s, double min_age) {
  return (s.alive[0] && s.age[0] >= min_age) + (s.alive[1] && s.age[1] >= min_age);
}

bool anyone_aged(const Sh& s, double min_age) { return count_aged(s, min_age) > 0; }

// 1 up to `full`, 0 from `gone`, linear between.
double fade(double x, double full, double gone) {
  if (x <= full) return 1;
  if (x >= gone) return 0;
  return (gone - x) / (gone - full);
}

// What a state's rule sets (the common computation does the rest).
struct Parts {
  double S = 0;  // start income
  double E = 0;  // Social Security exclusion
  double X = 0;  // retirement exclusion
  double D = 0;  // deductions and exemptions
  double K = 0;  // credits
  double A = 0;  // extra tax
  double L = 0;  // local rate
};

using Rule = Parts (*)(const Sh&);

// A state's own step after the bracket tax.
enum class Adjust : uint8_t { None, HawaiiGains, MassSurtax, CaMentalHealth, NyRecapture, MaineSurcharge, MontanaGains, OhioStep, ArkansasHigh };

// HSA contributions made through a cafeteria plan (W-2 box 12, code W) are
// left out of federal wages by IRC 106(d) and 125. A state that starts from
// federal AGI or taxable income, or that follows IRC 106(d) and 223 in its own
// wage definition, leaves them out too: that is every state here except the
// two that tax them as wages.
enum class Hsa : uint8_t {
  Federal,  // left out, as federally
  Wages,    // state wages: added to the start income
};

// Bracket tables a state has already enacted for a later year: from `from`
// on (until the next entry) they replace the row's tables.
struct Later {
  int from;
  Table single;
  Table joint;
};

struct Row {
  std::string_view code;
  Table single;
  Table joint;
  Rule rule = nullptr;  // null: no tax on wage or retirement income
  Adjust adjust = Adjust::None;
  Hsa hsa = Hsa::Federal;
  const Later* later = nullptr;  // in order of `from`
  int nlater = 0;
};

constexpr Row both(std::string_view code, Table t, Rule r, Adjust a = Adjust::None) {
  return {code, t, t, r, a};
}
constexpr Row none(std::string_view code) { return {code, {}, {}, nullptr, Adjust::None}; }

// A row with the bracket tables of later years.
template <int N>
constexpr Row later(Row r, const Later (&l)[N]) {
  r.later = l;
  r.nlater = N;
  return r;
}

// A row of a state that taxes HSA payroll contributions as wages.
constexpr Row hsa_wages(Row r) {
  r.hsa = Hsa::Wages;
  return r;
}

constexpr Later kIN_later[] = {{2027, table(kIN_2027), table(kIN_2027)}};
constexpr Later kMS_later[] = {{2027, table(kMS_2027), table(kMS_2027)},
                               {2028, table(kMS_2028), table(kMS_2028)},
                               {2029, table(kMS_2029), table(kMS_2029)},
                               {2030, table(kMS_2030), table(kMS_2030)}};
constexpr Later kMT_later[] = {{2027, table(kMT_single_2027), table(kMT_joint_2027)}};
constexpr Later kNE_later[] = {{2027, table(kNE_single_2027), table(kNE_joint_2027)}};
constexpr Later kNY_later[] = {{2027, table(kNY_single_2027), table(kNY_joint_2027)}};

// The state rules, one row per state in the table's order.
constexpr Row kRows[kCount] = {
    // Inherited money: ordinary. The $6,000 IRA exclusion goes by the recipient's own age (65+);
    // Alabama has no rule for beneficiaries (Form 40 instructions, retirement income exclusion).
    // Alabama: HSA payroll contributions are not income (Code of Ala. 40-18-15.6,
    // from 2018). Social Security and defined-benefit pensions exempt; $6,000 of
    // IRA income per person 65+ excluded; standard deduction $2,500 ($5,000
    // joint), $1,500 personal exemption per person; federal income tax paid is
    // deductible.
    {"AL", table(kAL_single), table(kAL_joint), [](const Sh& s) {
       return Parts{.S = s.agi,
                    .E = s.ss,
                    .X = s.P[0] + s.P[1] + each(s, 65, [&](int p) { return std::min(s.I[p], 6'000.0); }),
                    .D = by(s, 2'500, 5'000) + 1'500.0 * s.n + s.ft};
     }},
    // Inherited money: no individual income tax.
    none("AK"),
    // Inherited money: ordinary. Only government pensions are excluded (A.R.S. 43-1022); a
    // beneficiary's IRA money is taxed like any other income.
    // Arizona: 2.5% flat on AGI less 25% of long-term gains; Social Security
    // exempt; up to $2,500 per person of federal and Arizona government
    // pensions excluded; federal standard deduction plus $2,100 per person 65+.
    both("AZ", table(kAZ), [](const Sh& s) {
      return Parts{.S = s.agi - 0.25 * s.ltg,
                   .E = s.ss,
                   .X = each(s, 0, [&](int p) { return std::min(s.fp[p] + s.op[p], 2'500.0); }),
                   .D = s.fs + 2'100.0 * s.n65};
    }),
    // Inherited money: any age. IRA money before 59½ qualifies for the $6,000 exemption when paid
    // on account of the participant's death (Ark. Code 26-51-307(a)(2)(B)).
    // Arkansas: half of long-term gains excluded; Social Security exempt;
    // $6,000 of retirement income per person 59½+ excluded; standard deduction
    // $2,470 ($4,940 joint) in 2026 (Department of Finance and Administration,
    // 2026 withholding formula); $29 personal credit per person and per person
    // 65+ (2025 Form AR1000F instructions; the 2026 amount is not yet
    // published). Above $94,700 of net income the lower brackets are taken
    // back (step 4).
    both("AR", table(kAR), [](const Sh& s) {
      return Parts{.S = s.agi - 0.5 * s.ltg,
                   .E = s.ss,
                   .X = each(s, 0, [&](int p) { return std::min(s.age[p] >= 59.5 ? s.R[p] : s.H[p], 6'000.0); }),
                   .D = by(s, 2'470, 4'940),
                   .K = 29.0 * (s.n + s.n65)};
    }, Adjust::ArkansasHigh),
    // Inherited money: ordinary. No retirement exclusion; California follows the federal inclusion
    // (R&TC 17081).
    // California: Social Security exempt, everything else taxed in full;
    // HSA payroll contributions are wages (R&TC 17131.4 and 17215.4: IRC
    // 106(d) and 223 do not apply); standard deduction $5,877 ($11,754 joint);
    // $158 exemption credit per person and per person 65+; 1% mental health
    // tax over $1M (step 4).
    hsa_wages({"CA", table(kCA_single), table(kCA_joint), [](const Sh& s) {
       return Parts{.S = s.agi, .E = s.ss, .D = by(s, 5'877, 11'754), .K = 158.0 * (s.n + s.n65)};
     }, Adjust::CaMentalHealth}),
    // Inherited money: any age. Beneficiaries of any age receiving a pension or annuity because of
    // the death of the person who earned it may subtract up to $20,000 ($24,000 at 65+)
    // (tax.colorado.gov, Information for Retirees; FYI Income 25).
    // Colorado: 4.4% of federal taxable income. Social Security exempt once
    // anyone is 55; retirement income excluded up to $24,000 per person 65+
    // and $20,000 at 55-64.
    both("CO", table(kCO), [](const Sh& s) {
      return Parts{.S = s.ti,
                   .E = anyone_aged(s, 55) ? s.ss : 0.0,
                   .X = each(s, 0, [&](int p) {
                     if (s.age[p] >= 55) return std::min(s.R[p], s.age[p] >= 65 ? 24'000.0 : 20'000.0);
                     return std::min(s.H[p], 20'000.0);
                   })};
    }),
    // Inherited money: as the person's own. The pension and IRA exemption tests income, not age
    // (Conn. Gen. Stat. 12-701(a)(20)(B); Form CT-1040 instructions), so inherited money counts as
    // the beneficiary's IRA income.
    // Connecticut: below $75,000 AGI ($100,000 joint) Social Security is
    // exempt; at or above, at most 25% of benefits is taxed. Pension and IRA
    // income is exempt up to the same line and phases back in over the next
    // $25,000 ($50,000 joint). Personal exemption $15,000 ($24,000 joint),
    // reduced dollar for dollar above $30,000 ($48,000 joint) of AGI.
    {"CT", table(kCT_single), table(kCT_joint), [](const Sh& s) {
       const double h = by(s, 75'000, 100'000);
       const double gone = by(s, 100'000, 150'000);
       return Parts{.S = s.agi,
                    .E = s.agi < h ? s.ss : s.ss - std::min(s.ss, 0.25 * s.ssg),
                    .X = (s.R[0] + s.R[1]) * fade(s.agi, h, gone),
                    .D = s.joint ? std::max(24'000 - std::max(s.agi - 48'000, 0.0), 0.0)
                                 : std::max(15'000 - std::max(s.agi - 30'000, 0.0), 0.0)};
     }},
    // Inherited money: beneficiary's age. Under 60 only employer pensions ($2,000) qualify; IRA
    // income needs the recipient to be 60 (30 Del. C. 1106(b)(4); Delaware resident instructions,
    // pension exclusion).
    // Delaware: Social Security exempt; per person 60+ up to $12,500 of
    // pensions, IRA income and that person's share of interest, dividends and
    // gains excluded; standard deduction $3,250 ($6,500 joint) plus $2,500 per
    // person 65+; $110 personal credit per person and per person 60+.
    both("DE", table(kDE), [](const Sh& s) {
      return Parts{.S = s.agi,
                   .E = s.ss,
                   .X = each(s, 60, [&](int p) { return std::min(s.R[p] + s.invp, 12'500.0); }),
                   .D = by(s, 3'250, 6'500) + 2'500.0 * s.n65,
                   .K = 110.0 * (s.n + count_aged(s, 60))};
    }),
    // Inherited money: ordinary. No exclusion for IRA money (D.C. Code 47-1803.02).
    // District of Columbia: Social Security exempt; federal standard deduction.
    both("DC", table(kDC), [](const Sh& s) { return Parts{.S = s.agi, .E = s.ss, .D = s.fs}; }),
    // Inherited money: no income tax.
    none("FL"),
    // Inherited money: beneficiary's age. The retirement income exclusion needs the taxpayer to be
    // 62 (or disabled); there is no beneficiary rule (O.C.G.A. 48-7-27(a)(5); dor.georgia.gov,
    // Retirement Income Exclusion).
    // Georgia (HB 463: 4.99% flat from 2026): Social Security exempt;
    // retirement and investment income excluded up to $65,000 per person 65+
    // ($70,000 from 2027: HB 463 (2026), O.C.G.A. 48-7-27(a)(5)(A)(xiv)) and
    // $35,000 at 62-64, conversions included; standard deduction $15,000
    // ($30,000 joint) plus $1,300 per person 65+.
    both("GA", table(kGA), [](const Sh& s) {
      const double at65 = s.year >= 2027 ? 70'000.0 : 65'000.0;
      return Parts{.S = s.agi,
                   .E = s.ss,
                   .X = each(s, 62, [&](int p) { return std::min(s.R[p] + s.invp, s.age[p] >= 65 ? at65 : 35'000.0); }),
                   .D = by(s, 15'000, 30'000) + 1'300.0 * s.n65};
    }),
    // Inherited money: ordinary. Only employer-funded pensions are exempt (HRS 235-7(a)(3)); IRA
    // money is taxed to any recipient.
    // Hawaii: Social Security and employer pensions exempt, IRA withdrawals
    // taxed; standard deduction $8,000 ($16,000 joint) from 2026 (HRS
    // 235-2.4(a) as amended by Act 46, SLH 2024; Department of Taxation, 2026
    // employer payroll update); $1,144 exemption per person and per person 65+;
    // long-term gains taxed at most 7.25% (step 4). The brackets are Act 46's
    // for 2025-2026. Act 46's later steps (brackets from 2027 and 2029, larger
    // standard deductions from 2028 up to $12,000 ($24,000 joint) in 2031) are
    // not projected: their amounts were not confirmed from the act's text.
    {"HI", table(kHI_single), table(kHI_joint), [](const Sh& s) {
       return Parts{.S = s.agi,
                    .E = s.ss,
                    .X = s.P[0] + s.P[1],
                    .D = by(s, 8'000, 16'000) + 1'144.0 * (s.n + s.n65)};
     }, Adjust::HawaiiGains},
    // Inherited money: ordinary. The retirement deduction covers certain public pensions only
    // (Idaho Code 63-3022A).
    // Idaho: 5.3% above a zero band; Social Security exempt; federal standard
    // deduction.
    {"ID", table(kID_single), table(kID_joint), [](const Sh& s) { return Parts{.S = s.agi, .E = s.ss, .D = s.fs}; }},
    // Inherited money: exempt. IRA distributions included in AGI are subtracted whoever receives
    // them and at any age (35 ILCS 5/203(a)(2)(F); IL-1040 line 5; Publication 120).
    // Illinois: 4.95% flat. Social Security, pensions, IRA withdrawals and
    // conversions exempt; $2,850 exemption per person (35 ILCS 5/204; the
    // 2025 amount, the 2026 one was not found), none above $250,000 AGI
    // ($500,000 joint), plus $1,000 per person 65+.
    both("IL", table(kIL), [](const Sh& s) {
      return Parts{.S = s.agi,
                   .E = s.ss,
                   .X = s.R[0] + s.R[1],
                   .D = (s.agi > by(s, 250'000, 500'000) ? 0.0 : 2'850.0 * s.n) + 1'000.0 * s.n65};
    }),
    // Inherited money: ordinary. No exclusion for IRA money (IC 6-3-1-3.5).
    // Indiana: 2.95% plus a typical 1.7% county tax; Social Security exempt;
    // $1,000 exemption per person and per person 65+.
    later(both("IN", table(kIN), [](const Sh& s) {
      return Parts{.S = s.agi, .E = s.ss, .D = 1'000.0 * (s.n + s.n65), .L = 0.017};
    }), kIN_later),
    // Inherited money: owner's eligibility. A survivor with an insurable interest (a child or
    // parent) of a person who would have qualified (55+) excludes the retirement income too (Iowa
    // Code 422.7; Iowa Admin. Code 701-40.47). The model takes the beneficiary to be a child of the
    // owner.
    // Iowa: 3.8% of federal taxable income; Social Security and all
    // retirement income of people 55+ exempt.
    both("IA", table(kIA), [](const Sh& s) {
      return Parts{.S = s.ti, .E = s.ss, .X = each(s, 0, [&](int p) {
                     return s.age[p] >= 55 ? s.R[p] : s.oa[p] >= 55 ? s.H[p] : 0.0;
                   })};
    }),
    // Inherited money: ordinary. Only KPERS and federal pensions are exempt (K.S.A. 79-32,117(c)).
    // Kansas: Social Security exempt; KPERS and federal pensions exempt;
    // standard deduction $3,605 ($8,240 joint) plus $850 per person 65+;
    // $9,160 exemption per person.
    {"KS", table(kKS_single), table(kKS_joint), [](const Sh& s) {
       return Parts{.S = s.agi,
                    .E = s.ss,
                    .X = s.fp[0] + s.fp[1] + s.op[0] + s.op[1],
                    .D = by(s, 3'605, 8'240) + 850.0 * s.n65 + 9'160.0 * s.n};
     }},
    // Inherited money: as the person's own. The $31,110 pension exclusion covers IRA accounts and
    // death benefits with no age test (KRS 141.019; Form 740 instructions, Schedule P).
    // Kentucky: 3.5% in 2026 (KRS 141.020 as amended by HB 1, 2025; later cuts
    // depend on revenue triggers and are not assumed); Social Security exempt;
    // $31,110 of pension and IRA income per person excluded; $3,270 standard
    // deduction per person (KRS 141.081, the 2025 amount; the Department of
    // Revenue's 2026 amount was not found); $40 credit per person 65+.
    both("KY", table(kKY), [](const Sh& s) {
      return Parts{.S = s.agi,
                   .E = s.ss,
                   .X = each(s, 0, [&](int p) { return std::min(s.R[p], 31'110.0); }),
                   .D = 3'270.0 * s.n,
                   .K = 40.0 * s.n65};
    }),
    // Inherited money: beneficiary's age. The retirement income exclusion goes by the recipient's
    // age, 65+ (La. R.S. 47:44.1).
    // Louisiana: 3% flat; Social Security exempt; Louisiana public and federal
    // pensions exempt; $12,000 of other retirement income per person 65+;
    // standard deduction $12,500 ($25,000 joint) in 2025, raised each year from
    // 2026 by the previous calendar year's CPI-U (La. R.S. 47:294(B)): $12,835
    // ($25,670 joint) for 2026 with the 2.68% the Legislative Fiscal Office
    // gives (Louisiana Register, February 2026, withholding-table notice); the
    // Department of Revenue's 2026 return figure was not found.
    both("LA", table(kLA), [](const Sh& s) {
      return Parts{.S = s.agi,
                   .E = s.ss,
                   .X = s.fp[0] + s.fp[1] + s.op[0] + s.op[1] +
                        each(s, 65, [&](int p) { return std::min(std::max(s.R[p] - s.fp[p] - s.op[p], 0.0), 12'000.0); }),
                   .D = by(s, 12'835, 25'670) * s.idx};
    }),
    // Inherited money: as the person's own. The pension income deduction covers IRA benefits with
    // no age test; only distributions subject to the federal 10% additional tax are left out, and a
    // beneficiary's never are (36 M.R.S. 5122(2)(M); Maine Revenue Services FAQ; IRC
    // 72(t)(2)(A)(ii)).
    // Maine: Social Security exempt; pension deduction of $49,824 per person in
    // 2026 (36 M.R.S. 5122(2)(M-2): the largest annual Social Security benefit
    // at full retirement age; Maine Revenue Services, 2026 Form 1040ES-ME
    // worksheet), reduced by the Social Security that person received (half
    // the household's when two are alive), conversions not included, and from
    // 2025 phased out over $100,000 of federal AGI above $125,000 ($250,000
    // joint; indexed after 2025, the 2026 amounts not found); federal standard
    // deduction plus $5,150 exemption per person (2025 figure; the 2026 one was
    // not found); the 2% surcharge on taxable income over $1,000,000
    // ($1,500,000 joint) from 2026 (step 4). The 2025 brackets are kept: the
    // five-bracket schedule of LD 229 (2026) was not confirmed as law.
    {"ME", table(kME_single), table(kME_joint), [](const Sh& s) {
       const double cap = std::max(49'824 * s.idx - (s.n == 2 ? s.ssg / 2 : s.ssg), 0.0);
       const double start = by(s, 125'000, 250'000) * s.idx;
       const double phase = fade(s.agi, start, start + 100'000 * s.idx);
       return Parts{.S = s.agi,
                    .E = s.ss,
                    .X = phase * each(s, 0, [&](int p) { return std::min(s.Rn[p], cap); }),
                    .D = s.fs + 5'150.0 * s.n};
     }, Adjust::MaineSurcharge},
    // Inherited money: ordinary. The pension exclusion never covers IRAs, whatever the recipient's
    // age (Md. Tax-Gen. 10-209).
    // Maryland: Social Security exempt; pension exclusion of $40,600 per
    // person 65+ in 2026 (Md. Tax-Gen. 10-209, the Comptroller's 2026
    // maximum; indexed, employer plans only, not IRAs), less that person's
    // Social Security; standard deduction $3,350 ($6,700 joint); personal
    // exemption $3,200 per person, $1,600/$800/$0 as AGI passes $100,000,
    // $125,000 and $150,000 ($150,000, $175,000, $200,000 joint), plus $1,000
    // per person 65+; 2% surtax on capital gains above $350,000 of AGI; a
    // typical 3% county tax.
    {"MD", table(kMD_single), table(kMD_joint), [](const Sh& s) {
       const double cap = std::max(40'600 * s.idx - (s.n == 2 ? s.ssg / 2 : s.ssg), 0.0);
       const double e = s.agi <= by(s, 100'000, 150'000)   ? 3'200.0
                        : s.agi <= by(s, 125'000, 175'000) ? 1'600.0
                        : s.agi <= by(s, 150'000, 200'000) ? 800.0
                                                           : 0.0;
       return Parts{.S = s.agi,
                    .E = s.ss,
                    .X = each(s, 65, [&](int p) { return std::min(s.P[p], cap); }),
                    .D = by(s, 3'350, 6'700) + e * s.n + 1'000.0 * s.n65,
                    .A = s.agi > 350'000 ? 0.02 * std::max(s.cap_gain, 0.0) : 0.0,
                    .L = 0.03};
     }},
    // Inherited money: ordinary. IRA distributions are taxed to any recipient (M.G.L. c. 62 sec.
    // 2(a)(2)); contributions already taxed are not modeled.
    // Massachusetts: 5% flat, 8.5% on short-term gains (3.5% more), 4% surtax
    // on income over $1,107,750 (the 2026 threshold of M.G.L. c. 62 sec. 4
    // published by the Department of Revenue; indexed, step 4); Social Security,
    // Massachusetts public and federal pensions exempt; $4,400 exemption per
    // person plus $700 per person 65+.
    both("MA", table(kMA), [](const Sh& s) {
      return Parts{.S = s.agi,
                   .E = s.ss,
                   .X = s.fp[0] + s.fp[1] + s.op[0] + s.op[1],
                   .D = 4'400.0 * s.n + 700.0 * s.n65,
                   .A = 0.035 * s.stg};
    }, Adjust::MassSurtax),
    // Inherited money: not eligible. After the participant's death an IRA distribution may be
    // subtracted only by a surviving spouse (MCL 206.30(1)(f); michigan.gov, Qualified pension
    // distribution requirements: Individual Plans), so a non-spouse beneficiary's inherited money
    // is taxed in full.
    // Michigan: 4.25% flat; Social Security exempt; from 2026 pensions and IRA
    // withdrawals (not conversions) deductible up to $67,610 per person
    // ($135,220 joint; MCL 206.30(1)(f) with the phase-in of Public Act 4 of
    // 2023 complete; Department of Treasury's 2026 limits); $5,800 exemption
    // per person (2025 figure; the 2026 one was not found).
    both("MI", table(kMI), [](const Sh& s) {
      return Parts{.S = s.agi,
                   .E = s.ss,
                   .X = each(s, 0, [&](int p) { return std::min(std::max(s.Rn[p] - s.H[p], 0.0), 67'610 * s.idx); }),
                   .D = 5'800.0 * s.n};
    }),
    // Inherited money: ordinary. No subtraction for IRA money (Minn. Stat. 290.0132).
    // Minnesota: Social Security exempt up to $84,490 AGI ($108,320 joint,
    // indexed), phasing in over the next $40,000 (indexed); standard deduction
    // $15,300 ($30,600 joint) in 2026 (Department of Revenue, tax year 2026
    // inflation adjustments) plus $1,600 per person 65+, reduced by 3% of AGI
    // over $244,400 up to $337,800 and 10% of AGI above that, never by more
    // than 80% (Minn. Stat. 290.0123, subd. 3; the 2026 amounts of the
    // Department of Revenue's "Tax Year 2026 Inflation-Adjusted Amounts").
    {"MN", table(kMN_single), table(kMN_joint), [](const Sh& s) {
       const double h = by(s, 84'490, 108'320) * s.idx;
       const double full = by(s, 15'300, 30'600) + 1'600.0 * s.n65;
       const double low = 244'400 * s.idx, high = 337'800 * s.idx;
       const double cut = 0.03 * std::clamp(s.agi - low, 0.0, high - low) + 0.10 * std::max(s.agi - high, 0.0);
       return Parts{.S = s.agi,
                    .E = s.ss * fade(s.agi, h, h + 40'000 * s.idx),
                    .D = full - std::min(cut, 0.8 * full)};
     }},
    // Inherited money: exempt. Retirement allowances including IRA income are exempt; only early
    // distributions are not, and a distribution on account of death is not early (Miss. Code
    // 27-7-15(4)(k); 35 Miss. Admin. Code Pt. III, ch. 7).
    // Mississippi: 4% over $10,000 in 2026, stepping down to 3% in 2030 (see
    // kMS); Social Security exempt; all
    // retirement income of people 59½+ exempt; standard deduction $8,300
    // ($16,600 joint) plus $1,500 per person 65+.
    later(both("MS", table(kMS), [](const Sh& s) {
      return Parts{.S = s.agi,
                   .E = s.ss,
                   .X = each(s, 0, [&](int p) { return s.age[p] >= 59.5 ? s.R[p] : s.H[p]; }),
                   .D = by(s, 8'300, 16'600) + 1'500.0 * s.n65};
    }), kMS_later),
    // Inherited money: ordinary. The income-limited private pension exemption (RSMo 143.124) is not
    // modeled.
    // Missouri: capital gains exempt from 2025 (HB 594); Social Security
    // exempt; federal standard deduction.
    both("MO", table(kMO), [](const Sh& s) {
      return Parts{.S = s.agi - std::max(s.cap_gain, 0.0), .E = s.ss, .D = s.fs};
    }),
    // Inherited money: ordinary. The $5,500 subtraction goes by the taxpayer's age (65+), not the
    // income (Mont. Code 15-30-2110).
    // Montana: federal taxable income, Social Security taxed as federally;
    // $5,500 subtraction per person 65+; long-term gains at their own rates
    // (step 4).
    later({"MT", table(kMT_single), table(kMT_joint), [](const Sh& s) {
       return Parts{.S = s.ti, .D = 5'500.0 * s.n65};
     }, Adjust::MontanaGains}, kMT_later),
    // Inherited money: ordinary. No exclusion for IRA money (Neb. Rev. Stat. 77-2716).
    // Nebraska: Social Security exempt; standard deduction $8,850 ($17,700
    // joint) and $176 personal credit per person in 2026 (2026 Form 1040N-ES);
    // plus $1,700 per person 65+ ($1,350 joint; the 2025 amounts, the 2026 ones
    // were not found).
    later({"NE", table(kNE_single), table(kNE_joint), [](const Sh& s) {
       return Parts{.S = s.agi,
                    .E = s.ss,
                    .D = s.joint ? 17'700 + 1'350.0 * s.n65 : 8'850 + 1'700.0 * s.n65,
                    .K = 176.0 * s.n};
     }}, kNE_later),
    // Inherited money: no income tax.
    none("NV"),
    // Inherited money: no tax on wages or IRA money; the interest and dividends tax ended in 2025
    // (RSA 77).
    none("NH"),
    // Inherited money: beneficiary's age. A survivor's or beneficiary's pension and IRA income is
    // treated as the recipient's own; the exclusion needs the recipient (or spouse) to be 62
    // (N.J.S.A. 54A:6-10; GIT-1 & 2, Retirement Income).
    // New Jersey: Social Security exempt. Pension and IRA exclusion for people
    // 62+ of up to $75,000 ($100,000 joint) while income (AGI less Social
    // Security) is at most $100,000; above, a fixed share of the income with a
    // smaller cap up to $125,000 and $150,000; nothing above $150,000. These
    // are real cliffs. $1,000 exemption per person and per person 65+. HSA
    // payroll contributions are wages: the Gross Income Tax has no exclusion
    // for them (N.J.S.A. 54A:5-1(a); Division of Taxation, "Health Savings
    // Accounts"), so they count in the income the cliffs test too.
    hsa_wages({"NJ", table(kNJ_single), table(kNJ_joint), [](const Sh& s) {
       const double g = s.agi + s.hsa - s.ss;
       double cap = 0, share = 0;
       if (g <= 100'000) {
         cap = by(s, 75'000, 100'000), share = 1;
       } else if (g <= 125'000) {
         cap = by(s, 28'125, 50'000), share = by(s, 0.375, 0.5);
       } else if (g <= 150'000) {
         cap = by(s, 14'062.5, 25'000), share = by(s, 0.1875, 0.25);
       }
       return Parts{.S = s.agi,
                    .E = s.ss,
                    .X = std::min(share * each(s, 62, [&](int p) { return s.R[p]; }), cap),
                    .D = 1'000.0 * (s.n + s.n65)};
     }}),
    // Inherited money: ordinary. No exclusion for IRA money (N.M. Stat. 7-2-2).
    // New Mexico: 40% of long-term gains excluded, at most $2,500; Social
    // Security exempt at AGI up to $100,000 ($150,000 joint), then taxed in
    // full (a cliff); federal standard deduction.
    {"NM", table(kNM_single), table(kNM_joint), [](const Sh& s) {
       return Parts{.S = s.agi - std::min(0.4 * s.ltg, 2'500.0),
                    .E = s.agi <= by(s, 100'000, 150'000) ? s.ss : 0.0,
                    .D = s.fs};
     }},
    // Inherited money: owner's eligibility. A beneficiary may take the $20,000 pension and annuity
    // exclusion the decedent would have had (decedent 59½), whatever the beneficiary's age; $20,000
    // per person in all (Tax Law 612(c)(3-a); IT-201-I, line 29).
    // New York (2026 rates): Social Security, New York public and federal
    // pensions exempt; $20,000 per person 59½+ of other pension and IRA income
    // (conversions included) excluded; standard deduction $8,000 ($16,050
    // joint); the benefit recapture above $107,650 of AGI (step 4). New York
    // City tax is not modeled.
    later({"NY", table(kNY_single), table(kNY_joint), [](const Sh& s) {
       return Parts{.S = s.agi,
                    .E = s.ss,
                    .X = s.fp[0] + s.fp[1] + s.op[0] + s.op[1] +
                         each(s, 0, [&](int p) {
                           if (s.age[p] >= 59.5) return std::min(std::max(s.R[p] - s.fp[p] - s.op[p], 0.0), 20'000.0);
                           return s.oa[p] >= 59.5 ? std::min(s.H[p], 20'000.0) : 0.0;
                         }),
                    .D = by(s, 8'000, 16'050)};
     }, Adjust::NyRecapture}, kNY_later),
    // Inherited money: ordinary. Only Bailey-protected government pensions are exempt (G.S.
    // 105-153.5(b)).
    // North Carolina: 3.99% flat in 2026; Social Security exempt; government
    // pensions vested before August 12, 1989 exempt (Bailey v. State);
    // standard deduction $12,750 ($25,500 joint).
    both("NC", table(kNC), [](const Sh& s) {
      return Parts{.S = s.agi, .E = s.ss, .X = s.bp[0] + s.bp[1], .D = by(s, 12'750, 25'500)};
    }),
    // Inherited money: ordinary. No exclusion for IRA money (N.D.C.C. 57-38-30.3).
    // North Dakota: federal taxable income less 40% of long-term gains;
    // Social Security exempt.
    {"ND", table(kND_single), table(kND_joint), [](const Sh& s) {
       return Parts{.S = s.ti - 0.4 * s.ltg, .E = s.ss};
     }},
    // Inherited money: ordinary. Taxed like any other income; the retirement income credit counts
    // it as for the person's own (R.C. 5747.055).
    // Ohio: $332 plus 2.75% over $26,050 from 2026 (step 4); Social Security
    // exempt; personal exemption $2,400, $2,150 or $1,900 per person as income
    // (AGI less Social Security) passes $40,000 and $80,000; below $100,000 of
    // income the
    // retirement income credit (up to $200, by retirement income without
    // conversions) and the $50 senior credit.
    both("OH", table(kOH), [](const Sh& s) {
      const double g = s.agi - s.ss;
      const double e = g <= 40'000 ? 2'400.0 : g <= 80'000 ? 2'150.0 : 1'900.0;
      double k = 0;
      if (g < 100'000) {
        const double r = s.Rn[0] + s.Rn[1];
        k = r <= 500 ? 0.0 : r <= 1'500 ? 25.0 : r <= 3'000 ? 50.0 : r <= 5'000 ? 80.0 : r <= 8'000 ? 130.0 : 200.0;
        if (s.n65 > 0) k += 50;
      }
      return Parts{.S = s.agi, .E = s.ss, .D = e * s.n, .K = k};
    }, Adjust::OhioStep),
    // Inherited money: as the person's own. Up to $10,000 of IRA benefits per person with no age
    // test (68 O.S. 2358; Form 511 instructions, Schedule 511-A).
    // Oklahoma: top rate 4.5% from 2026; Social Security exempt; $10,000 of
    // retirement income per person excluded; standard deduction $6,350
    // ($12,700 joint) plus $1,000 exemption per person.
    {"OK", table(kOK_single), table(kOK_joint), [](const Sh& s) {
       return Parts{.S = s.agi,
                    .E = s.ss,
                    .X = each(s, 0, [&](int p) { return std::min(s.R[p], 10'000.0); }),
                    .D = by(s, 6'350, 12'700) + 1'000.0 * s.n};
     }},
    // Inherited money: ordinary. Oregon's income-limited retirement income credit (ORS 316.157) is
    // not modeled.
    // Oregon (Department of Revenue, 2026 Publication OR-ESTIMATE and 2026
    // Form OR-W-4 instructions): Social Security exempt; standard deduction
    // $2,910 ($5,820 joint) plus $1,200 per person 65+ ($1,000 joint; ORS
    // 316.695, not indexed); federal tax paid deductible up to $8,750 (ORS
    // 316.800), the limit cut by a fifth for each $5,000 ($10,000 joint) of AGI
    // from $125,000 ($250,000), none from $145,000 ($290,000) (the steps of the
    // Form OR-40 instructions' federal tax liability table); $260 exemption
    // credit per person, none when AGI is over $100,000 ($200,000 joint).
    {"OR", table(kOR_single), table(kOR_joint), [](const Sh& s) {
       const double from = by(s, 125'000, 250'000), step = by(s, 5'000, 10'000);
       const double cut = s.agi < from ? 0.0 : std::min(std::floor((s.agi - from) / step) + 1, 5.0);
       const double v = std::min(s.ft, 8'750.0) * (1 - 0.2 * cut);
       return Parts{.S = s.agi,
                    .E = s.ss,
                    .D = (s.joint ? 5'820 + 1'000.0 * s.n65 : 2'910 + 1'200.0 * s.n65) + v,
                    .K = s.agi <= by(s, 100'000, 200'000) ? 260.0 * s.n : 0.0};
     }},
    // Inherited money: exempt. A distribution paid to a beneficiary or the estate because of the
    // owner's death (Form 1099-R code 4) is not taxable compensation, at any age (PA-40
    // instructions, line 1; Pennsylvania Department of Revenue answer, PICPA Q&A, September 2014).
    // Pennsylvania: 3.07% flat; a net capital loss cannot reduce other income
    // (so it is added back); Social Security and retirement income after 59½
    // (IRA withdrawals, conversions, pensions) exempt. HSA contributions follow
    // the federal rules (PA-40 Schedule O), so payroll ones stay out.
    both("PA", table(kPA), [](const Sh& s) {
      return Parts{.S = s.agi - std::min(s.cap_gain, 0.0),
                   .E = s.ss,
                   .X = each(s, 0, [&](int p) { return s.age[p] >= 59.5 ? s.R[p] : s.H[p]; })};
    }),
    // Inherited money: beneficiary's age. The retirement income modification needs the taxpayer to
    // have reached full retirement age (R.I. Gen. Laws 44-30-12(c)).
    // Rhode Island: when someone alive has reached full retirement age (67)
    // and AGI is at most $107,000 ($133,750 joint, indexed), Social Security
    // and up to $50,000 of retirement income per person 67+ are exempt; above
    // that line nothing is (a cliff; the 2025 lines, the 2026 ones were not
    // found). Standard deduction $10,900 ($21,800 joint; 2025 Form RI-1040
    // instructions, the 2026 amount was not found) plus $5,250 exemption per
    // person (ADV 2025-22).
    both("RI", table(kRI), [](const Sh& s) {
      const bool exempt = anyone_aged(s, 67) && s.agi <= by(s, 107'000, 133'750) * s.idx;
      return Parts{.S = s.agi,
                   .E = exempt ? s.ss : 0.0,
                   .X = exempt ? each(s, 67, [&](int p) { return std::min(s.R[p], 50'000.0); }) : 0.0,
                   .D = by(s, 10'900, 21'800) + 5'250.0 * s.n};
    }),
    // Inherited money: not eligible. The retirement deduction belongs to the original owner of the
    // account or a surviving spouse (S.C. Code 12-6-1170(A)); the $15,000 deduction at 65+ against
    // any income remains.
    // South Carolina (H.4216, Act 110 of 2026, from 2026): federal AGI, no
    // longer federal taxable income, less 44% of long-term gains; Social
    // Security exempt. The SC income adjusted deduction (S.C. Code
    // 12-6-1140(15)) replaces the federal deductions: $15,000 ($30,000 joint),
    // phased out in a straight line from $40,000 to $95,000 of AGI ($80,000 to
    // $190,000 joint). Per person 65+ the $10,000 retirement deduction plus
    // the age deduction of $15,000 less it, together $15,000 against any
    // income; under 65 a $3,000 retirement deduction. The act's later rate
    // cuts depend on revenue and are not assumed.
    both("SC", table(kSC), [](const Sh& s) {
      const double sciad = by(s, 15'000, 30'000) * fade(s.agi, by(s, 40'000, 80'000), by(s, 95'000, 190'000));
      return Parts{.S = s.agi - 0.44 * s.ltg,
                   .E = s.ss,
                   .X = each(s, 0, [&](int p) {
                     return s.age[p] >= 65 ? 15'000.0 : std::min(std::max(s.R[p] - s.H[p], 0.0), 3'000.0);
                   }),
                   .D = sciad};
    }),
    // Inherited money: no income tax.
    none("SD"),
    // Inherited money: no income tax.
    none("TN"),
    // Inherited money: no income tax.
    none("TX"),
    // Inherited money: ordinary. Taxed like any other income; the taxpayer credit is not tied to it
    // (Utah Code 59-10-1018).
    // Utah: 4.45% flat. Social Security is taxed but credited back at the
    // same rate, the credit fading by 2.5 cents per dollar of AGI above $54,000
    // ($90,000 joint; Utah Code 59-10-1042 as amended by SB 71, 2025); the
    // taxpayer credit (6% of the federal standard deduction) fades by 1.3
    // cents per dollar above $18,000 ($36,000 joint, indexed).
    both("UT", table(kUT), [](const Sh& s) {
      const double ss_credit = std::max(0.0445 * s.ss - 0.025 * std::max(s.agi - by(s, 54'000, 90'000) * s.idx, 0.0), 0.0);
      const double taxpayer = std::max(0.06 * s.fs - 0.013 * std::max(s.agi - by(s, 18'000, 36'000) * s.idx, 0.0), 0.0);
      return Parts{.S = s.agi, .K = ss_credit + taxpayer};
    }),
    // Inherited money: ordinary. Vermont's exclusions cover Social Security and certain public
    // pensions only (32 V.S.A. 5830e).
    // Vermont: 40% of long-term gains excluded; Social Security exempt up to
    // $55,000 AGI ($70,000 joint), phasing in over the next $10,000 (32 V.S.A.
    // 5830e as amended by Act 71 of 2025, S.51); standard deduction $7,650
    // ($15,300 joint) plus $1,250 per person 65+; $5,300 exemption per person
    // (2025 Vermont income tax booklet; the 2026 amounts were not found).
    {"VT", table(kVT_single), table(kVT_joint), [](const Sh& s) {
       const double h = by(s, 55'000, 70'000);
       return Parts{.S = s.agi - 0.4 * s.ltg,
                    .E = s.ss * fade(s.agi, h, h + 10'000),
                    .D = by(s, 7'650, 15'300) + 1'250.0 * s.n65 + 5'300.0 * s.n};
     }},
    // Inherited money: ordinary. The age deduction goes by the taxpayer's age, not the income (Va.
    // Code 58.1-322.03).
    // Virginia: Social Security exempt; $12,000 age deduction per person 65+,
    // reduced dollar for dollar by income (AGI less Social Security) above
    // $50,000 ($75,000 joint); standard deduction $8,750 ($17,500 joint);
    // $930 exemption per person plus $800 per person 65+. The standard
    // deduction is $9,200 ($18,400 joint) in 2027 and $9,300 ($18,600) in 2028
    // and 2029, then returns to the $3,000 ($6,000) of Code of Virginia
    // 58.1-322.03 from 2030 (2026 Appropriation Act, HB 30, 2026 Special
    // Session I, Chapter 1, Item 4-14; Virginia Tax, 2026 Legislative Summary).
    both("VA", table(kVA), [](const Sh& s) {
      const double std_deduction = s.year <= 2026   ? by(s, 8'750, 17'500)
                                   : s.year == 2027 ? by(s, 9'200, 18'400)
                                   : s.year <= 2029 ? by(s, 9'300, 18'600)
                                                    : by(s, 3'000, 6'000);
      return Parts{.S = s.agi,
                   .E = s.ss,
                   .X = std::max(12'000.0 * s.n65 - std::max(s.agi - s.ss - by(s, 50'000, 75'000), 0.0), 0.0),
                   .D = std_deduction + 930.0 * s.n + 800.0 * s.n65};
    }),
    // Inherited money: no tax on wages or IRA money; long-term capital gains only (RCW 82.87).
    // Washington taxes only long-term capital gains (RCW 82.87); see washington().
    none("WA"),
    // Inherited money: beneficiary's age. The $8,000 exclusion needs the taxpayer to be 65 (W. Va.
    // Code 11-21-12(c)).
    // West Virginia (rates of SB 392, 2026): Social Security exempt from 2026;
    // $8,000 of retirement income per person 65+ excluded; $2,000 exemption per
    // person.
    both("WV", table(kWV), [](const Sh& s) {
      return Parts{.S = s.agi,
                   .E = s.ss,
                   .X = each(s, 65, [&](int p) { return std::min(s.R[p], 8'000.0); }),
                   .D = 2'000.0 * s.n};
    }),
    // Inherited money: ordinary. The income-limited $5,000 retirement subtraction at 65+ is not
    // modeled.
    // Wisconsin: 30% of long-term gains excluded; Social Security exempt; the
    // sliding standard deduction ($13,930 less 12% of AGI above $19,070;
    // joint $25,790 less 19.778% above $26,800; these amounts could not be
    // matched to a published 2025 or 2026 table and are kept unverified);
    // $700 exemption per person plus $250 per person 65+.
    {"WI", table(kWI_single), table(kWI_joint), [](const Sh& s) {
       const double w = s.joint ? 25'790 - 0.19778 * std::max(s.agi - 26'800, 0.0)
                                : 13'930 - 0.12 * std::max(s.agi - 19'070, 0.0);
       return Parts{.S = s.agi - 0.3 * s.ltg, .E = s.ss, .D = std::max(w, 0.0) + 700.0 * s.n + 250.0 * s.n65};
     }},
    // Inherited money: no income tax.
    none("WY"),
};

constexpr bool rows_match_table() {
  for (int i = 0; i < kCount; ++i) {
    if (kRows[i].code != kInfo[i].code) return false;
    if ((kRows[i].rule == nullptr) != (kInfo[i].kind == Kind::None)) return false;
  }
  return true;
}
static_assert(rows_match_table(), "the rule rows follow the state table's order");

constexpr int kWashington = 47;
static_assert(kInfo[kWashington].code == "WA");
static_assert(kInfo[kFlorida].code == "FL");

struct Taxed {
  double tax = 0;
  double rate = 0;  // rate of the bracket holding the amount
};

// Tax of `t` by a bracket table whose finite bounds are multiplied by `idx`.
// An amount exactly at a bound belongs to the lower bracket.
//
// The tax of the full brackets below the one holding `t` is summed in bracket
// order apart from the part of `t` in its own bracket: that sum does not
// depend on `t`, so it can be worked out before `t` is known, and `t` then
// costs one subtraction, product and sum.
Taxed bracket_tax(const Table& tb, double t, double idx) {
  double lo = 0;
  double below = 0;  // tax of the income up to `lo`
  for (int i = 0; i < tb.n; ++i) {
    const double top = tb.b[i].top * idx;
    const double rate = tb.b[i].rate;
    if (t <= top) return {t > lo ? below + rate * (t - lo) : below, rate};
    below += rate * (top - lo);
    lo = top;
  }
  // Above the last bound (with the infinite last bounds of the tables, only a
  // NaN amount): every full bracket taxed, a NaN amount not at all.
  return {t > 0 ? below : 0.0, tb.n > 0 ? tb.b[tb.n - 1].rate : 0.0};
}

// New York's benefit recapture (Tax Law 601(d-1)): above $107,650 of AGI the
// benefit of the brackets below the one holding taxable income is taken back,
// phased in over $50,000 of AGI. In the lowest brackets (up to the 5.9% single
// or 5.4% joint bracket) the whole benefit of the bracket holding the income
// phases in from $107,650 of AGI; higher up, the benefit already recaptured at
// the bracket below is kept and the rest phases in from the bracket's lower
// bound.
double ny_recapture(const Table& tb, double t, double agi, double idx, bool joint) {
  struct Step {
    double lo, cum, rate;
  };
  std::array<Step, std::size(kNY_single)> walk{};
  static_assert(std::size(kNY_joint) == std::size(kNY_single));
  static_assert(std::size(kNY_joint_2027) == std::size(kNY_single) && std::size(kNY_single_2027) == std::size(kNY_single));
  int k = 0;
  double lo = 0, cum = 0;
  for (int i = 0; i < tb.n; ++i) {
    const double top = tb.b[i].top * idx;
    walk[k++] = {lo, cum, tb.b[i].rate};
    if (t <= top) break;
    cum += tb.b[i].rate * (top - lo);
    lo = top;
  }
  auto benefit = [](const Step& s) { return std::max(s.lo * s.rate - s.cum, 0.0); };
  auto phase = [](double over) { return std::clamp(over / 50'000, 0.0, 1.0); };
  const Step& here = walk[k - 1];
  const double b = benefit(here);
  // Lower bound of the 5.9% single or 5.4% joint bracket, with a dollar of
  // slack for the indexed bound.
  if (here.lo <= (joint ? 27'900 : 80'650) * idx + 1) return phase(agi - 107'650) * b;
  const double below = benefit(walk[k - 2]);
  return below + phase(agi - here.lo) * std::max(b - below, 0.0);
}

// Washington (RCW 82.87): 7% on long-term capital gains above the indexed
// standard deduction ($278,000 in 2026) and 2.9% more on gains above $1M
// (indexed) from 2025; wages and retirement income are not taxed.
Return washington(const Sh& s) {
  const double g = s.ltg;
  const double floor = 278'000 * s.idx;
  const double upper = 1'000'000 * s.idx;
  Return r;
  r.taxable = std::max(g - floor, 0.0);
  r.tax = law::round_dollars(0.07 * r.taxable + 0.029 * std::max(g - upper, 0.0));
  if (g > 0) {
    r.start = g;
    r.start_from = 3;
    r.deductions = std::min(g, floor);
    r.tax_before = r.tax;
  }
  // The next dollar of gain is taxed at 9.9% above $1M.
  r.rate = g > upper ? 0.099 : g > floor ? 0.07 : 0.0;
  return r;
}

}  // namespace

int index_of(std::string_view code) {
  if (code.size() != 2) return -1;
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  const char a = up(code[0]), b = up(code[1]);
  for (int i = 0; i < kCount; ++i)
    if (kInfo[i].code[0] == a && kInfo[i].code[1] == b) return i;
  return -1;
}

void fill_from_fed(Facts& f, const fed::Return& r) {
  f.agi = r.l11;
  f.ti = r.l15;
  f.fed_tax = r.l24;
  f.fed_std = r.std;
  f.wages = r.l1z;
  f.interest = r.l2b;
  f.dividends = r.l3b;
  f.cap_gain = r.l7;
  f.st_net = std::max(r.sd.st, 0.0);
  f.lt_net = std::max(r.sd.lt, 0.0);
  f.ss_gross = r.l6a;
  f.ss_taxable = r.l6b;
}

void prepare(const Facts& f, Shorthands& s) {
  s.idx = std::isfinite(f.idx) && f.idx > 0 ? f.idx : 1.0;
  s.year = f.year;
  s.hsa = pos(f.hsa_payroll);
  s.joint = f.joint;
  s.n = s.n65 = 0;
  for (int p = 0; p < 2; ++p) {
    s.alive[p] = f.alive[p];
    s.age[p] = f.age[p];
    s.P[p] = pos(f.pension[p]);
    s.fp[p] = pos(f.fed_pension[p]);
    s.op[p] = pos(f.own_pension[p]);
    s.bp[p] = pos(f.bailey_pension[p]);
    s.oa[p] = f.owner_age[p];
    if (s.alive[p]) {
      ++s.n;
      if (s.age[p] >= 65) ++s.n65;
    }
  }
}

namespace {

// The return of state `St` from the year's shorthands. The state's row is
// fixed at compile time, so its rule, bracket tables and own adjustment are
// compiled into the common computation rather than looked up on every pass.
template <int St>
Return state_return_from(const Sh& s) {
  constexpr const Row& row = kRows[St];
  constexpr Rule rule = row.rule;
  static_assert(rule != nullptr);

  Parts q = rule(s);
  if constexpr (row.hsa == Hsa::Wages) q.S += s.hsa;

  // 1. The retirement exclusion is never negative and never worth more than
  // the retirement and investment income plus $15,000 per person 65+.
  const double x = std::min(std::max(q.X, 0.0), std::max(s.R[0] + s.R[1] + s.inv, 0.0) + 15'000.0 * s.n65);

  // 2. Taxable income.
  const double t = std::max(q.S - (q.E + x) - q.D, 0.0);

  // 3. The bracket table of the filing status and the year.
  Table tb = s.joint ? row.joint : row.single;
  for (int i = 0; i < row.nlater; ++i)
    if (s.year >= row.later[i].from) tb = s.joint ? row.later[i].joint : row.later[i].single;
  const Taxed bt = bracket_tax(tb, t, s.idx);
  double tax = q.A + bt.tax;
  double rate = bt.rate;

  // 4. The state's own adjustment.
  switch (row.adjust) {
    case Adjust::None:
      break;
    case Adjust::HawaiiGains: {
      // HRS 235-51(f): long-term gains are taxed at most 7.25%.
      const double ltg = std::min(s.ltg, t);
      tax = std::min(tax, bracket_tax(tb, std::max(t - s.ltg, 0.0), s.idx).tax + 0.0725 * ltg);
      break;
    }
    case Adjust::MassSurtax: {
      // The Fair Share Amendment (2022): 4% surtax on income above
      // $1,107,750 in 2026, indexed. The next dollar is taxed 4% more.
      const double line = 1'107'750 * s.idx;
      tax += 0.04 * std::max(t - line, 0.0);
      if (t > line) rate += 0.04;
      break;
    }
    case Adjust::CaMentalHealth:
      // Mental Health Services Act (Prop. 63): 1% on taxable income over $1M,
      // not indexed. The next dollar is taxed 1% more.
      tax += 0.01 * std::max(t - 1'000'000, 0.0);
      if (t > 1'000'000) rate += 0.01;
      break;
    case Adjust::NyRecapture:
      if (s.agi > 107'650) tax += ny_recapture(tb, t, s.agi, s.idx, s.joint);
      break;
    case Adjust::MontanaGains: {
      // Mont. Code 15-30-2103(2) (HB 337 kept the rates and moved the bound
      // with the ordinary one): net long-term capital gains, stacked on top of
      // the other taxable income, are taxed 3% up to the bound of the lower
      // bracket and 4.1% above it.
      const double g = std::min(s.ltg, t);
      const double ordinary = t - g;
      const double low = std::clamp(tb.b[0].top * s.idx - ordinary, 0.0, g);
      tax = q.A + bracket_tax(tb, ordinary, s.idx).tax + 0.03 * low + 0.041 * (g - low);
      break;
    }
    case Adjust::ArkansasHigh: {
      // A.C.A. 26-51-201(a)(4)(B)-(C) as amended by Act 1 of the 2026 First
      // Extraordinary Session: above $94,700 of net income the tax is 2% of
      // the first $4,700 and 3.7% of the rest, less a bracket adjustment of
      // $290 that falls by $10 for each $100 over $94,700 and is gone above
      // $97,600.
      const double line = 94'700 * s.idx;
      if (t > line) {
        const double adj = std::max(290 - 10 * std::floor((t - line - 1) / 100), 0.0) * s.idx;
        tax = q.A + 0.02 * 4'700 * s.idx + 0.037 * (t - 4'700 * s.idx) - adj;
      }
      break;
    }
    case Adjust::OhioStep: {
      // R.C. 5747.02(A)(3)(c): above $26,050 the tax is $332.00 plus 2.75% of
      // the excess, the $332.00 being 1.27448% of $26,050 (division (A)(2)): a
      // step at the line, which the bracket table cannot hold.
      const double line = tb.b[0].top * s.idx;
      if (t > line) tax += 0.0127448 * line;
      break;
    }
    case Adjust::MaineSurcharge: {
      // P.L. 2025, c. 650, Part DDDD (LD 2212): from 2026, 2% more on Maine
      // taxable income over $1,000,000 ($1,500,000 joint), indexed from 2027.
      // The next dollar is taxed 2% more.
      const double line = (s.joint ? 1'500'000 : 1'000'000) * s.idx;
      tax += 0.02 * std::max(t - line, 0.0);
      if (t > line) rate += 0.02;
      break;
    }
  }

  // 5. Credits never take the tax below zero; the local tax is on the same
  // taxable income.
  const double net = law::round_dollars(std::max(tax - q.K, 0.0));
  const double local = law::round_dollars(q.L * t);
  const double before = law::round_dollars(std::max(tax, 0.0));
  const double taxable = law::round_dollars(t);
  // The return is written in one place, after every figure is known: the
  // caller copies it whole right away, and adjacent figures stored together
  // can be read back together.
  return Return{.tax = net,
                .local = local,
                .taxable = taxable,
                .ret_excluded = x,
                .ss_excluded = q.E,
                .rate = q.L + rate,
                .start = q.S,
                .deductions = q.D,
                .tax_before = before,
                .credits = before - net,
                .start_from = uint8_t(q.S == s.agi ? 0 : q.S == s.ti ? 1 : 2)};
}

// A pass of state `St`: the changing shorthands brought up to date with `f`,
// then the state's return. A state without income tax reads nothing.
template <int St>
Return pass_return(const Facts& f, const Sh& y) {
  if constexpr (St == kWashington) {
    return washington(pass_shorthands(f, y));
  } else if constexpr (kRows[St].rule == nullptr) {
    return {};
  } else {
    return state_return_from<St>(pass_shorthands(f, y));
  }
}

using PassFn = Return (*)(const Facts&, const Sh&);

template <int... St>
constexpr std::array<PassFn, kCount> pass_table(std::integer_sequence<int, St...>) {
  return {&pass_return<St>...};
}

// Each state's pass, by state index.
constexpr std::array<PassFn, kCount> kPass = pass_table(std::make_integer_sequence<int, kCount>{});

}  // namespace

Return state_return(int state, const Facts& f) {
  if (state < 0 || state >= kCount) return {};
  Sh s;
  prepare(f, s);
  return kPass[size_t(state)](f, s);
}

Return state_return(int state, const Facts& f, const Shorthands& s) {
  if (state < 0 || state >= kCount) return {};
  return kPass[size_t(state)](f, s);
}

Return flat_override(const FlatRate& o, const Facts& f) {
  const double agi = num(f.agi);
  const double rate = std::isfinite(o.rate) ? std::max(o.rate, 0.0) : 0.0;
  Return r;
  r.ss_excluded = o.exempt_ss ? pos(f.ss_taxable) : 0.0;
  r.ret_excluded = o.exempt_ret ? pos(f.ira[0]) + pos(f.ira[1]) + pos(f.pension[0]) + pos(f.pension[1]) : 0.0;
  r.taxable = law::round_dollars(std::max(agi - r.ss_excluded - r.ret_excluded, 0.0));
  r.tax = law::round_dollars(rate * r.taxable);
  r.start = agi;
  r.tax_before = r.tax;
  r.rate = rate;
  return r;
}

}  // namespace states
