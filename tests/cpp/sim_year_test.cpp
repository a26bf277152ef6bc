// One simulated year and whole runs on small households: the spending order,
// conversions, charitable distributions, guards, deaths, benefits, health
// cover and the brokerage lots.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "sim.hpp"
#include "support.hpp"

namespace {

// A single person in Florida with no money, no spending, employer cover at no
// cost and no Medicare supplement premiums: each test adds what it needs.
model::Household single(int32_t birth_year, uint32_t birth_month = 6) {
  model::Household h;
  h.married = false;
  h.people = {model::Person{}};
  h.people[0].birth_year = birth_year;
  h.people[0].birth_month = birth_month;
  h.spend_month = 0;
  h.health.pre65 = "employer";
  h.health.employer_month = 0;
  h.health.medigap_month = 0;
  h.health.part_d_month = 0;
  return h;
}

model::Household couple(int32_t b0, int32_t b1) {
  model::Household h = single(b0);
  h.married = true;
  h.people.push_back(model::Person{});
  h.people[1].birth_year = b1;
  return h;
}

model::Household clean(model::Household h) {
  model::sanitize(h);
  return h;
}

// The first plan year of a household under a plan; the state after it.
struct First {
  sim::YearOut y;
  sim::Probe p;
  sim::St s;
};

First first_year(const model::Household& raw, const sim::Plan& plan = {}) {
  const model::Household h = clean(raw);
  sim::Sim sim(h);
  First f;
  f.s = sim.init();
  f.p = sim.step(0, f.s, plan, sim.base_deaths(), &f.y);
  return f;
}

std::vector<sim::YearOut> run_all(const model::Household& raw, const sim::Plan& plan = {},
                                  std::vector<sim::St>* states = nullptr) {
  const model::Household h = clean(raw);
  sim::Sim sim(h);
  std::vector<sim::YearOut> ys;
  sim.run(plan, sim.base_deaths(), &ys, states);
  return ys;
}

TEST(Year, NoPeopleSimulatesOneYear) {
  model::Household h;  // not cleaned: cleaning would add a default person
  h.people.clear();
  sim::Sim sim(h);
  EXPECT_EQ(sim.years, 1);
  std::vector<sim::YearOut> ys;
  const sim::Outcome o = sim.run(sim::default_plan(), sim.base_deaths(), &ys);
  ASSERT_EQ(ys.size(), 1u);
  EXPECT_EQ(o.years, 1);
  EXPECT_FALSE(ys[0].alive[0] || ys[0].alive[1] || ys[0].joint);
  // 8,000 a month with nothing to spend: the whole year is unfunded.
  EXPECT_DOUBLE_EQ(o.shortfall, 96000);
  EXPECT_EQ(o.first_short, 2026);
}

TEST(Year, ShortPlanListsReadZero) {
  model::Household h = couple(1961, 1963);
  h.people[0].pretax = 800000;
  h.cash = 200000;
  h.taxable = 300000;
  h.spend_month = 6000;
  const model::Household c = clean(h);
  sim::Sim sim(c);
  sim::Plan empty;
  sim::Plan zeros;
  zeros.draw.assign(3, 0);
  zeros.guard.assign(60, 0);
  zeros.inh.assign(1, 0);
  const std::string a = sim::outcome_json(sim.run(empty, sim.base_deaths())).dump();
  EXPECT_EQ(sim::outcome_json(sim.run(zeros, sim.base_deaths())).dump(), a);
  // A non-empty draw list ends: the years after it draw nothing.
  sim::Plan one = empty;
  one.draw = {50000};
  std::vector<sim::YearOut> ys;
  sim.run(one, sim.base_deaths(), &ys);
  EXPECT_GT(ys[0].withdraw + ys[0].convert, 49999);
  EXPECT_EQ(ys[1].convert, 0);
}

// Income above spending: the surplus first tops cash up to half a year's
// spending, then goes into the brokerage lots.
TEST(Year, SurplusToCashThenLots) {
  struct Case {
    double cash;
    double to_cash;  // expected cash at year end
  };
  // Spending 1,000 a month: the reserve target is 6,000.
  for (const Case& k : {Case{0, 6000}, Case{2000, 6000}, Case{50000, 50000}}) {
    model::Household h = single(1956);
    model::Pension p;
    p.amount = 100000;
    p.start_age = 60;
    p.taxable = 1;
    h.pensions = {p};
    h.spend_month = 1000;
    h.cash = k.cash;
    h.assume.cash_rate = 0;
    const First f = first_year(h);
    EXPECT_GT(f.y.saved, 50000);
    EXPECT_NEAR(f.y.end_cash, k.to_cash, 0.5) << k.cash;
    const double placed = f.y.saved - (k.to_cash - k.cash);
    ASSERT_EQ(f.s.lot_count, 1);
    EXPECT_NEAR(f.s.lots[0].basis, placed, 0.5);
    // New lots grow by the return less the yield paid out: 1 + 0.06 - 0.018.
    EXPECT_NEAR(f.y.end_taxable, placed * 1.042, 0.6);
  }
}

// A required distribution larger than the need is saved, never converted.
TEST(Year, RequiredDistributionSavedNotConverted) {
  model::Household h = single(1950);  // 76 in 2026: divisor 23.7
  h.people[0].pretax = 1000000;
  const First f = first_year(h);
  EXPECT_NEAR(f.y.rmd, 1000000 / 23.7, 1e-6);
  EXPECT_EQ(f.y.convert, 0);
  EXPECT_GT(f.y.withdraw, 0);  // Part B and the tax are paid from it
  EXPECT_NEAR(f.y.saved, f.y.rmd - f.y.withdraw, 1e-6);
  EXPECT_NEAR(f.y.end_pretax, (1000000 - f.y.rmd) * 1.06, 1e-6);
}

// A planned draw beyond the need is converted, split in proportion to the two
// withdrawals, and never charged the 10% additional tax; a draw spent before
// 59½ is.
TEST(Year, ExcessDrawConvertedProRata) {
  model::Household h = couple(1976, 1976);  // both 50
  h.people[0].pretax = 400000;
  h.people[1].pretax = 100000;
  h.spend_month = 1000;
  h.cash = 1000000;
  sim::Plan plan;
  plan.draw = {50000};
  First f = first_year(h, plan);
  EXPECT_NEAR(f.y.convert, 50000, 1e-6);
  EXPECT_NEAR(f.y.conv_each[0], 40000, 1e-6);
  EXPECT_NEAR(f.y.conv_each[1], 10000, 1e-6);
  EXPECT_EQ(f.y.fed_in.penalty, 0);
  EXPECT_NEAR(f.y.fed_in.ira_taxable, 50000, 1e-6);
  EXPECT_NEAR(f.s.roth[0] + f.s.roth[1], 50000 * 1.06, 1e-6);

  h.cash = 0;  // now the draw pays the spending
  f = first_year(h, plan);
  EXPECT_GT(f.y.withdraw, 12000);
  EXPECT_NEAR(f.y.withdraw + f.y.convert, 50000, 1e-6);
  EXPECT_NEAR(f.y.fed_in.penalty, 0.1 * f.y.withdraw, 1e-6);
}

// A charitable distribution leaves the pre-tax account without touching the
// basis and is neither spent nor taxed nor deducted.
TEST(Year, CharitableDistributionLeavesBasis) {
  model::Household h = single(1951);  // 75: required from 73, divisor 24.6
  h.people[0].pretax = 200000;
  h.people[0].basis = 50000;
  h.giving = 10000;
  h.cash = 100000;
  const First f = first_year(h);
  EXPECT_NEAR(f.y.rmd, 200000 / 24.6, 1e-6);
  EXPECT_EQ(f.y.qcd, 10000);
  EXPECT_EQ(f.s.basis[0], 50000);
  EXPECT_NEAR(f.s.pretax[0], 190000 * 1.06, 1e-6);
  EXPECT_EQ(f.y.fed_in.ira_gross, 10000);
  EXPECT_EQ(f.y.fed_in.ira_taxable, 0);
  EXPECT_EQ(f.y.fed_in.charity, 0);
  EXPECT_EQ(f.y.withdraw + f.y.convert, 0);
}

TEST(Year, GuardCheckLines) {
  model::Household h = single(1961);
  sim::Sim sim(clean(h));
  const auto& thr = sim.laws[2].irmaa_thr[0];  // 2028 lines, single
  ASSERT_EQ(thr[4], 525000);
  struct Case {
    int code;
    double magi;
    bool over;
  };
  // Codes 1-4 allow MAGI equal to the line; code 5 keeps a dollar under the
  // fifth line, where the top tier starts.
  const Case cases[] = {{1, thr[0], false}, {1, thr[0] + 1, true}, {4, thr[3], false}, {4, thr[3] + 0.01, true},
                        {5, thr[4] - 1, false}, {5, thr[4] - 0.5, true}, {5, thr[4], true}, {0, 1e12, false}};
  for (const Case& k : cases) {
    sim::Probe p;
    p.magi = k.magi;
    const auto [metric, limit] = sim.guard_check(k.code, 0, p);
    EXPECT_EQ(metric > limit, k.over) << k.code << " " << k.magi;
  }
  // Code 6: the premium-credit cliff at 4 x the poverty line of the year.
  sim::Probe p;
  p.aca_magi = 4 * 15650;
  EXPECT_EQ(sim.guard_check(6, 0, p).second, 4 * 15650);
}

// Checks the guarded draw in every year of a household's run at a fixed
// yearly draw, for each line the year has and a range of draws: the planned
// draw when its year stays under the line; otherwise a whole dollar whose
// year stays under (or 0) with the dollar above it over, and a year step with
// the guard set ends in the state of the year at that draw. Adds the
// searches checked and the years they simulated.
void check_guarded(const model::Household& h, double level, int& searches, uint64_t& years_simulated) {
  sim::Sim sim(h);
  const sim::Deaths d = sim.base_deaths();
  sim::Plan plan = sim::equal_parts(sim::Plan{}, sim);
  plan.inh.resize(size_t(sim.years), 0.0);
  plan.draw.assign(size_t(sim.years), level);
  plan.unwind.assign(size_t(sim.years), 0.0);
  plan.guard.assign(size_t(sim.years), 0u);
  std::vector<sim::St> states;
  sim.run(plan, d, nullptr, &states);
  const int years = int(states.size());
  for (int t = 0; t < years; ++t) {
    const sim::St& s = states[size_t(t)];
    auto metric_at = [&](double x, int code) {
      sim::St c = s;
      const sim::Probe p = sim.year(t, c, x, plan.inh[size_t(t)], 0, plan, d);
      return sim.guard_check(code, t, p);
    };
    sim::St probe_state = s;
    const sim::Probe p = sim.year(t, probe_state, 0, plan.inh[size_t(t)], 0, plan, d);
    for (int code = 1; code <= 9; ++code) {
      if (!std::isfinite(sim.guard_check(code, t, p).second)) continue;
      // Draws from $1,000 up by 23% steps, a few with cents.
      for (double draw = 1000; draw < 700000; draw *= 1.23) {
        SCOPED_TRACE(testing::Message() << "year " << t << " code " << code << " draw " << draw);
        const uint64_t before = sim.steps;
        const double got = sim.guarded_draw(t, s, plan, d, draw, code);
        const auto [m_draw, limit] = metric_at(draw, code);
        if (m_draw <= limit) {
          EXPECT_EQ(got, draw);
        } else {
          ++searches;
          years_simulated += sim.steps - before;
          EXPECT_EQ(got, std::floor(got));
          EXPECT_GE(got, 0);
          EXPECT_LT(got, draw);
          if (got > 0) {
            const auto [m, l] = metric_at(got, code);
            EXPECT_LE(m, l);
          }
          if (got + 1 < draw) {
            const auto [m, l] = metric_at(got + 1, code);
            EXPECT_GT(m, l);
          }
        }

        // Through a year step with the guard set: the year ends as the year
        // simulated at the guarded draw.
        sim::Plan g = plan;
        g.draw[size_t(t)] = draw;
        g.guard[size_t(t)] = uint32_t(code);
        sim::St stepped = s, ref = s;
        const sim::Probe gp = sim.step(t, stepped, g, d);
        const sim::Probe rp = sim.year(t, ref, got, plan.inh[size_t(t)], 0, g, d);
        EXPECT_EQ(gp.magi, rp.magi);
        EXPECT_EQ(gp.agi, rp.agi);
        EXPECT_EQ(stepped.cash, ref.cash);
        EXPECT_EQ(stepped.pretax, ref.pretax);
        EXPECT_EQ(stepped.roth, ref.roth);
        EXPECT_EQ(stepped.inherited, ref.inherited);
        EXPECT_EQ(stepped.tax_last, ref.tax_last);
        for (int j = 0; j < stepped.lot_count; ++j)
          EXPECT_EQ(stepped.lots[size_t(j)].value, ref.lots[size_t(j)].value);
      }
    }
  }
}

// The guarded draw follows the income's line to the last whole dollar under
// the limit instead of halving the draw down to a dollar. On households whose
// income reads a dollar less for a dollar more drawn near a line (brokerage
// lots, benefits, state cliffs) and jumps at the premium-credit line, it must
// still end on a dollar under with the next one over, and in a few years: a
// search that fell back to halving a $100,000 draw would take seventeen.
TEST(Year, GuardedDrawEndsADollarUnderTheLine) {
  std::vector<model::Household> households;
  for (const char* name : {"maria", "david", "priya"}) households.push_back(testing_support::load(name));
  for (const char* name : {"couple_lots", "single_marketplace"}) {
    std::ifstream in(std::string(TENROW_SOURCE_DIR) + "/benchmarks/households/" + name + ".json");
    std::stringstream text;
    text << in.rdbuf();
    households.push_back(testing_support::cleaned(model::household_from_json(text.str())));
  }
  int searches = 0;
  uint64_t years_simulated = 0;
  for (size_t k = 0; k < households.size(); ++k) {
    for (double level : {25000.0, 90000.0}) {
      SCOPED_TRACE(testing::Message() << "household " << k << " drawing " << level << " a year");
      check_guarded(households[k], level, searches, years_simulated);
    }
  }
  ASSERT_GT(searches, 200);
  EXPECT_LT(double(years_simulated) / searches, 8.0);
}

// Guard 5 on a large draw: MAGI ends at least $1 under the fifth line, and
// within a few dollars of it.
TEST(Year, GuardFiveStopsADollarUnder) {
  model::Household h = single(1961);
  h.people[0].pretax = 5000000;
  h.cash = 1000000;
  sim::Plan plan;
  plan.draw = {1000000};
  plan.guard = {5};
  const First f = first_year(h, plan);
  const double line = 525000;  // 2028 single fifth line at 2.5% inflation
  EXPECT_LE(f.y.magi, line - 1);
  EXPECT_GE(f.y.magi, line - 4);
}

// New Jersey, New Mexico, Rhode Island and marketplace years start the solve
// from a tax guess of 0: last year's tax cannot move the year onto the far
// side of a cliff. A scan of spending levels crosses each cliff.
TEST(Year, CliffYearsStartFromZeroGuess) {
  struct Case {
    const char* state;
    bool marketplace;
    int32_t birth_year;
    double lo, hi;  // monthly spending scanned
  };
  const Case cases[] = {{"NJ", false, 1963, 5000, 8500}, {"NM", false, 1961, 6000, 11000},
                        {"RI", false, 1958, 5000, 9500}, {"FL", true, 1966, 2500, 5500}};
  for (const Case& k : cases) {
    model::Household h = single(k.birth_year);
    h.state = k.state;
    h.people[0].pretax = 3000000;
    h.people[0].pia = 2500;
    h.people[0].claim = 744;
    if (k.marketplace) h.health.pre65 = "aca";
    const model::Household c = clean(h);
    sim::Sim sim(c);
    int differs = 0;
    for (double m = k.lo; m <= k.hi; m += 25) {
      sim.household.spend_month = m;
      sim::St s0 = sim.init(), s1 = sim.init();
      s1.tax_last = 60000;
      sim::YearOut y0, y1;
      sim.year(0, s0, 0, 0, 0, sim::default_plan(), sim.base_deaths(), &y0);
      sim.year(0, s1, 0, 0, 0, sim::default_plan(), sim.base_deaths(), &y1);
      if (sim::year_json(y0).dump() != sim::year_json(y1).dump()) ++differs;
    }
    EXPECT_EQ(differs, 0) << k.state;
  }
}

// The first of two spouses dies in 2027: 2027 is filed jointly, from 2028 the
// survivor files single holding both accounts, and the lots' bases step up by
// half their gain (all of it in a community-property state) unless marked
// `nostep`.
TEST(Year, FirstDeath) {
  struct Case {
    const char* state;
    bool nostep;
    double step_up;
  };
  for (const Case& k : {Case{"FL", false, 0.5}, Case{"CA", false, 1.0}, Case{"FL", true, 0.0}}) {
    model::Household h = couple(1961, 1961);
    h.state = k.state;
    h.people[0].live_to = 66;  // dies in 2027
    h.people[0].pretax = 300000;
    h.people[0].roth = 50000;
    h.people[1].pretax = 100000;
    h.cash = 2000000;
    h.spend_month = 5000;
    h.lots = {model::Lot{100000, 40000, 0, false, false, k.nostep}};
    std::vector<sim::St> st;
    const auto ys = run_all(h, {}, &st);
    ASSERT_GT(ys.size(), 3u);
    EXPECT_TRUE(ys[1].joint);
    EXPECT_TRUE(ys[1].fed_in.joint);
    EXPECT_FALSE(ys[2].joint);
    EXPECT_FALSE(ys[2].fed_in.joint);
    EXPECT_EQ(st[2].pretax[0], 0);
    EXPECT_EQ(st[2].roth[0], 0);
    EXPECT_NEAR(st[2].pretax[1], ys[1].end_pretax, 1e-6);
    EXPECT_NEAR(st[2].roth[1], ys[1].end_roth, 1e-6);
    // No sales (cash pays): two years of growth at 1 + 0.06 - 0.018.
    const double value = 100000 * 1.042 * 1.042;
    EXPECT_NEAR(st[2].lots[0].value, value, 1e-6) << k.state;
    EXPECT_NEAR(st[2].lots[0].basis, 40000 + k.step_up * (value - 40000), 1e-6) << k.state;
  }
}

// Both spouses dying in the same year: no rollover.
TEST(Year, BothDieSameYear) {
  model::Household h = couple(1961, 1961);
  h.people[0].live_to = 66;
  h.people[1].live_to = 66;
  h.people[0].pretax = 300000;
  h.people[1].pretax = 100000;
  h.cash = 500000;
  h.spend_month = 1000;
  const model::Household c = clean(h);
  sim::Sim sim(c);
  EXPECT_EQ(sim.run_years(sim.base_deaths()), 2);
  sim::St s = sim.init();
  sim.step(0, s, {}, sim.base_deaths());
  sim.step(1, s, {}, sim.base_deaths());
  EXPECT_GT(s.pretax[0], 300000);
  EXPECT_GT(s.pretax[1], 100000);
}

// Claiming factors for a 1965 birth (full retirement age 67): 70% at 62,
// 100% at 67, 124% at 70; the survivor of a spouse who claimed at 62 gets the
// widow's limit of 82.5%.
TEST(Year, ClaimingFactors) {
  struct Case {
    uint32_t claim;
    int t;  // first full year of benefits
    double factor;
  };
  // 1 - 5 x 36/900 - 5 x 24/1200 = 0.70; 1 + 36 x 2/300 = 1.24.
  for (const Case& k : {Case{744, 2, 0.70}, Case{804, 7, 1.0}, Case{840, 10, 1.24}}) {
    model::Household h = single(1965, 1);
    h.people[0].pia = 2000;
    h.cash = 5000000;
    sim::Plan plan;
    plan.claim = {k.claim, 804};
    const auto ys = run_all(h, plan);
    const double i = ys[k.t].idx;
    EXPECT_NEAR(ys[k.t].ss, 12 * i * 2000 * k.factor, 1e-6) << k.claim;
    EXPECT_LT(ys[k.t - 1].ss, 12 * ys[k.t - 1].idx * 2000 * k.factor) << k.claim;
  }

  model::Household h = couple(1964, 1960);
  h.people[0].birth_month = 1;
  h.people[0].pia = 2000;
  h.people[0].claim = 744;     // starts 2026, 70% of the PIA
  h.people[0].live_to = 66;    // dies in 2030
  h.people[1].birth_month = 1; // survivor 71 in 2031: past her survivor age
  h.cash = 5000000;
  const auto ys = run_all(h);
  // Claimed at 62 in mid-January 2026: 11.5 months paid in the first year.
  EXPECT_NEAR(ys[0].ss_each[0], 12 * 2000 * 0.70 * (1 - 0.5 / 12), 1e-6);
  EXPECT_NEAR(ys[6].ss_each[1], 12 * ys[6].idx * 2000 * 0.825, 1e-6);
}

// Marketplace months around a mid-year retirement and the 65th birthday.
TEST(Year, PreMedicareMonths) {
  struct Case {
    int32_t birth_year;
    uint32_t birth_month;
    double wages, retire_age;
    double earned_share;
    int months;
    double curve;
  };
  // Born January 1962: exact age 63.958 in 2026; retiring at 64.458 works half
  // the year and buys cover for the six months from then.
  const Case cases[] = {{1962, 1, 100000, 63.958333333333333 + 0.5, 0.5, 6, 3.000},
                        {1961, 7, 0, 0, 0, 6, 3.000},  // 65 in July
                        {1970, 6, 0, 0, 0, 12, 2.333}};
  for (const Case& k : cases) {
    model::Household h = single(k.birth_year, k.birth_month);
    h.people[0].wages = k.wages;
    h.people[0].retire_age = k.retire_age;
    h.health.pre65 = "aca";
    h.cash = 5000000;
    const First f = first_year(h);
    EXPECT_NEAR(f.y.wages, k.wages * k.earned_share, 1e-6) << k.birth_year;
    EXPECT_NEAR(f.y.aca_premium, k.months * 625 * k.curve / 1.278, 1e-6) << k.birth_year;
  }
}

// Sale order with keep 0.2: a lot at gain ratio 0.1 is sold before the
// planned draw is spent, one at 0.5 only after it.
TEST(Year, SaleOrderAroundThePlannedDraw) {
  model::Household h = single(1966);
  h.people[0].pretax = 500000;
  h.spend_month = 1000;
  h.assume.yield_ = 0;
  h.lots = {model::Lot{100000, 50000}, model::Lot{5000, 4500}};
  sim::Plan plan;
  plan.draw = {20000};
  plan.keep = 0.2;
  First f = first_year(h, plan);
  EXPECT_NEAR(f.y.sold, 5000, 1e-6);
  EXPECT_NEAR(f.y.gains, 500, 1e-6);
  EXPECT_NEAR(f.s.lots[1].value, 0, 1e-9);
  EXPECT_NEAR(f.s.lots[0].value, 106000, 1e-6);  // untouched, grown 6%
  EXPECT_NEAR(f.y.withdraw + f.y.convert, 20000, 1e-6);
  EXPECT_GT(f.y.convert, 0);

  plan.keep = 1.0;  // both lots before the draw: the 0.1 lot first
  f = first_year(h, plan);
  EXPECT_EQ(f.y.withdraw, 0);
  EXPECT_NEAR(f.y.convert, 20000, 1e-6);
  EXPECT_NEAR(f.y.gains, 500 + 0.5 * (f.y.sold - 5000), 1e-6);
}

// A lot worth 100 with basis 300 has gain ratio -1: selling 50 realizes a
// loss of 50 and leaves basis 150.
TEST(Year, LossLotArithmetic) {
  model::Household h = single(1966);
  h.spend_month = 50.0 / 12;
  h.assume.yield_ = 0;
  h.lots = {model::Lot{100, 300}};
  const First f = first_year(h);
  EXPECT_NEAR(f.y.sold, 50, 1e-9);
  EXPECT_NEAR(f.y.gains, -50, 1e-9);
  EXPECT_NEAR(f.s.lots[0].basis, 150, 1e-9);
  EXPECT_NEAR(f.s.lots[0].value, 53, 1e-9);
}

// The unwind sells the old lot that saves the most fund cost per dollar of
// gain first; a lot already at the new cost has key 0 and goes last.
TEST(Year, UnwindOrderAndCeiling) {
  model::Household h = single(1966);
  h.cash = 1000000;
  h.advisor.active = true;
  h.advisor.er_old = 0.0055;
  h.advisor.er_new = 0.0005;
  h.lots = {model::Lot{100000, 70000, 0.0005, false, true, false},  // ratio 0.3, key 0
            model::Lot{100000, 50000, 0, false, true, false}};      // ratio 0.5, key 0.01
  sim::Plan plan;
  plan.unwind = {10000};
  First f = first_year(h, plan);
  EXPECT_NEAR(f.y.unwound, 10000, 1e-9);
  EXPECT_NEAR(f.y.unwind_gains, 5000, 1e-9);

  // Ceiling "0": taxable income already above the 0% band, nothing unwound;
  // with `nocap` the full amount is.
  h.people[0].wages = 300000;
  h.people[0].retire_age = 70;
  h.advisor.ceiling = "0";
  f = first_year(h, plan);
  EXPECT_EQ(f.y.unwound, 0);
  plan.nocap = true;
  f = first_year(h, plan);
  EXPECT_NEAR(f.y.unwound, 10000, 1e-9);
}

// Harvesting fills the 0% band with long-term gains and raises the bases.
TEST(Year, HarvestFillsTheZeroBand) {
  model::Household h = single(1966);
  h.cash = 1000000;
  h.assume.cash_rate = 0;
  h.assume.yield_ = 0;
  h.lots = {model::Lot{200000, 50000}};
  sim::Plan plan;
  plan.harvest = true;
  const First f = first_year(h, plan);
  // Room: the 0% top 49,450 less the taxable income of 0 before the harvest.
  EXPECT_NEAR(f.y.harvest, 49450, 1e-6);
  EXPECT_NEAR(f.s.lots[0].basis, 50000 + f.y.harvest, 1e-6);
  EXPECT_EQ(f.y.fed, 0);
}

// A run that never ran short scores its value.
TEST(Year, OutcomeWithoutShortfall) {
  model::Household h = couple(1961, 1963);
  h.people[0].pretax = 1000000;
  h.cash = 3000000;
  h.spend_month = 4000;
  const model::Household c = clean(h);
  sim::Sim sim(c);
  const sim::Outcome o = sim.run({}, sim.base_deaths());
  EXPECT_EQ(o.shortfall, 0);
  EXPECT_EQ(o.first_short, 0);
  EXPECT_EQ(o.score, o.value);
  EXPECT_EQ(o.years, sim.years);
}

}  // namespace
