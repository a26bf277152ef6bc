// The plan report, the inherited report and the what-if answer.
//
// `report::plan` answers the `plan` method: it runs the optimizer, replays the
// chosen plan (and checks it on a second simulation built from scratch, with
// every year's Form 1040 line 24 recomputed), sets it beside the optimizer's
// standard strategies and the survivor scenarios, and lists this year's
// actions with the estimated-tax safe harbor of IRC 6654(d) (Form 2210,
// Publication 505). Its `inherited` member sets the solved inherited-IRA
// schedule beside the minimum-only path a brokerage shows and beside equal
// yearly parts over the 10-year window of IRC 401(a)(9)(H), with each year's
// fill-up lines.
//
// `report::what_if` prices moving one year's lever: it nudges one entry of the
// plan, re-plans the later years of both the nudged and the unchanged plan and
// splits the difference of the two runs into this year's tax, later taxes,
// Medicare surcharges, marketplace premiums, the heirs' tax and the rest.
//
// Money in the report is in today's dollars: a year's nominal amount divided
// by that year's cumulative price index `idx`. The taxes of a year are its
// federal tax plus its state and local income tax.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.hpp"
#include "law.hpp"
#include "model.hpp"
#include "opt.hpp"
#include "sim.hpp"

namespace report {

// ---------------------------------------------------------------------------
// Strategies

struct Strategy {
  std::string key, name;
  double value = 0;      // outcome value of its run
  double blend = 0;      // weighted over the death-year scenarios
  double delta = 0;      // shortfall against a reference
  double taxes = 0, irmaa = 0, aca = 0;  // sums over the years, today's dollars
  double heirs_tax = 0;  // heirs' tax on the pre-tax money left
  double converted = 0;  // Roth conversions, today's dollars
  double shortfall = 0;
  int32_t first_short = 0;
  std::array<double, 4> end{};  // pre-tax, Roth, taxable, cash at the end
  std::vector<sim::YearOut> years;  // the run, for the year series
};

// Runs `plan` once under the death years `d`; `blend` starts equal to `value`.
Strategy strategy(sim::Sim& sim, std::string key, std::string name, const sim::Plan& plan,
                  const sim::Deaths& d);
json::Node strategy_json(const Strategy& s);

// Display names of the first and second person: the trimmed name, or "You" /
// "Your spouse" when it is blank or the person is missing.
std::array<std::string, 2> names(const std::vector<model::Person>& people);

// The death years of a `forms` or `map` request's survivor scenario.
sim::Deaths scen_for(const sim::Sim& sim, sim::Who who);

// ---------------------------------------------------------------------------
// This year's actions

struct ClaimNote {
  std::string name;
  uint32_t months = 0;
  int32_t year = 0;
  double monthly = 0;
  bool already = false;
};

struct Action {
  int32_t year = 0;
  double convert = 0;
  std::array<double, 2> convert_each{};
  double withdraw = 0, rmd = 0, qcd = 0, sell = 0, gains = 0, harvest = 0;
  double fed = 0, state = 0, total_tax = 0, magi = 0;
  int32_t medicare_year = 0;
  bool medicare_on = false;
  int medicare_tier = 0;
  double medicare_room = 0;
  std::vector<ClaimNote> claims;
};

// The first plan year's actions from its simulated year `y0` under the plan
// `p` and the death years `d`.
Action action(const sim::Sim& sim, const sim::YearOut& y0, const sim::Plan& p, const sim::Deaths& d);
json::Node action_json(const Action& a);

// Medicare surcharge tier 0..5 of a MAGI against the five tier lines: the top
// tier is reached at its line, the lower ones must be passed.
int medicare_tier(double magi, const std::array<double, 5>& thr);

// Monthly Social Security benefit factor of claiming at `months` with a full
// retirement age of `fra` months (42 U.S.C. 402(q) reduction, 402(w) credits).
double benefit_factor(int months, int fra);
// Full retirement age in months by birth year (42 U.S.C. 416(l)).
int full_retirement_months(int32_t birth_year);

// ---------------------------------------------------------------------------
// Estimated-tax safe harbor (IRC 6654(d); Form 2210; Publication 505, ch. 2)

struct Quarter {
  std::string due;
  double amount = 0;
};

struct Harbor {
  int32_t year = 0;
  double tax = 0, prior_tax = 0, prior_agi = 0, required = 0;
  std::string rule;
  double paid = 0, still_needed = 0;
  bool no_penalty = false;
  double withhold = 0;
  std::vector<Quarter> quarters;
  // How the amount still needed gets paid in: Form W-4R withholding from the
  // year's taxable inherited withdrawal at a whole percent (rounded up), the
  // dollars that percent actually withholds, and the rest as estimated
  // payments (or paycheck withholding).
  int w4r_percent = 0;
  double w4r = 0, estimated = 0;
  double total_paid = 0;  // Form 1040 line 33: paid + w4r + estimated
  double at_filing = 0;   // line 37: the amount owed when filing
  double refund = 0;      // line 34: the amount overpaid
  bool known_prior = false;
};

// The safe harbor of `year` from its federal tax and last year's facts;
// `take` is the year's taxable withdrawal from the inherited IRAs, which
// Form W-4R withholding comes out of first.
Harbor harbor(int32_t year, double fed_tax, const model::Prior& prior, double take = 0);
json::Node harbor_json(const Harbor& h);

// The year's withdrawal from the inherited accounts that are not Roth IRAs
// still to be made (taxable, so Form W-4R withholding can come out of it):
// in the first plan year, what was already taken is left out.
double taxable_inherited(const model::Household& h, const sim::YearOut& y, bool first_year);

// The due date of an estimated-tax installment nominally due on `day` of
// `month` (1-12) of `year`, as "April 15, 2026": IRC 7503 moves a date that
// falls on a Saturday, a Sunday or a legal holiday in the District of
// Columbia to the next day that is none of them.
std::string due_date(int32_t year, int month, int day);

// ---------------------------------------------------------------------------
// Inherited report

struct Ceiling {
  std::string kind;   // "bracket", "irmaa", "niit" or "aca"
  std::string label;
  double take = 0;    // the year's withdrawal that fills income up to the line
};

struct Row {
  int32_t year = 0;
  int32_t age = 0;
  double required = 0, take = 0, left = 0, wages = 0, tax = 0, magi = 0, rate = 0;
  double min_take = 0, min_left = 0, min_tax = 0, deferrals = 0;
  std::vector<Ceiling> ceilings;
};

struct Inherited {
  double balance = 0;
  int32_t deadline = 0;   // the latest ten-year deadline; 0 when every account stretches
  int32_t through = 0;    // the last year the rows and sums cover
  bool stretch = false;   // every account is paid over a life expectancy, with no deadline
  bool after_rbd = false;
  std::vector<Row> rows;
  double value = 0, wait_value = 0, even_value = 0, vs_wait = 0, vs_even = 0;
  double tax = 0, tax_wait = 0, tax_even = 0;
  double top_rate_wait = 0, balloon = 0, peak = 0, offsets = 0;
};

// The two comparison plans: only the required minimums, and equal parts over
// the years left in each account's window. Everything but `inh` is `p`'s.
struct Variants {
  sim::Plan minimum, even;
};
Variants variants(const sim::Sim& sim, const sim::Plan& p);

// The fill-up lines of a year whose planned inherited withdrawal is `take`
// (today's dollars), the beneficiary `age` years old: federal bracket tops,
// the Medicare surcharge line two years on, the investment surtax threshold
// and the marketplace 400%-of-poverty line, each as the withdrawal that
// reaches it, sorted by that withdrawal. `now` is the year's law, `later` the
// law two years on.
std::vector<Ceiling> ceilings(const sim::YearOut& y, double take, int age, const law::Law& now,
                              const law::Law& later);

// The inherited report of the chosen plan `p` run under `d` (its years `r`
// and outcome `ro`); none when the household has no inherited account. Runs
// the comparison plans on `sim`.
std::optional<Inherited> inherited_report(sim::Sim& sim, const sim::Plan& p, const sim::Deaths& d,
                                          const std::vector<sim::YearOut>& r, const sim::Outcome& ro);
json::Node inherited_json(const Inherited& in);

// ---------------------------------------------------------------------------
// The plan report

// The whole `plan` answer for a cleaned household: the optimizer's choice
// under `effort` among the starts of `part`.
json::Node plan(const model::Household& cleaned, const sim::Plan* warm, const opt::Effort& effort, opt::Part part);
// The same with a plain budget and iterations, every start.
json::Node plan(const model::Household& cleaned, const sim::Plan* warm, uint64_t budget, int iterations);

// The `plan` method: the effort text chooses the budget and iterations.
// For an effort that searches in two rounds ("quick" without a warm plan,
// "full", "deep"), a part answers only its first round: {"searched":
// [{"start", "score", "plan"}...], "continued": k, "steps": n}; the page
// continues the k best of all parts' with `resume` (one of them), which
// answers the whole plan report; each after the first is sent with `cut_of`,
// the one ranked just above it, whose line cut is continued in its place
// when that one has a cut (opt::continue_start). A resumed answer's
// "search" also holds the "plan" its search chose, before the rounding.
// Where the first round's answer says "third": n (n > 0), the page then
// continues the n best of those answers (by their "search": "score", ties:
// the lowest "start") with `round` 3, each as `resume` = its "search" record
// alone and with `cut_of` = the same; where it says "switches": m (m > 0),
// the best of them also once with `switch` k for each k from 1 to m (it
// goes on under its k-th most promising other setting of the brokerage
// switches, opt::switch_starts); and keeps the best of all the answers, the
// second round's first, then the third round's in that order. A `resume` or
// `cut_of` that is not one of the household's distinct starts, or of an
// effort in one round, a `cut_of` or `round` without `resume`, a `round` 3 of
// an effort without a third round, or a `switch` without `round` 3 or above
// the first round's "switches", answers an error.
json::Node plan_answer(const model::Household& cleaned, const sim::Plan* warm, std::string_view effort,
                       opt::Part part = {}, const opt::Searched* resume = nullptr,
                       const opt::Searched* cut_of = nullptr, int round = 2, int switch_rank = 0);

// The state note of the first plan year, and the Medicare note when last
// years' MAGI are not entered.
std::vector<std::string> notes(const model::Household& h, int state_index, int32_t first_year);

// ---------------------------------------------------------------------------
// What-if

struct WhatIf {
  int32_t year = 0;
  double delta = 0;  // the move asked for, today's dollars
  double moved = 0;  // the move made: less than asked when the year's amount can't go lower (or higher)
  double value_change = 0, tax_now = 0, tax_later = 0, medicare = 0, health = 0, heirs = 0, growth = 0;
  // Spending the plan could not pay (today's dollars, all years) before and
  // after the move, and the change of the plan's score (value less three times
  // that shortfall): a household that runs out of money keeps a value of 0
  // either way, so the score and the shortfall tell what the move does.
  double shortfall_before = 0, shortfall_after = 0, score_change = 0;
  int32_t first_short_before = 0, first_short_after = 0;
  std::string text;
};

// Moves entry `year` of the lever named by `field` ("inh", "unwind", anything
// else the pre-tax draw) by `delta` today's dollars and prices the change.
WhatIf what_if(const model::Household& cleaned, const sim::Plan* plan, int32_t year, double delta,
               std::string_view field);
json::Node whatif_json(const WhatIf& w);
json::Node whatif_answer(const model::Household& cleaned, const sim::Plan* plan, int32_t year, double delta,
                         std::string_view field);

// The what-if sentence for lever `field` (already resolved to "inh", "unwind"
// or "draw") from the answer's figures.
std::string whatif_text(std::string_view lever, const WhatIf& w);

// "$" and the whole-dollar absolute value with thousands separators.
std::string money(double x);

}  // namespace report
