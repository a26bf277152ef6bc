// The what-if answer: the zero answer, the lever chosen by `field`, the nudge
// floored at zero, the split of the change and the sentence.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report.hpp"
#include "support.hpp"

namespace {

using testing_support::cleaned;
using testing_support::load;

// A small retired single household (born 1958, planning to 2030) with own
// pre-tax savings and one inherited IRA due by 2034, so a re-plan is short.
model::Household small() {
  model::Household h;
  h.married = false;
  h.state = "TX";
  model::Person p;
  p.name = "Ruth";
  p.birth_year = 1958;
  p.pretax = 250000;
  p.roth = 20000;
  p.ss_now = 2000;
  p.live_to = 72;  // dies in 2030: five plan years
  h.people = {p};
  h.spend_month = 4000;
  h.cash = 30000;
  model::Inherited a;
  a.balance = 150000;
  a.death_year = 2024;
  h.inherited = {a};
  return cleaned(h);
}

sim::Plan small_plan() {
  sim::Plan p;
  p.claim = {804, 804};
  p.draw = {10000, 10000, 10000, 10000, 10000};
  p.inh = {20000, 20000, 20000, 20000, 20000};
  return p;
}

bool same(const report::WhatIf& a, const report::WhatIf& b) {
  return a.value_change == b.value_change && a.tax_now == b.tax_now && a.tax_later == b.tax_later &&
         a.medicare == b.medicare && a.health == b.health && a.heirs == b.heirs && a.growth == b.growth;
}

TEST(Money, WholeDollarsGroupedByThrees) {
  const struct {
    double x;
    const char* want;
  } cases[] = {{0, "$0"},           {-0.4, "$0"},       {999.5, "$1,000"},   {1234.2, "$1,234"},
               {-1234.5, "$1,235"}, {100000, "$100,000"}, {1234567.2, "$1,234,567"}};
  for (const auto& c : cases) EXPECT_EQ(report::money(c.x), c.want) << c.x;
}

TEST(WhatIfText, TemplateWithItsFourteenInsertions) {
  report::WhatIf w;
  w.year = 2028;
  w.delta = -5000;
  w.value_change = -1234.2;
  w.tax_now = -1100;
  w.tax_later = 2300.4;
  w.medicare = 0;
  w.heirs = -150;
  EXPECT_EQ(report::whatif_text("inh", w),
            "Taking $5,000 less in 2028 lowers the family's money by $1,234: $1,100 less in tax that year, "
            "$2,300 more in later years' taxes, $0 more in Medicare surcharges, and heirs owe $150 less on what "
            "is left in pre-tax accounts.");
  const struct {
    const char* lever;
    const char* start;
  } verbs[] = {{"inh", "Taking "}, {"unwind", "Selling "}, {"draw", "Converting "}};
  w.delta = 0;
  w.value_change = 0;
  for (const auto& v : verbs) {
    const std::string t = report::whatif_text(v.lever, w);
    EXPECT_EQ(t.rfind(std::string(v.start) + "$0 more in 2028 raises the family's money by $0:", 0), 0u) << t;
  }
}

TEST(WhatIf, ZeroAnswerWithoutAPlanOrPastTheDraws) {
  const model::Household h = small();
  const sim::Plan p = small_plan();
  const report::WhatIf none = report::what_if(h, nullptr, 2027, 5000, "inh");
  const report::WhatIf past = report::what_if(h, &p, 2026 + 5, 5000, "inh");
  for (const report::WhatIf& w : {none, past}) {
    EXPECT_EQ(w.year, 0);
    EXPECT_EQ(w.delta, 0);
    EXPECT_TRUE(same(w, report::WhatIf{}));
    EXPECT_EQ(w.text, "");
  }
  const json::Node n = report::whatif_answer(h, nullptr, 2027, 5000, "inh");
  EXPECT_EQ(n.dump(),
            "{\"delta\":0,\"growth\":0,\"health\":0,\"heirs\":0,\"medicare\":0,\"tax_later\":0,\"tax_now\":0,"
            "\"text\":\"\",\"value_change\":0,\"year\":0}");
}

TEST(WhatIf, LeverChosenByTheExactFieldText) {
  const model::Household h = small();
  const sim::Plan p = small_plan();
  const report::WhatIf draw = report::what_if(h, &p, 2027, 5000, "draw");
  const struct {
    const char* field;
    const char* start;
  } cases[] = {{"inh", "Taking $5,000 more in 2027 "},
               {"Inh", "Converting $5,000 more in 2027 "},
               {"draw ", "Converting $5,000 more in 2027 "},
               {"", "Converting $5,000 more in 2027 "},
               {"unwind", "Selling $5,000 more in 2027 "}};
  for (const auto& c : cases) {
    const report::WhatIf w = report::what_if(h, &p, 2027, 5000, c.field);
    EXPECT_EQ(w.text.rfind(c.start, 0), 0u) << c.field << ": " << w.text;
    if (w.text.rfind("Converting", 0) == 0) {
      EXPECT_TRUE(same(w, draw)) << c.field;
    }
  }
  // Taking more from the inherited account this year raises this year's tax.
  EXPECT_GT(report::what_if(h, &p, 2027, 5000, "inh").tax_now, 0);
}

TEST(WhatIf, SplitAddsUpAndEdgesOfTheYearAndTheNudge) {
  const model::Household h = small();
  const sim::Plan p = small_plan();
  const report::WhatIf w = report::what_if(h, &p, 2026, -30000, "inh");
  EXPECT_EQ(w.year, 2026);
  EXPECT_EQ(w.delta, -30000);
  EXPECT_NEAR(w.growth, w.value_change + w.tax_now + w.tax_later + w.medicare + w.health + w.heirs, 1e-6);
  // 20,000 - 30,000 is floored at 0, as is 20,000 - 1,000,000: same answer.
  EXPECT_TRUE(same(w, report::what_if(h, &p, 2026, -1000000, "inh")));
  EXPECT_LT(w.tax_now, 0);
  // Five years before the first plan year nudges the first year; the answer
  // keeps the year sent.
  const report::WhatIf early = report::what_if(h, &p, 2021, -30000, "inh");
  EXPECT_EQ(early.year, 2021);
  EXPECT_TRUE(same(early, w));
  EXPECT_EQ(early.text.rfind("Taking $30,000 less in 2021 ", 0), 0u) << early.text;
}

TEST(WhatIf, InheritedNudgeMovesFromTheRequiredMinimum) {
  // Owner died 2023 after the required beginning date; the beneficiary, born
  // 1958, is 66 in 2024: divisor 22.0, less one a year, so 19.0 in 2027 and
  // about 150,000 x 1.06 / 19 = 8,400 or more is required that year. A plan
  // entry of 0 is below it, so 5,000 more must move from the minimum, not
  // from 0 (which would still be under the minimum and change nothing).
  model::Household h = small();
  h.inherited[0].death_year = 2023;
  h.inherited[0].after_rbd = true;
  h = cleaned(h);
  sim::Plan p = small_plan();
  p.inh.assign(5, 0);
  const report::WhatIf more = report::what_if(h, &p, 2027, 5000, "inh");
  EXPECT_GT(more.tax_now, 0) << more.text;
  // Less than the minimum cannot be taken: nothing changes this year.
  const report::WhatIf less = report::what_if(h, &p, 2027, -5000, "inh");
  EXPECT_EQ(less.tax_now, 0) << less.text;
  EXPECT_EQ(less.text.rfind("Taking $5,000 less in 2027 ", 0), 0u) << less.text;
}

TEST(WhatIf, SameRequestSameBytes) {
  const model::Household h = small();
  const sim::Plan p = small_plan();
  EXPECT_EQ(report::whatif_answer(h, &p, 2028, 7000, "draw").dump(),
            report::whatif_answer(h, &p, 2028, 7000, "draw").dump());
}

TEST(WhatIf, MariaTakingMoreIn2027) {
  const model::Household h = load("maria");
  sim::Plan p;
  p.claim = {804, 804};
  p.draw.assign(49, 0);
  p.inh = {70000, 70000, 70000, 70000, 70000, 70000, 70000, 70000, 70000};
  const report::WhatIf w = report::what_if(h, &p, 2027, 10000, "inh");
  EXPECT_EQ(w.text.rfind("Taking $10,000 more in 2027 ", 0), 0u) << w.text;
  EXPECT_NEAR(w.growth, w.value_change + w.tax_now + w.tax_later + w.medicare + w.health + w.heirs, 1e-6);
  EXPECT_GT(w.tax_now, 0);
}

}  // namespace
