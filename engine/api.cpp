#include "api.hpp"

#include <cmath>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "extras.hpp"
#include "extras_more.hpp"
#include "history.hpp"
#include "json.hpp"
#include "law.hpp"
#include "model.hpp"
#include "opt.hpp"
#include "report.hpp"
#include "sim.hpp"
#include "states.hpp"

namespace api {

namespace {

using sim::Who;

// Most households one `compare` request plans.
constexpr size_t kMaxVariants = 32;

// The request record: every key optional, unknown keys ignored.
struct Req {
  model::Household household;
  std::optional<sim::Plan> plan;  // the plan to replay; absent or null = none
  std::optional<sim::Plan> warm;  // the optimizer's starting point
  std::string effort;
  opt::Part part;  // the optimizer's starts this call searches (default: all)
  std::optional<opt::Searched> resume;  // a first-round start to continue
  std::optional<opt::Searched> cut_of;  // the best start, whose line cut goes on instead
  int round = 2;                        // the round `resume` continues in: 2 or 3
  int switch_rank = 0;                  // round 3: the switch setting it goes on under (0: its own)
  int32_t year = 0;
  double delta = 0;
  Who who = Who::Both;
  double salary = 0;
  double years = 0;
  std::string field;
  std::vector<model::Household> variants;
  extras::LumpReq lump;
};

Req read_request(std::string_view input) {
  json::Reader r(input);
  Req q;
  r.object("struct Req",
           {"household", "plan", "warm", "effort", "part", "resume", "cut_of", "round", "switch", "year", "delta", "who", "salary",
            "years", "field", "variants", "lump"},
           [&](std::string_view k) {
             if (k == "household") {
               model::read(r, q.household);
             } else if (k == "plan" || k == "warm") {
               // JSON null means absent for these two keys only.
               auto& slot = k == "plan" ? q.plan : q.warm;
               if (r.null()) {
                 slot.reset();
               } else {
                 slot.emplace();
                 sim::read(r, *slot);
               }
             } else if (k == "effort") {
               q.effort = r.string();
             } else if (k == "part") {
               // {"index": i, "of": n}: only the distinct starts of rank r with r mod n == i.
               bool has_index = false, has_of = false;
               r.object("struct Part", {"index", "of"}, [&](std::string_view pk) {
                 if (pk == "index") {
                   q.part.index = r.i32();
                   has_index = true;
                 } else if (pk == "of") {
                   q.part.of = r.i32();
                   has_of = true;
                 }
               });
               if (!has_index || !has_of) r.fail("a part needs both `index` and `of`");
               if (q.part.of < 1 || q.part.of > 64 || q.part.index < 0 || q.part.index >= q.part.of)
                 r.fail("a part's `of` must be 1 to 64 and its `index` 0 to `of` - 1");
             } else if (k == "resume" || k == "cut_of") {
               // {"start": k, "score": s, "plan": {...}}: a start of a
               // search's first round, as a part answered it, to continue
               // (`resume`), or the one ranked just above it, whose line cut
               // is continued in its place when it has one (`cut_of`).
               opt::Searched x;
               bool has_start = false, has_score = false, has_plan = false;
               r.object("struct Resume", {"start", "score", "plan"}, [&](std::string_view rk) {
                 if (rk == "start") {
                   x.start = r.i32();
                   has_start = true;
                 } else if (rk == "score") {
                   x.score = r.f64();
                   has_score = true;
                 } else if (rk == "plan") {
                   sim::read(r, x.plan);
                   has_plan = true;
                 }
               });
               if (!has_start || !has_score || !has_plan) r.fail("a resumed start needs `start`, `score` and `plan`");
               if (!std::isfinite(x.score)) r.fail("a resumed start's `score` must be a number");
               (k == "resume" ? q.resume : q.cut_of) = std::move(x);
             } else if (k == "round") {
               // The search round a `resume` continues in: the second
               // (the default) or the third (see report::plan_answer).
               q.round = r.i32();
               if (q.round != 2 && q.round != 3) r.fail("`round` must be 2 or 3");
             } else if (k == "switch") {
               // Round 3: the rank (1 to 4) of the other setting of the
               // brokerage switches the resumed plan goes on under.
               q.switch_rank = r.i32();
               if (q.switch_rank < 1 || q.switch_rank > opt::kThirdSwitches) r.fail("`switch` must be 1 to 4");
             } else if (k == "year") {
               q.year = r.i32();
             } else if (k == "delta") {
               q.delta = r.f64();
             } else if (k == "who") {
               std::string w = r.string();
               if (w == "both") q.who = Who::Both;
               else if (w == "a") q.who = Who::A;
               else if (w == "b") q.who = Who::B;
               else r.fail("unknown variant `" + w + "`, expected one of `both`, `a`, `b`");
             } else if (k == "salary") {
               q.salary = r.f64();
             } else if (k == "years") {
               q.years = r.f64();
             } else if (k == "field") {
               q.field = r.string();
             } else if (k == "variants") {
               // Each variant is planned from scratch, so the list is bounded
               // like every other list of the request: the rest is read and
               // dropped.
               r.array("a sequence", [&](size_t i) {
                 if (i >= kMaxVariants) return r.skip();
                 q.variants.emplace_back();
                 model::read(r, q.variants.back());
               });
             } else if (k == "lump") {
               extras::read(r, q.lump);
             }
           });
  r.finish();
  return q;
}

// Monthly Social Security benefit at full retirement age from a level salary,
// with the 2026 taxable maximum and bend points (SSA: 184,500; 1,286; 7,749).
json::Node pia_answer(const Req& q) {
  const law::Law l = law::law_2026();
  double salary = q.salary;
  if (!(salary > 0)) salary = 0;
  if (salary > l.wage_base) salary = l.wage_base;
  double s = salary / 12;
  double y = q.years > 0 ? q.years : 35;
  if (y > 35) y = 35;
  double a = s * y / 35;
  double b1 = l.bend[0], b2 = l.bend[1];
  double b = 0.9 * std::min(a, b1) + 0.32 * std::max(std::min(a, b2) - b1, 0.0) + 0.15 * std::max(a - b2, 0.0);
  // Rounded down to the dime, as SSA rounds a primary insurance amount.
  return json::Node::object().set("pia", std::floor(b * 10) / 10);
}

// One year's Form 1040, state return and Medicare lines under the plan.
// Its payments (Form 1040 lines 25-37) follow the year's estimated-tax safe
// harbor, paid in as the checklist says: what was already withheld or paid
// (the first plan year only), Form W-4R withholding from the taxable
// inherited withdrawal, and estimated payments for the rest.
json::Node forms(const Req& q) {
  json::Node n = sim::forms_answer(q.household, q.plan ? &*q.plan : nullptr, q.year, q.who);
  if (n["error"].kind() != json::Node::Kind::Null) return n;
  const json::Node& y = n["y"];
  model::Prior last;
  last.tax1 = n["last_tax"].num();
  last.agi1 = n["last_agi"].num();
  last.paid = y["t"].num() == 0 ? q.household.prior.paid : 0;
  sim::YearOut yo;
  const json::Node& each = y["inherited_each"];
  for (size_t k = 0; k < yo.inherited_each.size() && k < each.size(); ++k) yo.inherited_each[k] = each.at(k).num();
  const report::Harbor hb = report::harbor(q.year, n["fed"]["l24"].num(), last, report::taxable_inherited(q.household, yo, y["t"].num() == 0));
  n.set("payments", report::harbor_json(hb));
  return n;
}

// The plan to replay: the request's, or the default plan.
sim::Plan plan_or_default(const Req& q) { return q.plan ? *q.plan : sim::default_plan(); }

// The next-dollar map of plan year max(0, year - first plan year).
json::Node map(const Req& q) {
  const sim::Sim s(q.household);
  int t = q.year > s.start_year ? int(int64_t(q.year) - s.start_year) : 0;
  return opt::map_answer(s, plan_or_default(q), t, q.who);
}

using Method = json::Node (*)(const Req&);

struct Entry {
  std::string_view name;
  Method run;
};

const Entry kMethods[] = {
    {"backtest", [](const Req& q) { return history::backtest_answer(q.household, plan_or_default(q)); }},
    {"compare", [](const Req& q) { return extras::compare_answer(q.variants, q.effort); }},
    {"forms", &forms},
    {"playbook", [](const Req& q) { return extras::playbook_answer(q.household, plan_or_default(q)); }},
    {"plan", [](const Req& q) { return report::plan_answer(q.household, q.warm ? &*q.warm : nullptr, q.effort, q.part,
                                                                  q.resume ? &*q.resume : nullptr,
                                                                  q.cut_of ? &*q.cut_of : nullptr, q.round,
                                                                  q.switch_rank); }},
    {"whatif",
     [](const Req& q) {
       return report::whatif_answer(q.household, q.plan ? &*q.plan : nullptr, q.year, q.delta, q.field);
     }},
    {"guardrails", [](const Req& q) { return extras::guardrails_answer(q.household, plan_or_default(q)); }},
    {"lumpsum", [](const Req& q) { return extras::lumpsum_answer(q.lump); }},
    {"law", [](const Req&) { return law::law_json(law::law_2026()); }},
    {"map", &map},
    {"pia", &pia_answer},
    {"states", [](const Req&) { return states::states_json(); }},
};

}  // namespace

std::string error_answer(std::string_view text) {
  return json::Node::object().set("error", std::string(text)).dump();
}

std::string call(std::string_view method, std::string_view input) {
  Req q;
  try {
    q = read_request(input);
  } catch (const json::ReadError& e) {
    return error_answer(std::string("Couldn't read the input: ") + e.what());
  } catch (const std::bad_alloc&) {
    return error_answer("Couldn't read the input: the request is too large");
  }
  model::sanitize(q.household);
  for (auto& v : q.variants) model::sanitize(v);

  const Entry* entry = nullptr;
  for (const auto& e : kMethods) {
    if (e.name == method) entry = &e;
  }
  if (!entry) return error_answer("Unknown request: " + std::string(method));
  try {
    return entry->run(q).dump();
  } catch (const std::exception& e) {
    return error_answer(std::string("Couldn't write the answer: ") + e.what());
  }
}

}  // namespace api
