// The federal return of one year: Form 1040 filled in line by line the way it
// is filled in by hand, with the Social Security Benefits Worksheet, Schedule D
// and its carryover worksheet, the Qualified Dividends and Capital Gain Tax
// Worksheet or the Schedule D Tax Worksheet, the Tax Table below $100,000 of
// taxable income and the Tax Rate Schedules above, the net investment income
// tax (Form 8960), the additional Medicare tax (Form 8959) and the 10%
// additional tax on early distributions (Form 5329).
//
// Every figure on a line is whole dollars, rounded with halves away from zero;
// worksheet entries that multiply by a rate keep their cents.
//
// The simulation fills in a return for every year of every plan it tries, so
// `compute` is pure arithmetic on fixed-size records: it never allocates and
// never fails. A negative, missing or not-a-number amount where the form
// expects an amount counts as 0; taxable income below zero is 0.
#pragma once

#include <array>
#include <optional>

#include "json.hpp"
#include "law.hpp"

namespace fed {

using Tops = std::array<double, 6>;

// The year's tax facts: dollars of the year.
struct Facts {
  // Taxable Social Security chosen under the lump-sum election (Pub. 915);
  // absent in plans. Overrides line 6b.
  std::optional<double> ss_elected;
  double wages = 0;               // 1z, after pre-tax deferrals
  // Form 8959 line 1: Medicare wages (W-2 box 5), which keep 401(k) and 457
  // deferrals; absent means the same as `wages`.
  std::optional<double> medicare_wages;
  double taxable_interest = 0;    // 2b
  double exempt_interest = 0;     // 2a
  double ordinary_dividends = 0;  // 3b
  double qualified_dividends = 0; // 3a
  double ira_gross = 0;           // 4a, conversions and charitable distributions included
  double ira_taxable = 0;         // 4b
  double pension_gross = 0;       // 5a
  double pension_taxable = 0;     // 5b
  double ss_gross = 0;            // 6a
  double st_gain = 0;             // Schedule D line 7 before the carryover (may be negative)
  double lt_gain = 0;             // Schedule D line 15 before the carryover (may be negative)
  double unrecaptured_1250 = 0;   // Schedule D Tax Worksheet line 11
  double other_nii = 0;           // Form 8960 line 4a, net rent (may be negative)
  double st_carry = 0;            // short-term capital loss carried in (positive)
  double lt_carry = 0;            // long-term capital loss carried in (positive)
  double other_income = 0;        // 8 (may be negative)
  double adjustments = 0;         // 10
  double salt_paid = 0;           // Schedule A line 5: state and local income and property taxes
  double mortgage = 0;            // Schedule A line 8a
  double charity = 0;             // cash gifts (Schedule A line 11, or the non-itemizer deduction)
  double medical = 0;             // Schedule A line 1
  double penalty = 0;             // Schedule 2 line 8: the 10% additional tax, already worked out
  int n65 = 0;                    // filers 65 or older
  bool joint = false;             // married filing jointly, else single
  bool may_itemize = true;
};

// Schedule D summary.
struct SchedD {
  double st = 0;      // net short-term gain or loss (line 7)
  double lt = 0;      // net long-term gain or loss (line 15)
  double net = 0;     // line 16
  double line7 = 0;   // the amount carried to Form 1040 line 7 (line 16 or line 21)
  double st_out = 0;  // short-term loss carried to next year
  double lt_out = 0;  // long-term loss carried to next year
};

struct Return {
  bool joint = false;
  double l1z = 0, l2a = 0, l2b = 0, l3a = 0, l3b = 0, l4a = 0, l4b = 0, l5a = 0, l5b = 0;
  double l6a = 0, l6b = 0, l7 = 0, l8 = 0, l9 = 0, l10 = 0, l11 = 0, l12 = 0;
  bool itemizing = false;
  double std = 0;           // standard deduction with the additions for age, used or not
  double itemized = 0;      // Schedule A itemized deductions before the IRC 68 limit
  double itemized_limit = 0;  // IRC 68 reduction of the itemized deductions (0 when not itemizing)
  double salt_allowed = 0;  // Schedule A line 5e
  double charity_ded = 0;   // 1040 line 12 non-itemizer charitable deduction (IRC 170(p))
  double senior = 0;        // Schedule 1-A senior deduction
  double l14 = 0, l15 = 0, l16 = 0;
  double niit = 0;          // Form 8960 line 17
  double medicare_wages = 0;  // Form 8959 line 1
  double addl_med = 0;      // Form 8959 line 7
  double penalty = 0;       // Form 5329 line 4
  double l23 = 0, l24 = 0;
  std::array<double, 19> ssw{};  // Social Security Benefits Worksheet, entry k = line k
  std::array<double, 26> qdw{};  // Qualified Dividends and Capital Gain Tax Worksheet
  bool used_qdw = false;
  std::array<double, 48> sdw{};  // Schedule D Tax Worksheet (all 0 when not used)
  bool used_sdw = false;
  SchedD sd;
  double nii = 0;          // net investment income
  double magi = 0;         // AGI + tax-exempt interest (Medicare IRMAA)
  double aca_magi = 0;     // magi + untaxed Social Security (IRC 36B(d)(2)(B))
  double ordinary_ti = 0;  // taxable income taxed at ordinary rates
  double rate = 0;         // marginal ordinary rate
  double ti_raw = 0;       // AGI - total deductions, before the floor at 0
  // Tax at the 15% and 20% rates (qdw lines 18 + 21) when the Qualified
  // Dividends and Capital Gain Tax Worksheet was used, else 0.
  double cg_rate_tax = 0;
};

// The return of the year's facts under the year's law.
Return compute(const Facts& f, const law::Law& law);

// The same return written over `r`, for the simulation's fixed-point passes:
// every line and summary figure is written, but `r` is not cleared first, so
// worksheet entries that this year's worksheets do not reach (and the arrays
// of a worksheet not used) keep what `r` held. `compute` is this on a cleared
// record.
void compute_into(const Facts& f, const law::Law& law, Return& r);

// The Tax Rate Schedule of one filing status, worked out once for a year:
// bracket k (10% ... 37%) taxes the income above from[k], and below[k] is the
// tax in hundredths of a dollar of the income up to from[k], summed bracket
// by bracket in the order the schedule adds them.
struct Brackets {
  std::array<double, 7> from{};
  std::array<double, 7> below{};
};

// The lines of a return that come from the facts a year's fixed-point passes
// leave alone: every fact but `ira_gross`, `ira_taxable`, `st_gain`,
// `lt_gain`, `salt_paid` and `penalty`. Worked out once a year.
struct FixedLines {
  int j = 0, n65 = 0;
  bool joint = false, may_itemize = false, elected = false;
  double l1z = 0, l2a = 0, l2b = 0, l3a = 0, l3b = 0, l5a = 0, l5b = 0, l6a = 0, l8 = 0, l10 = 0;
  double l6b_elected = 0;      // line 6b under the lump-sum election, when made
  double ssw2 = 0, ssw17 = 0;  // Social Security Benefits Worksheet lines 2 and 17
  double st_carry = 0, lt_carry = 0, u1250 = 0;
  double std = 0, nonitem_charity = 0;
  double medical_mills = 0, charity_mills = 0, mortgage_mills = 0;
  double medicare_wages = 0, other_nii = 0;
  double addl_med = 0;         // Form 8959 line 7
  Brackets br;                 // the filing status's Tax Rate Schedule
};
void fixed_lines(const Facts& f, const law::Law& law, FixedLines& x);

// `compute_into` of facts whose fixed lines `x` were worked out from the same
// facts (only the pass facts above may differ) and the same law.
void compute_pass(const Facts& f, const FixedLines& x, const law::Law& law, Return& r);

// Tax of a taxable income: the Tax Table below 100,000 (the tax of the middle
// of the income's band), the Tax Rate Schedule from 100,000. Whole dollars.
double table_tax(double taxable, const Tops& tops);

// Marginal ordinary rate of an amount of ordinary taxable income: the rate of
// the first bracket whose top is above it; an amount exactly at a top is in
// the next bracket.
double rate(double ordinary_ti, const Tops& tops);

// Medicare income-related surcharge tier 0..5 of a MAGI against the five tier
// lines of a filing status: the top tier is reached at its line, the others
// must be passed.
int medicare_tier(double magi, const std::array<double, 5>& thr);

// Form 5329 line 4: the 10% additional tax on the part of early distributions
// subject to it (IRC 72(t)). Whole dollars.
double early_distribution_tax(double amount);

// The `fed` member of the Forms record.
json::Node fed_json(const Return& r);

// Reads a tax facts object (the field names above) into `f`; unknown keys are
// skipped. Throws json::ReadError on a type fault.
void read_facts(json::Reader& rd, Facts& f);

}  // namespace fed
