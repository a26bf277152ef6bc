// The `plan` request's `part`, `resume`, `cut_of`, `round` and `switch` keys
// and the answer's `search` member. A search of the fixed starts runs in two
// rounds (full's in three): each part answers its starts' first searches, the
// best of all are resumed one per call, full's two best answers are resumed
// again in round 3 and the best of them under its other switch settings, and
// the best answer (the higher search score, ties: the lowest start, then the
// earlier) is the call without parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "api.hpp"
#include "json.hpp"

namespace {

// One retiree of 68 with an inherited IRA, seven plan years.
const std::string kHousehold =
    R"({"start_year":2026,"state":"OH","married":false,"people":[{"birth_year":1958,"birth_month":6,)"
    R"("pretax":400000,"pia":2400,"ss_now":2400,"live_to":74}],"spend_month":4500,"cash":40000,)"
    R"("taxable":120000,"gain_share":0.3,"inherited":[{"balance":500000,"death_year":2022,"after_rbd":true}]})";

// One of 66 who starts without a brokerage account and lives to 80: the
// money the plan draws beyond the spending is invested in one, and full's
// best plan comes from the third round's search under another setting of
// the brokerage switches.
const std::string kUnbrokered =
    R"({"start_year":2026,"state":"OH","married":false,"people":[{"birth_year":1958,"birth_month":6,)"
    R"("pretax":400000,"pia":2400,"ss_now":2400,"live_to":80}],"spend_month":4500,"cash":40000,)"
    R"("inherited":[{"balance":500000,"death_year":2022,"after_rbd":true}]})";

std::string plan(const std::string& extra, const char* effort = "quick", const std::string& household = kHousehold) {
  return api::call("plan", R"({"household":)" + household + R"(,"effort":")" + effort + "\"" + extra + "}");
}

// The end of the object that opens at `from` (its braces counted: the
// answers hold no strings with braces).
size_t object_end(const std::string& text, size_t from) {
  size_t end = from, depth = 0;
  do {
    if (text[end] == '{') ++depth;
    if (text[end] == '}') --depth;
    ++end;
  } while (depth > 0);
  return end;
}

// The value of the first member `key` ("search": {...}, "steps": n) of an
// answer, an object whole.
std::string member(const std::string& answer, const std::string& key) {
  const size_t at = answer.find("\"" + key + "\":");
  if (at == std::string::npos) return "";
  const size_t from = at + key.size() + 3;
  const size_t to = answer[from] == '{' ? object_end(answer, from) : answer.find_first_of(",}", from);
  return answer.substr(from, to - from);
}

double number(const std::string& search, const std::string& key) { return std::stod(member(search, key)); }

// The answer without its work count, which depends on how many starts ran,
// and without the searched plan a resumed answer's search record holds.
std::string without_steps(std::string answer) {
  const std::string steps = "\"steps\":" + member(answer, "steps");
  answer.erase(answer.find(steps), steps.size());
  const std::string key = R"("search":{"plan":)";
  const size_t at = answer.find(key);
  if (at != std::string::npos) {
    const size_t from = at + key.size() - 7;
    answer.erase(from, object_end(answer, from + 7) + 1 - from);
  }
  return answer;
}

// The members of a first round's "searched" list, as the page reads them.
struct First {
  int start;
  double score;
  std::string plan;
};
std::vector<First> searched(const std::string& answer) {
  // Each entry reads {"plan":{...},"score":s,"start":k}: the members in name order.
  std::vector<First> out;
  const std::string key = R"({"plan":)";
  for (size_t at = answer.find(key); at != std::string::npos; at = answer.find(key, at + 1)) {
    const size_t plan_at = at + key.size();
    const size_t end = object_end(answer, plan_at);
    const std::string tail = answer.substr(end, answer.find('}', end) + 1 - end);
    out.push_back({int(number(tail, "start")), number(tail, "score"), answer.substr(plan_at, end - plan_at)});
  }
  return out;
}

// Of answers in order, the best by search score (ties: the lowest start,
// then the earlier).
bool better_answer(const std::string& a, const std::string& b) {
  const std::string sa = member(a, "search"), sb = member(b, "search");
  return number(sa, "score") > number(sb, "score") ||
         (number(sa, "score") == number(sb, "score") && number(sa, "start") < number(sb, "start"));
}

TEST(ApiPlanPart, RoundsAgreeWithTheWholeCall) {
  int cuts = 0;  // later continuations that took the line cut of the one above
  int third_wins = 0;  // searches whose best answer came from the third round
  int switch_wins = 0;  // searches whose best answer came under another switch setting
  for (const auto& [household, effort, continued, third, switches] :
       {std::tuple{&kHousehold, "quick", 4, 0, 0}, {&kHousehold, "full", 4, 2, 4}, {&kUnbrokered, "full", 4, 2, 4}}) {
    SCOPED_TRACE(std::string(effort) + (household == &kUnbrokered ? " unbrokered" : ""));
    auto call = [&, effort = effort, household = household](const std::string& extra) {
      return plan(extra, effort, *household);
    };
    const std::string whole = call("");
    const std::string ws = member(whole, "search");
    const int starts = int(number(ws, "starts"));
    ASSERT_GE(starts, 2);
    EXPECT_GE(number(ws, "start"), 0);
    EXPECT_LT(number(ws, "start"), starts);
    // More parts than starts included: a part without starts of its own
    // answers an empty list.
    for (int of : {2, starts + 1}) {
      SCOPED_TRACE(of);
      std::vector<First> all;
      for (int i = 0; i < of; ++i) {
        const std::string r =
            call(R"(,"part":{"index":)" + std::to_string(i) + R"(,"of":)" + std::to_string(of) + "}");
        ASSERT_EQ(r.find(R"("error")"), std::string::npos) << r;
        EXPECT_EQ(member(r, "continued"), std::to_string(continued));
        EXPECT_EQ(member(r, "third"), std::to_string(third));
        EXPECT_EQ(member(r, "switches"), std::to_string(switches));
        for (First& f : searched(r)) all.push_back(std::move(f));
      }
      ASSERT_GE(all.size(), 2u);
      EXPECT_LE(all.size(), size_t(starts));
      std::stable_sort(all.begin(), all.end(), [](const First& a, const First& b) {
        return a.score > b.score || (a.score == b.score && a.start < b.start);
      });
      auto searched_json = [](const First& f) {
        return R"({"start":)" + std::to_string(f.start) + R"(,"score":)" + json::format_number(f.score) +
               R"(,"plan":)" + f.plan + "}";
      };
      std::vector<std::string> second;
      for (size_t k = 0; k < std::min(all.size(), size_t(continued)); ++k) {
        // Each after the first goes with the one ranked just above it, whose
        // line cut may go on instead.
        const std::string r = call(R"(,"resume":)" + searched_json(all[k]) +
                                   (k > 0 ? R"(,"cut_of":)" + searched_json(all[k - 1]) : std::string()));
        const std::string s = member(r, "search");
        ASSERT_FALSE(s.empty()) << r;
        const int start = int(number(s, "start"));
        if (k > 0) cuts += start == all[k - 1].start;
        EXPECT_TRUE(start == all[k].start || (k > 0 && start == all[k - 1].start)) << start;
        EXPECT_EQ(int(number(s, "starts")), starts);
        second.push_back(r);
      }
      // Round 3: the best answers, each by its search record, resumed again
      // itself and with itself as `cut_of`.
      std::vector<std::string> ranked = second;
      std::stable_sort(ranked.begin(), ranked.end(), better_answer);
      ranked.resize(std::min(ranked.size(), size_t(third)));
      std::vector<std::string> answers = second;
      std::vector<std::string> recs;
      for (const std::string& a : ranked) {
        const std::string s = member(a, "search");
        const std::string rec = R"({"start":)" + member(s, "start") + R"(,"score":)" + member(s, "score") +
                                R"(,"plan":)" + member(s, "plan") + "}";
        recs.push_back(rec);
        for (const std::string& cut : {std::string(), R"(,"cut_of":)" + rec}) {
          const std::string r = call(R"(,"resume":)" + rec + cut + R"(,"round":3)");
          ASSERT_NE(member(r, "search"), "") << r;
          EXPECT_EQ(member(member(r, "search"), "start"), member(s, "start"));
          answers.push_back(r);
        }
      }
      // Then the best of them under each of its other switch settings.
      const size_t switched = answers.size();
      for (int k = 1; k <= switches; ++k) {
        const std::string r = call(R"(,"resume":)" + recs[0] + R"(,"round":3,"switch":)" + std::to_string(k));
        ASSERT_NE(member(r, "search"), "") << r;
        answers.push_back(r);
      }
      size_t best = 0;
      for (size_t k = 1; k < answers.size(); ++k)
        if (better_answer(answers[k], answers[best])) best = k;
      third_wins += best >= second.size();
      switch_wins += best >= switched;
      EXPECT_EQ(without_steps(answers[best]), without_steps(whole));
    }
  }
  // This household's best first search has a line cut: the cut path ran.
  EXPECT_GT(cuts, 0);
  // And full's third round gained on it: its answer is a third-round one.
  EXPECT_GT(third_wins, 0);
  // And the household without a brokerage account gained by another setting
  // of the switches.
  EXPECT_GT(switch_wins, 0);
}

// A warm quick search has one start and is not split: a part answers it whole.
TEST(ApiPlanPart, WarmQuickIsOneRound) {
  const std::string cold = plan("");
  const std::string warm_plan = cold.substr(cold.find(R"("plan":)") + 7);
  size_t end = 0, depth = 0;
  do {
    if (warm_plan[end] == '{') ++depth;
    if (warm_plan[end] == '}') --depth;
    ++end;
  } while (depth > 0);
  const std::string warm = R"(,"warm":)" + warm_plan.substr(0, end);
  const std::string whole = plan(warm);
  const std::string part = plan(warm + R"(,"part":{"index":0,"of":2})");
  EXPECT_EQ(number(member(whole, "search"), "starts"), 1);
  EXPECT_EQ(without_steps(part), without_steps(whole));
}

TEST(ApiPlanPart, BadResumesAreRefused) {
  const std::string plan0 = R"({"draw":[0,0,0,0,0],"inh":[0,0,0,0,0]})";
  for (const auto& [extra, effort] : std::vector<std::pair<std::string, const char*>>{
           {R"(,"resume":{"start":0,"plan":)" + plan0 + "}", "full"},
           {R"(,"resume":{"start":0,"score":null,"plan":)" + plan0 + "}", "full"},
           {R"(,"resume":{"start":99,"score":1,"plan":)" + plan0 + "}", "full"},
           {R"(,"resume":{"start":-1,"score":1,"plan":)" + plan0 + "}", "full"},
           {R"(,"resume":{"start":0,"score":1,"plan":)" + plan0 + "}", "first"},
           // `cut_of` alone, or naming no start, or without its score.
           {R"(,"cut_of":{"start":0,"score":1,"plan":)" + plan0 + "}", "full"},
           {R"(,"resume":{"start":0,"score":1,"plan":)" + plan0 + R"(},"cut_of":{"start":99,"score":1,"plan":)" +
                plan0 + "}",
            "full"},
           {R"(,"resume":{"start":0,"score":1,"plan":)" + plan0 + R"(},"cut_of":{"start":1,"plan":)" + plan0 + "}",
            "quick"},
           // `round` alone, not 2 or 3, or 3 of a search without a third round.
           {R"(,"round":3)", "full"},
           {R"(,"resume":{"start":0,"score":1,"plan":)" + plan0 + R"(},"round":4)", "full"},
           {R"(,"resume":{"start":0,"score":1,"plan":)" + plan0 + R"(},"round":"3")", "full"},
           {R"(,"resume":{"start":0,"score":1,"plan":)" + plan0 + R"(},"round":3)", "quick"},
           // `switch` without round 3, out of 1 to 4, or not a number.
           {R"(,"resume":{"start":0,"score":1,"plan":)" + plan0 + R"(},"switch":1)", "full"},
           {R"(,"resume":{"start":0,"score":1,"plan":)" + plan0 + R"(},"round":3,"switch":0)", "full"},
           {R"(,"resume":{"start":0,"score":1,"plan":)" + plan0 + R"(},"round":3,"switch":5)", "full"},
           {R"(,"resume":{"start":0,"score":1,"plan":)" + plan0 + R"(},"round":3,"switch":"1")", "full"}}) {
    SCOPED_TRACE(extra + " " + effort);
    const std::string r = plan(extra, effort);
    EXPECT_EQ(r.rfind(R"({"error":"Couldn't read the input)", 0), 0u) << r;
  }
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
