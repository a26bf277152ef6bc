// The year-by-year simulation: a household played forward one calendar year at
// a time under a plan and a pair of death years.
//
// Each simulated year is a complete little world: pay, pensions and Social
// Security arrive, required withdrawals come out (IRC 401(a)(9); Treas. Reg.
// 1.401(a)(9)-5 and -9), the plan's pre-tax draw and inherited-IRA withdrawal
// are taken, spending is funded from a fixed order of sources, the federal
// return and the state return are filled in line by line, marketplace
// premiums (IRC 36B), Medicare surcharges (42 U.S.C. 1395r(i)) and payroll tax
// are charged, and every account grows. The taxes of a year depend on the
// withdrawals and the withdrawals needed depend on the taxes, so each year is
// solved as a fixed point.
//
// Amounts inside a year are nominal dollars of that year. Plan amounts and
// household inputs are today's dollars (2026 = 1 times the year's index).
//
// `Sim::year` is the hot loop of the optimizer: it allocates nothing unless a
// `YearOut` is asked for, and `St` is a fixed-size value so a year-start copy
// is a plain copy.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fed.hpp"
#include "json.hpp"
#include "law.hpp"
#include "model.hpp"
#include "states.hpp"

namespace sim {

// The death year of a missing person.
inline constexpr int32_t kNoYear = std::numeric_limits<int32_t>::min();

// Longest horizon in years, and the size of the two-year history tables.
inline constexpr int kMaxYears = 60;
inline constexpr int kHist = 62;

// Death years of the two people (a person lives through the whole of the death
// year and is gone from the next); kNoYear for a missing person.
using Deaths = std::array<int32_t, 2>;

struct Scenario {
  Deaths deaths{kNoYear, kNoYear};
  double weight = 1;
};

// The survivor scenario of a `forms` or `map` request.
enum class Who { Both, A, B };

// ---------------------------------------------------------------------------
// Plan: the levers the optimizer sets. Amounts are today's dollars; a list
// shorter than the year index reads as 0 for that year.

struct Plan {
  std::array<uint32_t, 2> claim{804, 804};  // claiming age of each person, months
  std::vector<double> draw;      // target total withdrawal from own pre-tax accounts
  double keep = 1.0;             // lots with gain ratio <= keep are sold before the draw
  bool harvest = false;          // realize long-term gains up to the 0% band
  std::vector<uint32_t> guard;   // guard code 0..9 per year
  std::vector<double> inh;       // target total withdrawal from inherited accounts
  std::vector<double> unwind;    // managed-account lots to sell
  bool keep_advisor = false;     // keep the adviser's fee and fund costs
  bool nocap = false;            // do not cap the unwind at the adviser's ceiling

  bool operator==(const Plan&) const = default;
};

// The plan a method replays when the request has none: both people claim at
// 67 (804 months), keep 1, every list empty, every switch off.
inline Plan default_plan() { return Plan{}; }

// Reads a plan object (keys as the field names; unknown keys skipped). Throws
// json::ReadError. The caller handles JSON null ("absent").
void read(json::Reader& r, Plan& p);
Plan plan_from_json(std::string_view text);
json::Node plan_json(const Plan& p);

// The minimum-only path: every `inh` entry 0, so only the required amounts
// come out (the yearly minimums and the whole balance in the deadline year).
Plan minimum_only(const Plan& p);

// ---------------------------------------------------------------------------
// St: the state carried from one year to the next. All balances nominal.

struct St {
  std::array<model::Lot, model::kMaxLots> lots{};
  int lot_count = 0;
  std::array<double, 2> pretax{}, basis{}, p457{}, roth{};
  // Part of pretax in the employer plan of the job left or being left, until
  // it becomes free of the 10% additional tax; negative: all of pretax
  // outside the 457(b) part.
  std::array<double, 2> plan{-1, -1};
  std::array<double, model::kMaxInherited> inherited{};
  double cash = 0;
  double st_carry = 0, lt_carry = 0;
  std::array<double, kHist> magi_hist{};  // entry t: MAGI of year start_year + t - 2
  std::array<bool, kHist> joint_hist{};   // filing status of the same year
  std::array<double, 2> et_months{};      // benefit months withheld by the earnings test
  std::array<double, 2> prop_value{}, prop_basis{}, prop_dep{};
  double tax_last = 0;     // last year's tax and net premium, grown a year: next guess
  double short_total = 0;  // unfunded spending, today's dollars
  double fees_total = 0;   // advisory fees and fund costs, today's dollars
  int32_t first_short = 0;  // first year with unfunded spending over $1
};

// Places an amount in the brokerage lots: the first clean low-gain lot, else a
// new lot, else the lowest-gain lot that is neither old nor without step-up.
void invest(St& s, double amount);

// Gain ratio of a lot: clamp(1 - basis/value, -1, 1), 0 for an empty lot.
double gain_ratio(const model::Lot& l);

// ---------------------------------------------------------------------------
// Probe: the compact result of one simulated year.

struct Probe {
  double inh_out = 0;        // withdrawn from inherited accounts
  double unwound = 0;        // managed-account lots sold
  double ti = 0;             // taxable income
  double ordinary_ti = 0;    // taxable income at ordinary rates
  double agi = 0;
  double magi = 0;           // MAGI for Medicare
  double aca_magi = 0;       // MAGI for the premium tax credit
  double provisional = 0;    // benefits worksheet income compared with the base amounts
  double ss_taxable = 0;
  double ss_gross = 0;
  double fed = 0;            // total federal tax
  double state_local = 0;
  double aca_net = 0;        // benchmark premium less the credit
  double converted = 0;
  double pretax_out = 0;     // every withdrawal from own pre-tax accounts
  double medicare_years = 0; // person-years on Medicare
  double cg_rate_tax = 0;    // tax at the 15% and 20% gain rates
  double senior = 0;         // senior deduction taken
  double niit = 0;
  bool joint = false;
};

// ---------------------------------------------------------------------------
// YearOut: one simulated year as the report, the screens and the proof read
// it. Nominal dollars of the year.

struct YearOut {
  int32_t year = 0;
  uint32_t t = 0;
  std::array<int32_t, 2> age{};
  std::array<bool, 2> alive{};
  bool joint = false;
  std::string state;
  double idx = 1;
  double pretax = 0, roth = 0, taxable = 0, cash = 0;  // start of year
  double wages = 0, pension = 0, ss = 0;
  std::array<double, 2> ss_each{};
  double interest = 0, dividends = 0, muni = 0, other_income = 0, inflow = 0;
  double rmd = 0, qcd = 0, withdraw = 0, convert = 0;
  std::array<double, 2> conv_each{};
  double sold = 0, gains = 0, harvest = 0, roth_out = 0, cash_out = 0;
  double spending = 0, giving = 0, expense = 0;
  double fed = 0, niit = 0, state_tax = 0, local_tax = 0, fica = 0;
  double medicare = 0, irmaa = 0;
  int irmaa_tier = 0;
  double irmaa_line = 0;
  double aca_premium = 0, aca_credit = 0, employer_health = 0;
  double agi = 0, magi = 0, ti = 0, rate = 0, state_rate = 0;
  double shortfall = 0, saved = 0;
  double end_pretax = 0, end_roth = 0, end_taxable = 0, end_cash = 0;
  double inherited = 0, inherited_req = 0, inherited_left = 0;
  std::array<double, 3> inherited_each{}, inherited_req_each{};
  double unwound = 0, unwind_gains = 0, fees = 0, deferrals = 0;
  double rent = 0, prop_gain = 0, sec1250 = 0, prop_value = 0;
  double supplement = 0, old_left = 0, aca_magi = 0, pension_gov = 0;
  // Form 5329 Part I: own pre-tax money taken before 59 1/2 that IRC 72(t)
  // reaches, taxable part (line 1), and of it the employer plan's money after
  // separation from service in or after the year of 55 (line 2, exception 01).
  double early = 0, early_sep = 0;

  // Kept unserialized so the year's returns can be rebuilt for the proof: the
  // state index and the exact inputs of the final pass.
  int state_index = states::kFlorida;
  bool has_state = false;
  fed::Facts fed_in;
  states::Facts state_in;
};

json::Node year_json(const YearOut& y);

// ---------------------------------------------------------------------------
// Outcome: the result of a run, in today's dollars of the year after the last
// simulated year.

struct Outcome {
  double value = 0;       // what the heirs would keep of everything left
  double fees = 0;
  double score = 0;       // value - 3 x shortfall
  double shortfall = 0;
  int32_t first_short = 0;
  double end_pretax = 0, end_roth = 0, end_taxable = 0, end_cash = 0;
  int years = 0;
};

json::Node outcome_json(const Outcome& o);

// A market path: per plan year from the first, the nominal portfolio return,
// inflation and cash rate (historical test).
struct Path {
  std::vector<double> ret, infl, cash;
};

// ---------------------------------------------------------------------------
// Sim: the fixed context of one household. Read-only after construction
// except for the `steps` counter.

struct Sim {
  explicit Sim(const model::Household& cleaned, const Path* path = nullptr);

  model::Household household;
  int people = 0;
  int32_t start_year = model::kTaxYear;
  int years = 1;  // horizon
  std::vector<double> ret_path, infl_path, cash_path;  // years + 3 entries
  std::vector<law::Law> laws;                          // years + 3 entries
  std::vector<double> idx, hidx;                       // years + 3 entries
  std::vector<int> state_of_year;                      // years + 3 entries
  std::vector<double> expense_ev, inflow_ev, income_ev, giving_ev;  // years entries
  std::vector<model::Lot> lots;                        // at most 8
  std::array<double, 2> birth{};
  std::array<int, 2> fra_months{804, 804};
  std::array<int, 2> survivor_fra_months{804, 804};
  std::array<int, 2> rmd_age{99, 99};
  std::array<int32_t, 2> retire_year{kNoYear, kNoYear};
  double under65 = 1;
  uint64_t steps = 0;

  // Fixed per household, read in the hot loop.
  int ceiling = 0;           // adviser ceiling: 0 none, 1 "0", 2 "15", 3 "niit", 4 "irmaa"
  bool employer_cover = false;
  std::vector<int> pension_source;  // state index of a pension's paying state; -2 = residence

  St init() const;

  Probe year(int t, St& s, double draw, double inh, double unwind, const Plan& plan,
             const Deaths& d, YearOut* out = nullptr);
  Probe step(int t, St& s, const Plan& plan, const Deaths& d, YearOut* out = nullptr);

  // (metric, limit) of a guard code for the year's probe; limit +infinity
  // when the code sets none.
  std::pair<double, double> guard_check(int code, int t, const Probe& p) const;
  double guarded_draw(int t, const St& s, const Plan& plan, const Deaths& d, double draw, int code);

  Outcome run(const Plan& plan, const Deaths& d, std::vector<YearOut>* years_out = nullptr,
              std::vector<St>* states_out = nullptr);
  Outcome outcome(const St& s, int n) const;
  double heirs_keep(double a, double e) const;

  Deaths base_deaths() const;
  std::vector<Scenario> scenarios() const;
  std::optional<Deaths> widow_scen(int k) const;
  // Number of years a run under these death years simulates.
  int run_years(const Deaths& d) const;
  // The death years of a `forms`/`map` scenario.
  Deaths deaths_for(Who who) const;

  const law::Law& law_at(int t) const { return laws[t < int(laws.size()) ? t : int(laws.size()) - 1]; }

 private:
  struct Kept {
    St s;
    Probe p;
  };
  double guarded_search(int t, const St& s, const Plan& plan, const Deaths& d, double draw, int code,
                        const Probe* over_at_draw, Kept* kept);
  double capped_unwind(int t, const St& s, const Plan& plan, const Deaths& d, double draw,
                       double inh, double unwind);
};

// Equal parts: `inh` replaced by an even spread of each inherited account's
// starting balance over the years left in its ten-year window.
Plan equal_parts(const Plan& p, const Sim& sim);

// The Forms record of plan year `year` under `plan` (the default plan when
// null) and the survivor scenario `who`. Outside the run it answers
// {"error": "That year isn't in the plan."} and sets *error when given.
json::Node forms_answer(const model::Household& cleaned, const Plan* plan, int32_t year, Who who,
                        std::string* error = nullptr);

// Required withdrawal of an inherited account in year `year` from its balance
// at the start of the year, the beneficiary born in `beneficiary_birth_year`.
double inherited_required(const model::Inherited& a, int32_t year, double balance,
                          int32_t beneficiary_birth_year);

// Premium tax credit of a year: the twelve monthly benchmark premiums less the
// expected contribution from `aca_magi`, against the poverty line `fpl`.
double premium_credit(const double (&bench)[12], double aca_magi, double fpl);

// Divisors of the life-expectancy tables (Treas. Reg. 1.401(a)(9)-9).
double single_life(int age);     // Single Life Table, ages 0..120 (120 and older)
double uniform_lifetime(int age);  // Uniform Lifetime Table, ages 70..120

// The life-expectancy divisor of an inherited account in `year`, before it is
// raised to at least 1: the beneficiary's, or the owner's remaining one where
// that is longer and applies.
double inherited_divisor(const model::Inherited& a, int32_t year, int32_t beneficiary_birth_year);

}  // namespace sim
