// The law of a year: every federal tax and premium figure that changes with the
// calendar year, in one record.
//
// The engine holds the 2026 law as fixed figures (Rev. Proc. 2025-32, the CMS
// 2026 Medicare premium notice, the SSA 2026 COLA fact sheet, the HHS 2025
// poverty guidelines) and derives each later year from them with the year's
// cumulative price index `idx` and health index `hidx`, the way the agencies
// publish their yearly adjustments:
//   - most thresholds are indexed and rounded to a fixed step
//     (round(idx * base / step) * step, halves away from zero);
//   - a few are written into the statute and never move (the NIIT, additional
//     Medicare tax and Social Security thresholds, the senior deduction's
//     phase-out line, the non-itemizer charitable deduction);
//   - a few follow a fixed schedule of years (the senior deduction, the state
//     and local tax cap);
//   - Medicare premiums and surcharges scale with `hidx`, unrounded.
//
// Pairs are indexed by filing status: [0] single, [1] married filing jointly.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "json.hpp"

namespace law {

using Pair = std::array<double, 2>;

inline constexpr int kSingle = 0;
inline constexpr int kJoint = 1;

// Tax figures are whole dollars rounded with halves away from zero, the way the
// forms are filled. Exact, and the same bits as std::round for every double
// (negative zero, non-numbers and infinities included), but inline and short:
// the simulation rounds a few hundred figures per simulated year, many of them
// one after the other. Below 2^52 in size, adding 2^52 and taking it away
// again rounds to the nearest whole number with halves to even, exactly (from
// 2^52 the spacing of doubles is 1); the difference from x is exact too, and a
// half left below x steps up. That takes about half the time of a truncation
// through int64_t. From 2^52 every double is already whole. A negative amount
// that rounds to zero gives -0, as std::round does; zeros and non-numbers come
// back as they are.
inline constexpr double kTwo52 = 4503599627370496.0;
// The nearest whole number of a positive x below 2^52, halves up.
inline double round_positive(double x) {
  const double n = (x + kTwo52) - kTwo52;
  return n + double(x - n >= 0.5);
}
inline double round_dollars(double x) {
  if (x > 0) return x < kTwo52 ? round_positive(x) : x;
  if (x < 0) return x > -kTwo52 ? -round_positive(-x) : x;
  return x;
}

// The indexing rule: round(idx * base / step) * step, halves away from zero.
inline double index_step(double idx, double base, double step) {
  return round_dollars(idx * base / step) * step;
}

struct Law {
  int year = 2026;
  double idx = 1;   // prices of the year relative to 2026
  double hidx = 1;  // health premiums of the year relative to 2026

  // Upper ends of the 10%, 12%, 22%, 24%, 32% and 35% brackets, [status][k];
  // income above tops[s][5] is taxed at 37%.
  std::array<std::array<double, 6>, 2> tops{};
  Pair std{};             // standard deduction
  Pair add65{};           // additional standard deduction per person 65 or older
  double senior = 0;      // senior deduction per person 65 or older (2025-2028)
  Pair senior_thr{};      // MAGI above which the senior deduction shrinks by 6%
  Pair cg0{};             // top of the 0% band for qualified dividends and LTCG
  Pair cg15{};            // top of the 15% band
  Pair niit_thr{};        // IRC 1411 threshold of the 3.8% net investment income tax
  Pair ss_base{};         // IRC 86 base amount
  Pair ss_adj{};          // IRC 86 adjusted base amount (the 85% threshold)
  Pair nonitem_charity{}; // IRC 170(p) deduction allowed without itemizing
  double salt_cap = 0;    // IRC 164(b)(7) cap on the state and local tax deduction
  double salt_thr = 0;    // MAGI above which the cap shrinks; +infinity when it never does
  double qcd = 0;         // IRC 408(d)(8) qualified charitable distribution limit per person
  Pair addl_med_thr{};    // IRC 3101(b)(2) threshold of the 0.9% additional Medicare tax
  double wage_base = 0;   // Social Security taxable maximum
  double deferral_base = 0;       // IRC 402(g) elective deferral limit
  double roth_catchup_wages = 0;  // IRC 414(v)(7): prior-year wages above which catch-up is Roth
  double part_b = 0;              // standard Part B premium per person per month
  // MAGI lines of the five income-related surcharge tiers, [status][k].
  std::array<std::array<double, 5>, 2> irmaa_thr{};
  std::array<double, 6> irmaa_b{};  // Part B surcharge per person per month, tiers 0..5
  std::array<double, 6> irmaa_d{};  // Part D surcharge per person per month, tiers 0..5
  Pair fpl{};             // federal poverty line: household of one; of two
  double et_low = 0;      // earnings-test limit before the year of full retirement age
  double et_high = 0;     // earnings-test limit in the year full retirement age is reached
  Pair bend{};            // first and second bend points of the PIA formula (monthly)
};

// Index of the first plan year: (1 + rate)^(start_year - 2026) when the plan
// starts after 2026, otherwise 1. Whole-number powers by repeated
// multiplication, so every build gives the same bits.
double start_index(int start_year, double rate);

// The price index of the next year: idx x (1 + the year's inflation).
inline double next_idx(double idx, double inflation) { return idx * (1 + inflation); }

// The health index of the next year: health premiums grow at the health rate
// plus however much the year's inflation differs from the assumed inflation.
inline double next_hidx(double hidx, double health_infl, double inflation, double assumed_inflation) {
  return hidx * (1 + health_infl + inflation - assumed_inflation);
}

// The law of `year` at cumulative price index `idx` and health index `hidx`.
// Pure; never fails (non-finite or non-positive indexes are read as 1).
Law law_of(int year, double idx, double hidx);

// The 2026 law: year 2026, both indexes 1.
inline Law law_2026() { return law_of(2026, 1, 1); }

// The `law` answer: every figure of the record under its own key; pairs as
// two-element lists, `tops` and `irmaa_thr` as two lists (single first), a
// missing `salt_thr` (no phase-down) as null.
json::Node law_json(const Law& l);

}  // namespace law
