// The historical backtest: one fixed plan replayed, without re-optimizing,
// through every market sequence since 1928.
//
// For a starting year y the plan's first year gets calendar year y's portfolio
// return, inflation and cash rate, its second year those of y + 1, and so on;
// years past the end of the table run on the household's steady assumptions.
// From the replays the backtest reports how many starting years kept the
// planned spending funded, the worst and the median outcome, four named
// historical starts with their balance paths, the largest monthly spending
// every history would have funded, and whether drawing half as much again from
// pre-tax savings in the year after a bear-market year would have helped.
//
// Every replay is `Sim::run` under the base death years; the simulation's own
// spending solve still draws whatever extra each year needs. Nothing survives
// a call and the same request always gives the same answer.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json.hpp"
#include "model.hpp"
#include "sim.hpp"

namespace history {

// ---------------------------------------------------------------------------
// The historical table

// One calendar year of market history; annual fractions (0.05 is 5%).
struct Row {
  int32_t year;
  double stocks;     // S&P 500 total return, dividends reinvested
  double bonds;      // 10-year US Treasury bond total return
  double bills;      // 3-month US Treasury bill rate (the cash rate)
  double inflation;  // CPI-U, December to December
};

inline constexpr int32_t kFirstYear = 1928;
inline constexpr int32_t kLastYear = 2025;
inline constexpr int kRows = kLastYear - kFirstYear + 1;  // 98

// The whole table, ascending by year.
const std::array<Row, kRows>& table();

// The row of a calendar year, or nullptr when the table has none.
const Row* row(int32_t year);

// ---------------------------------------------------------------------------
// Paths and windows

// The market path of m plan years whose first year gets calendar year y0: the
// stock/bond mix at `assume.stocks` for the return, the row's inflation and
// bill rate; the steady assumptions (`assume.ret`, `assume.inflation`,
// `assume.cash_rate`) for years the table does not hold.
sim::Path path_from(const model::Household& h, int32_t y0, int m);

// The last starting year replayed for n plan years: 2026 - n, so that every
// plan year of every window falls inside the table, but never before 1996
// (plans longer than 30 years run their later years on the assumptions).
int32_t last_start(int n);

// ---------------------------------------------------------------------------
// Results

// The replay of one starting year.
struct Run {
  int32_t start = 0;      // calendar year the plan's first year got
  bool ok = false;        // the spending was funded: shortfall below $1
  double value = 0;       // the run's Outcome value, today's dollars
  int32_t runs_out = 0;   // first plan year with unfunded spending, 0 when none
  double worst_drop = 0;  // deepest fall of total savings below its running peak
};

// A replay from a named historical start.
struct Named {
  std::string key;
  std::string name;
  int32_t from = 0;
  double value = 0;
  int32_t runs_out = 0;
  // Per plan year: end-of-year pre-tax, Roth, taxable and cash, today's dollars.
  std::vector<std::array<double, 4>> series;
};

// The bear-market test.
struct Bear {
  int windows = 0;         // starting years with at least one bear year
  int better = 0;          // of those, how many the bigger draws improved
  double median_gain = 0;  // median change of score, today's dollars
};

struct Backtest {
  int32_t first = kFirstYear;
  int32_t last = 0;
  int years = 0;  // n, plan years
  std::vector<Run> runs;
  int passed = 0;
  int total = 0;
  double share = 0;
  double safe_month = 0;
  std::optional<Run> worst;
  double median_value = 0;
  std::vector<Named> named;
  Bear bear;
};

// The four named starts, in the order they are reported.
struct NamedStart {
  const char* key;
  const char* name;
  int32_t from;
};
inline constexpr std::array<NamedStart, 4> kNamed{{
    {"1929", "1929 crash and Depression", 1929},
    {"1966", "1966 stagflation decade", 1966},
    {"2000", "2000 lost decade", 2000},
    {"2008", "2008 crash, starting now", 2008},
}};

// ---------------------------------------------------------------------------
// Statistics

// Deepest fall of total savings (end-of-year pre-tax + Roth + taxable + cash,
// each year divided by its index) below the highest total seen so far, as a
// fraction; 0 when the total never falls.
double worst_drop(const std::vector<sim::YearOut>& years);

// The run with the smallest value, the earliest start among equals; none for
// an empty list.
std::optional<Run> worst(const std::vector<Run>& runs);

// The element at position floor(count / 2) of the values sorted ascending (the
// upper middle for an even count); 0 for an empty list.
double median(std::vector<double> values);

// Bear years of a window: plan-year indices k, 1 <= k <= n - 1, that follow a
// portfolio return of -15% or worse in plan year k - 1 and in which the plan
// draws from pre-tax savings (`draw` entry k above 0).
std::vector<int> bear_years(const sim::Path& path, const sim::Plan& plan, int n);

// The plan with every bear year's draw raised by half and its guard cleared.
sim::Plan bear_plan(const sim::Plan& plan, const std::vector<int>& bear);

// ---------------------------------------------------------------------------
// Safe monthly spending

// The search for the largest passing monthly spending: hi is twice `spend`
// (2,000 when not a number) and at least 2,000; when hi passes it is the
// answer, otherwise at most 14 halvings of [0, hi] that stop once the bracket
// is narrower than $25. The result is the last passing level rounded down to
// a multiple of $50. `passes(m)` tells whether spending m a month survives.
template <class Passes>
double safe_month_search(double spend, Passes&& passes);

// The largest monthly spending (today's dollars, a multiple of $50, at most
// twice the household's spending or $2,000) at which the plan funds its
// spending in the windows starting 1928 through `last`, n plan years each.
double safe_month(const model::Household& cleaned, const sim::Plan& plan, int32_t last, int n);

// ---------------------------------------------------------------------------
// The backtest

// The plan (the default plan when null) replayed over every window.
Backtest run(const model::Household& cleaned, const sim::Plan* plan);

json::Node run_json(const Run& r);
json::Node backtest_json(const Backtest& b);

// The `backtest` answer for a cleaned household and the plan to replay (the
// caller passes `sim::default_plan()` when the request has none).
json::Node backtest_answer(const model::Household& cleaned, const sim::Plan& plan);

// ---------------------------------------------------------------------------

template <class Passes>
double safe_month_search(double spend, Passes&& passes) {
  double hi = 2 * spend;
  if (!std::isfinite(hi)) hi = 2000;
  if (hi < 2000) hi = 2000;
  double lo = 0;
  if (passes(hi)) {
    lo = hi;
  } else {
    for (int i = 0; i < 14 && hi - lo >= 25; ++i) {
      const double mid = (lo + hi) / 2;
      if (passes(mid)) lo = mid;
      else hi = mid;
    }
  }
  return std::floor(lo / 50) * 50;
}

}  // namespace history
