// The market table, market paths and the pure statistics of the backtest,
// checked on hand-made inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "history.hpp"

namespace {



TEST(HistoryTable, NinetyEightRowsWithThePublishedFigures) {
  const auto& t = history::table();
  ASSERT_EQ(t.size(), 98u);
  EXPECT_EQ(t.front().year, 1928);
  EXPECT_EQ(t.back().year, 2025);
  EXPECT_EQ(history::row(1927), nullptr);
  EXPECT_EQ(history::row(2026), nullptr);

  struct Case {
    int year;
    double stocks, bonds, bills, inflation;
  };
  const Case cases[] = {
      {1928, 0.438112, 0.008355, 0.0308, -0.011561},
      {1931, -0.438375, -0.025589, 0.0231, -0.093168},
      {1939, -0.010976, 0.044123, 0.000458, 0.0},
      {1974, -0.259018, 0.019886, 0.078458, 0.123377},
      {2008, -0.365523, 0.201013, 0.014, 0.000914},
      {2025, 0.177237, 0.077955, 0.0421, 0.027351},
  };
  for (const auto& c : cases) {
    const history::Row* r = history::row(c.year);
    ASSERT_NE(r, nullptr) << c.year;
    EXPECT_EQ(r->year, c.year);
    EXPECT_EQ(r->stocks, c.stocks) << c.year;
    EXPECT_EQ(r->bonds, c.bonds) << c.year;
    EXPECT_EQ(r->bills, c.bills) << c.year;
    EXPECT_EQ(r->inflation, c.inflation) << c.year;
  }

  // Column totals of the published table, summed by hand from its 98 rows:
  // a changed or dropped figure anywhere shows up here.
  double s = 0, b = 0, bi = 0, inf = 0;
  for (const auto& r : t) {
    s += r.stocks;
    b += r.bonds;
    bi += r.bills;
    inf += r.inflation;
  }
  EXPECT_NEAR(s, 11.617562, 1e-9);
  EXPECT_NEAR(b, 4.725913, 1e-9);
  EXPECT_NEAR(bi, 3.346646, 1e-9);
  EXPECT_NEAR(inf, 3.046171, 1e-9);
}

TEST(HistoryPath, MixesStocksAndBondsAndFallsBackToTheAssumptions) {
  model::Household h;
  h.assume.stocks = 0.6;
  h.assume.ret = 0.055;
  h.assume.inflation = 0.021;
  h.assume.cash_rate = 0.031;

  // Portfolio return at 60% stocks = 0.6 x stocks + 0.4 x bonds:
  //   1931: 0.6 x -0.438375 + 0.4 x -0.025589 = -0.2732606
  //   1937: 0.6 x -0.353367 + 0.4 x  0.013791 = -0.2065038
  //   1974: 0.6 x -0.259018 + 0.4 x  0.019886 = -0.1474564
  //   2008: 0.6 x -0.365523 + 0.4 x  0.201013 = -0.1389086
  //   2022: 0.6 x -0.180375 + 0.4 x -0.178282 = -0.1795378
  struct Case {
    int year;
    double ret;
  };
  const Case cases[] = {
      {1931, -0.2732606}, {1937, -0.2065038}, {1974, -0.1474564}, {2008, -0.1389086}, {2022, -0.1795378},
  };
  for (const auto& c : cases) EXPECT_NEAR(history::path_from(h, c.year, 1).ret[0], c.ret, 1e-12) << c.year;

  // From 2008 for 21 years: 2008..2025 from the table (18 rows), 2026..2028
  // on the steady assumptions.
  const sim::Path p = history::path_from(h, 2008, 21);
  ASSERT_EQ(p.ret.size(), 21u);
  ASSERT_EQ(p.infl.size(), 21u);
  ASSERT_EQ(p.cash.size(), 21u);
  EXPECT_EQ(p.infl[0], 0.000914);
  EXPECT_EQ(p.cash[0], 0.014);
  EXPECT_NEAR(p.ret[17], 0.6 * 0.177237 + 0.4 * 0.077955, 1e-15);  // 2025
  EXPECT_EQ(p.infl[17], 0.027351);
  for (int i = 18; i < 21; ++i) {
    EXPECT_EQ(p.ret[i], 0.055);
    EXPECT_EQ(p.infl[i], 0.021);
    EXPECT_EQ(p.cash[i], 0.031);
  }

  // All bonds and all stocks.
  h.assume.stocks = 0;
  EXPECT_EQ(history::path_from(h, 2022, 1).ret[0], -0.178282);
  h.assume.stocks = 1;
  EXPECT_EQ(history::path_from(h, 2022, 1).ret[0], -0.180375);
}

TEST(HistoryWindows, LastStartYear) {
  // 2026 - n while every plan year stays inside the table, 1996 beyond 30 years.
  struct Case {
    int n;
    int last;
  };
  const Case cases[] = {{1, 2025}, {10, 2016}, {29, 1997}, {30, 1996}, {31, 1996}, {60, 1996}};
  for (const auto& c : cases) EXPECT_EQ(history::last_start(c.n), c.last) << c.n;
}

// Year records with the given nominal end-of-year totals (all in cash) and
// price indexes.
std::vector<sim::YearOut> years_of(const std::vector<double>& totals, const std::vector<double>& idx) {
  std::vector<sim::YearOut> out(totals.size());
  for (size_t i = 0; i < totals.size(); ++i) {
    out[i].end_cash = totals[i];
    out[i].idx = idx.empty() ? 1 : idx[i];
  }
  return out;
}

TEST(HistoryStats, WorstDrop) {
  struct Case {
    const char* what;
    std::vector<double> totals, idx;
    double drop;
  };
  const Case cases[] = {
      // Never below an earlier year's total.
      {"rising", {100, 110, 110, 150}, {}, 0},
      // Peak 120, trough 90 after it: 1 - 90/120 = 0.25; the later 130 does
      // not undo it.
      {"fall then recovery", {100, 120, 90, 130}, {}, 0.25},
      // Two falls: 1 - 80/100 = 0.2 and 1 - 150/200 = 0.25.
      {"deepest of two", {100, 80, 200, 150}, {}, 0.25},
      // Nominal rise, real fall: 100/1 then 102/1.05 = 97.142857...;
      // 1 - 97.142857/100 = 0.0285714...
      {"in today's dollars", {100, 102}, {1, 1.05}, 1 - 102 / 1.05 / 100},
      // Nominal 100 then 105 at an index of 1.05 is flat in today's dollars.
      {"flat real", {100, 105}, {1, 1.05}, 0},
      {"nothing saved", {0, 0, 0}, {}, 0},
      {"no years", {}, {}, 0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(history::worst_drop(years_of(c.totals, c.idx)), c.drop, 1e-12) << c.what;

  // Every account counts toward the total: 40 + 30 + 20 + 10 = 100, then 50.
  std::vector<sim::YearOut> ys(2);
  ys[0].end_pretax = 40;
  ys[0].end_roth = 30;
  ys[0].end_taxable = 20;
  ys[0].end_cash = 10;
  ys[1].end_taxable = 50;
  EXPECT_DOUBLE_EQ(history::worst_drop(ys), 0.5);
}

// 0, 1, ..., count - 1 in a scrambled order (11 is coprime with 69 and 70).
std::vector<double> scrambled(int count) {
  std::vector<double> v;
  for (int i = 0; i < count; ++i) v.push_back(double((i * 11 + 3) % count));
  return v;
}

TEST(HistoryStats, MedianIsTheElementAtHalfTheCount) {
  // 69 values 0..68: position floor(69/2) = 34, the 35th smallest.
  EXPECT_EQ(history::median(scrambled(69)), 34);
  // 70 values 0..69: position 35, the upper of the two middle values.
  EXPECT_EQ(history::median(scrambled(70)), 35);
  EXPECT_EQ(history::median({5}), 5);
  EXPECT_EQ(history::median({9, 3}), 9);
  EXPECT_EQ(history::median({}), 0);
}

TEST(HistoryStats, WorstIsTheLowestValueEarliestAmongEquals) {
  const std::vector<history::Run> runs = {
      {1928, true, 500, 0, 0}, {1929, false, 100, 2031, 0.4}, {1930, true, 300, 0, 0}, {1931, false, 100, 2030, 0.5},
  };
  const auto w = history::worst(runs);
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->start, 1929);
  EXPECT_EQ(w->runs_out, 2031);
  EXPECT_FALSE(history::worst({}).has_value());
}

TEST(HistoryBear, BearYearsFollowAFallOfFifteenPercentInADrawingYear) {
  model::Household h;
  h.assume.stocks = 0.6;
  const std::vector<double> every(20, 10000);
  // At 60% stocks the falls of -15% or worse are 1931 (-0.2733), 1937
  // (-0.2065) and 2022 (-0.1795); 1974 (-0.1475) and 2008 (-0.1389) are not.
  // Plan year k qualifies when plan year k - 1 had such a fall.
  struct Case {
    const char* what;
    int start, n;
    std::vector<double> draw;
    std::vector<int> bear;
  };
  const Case cases[] = {
      // 1931 is plan year 1 -> year 2; 1937 is plan year 7 -> year 8.
      {"1930 window", 1930, 10, every, {2, 8}},
      // The crash in the first plan year makes the second a bear year; the
      // first plan year is never one.
      {"starts in 1931", 1931, 10, every, {1, 7}},
      // The 1931 fall came before the window: only 1937 (plan year 5).
      {"starts in 1932", 1932, 10, every, {6}},
      {"1974 is above -15%", 1973, 10, every, {}},
      {"2008 is above -15%", 2007, 10, every, {}},
      {"2022", 2021, 5, every, {2}},
      // n = 8: k runs to 7, so the year after 1937 (k = 8) is outside.
      {"plan too short for 1937", 1930, 8, every, {2}},
      // The draw list reaches only plan years 0..5.
      {"draw list ends", 1930, 10, std::vector<double>(6, 10000), {2}},
      // No pre-tax draw planned in plan year 2.
      {"no draw that year", 1930, 10, {10000, 10000, 0, 10000, 10000, 10000, 10000, 10000, 10000, 10000}, {8}},
      {"no draws at all", 1930, 10, {}, {}},
  };
  for (const auto& c : cases) {
    sim::Plan plan;
    plan.draw = c.draw;
    EXPECT_EQ(history::bear_years(history::path_from(h, c.start, c.n + 3), plan, c.n), c.bear) << c.what;
  }

  // All bonds: 2022's -0.178282 qualifies on its own.
  h.assume.stocks = 0;
  sim::Plan plan;
  plan.draw = every;
  EXPECT_EQ(history::bear_years(history::path_from(h, 2021, 5), plan, 5), std::vector<int>{2});
}

TEST(HistoryBear, TrialPlanDrawsHalfAgainAndDropsTheGuard) {
  sim::Plan plan;
  plan.draw = {1000, 2000, 3000, 4000};
  plan.guard = {3, 3, 3};
  const sim::Plan t = history::bear_plan(plan, {2, 3});
  EXPECT_EQ(t.draw, (std::vector<double>{1000, 2000, 4500, 6000}));
  // The guard list stops at plan year 2; year 3 has no guard to clear.
  EXPECT_EQ(t.guard, (std::vector<uint32_t>{3, 3, 0}));
  EXPECT_EQ(t.inh, plan.inh);
  EXPECT_EQ(t.claim, plan.claim);
}

TEST(HistorySafeMonth, SearchBoundsAndRounding) {
  // passes(m) is "m <= limit"; calls counts the tests made.
  struct Case {
    const char* what;
    double spend, limit, result;
    int calls;
  };
  const Case cases[] = {
      // hi = 16,000 passes at once.
      {"survives twice the spending", 8000, 1e12, 16000, 1},
      // hi = 2 x 1,030 = 2,060 passes: rounded down to 2,050.
      {"twice, rounded down to $50", 1030, 1e12, 2050, 1},
      // hi = 2 x 500 = 1,000 is raised to 2,000.
      {"at least 2,000", 500, 1e12, 2000, 1},
      // hi = 16,000 fails; 8,000 passes, 12,000 fails, 10,000 passes, then
      // 11,000, 10,500, 10,250, 10,125, 10,062.5, 10,031.25, 10,015.625
      // fail; 10,015.625 - 10,000 < 25 stops after 10 halvings.
      {"bisection", 8000, 10000, 10000, 11},
      // Nothing passes: lo stays 0. Halvings of 16,000 until under 25:
      // 16,000 / 2^10 = 15.6 after 10.
      {"fails even at $0", 8000, -1, 0, 11},
      // As above until 10,031.25 passes and 10,046.875 fails; the bracket is
      // then 15.625 wide. lo = 10,031.25 rounds down to 10,000.
      {"rounded down", 8000, 10040, 10000, 11},
  };
  for (const auto& c : cases) {
    int calls = 0;
    const double r = history::safe_month_search(c.spend, [&](double m) {
      ++calls;
      return m <= c.limit;
    });
    EXPECT_EQ(r, c.result) << c.what;
    EXPECT_EQ(calls, c.calls) << c.what;
  }

  // A huge spending: 14 halvings of 2e9 leave a bracket of 122,070; the cap
  // stops the search after 15 tests. The first halving (1e9) passes.
  int calls = 0;
  const double r = history::safe_month_search(1e9, [&](double m) {
    ++calls;
    return m <= 1e9;
  });
  EXPECT_EQ(calls, 15);
  EXPECT_EQ(r, 1e9);

  // Not a number: hi = 2,000.
  EXPECT_EQ(history::safe_month_search(std::nan(""), [](double) { return true; }), 2000);
}

}  // namespace
