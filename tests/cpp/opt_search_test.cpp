// The plan optimizer: determinism, standard plans, candidates, caches, the
// claim and switch searches, warm starts, budget, the larger moves and the
// final rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model.hpp"
#include "opt.hpp"
#include "sim.hpp"
#include "support.hpp"

namespace {

using model::Household;
using testing_support::person;
using testing_support::single_heir;

// A couple not yet claiming Social Security, planned for four and six years,
// with the early-death scenarios on (three weighted scenarios).
Household couple_widow() {
  Household h;
  h.married = true;
  h.state = "NJ";
  h.people = {person(1962, 67, 500000, 2800), person(1963, 68, 150000, 1500)};
  h.spend_month = 7000;
  h.cash = 60000;
  h.opts.widow = true;
  h.opts.widow_age = 65;
  model::Inherited a;
  a.balance = 200000;
  a.death_year = 2025;
  h.inherited = {a};
  model::sanitize(h);
  return h;
}

// One person with no pre-tax money at all: the draw has nothing to vary.
Household no_pretax() {
  Household h;
  h.married = false;
  h.people = {person(1960, 69, 0, 2000)};
  h.spend_month = 3000;
  h.cash = 300000;
  model::sanitize(h);
  return h;
}

struct Fixture {
  const char* name;
  Household (*make)();
};
const Fixture kHouseholds[] = {
    {"single_heir", single_heir},
    {"couple_widow", couple_widow},
    {"no_pretax", no_pretax},
};

// The weighted score of a plan on a fresh simulation.
double fresh_score(const Household& h, const sim::Plan& p) {
  sim::Sim s(h);
  double total = 0;
  for (const auto& sc : s.scenarios()) total += sc.weight * s.run(p, sc.deaths).score;
  return total;
}

TEST(OptEffort, Table) {
  struct Row {
    const char* effort;
    uint64_t plan_budget;
    int plan_iter;
    uint64_t plan_polish;
    bool plan_warm;
    uint64_t cmp_budget;
    int cmp_iter;
  } rows[] = {
      {"quick", 350000, 2, 0, true, 540000, 3},         {"full", 2625000, 30, 0, false, 1800000, 30},
      {"deep", 2625000, 30, 3500000, false, 4800000, 12}, {"", 2625000, 30, 0, false, 540000, 3},
      {"FULL", 2625000, 30, 0, false, 540000, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.effort);
    EXPECT_EQ(opt::plan_effort(r.effort).budget, r.plan_budget);
    EXPECT_EQ(opt::plan_effort(r.effort).iterations, r.plan_iter);
    EXPECT_EQ(opt::plan_effort(r.effort).polish, r.plan_polish);
    EXPECT_EQ(opt::plan_effort(r.effort).use_warm, r.plan_warm);
    EXPECT_EQ(opt::compare_effort(r.effort).budget, r.cmp_budget);
    EXPECT_EQ(opt::compare_effort(r.effort).iterations, r.cmp_iter);
  }
}

TEST(OptSearch, SameInputSamePlan) {
  for (const Fixture& f : kHouseholds) {
    SCOPED_TRACE(f.name);
    const Household h = f.make();
    sim::Sim s1(h), s2(h);
    const opt::Result a = opt::optimize(s1, nullptr, 400000, 3);
    const opt::Result b = opt::optimize(s2, nullptr, 400000, 3);
    EXPECT_EQ(a.plan, b.plan);
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(s1.steps, s2.steps);
  }
}

TEST(OptSearch, AtLeastEveryStandardPlan) {
  for (const Fixture& f : kHouseholds) {
    SCOPED_TRACE(f.name);
    const Household h = f.make();
    sim::Sim s(h);
    const opt::Result r = opt::optimize(s, nullptr, 3000000, 30);
    ASSERT_EQ(r.named.size(), 4u);
    const char* keys[] = {"nothing", "fill12", "fill22", "fill24"};
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(r.named[k].key, keys[k]);
      EXPECT_GE(r.score, r.named[k].score - 1) << r.named[k].key;
      EXPECT_NEAR(fresh_score(h, r.named[k].plan), r.named[k].score, 1e-6);
    }
    // The reported score is the chosen plan's own score on a fresh run.
    EXPECT_NEAR(fresh_score(h, r.plan), r.score, 1e-6);
    // The plan reaches the horizon in every list.
    EXPECT_EQ(int(r.plan.draw.size()), s.years);
    EXPECT_EQ(r.plan.guard.size(), r.plan.draw.size());
    EXPECT_EQ(r.plan.inh.size(), r.plan.draw.size());
    EXPECT_EQ(r.plan.unwind.size(), r.plan.draw.size());
  }
}

TEST(OptSearch, WarmFromQuickNeverWorseThanQuick) {
  for (const Fixture& f : kHouseholds) {
    SCOPED_TRACE(f.name);
    const Household h = f.make();
    sim::Sim sq(h);
    const auto qe = opt::plan_effort("quick");
    const opt::Result quick = opt::optimize(sq, nullptr, qe.budget, qe.iterations);
    sim::Sim sf(h);
    const auto fe = opt::plan_effort("full");
    const opt::Result full = opt::optimize(sf, &quick.plan, fe.budget, fe.iterations);
    EXPECT_GE(fresh_score(h, full.plan), fresh_score(h, quick.plan) - 1);
    // Even with the budget already spent, the warm plan itself is kept.
    sim::Sim sz(h);
    const opt::Result none = opt::optimize(sz, &quick.plan, 0, fe.iterations);
    EXPECT_GE(none.score, quick.score - 1);
  }
}

TEST(OptSearch, StaysWithinTheBudget) {
  for (const Fixture& f : kHouseholds) {
    SCOPED_TRACE(f.name);
    const Household h = f.make();
    // The cost of the work done before any budget check: the standard plans,
    // the seeds' scores and the final rounding.
    sim::Sim base(h);
    opt::optimize(base, nullptr, 0, 30);
    const uint64_t fixed = base.steps;
    for (uint64_t budget : {uint64_t(20000), uint64_t(60000)}) {
      sim::Sim s(h);
      const opt::Result r = opt::optimize(s, nullptr, budget, 30);
      // Each start has an equal share; in each, one evaluation may start
      // just under it: a candidate list and a few resumed runs of at most six
      // years over three scenarios.
      EXPECT_LE(s.steps, fixed + budget + uint64_t(r.starts) * 3000) << budget;
      EXPECT_EQ(int(r.plan.draw.size()), s.years);
    }
  }
}

// The survivor scenarios take the base scenario's years before their deaths
// (simulated once): every score equals, to the bit, the weighted sum of each
// scenario's own whole run, and those years are counted once.
TEST(OptCaches, ScoreFromMatchesAWholeRun) {
  const Household h = couple_widow();
  sim::Sim s(h), alone(h);
  opt::Opt o(s, 1u << 30);
  ASSERT_EQ(o.scenarios().size(), 3u);
  auto separate = [&](const sim::Plan& q) {
    double total = 0;
    for (const sim::Scenario& sc : o.scenarios()) total += sc.weight * alone.run(q, sc.deaths).score;
    return total;
  };
  sim::Plan p = o.baseline(1, 1, o.default_claims());
  const double whole = o.states(p);
  EXPECT_EQ(whole, separate(p));
  const uint64_t before = s.steps;
  EXPECT_EQ(o.score(p), whole);
  int years = 0;
  for (const sim::Scenario& sc : o.scenarios()) years += s.run_years(sc.deaths);
  EXPECT_LT(s.steps - before, uint64_t(years)) << "the shared years counted once";
  for (int t = 0; t < o.horizon(); ++t) {
    SCOPED_TRACE(t);
    sim::Plan q = p;
    q.draw[size_t(t)] += 12345;
    q.inh[size_t(t)] += 20000;
    // A guarded draw too (searched within the year).
    q.guard[size_t(t)] = uint32_t(1 + t % 6);
    EXPECT_EQ(o.score_from(q, t), separate(q));
  }
}

TEST(OptBaseline, FillsToTheBracketTop) {
  const Household h = single_heir();
  sim::Sim s(h);
  opt::Opt o(s, 1u << 30);
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE(level);
    const sim::Plan p = o.baseline(1, level, o.default_claims());
    const sim::Deaths d = s.base_deaths();
    sim::St st = s.init();
    for (int t = 0; t < s.run_years(d); ++t) {
      const double line = s.law_at(t).tops[0][size_t(level)];
      const double capv = (st.pretax[0] + st.pretax[1]) / s.idx[size_t(t)];
      sim::St more = st;
      sim::Plan q = p;
      q.draw[size_t(t)] += 2;
      const sim::Probe over = s.step(t, more, q, d);
      const sim::Probe pr = s.step(t, st, p, d);
      const double draw = p.draw[size_t(t)];
      if (draw > 0) {
        EXPECT_LT(pr.ordinary_ti, line);
      }
      // Two dollars more would reach the line, unless the draw took all there was.
      if (draw > 0 && draw < capv) {
        EXPECT_GE(over.ordinary_ti, line);
      }
    }
  }
  // Rule 0 takes only what is required.
  const sim::Plan none = o.baseline(0, 1, o.default_claims());
  for (double x : none.draw) EXPECT_EQ(x, 0);
  for (double x : none.inh) EXPECT_EQ(x, 0);
}

TEST(OptCandidates, NoPretaxLeavesOnlyZero) {
  const Household h = no_pretax();
  sim::Sim s(h);
  opt::Opt o(s, 1u << 30);
  sim::Plan p;
  o.to_horizon(p, false);
  const sim::St st = s.init();
  const auto c = o.candidates(0, st, p, o.scenarios()[0], opt::Coord::Draw);
  ASSERT_EQ(c.size(), 2u);  // (0, 0) and the current value, returned as is
  EXPECT_EQ(c[0], (opt::Cand{0, 0}));
  EXPECT_EQ(c[1], (opt::Cand{0, 0}));
  const opt::Result r = opt::optimize(s, nullptr, 200000, 3);
  for (double x : r.plan.draw) EXPECT_EQ(x, 0);
}

TEST(OptCandidates, SortedDistinctWithinTheBalance) {
  for (const Fixture& f : {kHouseholds[0], kHouseholds[1]}) {
    SCOPED_TRACE(f.name);
    const Household h = f.make();
    sim::Sim s(h);
    opt::Opt o(s, 1u << 30);
    sim::Plan p = o.baseline(1, 2, o.default_claims());
    const sim::St st = s.init();
    for (opt::Coord c : {opt::Coord::Draw, opt::Coord::Inh}) {
      const auto list = o.candidates(0, st, p, o.scenarios()[0], c);
      const double avail = c == opt::Coord::Draw ? st.pretax[0] + st.pretax[1]
                                                 : st.inherited[0] + st.inherited[1] + st.inherited[2];
      ASSERT_GE(list.size(), 3u);
      EXPECT_EQ(list.front().value, 0);
      EXPECT_NEAR(list.back().value, avail, 0.5);
      for (size_t k = 1; k < list.size(); ++k) EXPECT_GE(list[k].value - list[k - 1].value, 1);
      for (const auto& x : list) {
        EXPECT_LE(x.guard, 9u);
        if (c != opt::Coord::Draw) {
          EXPECT_EQ(x.guard, 0u);
        }
      }
    }
  }
}

TEST(OptCandidates, BracketTopIsJustUnderTheLine) {
  // The candidate at the 12% top leaves ordinary taxable income just under it.
  const Household h = single_heir();
  sim::Sim s(h);
  opt::Opt o(s, 1u << 30);
  sim::Plan p;
  o.to_horizon(p, false);
  const sim::St st = s.init();
  const auto list = o.candidates(0, st, p, o.scenarios()[0], opt::Coord::Draw);
  const double line = s.law_at(0).tops[0][1];
  int found = 0;
  for (const auto& x : list) {
    sim::St w = st;
    const double ti = s.year(0, w, x.value, 0, 0, p, o.scenarios()[0].deaths).ordinary_ti;
    sim::St w1 = st;
    const double ti1 = s.year(0, w1, x.value + 1, 0, 0, p, o.scenarios()[0].deaths).ordinary_ti;
    if (ti < line && ti1 >= line) ++found;
  }
  EXPECT_GE(found, 1);
}

TEST(OptClaims, Options) {
  struct Row {
    const char* name;
    int32_t birth_year;
    uint32_t birth_month;
    double pia, ss_now;
    uint32_t claim;
    std::vector<uint32_t> want;
  } rows[] = {
      // Age at the start 2026 - (1962 + 5.5/12) = 63.54 years = 762.5 months -> 763.
      {"before 64", 1962, 6, 2000, 0, 0, {763, 768, 780, 792, 804, 816, 828, 840}},
      // Younger than 62: every whole age from 62.
      {"under 62", 1970, 1, 2000, 0, 0, {744, 756, 768, 780, 792, 804, 816, 828, 840}},
      // Past 70: only 70.
      {"past 70", 1950, 1, 2000, 0, 0, {840}},
      {"already paid", 1958, 6, 2000, 1900, 0, {800}},
      {"own claim", 1962, 6, 2000, 0, 780, {780}},
      {"no benefit", 1962, 6, 0, 0, 0, {804}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Household h;
    h.married = false;
    model::Person p = person(r.birth_year, 95, 0, r.pia);
    p.birth_month = r.birth_month;
    p.ss_now = r.ss_now;
    p.claim = r.claim;
    h.people = {p};
    model::sanitize(h);
    sim::Sim s(h);
    opt::Opt o(s, 0);
    EXPECT_EQ(o.claim_options(0), r.want);
  }
}

TEST(OptSearch, TiesKeepTheIncumbent) {
  // A brokerage holding with no gain: no keep/harvest pair changes anything,
  // so the switches stay where they were.
  Household h = no_pretax();
  h.people[0].ss_now = 2000;
  h.taxable = 50000;
  h.gain_share = 0;
  model::sanitize(h);
  sim::Sim s(h);
  opt::Opt o(s, 1u << 30);
  sim::Plan p;
  o.to_horizon(p, false);
  const double s0 = o.score(p);
  const double s1 = o.search_switches(p, s0);
  EXPECT_EQ(p.keep, 1.0);
  EXPECT_FALSE(p.harvest);
  EXPECT_EQ(s1, s0);
  // A person already paid benefits has one claim option: nothing to search.
  const uint64_t before = s.steps;
  EXPECT_EQ(o.search_claims(p, s0), s0);
  EXPECT_EQ(s.steps, before);
}

TEST(OptSearch, ManagedAccountUnwindStaysInsideItsWindow) {
  // An adviser's managed account to be left within two years.
  Household h;
  h.married = false;
  h.state = "VA";
  h.people = {person(1959, 70, 300000, 2500)};
  h.people[0].ss_now = 2500;
  h.spend_month = 5000;
  h.cash = 50000;
  model::Lot a, b;
  a.value = 200000;
  a.basis = 100000;
  a.old = true;
  b.value = 100000;
  b.basis = 90000;
  b.old = true;
  h.lots = {a, b};
  h.advisor.active = true;
  h.advisor.years = 2;
  model::sanitize(h);
  sim::Sim s(h);
  ASSERT_GE(s.years, 4);
  opt::Opt o(s, 1000000);
  const sim::Plan none = o.baseline(0, 1, o.default_claims());
  for (int t = 0; t < s.years; ++t) EXPECT_EQ(none.unwind[size_t(t)], t < 2 ? 1e12 : 0) << t;
  const sim::St st = s.init();
  EXPECT_TRUE(o.live(1, st, opt::Coord::Unwind));
  EXPECT_FALSE(o.live(2, st, opt::Coord::Unwind));
  for (const auto& c : o.candidates(0, st, none, o.scenarios()[0], opt::Coord::Unwind)) {
    EXPECT_LE(c.value, 300000.5);
    EXPECT_EQ(c.guard, 0u);
  }
  const opt::Result r = o.optimize(nullptr, 30);
  for (int t = 2; t < s.years; ++t) EXPECT_EQ(r.plan.unwind[size_t(t)], 0) << t;
  EXPECT_GE(r.score, r.named[0].score - 1);
  EXPECT_NEAR(fresh_score(h, r.plan), r.score, 1e-6);
}

// The jumps of a lean search with budget left: what comes back is never
// worse, is the returned plan's own score, and the year-start caches are that
// plan's again (a later move resumes from them); they stop with the budget.
TEST(OptMoves, JumpsNeverLoseAndLeaveTheCachesOnThePlan) {
  const Household h = single_heir();
  sim::Sim s(h);
  opt::Opt o(s, 400000);
  o.lean(true);
  sim::Plan p = o.baseline(0, 1, o.default_claims());
  // A year's draw far too big for its year: the jump moves it whole.
  p.draw[0] = 150000;
  const double before = o.states(p);
  const double after = o.kicks(p, before, 30);
  EXPECT_TRUE(opt::better(after, before)) << before << " -> " << after;
  EXPECT_DOUBLE_EQ(o.score(p), after);
  EXPECT_LE(s.steps, 400000u + 3000u);
  for (int t : {0, 3}) {
    sim::Plan q = p;
    q.draw[size_t(t)] += 5000;
    EXPECT_DOUBLE_EQ(o.score_from(q, t), o.score(q)) << t;
  }
  // Without budget nothing is tried.
  opt::Opt none(s, s.steps);
  none.lean(true);
  sim::Plan r = o.baseline(0, 1, o.default_claims());
  r.draw[0] = 150000;
  const double spent_before = none.states(r);
  EXPECT_EQ(none.kicks(r, spent_before, 30), spent_before);
  EXPECT_EQ(r.draw[0], 150000);
}

// The sweeps of the years after the inherited window leave the window's
// years as they were, keep a plan only when it scores better (with the caches
// on the plan they return), and without budget change nothing.
TEST(OptMoves, TailSweepsKeepTheWindowAndNeverLose) {
  // The heir planned to 80: years after the inherited window's deadline.
  Household h = single_heir();
  h.people[0].live_to = 80;
  model::sanitize(h);
  sim::Sim s(h);
  opt::Opt o(s, 400000);
  sim::Plan p = o.baseline(0, 1, o.default_claims());
  o.to_horizon(p, false);
  const int w = o.window();
  ASSERT_LT(w + 2, int(p.draw.size()));
  // A draw far too big for its year, after the window.
  p.draw[size_t(w + 2)] = 150000;
  const sim::Plan start = p;
  const double before = o.states(p);
  const double after = o.tail_sweeps(p, before, 30, false);
  EXPECT_TRUE(opt::better(after, before)) << before << " -> " << after;
  EXPECT_DOUBLE_EQ(fresh_score(h, p), after);
  for (int t = 0; t < w; ++t) {
    EXPECT_EQ(p.draw[size_t(t)], start.draw[size_t(t)]) << t;
    EXPECT_EQ(p.inh[size_t(t)], start.inh[size_t(t)]) << t;
    EXPECT_EQ(p.guard[size_t(t)], start.guard[size_t(t)]) << t;
  }
  sim::Plan q = p;
  q.draw[size_t(w + 1)] += 5000;
  EXPECT_DOUBLE_EQ(o.score_from(q, w + 1), o.score(q));
  // The polish may move the window's years too; it never loses either.
  const double polished = o.tail_sweeps(p, after, 30, true);
  EXPECT_GE(polished, after);
  EXPECT_DOUBLE_EQ(fresh_score(h, p), polished);
  // Without budget the plan and its score stay.
  opt::Opt none(s, s.steps);
  sim::Plan r = start;
  const double r0 = none.states(r);
  EXPECT_EQ(none.tail_sweeps(r, r0, 30, true), r0);
  EXPECT_EQ(r, start);
}

TEST(OptRefine, KeepsEarlierYearsAndNeverLoses) {
  const Household h = single_heir();
  sim::Sim s(h);
  opt::Opt o(s, 2000000);
  sim::Plan p = o.baseline(0, 1, o.default_claims());
  p.draw[0] = 17000;
  p.inh[0] = 50000;
  const double before = o.score(p);
  sim::Plan q = p;
  o.refine(q, 1);
  EXPECT_EQ(q.draw[0], 17000);
  EXPECT_EQ(q.inh[0], 50000);
  EXPECT_GE(o.score(q), before);
}

}  // namespace

// The deadline year must take whatever is left in the inherited account
// (IRC 401(a)(9)(H)(i)), whatever its entry says; a plan that leaves it all
// there pushes that year's income over the marketplace credit's line (400% of
// the poverty line, IRC 36B(c)(1)(A)). The larger moves take that amount into
// the earlier years, so every year keeps its credit; the year entries alone
// (all 0, and the deadline year not a lever) could not.
TEST(OptMoves, DeadlineYearTakenIntoEarlierYearsUnderTheCreditLine) {
  Household h;
  h.married = false;
  h.state = "FL";
  h.people = {person(1966, 64, 0, 0)};
  h.people[0].claim = 840;
  h.spend_month = 2500;
  h.cash = 600000;
  model::Inherited a;
  a.balance = 120000;
  a.death_year = 2020;  // the tenth year after the death is 2030, the fifth plan year
  h.inherited = {a};
  model::sanitize(h);
  sim::Sim s(h);
  opt::Opt o(s, 5'000'000);
  sim::Plan plan;
  o.to_horizon(plan, false);
  const double before = o.score(plan);
  std::vector<sim::YearOut> ys;
  s.run(plan, s.base_deaths(), &ys);
  ASSERT_GT(ys.size(), 4u);
  ASSERT_EQ(ys[4].aca_credit, 0) << "the fixture's deadline year must lose the credit";
  const double after = o.big_moves(plan, before, 0);
  EXPECT_GT(after, before + 1000);
  ys.clear();
  s.run(plan, s.base_deaths(), &ys);
  for (size_t t = 0; t < 5; ++t) {
    SCOPED_TRACE(t);
    EXPECT_GT(ys[t].aca_credit, 0);
  }
}
