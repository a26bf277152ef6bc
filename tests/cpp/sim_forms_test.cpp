// The Forms record of a plan year: the federal return rebuilt from the year's
// kept inputs, the state return, the Medicare notice two years on, and the
// answer for a year outside the plan.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "sim.hpp"

namespace {

model::Household load(const std::string& name) {
  std::ifstream in(std::string(TENROW_SOURCE_DIR) + "/tests/samples/" + name + ".json");
  std::stringstream ss;
  ss << in.rdbuf();
  model::Household h = model::household_from_json(ss.str());
  model::sanitize(h);
  return h;
}

model::Household cleaned(model::Household h) {
  model::sanitize(h);
  return h;
}

TEST(Forms, DefaultHouseholdFirstYear) {
  const model::Household h = cleaned(model::default_household());
  std::string err;
  const json::Node f = sim::forms_answer(h, nullptr, 2026, sim::Who::Both, &err);
  EXPECT_EQ(err, "");
  EXPECT_EQ(f["year"].num(), 2026);
  EXPECT_EQ(f["fed"]["l24"].num(), f["y"]["fed"].num());
  EXPECT_EQ(f["medicare_year"].num(), 2028);
  EXPECT_EQ(f["state_code"].str(), "FL");
  EXPECT_EQ(f["state_name"].str(), "Florida");
  // The default couple is born mid-1961: 65 in 2026, so on Medicare in 2028.
  EXPECT_EQ(f["medicare_on"].kind(), json::Node::Kind::Bool);
  EXPECT_EQ(f["medicare_thresholds"].size(), 5u);
  EXPECT_EQ(f.dump().find("null"), std::string::npos);
}

// The beneficiary case through the whole engine: single, 45, $60,000 of pay,
// $100,000 taken from an inherited IRA in 2026.
TEST(Forms, InheritedWithdrawalOnTheStateReturn) {
  auto household = [](const char* state) {
    model::Household h;
    h.state = state;
    h.married = false;
    model::Person p;
    p.birth_year = 1981;
    p.wages = 60'000;
    p.retire_age = 67;
    h.people = {p};
    h.spend_month = 3'000;
    h.cash = 50'000;
    model::Inherited a;
    a.balance = 100'000;
    a.death_year = 2025;
    h.inherited = {a};
    return cleaned(h);
  };
  sim::Plan plan;
  plan.inh = {100'000};
  struct Case {
    const char* state;
    double min_excluded;
  };
  for (const Case c : {Case{"PA", 100'000}, Case{"NY", 20'000}, Case{"CO", 20'000}}) {
    const json::Node f = sim::forms_answer(household(c.state), &plan, 2026, sim::Who::Both);
    EXPECT_EQ(f["y"]["inherited"].num(), 100'000) << c.state;
    EXPECT_GE(f["state"]["ret_excluded"].num(), c.min_excluded) << c.state;
    // The pay stays taxed.
    EXPECT_GT(f["state"]["taxable"].num(), 40'000) << c.state;
    // Pennsylvania leaves the whole withdrawal out of the state base.
    if (std::string(c.state) == "PA") {
      EXPECT_LE(f["state"]["taxable"].num(), f["fed"]["l11"].num() - 100'000 + 1);
    }
  }
}

TEST(Forms, YearsOutsideThePlan) {
  const model::Household h = cleaned(model::default_household());
  sim::Sim s(h);
  // Two default people born 1961 living to 95: plan years 2026 through 2056.
  ASSERT_EQ(s.years, 31);
  for (int32_t year : {2025, 2026 + 31, 0, -5}) {
    std::string err;
    const json::Node f = sim::forms_answer(h, nullptr, year, sim::Who::Both, &err);
    EXPECT_EQ(err, "That year isn't in the plan.") << year;
    EXPECT_EQ(f.dump(), R"({"error":"That year isn't in the plan."})") << year;
  }
  std::string err;
  sim::forms_answer(h, nullptr, 2026 + 30, sim::Who::Both, &err);
  EXPECT_EQ(err, "");
}

// Every plan year of the three sample households answers a Forms record whose
// rebuilt federal return is the simulated year's, to the dollar.
TEST(Forms, SamplesRebuildEveryYear) {
  for (const char* name : {"maria", "david", "priya"}) {
    const model::Household h = load(name);
    sim::Sim s(h);
    const int n = s.run_years(s.base_deaths());
    ASSERT_GT(n, 10) << name;
    for (int t = 0; t < n; ++t) {
      std::string err;
      const json::Node f = sim::forms_answer(h, nullptr, 2026 + t, sim::Who::Both, &err);
      ASSERT_EQ(err, "") << name << " " << 2026 + t;
      const json::Node& y = f["y"];
      const json::Node& fed = f["fed"];
      EXPECT_EQ(fed["l24"].num(), y["fed"].num()) << name << " " << 2026 + t;
      EXPECT_EQ(fed["l11"].num(), y["agi"].num()) << name << " " << 2026 + t;
      EXPECT_EQ(fed["l15"].num(), y["ti"].num()) << name << " " << 2026 + t;
      EXPECT_EQ(fed["magi"].num(), y["magi"].num()) << name << " " << 2026 + t;
      EXPECT_EQ(f["state"]["tax"].num(), y["state_tax"].num()) << name << " " << 2026 + t;
      EXPECT_EQ(f["medicare_year"].num(), 2028 + t);
      EXPECT_EQ(f.dump().find("null"), std::string::npos) << name << " " << 2026 + t;
    }
  }
}

TEST(Forms, SampleStatesAndPriorMagi) {
  const model::Household maria = load("maria");
  std::string err;
  json::Node f = sim::forms_answer(maria, nullptr, 2026, sim::Who::Both, &err);
  EXPECT_EQ(f["state_code"].str(), "VA");
  EXPECT_EQ(f["state_name"].str(), "Virginia");
  EXPECT_EQ(f["prior_magi"].num(), 182000);  // prior.magi2 sets 2026's tier
  EXPECT_EQ(f["fed"]["filing"].str(), "single");
  f = sim::forms_answer(maria, nullptr, 2027, sim::Who::Both, &err);
  EXPECT_EQ(f["prior_magi"].num(), 190000);  // prior.magi1 sets 2027's tier
  const json::Node y2026 = sim::forms_answer(maria, nullptr, 2026, sim::Who::Both, &err)["y"];
  f = sim::forms_answer(maria, nullptr, 2028, sim::Who::Both, &err);
  EXPECT_EQ(f["prior_magi"].num(), y2026["magi"].num());
  // Maria is 54: nobody reaches 65 by 2028.
  EXPECT_FALSE(f["medicare_on"].dump() == "true");
  EXPECT_EQ(f["medicare_tier"].num(), 0);

  const model::Household david = load("david");
  f = sim::forms_answer(david, nullptr, 2026, sim::Who::Both, &err);
  EXPECT_EQ(f["fed"]["filing"].str(), "joint");
  EXPECT_EQ(f["state_code"].str(), "OH");
}

// A single household has no survivor scenario: "a" and "b" answer as "both".
TEST(Forms, WhoFallsBackForSingle) {
  const model::Household h = load("maria");
  std::string err;
  const std::string both = sim::forms_answer(h, nullptr, 2030, sim::Who::Both, &err).dump();
  EXPECT_EQ(sim::forms_answer(h, nullptr, 2030, sim::Who::A, &err).dump(), both);
  EXPECT_EQ(sim::forms_answer(h, nullptr, 2030, sim::Who::B, &err).dump(), both);
}

// Under "a" the first person dies at the widow age: the year after is single.
TEST(Forms, WhoScenarioOfAnEarlyDeath) {
  model::Household h = load("david");
  h.opts.widow_age = 70;  // David, born 1965, dies in 2035
  std::string err;
  json::Node f = sim::forms_answer(h, nullptr, 2035, sim::Who::A, &err);
  EXPECT_EQ(f["fed"]["filing"].str(), "joint");
  f = sim::forms_answer(h, nullptr, 2036, sim::Who::A, &err);
  EXPECT_EQ(f["fed"]["filing"].str(), "single");
  EXPECT_EQ(f["y"]["alive"].dump(), "[false,true]");
  f = sim::forms_answer(h, nullptr, 2036, sim::Who::Both, &err);
  EXPECT_EQ(f["fed"]["filing"].str(), "joint");
}

// No figure of any answer is a non-number (written as null) over a sweep of
// odd households.
TEST(Forms, NoNullOverOddHouseholds) {
  std::vector<model::Household> odd;
  {
    model::Household h;  // the engine default
    odd.push_back(h);
  }
  {
    model::Household h;  // everything huge
    h.people[0].pretax = 1e10;
    h.people[0].roth = 1e10;
    h.people[0].wages = 1e10;
    h.people[0].retire_age = 90;
    h.people[0].pia = 1e4;
    h.people[1].ss_now = 1e4;
    h.taxable = 1e10;
    h.cash = 1e10;
    h.spend_month = 1e8;
    h.giving = 1e8;
    h.muni = 1e8;
    h.inherited.resize(2);
    h.inherited[0].balance = h.inherited[1].balance = 1e10;
    h.inherited[0].death_year = 2016;
    h.inherited[0].after_rbd = true;
    h.inherited[1].owner = 1;
    h.inherited[1].death_year = 2026;
    h.inherited[1].roth = true;
    h.inherited[0].label = "a";
    h.inherited[1].label = "b";
    odd.push_back(h);
  }
  {
    model::Household h;  // negative flows, losses, a property sold at a loss, moves
    h.state = "NY";
    h.people[0].birth_year = 1990;
    h.people[0].wages = 50000;
    h.people[0].retire_age = 40;
    h.people[0].k401 = 80000;
    h.people[0].hsa = 12000;
    h.people[1].birth_year = 1926;
    h.lots = {model::Lot{100, 300, 0.01, true, true, true}, model::Lot{1, 0, 0, false, false, false}};
    h.st_carry = 50000;
    h.lt_carry = 1e9;
    model::Property pr;
    pr.value = 300000;
    pr.basis = 900000;
    pr.dep_year = 1e6;
    pr.rent = -50000;
    pr.sell_year = 2030;
    h.property = {pr};
    h.events = {model::Event{2027, "income", 5, -1e9, "", ""}, model::Event{2028, "move", 1, 0, "nj", ""},
                model::Event{2029, "move", 1, 0, "XX", ""}, model::Event{2030, "expense", 3, 1e9, "", ""}};
    h.advisor.active = true;
    h.advisor.ceiling = "irmaa";
    odd.push_back(h);
  }
  {
    model::Household h;  // single, young, nothing at all, marketplace at the poverty line
    h.married = false;
    h.people = {model::Person{}};
    h.people[0].birth_year = 2008;
    h.spend_month = 0;
    h.health.aca_month = 1e5;
    h.state_override.on = true;
    h.state_override.rate = 0.2;
    odd.push_back(h);
  }
  {
    model::Household h;  // pensions of every class, a survivor, widow shield
    h.state = "NC";
    h.opts.widow = true;
    h.opts.widow_age = 50;
    h.people[0].birth_year = 1950;
    h.people[0].live_to = 80;
    h.people[0].pretax = 500000;
    h.people[0].basis = 500000;
    h.people[1].birth_year = 1975;
    h.people[1].wages = 400000;
    h.people[1].retire_age = 60;
    h.people[1].k457 = 30000;
    h.people[1].p457 = 1;
    model::Pension p;
    p.amount = 50000;
    p.start_age = 55;
    p.cola = -0.05;
    p.survivor = 1;
    p.taxable = 1;
    p.system = "state";
    p.source = "VA";
    p.supplement = 1e6;
    p.bailey = true;
    h.pensions = {p, p};
    h.pensions[1].system = "fers";
    h.pensions[1].owner = 1;
    h.giving = 200000;
    odd.push_back(h);
  }
  // Plans at the edges: enormous draws, targets and unwinds, every guard code
  // (and some that are none), all switches on.
  sim::Plan wild;
  wild.claim = {744, 840};
  wild.keep = -5;
  wild.harvest = true;
  wild.keep_advisor = true;
  for (uint32_t t = 0; t < 60; ++t) {
    wild.draw.push_back(t % 2 ? 1e300 : 1e6);
    wild.inh.push_back(t % 3 ? 1e300 : 0);
    wild.unwind.push_back(1e300);
    wild.guard.push_back(t % 13);
  }
  for (size_t n = 0; n < odd.size(); ++n) {
    const model::Household h = cleaned(odd[n]);
    sim::Sim s(h);
    const sim::Plan* plans[] = {nullptr, &wild};
    for (const sim::Plan* plan : plans) {
      for (sim::Who who : {sim::Who::Both, sim::Who::A, sim::Who::B}) {
        for (int t = 0; t < s.years; ++t) {
          std::string err;
          const std::string text = sim::forms_answer(h, plan, s.start_year + t, who, &err).dump();
          if (!err.empty()) break;  // past this scenario's last year
          ASSERT_EQ(text.find("null"), std::string::npos) << "household " << n << " year " << t << ": " << text;
        }
      }
    }
  }
}

}  // namespace
