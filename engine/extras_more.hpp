// Two more secondary answers the sibling planners ask for: the compare rows
// that set several versions of a household side by side, each with its own
// optimized plan, and the survivor playbook that shows what changes in the
// first year one spouse lives alone.
//
// Money in both answers is in today's dollars: a year's nominal amount divided
// by that year's cumulative price index `idx`.
#pragma once

#include <string_view>
#include <vector>

#include "json.hpp"
#include "model.hpp"
#include "opt.hpp"
#include "sim.hpp"

namespace extras {

// ---------------------------------------------------------------------------
// Compare rows

// One household's row: the plan the optimizer chooses (no warm start, the
// given effort) and its run under the base death years, with the keys
// `value`, `taxes`, `irmaa`, `aca`, `heirs_tax` (sums over the run),
// `first_tax`, `first_magi`, `first_tier`, `ss_first`, `pension_first`,
// `convert_first` (the first plan year), `widow` and `widow_short` (the
// outcome value and first short year with the first, then the second person
// dying at `opts.widow_age`; the base run's when that death falls outside the
// plan), `shortfall`, `first_short`, `plan`, `totals` (sums over the run by
// kind), `years`, `taxes_by_year` and `ss_by_year` (one entry per year).
json::Node compare_row(const model::Household& cleaned, const opt::Effort& effort);

// The `compare` answer: one row per cleaned household, in order, each
// optimized with the `compare` effort for `effort`.
json::Node compare_answer(const std::vector<model::Household>& cleaned_variants, std::string_view effort);

// ---------------------------------------------------------------------------
// Survivor playbook

// The `playbook` answer for the plan: for each survivor scenario of the
// household (one spouse dying in the year they reach `opts.widow_age`), the
// first year the other spouse lives alone set beside the same year with both
// alive: `base` and `alone` each carry the year's filing status, standard
// deduction, bracket tops and Medicare surcharge lines, Social Security,
// pensions, required distributions, withdrawals, MAGI, surcharge tier,
// marginal rate and taxes; the entry adds the rollover, the benefit kept,
// the pension survivor shares, `tax_change` and up to three `actions`.
json::Node playbook_answer(const model::Household& cleaned, const sim::Plan& plan);

}  // namespace extras
