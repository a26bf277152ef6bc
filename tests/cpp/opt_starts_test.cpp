// The optimizer's starts: threads, parts of the starts, warm plans and the
// efforts' relations (full depends only on the household, deep continues
// from full).
#include <gtest/gtest.h>

#include <optional>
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

// A couple of 61 and 59 on the marketplace, not yet claiming, six plan
// years, an inherited IRA from a 2024 death: the premium-credit line and the
// claiming ages are in play.
Household couple_marketplace() {
  Household h;
  h.married = true;
  h.state = "NC";
  h.people = {person(1965, 66, 600000, 2900), person(1967, 64, 150000, 1400)};
  h.spend_month = 6500;
  h.cash = 50000;
  model::Inherited a;
  a.balance = 450000;
  a.death_year = 2024;
  h.inherited = {a};
  model::sanitize(h);
  return h;
}

struct Fixture {
  const char* name;
  Household (*make)();
};
const Fixture kHouseholds[] = {
    {"single_heir", single_heir},
    {"couple_marketplace", couple_marketplace},
};

opt::Effort effort(uint64_t budget, int iterations, uint64_t polish = 0, bool lean = false, int continued = 0,
                   uint64_t recut = 0) {
  opt::Effort e;
  e.budget = budget;
  e.iterations = iterations;
  e.polish = polish;
  e.lean = lean;
  e.continued = continued;
  e.first_share = continued > 0 ? 0.5 : 1.0;
  e.recut = recut;
  return e;
}

// The kinds of search the efforts use: a whole one, a lean one, and lean
// ones in two rounds, the two best starts continued (quick's count) and
// four (full's).
struct Kind {
  const char* name;
  bool lean;
  int continued;
  uint64_t recut;
};
const Kind kKinds[] = {
    {"whole", false, 0, 0}, {"lean", true, 0, 0}, {"two rounds", true, 2, 0}, {"four continued", true, 4, 60000}};

opt::Result run(const Household& h, const sim::Plan* warm, const opt::Effort& e, opt::Part part = {},
                unsigned workers = 1, uint64_t* steps = nullptr) {
  sim::Sim s(h);
  opt::Result r = opt::optimize(s, warm, e, part, workers);
  if (steps) *steps = s.steps;
  return r;
}

TEST(OptStarts, ThreadsGiveTheSingleThreadedAnswer) {
  for (const Fixture& f : kHouseholds) {
    for (const Kind& k : kKinds) {
      SCOPED_TRACE(std::string(f.name) + " " + k.name);
      const Household h = f.make();
      uint64_t one = 0, many = 0;
      const opt::Result a = run(h, nullptr, effort(600000, 30, 0, k.lean, k.continued, k.recut), {}, 1, &one);
      const opt::Result b = run(h, nullptr, effort(600000, 30, 0, k.lean, k.continued, k.recut), {}, 4, &many);
      EXPECT_EQ(a.plan, b.plan);
      EXPECT_EQ(a.score, b.score);
      EXPECT_EQ(a.start, b.start);
      EXPECT_EQ(a.start_score, b.start_score);
      EXPECT_EQ(one, many);
    }
  }
}

TEST(OptStarts, BestOfThePartsIsTheWholeAnswer) {
  for (const Fixture& f : kHouseholds) {
    for (const Kind& k : kKinds) {
      SCOPED_TRACE(std::string(f.name) + " " + k.name);
      const Household h = f.make();
      const opt::Effort e = effort(600000, 30, 0, k.lean, k.continued, k.recut);
      const opt::Result whole = run(h, nullptr, e, {}, 2);
      ASSERT_GE(whole.starts, 2);
      // More parts than starts included: a part without starts of its own
      // searches nothing and answers start -1, never kept over one that
      // searched.
      for (int of : {2, 3, whole.starts + 2}) {
        SCOPED_TRACE(of);
        // The parts' answers, as the page's lanes give them: in one round, or
        // in two (every part's first searches, then each chosen start taken
        // further on its own).
        std::vector<opt::Result> answers;
        if (k.continued > 0) {
          std::vector<opt::Searched> searched;
          for (int i = 0; i < of; ++i) {
            sim::Sim s(h);
            for (opt::Searched& x : opt::first_round(s, e, {i, of}, 1)) searched.push_back(std::move(x));
          }
          const std::vector<opt::Searched> picked = opt::chosen(searched, e);
          for (size_t j = 0; j < picked.size(); ++j) {
            // Each after the first goes with the one ranked just above it,
            // whose line cut may go on instead.
            sim::Sim s(h);
            std::optional<opt::Result> r = opt::continue_start(s, e, picked[j], j > 0 ? &picked[j - 1] : nullptr);
            ASSERT_TRUE(r.has_value());
            answers.push_back(std::move(*r));
          }
          EXPECT_EQ(answers.size(), size_t(std::min(k.continued, whole.starts)));
        } else {
          int idle = 0;
          for (int i = 0; i < of; ++i) {
            opt::Result r = run(h, nullptr, e, {i, of}, 1);
            EXPECT_EQ(r.starts, whole.starts);
            if (r.start < 0) {
              ++idle;
              EXPECT_FALSE(r.plan.inh.empty());
              continue;
            }
            answers.push_back(std::move(r));
          }
          if (of > whole.starts) {
            EXPECT_GE(idle, of - whole.starts);
          }
        }
        ASSERT_FALSE(answers.empty());
        const opt::Result* pick = &answers[0];
        for (const opt::Result& r : answers) {
          EXPECT_EQ(r.starts, whole.starts);
          if (r.start_score > pick->start_score || (r.start_score == pick->start_score && r.start < pick->start))
            pick = &r;
        }
        EXPECT_EQ(pick->plan, whole.plan);
        EXPECT_EQ(pick->score, whole.score);
        EXPECT_EQ(pick->start, whole.start);
        EXPECT_EQ(pick->start_score, whole.start_score);
      }
    }
  }
}

TEST(OptStarts, FullDependsOnlyOnTheHousehold) {
  const Household h = single_heir();
  const opt::Effort full = opt::plan_effort("full");
  const opt::Result cold = run(h, nullptr, full, {}, 2);
  sim::Sim s(h);
  // Warm plans: everything in the first year, the cold plan with every draw
  // at 0, and the quick answer.
  sim::Plan first = cold.plan;
  std::fill(first.draw.begin(), first.draw.end(), 0.0);
  std::fill(first.inh.begin(), first.inh.end(), 0.0);
  first.draw[0] = 400000;
  first.inh[0] = 300000;
  sim::Plan nodraw = cold.plan;
  std::fill(nodraw.draw.begin(), nodraw.draw.end(), 0.0);
  const opt::Result quick = run(h, nullptr, opt::plan_effort("quick"), {}, 2);
  for (const sim::Plan* w : std::vector<const sim::Plan*>{&first, &nodraw, &quick.plan}) {
    const opt::Result r = run(h, w, full, {}, 2);
    EXPECT_EQ(r.plan, cold.plan);
    EXPECT_EQ(r.score, cold.score);
  }
  // Quick takes a warm plan as its one start and never ends below it.
  const opt::Result again = run(h, &cold.plan, opt::plan_effort("quick"), {}, 2);
  EXPECT_EQ(again.starts, 1);
  EXPECT_GE(again.score, cold.score - 1);
}

TEST(OptStarts, DeepContinuesFromFull) {
  for (const Fixture& f : kHouseholds) {
    for (const Kind& k : kKinds) {
      SCOPED_TRACE(std::string(f.name) + " " + k.name);
      const Household h = f.make();
      const opt::Result full = run(h, nullptr, effort(600000, 30, 0, k.lean, k.continued, k.recut), {}, 2);
      const opt::Result deep = run(h, nullptr, effort(600000, 30, 400000, k.lean, k.continued, k.recut), {}, 2);
      // The same starts decide, then deep searches on from the winner.
      EXPECT_EQ(deep.start, full.start);
      EXPECT_EQ(deep.start_score, full.start_score);
      EXPECT_GE(deep.score, full.score - 1);
    }
  }
}

}  // namespace
