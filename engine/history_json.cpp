// The `backtest` answer as JSON.
#include "history.hpp"

namespace history {

// Turns a finished backtest into the JSON tree that answers a request. backtest_answer runs the
// replays and hands the result to backtest_json, which builds the arrays of runs and named starts
// through run_json and named_json and moves them into one object. Numbers go in as the backtest
// computed them, with no rounding or change of unit at this stage.
json::Node run_json(const Run& r) {
  return json::Node::object()
      .set("start", r.start)
      .set("ok", r.ok)
      .set("value", r.value)
      .set("runs_out", r.runs_out)
      .set("worst_drop", r.worst_drop);
}

namespace {

json::Node named_json(const Named& n) {
  json::Node series = json::Node::array();
  for (const auto& y : n.series) series.push(json::Node::nums(y));
  return json::Node::object()
      .set("key", n.key)
      .set("name", n.name)
      .set("from", n.from)
      .set("value", n.value)
      .set("runs_out", n.runs_out)
      .set("series", std::move(series));
}

}  // namespace

// An empty `worst`, which happens when no window was replayed, still gets its member, holding a
// default-built Node, so the object has the same keys either way.
json::Node backtest_json(const Backtest& b) {
  json::Node runs = json::Node::array();
  for (const auto& r : b.runs) runs.push(run_json(r));
  json::Node named = json::Node::array();
  for (const auto& n : b.named) named.push(named_json(n));
  return json::Node::object()
      .set("first", b.first)
      .set("last", b.last)
      .set("years", b.years)
      .set("runs", std::move(runs))
      .set("passed", b.passed)
      .set("total", b.total)
      .set("share", b.share)
      .set("safe_month", b.safe_month)
      .set("worst", b.worst ? run_json(*b.worst) : json::Node())
      .set("median_value", b.median_value)
      .set("named", std::move(named))
      .set("bear", json::Node::object()
                       .set("windows", b.bear.windows)
                       .set("better", b.bear.better)
                       .set("median_gain", b.bear.median_gain));
}

json::Node backtest_answer(const model::Household& cleaned, const sim::Plan& plan) {
  return backtest_json(run(cleaned, &plan));
}

}  // namespace history
