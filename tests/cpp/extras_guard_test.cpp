// Guard rails: safe monthly spending at four savings levels.
#include <gtest/gtest.h>

#include <cmath>

#include "extras.hpp"
#include "history.hpp"

namespace {

model::Household saver() {
  model::Household h;
  h.married = true;
  h.people[0].pretax = 400000;
  h.people[0].basis = 20000;
  h.people[0].roth = 100000;
  h.people[0].p457 = 50000;
  h.people[1].pretax = 100000;
  h.people[1].roth = 30000;
  h.taxable = 200000;
  h.lots = {{120000, 80000}, {60000, 50000}};
  h.cash = 50000;
  model::Inherited a;
  a.balance = 300000;
  a.death_year = 2024;
  h.inherited = {a};
  h.spend_month = 6000;
  model::sanitize(h);
  return h;
}

TEST(Guardrails, ScaledCopyMultipliesEverySavingsBalance) {
  const model::Household h = saver();
  const model::Household s = extras::scaled(h, 0.75);
  for (size_t k = 0; k < h.people.size(); ++k) {
    EXPECT_EQ(s.people[k].pretax, 0.75 * h.people[k].pretax);
    EXPECT_EQ(s.people[k].basis, 0.75 * h.people[k].basis);
    EXPECT_EQ(s.people[k].roth, 0.75 * h.people[k].roth);
    EXPECT_EQ(s.people[k].p457, 0.75 * h.people[k].p457);
    EXPECT_EQ(s.people[k].pia, h.people[k].pia);
  }
  EXPECT_EQ(s.taxable, 0.75 * h.taxable);
  EXPECT_EQ(s.cash, 0.75 * h.cash);
  ASSERT_EQ(s.lots.size(), h.lots.size());
  for (size_t k = 0; k < h.lots.size(); ++k) {
    EXPECT_EQ(s.lots[k].value, 0.75 * h.lots[k].value);
    EXPECT_EQ(s.lots[k].basis, 0.75 * h.lots[k].basis);
  }
  EXPECT_EQ(s.inherited[0].balance, 0.75 * h.inherited[0].balance);
  // Nothing else moves.
  EXPECT_EQ(s.spend_month, h.spend_month);
  EXPECT_EQ(extras::scaled(h, 1.0), h);
}

TEST(Guardrails, SavingsTotal) {
  model::Household h = saver();
  // Pre-tax 400,000 + 100,000, Roth 100,000 + 30,000, the larger of the
  // brokerage total 200,000 and the lots 120,000 + 60,000 = 180,000, cash
  // 50,000, inherited 300,000: 1,180,000. (Basis and the 457(b) part are
  // within the pre-tax figures.)
  EXPECT_EQ(extras::savings(h), 1180000);
  // Lots worth more than the brokerage total count instead: 240,000.
  h.lots[0].value = 180000;
  EXPECT_EQ(extras::savings(h), 1220000);
}

TEST(Guardrails, FourScalesInOrder) {
  const model::Household h = saver();
  sim::Plan plan;
  plan.draw.assign(5, 20000);
  const json::Node a = extras::guardrails_answer(h, plan);
  ASSERT_EQ(a.kind(), json::Node::Kind::Arr);
  ASSERT_EQ(a.size(), 4u);

  // Two people born 1961 to age 95: 31 plan years, starts 1928..1996.
  const int n = sim::Sim(h).years;
  ASSERT_EQ(n, 31);
  const double scales[] = {0.75, 0.85, 1.0, 1.2};
  for (size_t i = 0; i < 4; ++i) {
    const json::Node& row = a.at(i);
    EXPECT_EQ(row.size(), 3u);
    EXPECT_EQ(row["scale"].num(), scales[i]);
    // 1,180,000 x scale.
    EXPECT_NEAR(row["savings"].num(), 1180000 * scales[i], 1e-6) << i;
    const double safe = row["safe_month"].num();
    EXPECT_EQ(std::fmod(safe, 50), 0) << i;
    EXPECT_EQ(safe, history::safe_month(extras::scaled(h, scales[i]), plan, 1996, 31)) << i;
  }
  // The full-savings row is the household's own safe spending.
  EXPECT_EQ(a.at(2)["safe_month"].num(), history::run(h, &plan).safe_month);
}

}  // namespace
