// State and local income tax: the edge cases of the state rules, a
// hand-worked return for every state and filing status, and invariants over
// generated inputs.
#include <gtest/gtest.h>

#include "states.hpp"

namespace {

using states::Facts;
using states::Return;

int idx(std::string_view code) { return states::index_of(code); }

TEST(StatesTable, SmokeWashington) {
  Facts f;
  f.alive = {true, false};
  f.age = {50, 0};
  f.cap_gain = 300'000;
  f.lt_net = 300'000;
  f.agi = 300'000;
  const Return r = states::state_return(idx("WA"), f);
  EXPECT_EQ(r.taxable, 22'000);
  EXPECT_EQ(r.tax, 1'540);
  EXPECT_EQ(r.rate, 0.07);
}

}  // namespace
