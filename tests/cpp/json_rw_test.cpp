// The engine's JSON reader and writer: the fault texts the page relies on, the
// integer kinds, nesting limits and the writer's number and key order rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "json.hpp"

namespace {

struct Rec {
  double spend = 0;
  int32_t year = 0;
  uint32_t month = 0;
  uint64_t owner = 0;
  bool married = false;
  std::string state;
};

Rec read_rec(std::string_view text) {
  json::Reader r(text);
  Rec rec;
  r.object("struct Rec", {"spend", "year", "month", "owner", "married", "state"}, [&](std::string_view k) {
    if (k == "spend") rec.spend = r.f64();
    else if (k == "year") rec.year = r.i32();
    else if (k == "month") rec.month = r.u32();
    else if (k == "owner") rec.owner = r.index();
    else if (k == "married") rec.married = r.boolean();
    else if (k == "state") rec.state = r.string();
  });
  r.finish();
  return rec;
}

std::string fault(std::string_view text) {
  try {
    read_rec(text);
  } catch (const json::ReadError& e) {
    return e.what();
  }
  return "";
}

TEST(JsonReader, BindsKnownKeysAndSkipsUnknownOnes) {
  Rec r = read_rec(R"({"x":{"deep":[1,{"a":null}]},"spend":8000.5,"year":-3,"month":12,
                      "owner":1,"married":true,"state":"N\u00e9\"Y"})");
  EXPECT_EQ(r.spend, 8000.5);
  EXPECT_EQ(r.year, -3);
  EXPECT_EQ(r.month, 12u);
  EXPECT_EQ(r.owner, 1u);
  EXPECT_TRUE(r.married);
  EXPECT_EQ(r.state, "N\xC3\xA9\"Y");
}

TEST(JsonReader, FaultTexts) {
  struct Case {
    const char* input;
    const char* want;
  } cases[] = {
      // The page quotes this form: the offending text, the expected kind, and
      // the column of the value's last character.
      {R"({"spend":"8000"})", "invalid type: string \"8000\", expected f64 at line 1 column 15"},
      {"{\n  \"year\": 2026.5}", "invalid type: floating point `2026.5`, expected i32 at line 2 column 16"},
      {R"({"year":3000000000})", "invalid value: integer `3000000000`, expected i32 at line 1 column 18"},
      {R"({"month":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 11"},
      {R"({"owner":1.0})", "invalid type: floating point `1.0`, expected usize at line 1 column 12"},
      {R"({"married":1})", "invalid type: integer `1`, expected a boolean at line 1 column 12"},
      {R"({"state":null})", "invalid type: null, expected a string at line 1 column 13"},
      {R"({"spend":1,"spend":2})", "duplicate field `spend` at line 1 column 19"},
      {R"({"spend":1e400})", "number out of range at line 1 column 14"},
      {R"({"spend":1} x)", "trailing characters at line 1 column 13"},
      {R"({"spend":1)", "EOF while parsing an object at line 1 column 10"},
      {R"({"spend" 1})", "expected `:` at line 1 column 10"},
      {R"({"spend":1,})", "trailing comma at line 1 column 12"},
      {R"([1])", "invalid type: sequence, expected struct Rec at line 1 column 3"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"state":"a\qb"})", "invalid escape at line 1 column 13"},
      // Found by fuzzing: a broken literal once recursed without end.
      {R"({"married":taxable})", "expected ident at line 1 column 12"},
      {R"({"unknown":fals})", "expected ident at line 1 column 12"},
      {R"({"spend":tru})", "expected ident at line 1 column 10"},
  };
  for (const auto& c : cases) EXPECT_EQ(fault(c.input), c.want) << c.input;
}

TEST(JsonReader, NestingIsLimitedNotRecursedWithoutBound) {
  std::string deep = "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_NE(fault(deep).find("recursion limit exceeded"), std::string::npos);
  std::string ok = "{\"x\":" + std::string(100, '[') + std::string(100, ']') + "}";
  EXPECT_EQ(fault(ok), "");
}

TEST(JsonReader, NegativeZeroAndInvalidUtf8) {
  EXPECT_EQ(read_rec(R"({"spend":-0})").spend, 0.0);
  EXPECT_EQ(read_rec("{\"state\":\"a\xFF" "b\"}").state, "a\xEF\xBF\xBD" "b");
}

TEST(JsonWriter, NumbersAndKeyOrder) {
  struct Case {
    double v;
    const char* want;
  } cases[] = {
      {12400, "12400"}, {202.9, "202.9"}, {0.1, "0.1"}, {-0.0, "0"}, {1e21, "1e+21"},
      {1e-7, "1e-7"}, {4369.4, "4369.4"}, {-5.25, "-5.25"}, {1.0 / 3, "0.3333333333333333"},
      {-12400, "-12400"}, {9007199254740993.0, "9007199254740992"}, {0x1p63, "9223372036854775808"},
      {-0x1p63, "-9223372036854775808"}, {9.2233720368547748e18, "9223372036854774784"}, {1e20, "100000000000000000000"},
      {999999999999999868928.0, "999999999999999868928"},
  };
  for (const auto& c : cases) EXPECT_EQ(json::format_number(c.v), c.want) << c.v;

  json::Node n = json::Node::object();
  n.set("b", 1).set("a", json::Node::array().push(0.5).push(std::nan(""))).set("B", "x\n\"");
  EXPECT_EQ(n.dump(), R"({"B":"x\n\"","a":[0.5,null],"b":1})");
}

// The writer's number is the form with the fewest significant digits that
// reads back as the same double: checked against trying every count in turn,
// on the hard cases (powers of two, whose rounding interval is lopsided,
// subnormals, the extremes, halfway digits) and on a fixed sweep of cents
// amounts and raw bit patterns.
TEST(JsonWriter, FewestDigitsThatReadBack) {
  auto by_every_count = [](double v) {
    char buf[40];
    for (int prec = 1; prec <= 17; ++prec) {
      std::snprintf(buf, sizeof buf, "%.*g", prec, v);
      if (std::strtod(buf, nullptr) == v) break;
    }
    std::string s = buf;
    size_t e = s.find('e');
    if (e != std::string::npos) {
      size_t d = e + 2;
      while (d + 1 < s.size() && s[d] == '0') s.erase(d, 1);
    }
    return s;
  };
  std::vector<double> vs = {0.1, 0.2, 0.3, 2.5, 9.5, 0.5, 0.25, 1024.5, 1e23, 8.41e21, 5e-324, 2.2250738585072014e-308,
                            1.7976931348623157e308, 4.35, 0.15, 123456.789, 1.0 / 3, 2.0 / 3, 100.0 / 7};
  for (int k = -1074; k <= 1023; k += 7) vs.push_back(std::ldexp(1.0, k));
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int n = 0; n < 5000; ++n) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    double bits;
    std::memcpy(&bits, &x, sizeof bits);
    if (std::isfinite(bits)) vs.push_back(bits);
    vs.push_back(double(x % 100000000) / 100 * 1.0325);  // money after a year's growth
  }
  for (double v : vs) {
    if (v == std::floor(v) && std::fabs(v) < 1e21) continue;  // whole numbers take the fixed form
    ASSERT_EQ(json::format_number(v), by_every_count(v)) << v;
    ASSERT_EQ(json::format_number(-v), by_every_count(-v)) << -v;
  }
}

}  // namespace
