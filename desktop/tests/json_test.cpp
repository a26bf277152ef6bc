// The bridge's JSON: what JSON.stringify sends arrives intact, and answers are
// always valid JSON for JSON.parse.
#include <gtest/gtest.h>

#include "json.hpp"

namespace {

TEST(Json, ReadsWhatThePageSends) {
  struct Case {
    std::string text;
    json::Value value;
  } cases[] = {
      {R"({"a":[1,-2.5e1,true,false,null],"b":{}})",
       json::Object{{"a", json::Array{1, -25.0, true, false, nullptr}}, {"b", json::Object{}}}},
      {R"("q\"b\\s\/n\nt\tu\u00e9")", "q\"b\\s/n\nt\tué"},
      {R"("\ud83d\ude00")", "😀"},       // a surrogate pair
      {R"("a\ud800b")", "a\xEF\xBF\xBD" "b"},  // a lone surrogate becomes U+FFFD
      {" [ ] ", json::Array{}},
  };
  for (const auto& c : cases) {
    std::string error;
    auto v = json::parse(c.text, &error);
    // A failed parse leaves v empty, so ASSERT ends the test here, before *v is dereferenced.
    ASSERT_TRUE(v) << c.text << ": " << error;
    EXPECT_EQ(*v, c.value) << c.text;
  }
}

TEST(Json, RefusesWhatIsNotOneJsonText) {
  // One level past the limit: the error's byte 64 is the zero-based offset of the 65th bracket.
  std::string deep(65, '[');
  deep += std::string(65, ']');
  struct Case {
    // Offsets count from zero and can lie past the culprit: the repeated key opens at byte 7, but
    // its error says 12, just after its value. In [01] the 0 is already a whole number, so the 1
    // at byte 2 is refused.
    std::string text, error;
  } cases[] = {
      {"", "unexpected end at byte 0"},
      {"{} x", "trailing characters at byte 3"},
      {R"({"a":1,"a":2})", "duplicate key at byte 12"},
      {"\"a\nb\"", "control character in string at byte 3"},
      {"[01]", "expected , or ] at byte 2"},
      {deep, "nesting too deep at byte 64"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(json::parse(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  // The other side of the nesting limit: 64 levels still parse.
  std::string deepest(64, '[');
  EXPECT_TRUE(json::parse(deepest + "1" + std::string(64, ']')));
}

TEST(Json, WritesCompactValidJson) {
  EXPECT_EQ(json::write(json::Object{{"ok", true}, {"value", json::Array{"a\"\\\n\x01", 3, 0.5, nullptr}}}),
            R"({"ok":true,"value":["a\"\\\n\u0001",3,0.5,null]})");
  EXPECT_EQ(json::write(json::Value("é\xff" "x")), "\"é\xEF\xBF\xBDx\"");  // a stray byte cannot break the answer
}

}  // namespace
