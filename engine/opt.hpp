// The plan optimizer: chooses the `Plan` that leaves the household the most.
//
// The score of a plan is the simulation's outcome score (what the heirs would
// keep of everything left, in today's dollars, less three times any unfunded
// spending), averaged over the weighted death-year scenarios. The search is
// deterministic (no clock, no randomness):
//   - a fixed list of starts: the best and second-best standard plans
//     (required withdrawals only, fill the 12/22/24% bracket, fill 22% under
//     the first Medicare surcharge line, with or without the equal-parts
//     inherited spread), the best one's draws with the inherited money in
//     equal parts, all in the first year, or all left to the deadline, and no
//     own-account draws at all. Each start is searched on its own copy of the
//     simulation with a fixed share of the budget, so the starts are
//     independent: they run on threads natively, or split over engine lanes
//     (`Part`), and the best one wins (ties: the lowest start);
//   - a start's search: sweeps over the years (for each year and lever, the
//     candidates at the income lines that matter, fixed steps and moves to
//     the next year); when a sweep gains no more than a dollar, the larger
//     moves: a year's draw and inherited withdrawal cut together so the
//     year's income lands just under a line it crosses (the withdrawal first,
//     then the draw), what was cut placed in the best other year, and
//     transfers between any two years of up to the whole amount; then the
//     claiming ages and the brokerage switches as outer choices, the most
//     promising re-swept and the best one searched fully; then, with the
//     last part of the start's budget, a polish: each lever of each year
//     moved up and down and amounts moved between any two (lever, year)
//     pairs of the window at falling sizes, what the deadline year must take
//     moved into earlier years, and the what-if's own move (a year's
//     inherited withdrawal 20,000 up or down, the later years re-planned);
//     "full" and "deep" search lean (see `Opt::lean`): their polish keeps to
//     each lever's own steps, and their sweeps re-try one claiming age at a
//     time; a lean search that settles before its budget spends the rest on
//     jumps (a year's draw moved whole to a far year, then re-searched; see
//     `Opt::kicks`);
//   - the fixed starts are searched in two rounds: each with a first share
//     of the budget, then the best few taken further with the rest, side by
//     side (see `Effort::continued`): the best, and in place of each later
//     one the line cut (a year taken back under a guarded line, see
//     `Opt::line_cut`) of the one ranked just above it, where that one has
//     a cut; then, in full and deep, each one's own line cut once its
//     further search ends, taken further and kept when it scores better
//     (see `Effort::recut`);
//   - a start equal to an earlier one is not searched; its share of the
//     budget goes to the others;
//   - the answer of the "full" effort depends only on the household: a warm
//     plan is a start of the "quick" effort only, and "deep" continues from
//     the full answer with a further budget (its jumps too, with what its
//     continuation leaves);
//   - a candidate replaces the incumbent only when it scores better by more
//     than $0.50, so ties keep the incumbent and the search cannot cycle.
//
// Work is counted in simulated years on the simulation's `steps` counter:
// every loop stops once it passes its budget and keeps the best plan found so
// far. A year's lever cannot change earlier years, so a trial in year t
// resumes every scenario from its cached year-start state instead of
// re-running the whole plan.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.hpp"
#include "sim.hpp"

namespace opt {

// A lever the sweep varies year by year.
enum class Coord { Draw, Inh, Unwind };

// A candidate value of one lever in one year, with the draw's guard code (0
// for the other levers).
struct Cand {
  double value = 0;
  uint32_t guard = 0;
  bool operator==(const Cand&) const = default;
};

// A standard plan shown beside the chosen one.
struct Named {
  std::string key;   // "nothing", "fill12", "fill22", "fill24"
  std::string name;  // "Required withdrawals only", "Fill the 12% bracket", ...
  sim::Plan plan;
  double score = 0;  // weighted score over the scenarios
};

struct Result {
  sim::Plan plan;            // the chosen plan, amounts rounded where that costs nothing
  double score = 0;          // its weighted score
  std::vector<Named> named;  // the four standard plans, in the order above
  // How the plan was chosen: the winning start (-1: a part left without
  // starts of its own, which searched nothing), the exact score it was chosen
  // by (before the final rounding) and the number of starts.
  int start = 0;
  double start_score = 0;
  int starts = 0;
  // The winning plan as its search left it, before "deep"'s further budget
  // and the rounding: what a third round continues (see `continue_start`).
  sim::Plan searched;
};

// The share of a start's budget its search may spend before the final
// polish takes the rest, unless the effort says otherwise.
inline constexpr double kSearchShare = 0.6;

// Search effort: a budget of simulated years shared equally by the starts, a
// number of sweeps per search, and a further budget spent continuing from the
// best start's plan ("deep"); the share of each start's budget its search
// spends before the polish.
struct Effort {
  uint64_t budget = 3'000'000;
  int iterations = 30;
  uint64_t polish = 0;
  bool use_warm = false;  // whether a warm plan is a start
  double search_share = kSearchShare;
  // A lean search (see `Opt::lean`).
  bool lean = false;
  // Starts searched in two rounds (0: each start searched to the end with an
  // equal share of the budget): every distinct start with `first_share` of
  // an equal share, then the `continued` best of them (ties: the lowest
  // start) each taken further with an equal share of what is left (see
  // `Opt::resume`), side by side; the best of those wins.
  int continued = 0;
  double first_share = 1.0;
  // How many ways what the first round leaves of the budget is split, each
  // continued start's further search getting one share (0: `continued`
  // ways); more continued starts than shares go beyond the budget.
  int further_shares = 0;
  // Simulated years for each continued start's own line cut (see
  // `cut_start`), taken further once that start's further search ends and
  // kept when it scores better; 0: none. Not part of `budget`.
  uint64_t recut = 0;
  // The third round's simulated years for each of its searches (0: no third
  // round): the `kThirdBest` best continued starts (ties: the lowest start)
  // and each one's own line cut, each taken further side by side and kept
  // beside the second round's. Not part of `budget`.
  uint64_t third = 0;
  // Whether the extra starts follow the fixed ones, each first searched with
  // the fixed starts' first share; theirs is not part of `budget`.
  bool extra = false;
  // How many other settings of the brokerage switches (`keep`, `harvest`)
  // the third round also takes the best continued start (ties: the lowest
  // start) further under, with the third round's years each, beside its
  // other searches (see `switch_starts`). Not part of `budget`.
  int switches = 0;
  // Simulated years for the sweeps of the years after the inherited window
  // (`Opt::tail_sweeps`) once each start's first search ends (`tail_first`),
  // and for those sweeps and a polish once each continued start's further
  // search ends (`tail_further`), and once each of the third round's
  // searches ends (`tail_third`); 0: none. Not part of `budget`. Only a
  // search of the starts in rounds has them: a warm plan searched in one
  // round (quick's answer after a change) does not.
  uint64_t tail_first = 0;
  uint64_t tail_further = 0;
  uint64_t tail_third = 0;
};

// How many of the continued starts a third round takes further.
inline constexpr int kThirdBest = 2;
// The most switch settings a third round takes the best under.
inline constexpr int kThirdSwitches = 4;

// A share of the starts: of the distinct starts in their order, those whose
// rank r has r mod `of` == `index`.
struct Part {
  int index = 0;
  int of = 1;
};

// The `plan` method's effort: "first", "quick", "deep", anything else is "full".
Effort plan_effort(std::string_view effort);
// The `compare` method's effort: "full", "deep", anything else is "quick".
Effort compare_effort(std::string_view effort);

// Acceptance: a candidate replaces the incumbent only when it is better by
// more than half a dollar.
inline bool better(double candidate, double incumbent) { return candidate > incumbent + 0.5; }

class Opt {
 public:
  // Searches plans for `sim` (its scenarios are taken once here) until the
  // sim's `steps` counter passes `budget`. The sim must outlive the Opt.
  Opt(sim::Sim& sim, uint64_t budget);

  // The chosen plan and the four standard plans (all starts, one thread).
  Result optimize(const sim::Plan* warm, int iterations);

  // A start's whole search: sweeps and larger moves until they gain no more
  // than a dollar, then the claiming ages and switches as outer choices.
  // Returns the plan's score.
  // The search gets `share` of the budget left, the polish the rest.
  double search_start(sim::Plan& plan, int iterations, double share = kSearchShare);
  // Sweeps from year t0 on, each followed by the larger moves when it gains
  // no more than a dollar, until neither gains more than a dollar.
  double improve(sim::Plan& plan, double score, int iterations, int t0);
  // The larger moves from year t0 on: the two-lever cuts under a line, what a
  // deadline year must take moved into earlier years, and the transfers
  // between any two years.
  double big_moves(sim::Plan& plan, double score, int t0);
  // Claiming ages and brokerage switches as outer choices: each scored, the
  // `tries` most promising re-swept, the best of them searched fully.
  double outer(sim::Plan& plan, double score, int iterations, size_t tries);
  // The final polish from year t0 on: each lever of each year moved up and
  // down, and amounts moved between any two (lever, year) pairs of the
  // inherited window, at falling sizes, until no move gains; then the
  // what-if's own move (a year's inherited withdrawal 20,000 up or down with
  // the later years re-planned) in each year of the window.
  double polish(sim::Plan& plan, double score, int t0);
  // With what a lean search has left of its budget once the polish ends (it
  // settled early): jumps no move above makes, a year's whole own-account
  // draw moved to another year of the inherited window, the years farthest
  // apart first, each followed by a whole re-search and kept when that
  // scores better. Such a plan is often stuck with its draws in the wrong
  // years: each move above gains nothing on its own, and the jump plus the
  // re-search does. Stops with the budget.
  double kicks(sim::Plan& plan, double score, int iterations);
  // A searched plan taken across a line it crosses: a year of the inherited
  // window whose income is over a line with a draw guard of its own (a
  // Medicare surcharge tier, the premium credit's end at 400% of the poverty
  // line, a guard's limit) gets that guard, and its inherited withdrawal is
  // cut to the most that keeps the year at the line; what the cut leaves in
  // the account comes out by the deadline. Of those cuts costing at most 1%
  // of the plan's score, the largest. Such a plan is often stuck on the far
  // side of a cliff: getting under it takes both levers at once and moves
  // money far from the year, and only a re-search of the cut plan shows the
  // gain. Returns the cut plan's score, or -infinity (plan unchanged) when
  // no cut qualifies.
  double line_cut(sim::Plan& plan);
  // A searched plan taken further with this Opt's budget: the sweeps and
  // larger moves, up to `rounds` rounds of outer choices with `tries`
  // re-swept each, the polish and, lean, the jumps with what is left.
  // Returns the plan's score.
  double resume(sim::Plan& plan, double score, int iterations, int rounds, size_t tries);

  // A standard plan: rule 0 takes only the required amounts; rule 1 fills
  // ordinary taxable income to the top of bracket `level` (1 = 12%, 2 = 22%,
  // 3 = 24%) each year; rule 2 does the same but stays under the first
  // Medicare surcharge line.
  sim::Plan baseline(int rule, int level, std::array<uint32_t, 2> claims);

  // Each improves the plan in place and returns its new score, given its
  // current score.
  // `pairs`: every pair of the two people's claiming ages, else one
  // person's claiming age at a time with the other's kept.
  double search_claims(sim::Plan& plan, double score, bool pairs = true);
  double search_switches(sim::Plan& plan, double score);
  // `lines`: with the candidates at the year's income lines (else only the
  // fixed steps and the moves to the next year).
  double sweep(sim::Plan& plan, double score, int t0, bool lines = true);

  // Re-plans years t0 onward (the what-if's re-optimization of later years).
  void refine(sim::Plan& plan, int t0);
  // The sweeps of the years after the inherited window only, until they gain
  // no more than a dollar or the budget ends, then with `polish` the final
  // polish of the whole plan; the plan is kept only when that scores better.
  // Returns the plan's score.
  double tail_sweeps(sim::Plan& plan, double score, int iterations, bool polish);

  // Candidate (value, guard) pairs of lever c in year t from the year-start
  // state s, sorted by value then guard, none within $1 of the previous one.
  std::vector<Cand> candidates(int t, const sim::St& s, const sim::Plan& plan,
                               const sim::Scenario& scen, Coord c);
  // Claiming ages to try for person k, in months, ascending.
  std::vector<uint32_t> claim_options(int k) const;
  // Whether lever c is worth varying in year t from the year-start state s.
  bool live(int t, const sim::St& s, Coord c) const;

  // The weighted score of a whole plan.
  double score(const sim::Plan& plan);
  // Rebuilds the year-start caches for the plan and returns its score.
  double states(const sim::Plan& plan);
  // The weighted score of the plan resumed from the cached states of year t
  // (the plan must equal the cached one before year t).
  double score_from(const sim::Plan& plan, int t);

  // The claiming ages a plan starts from: a person's own claim, else their
  // full retirement age; 804 for a missing person.
  std::array<uint32_t, 2> default_claims() const;
  // Extends the plan's lists with zeros (draws with their last value when
  // `hold_draw`) to the horizon and cuts longer ones.
  void to_horizon(sim::Plan& plan, bool hold_draw) const;

  bool spent() const { return sim_.steps > budget_; }
  // A lean search spends its budget where full searches gain: a sweep round
  // re-tries one person's claiming age at a time (every pair only at the
  // start of a search and among the outer choices), one round of outer
  // choices re-sweeps the two most promising, and the final polish
  // moves each lever on its own, without the amounts moved between two
  // (lever, year) pairs or the what-if's move. Measured over full searches
  // of the thirteen benchmark households, those took about a third of the
  // second half of each start's budget and gained under a tenth of what
  // the sweeps gained there. A lean search that settles before its budget
  // spends the rest on `kicks`.
  void lean(bool on) { lean_ = on; }
  // What lever c could take in year t from the year-start state s, today's
  // dollars.
  double cap_of(int t, const sim::St& s, Coord c) const { return cap(t, s, c); }
  int horizon() const { return horizon_; }
  // The years the larger moves work in: the inherited accounts' window.
  int window() const;
  const std::vector<sim::Scenario>& scenarios() const { return scen_; }

 private:
  // The weighted score of `plan` from year t: from the opening state (t 0),
  // else from the cached states of year t (the plan must equal the cached
  // one before it); with `fill` (t 0) the caches are rebuilt for the plan.
  // Each scenario after the first takes the first's run for the years it
  // shares with it.
  double run_from(const sim::Plan& plan, int t, bool fill);
  // Rounds of outer choices until one gains nothing (or the budget ends).
  double outer_rounds(sim::Plan& plan, double score, int iterations, int rounds, size_t tries);
  double cap(int t, const sim::St& s, Coord c) const;
  double& lever(sim::Plan& plan, Coord c, int t) const;
  double sweep_year(sim::Plan& plan, double best, int t, Coord c, bool& moved, bool lines);
  double cliff(sim::Plan& plan, double best, int t, int t0);
  double transfers(sim::Plan& plan, double best, Coord c, int t0);
  double deadline_pull(sim::Plan& plan, double best, int t0);
  double polish_steps(sim::Plan& plan, double best, double size, int t0);
  double polish_whatif(sim::Plan& plan, double best, int t0);
  int coords(Coord (&out)[3]) const;

  sim::Sim& sim_;
  uint64_t budget_;
  std::vector<sim::Scenario> scen_;
  std::vector<int> nyears_;                 // years simulated per scenario
  int horizon_ = 1;                         // the longest scenario's years
  std::vector<std::vector<sim::St>> cache_; // per scenario: state at each year start
  std::vector<double> cached_score_;        // per scenario: score of the cached run
  // Per scenario: the years it shares with the first (see the constructor),
  // the first's state at their end in the current run, and its score there.
  std::vector<int> shared_;
  std::vector<sim::St> saved_;
  std::vector<double> part_;
  sim::St scratch_;
  bool lean_ = false;
};

// Runs the optimizer on `sim` with an optional warm plan (a start only when
// the effort uses it). With a part (of an effort that does not continue
// starts), only that part's starts are searched and the answer is the best
// of them. `workers`: threads for the starts, 0 for one per core; the answer
// does not depend on it.
Result optimize(sim::Sim& sim, const sim::Plan* warm, const Effort& effort, Part part = {}, unsigned workers = 0);

// A start after its first search in an effort that continues starts.
struct Searched {
  int start = 0;  // its index among the starts
  sim::Plan plan;
  double score = 0;
};
// Such an effort split over the page's lanes, in two or three rounds: the first
// searches a part's distinct starts (those of rank r with r mod `of` ==
// `index`); `chosen` keeps the `continued` best of every part's (the highest
// score, ties: the lowest start), each after the first replaced by the line
// cut of the one ranked just above it where that one has a cut
// (`cut_start`); `continue_start` takes one of them further and answers as
// `optimize` does. With a third round (`Effort::third`), the `kThirdBest`
// best of those answers (by `start_score`, ties: the lowest start), each
// as its `start`, `start_score` and `searched` plan, are continued again,
// each itself and its own line cut (`continue_start` with round 3 and
// `cut_from` the same answer; where it has no cut that call continues the
// answer itself, as the other does); then the best of them alone under each
// of its `third_switches` most promising other switch settings
// (`continue_start` with round 3 and `switch_rank` 1, 2, ...). The best of
// all the answers, those of the second round first, then the third round's
// in that order (by `start_score`, ties: the lowest start, then the first),
// is the one `optimize` gives.
std::vector<Searched> first_round(sim::Sim& sim, const Effort& effort, Part part, unsigned workers = 0);
std::vector<Searched> chosen(std::vector<Searched> searched, const Effort& effort);
// A continued start after the first: the plan of the start ranked just
// above it cut across a line (Opt::line_cut), in its place, when that start
// has such a cut; nothing when it has none.
std::optional<Searched> cut_start(sim::Sim& sim, const Searched& best);
// Nothing when `from.start` (or `cut_from`'s) is not one of the household's
// distinct starts, or for round 3 when the effort has no third round. With
// `cut_from` (in round 2 the start ranked just above `from`), its cut is
// continued instead of `from` when it has one. Round 2 continues with the
// further budget and the recut, round 3 with the third round's budget; with
// `switch_rank` k (round 3 only) `from` goes on under its k-th switch setting
// of `switch_starts`, and nothing answers when it has fewer than k.
std::optional<Result> continue_start(sim::Sim& sim, const Effort& effort, Searched from,
                                     const Searched* cut_from = nullptr, int round = 2, int switch_rank = 0);
// A searched plan `b` under the `count` most promising other settings of the
// brokerage switches: each the plan (cleaned as a resumed plan is) with that
// setting and its score as it stands, the highest first (ties: the order of
// `kKeeps`, without the harvest first), as start `b.start`. A household
// without a brokerage account gets them too: what a plan draws beyond the
// spending is invested in one.
std::vector<Searched> switch_starts(sim::Sim& sim, const Searched& b, int count);
// How many switch settings a third round of `effort` takes the best under
// (`Effort::switches`; none without a third round).
int third_switches(const Effort& effort);
// The same with a plain budget and iterations, every start, no further budget.
Result optimize(sim::Sim& sim, const sim::Plan* warm, uint64_t budget, int iterations);

// The next-dollar map of plan year `year_index` under `plan` and the survivor
// scenario `who`: what each further dollar of ordinary income would cost that
// year, as zones of extra income (nominal dollars of the year) with their
// rate and what drives it, plus `later_rate`, the rate at which a dollar left
// in pre-tax money is taxed later on this plan.
json::Node map_answer(const sim::Sim& sim, const sim::Plan& plan, int year_index, sim::Who who);

}  // namespace opt
