// Survivor playbook: the first year alone beside the same year with both
// alive, worked on a small retired couple, and the households that have no
// survivor year to show.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "extras_more.hpp"
#include "report.hpp"
#include "support.hpp"

namespace {

using testing_support::cleaned;
using testing_support::load;

// Ruth (1955) and Sam (1957), both drawing benefits, Ruth with a pension that
// pays half to a survivor. At 75 Ruth would die in 2030 (Sam alone in 2031),
// Sam in 2032 (Ruth alone in 2033).
model::Household couple() {
  model::Household h;
  h.state = "FL";
  h.people[0].name = "Ruth";
  h.people[0].birth_year = 1955;
  h.people[0].pretax = 600000;
  h.people[0].ss_now = 2400;
  h.people[1].name = "Sam";
  h.people[1].birth_year = 1957;
  h.people[1].pretax = 200000;
  h.people[1].ss_now = 1200;
  model::Pension p;
  p.owner = 0;
  p.amount = 30000;
  p.start_age = 60;
  p.survivor = 0.5;
  p.taxable = 1;
  h.pensions = {p};
  h.cash = 100000;
  h.spend_month = 5000;
  return cleaned(h);
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

TEST(Playbook, FirstYearAloneBesideTheJointYear) {
  const json::Node pb = extras::playbook_answer(couple(), sim::default_plan());
  EXPECT_EQ(pb["widow_age"].num(), 75);
  ASSERT_EQ(pb["survivors"].size(), 2u);
  const json::Node& e = pb["survivors"].at(0);
  EXPECT_EQ(e["who"].str(), "a");
  EXPECT_EQ(e["person"].num(), 0);
  EXPECT_EQ(e["name"].str(), "Ruth");
  EXPECT_EQ(e["survivor"].str(), "Sam");
  EXPECT_EQ(e["death_year"].num(), 2030);
  EXPECT_EQ(e["year"].num(), 2031);
  EXPECT_EQ(e["age"].num(), 74);
  const json::Node& base = e["base"];
  const json::Node& alone = e["alone"];

  // The year after the death is filed single: the 10% to 24% bracket tops
  // and the Medicare surcharge lines are about half the joint ones (each is
  // indexed to its own step, so they can differ by a step).
  EXPECT_EQ(base["filing"].str(), "joint");
  EXPECT_EQ(alone["filing"].str(), "single");
  ASSERT_EQ(alone["brackets"].size(), 6u);
  ASSERT_EQ(alone["medicare_lines"].size(), 5u);
  for (size_t k = 0; k < 4; ++k)
    EXPECT_NEAR(alone["brackets"].at(k).num(), base["brackets"].at(k).num() / 2, 50) << k;
  for (size_t k = 0; k < 4; ++k)
    EXPECT_NEAR(alone["medicare_lines"].at(k).num(), base["medicare_lines"].at(k).num() / 2, 1000) << k;
  EXPECT_LT(alone["std"].num(), base["std"].num());

  // Social Security: 12 x (2,400 + 1,200) = 43,200 together; Sam keeps the
  // larger benefit, Ruth's 2,400 a month, as a survivor (he is past his
  // survivor full retirement age, so it is not reduced).
  EXPECT_NEAR(base["ss"].num(), 43200, 0.01);
  EXPECT_NEAR(alone["ss"].num(), 28800, 0.01);
  EXPECT_NEAR(e["ss_month"].num(), 2400, 0.01);
  EXPECT_EQ(e["benefit"].str(), "survivor");

  // The pension pays half to Sam.
  ASSERT_EQ(e["pension_shares"].size(), 1u);
  EXPECT_EQ(e["pension_shares"].at(0).num(), 0.5);
  EXPECT_NEAR(alone["pension"].num(), base["pension"].num() / 2, 1e-6);

  // The rollover moves Ruth's pre-tax money to Sam: the household's pre-tax
  // total at the start of 2031 is the same either way, and Sam's required
  // distribution is the whole of it over his Uniform Lifetime divisor at 74.
  EXPECT_NEAR(alone["pretax"].num(), base["pretax"].num(), 1e-6 * base["pretax"].num());
  EXPECT_GT(e["rollover"].num(), 0);
  EXPECT_LT(e["rollover"].num(), alone["pretax"].num());
  EXPECT_NEAR(alone["rmd"].num(), alone["pretax"].num() / sim::uniform_lifetime(74), 1e-6);
  EXPECT_EQ(e["rmd_age"].num(), 73);

  EXPECT_NEAR(e["tax_change"].num(), alone["tax"].num() - base["tax"].num(), 1e-9);
  EXPECT_NEAR(alone["tax"].num(), alone["fed"].num() + alone["state"].num(), 1e-9);

  ASSERT_EQ(e["actions"].size(), 3u);
  EXPECT_EQ(e["actions"].at(0).str(),
            "Report Ruth's death to Social Security and ask for the survivor benefit: the larger of the two "
            "benefits continues, about $2,400 a month in 2031 (together they were $3,600).");
  EXPECT_TRUE(starts_with(e["actions"].at(1).str(), "Move Ruth's pre-tax savings of $")) << e["actions"].at(1).str();
  EXPECT_NE(e["actions"].at(1).str().find(" into Sam's own IRA (a spousal rollover); required distributions then "
                                          "follow Sam's age: $"),
            std::string::npos)
      << e["actions"].at(1).str();
  EXPECT_TRUE(starts_with(e["actions"].at(2).str(), "Claim the survivor annuity from Ruth's pension"))
      << e["actions"].at(2).str();

  // Sam dies first: Ruth's own benefit is the larger one, her pension is her
  // own and continues, so the third step is the year's tax.
  const json::Node& f = pb["survivors"].at(1);
  EXPECT_EQ(f["who"].str(), "b");
  EXPECT_EQ(f["death_year"].num(), 2032);
  EXPECT_EQ(f["year"].num(), 2033);
  EXPECT_EQ(f["benefit"].str(), "own");
  EXPECT_EQ(f["pension_shares"].size(), 0u);
  EXPECT_NEAR(f["alone"]["pension"].num(), f["base"]["pension"].num(), 1e-6);
  ASSERT_EQ(f["actions"].size(), 3u);
  EXPECT_EQ(f["actions"].at(0).str(),
            "Report Sam's death to Social Security: Ruth's own benefit is the larger and continues, about $2,400 "
            "a month in 2033 (together they were $3,600).");
  EXPECT_TRUE(starts_with(f["actions"].at(2).str(), "File single from 2033")) << f["actions"].at(2).str();
}

TEST(Playbook, DefaultNamesReadAsTheDeathAndYourSpouse) {
  model::Household h = couple();
  h.people[0].name = "";
  h.people[1].name = "  ";
  const json::Node pb = extras::playbook_answer(cleaned(h), sim::default_plan());
  ASSERT_EQ(pb["survivors"].size(), 2u);
  const json::Node& a = pb["survivors"].at(0)["actions"];
  ASSERT_EQ(a.size(), 3u);
  EXPECT_TRUE(starts_with(a.at(0).str(), "Report the death to Social Security and ask for the survivor benefit"))
      << a.at(0).str();
  EXPECT_TRUE(starts_with(a.at(1).str(), "Move the pre-tax savings of $")) << a.at(1).str();
  EXPECT_NE(a.at(1).str().find("into your spouse's own IRA"), std::string::npos) << a.at(1).str();
  EXPECT_EQ(a.at(2).str().find("Claim the survivor annuity from the pension"), 0u) << a.at(2).str();
  EXPECT_EQ(pb["survivors"].at(1)["actions"].at(0).str(),
            "Report your spouse's death to Social Security: your own benefit is the larger and continues, about "
            "$2,400 a month in 2033 (together they were $3,600).");
}

TEST(Playbook, NoSurvivorYearToShow) {
  model::Household late = couple();
  late.opts.widow_age = 100;  // past both planned ages
  model::Household together = couple();
  together.people[1].live_to = 73;  // Sam's planned death is Ruth's early one, 2030
  together = cleaned(together);
  struct Case {
    model::Household h;
    const char* note;
  };
  const Case cases[] = {
      {load("maria"), "A survivor playbook needs a married couple; this household plans for one person."},
      {cleaned(late),
       "Neither spouse reaches 100 inside the plan before their planned age, so there is no survivor year to show."},
      {together, "Neither spouse would live on alone inside the plan after the other's death at 75."},
  };
  for (const Case& c : cases) {
    const json::Node pb = extras::playbook_answer(c.h, sim::default_plan());
    EXPECT_EQ(pb["survivors"].size(), 0u) << c.note;
    EXPECT_EQ(pb["note"].str(), c.note);
  }
}

TEST(Playbook, SampleCoupleUnderItsOwnPlan) {
  // David's sample with the plan the optimizer chooses for it: both early
  // deaths fall inside the plan, and each entry carries its figures.
  const model::Household h = load("david");
  sim::Sim s(h);
  const sim::Plan P = opt::optimize(s, nullptr, 300000, 1).plan;
  const json::Node pb = extras::playbook_answer(h, P);
  ASSERT_EQ(pb["survivors"].size(), 2u);
  const char* const keys[] = {"who", "person", "name", "survivor", "death_year", "year", "age", "base", "alone",
                              "tax_change", "rollover", "roth_rollover", "benefit", "ss_month", "pension_shares",
                              "rmd_age", "actions"};
  for (size_t i = 0; i < 2; ++i) {
    const json::Node& e = pb["survivors"].at(i);
    for (const char* k : keys) EXPECT_NE(e[k].kind(), json::Node::Kind::Null) << i << " " << k;
    EXPECT_EQ(e["year"].num(), e["death_year"].num() + 1);
    EXPECT_EQ(e["alone"]["filing"].str(), "single");
    EXPECT_GE(e["actions"].size(), 1u);
    EXPECT_LE(e["actions"].size(), 3u);
  }
  // David (1965) at 75 dies in 2040, Ann (1967) in 2042.
  EXPECT_EQ(pb["survivors"].at(0)["death_year"].num(), 2040);
  EXPECT_EQ(pb["survivors"].at(1)["death_year"].num(), 2042);
  EXPECT_EQ(pb.dump(), extras::playbook_answer(h, P).dump());
}

}  // namespace
