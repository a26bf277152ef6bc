// Shared by the engine's tests: cleaning a household as `call` does, and the
// three sample households of tests/samples/.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "model.hpp"

namespace testing_support {

// The household after the engine's cleaning, as every method sees it.
inline model::Household cleaned(model::Household h) {
  model::sanitize(h);
  return h;
}

// A sample household ("maria", "david", "priya"), cleaned.
inline model::Household load(const std::string& name) {
  std::ifstream in(std::string(TENROW_SOURCE_DIR) + "/tests/samples/" + name + ".json");
  std::stringstream ss;
  ss << in.rdbuf();
  return cleaned(model::household_from_json(ss.str()));
}

}  // namespace testing_support
