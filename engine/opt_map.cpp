// The next-dollar map: what each further dollar of ordinary income would cost
// in one plan year, and the rate at which a dollar left in pre-tax money is
// taxed later on the same plan.
//
// The year is replayed from its start under the plan with an extra amount of
// ordinary income x (taxed like other income, line 8, and spent, so the
// year's funding is unchanged except for the tax it brings). The cost of x is
// the change in federal tax, state and local tax and net marketplace premium,
// plus the Medicare surcharge two years later when x lifts this year's MAGI
// over a tier line (42 U.S.C. 1395r(i): premiums follow the MAGI of two years
// before). The cost is piecewise linear in x between the lines where a rule
// starts or stops; the map finds those lines and reports each piece as a zone.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "opt.hpp"

namespace opt {

namespace {

using sim::Plan;
using sim::Probe;
using sim::St;

inline double at(const std::vector<double>& v, int t) {
  return t >= 0 && t < int(v.size()) ? v[t] : 0;
}

// Halvings when locating a line, to well under a dollar.
constexpr int kHalvings = 40;
// Extra income mapped beyond the highest line that matters, today's dollars.
constexpr double kMargin = 100000;
// Spacing of the scan for changes of the marginal federal and state rates.
constexpr double kScan = 2000;
// Rates closer than this are one zone.
constexpr double kSameRate = 0.0005;
// The extra pre-tax (or Roth) money the later rate is measured with.
constexpr double kLaterProbe = 10000;

enum class Cliff { None, Medicare, Marketplace, State };

struct Break {
  double x;
  Cliff cliff;
  int tier;  // Medicare: the surcharge tier reached at x + 1
};

struct Cost {
  double fed = 0, state = 0, health = 0;
  double total() const { return fed + state + health; }
};

}  // namespace

json::Node map_answer(const sim::Sim& sim_in, const Plan& plan_in, int year_index, sim::Who who) {
  // The map's trial years run on a copy, so the caller's counter is untouched.
  sim::Sim sim = sim_in;
  Plan plan = plan_in;
  const sim::Deaths d = sim.deaths_for(who);
  const int n = sim.run_years(d);
  const int t = std::clamp(year_index, 0, n - 1);

  // The plan's run, keeping each year's start and probe.
  std::vector<St> starts;
  std::vector<Probe> probes;
  St s = sim.init();
  for (int y = 0; y < n; ++y) {
    starts.push_back(s);
    probes.push_back(sim.step(y, s, plan, d));
  }
  const St end = s;
  const St& S = starts[size_t(t)];
  const double i = sim.idx[size_t(t)];

  // The year's inputs as the plan's run applied them: the draw after its
  // guard and the unwind after its cap.
  double draw = at(plan.draw, t);
  const double inh = at(plan.inh, t);
  double unwind = at(plan.unwind, t);
  const int g = t < int(plan.guard.size()) ? int(std::min<uint32_t>(plan.guard[size_t(t)], 9)) : 0;
  const auto& adv = sim.household.advisor;
  if (!plan.nocap && adv.active && sim.ceiling != 0 && unwind > 0) {
    if (g != 0) draw = sim.guarded_draw(t, S, plan, d, draw, g);
    unwind = probes[size_t(t)].unwound / i;
  } else if (g != 0) {
    St c = S;
    const Probe p = sim.year(t, c, draw, inh, unwind, plan, d);
    const auto [metric, limit] = sim.guard_check(g, t, p);
    if (metric > limit) draw = sim.guarded_draw(t, S, plan, d, draw, g);
  }

  // One trial of the year with x more ordinary income (nominal), spent.
  const double base_income = sim.income_ev[size_t(t)];
  const double base_expense = sim.expense_ev[size_t(t)];
  sim::YearOut yo;
  auto trial = [&](double x, sim::YearOut* out = nullptr) {
    sim.income_ev[size_t(t)] = base_income + x / i;
    sim.expense_ev[size_t(t)] = base_expense + x / i;
    St c = S;
    return sim.year(t, c, draw, inh, unwind, plan, d, out);
  };
  auto cost = [](const Probe& p) { return Cost{p.fed, p.state_local, p.aca_net}; };

  const Probe p0 = trial(0);
  const size_t J = p0.joint ? size_t(law::kJoint) : size_t(law::kSingle);
  const law::Law& law = sim.law_at(t);
  const law::Law& later = sim.law_at(t + 2);

  // How far to map: past the top bracket, the top Medicare line and the
  // marketplace cliff, with a margin.
  double span = kMargin * i;
  span = std::max(span, law.tops[J][5] - p0.ordinary_ti + kMargin * i);
  span = std::max(span, later.irmaa_thr[J][4] - p0.magi + kMargin * i);
  span = std::max(span, 4 * law.fpl[J] - p0.aca_magi + kMargin * i);
  span = std::ceil(span / 1000) * 1000;

  std::vector<Break> breaks{{0, Cliff::None, 0}, {span, Cliff::None, 0}};
  // The largest whole x still on the near side of a line (under(probe) true),
  // when the line lies within the span; the next dollar crosses it.
  auto locate = [&](auto under, Cliff cliff, int tier) {
    if (!under(p0) || under(trial(span))) return;
    double lo = 0, hi = span;
    for (int k = 0; k < kHalvings && hi - lo >= 0.5; ++k) {
      const double mid = 0.5 * (lo + hi);
      if (under(trial(mid))) lo = mid;
      else hi = mid;
    }
    breaks.push_back({std::floor(lo), cliff, tier});
    if (cliff != Cliff::None) breaks.push_back({std::floor(lo) + 1, Cliff::None, 0});
  };
  auto below = [](auto metric, double line) { return [=](const Probe& p) { return metric(p) < line; }; };
  auto upto = [](auto metric, double line) { return [=](const Probe& p) { return metric(p) <= line; }; };
  auto ord = [](const Probe& p) { return p.ordinary_ti; };
  auto ti = [](const Probe& p) { return p.ti; };
  auto agi = [](const Probe& p) { return p.agi; };
  auto magi = [](const Probe& p) { return p.magi; };
  auto aca = [](const Probe& p) { return p.aca_magi; };
  auto prov = [](const Probe& p) { return p.provisional; };
  auto ss85 = [](const Probe& p) { return p.ss_taxable - 0.85 * p.ss_gross; };

  // Federal brackets and the capital-gain bands income stacks under.
  for (size_t k = 0; k < 6; ++k) locate(upto(ord, law.tops[J][k]), Cliff::None, 0);
  locate(upto(ti, law.cg0[J]), Cliff::None, 0);
  locate(upto(ti, law.cg15[J]), Cliff::None, 0);
  // IRC 1411: the 3.8% surtax on MAGI over the threshold.
  locate(upto(magi, law.niit_thr[J]), Cliff::None, 0);
  // The senior deduction shrinks by 6% of MAGI over its line until gone.
  if (law.senior > 0 && p0.senior > 0) {
    locate(upto(agi, law.senior_thr[J]), Cliff::None, 0);
    locate(upto(agi, law.senior_thr[J] + law.senior / 0.06), Cliff::None, 0);
  }
  // IRC 86: benefits become taxable from the base amounts until 85% are.
  if (p0.ss_gross > 0) {
    locate(upto(prov, law.ss_base[J]), Cliff::None, 0);
    locate(upto(prov, law.ss_adj[J]), Cliff::None, 0);
    locate(below(ss85, -1.0), Cliff::None, 0);
  }
  // IRC 36B: no credit below the poverty line; above it the credit phases
  // down with income and ends past 400% of the line.
  if (p0.aca_net > 0 || probes[size_t(t)].aca_net > 0) {
    locate(below(aca, law.fpl[J]), Cliff::Marketplace, 0);
    locate(upto(aca, 4 * law.fpl[J]), Cliff::Marketplace, 0);
  }
  // Medicare surcharge tiers two years on: tiers 1-4 start above their line,
  // the top tier at its line.
  if (t + 2 < n && probes[size_t(t + 2)].medicare_years > 0) {
    for (int k = 0; k < 5; ++k) {
      const double line = later.irmaa_thr[J][size_t(k)];
      if (k < 4) locate(upto(magi, line), Cliff::Medicare, k + 1);
      else locate(below(magi, line), Cliff::Medicare, k + 1);
    }
  }
  // State income cliffs (an exclusion or exemption lost above an income line).
  for (int code = 7; code <= 9; ++code) {
    const double limit = sim.guard_check(code, t, p0).second;
    if (std::isfinite(limit)) locate(upto(agi, limit), Cliff::State, 0);
  }

  // Changes of the marginal federal and state rates the lines above do not
  // name (state brackets above all), found by a scan and then bisection.
  {
    auto rates = [&](double x) {
      trial(x, &yo);
      return std::pair<double, double>{yo.rate, yo.state_rate};
    };
    double a = 0;
    auto ra = rates(a);
    for (double b = kScan * i; a < span; b = std::min(span, b + kScan * i)) {
      const auto rb = rates(b);
      if (rb != ra) {
        double lo = a, hi = b;
        for (int k = 0; k < kHalvings && hi - lo >= 0.5; ++k) {
          const double mid = 0.5 * (lo + hi);
          if (rates(mid) == ra) lo = mid;
          else hi = mid;
        }
        breaks.push_back({std::floor(lo), Cliff::None, 0});
      }
      a = b;
      ra = rb;
      if (b >= span) break;
    }
  }

  // Order the lines; a cliff wins over a plain line at the same dollar.
  std::sort(breaks.begin(), breaks.end(), [](const Break& a, const Break& b) {
    return a.x < b.x || (a.x == b.x && int(a.cliff) > int(b.cliff));
  });
  std::vector<Break> pts;
  for (const Break& b : breaks) {
    if (b.x < 0 || b.x > span) continue;
    if (!pts.empty() && b.x - pts.back().x < 0.5) continue;
    pts.push_back(b);
  }

  // The surcharge reached at Medicare tier k two years on, per year, in
  // dollars of this year.
  const double med_years = t + 2 < n ? probes[size_t(t + 2)].medicare_years : 0;
  const double deflate = t + 2 < int(sim.idx.size()) ? i / sim.idx[size_t(t + 2)] : 1;
  auto surcharge = [&](int k) {
    return 12 * med_years * (later.irmaa_b[size_t(k)] + later.irmaa_d[size_t(k)]) * deflate;
  };
  int tier0 = 0;
  for (int k = 0; k < 5; ++k) {
    const double line = later.irmaa_thr[J][size_t(k)];
    if (k < 4 ? p0.magi > line : p0.magi >= line) tier0 = k + 1;
  }

  // Zones between neighbouring lines. A cliff is the one dollar that crosses
  // it: that dollar costs the jump, on top of the ordinary rates around it.
  struct Zone {
    double start, end;
    Cost a, b;          // same-year cost at the two ends
    Cliff cliff;
    double medicare;    // surcharge two years on, this year's dollars
    const char* kind;
    double fed = 0, state = 0, health = 0, rate = 0;
  };
  std::vector<Probe> at_pts;
  for (const Break& b : pts) at_pts.push_back(trial(b.x));
  auto kind_of = [](const Probe& pa, const Probe& pb, double w) {
    const double fed_rate = (pb.fed - pa.fed) / w;
    if ((pb.ss_taxable - pa.ss_taxable) / w > 0.05 && fed_rate > 0.005)
      return "torpedo";  // each dollar also makes up to 85 cents of benefits taxable
    if ((pb.senior - pa.senior) / w < -0.01) return "senior";  // and takes 6 cents of the senior deduction
    if ((pb.niit - pa.niit) / w > 0.005) return "niit";
    if ((pb.aca_net - pa.aca_net) / w > 0.005) return "marketplace";  // the premium credit shrinks
    if ((pb.cg_rate_tax - pa.cg_rate_tax) / w > 0.01) return "gains";  // gains pushed into a taxed band
    return "bracket";
  };
  std::vector<Zone> zones;
  int tier = tier0;
  for (size_t k = 0; k + 1 < pts.size(); ++k) {
    const double a = pts[k].x, b = pts[k + 1].x;
    Zone z{a, b, cost(at_pts[k]), cost(at_pts[k + 1]), pts[k].cliff, 0, "bracket"};
    // A line this household crosses without a jump is no cliff for it.
    if ((z.cliff == Cliff::Marketplace && std::fabs(z.b.health - z.a.health) < 1) ||
        (z.cliff == Cliff::Medicare && !(pts[k].tier > tier && surcharge(pts[k].tier) > surcharge(tier))) ||
        (z.cliff == Cliff::State && std::fabs(z.b.total() - z.a.total()) < 2))
      z.cliff = Cliff::None;
    if (z.cliff == Cliff::Medicare) {
      if (pts[k].tier > tier) {
        z.medicare = surcharge(pts[k].tier) - surcharge(tier);
        tier = pts[k].tier;
      }
      z.kind = "medicare";
    } else if (z.cliff == Cliff::Marketplace) {
      z.kind = "marketplace_cliff";
    } else if (z.cliff == Cliff::State) {
      z.kind = "state_cliff";
    } else {
      z.kind = kind_of(at_pts[k], at_pts[k + 1], b - a);
    }
    // A sliver narrower than the tax table's steps is read with its
    // neighbour, so the table's $50 stairs do not show as rates.
    const bool sliver = z.cliff == Cliff::None && b - a < 200;
    if (!zones.empty() && zones.back().cliff == Cliff::None && z.cliff == Cliff::None &&
        (sliver || std::string_view(zones.back().kind) == z.kind)) {
      Zone& prev = zones.back();
      const double wp = prev.end - prev.start, w = b - a;
      const double rp = (prev.b.total() - prev.a.total()) / wp, rz = (z.b.total() - z.a.total()) / w;
      if (sliver || std::fabs(rp - rz) < kSameRate) {
        prev.end = b;
        prev.b = z.b;
        continue;
      }
    }
    zones.push_back(z);
  }
  for (size_t k = 0; k < zones.size(); ++k) {
    Zone& z = zones[k];
    const double w = z.end - z.start;
    z.fed = (z.b.fed - z.a.fed) / w;
    z.state = (z.b.state - z.a.state) / w;
    z.health = (z.b.health - z.a.health) / w;
  }
  for (size_t k = 0; k < zones.size(); ++k) {
    Zone& z = zones[k];
    if (z.cliff != Cliff::None) {
      // The ordinary rates of the crossing dollar are those of the next zone;
      // only the marketplace cliff changes this year's cost by a jump.
      const Zone* next = k + 1 < zones.size() ? &zones[k + 1] : nullptr;
      const double jump = z.b.health - z.a.health;
      z.fed = next ? next->fed : 0;
      z.state = next ? next->state : 0;
      z.health = z.cliff == Cliff::Marketplace ? jump : next ? next->health : 0;
    }
    z.rate = z.fed + z.state + z.health + z.medicare / (z.end - z.start);
  }
  sim.income_ev[size_t(t)] = base_income;
  sim.expense_ev[size_t(t)] = base_expense;

  // The later rate: $10,000 more pre-tax money at the start of the next year
  // against the same in Roth money, each run to the end of the plan. What the
  // pre-tax dollars lose relative to the Roth dollars is the tax they meet
  // later (withdrawals, required distributions, surcharges or the heirs).
  double later_rate = std::numeric_limits<double>::quiet_NaN();
  {
    int k = 0;
    const int32_t next_year = sim.start_year + t + 1;
    for (int j = 0; j < sim.people; ++j)
      if (next_year <= d[size_t(j)]) {
        k = j;
        break;
      }
    auto finish = [&](double pre, double roth) {
      St c = t + 1 < n ? starts[size_t(t + 1)] : end;
      const double x = kLaterProbe * sim.idx[size_t(std::min<int>(t + 1, int(sim.idx.size()) - 1))];
      c.pretax[size_t(k)] += pre * x;
      c.roth[size_t(k)] += roth * x;
      for (int y = t + 1; y < n; ++y) sim.step(y, c, plan, d);
      return sim.outcome(c, n).score;
    };
    const double base = finish(0, 0);
    const double gain_pre = finish(1, 0) - base;
    const double gain_roth = finish(0, 1) - base;
    if (gain_roth > 0) later_rate = 1 - gain_pre / gain_roth;
  }

  json::Node out = json::Node::object();
  out.set("year", int(sim.start_year + t));
  out.set("t", t);
  out.set("idx", i);
  out.set("agi", p0.agi);
  out.set("magi", p0.magi);
  out.set("ti", p0.ti);
  out.set("span", span);
  json::Node zs = json::Node::array();
  for (const Zone& z : zones) {
    json::Node o = json::Node::object();
    o.set("start", z.start).set("end", z.end).set("rate", z.rate).set("kind", z.kind);
    o.set("fed", z.fed).set("state", z.state).set("health", z.health).set("medicare", z.medicare);
    zs.push(std::move(o));
  }
  out.set("zones", std::move(zs));
  out.set("now_rate", zones.empty() ? 0.0 : zones.front().rate);
  out.set("later_rate", later_rate);
  return out;
}

}  // namespace opt
