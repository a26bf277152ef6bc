// The historical backtest: windows, replays, statistics, the bear-market test
// and the safe-spending search.
#include <algorithm>
#include <cmath>

#include "history.hpp"

namespace history {

namespace {

// A portfolio return at or below this in one year makes the next plan year a
// bear-market year (a fall of 15% or more).
constexpr double kBearReturn = -0.15;

// In a bear-market year the trial plan draws half as much again from pre-tax
// savings.
constexpr double kBearDrawFactor = 1.5;

// Spending counts as funded when less than a dollar of it went unfunded.
constexpr double kFunded = 1.0;

// The extra years of path every simulation carries beyond its plan years.
constexpr int kPathExtra = 3;

// Plans longer than this many years replay starts only through 1996.
constexpr int kLongPlan = 30;
constexpr int32_t kLongPlanLastStart = 1996;

double finite_or(double x, double fallback) { return std::isfinite(x) ? x : fallback; }

}  // namespace

sim::Path path_from(const model::Household& h, int32_t y0, int m) {
  const model::Assume& a = h.assume;
  const double s = finite_or(a.stocks, 0);
  sim::Path p;
  const int count = std::max(m, 0);
  p.ret.reserve(count);
  p.infl.reserve(count);
  p.cash.reserve(count);
  for (int i = 0; i < count; ++i) {
    const int64_t y = int64_t(y0) + i;
    const Row* r = (y >= kFirstYear && y <= kLastYear) ? row(int32_t(y)) : nullptr;
    if (r) {
      p.ret.push_back(s * r->stocks + (1 - s) * r->bonds);
      p.infl.push_back(r->inflation);
      p.cash.push_back(r->bills);
    } else {
      p.ret.push_back(a.ret);
      p.infl.push_back(a.inflation);
      p.cash.push_back(a.cash_rate);
    }
  }
  return p;
}

int32_t last_start(int n) { return n > kLongPlan ? kLongPlanLastStart : int32_t(model::kTaxYear - n); }

// ---------------------------------------------------------------------------
// Statistics

double worst_drop(const std::vector<sim::YearOut>& years) {
  double peak = 0, worst = 0;
  for (const auto& y : years) {
    const double total = (y.end_pretax + y.end_roth + y.end_taxable + y.end_cash) / y.idx;
    peak = std::max(peak, total);
    if (peak > 0) worst = std::max(worst, 1 - total / peak);
  }
  return worst;
}

std::optional<Run> worst(const std::vector<Run>& runs) {
  std::optional<Run> w;
  for (const auto& r : runs)
    if (!w || r.value < w->value) w = r;  // strict: the earliest start keeps a tie
  return w;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  const size_t k = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + k, values.end());
  return values[k];
}

std::vector<int> bear_years(const sim::Path& path, const sim::Plan& plan, int n) {
  std::vector<int> out;
  // The first plan year is never a bear year: the fall that would qualify it
  // happened before the plan began.
  for (int k = 1; k <= n - 1; ++k) {
    if (k - 1 >= int(path.ret.size())) break;
    if (!(path.ret[k - 1] <= kBearReturn)) continue;
    if (k >= int(plan.draw.size()) || !(plan.draw[k] > 0)) continue;
    out.push_back(k);
  }
  return out;
}

sim::Plan bear_plan(const sim::Plan& plan, const std::vector<int>& bear) {
  sim::Plan p = plan;
  for (int k : bear) {
    if (k >= 0 && k < int(p.draw.size())) p.draw[k] *= kBearDrawFactor;
    if (k >= 0 && k < int(p.guard.size())) p.guard[k] = 0;
  }
  return p;
}

// ---------------------------------------------------------------------------
// Safe monthly spending

double safe_month(const model::Household& cleaned, const sim::Plan& plan, int32_t last, int n) {
  // The paths do not depend on the spending, so each window's is built once.
  std::vector<sim::Path> paths;
  for (int32_t y = kFirstYear; y <= last; ++y) paths.push_back(path_from(cleaned, y, n + kPathExtra));
  model::Household trial = cleaned;
  // A level passes only when every window passes, so the order of the windows
  // changes only how soon a failing level is found: the window that failed
  // most recently is tried first.
  size_t hardest = 0;
  auto passes = [&](double m) {
    trial.spend_month = m;
    const size_t count = paths.size();
    for (size_t j = 0; j < count; ++j) {
      const size_t i = (hardest + j) % count;
      sim::Sim s(trial, &paths[i]);
      const sim::Outcome o = s.run(plan, s.base_deaths());
      if (!(o.shortfall < kFunded)) {
        hardest = i;
        return false;
      }
    }
    return true;
  };
  return safe_month_search(cleaned.spend_month, passes);
}

// ---------------------------------------------------------------------------
// The backtest

Backtest run(const model::Household& cleaned, const sim::Plan* plan_in) {
  const sim::Plan plan = plan_in ? *plan_in : sim::default_plan();
  Backtest b;
  b.years = sim::Sim(cleaned).years;
  const int n = b.years;
  b.last = last_start(n);

  std::vector<double> gains;
  std::vector<sim::YearOut> ys;
  for (int32_t y = kFirstYear; y <= b.last; ++y) {
    const sim::Path path = path_from(cleaned, y, n + kPathExtra);
    sim::Sim s(cleaned, &path);
    const sim::Deaths d = s.base_deaths();
    ys.clear();
    const sim::Outcome o = s.run(plan, d, &ys);
    Run r;
    r.start = y;
    r.ok = o.shortfall < kFunded;
    r.value = o.value;
    r.runs_out = o.first_short;
    r.worst_drop = worst_drop(ys);
    b.runs.push_back(r);

    // The bear-market test on the same simulation: the unchanged plan's run
    // is the one just made; the trial plan draws more in the bear years.
    const std::vector<int> bear = bear_years(path, plan, n);
    if (!bear.empty()) {
      const sim::Outcome c = s.run(bear_plan(plan, bear), d);
      gains.push_back((c.value - o.value) - 3 * (c.shortfall - o.shortfall));
    }
  }

  b.total = int(b.runs.size());
  std::vector<double> values;
  values.reserve(b.runs.size());
  for (const auto& r : b.runs) {
    if (r.ok) ++b.passed;
    values.push_back(r.value);
  }
  b.share = b.total > 0 ? double(b.passed) / double(b.total) : 0;
  b.worst = worst(b.runs);
  b.median_value = median(values);

  b.safe_month = safe_month(cleaned, plan, b.last, n);

  b.bear.windows = int(gains.size());
  for (double g : gains)
    if (g > 0) ++b.bear.better;
  b.bear.median_gain = median(gains);

  for (const auto& ns : kNamed) {
    const sim::Path path = path_from(cleaned, ns.from, n + kPathExtra);
    sim::Sim s(cleaned, &path);
    ys.clear();
    const sim::Outcome o = s.run(plan, s.base_deaths(), &ys);
    Named nm;
    nm.key = ns.key;
    nm.name = ns.name;
    nm.from = ns.from;
    nm.value = o.value;
    nm.runs_out = o.first_short;
    nm.series.reserve(ys.size());
    for (const auto& yo : ys)
      nm.series.push_back({yo.end_pretax / yo.idx, yo.end_roth / yo.idx, yo.end_taxable / yo.idx,
                           yo.end_cash / yo.idx});
    b.named.push_back(std::move(nm));
  }
  return b;
}

}  // namespace history
