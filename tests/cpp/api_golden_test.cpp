// Golden answers: the engine's answers for the sample households and a few
// edge households, byte for byte as checked in under tests/golden/ (rewritten
// by scripts/regen-golden.js when an answer is meant to change).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api.hpp"
#include "json.hpp"
#include "model.hpp"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string kRoot = TENROW_SOURCE_DIR;

struct Case {
  std::string name, method, sample, request, raw;
};

// Reads tests/golden/cases.json; each request is kept as a Node and written
// back compactly, with the sample household added as the regeneration script
// adds it.
std::vector<Case> load_cases() {
  std::vector<Case> cases;
  const std::string text = slurp(kRoot + "/tests/golden/cases.json");
  json::Reader r(text);
  r.array("cases", [&](size_t) {
    Case c;
    r.object("case", {"name", "method", "sample", "request", "raw"}, [&](std::string_view k) {
      if (k == "name") c.name = r.string();
      else if (k == "raw") c.raw = r.string();
      else if (k == "method") c.method = r.string();
      else if (k == "sample") c.sample = r.string();
      else if (k == "request") {
        // Requests are small objects of known shape: the household goes
        // through the household reader and is written back, the other keys
        // are copied; the engine reads the same values the script sent.
        c.request = "";
        r.object("request", {"household", "effort", "year", "who", "salary", "years"}, [&](std::string_view rk) {
          // Built by appends: GCC 12 warns falsely (-Wrestrict) on a chain
          // of + that starts from a literal.
          std::string part = "\"";
          part.append(rk).append("\":");
          if (rk == "household") {
            model::Household h;
            model::read(r, h);
            part.append(model::household_json(h).dump());
          } else if (rk == "effort" || rk == "who") {
            part.append("\"").append(r.string()).append("\"");
          } else {
            part.append(json::format_number(r.f64()));
          }
          c.request += (c.request.empty() ? "" : ",") + part;
        });
      }
    });
    cases.push_back(c);
  });
  return cases;
}

TEST(Golden, AnswersMatchTheCheckedInFiles) {
  auto cases = load_cases();
  ASSERT_GE(cases.size(), 10u);
  for (const auto& c : cases) {
    std::string request = c.request;
    if (!c.sample.empty()) {
      std::string h = slurp(kRoot + "/tests/samples/" + c.sample + ".json");
      request = "\"household\":" + h + (request.empty() ? "" : "," + request);
    }
    std::string want = slurp(kRoot + "/tests/golden/" + c.name + ".json");
    ASSERT_FALSE(want.empty()) << "missing golden file for " << c.name;
    if (!want.empty() && want.back() == '\n') want.pop_back();
    std::string input = c.raw.empty() ? "{" + request + "}" : c.raw;
    EXPECT_EQ(api::call(c.method, input), want) << c.name;
  }
}

}  // namespace
