// The next-dollar map: contiguous zones, the federal bracket rates, the
// benefit torpedo, the Medicare cliffs two years on, and the later rate.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model.hpp"
#include "opt.hpp"
#include "sim.hpp"

namespace {

model::Household one(int32_t birth_year, double live_to, double pretax, double ss_now, const char* state) {
  model::Household h;
  h.married = false;
  h.state = state;
  model::Person p;
  p.birth_year = birth_year;
  p.live_to = live_to;
  p.pretax = pretax;
  p.pia = ss_now;
  p.ss_now = ss_now;
  h.people = {p};
  h.spend_month = 3000;
  h.cash = 400000;
  h.assume.heir_rate = 0.3;
  model::sanitize(h);
  return h;
}

// Zones of a map as (start, end, rate, kind).
struct Z {
  double start, end, rate;
  std::string kind;
  double medicare;
};
std::vector<Z> zones(const json::Node& m) {
  std::vector<Z> out;
  const json::Node& zs = m["zones"];
  for (size_t k = 0; k < zs.size(); ++k) {
    const json::Node& z = zs.at(k);
    out.push_back({z["start"].num(), z["end"].num(), z["rate"].num(), z["kind"].str(), z["medicare"].num()});
  }
  return out;
}

// The rate of the zone holding extra income x.
double rate_at(const std::vector<Z>& zs, double x) {
  for (const Z& z : zs)
    if (x >= z.start && x < z.end) return z.rate;
  return NAN;
}

TEST(OptMap, ZonesCoverTheSpanInOrder) {
  struct Case {
    const char* name;
    model::Household h;
  } cases[] = {
      {"retiree FL", one(1956, 90, 600000, 2500, "FL")},
      {"early retiree CA", one(1966, 90, 600000, 0, "CA")},
      {"retiree NJ", one(1955, 90, 300000, 3000, "NJ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Sim s(c.h);
    const json::Node m = opt::map_answer(s, sim::default_plan(), 0, sim::Who::Both);
    const auto zs = zones(m);
    ASSERT_FALSE(zs.empty());
    EXPECT_EQ(zs.front().start, 0);
    EXPECT_EQ(zs.back().end, m["span"].num());
    for (size_t k = 0; k < zs.size(); ++k) {
      EXPECT_LT(zs[k].start, zs[k].end);
      EXPECT_TRUE(std::isfinite(zs[k].rate));
      if (k > 0) {
        EXPECT_EQ(zs[k].start, zs[k - 1].end);
      }
    }
    EXPECT_EQ(s.steps, 0u);  // the caller's simulation is left as it was
    EXPECT_EQ(m["year"].num(), 2026);
  }
}

TEST(OptMap, FederalBracketsWithoutStateTax) {
  // Florida, no benefits yet, age 60 with employer cover: every dollar past
  // the deduction meets the federal brackets only (and the 3.8% surtax on the
  // cash interest once past its threshold).
  model::Household h = one(1966, 90, 2000000, 0, "FL");
  h.health.pre65 = "employer";
  sim::Sim s(h);
  const json::Node m = opt::map_answer(s, sim::default_plan(), 0, sim::Who::Both);
  const auto zs = zones(m);
  const double ti = m["ti"].num();
  const auto& tops = s.law_at(0).tops[0];
  // Midpoints of each bracket, as extra income over this year's.
  const double rates[] = {0.12, 0.22, 0.24, 0.32, 0.35};
  for (int k = 0; k < 5; ++k) {
    const double mid = 0.5 * (tops[size_t(k)] + tops[size_t(k + 1)]) - ti;
    if (mid <= 0) continue;
    SCOPED_TRACE(k);
    EXPECT_NEAR(rate_at(zs, mid), rates[k], 0.002);
  }
  EXPECT_NEAR(rate_at(zs, tops[5] - ti + 20000), 0.37, 0.002);
}

TEST(OptMap, BenefitTorpedoAndMedicareCliff) {
  // A 70-year-old with benefits and a modest income: the next dollars make
  // benefits taxable (the torpedo), and MAGI meets the Medicare lines that set
  // the premiums two years later.
  const model::Household h = one(1956, 90, 600000, 2500, "FL");
  sim::Sim s(h);
  const json::Node m = opt::map_answer(s, sim::default_plan(), 0, sim::Who::Both);
  const auto zs = zones(m);
  bool torpedo = false;
  int cliffs = 0;
  for (const Z& z : zs) {
    if (z.kind == "torpedo") {
      torpedo = true;
      // 12% or 22% on the dollar and on 50 or 85 cents of benefits.
      EXPECT_GT(z.rate, 0.12);
    }
    if (z.kind == "medicare") {
      ++cliffs;
      EXPECT_GT(z.medicare, 0);
      EXPECT_EQ(z.end - z.start, 1);
    }
  }
  EXPECT_TRUE(torpedo);
  EXPECT_EQ(cliffs, 5);
}

TEST(OptMap, MarketplaceCreditCliff) {
  // Age 60 on marketplace cover with little income: the credit starts at the
  // poverty line (the dollar that reaches it saves money) and ends past 400%
  // of it, where one more dollar costs the whole credit.
  const model::Household h = one(1966, 90, 2000000, 0, "FL");
  sim::Sim s(h);
  const json::Node m = opt::map_answer(s, sim::default_plan(), 0, sim::Who::Both);
  const double line = 4 * s.law_at(0).fpl[0] - m["magi"].num();
  int cliffs = 0;
  for (const Z& z : zones(m)) {
    if (z.kind != "marketplace_cliff") continue;
    ++cliffs;
    if (z.rate > 0) {
      EXPECT_EQ(z.start, line);  // the first dollar over 400%
      EXPECT_GT(z.rate, 1000);
    } else {
      EXPECT_LT(z.rate, -1000);
    }
  }
  EXPECT_EQ(cliffs, 2);
}

TEST(OptMap, LaterRateIsTheHeirsRateWhenNothingComesOutBefore) {
  // Age 55 planned to 59: no required distributions, no draws, spending paid
  // from cash, so pre-tax money left goes to the heirs at their 30% rate.
  const model::Household h = one(1971, 59, 300000, 0, "FL");
  sim::Sim s(h);
  const json::Node m = opt::map_answer(s, sim::default_plan(), 1, sim::Who::Both);
  EXPECT_NEAR(m["later_rate"].num(), 0.30, 1e-6);
  EXPECT_EQ(m["year"].num(), 2027);
}

TEST(OptMap, SameAnswerTwiceAndSingleSurvivorIsTheBase) {
  const model::Household h = one(1956, 90, 600000, 2500, "NJ");
  sim::Sim s(h);
  const std::string a = opt::map_answer(s, sim::default_plan(), 2, sim::Who::Both).dump();
  EXPECT_EQ(opt::map_answer(s, sim::default_plan(), 2, sim::Who::Both).dump(), a);
  // A single household has no early-death scenario: "a" is the base one.
  EXPECT_EQ(opt::map_answer(s, sim::default_plan(), 2, sim::Who::A).dump(), a);
}

TEST(OptMap, YearOutsideThePlanIsClamped) {
  const model::Household h = one(1971, 59, 300000, 0, "FL");
  sim::Sim s(h);
  EXPECT_EQ(opt::map_answer(s, sim::default_plan(), -3, sim::Who::Both)["year"].num(), 2026);
  EXPECT_EQ(opt::map_answer(s, sim::default_plan(), 99, sim::Who::Both)["year"].num(), 2030);
}

}  // namespace
