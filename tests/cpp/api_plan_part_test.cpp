// The `plan` request's `part` key and the answer's `search` member: each part
// answers the best of its own starts, and the part with the highest search
// score (ties: the lowest start) carries the plan of a call without parts.
#include <gtest/gtest.h>

#include <string>

#include "api.hpp"

namespace {

// One retiree of 68 with an inherited IRA, five plan years.
const std::string kHousehold =
    R"({"start_year":2026,"state":"OH","married":false,"people":[{"birth_year":1958,"birth_month":6,)"
    R"("pretax":400000,"pia":2400,"ss_now":2400,"live_to":72}],"spend_month":5000,"cash":40000,)"
    R"("taxable":120000,"gain_share":0.3,"inherited":[{"balance":300000,"death_year":2022,"after_rbd":true}]})";

std::string plan(const std::string& extra) {
  return api::call("plan", R"({"household":)" + kHousehold + R"(,"effort":"quick")" + extra + "}");
}

// The value of a flat member ("search": {...}, "steps": n) of an answer.
std::string member(const std::string& answer, const std::string& key) {
  const size_t at = answer.find("\"" + key + "\":");
  if (at == std::string::npos) return "";
  const size_t from = at + key.size() + 3;
  const size_t to = answer[from] == '{' ? answer.find('}', from) + 1 : answer.find_first_of(",}", from);
  return answer.substr(from, to - from);
}

double number(const std::string& search, const std::string& key) { return std::stod(member(search, key)); }

// The answer without its work count, which depends on how many starts ran.
std::string without_steps(std::string answer) {
  const std::string steps = "\"steps\":" + member(answer, "steps");
  return answer.erase(answer.find(steps), steps.size());
}

TEST(ApiPlanPart, PartsAgreeWithTheWholeCall) {
  const std::string whole = plan("");
  const std::string ws = member(whole, "search");
  const int starts = int(number(ws, "starts"));
  ASSERT_GE(starts, 2);
  EXPECT_GE(number(ws, "start"), 0);
  EXPECT_LT(number(ws, "start"), starts);
  std::string best;
  for (int i = 0; i < 3; ++i) {
    const std::string r = plan(R"(,"part":{"index":)" + std::to_string(i) + R"(,"of":3})");
    const std::string s = member(r, "search");
    EXPECT_EQ(int(number(s, "starts")), starts);
    // A part left without starts of its own searched nothing (start -1):
    // never kept over one that searched.
    if (number(s, "start") < 0) continue;
    if (best.empty()) {
      best = r;
      continue;
    }
    const std::string b = member(best, "search");
    if (number(s, "score") > number(b, "score") ||
        (number(s, "score") == number(b, "score") && number(s, "start") < number(b, "start")))
      best = r;
  }
  EXPECT_EQ(without_steps(best), without_steps(whole));
}

TEST(ApiPlanPart, BadPartsAreRefused) {
  for (const char* part : {R"({"index":3,"of":3})", R"({"index":-1,"of":2})", R"({"index":0,"of":0})",
                           R"({"of":2})", R"({"index":0,"of":65})", R"("first")"}) {
    SCOPED_TRACE(part);
    const std::string r = plan(std::string(R"(,"part":)") + part);
    EXPECT_EQ(r.rfind(R"({"error":"Couldn't read the input)", 0), 0u) << r;
  }
}

}  // namespace
