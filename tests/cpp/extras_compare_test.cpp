// Compare rows: one optimized row per household version, its figures tied to
// a replay of the row's own plan, the survivor values and the Medicare tier
// of the first year.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "extras_more.hpp"
#include "report.hpp"
#include "support.hpp"

namespace {

using testing_support::cleaned;
using testing_support::load;

// A retired couple with savings, an inherited IRA and benefits already paid;
// the first spouse's death at 75 (2035) falls inside the plan.
model::Household couple() {
  model::Household h;
  h.state = "PA";
  h.people[0].name = "Ruth";
  h.people[0].birth_year = 1960;
  h.people[0].pretax = 500000;
  h.people[0].ss_now = 2600;
  h.people[0].live_to = 90;
  h.people[1].name = "Sam";
  h.people[1].birth_year = 1958;
  h.people[1].pretax = 150000;
  h.people[1].ss_now = 1500;
  h.people[1].live_to = 88;
  h.cash = 100000;
  h.taxable = 250000;
  h.spend_month = 6500;
  model::Inherited a;
  a.balance = 300000;
  a.death_year = 2025;
  h.inherited = {a};
  return cleaned(h);
}

// A single retiree living on a pension alone: no savings to draw, so the
// first year's MAGI is the pension.
model::Household pensioner(int32_t birth_year, double pension) {
  model::Household h;
  h.married = false;
  h.people = {model::Person{}};
  h.people[0].birth_year = birth_year;
  h.people[0].live_to = 80;
  model::Pension p;
  p.amount = pension;
  p.start_age = 55;
  p.taxable = 1;
  h.pensions = {p};
  h.spend_month = 2000;
  return cleaned(h);
}

const char* const kRowKeys[] = {"value",      "taxes",      "irmaa",       "aca",          "heirs_tax",
                                "first_tax",  "first_magi", "first_tier",  "ss_first",     "pension_first",
                                "widow",      "widow_short", "shortfall",  "first_short",  "convert_first",
                                "plan",       "totals",     "years",       "taxes_by_year", "ss_by_year"};

TEST(Compare, OneRowPerVariantWithEveryKey) {
  const std::vector<model::Household> variants{load("maria"), couple()};
  const json::Node rows = extras::compare_answer(variants, "");
  ASSERT_EQ(rows.kind(), json::Node::Kind::Arr);
  ASSERT_EQ(rows.size(), 2u);
  for (size_t i = 0; i < rows.size(); ++i) {
    const json::Node& r = rows.at(i);
    EXPECT_EQ(r.size(), std::size(kRowKeys)) << i;
    for (const char* k : kRowKeys) EXPECT_NE(r[k].kind(), json::Node::Kind::Null) << i << " " << k;
    EXPECT_EQ(r["widow"].size(), 2u);
    EXPECT_EQ(r["widow_short"].size(), 2u);
    const size_t n = r["years"].size();
    EXPECT_GE(n, 1u);
    EXPECT_EQ(r["taxes_by_year"].size(), n);
    EXPECT_EQ(r["ss_by_year"].size(), n);
    EXPECT_EQ(r["years"].at(0).num(), 2026);
    EXPECT_EQ(r["years"].at(n - 1).num(), 2026 + double(n) - 1);
    EXPECT_GE(r["first_tier"].num(), 0);
    EXPECT_LE(r["first_tier"].num(), 5);
  }
  // No variants, no rows.
  EXPECT_EQ(extras::compare_answer({}, "full").dump(), "[]");
}

TEST(Compare, RowFiguresComeFromTheRowsOwnPlan) {
  for (const model::Household& h : {load("david"), couple()}) {
    const json::Node r = extras::compare_row(h, opt::compare_effort(""));
    const sim::Plan P = sim::plan_from_json(r["plan"].dump());

    // The row's value, taxes and shortfall are those of its plan's base run.
    sim::Sim s(h);
    std::vector<sim::YearOut> years;
    const sim::Outcome o = s.run(P, s.base_deaths(), &years);
    EXPECT_NEAR(r["value"].num(), o.value, 1e-6);
    EXPECT_NEAR(r["shortfall"].num(), o.shortfall, 1e-6);
    EXPECT_EQ(r["first_short"].num(), o.first_short);
    ASSERT_EQ(r["years"].size(), years.size());

    // The yearly series add up to the sums and start with the first-year figures.
    double taxes = 0;
    for (size_t i = 0; i < years.size(); ++i) taxes += r["taxes_by_year"].at(i).num();
    EXPECT_NEAR(taxes, r["taxes"].num(), 1e-6 * std::max(1.0, taxes));
    EXPECT_NEAR(r["totals"]["taxes"].num(), r["taxes"].num(), 1e-6 * std::max(1.0, taxes));
    EXPECT_NEAR(r["totals"]["irmaa"].num(), r["irmaa"].num(), 1e-6);
    EXPECT_EQ(r["first_tax"].num(), r["taxes_by_year"].at(0).num());
    EXPECT_EQ(r["ss_first"].num(), r["ss_by_year"].at(0).num());
    const sim::YearOut& y0 = years.front();
    EXPECT_NEAR(r["first_magi"].num(), y0.magi / y0.idx, 1e-6);
    EXPECT_NEAR(r["convert_first"].num(), y0.convert / y0.idx, 1e-6);
    EXPECT_NEAR(r["pension_first"].num(), y0.pension / y0.idx, 1e-6);
  }
}

TEST(Compare, SurvivorValuesReplayThePlanWithOneEarlyDeath) {
  // The couple: Ruth (1960) at 75 dies in 2035, inside the plan; Sam (1958)
  // at 75 would die in 2033, also inside his planned 2046.
  const model::Household h = couple();
  const json::Node r = extras::compare_row(h, opt::compare_effort(""));
  const sim::Plan P = sim::plan_from_json(r["plan"].dump());
  sim::Sim s(h);
  for (int k = 0; k < 2; ++k) {
    const auto d = s.widow_scen(k);
    ASSERT_TRUE(d.has_value()) << k;
    const sim::Outcome o = s.run(P, *d);
    EXPECT_NEAR(r["widow"].at(size_t(k)).num(), o.value, 1e-6) << k;
    EXPECT_EQ(r["widow_short"].at(size_t(k)).num(), o.first_short) << k;
  }

  // One person: no survivor scenario, so both entries repeat the base run.
  const json::Node m = extras::compare_row(load("maria"), opt::compare_effort(""));
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(m["widow"].at(k).num(), m["value"].num());
    EXPECT_EQ(m["widow_short"].at(k).num(), m["first_short"].num());
  }
}

TEST(Compare, FirstTierFromTheFirstYearsMagi) {
  // The tier lines are the single filer's lines of 2028, two years after
  // the first year whose MAGI sets them.
  const sim::Sim s(pensioner(1950, 10000));
  const auto& t = s.law_at(2).irmaa_thr[law::kSingle];
  struct Case {
    int32_t birth_year;
    double pension;
    int tier;
  };
  const Case cases[] = {
      {1950, t[0] - 1000, 0},  // under the first line
      {1950, t[0], 0},         // at the first line: not over it
      {1950, t[0] + 1000, 1},  // just over the first line
      {1950, t[2] + 1000, 3},  // over the third line
      {1950, t[4], 5},         // the top tier starts at its line
      {1970, t[4] + 1000, 0},  // 58 in 2028: not on Medicare yet
  };
  for (const Case& c : cases) {
    const json::Node r = extras::compare_row(pensioner(c.birth_year, c.pension), opt::compare_effort(""));
    EXPECT_NEAR(r["first_magi"].num(), c.pension, 0.5) << c.pension;
    EXPECT_EQ(r["first_tier"].num(), c.tier) << c.birth_year << " " << c.pension;
    EXPECT_NEAR(r["pension_first"].num(), c.pension, 1e-6);
  }
}

TEST(Compare, SameAnswerTwice) {
  const std::vector<model::Household> variants{couple(), pensioner(1950, 60000)};
  EXPECT_EQ(extras::compare_answer(variants, "quick").dump(), extras::compare_answer(variants, "quick").dump());
}

}  // namespace
