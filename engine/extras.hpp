// Secondary answers the sibling planners ask for: the guard-rail table of
// safe monthly spending at four savings levels, and the Social Security
// lump-sum election worksheets of IRS Publication 915.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "json.hpp"
#include "model.hpp"
#include "sim.hpp"

namespace extras {

// ---------------------------------------------------------------------------
// Guard rails

// The savings levels tested, as multiples of what the household has now.
inline constexpr std::array<double, 4> kGuardScales{0.75, 0.85, 1.0, 1.2};

// The household with every savings balance multiplied by m: each person's
// pre-tax savings, IRA basis, Roth savings and 457(b) part; the brokerage
// total and cash; every lot's value and basis; every inherited balance.
model::Household scaled(const model::Household& h, double m);

// Total savings: pre-tax and Roth of every person, the larger of the
// brokerage total and the sum of the lots, cash, and the inherited balances.
double savings(const model::Household& h);

// For each scale in order, an object with `scale`, `savings` and
// `safe_month`: the historical safe monthly spending of the scaled household
// under the plan, over the windows of the unscaled household's plan length.
json::Node guardrails_answer(const model::Household& cleaned, const sim::Plan& plan);

// ---------------------------------------------------------------------------
// Lump-sum election (IRC 86(e); IRS Publication 915, worksheets 1 to 4)

// A lump-sum payment received this year for an earlier year, with that
// year's facts as filed.
struct LumpEarlier {
  int32_t year = 0;               // the earlier year the payment is for
  double lump = 0;                // the part of this year's payment for that year
  double benefits = 0;            // box 5 of that year's SSA-1099/RRB-1099
  double agi_ex_ss = 0;           // that year's AGI without its taxable benefits
  double exempt_int = 0;          // that year's tax-exempt interest
  double taxable_reported = 0;    // taxable benefits reported for that year
  bool joint = false;             // married filing jointly that year

  bool operator==(const LumpEarlier&) const = default;
};

// The request's `lump` record: this year's return and the earlier years the
// lump sum covers.
struct LumpReq {
  int32_t year = 0;      // the year the payment was received; 0 = 2026
  bool joint = false;
  uint32_t n65 = 0;      // filers 65 or older
  double agi_ex_ss = 0;  // this year's AGI without Social Security
  double exempt_int = 0;
  double benefits = 0;   // box 5 of this year's SSA-1099/RRB-1099, lump sums included
  std::vector<LumpEarlier> earlier;

  bool operator==(const LumpReq&) const = default;
};

// Reads the `lump` object (keys as the field names; unknown keys skipped).
// Throws json::ReadError.
void read(json::Reader& r, LumpEarlier& e);
void read(json::Reader& r, LumpReq& q);

// Worksheet lines; entry k - 1 holds line k.
using Ws1 = std::array<double, 19>;  // Worksheet 1: taxable benefits the regular way
using Ws2 = std::array<double, 21>;  // Worksheet 2: an earlier year after 1993
using Ws3 = std::array<double, 14>;  // Worksheet 3: an earlier year before 1994
using Ws4 = std::array<double, 21>;  // Worksheet 4: the lump-sum election method

// Worksheet 1 for this year's box 5 total `benefits`, other income
// `other` (AGI without benefits) and tax-exempt interest.
Ws1 worksheet1(double benefits, double other, double exempt, bool joint);

// Worksheet 2 (years after 1993) or 3 (1993 and before) for one earlier year:
// the lines, and the additional taxable benefits (never below 0).
struct Added {
  int32_t year = 0;
  double lump = 0;
  double taxable_with = 0;      // refigured taxable benefits, the lump sum included
  double taxable_reported = 0;
  double added = 0;
  std::vector<double> lines;
};
Added worksheet_earlier(const LumpEarlier& e);

// Worksheet 4 from Worksheet 1, this year's benefits without the lump sums
// (`own`), and the sum of the earlier years' additional taxable benefits.
Ws4 worksheet4(const Ws1& w1, double own, double added, bool joint);

// The `lumpsum` answer: `year`, `lump_total`, `taxable_regular`,
// `tax_regular`, `lines_regular`, `taxable_own`, `lines_own`,
// `taxable_election`, `tax_election`, `saves`, `elect`, `note`, `added`.
json::Node lumpsum_answer(const LumpReq& q);

}  // namespace extras
