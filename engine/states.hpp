// State and local income tax of one year, for the 50 states and the District
// of Columbia.
//
// Each state is modeled compactly: a starting income (federal AGI or federal
// taxable income), an exclusion for Social Security, an exclusion for
// retirement income with the state's age limits and caps, deductions and
// exemptions, a bracket table, credits, and the odd surtax or capital-gain
// rule. Indiana and Maryland add a typical county tax (`local`). Washington
// taxes only long-term capital gains; eight states tax no wage or retirement
// income at all. A household may instead use its own flat rate.
//
// The simulation computes a state return for every year of every plan it
// tries, so `state_return` and `flat_override` are pure arithmetic on
// fixed-size records: they never allocate and never fail.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "json.hpp"

namespace fed {
struct Return;
}

namespace states {

enum class Kind : uint8_t { None, Flat, Graduated };

// "none", "flat" or "graduated".
constexpr std::string_view kind_name(Kind k) {
  return k == Kind::None ? "none" : k == Kind::Flat ? "flat" : "graduated";
}

// One row of the state table.
struct Info {
  std::string_view code;  // two-letter postal code
  std::string_view name;
  Kind kind;
  bool community;  // community property state: full basis step-up at the first death
  bool exact;      // the state's rules are modeled exactly
  std::string_view note;  // the rules as modeled, in one paragraph for the person
};

inline constexpr int kCount = 51;

// The state table. A state's position in it is its state index, which the
// simulation stores per year; the order never changes.
inline constexpr std::array<Info, kCount> kInfo = {{
    {"AL", "Alabama", Kind::Graduated, false, false,
     "Social Security and defined-benefit pensions are exempt; $6,000 of IRA income per person 65+ is excluded; federal income tax paid is deductible."},
    {"AK", "Alaska", Kind::None, false, false,
     "No income tax."},
    {"AZ", "Arizona", Kind::Flat, true, true,
     "2.5% flat. Social Security exempt; up to $2,500 per person of federal and Arizona government pensions excluded; 25% of long-term gains excluded; $2,100 extra exemption per person 65+."},
    {"AR", "Arkansas", Kind::Graduated, false, false,
     "Top rate 3.7% from 2026. Social Security exempt; $6,000 of retirement income per person excluded; half of long-term gains excluded."},
    {"CA", "California", Kind::Graduated, true, true,
     "Up to 12.3%, plus the 1% mental health tax on taxable income over $1M. Social Security exempt, but IRA withdrawals, conversions, pensions and gains are taxed in full; HSA contributions through payroll are taxed as wages. 2026 brackets follow the state's own indexing."},
    {"CO", "Colorado", Kind::Flat, false, false,
     "4.4% on federal taxable income. Social Security exempt from 55 (modeled for 65+ in full); $24,000 of other retirement income per person 65+ ($20,000 at 55-64)."},
    {"CT", "Connecticut", Kind::Graduated, false, false,
     "Social Security and pension/IRA income are exempt below $75,000 AGI ($100,000 joint) and phase back in above; high-income recapture is not modeled."},
    {"DE", "Delaware", Kind::Graduated, false, false,
     "Social Security exempt; $12,500 of retirement income per person 60+ (pensions, IRAs, interest, dividends, gains) excluded."},
    {"DC", "District of Columbia", Kind::Graduated, false, false,
     "Social Security exempt; other retirement income taxed."},
    {"FL", "Florida", Kind::None, false, true,
     "No income tax."},
    {"GA", "Georgia", Kind::Flat, false, true,
     "4.99% from 2026 (HB 463), with a $15,000 standard deduction ($30,000 joint); later cuts depend on state revenue and are not assumed. $65,000 per person 65+ ($70,000 from 2027; $35,000 at 62-64) of retirement and investment income excluded, conversions included. Social Security exempt."},
    {"HI", "Hawaii", Kind::Graduated, false, false,
     "Social Security and employer pensions exempt; IRA withdrawals taxed; long-term gains capped at 7.25%."},
    {"ID", "Idaho", Kind::Flat, true, false,
     "5.3% flat above a small zero band. Social Security exempt; private retirement income taxed."},
    {"IL", "Illinois", Kind::Flat, false, true,
     "4.95% flat. Social Security, pensions, IRA withdrawals and Roth conversions are all exempt; investment income is taxed."},
    {"IN", "Indiana", Kind::Flat, false, false,
     "2.95% in 2026 and 2.9% from 2027, plus a typical 1.7% county tax. Social Security exempt; retirement income taxed."},
    {"IA", "Iowa", Kind::Flat, false, false,
     "3.8% flat. All retirement income exempt from 55, Social Security exempt."},
    {"KS", "Kansas", Kind::Graduated, false, false,
     "5.2% / 5.58%. Social Security exempt; KPERS and federal pensions exempt; private retirement income taxed."},
    {"KY", "Kentucky", Kind::Flat, false, false,
     "3.5% in 2026. $31,110 of pension and IRA income per person excluded; Social Security exempt."},
    {"LA", "Louisiana", Kind::Flat, true, false,
     "3% flat. Louisiana public and federal pensions exempt; $12,000 of other retirement income per person 65+ excluded; Social Security exempt."},
    {"ME", "Maine", Kind::Graduated, false, false,
     "Social Security exempt; pension deduction of about $49,800 per person, reduced by Social Security received and fading out above $125,000 of AGI ($250,000 joint) (conversions not included); 2% surcharge on taxable income over $1M ($1.5M joint)."},
    {"MD", "Maryland", Kind::Graduated, false, false,
     "State rates up to 6.5% plus a county tax (3.0% typical). Social Security exempt; the $40,600 pension exclusion (65+) covers employer plans, not IRAs."},
    {"MA", "Massachusetts", Kind::Flat, false, false,
     "5% flat, 8.5% on short-term gains, 4% surtax on income over about $1.1M. Social Security, Massachusetts public and federal pensions exempt; IRA and private pensions taxed."},
    {"MI", "Michigan", Kind::Flat, false, true,
     "4.25% flat. From 2026 pensions and IRA withdrawals are deductible up to about $67,600 per person; Roth conversions are not. Social Security exempt."},
    {"MN", "Minnesota", Kind::Graduated, false, false,
     "Up to 9.85%. Social Security is exempt below about $108,000 AGI joint ($84,500 single) and phases in above; the standard deduction shrinks above about $244,000 of AGI; retirement income taxed."},
    {"MS", "Mississippi", Kind::Flat, false, false,
     "4% over $10,000 in 2026, falling to 3% by 2030. Retirement income and Social Security exempt."},
    {"MO", "Missouri", Kind::Graduated, false, false,
     "Top rate 4.7%. Social Security exempt; capital gains exempt from 2025; private retirement income mostly taxed."},
    {"MT", "Montana", Kind::Graduated, false, false,
     "4.7% / 5.65% on federal taxable income (5.4% top rate from 2027). Social Security taxed as federally; $5,500 per person 65+ subtracted; lower rates on long-term gains."},
    {"NE", "Nebraska", Kind::Graduated, false, false,
     "Top rate 4.55% in 2026, 3.99% from 2027. Social Security exempt; retirement income taxed."},
    {"NV", "Nevada", Kind::None, true, false,
     "No income tax."},
    {"NH", "New Hampshire", Kind::None, false, false,
     "No income tax (the interest and dividends tax ended in 2025)."},
    {"NJ", "New Jersey", Kind::Graduated, false, true,
     "Up to 10.75%. Social Security exempt; HSA contributions through payroll are taxed as wages. Pension and IRA exclusion (62+) of up to $100,000 joint ($75,000 single) falls to half above $100,000 of income, a quarter above $125,000, and nothing above $150,000: real cliffs."},
    {"NM", "New Mexico", Kind::Graduated, true, false,
     "Up to 5.9%. Social Security exempt below $100,000 AGI ($150,000 joint), then taxed in full: a cliff."},
    {"NY", "New York", Kind::Graduated, false, true,
     "Up to 10.9% (2026 rates). Social Security, New York public and federal pensions exempt; $20,000 per person 59½+ of other pension and IRA income (conversions included) excluded; the high-income benefit recapture above $107,650 is included. New York City tax is not."},
    {"NC", "North Carolina", Kind::Flat, false, true,
     "3.99% flat in 2026. Social Security exempt; government pensions vested before August 12, 1989 (Bailey) exempt; other retirement income taxed."},
    {"ND", "North Dakota", Kind::Graduated, false, false,
     "0% / 1.95% / 2.5% on federal taxable income. Social Security exempt; 40% of long-term gains excluded."},
    {"OH", "Ohio", Kind::Flat, false, true,
     "$332 plus 2.75% on income over $26,050 from 2026. Social Security exempt; personal exemptions by income; the retirement income credit (up to $200) and the $50 senior credit below $100,000 of income."},
    {"OK", "Oklahoma", Kind::Graduated, false, false,
     "Top rate 4.5% from 2026. Social Security exempt; $10,000 of retirement income per person excluded."},
    {"OR", "Oregon", Kind::Graduated, false, false,
     "Up to 9.9%. Social Security exempt; retirement income taxed; part of federal tax paid is deductible."},
    {"PA", "Pennsylvania", Kind::Flat, false, true,
     "3.07% flat. Retirement income after 59½ (IRA withdrawals, conversions, pensions) and Social Security are exempt; interest, dividends and gains are taxed."},
    {"RI", "Rhode Island", Kind::Graduated, false, false,
     "Up to 5.99%. Social Security and up to $50,000 of retirement income are exempt at full retirement age below about $107,000 AGI ($133,750 joint): a cliff."},
    {"SC", "South Carolina", Kind::Graduated, false, false,
     "1.99% / 5.21% on AGI from 2026, with a $15,000 deduction ($30,000 joint) that fades out with income. $10,000 retirement deduction per person 65+, plus up to $15,000 more against any income; 44% of long-term gains excluded."},
    {"SD", "South Dakota", Kind::None, false, false,
     "No income tax."},
    {"TN", "Tennessee", Kind::None, false, true,
     "No income tax."},
    {"TX", "Texas", Kind::None, true, true,
     "No income tax."},
    {"UT", "Utah", Kind::Flat, false, false,
     "4.45% flat from 2026. Social Security is taxed but credited back below about $54,000 AGI ($90,000 joint); the taxpayer credit fades out with income."},
    {"VT", "Vermont", Kind::Graduated, false, false,
     "Up to 8.75%. Social Security exempt below $55,000 AGI ($70,000 joint), phasing in over the next $10,000; 40% of long-term gains excluded."},
    {"VA", "Virginia", Kind::Graduated, false, true,
     "5.75% top rate. Social Security exempt; $12,000 age deduction per person 65+ shrinks dollar for dollar above $50,000 AGI ($75,000 joint)."},
    {"WA", "Washington", Kind::None, true, true,
     "No income tax on wages or retirement income; 7% tax on long-term gains over about $278,000 (9.9% over $1M)."},
    {"WV", "West Virginia", Kind::Graduated, false, false,
     "Up to 4.58% from 2026. Social Security exempt from 2026; $8,000 of retirement income per person 65+ excluded."},
    {"WI", "Wisconsin", Kind::Graduated, true, false,
     "Up to 7.65%. Social Security exempt; 30% of long-term gains excluded; the standard deduction fades out with income."},
    {"WY", "Wyoming", Kind::None, false, false,
     "No income tax."},
}};

// Florida's index: the state an unknown code counts as (no income tax).
inline constexpr int kFlorida = 9;

// The state index of a two-letter code, ignoring ASCII letter case; -1 when
// the code is not in the table.
int index_of(std::string_view code);

// One value per person, first person first; a missing second person has zeros.
using Pair = std::array<double, 2>;

// An inherited account's owner whose age is not known. The rules that look at
// the owner's age (New York, Iowa) then take the owner as old enough: most
// owners are, and every one who had reached the required beginning date is.
inline constexpr int kOwnerAgeUnknown = 200;

// The state facts of a year: what the state rules read from the year's federal
// return and from the people. Money in dollars of the year.
struct Facts {
  Pair fed_pension{};     // taxable federal civil-service and military pension
  Pair own_pension{};     // taxable state or local government pension paid by the state of residence
  Pair other_pension{};   // taxable state or local government pension paid by another state
  Pair bailey_pension{};  // taxable pension protected by Bailey v. North Carolina (vested before 1989-08-12)
  std::array<int, 2> age{};  // whole-year age
  Pair ira{};             // taxable IRA distributions, conversions included
  Pair conversion{};      // the taxable Roth conversions inside `ira`
  Pair pension{};         // taxable pensions of all kinds
  // The part of `ira` paid from accounts the person inherited: income of a
  // beneficiary because of the owner's death, which several states treat
  // apart from the person's own retirement income.
  Pair inherited{};
  // The age the owner of those accounts has, or would have, in the year (the
  // youngest owner's when there are several); kOwnerAgeUnknown when not given.
  std::array<int, 2> owner_age{kOwnerAgeUnknown, kOwnerAgeUnknown};
  double agi = 0;         // federal line 11
  double ti = 0;          // federal line 15
  double fed_tax = 0;     // federal line 24
  double fed_std = 0;     // federal standard deduction with the additions for age, used or not
  double wages = 0;       // federal line 1z
  double interest = 0;    // federal line 2b
  double dividends = 0;   // federal line 3b
  double cap_gain = 0;    // federal line 7 (a loss is negative)
  double st_net = 0;      // max(Schedule D net short-term, 0)
  double lt_net = 0;      // max(Schedule D net long-term, 0)
  double ss_gross = 0;    // federal line 6a
  double ss_taxable = 0;  // federal line 6b
  // HSA contributions through a cafeteria plan: left out of federal wages
  // (IRC 106(d), 125) but wages in a state that does not follow that exclusion.
  double hsa_payroll = 0;
  double idx = 1;         // the year's price index (2026 = 1)
  int year = 2026;
  std::array<bool, 2> alive{};
  bool joint = false;     // married filing jointly
};

// Copies the federal-return figures of the facts (`agi` … `ss_taxable`) from a
// computed federal return; the per-person pairs, ages, `idx`, `year`, `alive`
// and `joint` are left as they are.
void fill_from_fed(Facts& f, const fed::Return& r);

// The state return of a year.
struct Return {
  double tax = 0;           // state income tax, whole dollars
  double local = 0;         // local income tax, whole dollars
  double taxable = 0;       // state taxable income, whole dollars (Washington: unrounded)
  double ret_excluded = 0;  // retirement income excluded or deducted
  double ss_excluded = 0;   // Social Security excluded
  double rate = 0;          // marginal state rate plus the local rate (a fraction)
  // The return's lines in the order a state form has them: the starting
  // income, the exclusions above, deductions and exemptions, then taxable
  // income, the tax before credits and the credits taken.
  double start = 0;         // starting income
  double deductions = 0;    // deductions and exemptions
  double tax_before = 0;    // tax before credits (extra taxes included), whole dollars
  double credits = 0;       // credits taken (never more than the tax), whole dollars
  uint8_t start_from = 0;   // 0: federal AGI; 1: federal taxable income; 2: the state's own;
                            // 3: long-term capital gains (Washington)

  bool operator==(const Return&) const = default;
};

// The figures a state's rule is written in, worked out from the facts. The
// passes of a year's spending solve change only the federal figures and the
// `ira`, `conversion` and `inherited` pairs of the facts, so `prepare` works out the rest
// once a year and each pass of `state_return` below works out the changing
// part in its own copy.
struct Shorthands {
  double agi = 0;  // federal AGI
  double ti = 0;   // federal taxable income
  double ft = 0;   // federal income tax, never negative
  double fs = 0;   // federal standard deduction with the additions for age
  double ss = 0;   // taxable Social Security
  double ssg = 0;  // gross Social Security
  double cap_gain = 0;  // federal line 7 (negative for a loss)
  std::array<bool, 2> alive{};
  std::array<int, 2> age{};
  Pair I{};   // taxable IRA distributions, conversions included
  Pair C{};   // taxable conversions
  Pair P{};   // taxable pensions
  Pair R{};   // I + P
  Pair Rn{};  // retirement income without conversions: max(I - C, 0) + P
  Pair H{};   // inherited IRA distributions (part of I)
  std::array<int, 2> oa{};  // age of the owner of the inherited accounts
  Pair fp{};  // federal civil-service and military pensions
  Pair op{};  // pensions of this state's own government
  Pair bp{};  // Bailey-protected pensions
  int n = 0;    // people alive
  int n65 = 0;  // people alive and 65 or older
  double inv = 0;   // max(cap_gain, 0) + interest + dividends
  double invp = 0;  // each living person's share of inv
  double ltg = 0;   // long-term gains within the year's net gain
  double stg = 0;   // short-term gains within the year's net gain
  double hsa = 0;   // HSA payroll contributions left out of federal wages
  double idx = 1;
  int year = 2026;
  bool joint = false;
};

// Works out the shorthands that stay the same between the passes of a year:
// people alive, ages, pensions, the index and the filing status.
void prepare(const Facts& f, Shorthands& s);

// The household's own flat rate (its `state_override` without the switch).
struct FlatRate {
  double rate = 0;          // on state taxable income
  bool exempt_ss = false;   // Social Security untaxed
  bool exempt_ret = false;  // pensions and IRA money untaxed
};

// The state return of state index `state` (0 to 50; an index outside the
// table counts as a state without income tax).
Return state_return(int state, const Facts& f);

// The same return, with the shorthands `prepare` worked out for facts that
// differ from `f` at most in the federal figures, `ira`, `conversion` and `inherited`.
Return state_return(int state, const Facts& f, const Shorthands& s);

// The household's flat rate instead of the modeled rules: AGI less the
// exempted Social Security and retirement income, taxed at `rate`; no local tax.
Return flat_override(const FlatRate& o, const Facts& f);

// The `states` answer: the 51 rows in table order, each with `code`, `name`,
// `kind`, `community`, `exact` and `note`.
json::Node states_json();

// The Forms record's `state`: `tax`, `local`, `taxable`, `ret_excluded`,
// `ss_excluded`, `rate`.
json::Node return_json(const Return& r);

}  // namespace states
