// The plan optimizer: standard plans, seeds, the claim and switch searches,
// the year-by-year sweep with its candidates, and the final rounding.
#include "opt.hpp"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <limits>
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#include <thread>
#endif

namespace opt {


namespace {

using sim::Plan;
using sim::Probe;
using sim::St;

// max(x, 0) with a non-number counting as 0.
inline double pos(double x) { return x > 0 ? x : 0; }
inline double at(const std::vector<double>& v, int t) {
  return t >= 0 && t < int(v.size()) ? v[t] : 0;
}
inline double clampd(double x, double lo, double hi) { return x > lo ? (x < hi ? x : hi) : lo; }

// The labels of the four standard plans, in the order they are returned.
struct Standard {
  const char* key;
  const char* name;
  int rule, level;
};
constexpr Standard kStandard[4] = {
    {"nothing", "Required withdrawals only", 0, 1},
    {"fill12", "Fill the 12% bracket", 1, 1},
    {"fill22", "Fill the 22% bracket", 1, 2},
    {"fill24", "Fill the 24% bracket", 1, 3},
};

// Fixed moves of the sweep, today's dollars: single-year steps, then moves of
// money between a year and the next.
constexpr double kSteps[3] = {8000, 3000, 1000};
constexpr double kShifts[3] = {40000, 15000, 5000};
// A dollar moved to the next year comes back grown by about a year's return.
constexpr double kCarry = 1.06;

// Candidate grid: every $10,000 up to $390,000, $400,000, then steps of 25%.
constexpr double kGridStep = 10000;
constexpr double kGridFine = 390000;
constexpr double kGridMid = 400000;
constexpr double kGridWide = 450000;
constexpr double kGridGrowth = 1.25;

// Halvings of the bisections: the standard plans' bracket fills and the
// candidates' income lines. Both stop once the interval is under a dollar.
constexpr int kBaselineHalvings = 40;
constexpr int kLineHalvings = 14;

// The Social Security claiming window (42 U.S.C. 402(q), 402(w)): 62 to 70.
constexpr uint32_t kClaimFirst = 744;
constexpr uint32_t kClaimLast = 840;

// Sweeps per refinement of later years.
constexpr int kRefineRounds = 30;

// The larger moves: the nearest lines a year crosses that a two-lever cut
// tries to get under; the shares of a year's amount moved to another year;
// the smallest transfer worth a trial (today's dollars).
constexpr int kCliffLines = 3;
// A sweep gaining no more than this turns to the larger moves.
constexpr double kSweepGain = 20;
constexpr int kLineSweeps = 3;
constexpr double kFractions[3] = {1.0, 0.5, 0.25};
constexpr double kMinTransfer = 500;

// Outer choices: rounds of claiming ages and switches, and how many of the
// most promising choices get their draws re-swept each round.
constexpr int kOuterRounds = 3;
constexpr size_t kOuterTries = 3;
// A lean search's: one round, the two most promising re-swept. Over the
// thirteen benchmark households full's plans were the same to the dollar as
// with three rounds of three, in 5% fewer simulated years; one try a round
// left $7,000 more below the best known plans.
constexpr int kLeanOuterRounds = 1;
constexpr size_t kLeanOuterTries = 2;

// The final polish: the sizes of its moves (today's dollars), its rounds, and
// the what-if's move of a year's inherited withdrawal.
constexpr double kPolishSizes[4] = {50000, 20000, 5000, 1000};
constexpr int kPolishRounds = 4;
constexpr double kWhatIfMove = 20000;
// The jumps of a lean search that settled before its budget (see
// Opt::kicks): a year's own-account draw of at least this much is moved.
constexpr double kKickFloor = 1000;
// The share of each start's budget full's and deep's searches spend before
// the polish (see plan_effort; quick keeps kSearchShare).
constexpr double kFullSearchShare = 0.9;
// How many of the starts are continued after their first searches, and the
// share of a start's equal budget its first search spends (see plan_effort).
constexpr int kContinued = 2;
constexpr double kFirstShare = 0.5;
// Full's and deep's: four continued, and the first share that leaves each
// start's first search and each continued start's further search what they
// had with two (see plan_effort).
constexpr int kFullContinued = 4;
constexpr double kFullFirstShare = 1.0 / 3;
// Full's and deep's further search of each continued start's own line cut
// (see plan_effort).
constexpr uint64_t kRecut = 150'000;
// Full's and deep's third round: each of its searches' years (see
// plan_effort).
constexpr uint64_t kThird = 80'000;
// Quick's sweeps of the years after the inherited window, after each start's
// first search and after each continued start's further search (with a
// polish), in simulated years (see plan_effort).
constexpr uint64_t kTailFirst = 30'000;
constexpr uint64_t kTailFurther = 40'000;
// Full's and deep's: after each of the third round's searches, with a polish.
constexpr uint64_t kTailThird = 40'000;
// The most a line cut may cost before its re-search (see Opt::line_cut).
constexpr double kCutCost = 0.01;

// The brokerage switch `keep`: lots sold first when their gain ratio is at
// most this.
constexpr double kKeeps[6] = {1.0, 0.8, 0.6, 0.4, 0.2, 0.0};

// The settings of the brokerage switches other than (keep, harvest), in the
// order every search tries them: each of `kKeeps`, without the harvest first.
struct Switches {
  double keep;
  bool harvest;
};
struct OtherSwitches {
  std::array<Switches, 12> at{};
  size_t n = 0;
  const Switches* begin() const { return at.data(); }
  const Switches* end() const { return at.data() + n; }
};
OtherSwitches other_switches(double keep0, bool harvest0) {
  OtherSwitches o;
  for (double keep : kKeeps)
    for (bool harvest : {false, true})
      if (keep != keep0 || harvest != harvest0) o.at[o.n++] = {keep, harvest};
  return o;
}

// The income measures the candidates' lines are drawn on.
enum class Metric { OrdinaryTi, Ti, Magi, Agi, AcaMagi, Provisional, Ss85 };

double metric_of(Metric m, const Probe& p) {
  switch (m) {
    case Metric::OrdinaryTi: return p.ordinary_ti;
    case Metric::Ti: return p.ti;
    case Metric::Magi: return p.magi;
    case Metric::Agi: return p.agi;
    case Metric::AcaMagi: return p.aca_magi;
    case Metric::Provisional: return p.provisional;
    // Below -1 while benefits are not yet 85% taxable (IRC 86(a)(2)).
    case Metric::Ss85: return p.ss_taxable - 0.85 * p.ss_gross;
  }
  return 0;
}

struct Line {
  Metric metric;
  double line;
  uint32_t guard;
};

constexpr int kMaxLines = 32;

// The income lines of year t (this year's law; Medicare's from two years
// ahead, whose premiums this year's MAGI sets), joint or single as the probe
// says, each with the draw guard that holds a year under it.
int year_lines(const sim::Sim& sim, int t, const Probe& first, Line* lines) {
  const size_t J = first.joint ? size_t(law::kJoint) : size_t(law::kSingle);
  const law::Law& law = sim.law_at(t);
  const law::Law& later = sim.law_at(t + 2);
  int nl = 0;
  for (int k = 0; k < 6; ++k) lines[nl++] = {Metric::OrdinaryTi, law.tops[J][size_t(k)], 0};
  lines[nl++] = {Metric::Ti, law.cg0[J], 0};
  lines[nl++] = {Metric::Ti, law.cg15[J], 0};
  for (int k = 0; k < 5; ++k) lines[nl++] = {Metric::Magi, later.irmaa_thr[J][size_t(k)], uint32_t(k + 1)};
  lines[nl++] = {Metric::Magi, law.niit_thr[J], 0};
  if (law.senior > 0) {
    lines[nl++] = {Metric::Agi, law.senior_thr[J], 0};
    lines[nl++] = {Metric::Agi, law.senior_thr[J] + law.senior / 0.06, 0};
  }
  // The premium credit ends at 400% of the poverty line (IRC 36B(c)(1)(A)).
  if (first.aca_net > 0) lines[nl++] = {Metric::AcaMagi, 4 * law.fpl[J], 6};
  if (first.ss_gross > 0) {
    lines[nl++] = {Metric::Provisional, law.ss_base[J], 0};
    lines[nl++] = {Metric::Provisional, law.ss_adj[J], 0};
    lines[nl++] = {Metric::Ss85, -1, 0};
  }
  for (uint32_t code = 7; code <= 9; ++code) {
    const double limit = sim.guard_check(int(code), t, first).second;
    if (std::isfinite(limit)) lines[nl++] = {Metric::Agi, limit, code};
  }
  return nl;
}

// The highest x of [lo, hi] found with `below(x)` (`below(lo)` taken as
// true): halvings until the interval is under a dollar, at most kLineHalvings.
template <class Below>
double last_below(double lo, double hi, Below&& below) {
  for (int h = 0; h < kLineHalvings && hi - lo >= 1; ++h) {
    const double mid = 0.5 * (lo + hi);
    if (below(mid)) lo = mid;
    else hi = mid;
  }
  return lo;
}

// Year t as the plan's draw, withdrawal and unwind make it from the
// year-start state s (before any guard holds the draw), and the year's lines
// its income is at or over, in year_lines's order; returns how many.
int crossed_lines(sim::Sim& sim, int t, const St& s, const Plan& plan, const sim::Deaths& d, Probe& P,
                  Line* out) {
  const size_t T = size_t(t);
  St w = s;
  P = sim.year(t, w, plan.draw[T], plan.inh[T], plan.unwind[T], plan, d);
  Line lines[kMaxLines];
  const int nl = year_lines(sim, t, P, lines);
  int n = 0;
  for (int k = 0; k < nl; ++k)
    if (metric_of(lines[k].metric, P) >= lines[k].line) out[n++] = lines[k];
  return n;
}

// Non-numbers, negatives and unknown guard codes in a plan that came from
// outside (the warm start) read as nothing.
void clean_list(std::vector<double>& v) {
  for (double& x : v)
    if (!(x > 0) || !std::isfinite(x)) x = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Effort

Effort plan_effort(std::string_view effort) {
  // The budgets count every simulated year, a guarded year's search
  // included (four or five years each). Full's 1.75 million left the
  // thirteen benchmark households $44k below the best known plans of the
  // time, summed, where the halving guard's 2.6 million counted years left
  // $68k, in about nine tenths of the time; 1.5 million left $72k.
  // Quick searches its fixed starts in two rounds as full does (a warm plan,
  // its one start then, in one): over the 65 households of full's figures
  // below its plans scored $280k more summed, 51 better and 14 worse (a
  // first share of 0.35: $226k; 0.65: $251k, 60 better and 5 worse).
  // Quick searches the extra starts too (see extra_starts and full's figures
  // below): over the 65 households the first two raised its plans $173k
  // summed (10 better, 4 worse) and the two more $20k (7 better, 6 worse),
  // and on the page its first round still waits for one start's search
  // wherever there is a processor for each.
  // And it continues four starts as full does (the best and the line cuts),
  // each with the share two had: +$61k summed (20 better, none worse), the
  // two more side by side with the first two on the page's other lanes, so
  // the quick answer comes as soon as before wherever there are four
  // processors.
  // Each of quick's searches in rounds then sweeps the years after the
  // inherited window on their own (`Opt::tail_sweeps`): each start's first
  // search with up to kTailFirst years more, each continued start's further
  // search with kTailFurther years more, then a polish. Quick's few sweeps
  // spend its budget mostly on the window's years, where a candidate costs
  // the most years to score, and leave the own-account draws of the later
  // years (Social Security, the Medicare tiers and the state's lines) where
  // the start put them. Over the 65 households its plans scored $243k more
  // summed (50 better, 13 worse), and the samples' quick plans came within
  // 0.31% to 0.43% of full's, from 1.2%. The first searches' sweeps alone:
  // +$125k (37 better, 25 worse); the further searches' alone: +$202k (62
  // better, none worse), but Maria's sample stays 1.2% below full; with
  // 20,000 years for the further searches, Priya's sample stays 0.68%
  // below. It costs quick's answer about a quarter more time on the page
  // (1.24 to 1.37 times as long, one run side by side); full is unchanged.
  // The warm plan's one search (the answer after a change) goes without
  // them: there they gained $0 to $316 on the samples' plans for 8% more
  // years, on the answer that comes after every change.
  if (effort == "quick")
    return {.budget = 350'000, .iterations = 2, .use_warm = true, .continued = kFullContinued,
            .first_share = kFirstShare, .further_shares = kContinued, .extra = true,
            .tail_first = kTailFirst, .tail_further = kTailFurther};
  // "first": no search. The warm plan (without one, the best fixed start)
  // scored once for this household, beside the standard plans: a provisional
  // answer a moment after a change, while "quick" and "full" run.
  if (effort == "first") return {1, 1, 0, true};
  // Full and deep spend nine tenths of each start's share on the search (the
  // sweeps, the larger moves and the outer choices) and a tenth on the final
  // polish. Measured on the thirteen benchmark households: with six tenths
  // the polish's small moves took about 40% of the budget for a few thousand
  // dollars, while the sweeps were still gaining when the search's share ran
  // out, and full left $52k below the best known plans, summed; with nine
  // tenths $43k at the same budget ($72k against $55k at 1.6 million, $51k
  // against $43k at 1.9 million), and the what-if's inherited moves on the
  // samples' full plans no longer find gains. Quick keeps six tenths: with
  // two sweeps its polish is what gains most.
  // Full and deep search lean (`Opt::lean`): over the thirteen households
  // full then spent 21% fewer simulated years (polishes that stop sooner)
  // and left $42k below the best known plans where the whole polish left
  // $43k; the samples' full plans scored $10 to $2,000 higher, and the
  // what-if's inherited moves on them still gain nothing. Quick keeps the
  // whole polish and every pair of claiming ages each round: lean, its
  // plans scored $1,300 lower summed over the thirteen households.
  // Full and deep search in two rounds: every distinct start with half its
  // equal share of the budget (kFirstShare), then the two best of them
  // (kContinued) each with half of the rest, side by side. A start's
  // first half mostly tells whether it is in a good basin, and the budget is
  // better spent taking the most promising further than taking every start
  // to the end. Over 65 households (the thirteen benchmark households and
  // four variants of each, with spending and the inherited balances moved),
  // at the same budget: two groups of consecutive starts, each group's best
  // continued, scored $68k more summed than every start searched to the end
  // (41 better, 16 worse); choosing the two best of all starts instead, $32k
  // more again (14 better, 8 worse, 43 the same), and full's gaps to the best
  // known plans of the thirteen summed to $29.5k, from $35.8k. The best one
  // alone continued with the whole rest gained most ($128k), but the page
  // would wait on one processor for it; two keep both of the page's
  // processors busy to the end, so full takes the time it took with every
  // start searched to the end. The page runs the rounds as two rounds of
  // lane calls (report::plan_answer's `part` and `resume`).
  // The second continued start is the best one's line cut where it has one
  // (`cut_start`): the best plan with a year taken back under a guarded line
  // (a Medicare tier, the premium credit's end), then re-searched. Over the
  // 65 households full's plans scored $11k more summed (20 better, 6 worse,
  // 39 the same) and quick's $89k (19 better, 10 worse); full's gaps to the
  // best known plans of the thirteen fell from $29.5k to $24.8k. Cuts
  // costing up to 0.25% of the score before the re-search: full +$8k,
  // quick +$63k; up to 3%: full +$7k, quick +$107k.
  // Full and deep continue four (kFullContinued): the best, then in place of
  // each later one the line cut of the one ranked just above it, where that
  // one has a cut. With six distinct starts each start's first search and
  // each continued start's further search get what they got with two
  // continued (1.75 million years then), so the best and its cut search as
  // they did and the answer can only gain: over the 65 households full's
  // plans scored $44k more summed (20 better, none worse), full's gaps to
  // the best known plans of the thirteen summed to $17.2k from $24.8k, and
  // their scores summed $8k more on average over four budgets around this
  // one (`opt_gap --budgets`); quick does the same now (see above). The
  // third and fourth best starts themselves, continued in those places,
  // never won. The two more continued searches run beside the first two on
  // the page's other lanes, so the full answer comes as soon as before
  // wherever there are four processors; on two it takes about half as long
  // again.
  // Then each continued start's own line cut, where its further search left
  // it one, goes on with kRecut years more on the same lane (`recut`), kept
  // when it scores better, so again the answer can only gain: over the 65
  // households +$32k summed (22 better, none worse), and the thirteen's
  // scores summed +$3.4k on average over the four budgets. With 200,000
  // years +$36k and +$4.1k, with 250,000 +$4.9k on the thirteen, but the
  // page's full answer for the couple's sample then took 0.39 times what it
  // took before the speed work (0.33 with 150,000).
  // Then a third round (kThird years each, kThirdBest): the two best of the
  // continued starts as the second round left them and each one's own line
  // cut, taken further side by side and kept beside the second round's, so
  // once more the answer can only gain: over the 65 households +$18.8k
  // summed (28 better, none worse) with 80,000 years each, +$12.6k with
  // 60,000, +$20.2k with 100,000 and +$28.5k with 250,000. The page runs it
  // as a third round of lane calls, and each costs its years in waiting:
  // the couple's sample's full answer took 0.36, 0.39 and 0.44 times its
  // time before the speed work with 60,000, 100,000 and 250,000 (0.33
  // without), so 80,000 keeps it under four tenths with room for a noisy
  // machine.
  // Extra starts (see extra_starts) join the first round with the fixed
  // starts' first share each, beyond the budget: the fixed starts are only
  // three to five distinct ones, and the extras lead into basins they miss.
  // Over the 65 households the first two (the middle year, the other
  // standard plan's draws) raised full's plans $78k summed (18 better, 5
  // worse) for 13% more simulated years, and full's gaps to the best known
  // plans of the thirteen summed to $11.9k from $14.2k; the two more one-year
  // starts, up to eight distinct starts in all, $24k more (9 better, 3
  // worse). Sharing the budget with the first two instead (each start's
  // first search shorter) gained $33k (27 better, 31 worse). On the page the
  // first round's starts fill up to eight lanes, so its wait stays one
  // start's where there are processors for them.
  // The third round also takes the best continued start further under its
  // four most promising other settings of the brokerage switches, by their
  // scores as the plan stands (kThirdSwitches, `switch_starts`), whether or
  // not the household has a brokerage account yet: what the plan draws
  // beyond the spending is invested in one. A plan's draws settle around the
  // switches its search first met, and a search only re-sweeps other
  // settings (`outer`) once its sweeps stop gaining, which a full search's
  // budget seldom reaches (once in all of a sample's starts): the best plan
  // of a household that gains by another setting was then stuck.
  // Over the 65 households +$12.5k summed (25 better, none worse; two
  // settings: +$10.9k), and full's gaps to the best known plans of the
  // thirteen summed to $10.8k from $12.0k. On the page they run on the four
  // lanes beside the third round's other four: with eight processors the
  // round waits about 150 ms where it waited 120 (a year with the harvest
  // costs more), the full answer 1.0 to 1.07 times as long in one run side by
  // side; with four, two calls a lane, and the desktop plans Maria in 2.2 to
  // 2.4 s instead of 2.0 to 2.2.
  // Each of the third round's searches then sweeps the years after the
  // inherited window on their own and polishes, with kTailThird years more,
  // as quick's further searches do (`Opt::tail_sweeps`), kept when that
  // scores better: over the 65 households +$10.6k summed (27 better, none
  // worse), and full's gaps to the best known plans of the thirteen summed
  // to $9.4k from $10.6k (Maria's $1,248 to $882, couple_widow's $2,723 to
  // $2,056). The same years as more third-round years gain less (100,000
  // years a search instead of 80,000: +$1.4k); without the polish +$7.8k,
  // with 20,000 years +$5.2k; the second round's further searches as well,
  // +$3.7k more, but on the lane that waits longest. The full answer took
  // 1.00 to 1.03 times as long on four lanes and 1.01 to 1.13 on eight, in
  // one run side by side.
  if (effort == "deep")
    return {.budget = 2'625'000, .iterations = 30, .polish = 3'500'000, .search_share = kFullSearchShare, .lean = true,
            .continued = kFullContinued, .first_share = kFullFirstShare, .recut = kRecut, .third = kThird,
            .extra = true, .switches = kThirdSwitches, .tail_third = kTailThird};
  return {.budget = 2'625'000, .iterations = 30, .search_share = kFullSearchShare, .lean = true,
          .continued = kFullContinued, .first_share = kFullFirstShare, .recut = kRecut, .third = kThird,
          .extra = true, .switches = kThirdSwitches, .tail_third = kTailThird};
}

Effort compare_effort(std::string_view effort) {
  if (effort == "full") return {.budget = 1'800'000, .iterations = 30, .search_share = kFullSearchShare, .lean = true};
  if (effort == "deep") return {.budget = 4'800'000, .iterations = 12, .search_share = kFullSearchShare, .lean = true};
  return {540'000, 3};
}

// ---------------------------------------------------------------------------
// Set-up, scores and caches

Opt::Opt(sim::Sim& sim, uint64_t budget) : sim_(sim), budget_(budget), scen_(sim.scenarios()) {
  horizon_ = 1;
  for (const auto& s : scen_) {
    nyears_.push_back(sim_.run_years(s.deaths));
    horizon_ = std::max(horizon_, nyears_.back());
  }
  cache_.resize(scen_.size());
  cached_score_.assign(scen_.size(), 0);
  part_.assign(scen_.size(), 0);
  saved_.resize(scen_.size());
  for (size_t k = 0; k < scen_.size(); ++k) cache_[k].reserve(size_t(nyears_[k]));
  // A survivor scenario's years before the first year in which one of its
  // deaths differs from the first scenario's (a death year is the person's
  // last; the survivor's benefit, filing status and Medicare changes come
  // after it) are the first scenario's years: simulated once for both.
  shared_.assign(scen_.size(), 0);
  for (size_t k = 1; k < scen_.size(); ++k) {
    int P = std::min(nyears_[k], nyears_[0]);
    for (int p = 0; p < 2; ++p) {
      const int32_t a = scen_[k].deaths[size_t(p)], b = scen_[0].deaths[size_t(p)];
      if (a != b) P = std::min(P, int(int64_t(std::min(a, b)) - sim_.start_year));
    }
    shared_[k] = std::max(P, 0);
  }
}

double Opt::run_from(const Plan& plan, int t, bool fill) {
  const size_t K = scen_.size();
  St& s = scratch_;
  // The first scenario, keeping its state at each later one's parting year.
  const int n0 = nyears_[0];
  if (t >= n0 && !fill) {
    part_[0] = cached_score_[0];
  } else {
    s = t == 0 ? sim_.init() : cache_[0][size_t(t)];
    if (fill) cache_[0].clear();
    for (int y = t; y < n0; ++y) {
      for (size_t k = 1; k < K; ++k)
        if (shared_[k] == y && t < y) saved_[k] = s;
      if (fill) cache_[0].push_back(s);
      sim_.step(y, s, plan, scen_[0].deaths);
    }
    for (size_t k = 1; k < K; ++k)
      if (shared_[k] == n0 && t < n0) saved_[k] = s;
    part_[0] = sim_.outcome(s, n0).score;
  }
  for (size_t k = 1; k < K; ++k) {
    const int n = nyears_[k];
    if (t >= n && !fill) {
      part_[k] = cached_score_[k];
      continue;
    }
    int from = t;
    if (t < shared_[k]) {
      s = saved_[k];
      from = shared_[k];
      if (fill) cache_[k].assign(cache_[0].begin(), cache_[0].begin() + from);
    } else {
      s = t == 0 ? sim_.init() : cache_[k][size_t(t)];
      if (fill) cache_[k].clear();
    }
    for (int y = from; y < n; ++y) {
      if (fill) cache_[k].push_back(s);
      sim_.step(y, s, plan, scen_[k].deaths);
    }
    part_[k] = sim_.outcome(s, n).score;
  }
  if (fill) cached_score_ = part_;
  double total = 0;
  for (size_t k = 0; k < K; ++k) total += scen_[k].weight * part_[k];
  return total;
}

double Opt::score(const Plan& plan) { return run_from(plan, 0, false); }

double Opt::states(const Plan& plan) { return run_from(plan, 0, true); }

double Opt::score_from(const Plan& plan, int t) { return run_from(plan, t, false); }

std::array<uint32_t, 2> Opt::default_claims() const {
  std::array<uint32_t, 2> c{804, 804};
  for (int k = 0; k < sim_.people; ++k) {
    const uint32_t own = sim_.household.people[size_t(k)].claim;
    c[size_t(k)] = own != 0 ? own : uint32_t(sim_.fra_months[size_t(k)]);
  }
  return c;
}

void Opt::to_horizon(Plan& plan, bool hold_draw) const {
  const size_t n = size_t(sim_.years);
  const double last = hold_draw && !plan.draw.empty() ? plan.draw.back() : 0;
  plan.draw.resize(n, last);
  plan.guard.resize(n, 0);
  plan.inh.resize(n, 0);
  plan.unwind.resize(n, 0);
}

double Opt::cap(int t, const St& s, Coord c) const {
  const double i = sim_.idx[size_t(t)];
  double sum = 0;
  switch (c) {
    case Coord::Draw: sum = pos(s.pretax[0]) + pos(s.pretax[1]); break;
    case Coord::Inh:
      for (double b : s.inherited) sum += pos(b);
      break;
    case Coord::Unwind:
      for (int j = 0; j < s.lot_count; ++j)
        if (s.lots[size_t(j)].old) sum += pos(s.lots[size_t(j)].value);
      break;
  }
  return sum / i;
}

double& Opt::lever(Plan& plan, Coord c, int t) const {
  switch (c) {
    case Coord::Inh: return plan.inh[size_t(t)];
    case Coord::Unwind: return plan.unwind[size_t(t)];
    case Coord::Draw: break;
  }
  return plan.draw[size_t(t)];
}

bool Opt::live(int t, const St& s, Coord c) const {
  const auto& h = sim_.household;
  switch (c) {
    case Coord::Draw: return true;
    case Coord::Inh: {
      // Varying the withdrawal is pointless once the accounts are empty or
      // every account is in (or past) its deadline year, when all must go. A
      // life-expectancy account has no deadline.
      if (!(cap(t, s, c) > 1)) return false;
      const int32_t y = sim_.start_year + t;
      for (size_t k = 0; k < h.inherited.size() && k < model::kMaxInherited; ++k)
        if (model::stretches(h.inherited[k]) || y - h.inherited[k].death_year < 10) return true;
      return false;
    }
    case Coord::Unwind:
      return h.advisor.active && (h.advisor.years == 0 || t < int(h.advisor.years)) && cap(t, s, c) > 1;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Standard plans

Plan Opt::baseline(int rule, int level, std::array<uint32_t, 2> claims) {
  Plan p;
  p.claim = claims;
  p.keep = 1.0;
  p.harvest = false;
  to_horizon(p, false);
  const auto& adv = sim_.household.advisor;
  if (adv.active)
    for (int t = 0; t < sim_.years && t < int(adv.years); ++t) p.unwind[size_t(t)] = 1e12;
  if (rule == 0) return p;

  const sim::Deaths d = sim_.base_deaths();
  const int n = sim_.run_years(d);
  St s = sim_.init();
  for (int t = 0; t < n; ++t) {
    auto probe = [&](double x) {
      St c = s;
      p.draw[size_t(t)] = x;
      return sim_.step(t, c, p, d);
    };
    const Probe p0 = probe(0);
    const int J = p0.joint ? law::kJoint : law::kSingle;
    const double line = sim_.law_at(t).tops[size_t(J)][size_t(level)];
    double draw = 0;
    const double capv = (s.pretax[0] + s.pretax[1]) / sim_.idx[size_t(t)];
    if (p0.ordinary_ti < line && capv > 0) {
      if (probe(capv).ordinary_ti < line) {
        draw = capv;
      } else {
        double lo = 0, hi = capv;
        for (int k = 0; k < kBaselineHalvings && hi - lo >= 1; ++k) {
          const double mid = 0.5 * (lo + hi);
          if (probe(mid).ordinary_ti < line) lo = mid;
          else hi = mid;
        }
        draw = lo;
      }
    }
    if (rule == 2 && draw > 0) {
      // Stay at or under the first Medicare surcharge line of the law two
      // years ahead, the year whose premiums this year's MAGI sets.
      const double mline = sim_.law_at(t + 2).irmaa_thr[size_t(J)][0];
      if (probe(draw).magi > mline) {
        if (p0.magi > mline) {
          draw = 0;
        } else {
          double lo = 0, hi = draw;
          for (int k = 0; k < kBaselineHalvings && hi - lo >= 1; ++k) {
            const double mid = 0.5 * (lo + hi);
            if (probe(mid).magi <= mline) lo = mid;
            else hi = mid;
          }
          draw = lo;
        }
      }
    }
    p.draw[size_t(t)] = draw;
    sim_.step(t, s, p, d);
  }
  return p;
}

// ---------------------------------------------------------------------------
// Claims and switches

std::vector<uint32_t> Opt::claim_options(int k) const {
  if (k < 0 || k >= sim_.people) return {804};
  const auto& person = sim_.household.people[size_t(k)];
  const uint32_t fixed = person.claim != 0 ? person.claim : uint32_t(sim_.fra_months[size_t(k)]);
  // A claim already made or chosen, or no benefit to claim, leaves one option.
  if (person.claim != 0 || person.ss_now > 0 || !(person.pia > 0)) return {fixed};
  const double age_months = std::ceil((double(sim_.start_year) - sim_.birth[size_t(k)]) * 12);
  const double m0 = std::max(double(kClaimFirst), age_months);
  if (m0 > kClaimLast) return {kClaimLast};
  std::vector<uint32_t> out{uint32_t(m0)};
  for (uint32_t m = kClaimFirst; m <= kClaimLast; m += 12)
    if (double(m) > m0) out.push_back(m);
  return out;
}

double Opt::search_claims(Plan& plan, double score, bool pairs) {
  const std::vector<uint32_t> A = claim_options(0);
  const std::vector<uint32_t> B = sim_.people >= 2 ? claim_options(1) : std::vector<uint32_t>{plan.claim[1]};
  if (A.size() * B.size() < 2) return score;
  const auto orig = plan.claim;
  auto best_claim = orig;
  double best = score;
  for (uint32_t a : A) {
    for (uint32_t b : B) {
      if (a == orig[0] && b == orig[1]) continue;
      if (!pairs && a != orig[0] && b != orig[1]) continue;
      if (spent()) goto done;
      plan.claim = {a, b};
      const double s = this->score(plan);
      if (better(s, best)) {
        best = s;
        best_claim = plan.claim;
      }
    }
  }
done:
  plan.claim = best_claim;
  return best;
}

double Opt::search_switches(Plan& plan, double score) {
  const auto& h = sim_.household;
  if (!(h.taxable > 0) && h.lots.empty()) return score;
  const double keep0 = plan.keep;
  const bool harvest0 = plan.harvest;
  double best = score, best_keep = keep0;
  bool best_harvest = harvest0;
  for (const Switches& x : other_switches(keep0, harvest0)) {
    if (spent()) break;
    plan.keep = x.keep;
    plan.harvest = x.harvest;
    const double s = this->score(plan);
    if (better(s, best)) {
      best = s;
      best_keep = x.keep;
      best_harvest = x.harvest;
    }
  }
  plan.keep = best_keep;
  plan.harvest = best_harvest;
  return best;
}

// ---------------------------------------------------------------------------
// Candidates

std::vector<Cand> Opt::candidates(int t, const St& s, const Plan& plan, const sim::Scenario& scen, Coord c) {
  const double avail = cap(t, s, c);
  const double raw = c == Coord::Draw ? at(plan.draw, t) : c == Coord::Inh ? at(plan.inh, t) : at(plan.unwind, t);
  const double cur = std::min(raw, avail);
  const uint32_t gcur = c == Coord::Draw && t < int(plan.guard.size()) ? plan.guard[size_t(t)] : 0;

  std::vector<Cand> out{{0, 0}, {cur, gcur}};
  if (avail < 1) return out;
  out.push_back({avail, 0});

  // One year simulated from the year-start state with the lever at x and the
  // other two inputs from the plan.
  const double d0 = at(plan.draw, t), a0 = at(plan.inh, t), u0 = at(plan.unwind, t);
  auto probe = [&](double x) {
    St w = s;
    return sim_.year(t, w, c == Coord::Draw ? x : d0, c == Coord::Inh ? x : a0, c == Coord::Unwind ? x : u0,
                     plan, scen.deaths);
  };

  std::vector<double> grid{0};
  for (double v = kGridStep; v <= kGridFine && v < avail; v += kGridStep) grid.push_back(v);
  if (avail > kGridMid) grid.push_back(kGridMid);
  double wide = kGridWide;
  for (int k = 0; k < 200 && wide < avail; ++k, wide *= kGridGrowth) grid.push_back(wide);
  grid.push_back(avail);
  std::vector<Probe> probes;
  probes.reserve(grid.size());
  for (double v : grid) probes.push_back(probe(v));

  Line lines[kMaxLines];
  const int nl = year_lines(sim_, t, probes.front(), lines);

  for (int k = 0; k < nl; ++k) {
    const Line& L = lines[k];
    size_t j = 0;
    while (j + 1 < grid.size() &&
           !(metric_of(L.metric, probes[j]) < L.line && metric_of(L.metric, probes[j + 1]) >= L.line))
      ++j;
    if (j + 1 >= grid.size()) continue;
    const double lo =
        last_below(grid[j], grid[j + 1], [&](double x) { return metric_of(L.metric, probe(x)) < L.line; });
    out.push_back({lo, c == Coord::Draw ? L.guard : 0});
    if (L.guard == 0) out.push_back({lo + 1, 0});
  }

  std::vector<Cand> kept;
  kept.reserve(out.size());
  for (const Cand& x : out)
    if (std::isfinite(x.value) && x.value >= 0 && x.value <= avail + 0.5) kept.push_back(x);
  std::sort(kept.begin(), kept.end(), [](const Cand& a, const Cand& b) {
    return a.value < b.value || (a.value == b.value && a.guard < b.guard);
  });
  std::vector<Cand> res;
  res.reserve(kept.size());
  for (const Cand& x : kept)
    if (res.empty() || !(x.value - res.back().value < 1)) res.push_back(x);
  return res;
}

// ---------------------------------------------------------------------------
// The sweep

double Opt::sweep_year(Plan& plan, double best, int t, Coord c, bool& moved, bool lines) {
  const St& s = cache_[0][size_t(t)];
  const double capv = cap(t, s, c);
  const bool draw = c == Coord::Draw;
  const double v0 = lever(plan, c, t);
  const uint32_t g0 = draw ? plan.guard[size_t(t)] : 0;
  const bool has_next = t + 1 < int(plan.draw.size()) && t + 1 < nyears_[0];
  const double next0 = has_next ? lever(plan, c, t + 1) : 0;
  auto set = [&](double v, uint32_t g) {
    lever(plan, c, t) = v;
    if (draw) plan.guard[size_t(t)] = g;
  };

  // Candidates at the lines that matter this year.
  double bv = v0;
  uint32_t bg = g0;
  const std::vector<Cand> cands = lines ? candidates(t, s, plan, scen_[0], c) : std::vector<Cand>{};
  for (const Cand& x : cands) {
    if (x.guard == bg && std::fabs(x.value - bv) < 0.5) continue;
    if (x.guard == g0 && std::fabs(x.value - v0) < 0.5) continue;
    if (spent()) break;
    set(x.value, x.guard);
    const double sc = score_from(plan, t);
    if (better(sc, best)) {
      best = sc;
      bv = x.value;
      bg = x.guard;
    }
  }
  set(bv, bg);

  // Fixed steps around the best value.
  for (double step : kSteps) {
    for (double dir : {-1.0, 1.0}) {
      const double cur = lever(plan, c, t);
      const double v = clampd(cur + dir * step, 0, capv);
      if (std::fabs(v - cur) <= 0.5) continue;
      if (spent()) break;
      lever(plan, c, t) = v;
      const double sc = score_from(plan, t);
      if (better(sc, best)) best = sc;
      else lever(plan, c, t) = cur;
    }
  }

  // Money moved between this year and the next, allowing for a year of growth.
  if (has_next && live(t + 1, cache_[0][size_t(t + 1)], c)) {
    for (double shift : kShifts) {
      for (double dir : {-1.0, 1.0}) {
        const double cur = lever(plan, c, t);
        const double nxt = lever(plan, c, t + 1);
        const double v = clampd(cur + dir * shift, 0, capv);
        if (std::fabs(v - cur) <= 0.5) continue;
        if (spent()) break;
        lever(plan, c, t) = v;
        lever(plan, c, t + 1) = pos(nxt - kCarry * (v - cur));
        const double sc = score_from(plan, t);
        if (better(sc, best)) {
          best = sc;
        } else {
          lever(plan, c, t) = cur;
          lever(plan, c, t + 1) = nxt;
        }
      }
    }
  }

  // Any change at all (this year or the next) makes the caches stale.
  moved = lever(plan, c, t) != v0 || (draw && plan.guard[size_t(t)] != g0) ||
          (has_next && lever(plan, c, t + 1) != next0);
  return best;
}

int Opt::coords(Coord (&out)[3]) const {
  const auto& h = sim_.household;
  int nc = 0;
  out[nc++] = Coord::Draw;
  if (!h.inherited.empty()) out[nc++] = Coord::Inh;
  if (h.advisor.active) out[nc++] = Coord::Unwind;
  return nc;
}

double Opt::sweep(Plan& plan, double score, int t0, bool lines) {
  (void)score;  // the caches give the plan's exact score
  to_horizon(plan, false);
  Coord cs[3];
  const int nc = coords(cs);

  double best = states(plan);
  for (int t = std::max(0, t0); t < horizon_; ++t) {
    for (int k = 0; k < nc; ++k) {
      if (spent()) return best;
      if (t >= nyears_[0]) continue;
      if (!live(t, cache_[0][size_t(t)], cs[k])) continue;
      bool moved = false;
      best = sweep_year(plan, best, t, cs[k], moved, lines);
      if (moved && !spent()) best = states(plan);
    }
  }
  return best;
}

// ---------------------------------------------------------------------------
// The larger moves

int Opt::window() const {
  // The years up to the last inherited account's deadline (the tenth year
  // after the death, IRC 401(a)(9)(H)(i)), else the first ten years.
  int w = 10;
  const auto& h = sim_.household;
  for (size_t k = 0; k < h.inherited.size() && k < model::kMaxInherited; ++k)
    w = std::max(w, int(h.inherited[k].death_year + 10 - sim_.start_year + 1));
  return std::min(w, nyears_[0]);
}

double Opt::cliff(Plan& plan, double best, int t, int t0) {
  const int n = window();
  const sim::Deaths& D = scen_[0].deaths;
  const bool inh_lever = !sim_.household.inherited.empty();
  const size_t T = size_t(t);

  // The lines this year's income crosses, nearest first.
  Line crossed[kMaxLines];
  Probe P;
  int nx = crossed_lines(sim_, t, cache_[0][T], plan, D, P, crossed);
  std::stable_sort(crossed, crossed + nx, [&](const Line& a, const Line& b) {
    return metric_of(a.metric, P) - a.line < metric_of(b.metric, P) - b.line;
  });
  nx = std::min(nx, kCliffLines);

  for (int k = 0; k < nx; ++k) {
    const Line& L = crossed[k];
    if (spent()) return best;
    const St& s = cache_[0][T];
    const double d0 = plan.draw[T], a0 = plan.inh[T], u0 = plan.unwind[T];
    auto metric = [&](double d, double a) {
      St w = s;
      return metric_of(L.metric, sim_.year(t, w, d, a, u0, plan, D));
    };
    // Already under it (an earlier cut took the year there), or out of reach
    // even with both levers at nothing.
    if (metric(d0, a0) < L.line || metric(0, 0) >= L.line) continue;
    // The inherited withdrawal first, then the draw.
    double a = a0, d = d0;
    if (inh_lever && metric(d0, 0) < L.line) {
      a = last_below(0, a0, [&](double x) { return metric(d0, x) < L.line; });
    } else {
      a = 0;
      d = last_below(0, d0, [&](double x) { return metric(x, 0) < L.line; });
    }
    const double cut_a = a0 - a, cut_d = d0 - d;
    if (cut_a < 1 && cut_d < 1) continue;

    // Place what was cut in the best other year (or nowhere).
    double bsc = -std::numeric_limits<double>::infinity();
    int bu = -1;
    for (int u = -1; u < n; ++u) {
      if (u == t || (u >= 0 && u < t0)) continue;
      if (spent()) break;
      const size_t U = size_t(u);
      const bool put_a = u >= 0 && cut_a >= 1 && live(u, cache_[0][U], Coord::Inh);
      const bool put_d = u >= 0 && cut_d >= 1;
      if (u >= 0 && !put_a && !put_d) continue;
      plan.draw[T] = d;
      plan.inh[T] = a;
      const double du = u >= 0 ? plan.draw[U] : 0, au = u >= 0 ? plan.inh[U] : 0;
      if (put_d) plan.draw[U] = du + cut_d;
      if (put_a) plan.inh[U] = au + cut_a;
      const double sc = score_from(plan, u >= 0 ? std::min(t, u) : t);
      if (u >= 0) {
        plan.draw[U] = du;
        plan.inh[U] = au;
      }
      plan.draw[T] = d0;
      plan.inh[T] = a0;
      if (sc > bsc) {
        bsc = sc;
        bu = u;
      }
    }
    if (!better(bsc, best)) continue;
    plan.draw[T] = d;
    plan.inh[T] = a;
    if (bu >= 0) {
      const size_t U = size_t(bu);
      if (cut_d >= 1) plan.draw[U] += cut_d;
      if (cut_a >= 1 && live(bu, cache_[0][U], Coord::Inh)) plan.inh[U] += cut_a;
    }
    best = states(plan);
  }
  return best;
}

double Opt::transfers(Plan& plan, double best, Coord c, int t0) {
  const int n = window();
  for (int t = std::max(0, t0); t < n; ++t) {
    for (int u = std::max(0, t0); u < n; ++u) {
      if (u == t) continue;
      for (double frac : kFractions) {
        if (spent()) return best;
        const St& st = cache_[0][size_t(t)];
        if (!live(t, st, c) || !live(u, cache_[0][size_t(u)], c)) break;
        const double have = std::min(lever(plan, c, t), cap(t, st, c));
        const double amount = have * frac;
        if (amount < kMinTransfer) continue;
        const double vt = lever(plan, c, t), vu = lever(plan, c, u);
        lever(plan, c, t) = have - amount;
        lever(plan, c, u) = vu + amount;
        const double sc = score_from(plan, std::min(t, u));
        if (better(sc, best)) {
          best = states(plan);
          break;
        }
        lever(plan, c, t) = vt;
        lever(plan, c, u) = vu;
      }
    }
  }
  return best;
}

double Opt::deadline_pull(Plan& plan, double best, int t0) {
  const auto& h = sim_.household;
  const int first = std::max(0, t0);
  const sim::Deaths& D = scen_[0].deaths;
  std::vector<int> deadlines;
  for (size_t k = 0; k < h.inherited.size() && k < model::kMaxInherited; ++k) {
    if (model::stretches(h.inherited[k])) continue;
    const int td = int(h.inherited[k].death_year + 10 - sim_.start_year);
    if (td > first && td < nyears_[0] && std::find(deadlines.begin(), deadlines.end(), td) == deadlines.end())
      deadlines.push_back(td);
  }
  std::sort(deadlines.begin(), deadlines.end());
  for (int td : deadlines) {
    if (spent()) return best;
    std::vector<sim::YearOut> ys;
    sim_.run(plan, D, &ys);
    if (size_t(td) >= ys.size() || !(ys[size_t(td)].idx > 0)) continue;
    // What the deadline year takes whatever its entry says (IRC
    // 401(a)(9)(H)(i): the account must be empty by the end of the tenth year).
    const double forced = ys[size_t(td)].inherited / ys[size_t(td)].idx;
    if (forced < kMinTransfer) continue;
    std::vector<double> from(size_t(td), 0.0);
    for (int u = first; u < td; ++u)
      from[size_t(u)] = std::max(plan.inh[size_t(u)], ys[size_t(u)].inherited_req / ys[size_t(u)].idx);
    // Trials: the amount (or half or a quarter of it) into one earlier year,
    // or spread evenly over the years from u to the year before the deadline.
    struct Trial {
      int u;
      double frac;
      bool spread;
    };
    std::vector<Trial> trials;
    for (int u = first; u < td; ++u) {
      for (double f : kFractions) trials.push_back({u, f, false});
      if (u + 1 < td) {
        trials.push_back({u, 1.0, true});
        trials.push_back({u, 0.5, true});
      }
    }
    const std::vector<double> saved(plan.inh.begin(), plan.inh.begin() + td);
    double bsc = best;
    int bi = -1;
    for (size_t i = 0; i < trials.size(); ++i) {
      if (spent()) break;
      const Trial& x = trials[i];
      const int span = x.spread ? td - x.u : 1;
      const double each = forced * x.frac / span;
      for (int y = x.u; y < x.u + span; ++y) plan.inh[size_t(y)] = from[size_t(y)] + each;
      const double sc = score_from(plan, x.u);
      std::copy(saved.begin(), saved.end(), plan.inh.begin());
      if (better(sc, bsc)) {
        bsc = sc;
        bi = int(i);
      }
    }
    if (bi < 0) continue;
    const Trial& x = trials[size_t(bi)];
    const int span = x.spread ? td - x.u : 1;
    for (int y = x.u; y < x.u + span; ++y) plan.inh[size_t(y)] = from[size_t(y)] + forced * x.frac / span;
    best = states(plan);
  }
  return best;
}

double Opt::big_moves(Plan& plan, double score, int t0) {
  (void)score;
  to_horizon(plan, false);
  double best = states(plan);
  const int n = window();
  for (int t = std::max(0, t0); t < n; ++t) {
    if (spent()) return best;
    best = cliff(plan, best, t, t0);
  }
  best = deadline_pull(plan, best, t0);
  Coord cs[3];
  const int nc = coords(cs);
  for (int k = 0; k < nc; ++k)
    if (cs[k] != Coord::Unwind) best = transfers(plan, best, cs[k], t0);
  return best;
}

double Opt::polish_steps(Plan& plan, double best, double size, int t0) {
  Coord cs[3];
  const int nc = coords(cs);
  const int first = std::max(0, t0);
  // Each lever of each year up and down.
  for (int t = first; t < nyears_[0] && t < int(plan.draw.size()); ++t) {
    for (int k = 0; k < nc; ++k) {
      const Coord c = cs[k];
      for (double dir : {1.0, -1.0}) {
        if (spent()) return best;
        const St& st = cache_[0][size_t(t)];
        if (!live(t, st, c)) break;
        const double capv = cap(t, st, c);
        const double cur = lever(plan, c, t);
        const double v = clampd(std::min(cur, capv) + dir * size, 0, capv);
        if (std::fabs(v - cur) <= 0.5) continue;
        lever(plan, c, t) = v;
        if (better(score_from(plan, t), best)) {
          best = states(plan);
          break;
        }
        lever(plan, c, t) = cur;
      }
    }
  }
  if (lean_) return best;
  // An amount moved from one (lever, year) to another within the window:
  // between years, between the two levers of a year, or both.
  struct Point {
    Coord c;
    int t;
  };
  std::vector<Point> pts;
  const int n = window();
  for (int t = first; t < n; ++t)
    for (int k = 0; k < nc; ++k)
      if (cs[k] != Coord::Unwind) pts.push_back({cs[k], t});
  for (const Point& a : pts) {
    for (const Point& b : pts) {
      if (a.c == b.c && a.t == b.t) continue;
      if (spent()) return best;
      const St& sa = cache_[0][size_t(a.t)];
      if (!live(a.t, sa, a.c) || !live(b.t, cache_[0][size_t(b.t)], b.c)) continue;
      const double va = lever(plan, a.c, a.t), vb = lever(plan, b.c, b.t);
      const double have = std::min(va, cap(a.t, sa, a.c));
      const double amount = std::min(size, have);
      if (amount < 1) continue;
      lever(plan, a.c, a.t) = have - amount;
      lever(plan, b.c, b.t) = vb + amount;
      if (better(score_from(plan, std::min(a.t, b.t)), best)) {
        best = states(plan);
        continue;
      }
      lever(plan, a.c, a.t) = va;
      lever(plan, b.c, b.t) = vb;
    }
  }
  return best;
}

double Opt::polish_whatif(Plan& plan, double best, int t0) {
  if (sim_.household.inherited.empty()) return best;
  const sim::Deaths d = sim_.base_deaths();
  const int n = window();
  for (int t = std::max(0, t0); t < n; ++t) {
    for (double delta : {kWhatIfMove, -kWhatIfMove}) {
      if (spent()) return best;
      if (!live(t, cache_[0][size_t(t)], Coord::Inh)) break;
      // As the what-if moves it: from at least the year's required minimum
      // (which comes out whatever the entry says), no income guard on the
      // year's draw, the later years re-planned.
      std::vector<sim::YearOut> ys;
      sim_.run(plan, d, &ys);
      Plan q = plan;
      const size_t T = size_t(t);
      if (T < ys.size() && ys[T].idx > 0) q.inh[T] = std::max(q.inh[T], ys[T].inherited_req / ys[T].idx);
      q.inh[T] = pos(q.inh[T] + delta);
      q.guard[T] = 0;
      const double sq = improve(q, score(q), kRefineRounds, t + 1);
      if (better(sq, best)) {
        plan = std::move(q);
        best = states(plan);
        break;
      }
      states(plan);
    }
  }
  return best;
}

double Opt::polish(Plan& plan, double score, int t0) {
  (void)score;
  to_horizon(plan, false);
  double best = states(plan);
  for (int round = 0; round < kPolishRounds; ++round) {
    const double start = best;
    for (double size : kPolishSizes) {
      for (;;) {
        const double before = best;
        best = polish_steps(plan, best, size, t0);
        if (spent() || !(best > before + 1)) break;
      }
    }
    best = deadline_pull(plan, best, t0);
    if (!lean_) best = polish_whatif(plan, best, t0);
    if (spent() || !(best > start + 1)) break;
  }
  return best;
}

double Opt::improve(Plan& plan, double score, int iterations, int t0) {
  double s = score;
  bool force_lines = true;
  for (int r = 0; r < iterations; ++r) {
    if (spent()) break;
    // The candidates at the lines every third sweep and whenever a cheaper
    // sweep (fixed steps and moves to the next year only) stalls.
    const bool lines = force_lines || r % kLineSweeps == 0;
    double s2 = sweep(plan, s, t0, lines);
    // The claiming ages and switches against the new draws (whole-plan
    // searches only, so not in a refinement of later years).
    if (t0 == 0) s2 = search_switches(plan, search_claims(plan, s2, !lean_));
    const bool stalled = !(s2 > s + kSweepGain);
    force_lines = stalled && !lines;
    if (!force_lines && (stalled || r % kLineSweeps == 1)) {
      if (spent()) return s2;
      const double s3 = big_moves(plan, s2, t0);
      if (stalled && !(s3 > s2 + 1)) return s3;
      s2 = s3;
    }
    s = s2;
  }
  return s;
}

double Opt::outer(Plan& plan, double score, int iterations, size_t tries) {
  struct Choice {
    std::array<uint32_t, 2> claim;
    double keep;
    bool harvest;
    double score;
  };
  std::vector<Choice> choices;
  // Claiming ages, each pair of the two people's options.
  const std::vector<uint32_t> A = claim_options(0);
  const std::vector<uint32_t> B = sim_.people >= 2 ? claim_options(1) : std::vector<uint32_t>{plan.claim[1]};
  for (uint32_t a : A)
    for (uint32_t b : B)
      if (a != plan.claim[0] || b != plan.claim[1]) choices.push_back({{a, b}, plan.keep, plan.harvest, 0});
  // The brokerage switches, when there is a brokerage account.
  const auto& h = sim_.household;
  if (h.taxable > 0 || !h.lots.empty())
    for (const Switches& x : other_switches(plan.keep, plan.harvest))
      choices.push_back({plan.claim, x.keep, x.harvest, 0});
  auto with = [&](const Choice& c) {
    Plan q = plan;
    q.claim = c.claim;
    q.keep = c.keep;
    q.harvest = c.harvest;
    return q;
  };
  size_t scored = 0;
  for (Choice& c : choices) {
    if (spent()) break;
    c.score = this->score(with(c));
    ++scored;
  }
  choices.resize(scored);
  std::stable_sort(choices.begin(), choices.end(), [](const Choice& a, const Choice& b) { return a.score > b.score; });

  // The most promising choices, each with its draws re-swept.
  Plan best_plan;
  double best = score;
  bool found = false;
  for (size_t i = 0; i < choices.size() && i < tries; ++i) {
    if (spent()) break;
    Plan q = with(choices[i]);
    const double sq = sweep(q, choices[i].score, 0);
    if (better(sq, best)) {
      best = sq;
      best_plan = std::move(q);
      found = true;
    }
  }
  if (!found) return score;
  // The best one searched fully.
  plan = std::move(best_plan);
  return improve(plan, best, iterations, 0);
}

double Opt::search_start(Plan& plan, int iterations, double share) {
  to_horizon(plan, false);
  // The search gets a share of the budget, the polish the rest.
  const uint64_t whole = budget_;
  if (whole > sim_.steps && whole != std::numeric_limits<uint64_t>::max())
    budget_ = sim_.steps + uint64_t(double(whole - sim_.steps) * share);
  double s = states(plan);
  s = search_claims(plan, s);
  s = search_switches(plan, s);
  s = improve(plan, s, iterations, 0);
  s = outer_rounds(plan, s, iterations, lean_ ? kLeanOuterRounds : kOuterRounds, lean_ ? kLeanOuterTries : kOuterTries);
  budget_ = whole;
  s = polish(plan, s, 0);
  return lean_ ? kicks(plan, s, iterations) : s;
}

double Opt::kicks(Plan& plan, double score, int iterations) {
  const int w = std::min(window(), int(plan.draw.size()));
  double s = score;
  bool tried = false;
  for (int d = w - 1; d >= 1 && !spent(); --d) {
    for (int a = 0; a < w && !spent(); ++a) {
      for (const int b : {a + d, a - d}) {
        if (b < 0 || b >= w || spent()) continue;
        if (!(plan.draw[size_t(a)] > kKickFloor)) continue;
        Plan q = plan;
        q.draw[size_t(b)] += q.draw[size_t(a)];
        q.draw[size_t(a)] = 0;
        tried = true;
        const double sq = improve(q, states(q), iterations, 0);
        if (better(sq, s)) {
          plan = std::move(q);
          s = sq;
        }
      }
    }
  }
  // The caches hold the last jump's plan; they are the incumbent's again.
  if (tried) states(plan);
  return s;
}

double Opt::line_cut(Plan& plan) {
  const sim::Deaths& D = scen_[0].deaths;
  to_horizon(plan, false);
  const double s0 = states(plan);
  const int w = std::min(window(), int(plan.draw.size()));
  double best = -std::numeric_limits<double>::infinity();
  double best_cut = 0;
  Plan best_plan;
  for (int t = 0; t < w; ++t) {
    const size_t T = size_t(t);
    // The scores below leave the caches as `plan` made them.
    const St& start = cache_[0][T];
    Line crossed[kMaxLines];
    Probe P;
    const int nx = crossed_lines(sim_, t, start, plan, D, P, crossed);
    for (int k = 0; k < nx; ++k) {
      const Line& L = crossed[k];
      if (L.guard == 0) continue;
      Plan q = plan;
      q.guard[T] = L.guard;
      // The year as the plan runs it, the guard holding the draw at the line,
      // with the inherited withdrawal at a.
      auto over = [&](double a) {
        q.inh[T] = a;
        St y = start;
        return metric_of(L.metric, sim_.step(t, y, q, D)) > L.line;
      };
      const double a0 = plan.inh[T];
      if (over(a0)) {
        if (over(0)) continue;
        q.inh[T] = last_below(0, a0, [&](double a) { return !over(a); });
      }
      // The largest cut (a guard alone counting as a dollar) among those
      // that cost at most kCutCost of the plan's score before any re-search.
      const double cut = a0 - q.inh[T] + (q.guard[T] != plan.guard[T] ? 1 : 0);
      if (!(cut > best_cut)) continue;
      const double sq = score(q);
      if (sq >= s0 * (1 - kCutCost)) {
        best_cut = cut;
        best = sq;
        best_plan = std::move(q);
      }
    }
  }
  if (std::isfinite(best)) plan = std::move(best_plan);
  return best;
}

double Opt::outer_rounds(Plan& plan, double score, int iterations, int rounds, size_t tries) {
  double s = score;
  for (int r = 0; r < rounds; ++r) {
    if (spent()) break;
    const double s2 = outer(plan, s, iterations, tries);
    const bool gained = better(s2, s);
    s = s2;
    if (!gained) break;
  }
  return s;
}

double Opt::resume(Plan& plan, double score, int iterations, int rounds, size_t tries) {
  double s = improve(plan, score, iterations, 0);
  s = outer_rounds(plan, s, iterations, rounds, tries);
  s = polish(plan, s, 0);
  // What is left of the budget goes to the jumps.
  return lean_ ? kicks(plan, s, iterations) : s;
}

void Opt::refine(Plan& plan, int t0) {
  to_horizon(plan, false);
  improve(plan, score(plan), kRefineRounds, t0);
}

double Opt::tail_sweeps(Plan& plan, double score, int iterations, bool polish) {
  Plan q = plan;
  to_horizon(q, false);
  double s = improve(q, states(q), iterations, window());
  if (polish) s = this->polish(q, s, 0);
  if (!better(s, score)) {
    states(plan);
    return score;
  }
  plan = std::move(q);
  return s;
}

// ---------------------------------------------------------------------------
// The search

namespace {

struct Scored {
  Plan plan;
  double score = 0;
};

// A warm plan from outside brought to the horizon and cleaned.
Plan warm_plan(const Plan& warm, const Opt& o, const sim::Sim& sim) {
  Plan w = warm;
  o.to_horizon(w, true);
  clean_list(w.draw);
  clean_list(w.inh);
  clean_list(w.unwind);
  for (uint32_t& g : w.guard)
    if (g > 9) g = 0;
  for (uint32_t& c : w.claim) c = std::clamp(c, kClaimFirst, kClaimLast);
  const auto& adv = sim.household.advisor;
  if (adv.years > 0)
    for (size_t t = adv.years; t < w.unwind.size(); ++t) w.unwind[t] = 0;
  w.keep_advisor = false;
  w.nocap = false;
  return w;
}

// Runs `count` independent jobs on up to `workers` threads; job k writes only
// its own slot, so the outcome does not depend on the number of threads.
template <class F>
void run_jobs(size_t count, unsigned workers, F&& job) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  (void)workers;
  for (size_t k = 0; k < count; ++k) job(k);
#else
  if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
  const size_t n = std::min<size_t>(workers, count);
  if (n <= 1) {
    for (size_t k = 0; k < count; ++k) job(k);
    return;
  }
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  pool.reserve(n - 1);
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < count;) job(k);
  };
  for (size_t i = 1; i < n; ++i) pool.emplace_back(work);
  work();
  for (auto& th : pool) th.join();
#endif
}

// The fixed starts, in their order: the best and second-best standard plans;
// the best one's draws with the inherited money in equal parts, all in the
// first year (without inherited accounts: the own pre-tax money all in the
// first year), or all left to the deadline; no own-account draws with the
// inherited money in equal parts.
void fixed_starts(std::vector<Plan>& starts, const std::vector<Scored>& cands, const Opt& o, const sim::Sim& sim) {
  const bool inherited = !sim.household.inherited.empty();
  const Plan& top = cands[0].plan;
  starts.push_back(top);
  starts.push_back(cands.size() > 1 ? cands[1].plan : top);
  {
    // The inherited money in equal parts over each account's window.
    Plan p = inherited ? sim::equal_parts(top, sim) : top;
    o.to_horizon(p, false);
    starts.push_back(std::move(p));
  }
  {
    // Everything in the first year: the inherited accounts, or without them
    // the own pre-tax accounts.
    Plan p = top;
    const St s0 = sim.init();
    if (inherited) {
      std::fill(p.inh.begin(), p.inh.end(), 0.0);
      p.inh[0] = o.cap_of(0, s0, Coord::Inh);
    } else {
      std::fill(p.draw.begin(), p.draw.end(), 0.0);
      std::fill(p.guard.begin(), p.guard.end(), 0u);
      p.draw[0] = o.cap_of(0, s0, Coord::Draw);
    }
    starts.push_back(std::move(p));
  }
  {
    // The inherited money left to the deadline: only the required amounts.
    Plan p = top;
    std::fill(p.inh.begin(), p.inh.end(), 0.0);
    starts.push_back(std::move(p));
  }
  {
    // No own-account draws, the inherited money in equal parts.
    Plan p = inherited ? sim::equal_parts(top, sim) : top;
    o.to_horizon(p, false);
    std::fill(p.draw.begin(), p.draw.end(), 0.0);
    std::fill(p.guard.begin(), p.guard.end(), 0u);
    starts.push_back(std::move(p));
  }
}

// The most distinct starts a search with extra starts keeps: one for each of
// the page's eight lanes, so its first round waits for one start's search
// wherever there are processors for them.
constexpr size_t kMaxStarts = 8;

// The extra starts of a cold search (`Effort::extra`), after the fixed
// ones: the best standard plan's draws with all the inherited money in the
// middle year of the inherited window; the second-best standard plan's
// draws with the inherited money left to the deadline; then all the
// inherited money in the year before the middle one, and in the year two
// thirds through the window. They lead into basins the fixed starts miss:
// money bunched in one year far from both ends, and the other standard
// plan's draws without its inherited withdrawals. A search keeps at most
// kMaxStarts distinct starts, the later extras dropped first.
void extra_starts(std::vector<Plan>& starts, const std::vector<Scored>& cands, const Opt& o, const sim::Sim& sim) {
  if (sim.household.inherited.empty()) return;
  const Plan& top = cands[0].plan;
  const int w = o.window();
  const double all = o.cap_of(0, sim.init(), Coord::Inh);
  auto one_year = [&](int y) {
    Plan p = top;
    std::fill(p.inh.begin(), p.inh.end(), 0.0);
    const size_t Y = size_t(std::clamp(y, 0, w - 1));
    if (Y < p.inh.size()) p.inh[Y] = all;
    o.to_horizon(p, false);
    starts.push_back(std::move(p));
  };
  one_year(w / 2);
  {
    Plan p = cands.size() > 1 ? cands[1].plan : top;
    std::fill(p.inh.begin(), p.inh.end(), 0.0);
    o.to_horizon(p, false);
    starts.push_back(std::move(p));
  }
  one_year(w / 2 - 1);
  one_year(2 * w / 3);
}

}  // namespace

namespace {

// What every search of a household starts from: the standard plans (in the
// answer's `named`), the fixed starts (or the warm plan) and which of them
// are distinct. A start equal to an earlier one would end where that one
// does and lose the tie, so it is not searched and its share goes to the
// others.
struct Setup {
  Result res;
  std::vector<Scored> cands;
  std::vector<Plan> starts;
  std::vector<size_t> distinct;  // the distinct starts' indices, in order
  // How many of them are fixed starts (or the warm plan): the budget's
  // shares are theirs, and the extra starts after them get the same.
  size_t shared = 0;
};

Setup setup(Opt& o, sim::Sim& sim, const Plan* warm, const Effort& effort) {
  Setup u;
  const auto claims = o.default_claims();
  const bool inherited = !sim.household.inherited.empty();
  for (const Standard& st : kStandard) {
    Plan p = o.baseline(st.rule, st.level, claims);
    const double s = o.score(p);
    u.res.named.push_back({st.key, st.name, p, s});
    u.cands.push_back({std::move(p), s});
  }
  {
    Plan p = o.baseline(2, 2, claims);
    const double s = o.score(p);
    u.cands.push_back({std::move(p), s});
  }
  if (inherited) {
    for (int k = 0; k < 2; ++k) {
      Plan p = sim::equal_parts(u.cands[size_t(k)].plan, sim);
      o.to_horizon(p, false);
      const double s = o.score(p);
      u.cands.push_back({std::move(p), s});
    }
  }
  std::stable_sort(u.cands.begin(), u.cands.end(),
                   [](const Scored& a, const Scored& b) { return a.score > b.score; });
  // With a warm plan ("quick" only) it is the one start: the previous answer
  // needs little more work, so the first answer comes sooner.
  if (warm && effort.use_warm) u.starts.push_back(warm_plan(*warm, o, sim));
  else fixed_starts(u.starts, u.cands, o, sim);
  const size_t fixed = u.starts.size();
  if (effort.extra && !(warm && effort.use_warm)) extra_starts(u.starts, u.cands, o, sim);
  for (size_t k = 0; k < u.starts.size(); ++k) {
    bool dup = false;
    for (size_t j = 0; j < k && !dup; ++j) dup = u.starts[j] == u.starts[k];
    if (dup || (k >= fixed && u.distinct.size() >= kMaxStarts)) continue;
    u.distinct.push_back(k);
    if (k < fixed) ++u.shared;
  }
  u.res.starts = int(u.starts.size());
  return u;
}

// A part's distinct starts: those of rank r with r mod `of` == `index`, so
// the parts, which run side by side on the page's lanes, get equal shares of
// the search however the repeated starts fall.
std::vector<size_t> part_starts(const Setup& u, Part part) {
  const size_t of = size_t(std::max(1, part.of));
  const size_t index = size_t(std::clamp(part.index, 0, int(of) - 1));
  std::vector<size_t> mine;
  for (size_t r = index; r < u.distinct.size(); r += of) mine.push_back(u.distinct[r]);
  return mine;
}

// The budgets of a selecting effort's two rounds: each distinct start's
// first search, and each continued start's further search.
uint64_t first_budget(const Effort& e, size_t distinct) {
  return std::max<uint64_t>(1, uint64_t(double(e.budget / std::max<size_t>(1, distinct)) * e.first_share));
}
uint64_t further_budget(const Effort& e, size_t distinct) {
  const uint64_t used = first_budget(e, distinct) * distinct;
  const uint64_t rest = e.budget > used ? e.budget - used : 0;
  const size_t k = std::min(distinct, size_t(std::max(1, e.further_shares > 0 ? e.further_shares : e.continued)));
  return std::max<uint64_t>(1, rest / std::max<size_t>(1, k));
}

// A searched plan taken on with `tail` years of sweeps of the years after the
// inherited window (with `polish`, then the whole plan's polish), searched as
// `effort` searches; 0 years: as it is.
double with_tail(sim::Sim& sim, Plan& plan, double score, uint64_t tail, const Effort& effort, bool polish) {
  if (tail == 0) return score;
  Opt o(sim, sim.steps + tail);
  o.lean(effort.lean);
  return o.tail_sweeps(plan, score, effort.iterations, polish);
}

// Starts `ks` searched each on its own copy of the simulation with `budget`
// years, then with `tail` years more of sweeps of the years after the
// inherited window (0: none); the years spent are added to `sim.steps`.
std::vector<Searched> search_starts(sim::Sim& sim, const Setup& u, const std::vector<size_t>& ks, uint64_t budget,
                                    uint64_t tail, const Effort& effort, unsigned workers) {
  std::vector<Searched> out(ks.size());
  std::vector<uint64_t> steps(ks.size(), 0);
  run_jobs(ks.size(), workers, [&](size_t j) {
    sim::Sim local = sim;
    local.steps = 0;
    Opt lo(local, budget);
    lo.lean(effort.lean);
    Plan p = u.starts[ks[j]];
    const double searched = lo.search_start(p, effort.iterations, effort.search_share);
    const double s = with_tail(local, p, searched, tail, effort, false);
    out[j] = {int(ks[j]), std::move(p), s};
    steps[j] = local.steps;
  });
  for (uint64_t x : steps) sim.steps += x;
  return out;
}

// Searched plans taken further, each on its own copy of the simulation with
// `budget` years, then with `tail` years more of sweeps of the years after the
// inherited window and a polish (0: none); then, with `recut` years, each
// one's own line cut, kept in its place when it scores better.
void continue_starts(sim::Sim& sim, std::vector<Searched>& xs, uint64_t budget, uint64_t tail, uint64_t recut,
                     const Effort& effort, unsigned workers) {
  std::vector<uint64_t> steps(xs.size(), 0);
  run_jobs(xs.size(), workers, [&](size_t i) {
    sim::Sim local = sim;
    local.steps = 0;
    // A searched plan taken further with the Opt's budget.
    auto further = [&](Opt& o, Plan& plan, double score) {
      return o.resume(plan, score, effort.iterations, kOuterRounds, effort.lean ? kLeanOuterTries : kOuterTries);
    };
    Opt lo(local, budget);
    lo.lean(effort.lean);
    // A plan resumed from the page came back through JSON: cleaned like a
    // warm plan, which leaves a searched plan as it was.
    xs[i].plan = warm_plan(xs[i].plan, lo, local);
    xs[i].score = with_tail(local, xs[i].plan, further(lo, xs[i].plan, xs[i].score), tail, effort, true);
    // Its own line cut, taken further with the recut budget.
    if (recut > 0) {
      if (std::optional<Searched> c = cut_start(local, xs[i])) {
        Opt lc(local, local.steps + recut);
        lc.lean(effort.lean);
        const double sc = further(lc, c->plan, c->score);
        if (better(sc, xs[i].score)) xs[i] = {xs[i].start, std::move(c->plan), sc};
      }
    }
    steps[i] = local.steps;
  });
  for (uint64_t x : steps) sim.steps += x;
}

// The third round after the second: the kThirdBest best of the continued
// starts `xs`, each itself and its own line cut where it has one, taken
// further and added after them.
void third_round(sim::Sim& sim, std::vector<Searched>& xs, const Effort& effort, unsigned workers) {
  std::vector<Searched> again;
  for (const Searched& b : chosen(xs, {.continued = kThirdBest})) {
    std::optional<Searched> c = cut_start(sim, b);
    again.push_back(b);
    if (c) again.push_back(std::move(*c));
  }
  for (Searched& x : switch_starts(sim, chosen(xs, {.continued = 1})[0], third_switches(effort)))
    again.push_back(std::move(x));
  continue_starts(sim, again, effort.third, effort.tail_third, 0, effort, workers);
  for (Searched& x : again) xs.push_back(std::move(x));
}

// The best of searched starts: the highest score, ties to the lowest start.
size_t best_of(const std::vector<Searched>& xs) {
  size_t w = 0;
  for (size_t i = 1; i < xs.size(); ++i)
    if (xs[i].score > xs[w].score || (xs[i].score == xs[w].score && xs[i].start < xs[w].start)) w = i;
  return w;
}

// The winner into the answer: "deep"'s further budget from it, then whole
// dollars where they cost at most a dollar.
Result finish(sim::Sim& sim, Opt& o, Setup& u, const Effort& effort, Searched win) {
  Result res = std::move(u.res);
  Plan best = std::move(win.plan);
  double best_score = win.score;
  res.start = win.start;
  res.start_score = best_score;
  res.searched = best;
  // "deep": a further budget from the winner on, with every outer choice
  // re-swept.
  if (effort.polish > 0) {
    Opt po(sim, sim.steps + effort.polish);
    po.lean(effort.lean);
    best_score = po.resume(best, best_score, effort.iterations, kOuterRounds * 2, std::numeric_limits<size_t>::max());
  }
  // Whole dollars read better; keep them when they cost at most a dollar.
  const double A = best_score;
  auto rounded = [&](double (*f)(double)) {
    Plan q = best;
    for (auto* v : {&q.draw, &q.inh, &q.unwind})
      for (double& x : *v) x = f(x);
    return q;
  };
  for (double (*f)(double) : {+[](double x) { return std::round(x); }, +[](double x) { return std::floor(x); }}) {
    Plan r = rounded(f);
    const double rs = o.score(r);
    if (rs >= A - 1) {
      res.plan = std::move(r);
      res.score = rs;
      return res;
    }
  }
  res.plan = std::move(best);
  res.score = A;
  return res;
}

}  // namespace

std::optional<Searched> cut_start(sim::Sim& sim, const Searched& best) {
  Opt o(sim, std::numeric_limits<uint64_t>::max());
  // Cleaned as a resumed plan is, so the page's resume cuts the same plan.
  Plan p = warm_plan(best.plan, o, sim);
  const double s = o.line_cut(p);
  if (!std::isfinite(s)) return std::nullopt;
  return Searched{best.start, std::move(p), s};
}

std::vector<Searched> switch_starts(sim::Sim& sim, const Searched& b, int count) {
  std::vector<Searched> out;
  if (count <= 0) return out;
  Opt o(sim, std::numeric_limits<uint64_t>::max());
  // Cleaned as a resumed plan is, so the page's third round starts from the
  // same plans.
  const Plan base = warm_plan(b.plan, o, sim);
  for (const Switches& x : other_switches(base.keep, base.harvest)) {
    Plan p = base;
    p.keep = x.keep;
    p.harvest = x.harvest;
    const double s = o.score(p);
    out.push_back({b.start, std::move(p), s});
  }
  std::stable_sort(out.begin(), out.end(), [](const Searched& x, const Searched& y) { return x.score > y.score; });
  if (out.size() > size_t(count)) out.resize(size_t(count));
  return out;
}

int third_switches(const Effort& effort) {
  return effort.third == 0 ? 0 : std::clamp(effort.switches, 0, kThirdSwitches);
}

std::vector<Searched> chosen(std::vector<Searched> xs, const Effort& effort) {
  std::stable_sort(xs.begin(), xs.end(), [](const Searched& a, const Searched& b) {
    return a.score > b.score || (a.score == b.score && a.start < b.start);
  });
  xs.resize(std::min(xs.size(), size_t(std::max(1, effort.continued))));
  return xs;
}

Result optimize(sim::Sim& sim, const Plan* warm, const Effort& effort, Part part, unsigned workers) {
  Opt o(sim, std::numeric_limits<uint64_t>::max());
  Setup u = setup(o, sim, warm, effort);
  const size_t distinct = u.shared;

  if (effort.continued > 0 && !(warm && effort.use_warm)) {
    // Every distinct start with its first share, then the best few taken
    // further side by side; the best of those wins. A warm plan, quick's one
    // start, is searched to the end in one round.
    std::vector<Searched> xs =
        search_starts(sim, u, u.distinct, first_budget(effort, distinct), effort.tail_first, effort, workers);
    xs = chosen(std::move(xs), effort);
    // Each later one replaced by the line cut of the start ranked just above
    // it, where that start has one; from the last, so each cut is of a start
    // as the first round left it.
    for (size_t i = xs.size(); i-- > 1;)
      if (std::optional<Searched> c = cut_start(sim, xs[i - 1])) xs[i] = std::move(*c);
    continue_starts(sim, xs, further_budget(effort, distinct), effort.tail_further, effort.recut, effort, workers);
    if (effort.third > 0) third_round(sim, xs, effort, workers);
    const size_t w = best_of(xs);
    return finish(sim, o, u, effort, std::move(xs[w]));
  }

  // Each distinct start with an equal share, searched to the end; only
  // this part's.
  const std::vector<size_t> mine = part_starts(u, part);
  // A part left with none (more parts than starts) searches nothing: it
  // answers the best standard plan as it stands, with start -1, which the
  // merge of the parts keeps only when no part searched. The page may so
  // split every search over more lanes than it has processors, and the
  // processors share the parts evenly however many starts repeat.
  if (mine.empty()) {
    Result res = std::move(u.res);
    res.plan = u.cands[0].plan;
    res.score = u.cands[0].score;
    res.start = -1;
    res.start_score = u.cands[0].score;
    return res;
  }
  const uint64_t share = std::max<uint64_t>(1, effort.budget / std::max<size_t>(1, distinct));
  std::vector<Searched> xs = search_starts(sim, u, mine, share, 0, effort, workers);
  const size_t w = best_of(xs);
  return finish(sim, o, u, effort, std::move(xs[w]));
}

std::vector<Searched> first_round(sim::Sim& sim, const Effort& effort, Part part, unsigned workers) {
  Opt o(sim, std::numeric_limits<uint64_t>::max());
  const Setup u = setup(o, sim, nullptr, effort);
  return search_starts(sim, u, part_starts(u, part), first_budget(effort, u.shared), effort.tail_first, effort,
                       workers);
}

std::optional<Result> continue_start(sim::Sim& sim, const Effort& effort, Searched from, const Searched* cut_from,
                                     int round, int switch_rank) {
  if (round == 3 && effort.third == 0) return std::nullopt;
  if (switch_rank != 0 && (round != 3 || switch_rank < 0)) return std::nullopt;
  Opt o(sim, std::numeric_limits<uint64_t>::max());
  Setup u = setup(o, sim, nullptr, effort);
  auto distinct = [&](const Searched& x) {
    return std::find(u.distinct.begin(), u.distinct.end(), size_t(x.start)) != u.distinct.end();
  };
  if (!distinct(from) || (cut_from && !distinct(*cut_from))) return std::nullopt;
  if (cut_from)
    if (std::optional<Searched> c = cut_start(sim, *cut_from)) from = std::move(*c);
  if (switch_rank > 0) {
    std::vector<Searched> alts = switch_starts(sim, from, third_switches(effort));
    if (alts.size() < size_t(switch_rank)) return std::nullopt;
    from = std::move(alts[size_t(switch_rank - 1)]);
  }
  std::vector<Searched> xs{std::move(from)};
  if (round == 3) continue_starts(sim, xs, effort.third, effort.tail_third, 0, effort, 1);
  else continue_starts(sim, xs, further_budget(effort, u.shared), effort.tail_further, effort.recut, effort, 1);
  return finish(sim, o, u, effort, std::move(xs[0]));
}

Result optimize(sim::Sim& sim, const sim::Plan* warm, uint64_t budget, int iterations) {
  Effort e;
  e.budget = budget;
  e.iterations = iterations;
  e.use_warm = warm != nullptr;
  return optimize(sim, warm, e);
}

Result Opt::optimize(const Plan* warm, int iterations) {
  Effort e;
  e.budget = budget_ > sim_.steps ? budget_ - sim_.steps : 0;
  e.iterations = iterations;
  e.use_warm = warm != nullptr;
  return opt::optimize(sim_, warm, e, {}, 1);
}

}  // namespace opt
