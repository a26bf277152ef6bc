#include "law.hpp"

#include <limits>

namespace law {
namespace {

// --- Indexed figures: 2026 bases and rounding steps ------------------------

// Rev. Proc. 2025-32 sec. 4.01, Table 1 (single) and Table 2 (married filing
// jointly): upper ends of the 10%, 12%, 22%, 24%, 32% and 35% brackets.
// Later years index these bases to a step of 50.
constexpr std::array<std::array<double, 6>, 2> kTopsBase{{
    {12400, 50400, 105700, 201775, 256225, 640600},
    {24800, 100800, 211400, 403550, 512450, 768700},
}};
constexpr double kTopsStep = 50;

// Rev. Proc. 2025-32 sec. 4.14: standard deduction and the additional amount
// for age 65 (per person; unmarried 2,050, married 1,650). Step 50.
constexpr Pair kStd{16100, 32200};
constexpr Pair kAdd65{2050, 1650};
// Rev. Proc. 2025-32 sec. 4.03: maximum zero rate amount and maximum 15% rate
// amount for qualified dividends and net capital gain (IRC 1(h)). Step 50.
constexpr Pair kCg0{49450, 98900};
constexpr Pair kCg15{545500, 613700};
constexpr double kStep50 = 50;

// Rev. Proc. 2025-32: qualified charitable distribution limit, IRC 408(d)(8)
// as indexed by SECURE 2.0 sec. 307. Step 1,000.
constexpr double kQcd = 111000;
// SSA 2026 COLA fact sheet: contribution and benefit base. Step 300.
constexpr double kWageBase = 184500;
// IRS Notice 2025-67: 402(g) elective deferral limit (step 500) and the
// 414(v)(7) prior-year FICA wage line for Roth catch-up (step 5,000).
constexpr double kDeferral = 24500;
constexpr double kRothCatchupWages = 150000;
// SSA 2026 COLA fact sheet: retirement earnings test exempt amounts (yearly),
// step 120 (10 a month).
constexpr double kEtLow = 24480;
constexpr double kEtHigh = 65160;
// SSA: PIA bend points for first eligibility in 2026 (monthly), step 1.
constexpr Pair kBend{1286, 7749};
// HHS 2025 poverty guidelines, 48 contiguous states: household of one; of two.
// Step 1.
constexpr Pair kFpl{15650, 21150};

// CMS 2026 Medicare Parts B and D premium notice: income-related monthly
// adjustment amount tiers (modified AGI of two years before). The first four
// lines of each list are indexed to a step of 1,000 every year; the fifth is
// fixed by IRC 1839(i)(3)(C) at 500,000 / 750,000 through 2027 and indexed
// from 2028.
constexpr std::array<std::array<double, 5>, 2> kIrmaaThr{{
    {109000, 137000, 171000, 205000, 500000},
    {218000, 274000, 342000, 410000, 750000},
}};
constexpr double kIrmaaStep = 1000;
constexpr int kIrmaaTopFixedThrough = 2027;

// CMS 2026: standard Part B premium and the Part B and Part D surcharges per
// person per month for tiers 0 to 5. Scaled by the health index, unrounded.
constexpr double kPartB = 202.90;
constexpr std::array<double, 6> kIrmaaB{0, 81.20, 202.90, 324.60, 446.30, 487.00};
constexpr std::array<double, 6> kIrmaaD{0, 14.50, 37.50, 60.40, 83.30, 91.00};

// --- Statutory figures that never move ---------------------------------------

// IRC 151(d)(5)(C) as added by P.L. 119-21 sec. 70103: the 6,000 deduction per
// senior for 2025 through 2028, reduced by 6% of MAGI over 75,000 / 150,000.
constexpr double kSenior = 6000;
constexpr int kSeniorLastYear = 2028;
constexpr Pair kSeniorThr{75000, 150000};
// IRC 1411(b): net investment income tax thresholds.
constexpr Pair kNiitThr{200000, 250000};
// IRC 86(c): base and adjusted base amounts of the benefits worksheet.
constexpr Pair kSsBase{25000, 32000};
constexpr Pair kSsAdj{34000, 44000};
// IRC 170(p) as added by P.L. 119-21 sec. 70424: charitable deduction for
// non-itemizers from 2026.
constexpr Pair kNonitemCharity{1000, 2000};
// IRC 3101(b)(2): additional Medicare tax thresholds.
constexpr Pair kAddlMedThr{200000, 250000};

// IRC 164(b)(7) as amended by P.L. 119-21 sec. 70120: the cap on the state and
// local tax deduction and the MAGI above which it shrinks by 30% (never below
// 10,000); 1% more each year through 2029, then 10,000 with no phase-down.
struct SaltRow {
  int year;
  double cap;
  double thr;
};
constexpr std::array<SaltRow, 4> kSalt{{
    {2026, 40400, 505000},
    {2027, 40804, 510050},
    {2028, 41212, 515151},
    {2029, 41624, 520302},
}};
constexpr double kSaltCapAfter = 10000;

Pair index_pair(double idx, const Pair& base, double step) {
  return {index_step(idx, base[0], step), index_step(idx, base[1], step)};
}

}  // namespace

double start_index(int start_year, double rate) {
  double idx = 1;
  for (int y = 2026; y < start_year; ++y) idx *= 1 + rate;
  return idx;
}

Law law_of(int year, double idx, double hidx) {
  if (!std::isfinite(idx) || idx <= 0) idx = 1;
  if (!std::isfinite(hidx) || hidx <= 0) hidx = 1;

  Law l;
  l.year = year;
  l.idx = idx;
  l.hidx = hidx;

  // Brackets. At idx 1 every figure is its published 2026 value, so the two
  // single tops that Rev. Proc. 2025-32 prints as 201,775 and 256,225 stay as
  // printed; every other index rounds the bases to the step of 50.
  for (int s = 0; s < 2; ++s)
    for (int k = 0; k < 6; ++k)
      l.tops[s][k] = idx == 1 ? kTopsBase[s][k] : index_step(idx, kTopsBase[s][k], kTopsStep);

  l.std = index_pair(idx, kStd, kStep50);
  l.add65 = index_pair(idx, kAdd65, kStep50);
  l.cg0 = index_pair(idx, kCg0, kStep50);
  l.cg15 = index_pair(idx, kCg15, kStep50);

  l.senior = year <= kSeniorLastYear ? kSenior : 0;
  l.senior_thr = kSeniorThr;
  l.niit_thr = kNiitThr;
  l.ss_base = kSsBase;
  l.ss_adj = kSsAdj;
  l.nonitem_charity = kNonitemCharity;
  l.addl_med_thr = kAddlMedThr;

  if (year >= 2030) {
    l.salt_cap = kSaltCapAfter;
    l.salt_thr = std::numeric_limits<double>::infinity();
  } else {
    // Years before 2026 are not planned; they read the first row.
    const SaltRow* row = &kSalt[0];
    for (const auto& r : kSalt)
      if (r.year <= year) row = &r;
    l.salt_cap = row->cap;
    l.salt_thr = row->thr;
  }

  l.qcd = index_step(idx, kQcd, 1000);
  l.wage_base = index_step(idx, kWageBase, 300);
  l.deferral_base = index_step(idx, kDeferral, 500);
  l.roth_catchup_wages = index_step(idx, kRothCatchupWages, 5000);
  l.et_low = index_step(idx, kEtLow, 120);
  l.et_high = index_step(idx, kEtHigh, 120);
  l.fpl = index_pair(idx, kFpl, 1);
  l.bend = index_pair(idx, kBend, 1);

  for (int s = 0; s < 2; ++s) {
    for (int k = 0; k < 4; ++k) l.irmaa_thr[s][k] = index_step(idx, kIrmaaThr[s][k], kIrmaaStep);
    l.irmaa_thr[s][4] =
        year <= kIrmaaTopFixedThrough ? kIrmaaThr[s][4] : index_step(idx, kIrmaaThr[s][4], kIrmaaStep);
  }

  l.part_b = kPartB * hidx;
  for (int k = 0; k < 6; ++k) {
    l.irmaa_b[k] = kIrmaaB[k] * hidx;
    l.irmaa_d[k] = kIrmaaD[k] * hidx;
  }
  return l;
}

json::Node law_json(const Law& l) {
  auto pair = [](const Pair& p) { return json::Node::nums(p); };
  json::Node tops = json::Node::array();
  for (const auto& t : l.tops) tops.push(json::Node::nums(t));
  json::Node thr = json::Node::array();
  for (const auto& t : l.irmaa_thr) thr.push(json::Node::nums(t));

  json::Node n = json::Node::object();
  n.set("year", l.year)
      .set("idx", l.idx)
      .set("hidx", l.hidx)
      .set("tops", std::move(tops))
      .set("std", pair(l.std))
      .set("add65", pair(l.add65))
      .set("senior", l.senior)
      .set("senior_thr", pair(l.senior_thr))
      .set("cg0", pair(l.cg0))
      .set("cg15", pair(l.cg15))
      .set("niit_thr", pair(l.niit_thr))
      .set("ss_base", pair(l.ss_base))
      .set("ss_adj", pair(l.ss_adj))
      .set("nonitem_charity", pair(l.nonitem_charity))
      .set("salt_cap", l.salt_cap)
      .set("salt_thr", l.salt_thr)
      .set("qcd", l.qcd)
      .set("addl_med_thr", pair(l.addl_med_thr))
      .set("wage_base", l.wage_base)
      .set("deferral_base", l.deferral_base)
      .set("roth_catchup_wages", l.roth_catchup_wages)
      .set("part_b", l.part_b)
      .set("irmaa_thr", std::move(thr))
      .set("irmaa_b", json::Node::nums(l.irmaa_b))
      .set("irmaa_d", json::Node::nums(l.irmaa_d))
      .set("fpl", pair(l.fpl))
      .set("et_low", l.et_low)
      .set("et_high", l.et_high)
      .set("bend", pair(l.bend));
  return n;
}

}  // namespace law
