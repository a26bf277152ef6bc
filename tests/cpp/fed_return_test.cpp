// The federal return: tax table and schedule, marginal rate, income lines,
// Schedule D and its carryover, the benefits worksheet, deductions, the two
// capital gain worksheets, other taxes, MAGI, the Medicare tier and the JSON
// of the return. Figures are 2026 law unless a case says otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "fed.hpp"

namespace {

const law::Law kLaw = law::law_2026();
const fed::Tops& kSingle = kLaw.tops[0];
const fed::Tops& kJoint = kLaw.tops[1];

fed::Facts single() { return fed::Facts{}; }
fed::Facts joint() {
  fed::Facts f;
  f.joint = true;
  return f;
}

// --- Tax Table and Tax Rate Schedule -------------------------------------------

TEST(TableTax, RowsAndSchedule) {
  struct Case {
    double taxable;
    const fed::Tops* tops;
    double tax;
  } cases[] = {
      {0, &kSingle, 0},
      {4, &kSingle, 0},     // below 5: no tax
      {5, &kSingle, 1},     // 5 to 15 taxed as 10: 1.00
      {14, &kSingle, 1},
      {15, &kSingle, 2},    // taxed as 20
      {25, &kSingle, 4},    // 25-50 row taxed as 37.50: 3.75 -> 4
      {2999, &kSingle, 299},  // 2,975-3,000 row taxed as 2,987.50: 298.75 -> 299
      {3000, &kSingle, 303},  // 3,000-3,050 row taxed as 3,025: 302.50 -> 303
      // 12,400-12,450 row taxed as 12,425: 1,240 + 25 x 12% = 1,243.
      {12400, &kSingle, 1243},
      // 99,950-100,000 row taxed as 99,975:
      //   single 1,240 + 38,000 x 12% + 49,575 x 22% = 1,240 + 4,560 + 10,906.50 = 16,706.50 -> 16,707
      //   joint  2,480 + 75,175 x 12% = 2,480 + 9,021 = 11,501
      {99999, &kSingle, 16707},
      {99999, &kJoint, 11501},
      // 100,000 by the schedule: single 5,800 + 49,600 x 22% = 16,712; joint 2,480 + 75,200 x 12% = 11,504.
      {100000, &kSingle, 16712},
      {100000, &kJoint, 11504},
      // Single 700,000: 192,979.25 at 640,600 (Rev. Proc. 2025-32 Table 3) + 59,400 x 37% = 214,957.25.
      {700000, &kSingle, 214957},
      // Joint 768,700: 2,480 + 76,000 x 12% + 110,600 x 22% + 192,150 x 24% + 108,900 x 32%
      //   + 256,250 x 35% = 2,480 + 9,120 + 24,332 + 46,116 + 34,848 + 89,687.50 = 206,583.50 -> 206,584
      {768700, &kJoint, 206584},
      // Fractions and bad amounts are taken as the form takes them.
      {2999.4, &kSingle, 299},
      {-50, &kSingle, 0},
      {std::nan(""), &kSingle, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fed::table_tax(c.taxable, *c.tops), c.tax) << c.taxable << (c.tops == &kJoint ? " joint" : " single");
}

TEST(Rate, FigureAtATopTakesTheNextBracket) {
  struct Case {
    double ti;
    const fed::Tops* tops;
    double rate;
  } cases[] = {
      {0, &kSingle, 0.10},        {12399, &kSingle, 0.10},    {12400, &kSingle, 0.12},
      {50400, &kSingle, 0.22},    {201774, &kSingle, 0.24},   {201775, &kSingle, 0.32},
      {640599, &kSingle, 0.35},   {640600, &kSingle, 0.37},   {24799, &kJoint, 0.10},
      {24800, &kJoint, 0.12},     {768700, &kJoint, 0.37},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(fed::rate(c.ti, *c.tops), c.rate) << c.ti;
}

// --- Income lines ------------------------------------------------------------------

TEST(Return, IncomeLinesTakeAmountsAsTheFormDoes) {
  fed::Facts f = single();
  f.wages = 50000.5;             // halves away from zero: 50,001
  f.ordinary_dividends = 1000;
  f.qualified_dividends = 5000;  // more than 3b: cut to 1,000
  f.ira_gross = 8000;
  f.ira_taxable = 9000;          // more than 4a: cut to 8,000
  f.pension_gross = -200;        // negative amount counts as 0
  f.pension_taxable = std::nan("");
  f.exempt_interest = std::numeric_limits<double>::infinity();  // not an amount: 0
  f.other_income = -1234.5;      // signed whole: -1,235
  f.adjustments = -10;
  fed::Return r = fed::compute(f, kLaw);
  EXPECT_EQ(r.l1z, 50001);
  EXPECT_EQ(r.l3b, 1000);
  EXPECT_EQ(r.l3a, 1000);
  EXPECT_EQ(r.l4a, 8000);
  EXPECT_EQ(r.l4b, 8000);
  EXPECT_EQ(r.l5a, 0);
  EXPECT_EQ(r.l5b, 0);
  EXPECT_EQ(r.l2a, 0);
  EXPECT_EQ(r.l8, -1235);
  EXPECT_EQ(r.l10, 0);
  // 50,001 + 1,000 + 8,000 - 1,235 = 57,766.
  EXPECT_EQ(r.l9, 57766);
  EXPECT_EQ(r.l11, 57766);
}

// Taxable income 2,999 (wages 19,099 less the 16,100 standard deduction,
// single, under 65): the 2,975-3,000 row, tax of 2,987.50 = 298.75 -> 299.
TEST(Return, TaxableIncomeOfTwoThousandNineHundredNinetyNine) {
  fed::Facts f = single();
  f.wages = 19099;
  fed::Return r = fed::compute(f, kLaw);
  EXPECT_EQ(r.l11, 19099);
  EXPECT_EQ(r.l12, 16100);
  EXPECT_EQ(r.l15, 2999);
  EXPECT_EQ(r.l16, 299);
  EXPECT_EQ(r.l24, 299);
  EXPECT_FALSE(r.used_qdw);
  EXPECT_FALSE(r.used_sdw);
  EXPECT_EQ(r.ordinary_ti, 2999);
  EXPECT_DOUBLE_EQ(r.rate, 0.10);
}

TEST(Return, NegativeTaxableIncomeIsZero) {
  fed::Facts f = single();
  f.wages = 10000;
  f.other_income = -30000;
  fed::Return r = fed::compute(f, kLaw);
  EXPECT_EQ(r.l11, -20000);
  EXPECT_EQ(r.ti_raw, -36100);
  EXPECT_EQ(r.l15, 0);
  EXPECT_EQ(r.l16, 0);
}

// --- Schedule D and the capital loss carryover ---------------------------------

// allowed = min(-line 7, max(ti_raw - line 7, 0)); short-term losses are used
// first (Capital Loss Carryover Worksheet).
TEST(ScheduleD, LossLimitAndCarryoverSplit) {
  struct Case {
    const char* what;
    double wages, st_gain, lt_gain, st_carry, lt_carry;
    double st, lt, line7, st_out, lt_out;
  } cases[] = {
      // net -10,000: -3,000 on line 7; 3,000 used against the short-term loss first:
      // st_out = 4,000 - 3,000 = 1,000, lt_out = 6,000 (total 7,000 = 10,000 - 3,000).
      {"both losses", 100000, -4000, -6000, 0, 0, -4000, -6000, -3000, 1000, 6000},
      // short-term gain 5,000 absorbs long-term loss first: lt_out = 15,000 - 5,000 - 3,000.
      {"st gain, lt loss", 100000, 5000, -15000, 0, 0, 5000, -15000, -3000, 0, 7000},
      // long-term gain 2,000 absorbs short-term loss: st_out = 12,000 - 2,000 - 3,000.
      {"st loss, lt gain", 100000, -12000, 2000, 0, 0, -12000, 2000, -3000, 7000, 0},
      // a loss of 2,000 is used in full and nothing is carried.
      {"small loss", 100000, 0, -2000, 0, 0, 0, -2000, -2000, 0, 0},
      // carry-ins add to this year's losses: st -1,000 - 2,000, lt 500 - 4,000.
      {"carry-ins", 100000, -1000, 500, 2000, 4000, -3000, -3500, -3000, 0, 3500},
      // taxable income without the loss is 1,000 (wages 17,100 - 16,100): only 1,000
      // of the loss counts as used and 9,000 is carried.
      {"low income", 17100, 0, -10000, 0, 0, 0, -10000, -3000, 0, 9000},
      // no taxable income at all: the whole loss carries.
      {"no income", 0, -2500, -2500, 0, 0, -2500, -2500, -3000, 2500, 2500},
      // gains: nothing carried.
      {"gain", 50000, 1000, 2000, 0, 0, 1000, 2000, 3000, 0, 0},
  };
  for (const auto& c : cases) {
    fed::Facts f = single();
    f.wages = c.wages;
    f.st_gain = c.st_gain;
    f.lt_gain = c.lt_gain;
    f.st_carry = c.st_carry;
    f.lt_carry = c.lt_carry;
    fed::Return r = fed::compute(f, kLaw);
    EXPECT_EQ(r.sd.st, c.st) << c.what;
    EXPECT_EQ(r.sd.lt, c.lt) << c.what;
    EXPECT_EQ(r.sd.net, c.st + c.lt) << c.what;
    EXPECT_EQ(r.sd.line7, c.line7) << c.what;
    EXPECT_EQ(r.l7, c.line7) << c.what;
    EXPECT_EQ(r.sd.st_out, c.st_out) << c.what;
    EXPECT_EQ(r.sd.lt_out, c.lt_out) << c.what;
  }
}

// --- Social Security Benefits Worksheet ------------------------------------------

TEST(SsWorksheet, Lines) {
  struct Case {
    const char* what;
    bool joint;
    double ss, ira, exempt, adjustments;
    std::array<double, 19> ws;
  } cases[] = {
      // 30,000 single alone: line 5 = 15,000, line 7 = 15,000 is not above the
      // 25,000 base (line 8): nothing taxable, lines 9-18 stay 0.
      {"single 30,000 alone", false, 30000, 0, 0, 0,
       {0, 30000, 15000, 0, 0, 15000, 0, 15000, 25000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // 24,000 with 30,000 of IRA income: line 5 = 12,000 + 30,000 = 42,000;
      // 9 = 17,000; 10 = 9,000; 11 = 8,000; 12 = 9,000; 13 = 4,500; 14 = 4,500;
      // 15 = 6,800; 16 = 11,300; 17 = 20,400; 18 = 11,300.
      {"single in the 50% and 85% bands", false, 24000, 30000, 0, 0,
       {0, 24000, 12000, 30000, 0, 42000, 0, 42000, 25000, 17000, 9000, 8000, 9000, 4500, 4500, 6800, 11300,
        20400, 11300}},
      // 40,000 with 200,000 of IRA income: 85% of benefits caps it (line 17 = 34,000).
      {"single at the 85% cap", false, 40000, 200000, 0, 0,
       {0, 40000, 20000, 200000, 0, 220000, 0, 220000, 25000, 195000, 9000, 186000, 9000, 4500, 4500,
        158100, 162600, 34000, 34000}},
      // Joint 30,000 with 20,000 IRA and 5,000 tax-exempt interest: line 5 = 15,000 +
      // 20,000 + 5,000 = 40,000; 7 = 40,000 - 1,000 = 39,000; 8 = 32,000; 9 = 7,000;
      // 10 = 12,000; 11 = 0; 12 = 7,000; 13 = 3,500; 14 = 3,500; 16 = 3,500;
      // 17 = 25,500; 18 = 3,500.
      {"joint with exempt interest and adjustments", true, 30000, 20000, 5000, 1000,
       {0, 30000, 15000, 20000, 5000, 40000, 1000, 39000, 32000, 7000, 12000, 0, 7000, 3500, 3500, 0, 3500,
        25500, 3500}},
      // No benefits: nothing past line 6.
      {"no benefits", false, 0, 50000, 0, 0,
       {0, 0, 0, 50000, 0, 50000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // Adjustments not below line 5: nothing taxable.
      {"adjustments cover line 5", false, 10000, 0, 0, 6000,
       {0, 10000, 5000, 0, 0, 5000, 6000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    fed::Facts f;
    f.joint = c.joint;
    f.ss_gross = c.ss;
    f.ira_gross = f.ira_taxable = c.ira;
    f.exempt_interest = c.exempt;
    f.adjustments = c.adjustments;
    fed::Return r = fed::compute(f, kLaw);
    EXPECT_EQ(r.ssw, c.ws) << c.what;
    EXPECT_EQ(r.l6a, c.ss) << c.what;
    EXPECT_EQ(r.l6b, c.ws[18]) << c.what;
    // aca_magi adds back the untaxed benefits.
    EXPECT_EQ(r.aca_magi, r.magi + c.ss - c.ws[18]) << c.what;
  }
}

TEST(SsWorksheet, LumpSumElectionOverridesLine6b) {
  fed::Facts f = single();
  f.ss_gross = 30000;
  f.wages = 100000;
  fed::Return plain = fed::compute(f, kLaw);
  EXPECT_EQ(plain.l6b, 25500);  // 85% of 30,000
  f.ss_elected = 5000;
  fed::Return elected = fed::compute(f, kLaw);
  EXPECT_EQ(elected.l6b, 5000);
  EXPECT_EQ(elected.ssw, plain.ssw);  // the worksheet keeps its lines
  EXPECT_EQ(elected.l11, 105000);
  f.ss_elected = 50000;  // never more than line 6a
  EXPECT_EQ(fed::compute(f, kLaw).l6b, 30000);
}

// --- Deductions --------------------------------------------------------------------

TEST(Deductions, StandardItemizedAndCharity) {
  struct Case {
    const char* what;
    bool joint;
    int n65;
    double wages, salt, mortgage, charity, medical;
    bool may_itemize;
    double std, salt_allowed, itemized, l12, charity_ded;
    bool itemizing;
  } cases[] = {
      // Joint, itemized 10,000 + 22,200 = 32,200 equals the standard deduction: a tie
      // takes the standard deduction.
      {"tie", true, 0, 150000, 10000, 22200, 0, 0, true, 32200, 10000, 32200, 32200, 0, false},
      {"one dollar more", true, 0, 150000, 10000, 22201, 0, 0, true, 32200, 10000, 32201, 32201, 0, true},
      {"not allowed to itemize", true, 0, 150000, 10000, 40000, 0, 0, false, 32200, 10000, 50000, 32200, 0,
       false},
      // Non-itemizers: joint 5,000 given deducts 2,000; 500 deducts 500; single 1,000 at most.
      {"non-itemizer joint 5,000", true, 0, 80000, 0, 0, 5000, 0, true, 32200, 0, 4600, 32200, 2000, false},
      {"non-itemizer joint 500", true, 0, 80000, 0, 0, 500, 0, true, 32200, 0, 100, 32200, 500, false},
      {"non-itemizer single 5,000", false, 0, 80000, 0, 0, 5000, 0, true, 16100, 0, 4600, 16100, 1000, false},
      // Joint AGI 150,000 giving 5,000: itemized 10,000 + 22,200 + (5,000 - 750) = 36,450
      // beats 32,200 + the 2,000 a non-itemizer deducts = 34,200.
      {"itemizing beats standard plus gifts", true, 0, 150000, 10000, 22200, 5000, 0, true, 32200, 10000, 36450,
       36450, 0, true},
      // Itemized 10,000 + 21,000 + (2,800 - 750) = 33,050 is above 32,200 but below
      // 32,200 + 2,000 = 34,200: the standard deduction and the gifts deduction win.
      {"standard plus gifts beats itemizing", true, 0, 150000, 10000, 21000, 2800, 0, true, 32200, 10000, 33050,
       32200, 2000, false},
      // Exactly equal: 10,000 + 22,150 + (2,800 - 750) = 34,200 against 34,200: standard.
      {"tie with gifts", true, 0, 150000, 10000, 22150, 2800, 0, true, 32200, 10000, 34200, 32200, 2000, false},
      // Single AGI 100,000: medical 20,000 - 7,500 = 12,500; charity 10,000 - 500 = 9,500;
      // taxes 10,000: itemized 32,000.
      {"floors", false, 0, 100000, 10000, 0, 10000, 20000, true, 16100, 10000, 32000, 32000, 0, true},
      // Charity at most 60% of AGI: 20,000 - 50 against 6,000 at AGI 10,000.
      {"charity ceiling", false, 0, 10000, 0, 0, 20000, 0, true, 16100, 0, 6000, 16100, 1000, false},
      // Age additions: single 65+ 16,100 + 2,050; joint both 65+ 32,200 + 2 x 1,650.
      {"single 65+", false, 1, 50000, 0, 0, 0, 0, true, 18150, 0, 0, 18150, 0, false},
      {"joint both 65+", true, 2, 50000, 0, 0, 0, 0, true, 35500, 0, 0, 35500, 0, false},
      // AGI 600,000 joint: the cap is 40,400 - 0.3 x 95,000 = 11,900.
      {"SALT phase-down", true, 0, 600000, 50000, 0, 0, 0, true, 32200, 11900, 11900, 32200, 0, false},
      // AGI 1,000,000: 40,400 - 148,500 is below the 10,000 floor. Line 12 is
      // 40,000 less the IRC 68 reduction of 2/37 x 40,000 = 2,162.
      {"SALT floor", true, 0, 1000000, 50000, 30000, 0, 0, true, 32200, 10000, 40000, 37838, 0, true},
      {"SALT below the cap", false, 0, 200000, 25000, 0, 0, 0, true, 16100, 25000, 25000, 25000, 0, true},
  };
  for (const auto& c : cases) {
    fed::Facts f;
    f.joint = c.joint;
    f.n65 = c.n65;
    f.wages = c.wages;
    f.salt_paid = c.salt;
    f.mortgage = c.mortgage;
    f.charity = c.charity;
    f.medical = c.medical;
    f.may_itemize = c.may_itemize;
    fed::Return r = fed::compute(f, kLaw);
    EXPECT_EQ(r.std, c.std) << c.what;
    EXPECT_EQ(r.salt_allowed, c.salt_allowed) << c.what;
    EXPECT_EQ(r.itemized, c.itemized) << c.what;
    EXPECT_EQ(r.itemizing, c.itemizing) << c.what;
    EXPECT_EQ(r.l12, c.l12) << c.what;
    EXPECT_EQ(r.charity_ded, c.charity_ded) << c.what;
    EXPECT_EQ(r.l14, r.l12 + r.charity_ded + r.senior) << c.what;
  }
}

// IRC 68 from 2026 (P.L. 119-21 sec. 70111): itemized deductions less 2/37 of
// the lesser of the deductions and the taxable income plus the deductions above
// the start of the 37% bracket (single 640,600, joint 768,700).
TEST(Deductions, ItemizedLimitAboveTheTopBracket) {
  struct Case {
    const char* what;
    bool joint;
    double ira, mortgage;
    double limit, l12, l16;
    bool itemizing;
  } cases[] = {
      // 900,000 - 640,600 = 259,400 is more than 55,500: 2/37 x 55,500 = 3,000.
      // Line 12 is 52,500; tax on 847,500 = 192,979.25 + 206,900 x 37% = 269,532.
      // Without the limit it was 268,422: 1,110 more.
      {"single 900,000 withdrawal", false, 900000, 55500, 3000, 52500, 269532, true},
      // 660,000 - 640,600 = 19,400 is less than 50,000: 2/37 x 19,400 = 1,048.65.
      {"part of the deductions", false, 660000, 50000, 1049, 48951, 0, true},
      // Joint 700,000 is below 768,700: no reduction.
      {"joint below the line", true, 700000, 50000, 0, 50000, 0, true},
      // 16,500 less 2/37 x 16,500 = 892 is 15,608, below the 16,100 standard deduction.
      {"the limit tips the choice", false, 2000000, 16500, 892, 16100, 0, false},
  };
  for (const auto& c : cases) {
    fed::Facts f;
    f.joint = c.joint;
    f.ira_gross = f.ira_taxable = c.ira;
    f.mortgage = c.mortgage;
    fed::Return r = fed::compute(f, kLaw);
    EXPECT_EQ(r.itemized, c.mortgage) << c.what;
    EXPECT_EQ(r.itemized_limit, c.limit) << c.what;
    EXPECT_EQ(r.itemizing, c.itemizing) << c.what;
    EXPECT_EQ(r.l12, c.l12) << c.what;
    if (c.l16 > 0) {
      EXPECT_EQ(r.l16, c.l16) << c.what;
    }
  }
}

// Amounts in cents and rates of whole-dollar lines: a figure that is exactly
// half a dollar rounds up, as on the form, though the same sum in binary
// fractions lands a hair below the half.
TEST(Rounding, ExactHalvesFromCentsAndRates) {
  // 0.5% of AGI 2,860,502 is 14,302.51; gifts of 20,000.01 leave 5,697.50.
  fed::Facts f;
  f.wages = 2860502;
  f.charity = 20000.01;
  EXPECT_EQ(fed::compute(f, kLaw).itemized, 5698);
  // (387,500 - 200,000) x 0.9% = 1,687.50.
  f = fed::Facts{};
  f.wages = 387500;
  EXPECT_EQ(fed::compute(f, kLaw).addl_med, 1688);
  // Medical 10,000.25 less 7.5% of 100,003 (7,500.225) is 2,500.025: not a half.
  f = fed::Facts{};
  f.wages = 100003;
  f.medical = 10000.25;
  EXPECT_EQ(fed::compute(f, kLaw).itemized, 2500);
}

TEST(Deductions, SaltCapFrom2030IsTenThousandAtAnyIncome) {
  for (double wages : {50000.0, 600000.0, 5000000.0}) {
    fed::Facts f = joint();
    f.wages = wages;
    f.salt_paid = 30000;
    EXPECT_EQ(fed::compute(f, law::law_of(2030, 1.1, 1.2)).salt_allowed, 10000) << wages;
  }
}

TEST(Deductions, SeniorDeductionAndPhaseOut) {
  struct Case {
    const char* what;
    int year;
    bool joint;
    int n65;
    double wages, senior;
  } cases[] = {
      // Joint, both 65+, AGI 200,000: (6,000 - 0.06 x 50,000) x 2 = 6,000.
      {"joint two seniors AGI 200,000", 2026, true, 2, 200000, 6000},
      {"joint one senior AGI 100,000", 2026, true, 1, 100000, 6000},
      // Single AGI 100,000: 6,000 - 0.06 x 25,000 = 4,500.
      {"single AGI 100,000", 2026, false, 1, 100000, 4500},
      // Single AGI 175,000: 6,000 - 6,000 = 0; above that still 0.
      {"single fully phased out", 2026, false, 1, 175000, 0},
      {"single beyond", 2026, false, 1, 300000, 0},
      {"nobody 65+", 2026, true, 0, 50000, 0},
      // A single return counts one senior at most.
      {"single with two counted", 2026, false, 2, 50000, 6000},
      {"2028 still allowed", 2028, true, 2, 50000, 12000},
      {"2029 gone", 2029, true, 2, 50000, 0},
  };
  for (const auto& c : cases) {
    fed::Facts f;
    f.joint = c.joint;
    f.n65 = c.n65;
    f.wages = c.wages;
    fed::Return r = fed::compute(f, law::law_of(c.year, 1, 1));
    EXPECT_EQ(r.senior, c.senior) << c.what;
  }
  // Joint, both 65+, AGI 200,000 whole return: std 32,200 + 3,300 = 35,500;
  // l14 = 35,500 + 6,000 = 41,500; l15 = 158,500.
  fed::Facts f = joint();
  f.n65 = 2;
  f.wages = 200000;
  fed::Return r = fed::compute(f, kLaw);
  EXPECT_EQ(r.l14, 41500);
  EXPECT_EQ(r.l15, 158500);
}

// --- Capital gain worksheets ---------------------------------------------------------

// Single, wages 60,000, long-term gain 20,000, no qualified dividends:
// AGI 80,000, taxable 63,900. Qualified Dividends and Capital Gain Tax Worksheet:
//   5 = 43,900; 7 = 49,450; 8 = 43,900; 9 = 5,550 at 0%; 12 = 14,450;
//   16 = 63,900 - 49,450 = 14,450; 17 = 14,450; 18 = 2,167.50;
//   22 = tax(43,900) = tax of 43,925 = 1,240 + 31,525 x 12% = 5,023;
//   23 = 7,190.50; 24 = tax(63,900) = 5,800 + 13,525 x 22% = 8,775.50 -> 8,776;
//   25 = 7,190.50 -> 7,191.
TEST(CapitalGainWorksheet, LongTermGainWithoutDividends) {
  fed::Facts f = single();
  f.wages = 60000;
  f.lt_gain = 20000;
  fed::Return r = fed::compute(f, kLaw);
  std::array<double, 26> want{0,     63900, 0,     20000, 20000, 43900,  49450, 49450, 43900,
                              5550,  20000, 5550,  14450, 545500, 63900, 49450, 14450, 14450,
                              2167.5, 20000, 0,    0,     5023,  7190.5, 8776,  7190.5};
  EXPECT_TRUE(r.used_qdw);
  EXPECT_FALSE(r.used_sdw);
  EXPECT_EQ(r.qdw, want);
  EXPECT_EQ(r.l16, 7191);
  EXPECT_EQ(r.ordinary_ti, 43900);
  EXPECT_DOUBLE_EQ(r.rate, 0.12);
  EXPECT_EQ(r.cg_rate_tax, 2167.5);
}

// Single, wages 600,000, long-term gain 100,000: taxable 683,900; the whole gain
// is above the 15% band (545,500): 20% x 100,000 = 20,000 (line 21);
// 22 = tax(583,900) = 58,448 + 327,675 x 35% = 173,134.25 -> 173,134;
// 23 = 193,134; 24 = tax(683,900) = 192,979.25 + 43,300 x 37% = 209,000.25 -> 209,000.
TEST(CapitalGainWorksheet, TwentyPercentBand) {
  fed::Facts f = single();
  f.wages = 600000;
  f.lt_gain = 100000;
  fed::Return r = fed::compute(f, kLaw);
  EXPECT_TRUE(r.used_qdw);
  EXPECT_EQ(r.qdw[17], 0);
  EXPECT_EQ(r.qdw[21], 20000);
  EXPECT_EQ(r.qdw[22], 173134);
  EXPECT_EQ(r.qdw[24], 209000);
  EXPECT_EQ(r.l16, 193134);
  // Form 8960: NII 100,000, AGI over 200,000 by 500,000: 3,800.
  // Form 8959: (600,000 - 200,000) x 0.9% = 3,600.
  EXPECT_EQ(r.niit, 3800);
  EXPECT_EQ(r.addl_med, 3600);
  EXPECT_EQ(r.l23, 7400);
  EXPECT_EQ(r.l24, 200534);
}

// Qualified dividends alone send the return through the worksheet; a short-term
// gain alone does not (no net capital gain).
TEST(CapitalGainWorksheet, WhichComputation) {
  struct Case {
    const char* what;
    double qualified, st_gain, lt_gain, u;
    bool qdw, sdw;
  } cases[] = {
      {"qualified dividends", 3000, 0, 0, 0, true, false},
      {"short-term gain only", 0, 5000, 0, 0, false, false},
      {"long-term gain wiped out by short-term loss", 0, -6000, 5000, 0, false, false},
      {"long-term gain", 0, 0, 5000, 0, true, false},
      {"unrecaptured 1250 gain", 0, 0, 5000, 2000, false, true},
      {"1250 gain without a net gain", 3000, 0, -100, 2000, true, false},
  };
  for (const auto& c : cases) {
    fed::Facts f = single();
    f.wages = 80000;
    f.ordinary_dividends = c.qualified;
    f.qualified_dividends = c.qualified;
    f.st_gain = c.st_gain;
    f.lt_gain = c.lt_gain;
    f.unrecaptured_1250 = c.u;
    fed::Return r = fed::compute(f, kLaw);
    EXPECT_EQ(r.used_qdw, c.qdw) << c.what;
    EXPECT_EQ(r.used_sdw, c.sdw) << c.what;
    if (!c.qdw && !c.sdw) {
      EXPECT_EQ(r.l16, fed::table_tax(r.l15, kSingle)) << c.what;
      EXPECT_EQ(r.ordinary_ti, r.l15) << c.what;
      EXPECT_EQ(r.cg_rate_tax, 0) << c.what;
    }
  }
}

// Single, wages 60,000, long-term gain 20,000 of which 5,000 unrecaptured 1250
// gain: taxable 63,900. Schedule D Tax Worksheet:
//   10 = 20,000; 12 = 5,000; 13 = 15,000; 14 = 48,900; 16 = 49,450; 17 = 48,900;
//   18 = 43,900; 19 = 63,900; 20 = 48,900; 21 = 48,900; 22 = 550;
//   23 = 15,000; 25 = 14,450; 27 = 63,900; 28 = 49,450; 29 = 14,450; 30 = 14,450;
//   31 = 2,167.50; 32 = 15,000; 33 = 0; 35 = 5,000; 36 = 68,900; 38 = 5,000; 39 = 0;
//   44 = tax(48,900) = tax of 48,925 = 1,240 + 36,525 x 12% = 5,623;
//   45 = 7,790.50; 46 = 8,776; 47 = 7,790.50 -> 7,791
// (the 1250 gain is taxed at 12%, below its 25% cap: 600 more than without it).
TEST(ScheduleDWorksheet, UnrecapturedGainInTheTwelvePercentBracket) {
  fed::Facts f = single();
  f.wages = 60000;
  f.lt_gain = 20000;
  f.unrecaptured_1250 = 5000;
  fed::Return r = fed::compute(f, kLaw);
  std::array<double, 48> want{};
  double lines[][2] = {{1, 63900},  {7, 20000},  {9, 20000},  {10, 20000},  {11, 5000},   {12, 5000},
                       {13, 15000}, {14, 48900}, {15, 49450}, {16, 49450},  {17, 48900},  {18, 43900},
                       {19, 63900}, {20, 48900}, {21, 48900}, {22, 550},    {23, 15000},  {24, 550},
                       {25, 14450}, {26, 545500}, {27, 63900}, {28, 49450}, {29, 14450},  {30, 14450},
                       {31, 2167.5}, {32, 15000}, {35, 5000}, {36, 68900},  {37, 63900},  {38, 5000},
                       {44, 5623},  {45, 7790.5}, {46, 8776}, {47, 7790.5}};
  for (auto& l : lines) want[size_t(l[0])] = l[1];
  EXPECT_TRUE(r.used_sdw);
  EXPECT_FALSE(r.used_qdw);
  EXPECT_EQ(r.sdw, want);
  EXPECT_EQ(r.l16, 7791);
  EXPECT_EQ(r.ordinary_ti, 48900);
  EXPECT_EQ(r.cg_rate_tax, 0);
}

// Single, wages 500,000, long-term gain 100,000 with 50,000 unrecaptured 1250
// gain: taxable 583,900; ordinary 483,900 taxed 58,448 + 227,675 x 35% =
// 138,134.25 -> 138,134 (line 44); 50,000 at 15% = 7,500 (line 31); the 1250
// gain at its 25% cap = 12,500 (line 40); line 45 = 158,134 against
// line 46 = tax(583,900) = 173,134.
TEST(ScheduleDWorksheet, UnrecapturedGainCappedAtTwentyFivePercent) {
  fed::Facts f = single();
  f.wages = 500000;
  f.lt_gain = 100000;
  f.unrecaptured_1250 = 50000;
  fed::Return r = fed::compute(f, kLaw);
  EXPECT_TRUE(r.used_sdw);
  EXPECT_EQ(r.sdw[21], 483900);
  EXPECT_EQ(r.sdw[31], 7500);
  EXPECT_EQ(r.sdw[34], 0);
  EXPECT_EQ(r.sdw[39], 50000);
  EXPECT_EQ(r.sdw[40], 12500);
  EXPECT_EQ(r.sdw[44], 138134);
  EXPECT_EQ(r.sdw[45], 158134);
  EXPECT_EQ(r.sdw[46], 173134);
  EXPECT_EQ(r.l16, 158134);
  EXPECT_DOUBLE_EQ(r.rate, 0.35);
  // NIIT on 100,000; additional Medicare tax on 300,000 x 0.9% = 2,700.
  EXPECT_EQ(r.l24, 158134 + 3800 + 2700);
}

// Unrecaptured gain larger than the net gain is cut to it.
TEST(ScheduleDWorksheet, UnrecapturedGainLimitedToNetGain) {
  fed::Facts f = single();
  f.wages = 60000;
  f.lt_gain = 4000;
  f.unrecaptured_1250 = 9000;
  fed::Return r = fed::compute(f, kLaw);
  EXPECT_EQ(r.sdw[11], 4000);
}

// --- Other taxes, MAGI ------------------------------------------------------------------

TEST(OtherTaxes, NiitAdditionalMedicareAndPenalty) {
  struct Case {
    const char* what;
    bool joint;
    double wages, interest, lt_gain, other_nii, penalty;
    double nii, niit, addl_med, pen;
  } cases[] = {
      // Single wages 250,000: (250,000 - 200,000) x 0.9% = 450. Interest 10,000:
      // NII 10,000 against AGI over the line by 60,000: 380.
      {"single over both lines", false, 250000, 10000, 0, 0, 0, 10000, 380, 450, 0},
      // Joint below 250,000: neither tax.
      {"joint below", true, 240000, 5000, 0, 0, 0, 5000, 0, 0, 0},
      // NII larger than the excess: the excess is taxed: (260,000 - 250,000) x 3.8% = 380.
      {"excess smaller than NII", true, 200000, 0, 60000, 0, 0, 60000, 380, 0, 0},
      // Net rental loss reduces NII, never below 0.
      {"rental loss", false, 300000, 10000, 0, -25000, 0, 0, 0, 900, 0},
      // The 10% additional tax is whole dollars: 1,234.50 -> 1,235.
      {"penalty", false, 50000, 0, 0, 0, 1234.5, 0, 0, 0, 1235},
  };
  for (const auto& c : cases) {
    fed::Facts f;
    f.joint = c.joint;
    f.wages = c.wages;
    f.taxable_interest = c.interest;
    f.lt_gain = c.lt_gain;
    f.other_nii = c.other_nii;
    f.penalty = c.penalty;
    fed::Return r = fed::compute(f, kLaw);
    EXPECT_EQ(r.nii, c.nii) << c.what;
    EXPECT_EQ(r.niit, c.niit) << c.what;
    EXPECT_EQ(r.addl_med, c.addl_med) << c.what;
    EXPECT_EQ(r.penalty, c.pen) << c.what;
    EXPECT_EQ(r.l23, c.niit + c.addl_med + c.pen) << c.what;
    EXPECT_EQ(r.l24, r.l16 + r.l23) << c.what;
  }
}

// Form 8959 line 1 takes Medicare wages (W-2 box 5), which keep 401(k) and 457
// deferrals; without them the return uses line 1z wages.
TEST(OtherTaxes, AdditionalMedicareTaxOnMedicareWages) {
  struct Case {
    const char* what;
    bool joint;
    double wages;
    std::optional<double> medicare;
    double medicare_wages, addl_med;
  } cases[] = {
      // 280,100 after deferrals, 304,600 of Medicare wages: (304,600 - 200,000) x 0.9% = 941.40.
      {"deferrals kept", false, 280100, 304600, 304600, 941},
      {"wages when absent", false, 280100, std::nullopt, 280100, 721},
      {"joint line", true, 240000, 262000, 262000, 108},
      {"below the line", true, 240000, 249000, 249000, 0},
  };
  for (const auto& c : cases) {
    fed::Facts f;
    f.joint = c.joint;
    f.wages = c.wages;
    f.medicare_wages = c.medicare;
    fed::Return r = fed::compute(f, kLaw);
    EXPECT_EQ(r.l1z, c.wages) << c.what;
    EXPECT_EQ(r.medicare_wages, c.medicare_wages) << c.what;
    EXPECT_EQ(r.addl_med, c.addl_med) << c.what;
  }
}

TEST(OtherTaxes, EarlyDistributionTax) {
  EXPECT_EQ(fed::early_distribution_tax(12345), 1235);  // 1,234.50 -> 1,235
  EXPECT_EQ(fed::early_distribution_tax(-100), 0);
  EXPECT_EQ(fed::early_distribution_tax(std::nan("")), 0);
}

TEST(Magi, ExemptInterestAndUntaxedBenefits) {
  // Single: wages 40,000, exempt interest 3,000, benefits 20,000.
  // Worksheet: 5 = 10,000 + 40,000 + 3,000 = 53,000; 7 = 53,000; 9 = 28,000;
  // 11 = 19,000; 13 = 4,500; 14 = 4,500; 15 = 16,150; 16 = 20,650; 17 = 17,000; 18 = 17,000.
  // AGI = 57,000; magi = 60,000; aca_magi = 60,000 + 3,000 = 63,000.
  fed::Facts f = single();
  f.wages = 40000;
  f.exempt_interest = 3000;
  f.ss_gross = 20000;
  fed::Return r = fed::compute(f, kLaw);
  EXPECT_EQ(r.l6b, 17000);
  EXPECT_EQ(r.l11, 57000);
  EXPECT_EQ(r.magi, 60000);
  EXPECT_EQ(r.aca_magi, 63000);
}

// --- Medicare tier -------------------------------------------------------------------------

TEST(MedicareTier, LinesArePassedExceptTheTop) {
  const auto& t = kLaw.irmaa_thr[0];  // 109,000 137,000 171,000 205,000 500,000
  struct Case {
    double magi;
    int tier;
  } cases[] = {{0, 0},      {109000, 0}, {109001, 1}, {137000, 1}, {137001, 2}, {171001, 3},
               {205000, 3}, {205001, 4}, {499999, 4}, {500000, 5}, {9e6, 5}};
  for (const auto& c : cases) EXPECT_EQ(fed::medicare_tier(c.magi, t), c.tier) << c.magi;
  EXPECT_EQ(fed::medicare_tier(750000, kLaw.irmaa_thr[1]), 5);
  EXPECT_EQ(fed::medicare_tier(410000, kLaw.irmaa_thr[1]), 3);
}

// --- JSON ----------------------------------------------------------------------------------

TEST(FedJson, KeysAndWorksheetShapes) {
  fed::Facts f = joint();
  f.wages = 60000;
  f.lt_gain = 20000;
  f.unrecaptured_1250 = 1000;
  json::Node with_sdw = fed::fed_json(fed::compute(f, kLaw));
  EXPECT_EQ(with_sdw["filing"].str(), "joint");
  EXPECT_EQ(with_sdw["sdw"].size(), 48u);
  EXPECT_EQ(with_sdw["ssw"].size(), 19u);
  EXPECT_EQ(with_sdw["qdw"].size(), 26u);
  const char* keys[] = {"filing", "l1z", "l2a", "l2b", "l3a", "l3b", "l4a", "l4b", "l5a", "l5b", "l6a", "l6b",
                        "l7", "l8", "l9", "l10", "l11", "l12", "itemizing", "std", "itemized", "itemized_limit",
                        "salt_allowed", "charity_ded", "senior", "l14", "l15", "l16", "niit",
                        "medicare_wages", "addl_med",
                        "penalty", "l23", "l24", "ssw", "qdw", "used_qdw", "sdw", "used_sdw", "sd", "nii",
                        "magi", "aca_magi", "ordinary_ti", "rate", "ti_raw"};
  for (const char* k : keys) EXPECT_NE(with_sdw[k].kind(), json::Node::Kind::Null) << k;
  EXPECT_EQ(with_sdw.size(), std::size(keys));
  EXPECT_EQ(with_sdw["sd"].size(), 6u);

  f = single();
  f.wages = 19099;
  std::string text = fed::fed_json(fed::compute(f, kLaw)).dump();
  EXPECT_NE(text.find("\"filing\":\"single\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"sdw\":[]"), std::string::npos) << text;
  EXPECT_NE(text.find("\"used_sdw\":false"), std::string::npos) << text;
  EXPECT_NE(text.find("\"l16\":299,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"rate\":0.1,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"sd\":{\"line7\":0,\"lt\":0,\"lt_out\":0,\"net\":0,\"st\":0,\"st_out\":0}"),
            std::string::npos)
      << text;
}

TEST(FedJson, ReadFacts) {
  json::Reader rd(R"({"wages":19099,"medicare_wages":21000,"joint":false,"n65":1,"ss_elected":12,"unknown":[1,2]})");
  fed::Facts f;
  fed::read_facts(rd, f);
  rd.finish();
  EXPECT_EQ(f.wages, 19099);
  EXPECT_EQ(f.medicare_wages, 21000);
  EXPECT_EQ(f.n65, 1);
  ASSERT_TRUE(f.ss_elected.has_value());
  EXPECT_EQ(*f.ss_elected, 12);
  EXPECT_TRUE(f.may_itemize);

  json::Reader bad(R"({"wages":"8000"})");
  fed::Facts g;
  try {
    fed::read_facts(bad, g);
    FAIL() << "a string for wages must not read";
  } catch (const json::ReadError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("invalid type: string \"8000\", expected f64 at line 1 column ", 0),
              0u)
        << e.what();
  }
}

}  // namespace
