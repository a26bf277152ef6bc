#include "fed.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace fed {
namespace {

// IRC 1(j)(2) as made permanent by P.L. 119-21: the ordinary rates in whole
// percent, 10% up to the first top ... 35% up to the sixth, 37% above.
constexpr std::array<int, 7> kRatePct{10, 12, 22, 24, 32, 35, 37};
// The same rates as fractions (each the double nearest its percent / 100).
constexpr std::array<double, 7> kRate = [] {
  std::array<double, 7> r{};
  for (size_t k = 0; k < r.size(); ++k) r[k] = kRatePct[k] / 100.0;
  return r;
}();
// IRC 1(h): capital gain rates above the 0% band, and the 25% cap on
// unrecaptured section 1250 gain (IRC 1(h)(1)(E)), in whole percent.
constexpr double kCg15Pct = 15;
constexpr double kCg20Pct = 20;
constexpr double kUnrecapturedPct = 25;
// IRC 1211(b): capital loss allowed against other income.
constexpr double kLossLimit = 3000;
// IRC 86(a): half of benefits, and at most 85% of them (in hundredths).
constexpr double kSsHalf = 0.5;
constexpr double kSs85Pct = 85;
// Rates below are in thousandths (mills per dollar), so that a whole-dollar
// amount times its rate is an exact whole number of mills: a tax that ends in
// exactly half a dollar stays exactly half a dollar and rounds away from zero
// as on the form, where the same product in binary fractions can land a hair
// below the half (0.009 x 187,500 is 1,687.4999... as a double).
// IRC 3101(b)(2): additional Medicare tax on wages, 0.9%.
constexpr double kAddlMedMills = 9;
// IRC 1411(a)(1): net investment income tax, 3.8%.
constexpr double kNiitMills = 38;
// IRC 164(b)(7)(B): the cap shrinks by 30% of MAGI over the line, never below 10,000.
constexpr double kSaltPhaseMills = 300;
constexpr double kSaltFloor = 10000;
// IRC 213(a): medical expenses above 7.5% of AGI.
constexpr double kMedicalFloorMills = 75;
// IRC 170(b)(1)(I) (P.L. 119-21): the first 0.5% of the contribution base is
// not deductible; IRC 170(b)(1)(G): cash gifts limited to 60% of it.
constexpr double kCharityFloorMills = 5;
constexpr double kCharityCeilingMills = 600;
// IRC 151(d)(5)(C)(ii): the senior deduction shrinks by 6% of MAGI over the line.
constexpr double kSeniorPhaseMills = 60;
// IRC 72(t)(1): 10%.
constexpr double kEarlyMills = 100;
// IRC 68 as rewritten by P.L. 119-21 sec. 70111, from 2026: itemized
// deductions are reduced by 2/37 of the lesser of the deductions and the
// taxable income (figured without the reduction, plus the deductions) above
// the start of the 37% bracket.
constexpr int kItemizedLimitFrom = 2026;
constexpr double kItemizedLimitNum = 2;
constexpr double kItemizedLimitDen = 37;

// Form 1040 instructions, "Tax Table": rows of $5 and $10 at the bottom, $25
// up to $3,000 and $50 up to $100,000; the tax of a row is the tax of its
// middle.
constexpr double kScheduleFrom = 100000;
constexpr double kBand25Until = 3000;

constexpr double kMaxFinite = std::numeric_limits<double>::max();
using law::kTwo52;  // from 2^52 every double is whole
using law::round_dollars;
using law::round_positive;

// An amount as the form takes it: missing, not a number, infinite or negative
// counts as 0.
inline double amount(double x) { return x > 0 && x <= kMaxFinite ? x : 0; }
// Whole: round(max(x, 0)), halves away from zero. The same bits as
// round_dollars(amount(x)), with the sign and range work of a positive amount
// done once.
inline double whole(double x) {
  if (!(x > 0)) return 0;
  if (x < kTwo52) return round_positive(x);
  return x <= kMaxFinite ? x : 0;
}
// Signed whole: round(x) with its sign; a non-number counts as 0.
inline double signed_whole(double x) { return x >= -kMaxFinite && x <= kMaxFinite ? round_dollars(x) : 0; }
// Worksheet lines that multiply a whole-dollar amount by a rate keep cents:
// the product in hundredths is exact for whole dollars, so the cents round
// the way the hand computation does.
double cents_at(double dollars, double pct) { return round_dollars(dollars * pct) / 100; }

// Sums that mix amounts given in cents with rates of a whole-dollar line are
// kept in mills (thousandths of a dollar): an amount in cents is a whole number
// of mills, and so is a whole-dollar line times a rate in mills, so the sum is
// exact and the one rounding to whole dollars at the end rounds the true
// figure (a gift of 14,302.51 less 0.5% of 100,002 is 13,802.50 and rounds up;
// summed in binary fractions it is 13,802.4999...). Amounts beyond 2^52 mills
// (4.5 trillion dollars) lose the exactness but not the size.
inline double mills_of(double x) { return round_dollars(std::min(amount(x), kMaxFinite / 1000) * 1000); }
// Whole dollars of an exact number of mills, halves away from zero: the
// quotient by 1,000 of a whole number is correctly rounded, so an exact half
// stays an exact half.
inline double dollars_of_mills(double m) { return round_dollars(m / 1000); }
// A whole-dollar amount times a rate in mills per dollar, rounded to whole dollars.
inline double whole_at_mills(double dollars, double rate_mills) { return dollars_of_mills(dollars * rate_mills); }

// The Tax Rate Schedule of a filing status's bracket tops. A top below an
// earlier one closes its bracket empty. `below` adds each full bracket's part
// times its rate in hundredths of a dollar, so that a tax ending in exactly
// half a dollar stays exact and rounds away from zero as on the form (the
// parts are whole dollars, the sums whole hundredths).
void brackets(const Tops& tops, Brackets& b) {
  double below = 0;
  double hundredths = 0;
  for (size_t k = 0; k < tops.size(); ++k) {
    b.from[k] = below;
    b.below[k] = hundredths;
    const double top = std::max(tops[k], below);
    hundredths += (top - below) * kRatePct[k];
    below = top;
  }
  b.from[6] = below;
  b.below[6] = hundredths;
}

// Tax Rate Schedule of an amount (unrounded): the tax of the full brackets
// below it plus its part in its own bracket times the rate, in hundredths.
// `from` never decreases, so the brackets an amount passes are the first
// ones.
double schedule_tax(double x, const Brackets& b) {
  if (!(x > 0)) return 0;
  size_t k = 0;
  while (k + 1 < b.from.size() && x > b.from[k + 1]) ++k;
  return (b.below[k] + (x - b.from[k]) * kRatePct[k]) / 100;
}

// `table_tax` (below) of a whole-dollar line; a line that is not a finite
// amount counts as 0. The return's taxable incomes are already whole, so they
// skip `whole`. The line's row in the Tax Table is found by whole-number
// division.
double line_tax(double x, const Brackets& b) {
  if (!(x <= kMaxFinite)) return 0;
  if (x >= kScheduleFrom) return round_dollars(schedule_tax(x, b));
  double middle;
  if (x < 5) return 0;
  if (x < 15) middle = 10;
  else if (x < 25) middle = 20;
  else if (x < kBand25Until) middle = double(int64_t(x) / 25 * 25) + 12.5;
  else middle = double(int64_t(x) / 50 * 50) + 25;
  return round_dollars(schedule_tax(middle, b));
}

// Social Security Benefits Worksheet (Form 1040 instructions, lines 6a-6b).
// Fills ws[1..18] and returns line 18, the taxable part.
// Lines 1, 2, 4, 6 and 17 come from the year's fixed lines.
double ss_worksheet(std::array<double, 19>& ws, const FixedLines& x, double other, const law::Law& law, int j) {
  ws[1] = x.l6a;
  ws[2] = x.ssw2;
  ws[3] = other;
  ws[4] = x.l2a;
  ws[5] = ws[2] + ws[3] + ws[4];
  ws[6] = x.l10;
  // Line 6: "Is line 6 less than line 5? No: none of your benefits are taxable."
  if (ws[1] == 0 || ws[6] >= ws[5]) return 0;
  ws[7] = ws[5] - ws[6];
  ws[8] = law.ss_base[j];
  // Line 9: "Is line 8 less than line 7? No: none of your benefits are taxable."
  if (ws[8] >= ws[7]) return 0;
  ws[9] = ws[7] - ws[8];
  ws[10] = law.ss_adj[j] - law.ss_base[j];
  ws[11] = std::max(ws[9] - ws[10], 0.0);
  ws[12] = std::min(ws[9], ws[10]);
  ws[13] = round_dollars(ws[12] * kSsHalf);
  ws[14] = std::min(ws[2], ws[13]);
  ws[15] = round_dollars(ws[11] * kSs85Pct / 100);
  ws[16] = ws[14] + ws[15];
  ws[17] = x.ssw17;
  ws[18] = std::min(ws[16], ws[17]);
  return ws[18];
}

// Schedule A line 5e: state and local taxes up to the cap, the cap reduced by
// 30% of MAGI over the line but never below 10,000 (IRC 164(b)(7)).
// AGI is whole dollars (line 11), the cap and its line too; the tax paid may
// carry cents. Figured in mills.
double salt_allowed(double paid, double agi, const law::Law& law) {
  double cap = std::max(kSaltFloor * 1000, law.salt_cap * 1000 - kSaltPhaseMills * std::max(agi - law.salt_thr, 0.0));
  return dollars_of_mills(std::min(mills_of(paid), cap));
}

// Schedule A line 17, figured in mills (the amounts may carry cents), from
// the medical expenses, gifts and mortgage interest in mills.
double itemized(const FixedLines& x, double agi, double salt) {
  double base = std::max(agi, 0.0);
  // Schedule A lines 1-4: medical expenses above 7.5% of AGI.
  double medical = std::max(x.medical_mills - kMedicalFloorMills * base, 0.0);
  // Schedule A line 14: gifts above 0.5% of AGI, at most 60% of AGI.
  double charity = std::min(std::max(x.charity_mills - kCharityFloorMills * base, 0.0), kCharityCeilingMills * base);
  return dollars_of_mills(medical + charity + salt * 1000 + x.mortgage_mills);
}

// IRC 68 (from 2026): the reduction of itemized deductions `item` of a return
// with AGI `agi` and senior deduction `senior`. Taxable income figured without
// the reduction and increased by the itemized deductions is AGI less the
// deductions other than the itemized ones (here the senior deduction); the
// part of it above the start of the 37% bracket (the top of the 35% bracket),
// or the deductions if smaller, times 2/37. Whole dollars (2x/37 of a whole x
// is never an exact half).
double itemized_limit(double item, double agi, double senior, const law::Law& law, int j) {
  if (law.year < kItemizedLimitFrom || !(item > 0)) return 0;
  const double over = std::max(agi - senior - law.tops[j][5], 0.0);
  if (over == 0) return over;  // below the 37% bracket: no reduction
  return round_dollars(std::min(item, over) * kItemizedLimitNum / kItemizedLimitDen);
}

// Schedule 1-A, enhanced deduction for seniors: 6,000 per filer 65 or older,
// less 6% of MAGI over the line. Figured in mills.
double senior_deduction(double agi, int n65, const law::Law& law, int j) {
  const int n = std::min(1 + j, n65);
  if (n == 0) return 0;
  double each = std::max(law.senior * 1000 - kSeniorPhaseMills * std::max(agi - law.senior_thr[j], 0.0), 0.0);
  return dollars_of_mills(each * n);
}

// Qualified Dividends and Capital Gain Tax Worksheet (Form 1040 instructions,
// line 16). Fills w[1..25] and returns line 25.
double qd_worksheet(std::array<double, 26>& w, double l15, double l3a, double g, const law::Law& law,
                    int j, const Brackets& br) {
  w[1] = l15;
  w[2] = l3a;
  w[3] = g;
  w[4] = w[2] + w[3];
  w[5] = std::max(w[1] - w[4], 0.0);
  w[6] = law.cg0[j];
  w[7] = std::min(w[1], w[6]);
  w[8] = std::min(w[5], w[7]);
  w[9] = w[7] - w[8];  // taxed at 0%
  w[10] = std::min(w[1], w[4]);
  w[11] = w[9];
  w[12] = w[10] - w[11];
  w[13] = law.cg15[j];
  w[14] = std::min(w[1], w[13]);
  w[15] = w[5] + w[9];
  w[16] = std::max(w[14] - w[15], 0.0);
  w[17] = std::min(w[12], w[16]);
  w[18] = cents_at(w[17], kCg15Pct);
  w[19] = w[9] + w[17];
  w[20] = w[10] - w[19];
  w[21] = cents_at(w[20], kCg20Pct);
  w[22] = line_tax(w[5], br);
  w[23] = w[18] + w[21] + w[22];
  w[24] = line_tax(w[1], br);
  w[25] = std::min(w[23], w[24]);
  return w[25];
}

// Schedule D Tax Worksheet (Schedule D instructions). Lines about 28% rate
// gain (3, 4, 5, 8, 41-43) and the investment interest election stay 0.
// Fills w[1..47] and returns line 47.
double sd_worksheet(std::array<double, 48>& w, double l15, double l3a, double g, double u,
                    const law::Law& law, int j, const Brackets& br) {
  const Tops& tops = law.tops[j];
  // Lines 23-43 are read below even when the form skips them (as 0).
  for (int k = 23; k <= 43; ++k) w[size_t(k)] = 0;
  w[1] = l15;
  w[2] = l3a;
  w[6] = l3a;
  w[7] = g;
  w[9] = g;
  w[10] = w[6] + w[9];
  w[11] = u;
  w[12] = u;
  w[13] = w[10] - w[12];
  w[14] = std::max(w[1] - w[13], 0.0);
  w[15] = law.cg0[j];
  w[16] = std::min(w[1], w[15]);
  w[17] = std::min(w[14], w[16]);
  w[18] = std::max(w[1] - w[10], 0.0);
  w[19] = std::min(w[1], tops[3]);  // the top of the 24% bracket
  w[20] = std::min(w[14], w[19]);
  w[21] = std::max(w[18], w[20]);
  w[22] = w[16] - w[17];  // taxed at 0%
  // Line 22: "If lines 1 and 16 are the same, skip lines 23 through 43."
  if (std::fabs(w[1] - w[16]) >= 0.5) {
    w[23] = std::min(w[1], w[13]);
    w[24] = w[22];
    w[25] = std::max(w[23] - w[24], 0.0);
    w[26] = law.cg15[j];
    w[27] = std::min(w[1], w[26]);
    w[28] = w[21] + w[22];
    w[29] = std::max(w[27] - w[28], 0.0);
    w[30] = std::min(w[25], w[29]);
    w[31] = cents_at(w[30], kCg15Pct);
    w[32] = w[24] + w[30];
    // Line 32: "If lines 1 and 32 are the same, skip lines 33 through 43."
    if (std::fabs(w[1] - w[32]) >= 0.5) {
      w[33] = std::max(w[23] - w[32], 0.0);
      w[34] = cents_at(w[33], kCg20Pct);
      w[35] = u;
      w[36] = w[10] + w[21];
      w[37] = w[1];
      w[38] = std::max(w[36] - w[37], 0.0);
      w[39] = std::max(w[35] - w[38], 0.0);
      w[40] = cents_at(w[39], kUnrecapturedPct);
    }
  }
  w[44] = line_tax(w[21], br);
  w[45] = w[31] + w[34] + w[40] + w[42] + w[44];
  w[46] = line_tax(w[1], br);
  w[47] = std::min(w[45], w[46]);
  return w[47];
}

// Capital Loss Carryover Worksheet (Schedule D instructions): the loss used
// this year is the line 7 loss, never more than taxable income figured
// without it; short-term losses are used first, then long-term.
void carryover(SchedD& sd, double ti_raw) {
  sd.st_out = 0;
  sd.lt_out = 0;
  if (sd.net >= 0) return;
  double allowed = std::min(-sd.line7, std::max(ti_raw - sd.line7, 0.0));
  if (sd.st < 0) sd.st_out = std::max(-sd.st - (std::max(sd.lt, 0.0) + allowed), 0.0);
  if (sd.lt < 0) {
    double s = sd.st < 0 ? -sd.st : 0;
    sd.lt_out = std::max(-sd.lt - (std::max(sd.st, 0.0) + std::max(allowed - s, 0.0)), 0.0);
  }
}

}  // namespace

double table_tax(double taxable, const Tops& tops) {
  Brackets b;
  brackets(tops, b);
  return line_tax(whole(taxable), b);
}

double rate(double ordinary_ti, const Tops& tops) {
  for (size_t k = 0; k < tops.size(); ++k)
    if (tops[k] > ordinary_ti) return kRate[k];
  return kRate.back();
}

int medicare_tier(double magi, const std::array<double, 5>& t) {
  if (magi >= t[4]) return 5;
  for (int k = 3; k >= 0; --k)
    if (magi > t[k]) return k + 1;
  return 0;
}

double early_distribution_tax(double amount_subject) {
  return whole_at_mills(whole(amount_subject), kEarlyMills);
}

Return compute(const Facts& f, const law::Law& law) {
  Return r;
  compute_into(f, law, r);
  return r;
}

void fixed_lines(const Facts& f, const law::Law& law, FixedLines& x) {
  x.j = f.joint ? law::kJoint : law::kSingle;
  x.n65 = std::clamp(f.n65, 0, 2);
  x.joint = f.joint;
  x.l1z = whole(f.wages);
  x.l2a = whole(f.exempt_interest);
  x.l2b = whole(f.taxable_interest);
  x.l3b = whole(f.ordinary_dividends);
  x.l3a = std::min(whole(f.qualified_dividends), x.l3b);  // qualified dividends are part of 3b
  x.l5a = whole(f.pension_gross);
  x.l5b = std::min(whole(f.pension_taxable), x.l5a);
  x.l6a = whole(f.ss_gross);
  // Social Security Benefits Worksheet line 2 (half the benefits) and line 17
  // (85% of them).
  x.ssw2 = round_dollars(x.l6a * kSsHalf);
  x.ssw17 = round_dollars(x.l6a * kSs85Pct / 100);
  x.l8 = signed_whole(f.other_income);
  x.l10 = whole(f.adjustments);
  x.st_carry = whole(f.st_carry);
  x.lt_carry = whole(f.lt_carry);
  x.elected = f.ss_elected.has_value();
  x.l6b_elected = f.ss_elected ? std::min(whole(*f.ss_elected), x.l6a) : 0;
  x.std = law.std[x.j] + law.add65[x.j] * x.n65;
  // A filer who does not itemize also deducts cash gifts up to 1,000 / 2,000
  // (IRC 170(p)).
  x.nonitem_charity = round_dollars(std::min(amount(f.charity), law.nonitem_charity[x.j]));
  x.medical_mills = mills_of(f.medical);
  x.charity_mills = mills_of(f.charity);
  x.mortgage_mills = mills_of(f.mortgage);
  x.may_itemize = f.may_itemize;
  x.u1250 = whole(f.unrecaptured_1250);
  x.medicare_wages = f.medicare_wages ? whole(*f.medicare_wages) : x.l1z;
  // Form 8959 lines 1-7: Medicare wages (W-2 box 5, deferrals included) over
  // the threshold, times 0.9%.
  x.addl_med = whole_at_mills(std::max(x.medicare_wages - law.addl_med_thr[x.j], 0.0), kAddlMedMills);
  x.other_nii = signed_whole(f.other_nii);
  brackets(law.tops[x.j], x.br);
}

void compute_into(const Facts& f, const law::Law& law, Return& r) {
  FixedLines x;
  fixed_lines(f, law, x);
  compute_pass(f, x, law, r);
}

void compute_pass(const Facts& f, const FixedLines& x, const law::Law& law, Return& r) {
  const int j = x.j;
  const int n65 = x.n65;
  r.joint = x.joint;

  // 1. Income lines.
  r.l1z = x.l1z;
  r.l2a = x.l2a;
  r.l2b = x.l2b;
  r.l3b = x.l3b;
  r.l3a = x.l3a;
  r.l4a = whole(f.ira_gross);
  r.l4b = std::min(whole(f.ira_taxable), r.l4a);
  r.l5a = x.l5a;
  r.l5b = x.l5b;
  r.l6a = x.l6a;
  r.l8 = x.l8;
  r.l10 = x.l10;

  // 2. Schedule D lines 7, 15 and 16; line 21 limits a net loss to 3,000.
  SchedD& sd = r.sd;
  sd.st = signed_whole(f.st_gain) - x.st_carry;
  sd.lt = signed_whole(f.lt_gain) - x.lt_carry;
  sd.net = sd.st + sd.lt;
  sd.line7 = sd.net >= 0 ? sd.net : std::max(sd.net, -kLossLimit);
  r.l7 = sd.line7;

  // 3-4. Income other than Social Security, then the benefits worksheet.
  double other = r.l1z + r.l2b + r.l3b + r.l4b + r.l5b + r.l7 + r.l8;
  r.l6b = ss_worksheet(r.ssw, x, other, law, j);
  if (x.elected) r.l6b = x.l6b_elected;

  // 5. Lines 9 and 11.
  r.l9 = other + r.l6b;
  r.l11 = r.l9 - r.l10;

  // 6. Deductions: lines 12 to 15.
  r.std = x.std;
  r.salt_allowed = salt_allowed(f.salt_paid, r.l11, law);
  r.itemized = itemized(x, r.l11, r.salt_allowed);
  // Itemizing pays only when it beats the standard deduction and the
  // non-itemizer's gifts together. A tie takes the standard deduction.
  const double nonitem_charity = x.nonitem_charity;
  r.senior = senior_deduction(r.l11, n65, law, j);
  r.itemized_limit = itemized_limit(r.itemized, r.l11, r.senior, law, j);
  r.itemizing = x.may_itemize && r.itemized - r.itemized_limit > r.std + nonitem_charity;
  r.l12 = r.itemizing ? r.itemized - r.itemized_limit : r.std;
  r.charity_ded = r.itemizing ? 0 : nonitem_charity;
  r.l14 = r.l12 + r.charity_ded + r.senior;
  r.ti_raw = r.l11 - r.l14;
  r.l15 = std::max(r.ti_raw, 0.0);

  // 7. Net capital gain (IRC 1(h)(11) and (h)(1)): the smaller of the net
  // long-term gain and the net gain; unrecaptured 1250 gain within it.
  double g = sd.lt > 0 && sd.net > 0 ? std::min(sd.lt, sd.net) : 0;
  double u = std::min(x.u1250, g);

  // 8. Line 16.
  const Tops& tops = law.tops[j];
  r.used_sdw = false;
  r.used_qdw = false;
  r.cg_rate_tax = 0;
  if (g > 0 && u > 0) {
    r.l16 = round_dollars(sd_worksheet(r.sdw, r.l15, r.l3a, g, u, law, j, x.br));
    r.used_sdw = true;
    r.ordinary_ti = r.sdw[21];
  } else if (g > 0 || r.l3a > 0) {
    r.l16 = round_dollars(qd_worksheet(r.qdw, r.l15, r.l3a, g, law, j, x.br));
    r.used_qdw = true;
    r.ordinary_ti = r.qdw[5];
    r.cg_rate_tax = r.qdw[18] + r.qdw[21];
  } else {
    r.l16 = line_tax(r.l15, x.br);
    r.ordinary_ti = r.l15;
  }

  // 9. Marginal ordinary rate.
  r.rate = rate(r.ordinary_ti, tops);

  // 10. Losses carried to next year.
  carryover(sd, r.ti_raw);

  // 11. Schedule 2: other taxes.
  r.penalty = whole(f.penalty);
  // Form 8959 (worked out with the fixed lines).
  r.medicare_wages = x.medicare_wages;
  r.addl_med = x.addl_med;
  // Form 8960: interest, dividends, net gain and net rent; lines 12-17.
  r.nii = std::max(r.l2b + r.l3b + std::max(sd.net, 0.0) + x.other_nii, 0.0);
  r.niit = whole_at_mills(std::min(r.nii, std::max(r.l11 - law.niit_thr[j], 0.0)), kNiitMills);
  r.l23 = r.penalty + r.niit + r.addl_med;
  r.l24 = r.l16 + r.l23;

  // 12. Modified AGI for Medicare (42 U.S.C. 1395r(i)(4)) and for the premium
  // tax credit (IRC 36B(d)(2)(B)).
  r.magi = r.l2a + r.l11;
  r.aca_magi = (r.l6a - r.l6b) + r.magi;
}

json::Node fed_json(const Return& r) {
  using json::Node;
  Node sd = Node::object();
  sd.set("st", r.sd.st)
      .set("lt", r.sd.lt)
      .set("net", r.sd.net)
      .set("line7", r.sd.line7)
      .set("st_out", r.sd.st_out)
      .set("lt_out", r.sd.lt_out);

  Node n = Node::object();
  n.set("filing", r.joint ? "joint" : "single")
      .set("l1z", r.l1z)
      .set("l2a", r.l2a)
      .set("l2b", r.l2b)
      .set("l3a", r.l3a)
      .set("l3b", r.l3b)
      .set("l4a", r.l4a)
      .set("l4b", r.l4b)
      .set("l5a", r.l5a)
      .set("l5b", r.l5b)
      .set("l6a", r.l6a)
      .set("l6b", r.l6b)
      .set("l7", r.l7)
      .set("l8", r.l8)
      .set("l9", r.l9)
      .set("l10", r.l10)
      .set("l11", r.l11)
      .set("l12", r.l12)
      .set("itemizing", r.itemizing)
      .set("std", r.std)
      .set("itemized", r.itemized)
      .set("itemized_limit", r.itemized_limit)
      .set("salt_allowed", r.salt_allowed)
      .set("charity_ded", r.charity_ded)
      .set("senior", r.senior)
      .set("l14", r.l14)
      .set("l15", r.l15)
      .set("l16", r.l16)
      .set("niit", r.niit)
      .set("medicare_wages", r.medicare_wages)
      .set("addl_med", r.addl_med)
      .set("penalty", r.penalty)
      .set("l23", r.l23)
      .set("l24", r.l24)
      .set("ssw", Node::nums(r.ssw))
      .set("qdw", Node::nums(r.qdw))
      .set("used_qdw", r.used_qdw)
      .set("sdw", r.used_sdw ? Node::nums(r.sdw) : Node::array())
      .set("used_sdw", r.used_sdw)
      .set("sd", std::move(sd))
      .set("nii", r.nii)
      .set("magi", r.magi)
      .set("aca_magi", r.aca_magi)
      .set("ordinary_ti", r.ordinary_ti)
      .set("rate", r.rate)
      .set("ti_raw", r.ti_raw);
  return n;
}

void read_facts(json::Reader& rd, Facts& f) {
  rd.object("struct Facts",
            {"ss_elected", "wages", "medicare_wages", "taxable_interest", "exempt_interest", "ordinary_dividends",
             "qualified_dividends", "ira_gross", "ira_taxable", "pension_gross", "pension_taxable",
             "ss_gross", "st_gain", "lt_gain", "unrecaptured_1250", "other_nii", "st_carry", "lt_carry",
             "other_income", "adjustments", "salt_paid", "mortgage", "charity", "medical", "penalty",
             "n65", "joint", "may_itemize"},
            [&](std::string_view k) {
              if (k == "ss_elected") f.ss_elected = rd.f64();
              else if (k == "wages") f.wages = rd.f64();
              else if (k == "medicare_wages") f.medicare_wages = rd.f64();
              else if (k == "taxable_interest") f.taxable_interest = rd.f64();
              else if (k == "exempt_interest") f.exempt_interest = rd.f64();
              else if (k == "ordinary_dividends") f.ordinary_dividends = rd.f64();
              else if (k == "qualified_dividends") f.qualified_dividends = rd.f64();
              else if (k == "ira_gross") f.ira_gross = rd.f64();
              else if (k == "ira_taxable") f.ira_taxable = rd.f64();
              else if (k == "pension_gross") f.pension_gross = rd.f64();
              else if (k == "pension_taxable") f.pension_taxable = rd.f64();
              else if (k == "ss_gross") f.ss_gross = rd.f64();
              else if (k == "st_gain") f.st_gain = rd.f64();
              else if (k == "lt_gain") f.lt_gain = rd.f64();
              else if (k == "unrecaptured_1250") f.unrecaptured_1250 = rd.f64();
              else if (k == "other_nii") f.other_nii = rd.f64();
              else if (k == "st_carry") f.st_carry = rd.f64();
              else if (k == "lt_carry") f.lt_carry = rd.f64();
              else if (k == "other_income") f.other_income = rd.f64();
              else if (k == "adjustments") f.adjustments = rd.f64();
              else if (k == "salt_paid") f.salt_paid = rd.f64();
              else if (k == "mortgage") f.mortgage = rd.f64();
              else if (k == "charity") f.charity = rd.f64();
              else if (k == "medical") f.medical = rd.f64();
              else if (k == "penalty") f.penalty = rd.f64();
              else if (k == "n65") f.n65 = rd.i32();
              else if (k == "joint") f.joint = rd.boolean();
              else if (k == "may_itemize") f.may_itemize = rd.boolean();
            });
}

}  // namespace fed
