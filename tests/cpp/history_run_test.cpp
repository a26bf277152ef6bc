// The backtest replayed through the simulation: windows, the default plan,
// the summary statistics, the safe-spending search, the bear-market test, the
// named starts and the answer's shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "history.hpp"

namespace {

// A single person born in 1961 (65 in 2026) planning to age `live_to`:
// plan years = 1961 + live_to - 2026 + 1.
model::Household single(double live_to, double cash = 0, double pretax = 0, double spend = 8000) {
  model::Household h;
  h.married = false;
  h.people = {model::Person{}};
  h.people[0].live_to = live_to;
  h.people[0].pretax = pretax;
  h.cash = cash;
  h.spend_month = spend;
  model::sanitize(h);
  return h;
}

// Whether spending `m` a month is funded in every window from 1928 to `last`.
bool funded_everywhere(model::Household h, const sim::Plan& plan, double m, int32_t last, int n) {
  h.spend_month = m;
  for (int32_t y = 1928; y <= last; ++y) {
    const sim::Path p = history::path_from(h, y, n + 3);
    sim::Sim s(h, &p);
    if (!(s.run(plan, s.base_deaths()).shortfall < 1)) return false;
  }
  return true;
}

TEST(HistoryRun, WindowsFollowThePlanLength) {
  struct Case {
    int birth_year;
    double live_to;
    int years, last, total;
  };
  const Case cases[] = {
      // 1961 + 74 = 2035: 10 plan years, starts 1928..2016.
      {1961, 74, 10, 2016, 89},
      // 29 plan years: starts 1928..1997.
      {1961, 93, 29, 1997, 70},
      // 30 plan years: starts 1928..1996.
      {1961, 94, 30, 1996, 69},
      // 31 and 50 plan years: still 1928..1996, the later years on the
      // steady assumptions.
      {1961, 95, 31, 1996, 69},
      {1980, 95, 50, 1996, 69},
  };
  for (const auto& c : cases) {
    model::Household h;
    h.married = false;
    h.people = {model::Person{}};
    h.people[0].birth_year = c.birth_year;
    h.people[0].live_to = c.live_to;
    h.cash = 300000;
    h.spend_month = 2500;
    model::sanitize(h);
    const history::Backtest b = history::run(h, nullptr);
    EXPECT_EQ(b.first, 1928);
    EXPECT_EQ(b.years, c.years) << c.live_to;
    EXPECT_EQ(b.last, c.last) << c.live_to;
    EXPECT_EQ(b.total, c.total) << c.live_to;
    ASSERT_EQ(int(b.runs.size()), c.total);
    for (int i = 0; i < c.total; ++i) EXPECT_EQ(b.runs[i].start, 1928 + i);

    // The median is the value at position floor(total / 2) of the sorted
    // values: position 34 of 69 runs, 35 of 70 and 44 of 89.
    std::vector<double> v;
    for (const auto& r : b.runs) v.push_back(r.value);
    std::sort(v.begin(), v.end());
    EXPECT_EQ(b.median_value, v[c.total / 2]) << c.total;

    int passed = 0;
    for (const auto& r : b.runs) {
      passed += r.ok;
      EXPECT_EQ(r.ok, r.runs_out == 0) << r.start;
      EXPECT_GE(r.worst_drop, 0);
      EXPECT_LE(r.worst_drop, 1);
    }
    EXPECT_EQ(b.passed, passed);
    EXPECT_DOUBLE_EQ(b.share, double(passed) / c.total);
  }
}

TEST(HistoryRun, WithoutAPlanTheDefaultPlanIsReplayed) {
  const model::Household h = single(74, 200000, 400000, 3000);
  const std::string none = history::backtest_json(history::run(h, nullptr)).dump();
  const std::string dflt = history::backtest_answer(h, sim::default_plan()).dump();
  EXPECT_EQ(none, dflt);

  // A plan that draws from pre-tax savings is a different replay.
  sim::Plan drawing;
  drawing.draw.assign(10, 30000);
  EXPECT_NE(history::backtest_answer(h, drawing).dump(), dflt);
}

TEST(HistoryRun, NothingFailsGivesShareOneAndStillAWorstRun) {
  const model::Household h = single(74, 5000000, 0, 3000);
  const history::Backtest b = history::run(h, nullptr);
  EXPECT_EQ(b.passed, b.total);
  EXPECT_EQ(b.share, 1.0);
  ASSERT_TRUE(b.worst.has_value());
  double lowest = b.runs[0].value;
  int32_t first_lowest = b.runs[0].start;
  for (const auto& r : b.runs)
    if (r.value < lowest) {
      lowest = r.value;
      first_lowest = r.start;
    }
  EXPECT_EQ(b.worst->value, lowest);
  EXPECT_EQ(b.worst->start, first_lowest);
}

TEST(HistoryRun, SafeMonthlySpending) {
  // Five million in cash funds every history at twice the spending: the
  // answer is twice the spending rounded down to $50, at least $2,000.
  struct Case {
    double spend, safe;
  };
  const Case cases[] = {
      {3000, 6000},  // 2 x 3,000
      {1030, 2050},  // 2 x 1,030 = 2,060 -> 2,050
      {500, 2000},   // 2 x 500 = 1,000, raised to 2,000
  };
  for (const auto& c : cases) {
    const model::Household h = single(74, 5000000, 0, c.spend);
    EXPECT_EQ(history::safe_month(h, sim::default_plan(), 2016, 10), c.safe) << c.spend;
  }

  // Nothing saved and no income: Medicare premiums at 65 go unfunded even at
  // $0 a month.
  const model::Household poor = single(74);
  EXPECT_EQ(history::safe_month(poor, sim::default_plan(), 2016, 10), 0);
  EXPECT_EQ(history::run(poor, nullptr).safe_month, 0);

  // In between: a million of pre-tax savings drawn at $40,000 a year. The
  // answer is funded in every window; twice the spending is not.
  const model::Household h = single(74, 0, 1000000, 3000);
  sim::Plan plan;
  plan.draw.assign(10, 40000);
  const double safe = history::safe_month(h, plan, 2016, 10);
  EXPECT_GT(safe, 0);
  EXPECT_LT(safe, 6000);
  EXPECT_EQ(std::fmod(safe, 50), 0);
  EXPECT_TRUE(funded_everywhere(h, plan, safe, 2016, 10));
  EXPECT_FALSE(funded_everywhere(h, plan, 6000, 2016, 10));
  EXPECT_EQ(history::run(h, &plan).safe_month, safe);
}

TEST(HistoryRun, BearMarketTest) {
  const model::Household h = single(74, 0, 1000000, 3000);

  // The default plan draws nothing from pre-tax savings: no window has a bear
  // year and the test is all zero.
  const history::Bear none = history::run(h, nullptr).bear;
  EXPECT_EQ(none.windows, 0);
  EXPECT_EQ(none.better, 0);
  EXPECT_EQ(none.median_gain, 0);

  // Drawing every year, 10 plan years: the falls of 1931, 1937 and 2022 (at
  // 60% stocks) make a bear year in plan years 1..9 of the windows starting
  // 1923..1931, 1929..1937 and 2014..2022. Within 1928..2016 that is
  // 1928..1937 (10 windows) and 2014..2016 (3 windows): 13.
  sim::Plan plan;
  plan.draw.assign(10, 40000);
  const history::Backtest b = history::run(h, &plan);
  EXPECT_EQ(b.bear.windows, 13);
  // Each gain is the difference of the two plans' scores on the window's
  // path, the trial plan drawing 1.5 x 40,000 = 60,000 in the plan years
  // after the falls (crash year - start + 1, within 1..9).
  const int crashes[] = {1931, 1937, 2022};
  std::vector<double> gains;
  int better = 0;
  for (int32_t y = 1928; y <= 2016; ++y) {
    sim::Plan more = plan;
    bool any = false;
    for (int c : crashes) {
      const int k = c - y + 1;
      if (k >= 1 && k <= 9) {
        more.draw[k] = 60000;
        any = true;
      }
    }
    if (!any) continue;
    const sim::Path p = history::path_from(h, y, 13);
    sim::Sim s(h, &p);
    const sim::Outcome base = s.run(plan, s.base_deaths());
    const sim::Outcome trial = s.run(more, s.base_deaths());
    gains.push_back(trial.score - base.score);
    better += trial.score - base.score > 0;
  }
  ASSERT_EQ(gains.size(), 13u);
  std::sort(gains.begin(), gains.end());
  EXPECT_EQ(b.bear.better, better);
  // 13 gains: the median is at position 6, the 7th smallest.
  EXPECT_NEAR(b.bear.median_gain, gains[6], 1e-6);
}

TEST(HistoryRun, NamedStarts) {
  const model::Household h = single(95, 400000, 600000, 3500);  // 31 plan years
  const history::Backtest b = history::run(h, nullptr);
  ASSERT_EQ(b.named.size(), 4u);
  const char* keys[] = {"1929", "1966", "2000", "2008"};
  const char* names[] = {"1929 crash and Depression", "1966 stagflation decade", "2000 lost decade",
                         "2008 crash, starting now"};
  const int from[] = {1929, 1966, 2000, 2008};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(b.named[i].key, keys[i]);
    EXPECT_EQ(b.named[i].name, names[i]);
    EXPECT_EQ(b.named[i].from, from[i]);
    EXPECT_EQ(int(b.named[i].series.size()), 31);
  }

  // "2008": the first plan year gets 2008's return (0.6 x -0.365523 + 0.4 x
  // 0.201013 = -0.1389086) and inflation 0.000914; plan year 17 gets 2025;
  // from plan year 18 (2026) on, the steady assumptions.
  const sim::Path p = history::path_from(h, 2008, 34);
  sim::Sim s(h, &p);
  EXPECT_NEAR(s.ret_path[0], -0.1389086, 1e-12);
  EXPECT_EQ(s.infl_path[0], 0.000914);
  EXPECT_EQ(s.cash_path[0], 0.014);
  EXPECT_EQ(s.infl_path[17], 0.027351);
  EXPECT_EQ(s.ret_path[18], h.assume.ret);
  EXPECT_EQ(s.infl_path[18], h.assume.inflation);
  EXPECT_EQ(s.cash_path[18], h.assume.cash_rate);

  std::vector<sim::YearOut> ys;
  const sim::Outcome o = s.run(sim::default_plan(), s.base_deaths(), &ys);
  const history::Named& n = b.named[3];
  EXPECT_EQ(n.value, o.value);
  EXPECT_EQ(n.runs_out, o.first_short);
  ASSERT_EQ(ys.size(), n.series.size());
  for (size_t t = 0; t < ys.size(); ++t) {
    EXPECT_DOUBLE_EQ(n.series[t][0], ys[t].end_pretax / ys[t].idx) << t;
    EXPECT_DOUBLE_EQ(n.series[t][1], ys[t].end_roth / ys[t].idx) << t;
    EXPECT_DOUBLE_EQ(n.series[t][2], ys[t].end_taxable / ys[t].idx) << t;
    EXPECT_DOUBLE_EQ(n.series[t][3], ys[t].end_cash / ys[t].idx) << t;
  }
}

TEST(HistoryRun, AnswerShape) {
  const model::Household h = single(74, 300000, 300000, 3000);
  const json::Node a = history::backtest_answer(h, sim::default_plan());
  using K = json::Node::Kind;
  EXPECT_EQ(a.size(), 12u);
  EXPECT_EQ(a["first"].kind(), K::Int);
  EXPECT_EQ(a["first"].num(), 1928);
  EXPECT_EQ(a["last"].num(), 2016);
  EXPECT_EQ(a["years"].kind(), K::Int);
  EXPECT_EQ(a["years"].num(), 10);
  EXPECT_EQ(a["runs"].size(), 89u);
  EXPECT_EQ(a["total"].num(), 89);
  EXPECT_EQ(a["passed"].kind(), K::Int);
  EXPECT_EQ(std::fmod(a["safe_month"].num(), 50), 0);
  EXPECT_EQ(a["worst"].kind(), K::Obj);
  EXPECT_EQ(a["named"].size(), 4u);
  EXPECT_EQ(a["bear"]["windows"].kind(), K::Int);

  const json::Node& r = a["runs"].at(0);
  EXPECT_EQ(r.size(), 5u);
  EXPECT_EQ(r["start"].kind(), K::Int);
  EXPECT_EQ(r["start"].num(), 1928);
  EXPECT_EQ(r["ok"].kind(), K::Bool);
  EXPECT_EQ(r["runs_out"].kind(), K::Int);

  const json::Node& n = a["named"].at(3);
  EXPECT_EQ(n["key"].str(), "2008");
  EXPECT_EQ(n["series"].size(), 10u);
  EXPECT_EQ(n["series"].at(0).size(), 4u);

  // Keys in byte order, compact.
  const std::string d = a.dump();
  EXPECT_EQ(d.rfind("{\"bear\":{\"better\":", 0), 0u) << d.substr(0, 80);
}

}  // namespace
