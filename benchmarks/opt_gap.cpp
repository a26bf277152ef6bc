// How far the optimizer's answers are from the best plan known.
//
//   opt_gap                        the gap table: for the three samples and
//                                  the benchmark households (benchmarks/
//                                  households/), the quick, full and deep
//                                  scores, the best known score, full's
//                                  gap in dollars and percent and full's
//                                  time in seconds (threads on every core);
//                                  then full's gaps summed and the largest
//   opt_gap --reference            recomputes the best known scores with the
//                                  reference search and writes them to
//                                  benchmarks/opt_reference.tsv
//   opt_gap --reference-plan FILE.json  the reference search on one
//                                  household file: each start's score, each
//                                  perturbation that gained, then its best
//                                  plan year by year and as a `warm` plan
//   opt_gap --checks               on the samples: full from cold and
//                                  warmed, deep and quick against full, and
//                                  the what-if's inherited moves on full's plan
//   opt_gap --grid                 deep against a brute-force grid on small
//                                  households
//   opt_gap --budgets [YEARS...]   full's gap on each household at several
//                                  budgets (by default 0.9, 1, 1.1 and 1.2
//                                  times full's own, in simulated years),
//                                  then for each budget the scores and the
//                                  gaps summed, and the means over them
//   opt_gap --variants [EFFORT]    full's (or EFFORT's) score on each
//                                  benchmark household and four variants
//                                  of it (spending 10%
//                                  down and up, the inherited balances 15%
//                                  down and up), then their sum: two builds'
//                                  listings compared line by line judge a
//                                  change to the search on 65 households
//                                  without a reference
//   opt_gap FILE.json [EFFORT [WORKERS [INDEX OF]]]  search one household
//                                  file (or one part of its starts), print
//                                  the figures; with OPT_PLAN=1 in the
//                                  environment, its plan too
//
// The reference search (see `reference_search`) has its own, longer list of
// starts and an iterated local search from the best of them, and spends far
// more than "deep". The best known score of a household is the
// highest of the cached reference score and the three answers' own scores, so
// a gap is never hidden by a stale or weaker reference.
#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model.hpp"
#include "opt.hpp"
#include "report.hpp"
#include "sim.hpp"

namespace {

model::Person person(int32_t birth_year, double live_to, double pretax, double pia, double ss_now) {
  model::Person p;
  p.birth_year = birth_year;
  p.birth_month = 6;
  p.live_to = live_to;
  p.pretax = pretax;
  p.pia = pia;
  p.ss_now = ss_now;
  return p;
}

model::Inherited account(double balance, int32_t death_year, bool after_rbd) {
  model::Inherited a;
  a.balance = balance;
  a.death_year = death_year;
  a.after_rbd = after_rbd;
  return a;
}

struct Case {
  const char* name;
  model::Household h;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  {
    // A retiree of 70 with benefits, three plan years, a mid-sized inherited IRA.
    model::Household h;
    h.married = false;
    h.state = "FL";
    h.people = {person(1956, 72, 250000, 2600, 2600)};
    h.spend_month = 4500;
    h.cash = 30000;
    h.inherited = {account(250000, 2021, true)};
    out.push_back({"single FL, 3 years, RMD heir", h});
  }
  {
    // A 60-year-old on the marketplace, four plan years, a large inherited IRA.
    model::Household h;
    h.married = false;
    h.state = "CA";
    h.people = {person(1966, 63, 150000, 2200, 0)};
    h.people[0].claim = 804;
    h.spend_month = 5000;
    h.cash = 80000;
    h.inherited = {account(600000, 2024, false)};
    out.push_back({"single CA, 4 years, marketplace", h});
  }
  {
    // A couple in their late sixties, five plan years.
    model::Household h;
    h.married = true;
    h.state = "NY";
    h.people = {person(1958, 72, 700000, 3200, 3200), person(1960, 70, 200000, 1700, 1700)};
    h.spend_month = 9000;
    h.cash = 50000;
    h.taxable = 150000;
    h.inherited = {account(450000, 2020, true)};
    out.push_back({"couple NY, 5 years, brokerage", h});
  }
  {
    // A couple at 66 and 64, four plan years, the senior deduction and the
    // Medicare lines in play.
    model::Household h;
    h.married = true;
    h.state = "PA";
    h.people = {person(1960, 69, 900000, 3400, 3400), person(1962, 67, 0, 1500, 1500)};
    h.spend_month = 8000;
    h.cash = 40000;
    h.inherited = {account(350000, 2023, false)};
    out.push_back({"couple PA, 4 years, Medicare lines", h});
  }
  for (auto& c : out) model::sanitize(c.h);
  return out;
}

double score_of(sim::Sim& s, const std::vector<sim::Scenario>& sc, const sim::Plan& p) {
  double total = 0;
  for (const auto& x : sc) total += x.weight * s.run(p, x.deaths).score;
  return total;
}

// Brute force: each year's draw and inherited withdrawal over a few values
// spread evenly from 0 to the household's starting balances, every
// combination of every year.
void gap_table() {
  std::printf("%-38s %5s %14s %14s %10s %12s %12s\n", "household", "years", "deep score", "grid best",
              "gap $", "deep years", "grid runs");
  for (const Case& c : cases()) {
    sim::Sim s(c.h);
    const auto eff = opt::plan_effort("deep");
    const opt::Result r = opt::optimize(s, nullptr, eff.budget, eff.iterations);
    const uint64_t deep_steps = s.steps;
    const auto sc = s.scenarios();
    const int n = s.run_years(s.base_deaths());
    // Levels per lever and year, so the grid stays near a million runs.
    const int kDraw = n <= 3 ? 9 : n == 4 ? 6 : 4, kInh = kDraw;
    double pre = 0;
    for (const auto& p : c.h.people) pre += p.pretax;
    const double inh = c.h.inherited.empty() ? 0 : c.h.inherited[0].balance;
    // Levels: evenly spaced up to the whole starting balance.
    std::vector<double> dl, il;
    for (int k = 0; k < kDraw; ++k) dl.push_back(pre * k / (kDraw - 1));
    for (int k = 0; k < kInh; ++k) il.push_back(inh * k / (kInh - 1));
    sim::Plan p = r.plan;
    std::fill(p.guard.begin(), p.guard.end(), 0u);
    double best = -1e300;
    uint64_t runs = 0;
    std::vector<int> di(size_t(n), 0), ii(size_t(n), 0);
    for (;;) {
      for (int t = 0; t < n; ++t) {
        p.draw[size_t(t)] = dl[size_t(di[size_t(t)])];
        p.inh[size_t(t)] = il[size_t(ii[size_t(t)])];
      }
      const double v = score_of(s, sc, p);
      ++runs;
      if (v > best) best = v;
      // Next combination (odometer over years x levers).
      int t = 0;
      for (; t < 2 * n; ++t) {
        int& d = t < n ? di[size_t(t)] : ii[size_t(t - n)];
        const int lim = t < n ? kDraw : kInh;
        if (++d < lim) break;
        d = 0;
      }
      if (t == 2 * n) break;
    }
    std::printf("%-38s %5d %14.0f %14.0f %10.0f %12llu %12llu\n", c.name, n, r.score, best, best - r.score,
                (unsigned long long)deep_steps, (unsigned long long)runs);
    std::fflush(stdout);
  }
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A household file as the planner reads it: parsed, then cleaned.
model::Household read_household(const std::string& path) {
  model::Household h = model::household_from_json(read_text(path));
  model::sanitize(h);
  return h;
}

struct Bench {
  std::string name;
  model::Household h;
};

// The three samples, then the benchmark households in name order.
std::vector<Bench> benches() {
  std::vector<Bench> out;
  const std::string root = TENROW_SOURCE_DIR;
  for (const char* s : {"david", "maria", "priya"}) {
    out.push_back({std::string(s) + " (sample)", read_household(root + "/tests/samples/" + s + ".json")});
  }
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(root + "/benchmarks/households"))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) out.push_back({f.stem().string(), read_household(f.string())});
  return out;
}

const std::string kReferenceFile = std::string(TENROW_SOURCE_DIR) + "/benchmarks/opt_reference.tsv";

std::map<std::string, double> read_reference() {
  std::map<std::string, double> out;
  std::istringstream in(read_text(kReferenceFile));
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
    out[line.substr(0, tab)] = std::stod(line.substr(tab + 1));
  }
  return out;
}

double effort_score(const model::Household& h, const opt::Effort& e, double* seconds = nullptr,
                    uint64_t* years = nullptr) {
  sim::Sim s(h);
  const auto t0 = std::chrono::steady_clock::now();
  const double score = opt::optimize(s, nullptr, e).score;
  if (years) *years += s.steps;
  if (seconds) *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return score;
}

// One row of the table: the three answers' scores against the best known.
// Returns full's gap.
double row(const Bench& b, double q, double f, double d, double known, bool have_ref, double full_s) {
  const double best = std::max({q, f, d, known});
  const double gap = best - f;
  std::printf("%-28s %13.0f %13.0f %13.0f %13.0f %9.0f %6.2f%% %7.2f%s%s\n", b.name.c_str(), q, f, d, best, gap,
              100 * gap / best, full_s, have_ref ? "" : " (no reference)", gap > 25 ? " over $25" : "");
  std::fflush(stdout);
  return gap;
}

void header() {
  std::printf("%-28s %13s %13s %13s %13s %9s %7s %7s\n", "household", "quick", "full", "deep", "best known",
              "full gap", "%", "full s");
}

// The reference search: independent of the efforts' own start list and
// budgets. Starts: the four standard plans, each with the inherited money as
// the standard plan leaves it, in equal parts, all at the deadline, and all
// in one year (for every year of the window), and without own-account draws;
// each searched with kRefStart simulated years (the search and the final
// polish). Then an iterated local search from the best few: the winner
// perturbed (amounts moved between far years, a draw raised or cut, the
// claims or switches changed) by a fixed-seed generator and searched again
// with kRefRound years, kept when it scores higher. Deterministic, but no
// part of the product.
constexpr uint64_t kRefStart = 1'500'000;
constexpr uint64_t kRefRound = 1'000'000;
constexpr int kRefRounds = 20;
constexpr size_t kRefBest = 3;
// The perturbations' seed: household k of the table uses kRefSeed + k, a
// single file kRefSeed, so a file's best plan may score a little apart from
// its table row.
constexpr uint64_t kRefSeed = 0x7e5e;

struct Lcg {
  uint64_t x;
  uint64_t next() {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    return x >> 33;
  }
  double unit() { return double(next() % 1000000) / 1e6; }
  int below(int n) { return n > 0 ? int(next() % uint64_t(n)) : 0; }
};

// `trace`: prints each start's searched score and each perturbation that
// gained, to see which starts and moves the best plans come from.
double reference_search(const model::Household& h, uint64_t seed, sim::Plan* best_plan = nullptr,
                        bool trace = false) {
  sim::Sim base(h);
  opt::Opt o(base, std::numeric_limits<uint64_t>::max());
  const auto claims = o.default_claims();
  std::vector<sim::Plan> starts;
  const sim::St s0 = base.init();
  const bool inherited = !h.inherited.empty();
  int window = 10;
  for (const auto& a : h.inherited) window = std::max(window, int(a.death_year + 10 - base.start_year + 1));
  window = std::min(window, o.horizon());
  for (auto [rule, level] : {std::pair{0, 1}, {1, 1}, {1, 2}, {1, 3}, {2, 2}}) {
    sim::Plan p = o.baseline(rule, level, claims);
    o.to_horizon(p, false);
    starts.push_back(p);
    if (!inherited) continue;
    sim::Plan e = sim::equal_parts(p, base);
    o.to_horizon(e, false);
    starts.push_back(e);
    sim::Plan z = p;
    std::fill(z.inh.begin(), z.inh.end(), 0.0);
    starts.push_back(z);
    if (rule == 0) {
      sim::Plan nd = e;
      std::fill(nd.draw.begin(), nd.draw.end(), 0.0);
      std::fill(nd.guard.begin(), nd.guard.end(), 0u);
      starts.push_back(nd);
    }
    if (rule == 1 && level == 2) {
      for (int y = 0; y < window; ++y) {
        sim::Plan one = p;
        std::fill(one.inh.begin(), one.inh.end(), 0.0);
        one.inh[size_t(y)] = o.cap_of(0, s0, opt::Coord::Inh);
        starts.push_back(one);
      }
    }
  }
  struct Found {
    sim::Plan plan;
    double score;
  };
  std::vector<Found> found(starts.size());
  for (size_t k = 0; k < starts.size(); ++k) {
    sim::Sim local = base;
    local.steps = 0;
    opt::Opt lo(local, kRefStart);
    sim::Plan p = starts[k];
    const double sc = lo.search_start(p, 60);
    if (trace) std::printf("start %2zu: %.0f\n", k, sc);
    found[k] = {std::move(p), sc};
  }
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.score > b.score; });
  found.resize(std::min(found.size(), kRefBest));
  Lcg rng{seed};
  for (int r = 0; r < kRefRounds; ++r) {
    Found& f = found[size_t(r) % found.size()];
    sim::Plan q = f.plan;
    const int n = std::min(window, int(q.inh.size()));
    const int moves = 1 + rng.below(3);
    for (int m = 0; m < moves; ++m) {
      const int kind = rng.below(4);
      const int a = rng.below(n), b = rng.below(n);
      const double frac = 0.25 + 0.75 * rng.unit();
      if (kind == 0 && inherited) {
        const double x = q.inh[size_t(a)] * frac;
        q.inh[size_t(a)] -= x;
        q.inh[size_t(b)] += x;
      } else if (kind == 1) {
        const double x = q.draw[size_t(a)] * frac;
        q.draw[size_t(a)] -= x;
        q.draw[size_t(b)] += x;
      } else if (kind == 2) {
        q.draw[size_t(a)] = std::max(0.0, q.draw[size_t(a)] + (rng.unit() - 0.5) * 200000);
        if (inherited) q.inh[size_t(b)] = std::max(0.0, q.inh[size_t(b)] + (rng.unit() - 0.5) * 200000);
      } else {
        const auto c0 = o.claim_options(0), c1 = o.claim_options(1);
        q.claim[0] = c0[size_t(rng.below(int(c0.size())))];
        if (base.people >= 2) q.claim[1] = c1[size_t(rng.below(int(c1.size())))];
        q.keep = 0.2 * rng.below(6);
        q.harvest = rng.below(2) == 1;
      }
    }
    sim::Sim local = base;
    local.steps = 0;
    opt::Opt lo(local, kRefRound);
    const double sc = lo.search_start(q, 60);
    if (trace && opt::better(sc, f.score))
      std::printf("round %2d on the best %zu: %.0f to %.0f\n", r, size_t(r) % found.size() + 1, f.score, sc);
    if (opt::better(sc, f.score)) f = {std::move(q), sc};
  }
  double best = -1e300;
  for (const Found& f : found) {
    const double sc = o.score(f.plan);
    if (sc > best) {
      best = sc;
      if (best_plan) *best_plan = f.plan;
    }
  }
  return best;
}

// Recomputes the reference scores, two households at a time.
void reference() {
  const std::vector<Bench> bs = benches();
  std::vector<double> ref(bs.size(), 0);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < bs.size();) {
      ref[k] = reference_search(bs[k].h, kRefSeed + k);
      std::fprintf(stderr, "%s %.0f\n", bs[k].name.c_str(), ref[k]);
    }
  };
  std::thread other(work);
  work();
  other.join();
  std::ofstream out(kReferenceFile, std::ios::binary);
  out << "# Best known score per household: `build/native/bin/opt_gap --reference` (the reference search).\n"
         "# Recompute it whenever the model's answers change.\n";
  for (size_t k = 0; k < bs.size(); ++k) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", ref[k]);
    out << bs[k].name << '\t' << buf << '\n';
  }
}

void table() {
  const auto ref = read_reference();
  header();
  // The summed gap of every row and the largest: the figures a change to the
  // search is judged by.
  double sum = 0, worst = 0;
  int households = 0;
  uint64_t years = 0;  // full's simulated years, summed
  for (const Bench& b : benches()) {
    const auto it = ref.find(b.name);
    double full_s = 0;
    const double q = effort_score(b.h, opt::plan_effort("quick"));
    const double f = effort_score(b.h, opt::plan_effort("full"), &full_s, &years);
    const double gap = row(b, q, f, effort_score(b.h, opt::plan_effort("deep")), it == ref.end() ? 0 : it->second,
                           it != ref.end(), full_s);
    sum += gap;
    worst = std::max(worst, gap);
    ++households;
  }
  std::printf("%d households: full's gaps sum to %.0f, the largest %.0f; full simulated %llu years\n", households, sum,
              worst, (unsigned long long)years);
}

// The answers' consistency on the samples: full from cold and full warmed
// with everything in the first year, with the cold plan's draws at 0 and with
// the quick plan, all within $1; deep at least full; quick within 0.5% of
// full. Then the what-if on full's plan: the inherited withdrawal 20,000 up
// and down in each of the first three years gains at most $25.
int checks() {
  int failed = 0;
  auto verdict = [&](bool ok) {
    if (!ok) ++failed;
    return ok ? "ok" : "FAILS";
  };
  std::printf("%-16s %13s %13s %13s %13s %9s %6s %13s %6s %13s %6s\n", "sample", "full cold", "warm first yr",
              "warm no draws", "warm quick", "spread", "", "deep - full", "", "quick/full-1", "");
  std::vector<std::pair<std::string, sim::Plan>> fulls;
  for (const Bench& b : benches()) {
    if (b.name.find("(sample)") == std::string::npos) continue;
    auto run = [&](const char* effort, const sim::Plan* warm) {
      sim::Sim s(b.h);
      return opt::optimize(s, warm, opt::plan_effort(effort));
    };
    const opt::Result cold = run("full", nullptr);
    const opt::Result quick = run("quick", nullptr);
    const opt::Result deep = run("deep", nullptr);
    sim::Plan first = cold.plan;
    {
      sim::Sim s(b.h);
      opt::Opt o(s, 0);
      o.to_horizon(first, false);
      std::fill(first.inh.begin(), first.inh.end(), 0.0);
      if (!b.h.inherited.empty()) first.inh[0] = o.cap_of(0, s.init(), opt::Coord::Inh);
    }
    sim::Plan nodraw = cold.plan;
    std::fill(nodraw.draw.begin(), nodraw.draw.end(), 0.0);
    std::fill(nodraw.guard.begin(), nodraw.guard.end(), 0u);
    const double a = run("full", &first).score, bw = run("full", &nodraw).score, c = run("full", &quick.plan).score;
    const double hi = std::max({cold.score, a, bw, c}), lo = std::min({cold.score, a, bw, c});
    const double rel = quick.score / cold.score - 1;
    std::printf("%-16s %13.0f %13.0f %13.0f %13.0f %9.2f %6s %13.0f %6s %12.2f%% %6s\n", b.name.c_str(), cold.score, a,
                bw, c, hi - lo, verdict(hi - lo <= 1), deep.score - cold.score, verdict(deep.score >= cold.score - 0.5),
                100 * rel, verdict(rel >= -0.005));
    fulls.push_back({b.name, cold.plan});
  }
  std::printf("\n%-16s %6s %10s %10s %6s\n", "sample", "year", "+20,000", "-20,000", "");
  size_t i = 0;
  for (const Bench& b : benches()) {
    if (b.name.find("(sample)") == std::string::npos) continue;
    const sim::Plan& plan = fulls[i++].second;
    const sim::Sim s(b.h);
    for (int k = 0; k < 3; ++k) {
      const int32_t year = s.start_year + k;
      const double up = report::what_if(b.h, &plan, year, 20000, "inh").value_change;
      const double down = report::what_if(b.h, &plan, year, -20000, "inh").value_change;
      std::printf("%-16s %6d %10.0f %10.0f %6s\n", b.name.c_str(), int(year), up, down,
                  verdict(up <= 25 && down <= 25));
      std::fflush(stdout);
    }
  }
  return failed;
}

// A plan year by year on the base scenario: the levers, then what the year
// withdrew, its income measures and what it paid, in today's dollars; then
// the whole plan as JSON, to send back as a request's `warm` or `plan`.
void print_plan(sim::Sim& s, const sim::Plan& plan) {
  std::vector<sim::YearOut> ys;
  s.run(plan, s.base_deaths(), &ys);
  std::printf("claims %u %u keep %.2f harvest %d\n", plan.claim[0], plan.claim[1], plan.keep, int(plan.harvest));
  for (size_t t = 0; t < ys.size() && t < 16; ++t)
    std::printf("%d draw %9.0f g%u inh %9.0f | withdraw %9.0f inherited %9.0f magi %9.0f aca_magi %9.0f aca %7.0f-%7.0f irmaa %6.0f fed %8.0f\n",
                ys[t].year, plan.draw[t], plan.guard[t], plan.inh[t], ys[t].withdraw / ys[t].idx,
                ys[t].inherited / ys[t].idx, ys[t].magi / ys[t].idx, ys[t].aca_magi / ys[t].idx,
                ys[t].aca_premium / ys[t].idx, ys[t].aca_credit / ys[t].idx, ys[t].irmaa / ys[t].idx, ys[t].fed / ys[t].idx);
  std::printf("%s\n", sim::plan_json(plan).dump().c_str());
}

void time_file(const std::string& path, const std::string& effort, unsigned workers, opt::Part part) {
  const model::Household h = read_household(path);
  sim::Sim s(h);
  const auto eff = opt::plan_effort(effort);
  const auto t0 = std::chrono::steady_clock::now();
  const opt::Result r = opt::optimize(s, nullptr, eff, part, workers);
  const auto t1 = std::chrono::steady_clock::now();
  const double sec = std::chrono::duration<double>(t1 - t0).count();
  std::printf("%s %s: score %.4f (start %d of %d), %llu simulated years in %.3f s, %.0f years/s\n", path.c_str(),
              effort.c_str(), r.score, r.start, r.starts, (unsigned long long)s.steps, sec, double(s.steps) / sec);
  if (std::getenv("OPT_PLAN")) print_plan(s, r.plan);
}

// Full's scores summed over the benchmark households and variants of each
// (spending and inherited balances moved up and down), to compare two
// searches household by household without a reference.
void variants(const char* effort) {
  double total = 0;
  for (const Bench& b : benches()) {
    for (int v = 0; v < 5; ++v) {
      model::Household h = b.h;
      if (v == 1 || v == 2) h.spend_month *= v == 1 ? 0.9 : 1.1;
      if (v == 3 || v == 4)
        for (auto& a : h.inherited) a.balance *= v == 3 ? 0.85 : 1.15;
      model::sanitize(h);
      const double f = effort_score(h, opt::plan_effort(effort));
      total += f;
      std::printf("%s/%d %.1f\n", b.name.c_str(), v, f);
      std::fflush(stdout);
    }
  }
  std::printf("total %.1f\n", total);
}

// Full's gap on each benchmark household at several budgets around its own
// (simulated years; the rest of the effort as full's). The gaps summed move
// by $10,000 and more with a budget 10% up or down, as they do with any small
// change to the search, so a change is better judged on the means over the
// budgets than on the table's one budget. The best known score of a household
// is the highest of the reference's and every budget's, so it moves with the
// build's own answers: two builds compare on the scores summed.
void budgets(std::vector<uint64_t> list) {
  if (list.empty()) {
    const uint64_t own = opt::plan_effort("full").budget;
    for (uint64_t tenths : {9, 10, 11, 12}) list.push_back(own / 10 * tenths);
  }
  const auto ref = read_reference();
  std::printf("%-28s", "full's gap at budget");
  for (uint64_t b : list) std::printf(" %11.2fM", double(b) / 1e6);
  std::printf("\n");
  std::vector<double> sums(list.size(), 0), totals(list.size(), 0);
  for (const Bench& b : benches()) {
    std::vector<double> f(list.size());
    const auto it = ref.find(b.name);
    double best = it == ref.end() ? -1e300 : it->second;
    for (size_t k = 0; k < list.size(); ++k) {
      opt::Effort e = opt::plan_effort("full");
      e.budget = list[k];
      f[k] = effort_score(b.h, e);
      totals[k] += f[k];
      best = std::max(best, f[k]);
    }
    std::printf("%-28s", b.name.c_str());
    for (size_t k = 0; k < list.size(); ++k) {
      std::printf(" %12.0f", best - f[k]);
      sums[k] += best - f[k];
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  // A row of figures, one per budget; returns their mean.
  auto summed = [](const char* label, const std::vector<double>& xs) {
    double mean = 0;
    std::printf("%-28s", label);
    for (double x : xs) {
      std::printf(" %12.0f", x);
      mean += x / double(xs.size());
    }
    std::printf("\n");
    return mean;
  };
  const double mean_score = summed("scores summed", totals);
  const double mean_gap = summed("gaps summed", sums);
  std::printf("means over the budgets: scores summed %.0f, gaps summed %.0f\n", mean_score, mean_gap);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--budgets") == 0) {
    std::vector<uint64_t> list;
    for (int k = 2; k < argc; ++k) {
      char* end = nullptr;
      const unsigned long long b = std::strtoull(argv[k], &end, 10);
      if (end == argv[k] || *end != '\0' || b == 0) {
        std::fprintf(stderr, "opt_gap --budgets: not a number of simulated years: %s\n", argv[k]);
        return 2;
      }
      list.push_back(b);
    }
    budgets(list);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--variants") == 0) {
    variants(argc > 2 ? argv[2] : "full");
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--reference") == 0) {
    reference();
    return 0;
  }
  if (argc > 2 && std::strcmp(argv[1], "--reference-plan") == 0) {
    // The reference search on one household file, with its best plan.
    const model::Household h = read_household(argv[2]);
    sim::Plan plan;
    const double sc = reference_search(h, kRefSeed, &plan, true);
    std::printf("%s reference: score %.4f\n", argv[2], sc);
    sim::Sim s(h);
    print_plan(s, plan);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--checks") == 0) return checks() == 0 ? 0 : 1;
  if (argc > 1 && std::strcmp(argv[1], "--grid") == 0) {
    gap_table();
    return 0;
  }
  if (argc > 1) {
    opt::Part part;
    if (argc > 5) part = {std::stoi(argv[4]), std::stoi(argv[5])};
    time_file(argv[1], argc > 2 ? argv[2] : "full", argc > 3 ? unsigned(std::stoul(argv[3])) : 0, part);
    return 0;
  }
  table();
  return 0;
}
