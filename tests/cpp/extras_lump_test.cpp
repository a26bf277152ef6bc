// The lump-sum election worksheets of IRS Publication 915, worked by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extras.hpp"
#include "fed.hpp"
#include "law.hpp"

namespace {

using extras::LumpEarlier;
using extras::LumpReq;

std::vector<double> lines_of(const json::Node& n) {
  std::vector<double> v;
  for (size_t i = 0; i < n.size(); ++i) v.push_back(n.at(i).num());
  return v;
}

struct Case {
  const char* what;
  // This year: year, joint, n65, AGI without benefits, tax-exempt interest,
  // box 5; and the one earlier year.
  int32_t year;
  bool joint;
  uint32_t n65;
  double agi_ex_ss, exempt_int, benefits;
  LumpEarlier e;
  std::vector<double> ws1, earlier, ws4;
  double taxable_regular, taxable_election, added;
  bool elect;

  LumpReq req() const {
    LumpReq q{year, joint, n65, agi_ex_ss, exempt_int, benefits, {}};
    q.earlier.push_back(e);
    return q;
  }
};

// Worksheet lines by hand. Base amounts 25,000 single / 32,000 joint; line 11
// 34,000 - 25,000 = 9,000 single, 44,000 - 32,000 = 12,000 joint.
std::vector<Case> cases() {
  return {
    // Publication 915's example (Jane Jackson, single): box 5 shows 11,000,
    // of which 2,000 is a lump sum for the earlier year, when she had no
    // benefits, an AGI of 23,000 and no taxable benefits. Other income this
    // year 25,500.
    // Worksheet 1: 11,000 / 2 = 5,500; 5,500 + 25,500 = 31,000; less 25,000 =
    //   6,000; min(6,000, 9,000) / 2 = 3,000; min(5,500, 3,000) = 3,000;
    //   85% of 11,000 = 9,350; taxable 3,000.
    // Worksheet 2: 2,000 / 2 = 1,000; 1,000 + 23,000 = 24,000, not above
    //   25,000: nothing added.
    // Worksheet 4: 11,000 - 2,000 = 9,000; 4,500 + 25,500 = 30,000; less
    //   25,000 = 5,000; 5,000 / 2 = 2,500; min(4,500, 2,500) = 2,500; 85% of
    //   9,000 = 7,650; 2,500 + 0 = 2,500 < 3,000: elect.
    {"publication example",
     0, false, 0, 25500, 0, 11000, {2025, 2000, 0, 23000, 0, 0, false},
     {11000, 5500, 25500, 0, 0, 31000, 0, 31000, 25000, 6000, 9000, 0, 6000, 3000, 3000, 0, 3000, 9350, 3000},
     {2000, 1000, 23000, 0, 0, 24000, 0, 24000, 25000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {9000, 4500, 25500, 0, 0, 30000, 0, 30000, 25000, 5000, 9000, 0, 5000, 2500, 2500, 0, 2500, 7650, 2500, 0, 2500},
     3000, 2500, 0, true},

    // Single; 12,000 of box 5's 24,000 is for 2024, when she had an AGI of
    // 28,000 and no benefits. Other income 40,000.
    // Worksheet 1: 12,000 + 40,000 = 52,000; less 25,000 = 27,000; over
    //   9,000: 18,000; half of 9,000 = 4,500; 4,500 + 85% x 18,000 = 19,800;
    //   85% of 24,000 = 20,400; taxable 19,800.
    // Worksheet 2: 6,000 + 28,000 = 34,000; less 25,000 = 9,000; half =
    //   4,500; nothing over 9,000; refigured 4,500, reported 0: adds 4,500.
    // Worksheet 4: 12,000; 6,000 + 40,000 = 46,000; less 25,000 = 21,000;
    //   4,500 + 85% x 12,000 = 14,700, capped at 85% x 12,000 = 10,200;
    //   10,200 + 4,500 = 14,700 < 19,800: elect.
    {"85% tier and cap",
     2026, false, 0, 40000, 0, 24000, {2024, 12000, 0, 28000, 0, 0, false},
     {24000, 12000, 40000, 0, 0, 52000, 0, 52000, 25000, 27000, 9000, 18000, 9000, 4500, 4500, 15300, 19800, 20400,
      19800},
     {12000, 6000, 28000, 0, 0, 34000, 0, 34000, 25000, 9000, 9000, 0, 9000, 4500, 4500, 0, 4500, 10200, 4500, 0, 4500},
     {12000, 6000, 40000, 0, 0, 46000, 0, 46000, 25000, 21000, 9000, 12000, 9000, 4500, 4500, 10200, 14700, 10200,
      10200, 4500, 14700},
     19800, 14700, 4500, true},

    // The earlier year had more income: 10,000 for 2024 on top of 10,000
    // received then, with 60,000 of other income and 8,500 reported taxable.
    // Worksheet 2: 20,000 / 2 = 10,000; AGI 60,000 + 8,500 = 68,500; 78,500
    //   - 8,500 = 70,000; less 25,000 = 45,000; over 9,000: 36,000; 4,500 +
    //   85% x 36,000 = 35,100, capped at 17,000; adds 17,000 - 8,500 = 8,500.
    // Worksheet 1: 10,000 + 30,000 = 40,000; 15,000 over the base; 4,500 +
    //   85% x 6,000 = 9,600.
    // Worksheet 4: 5,000 + 30,000 = 35,000; 10,000 over; 4,500 + 850 =
    //   5,350; + 8,500 = 13,850, not less than 9,600: no election.
    {"election does not help",
     2026, false, 0, 30000, 0, 20000, {2024, 10000, 10000, 60000, 0, 8500, false},
     {20000, 10000, 30000, 0, 0, 40000, 0, 40000, 25000, 15000, 9000, 6000, 9000, 4500, 4500, 5100, 9600, 17000, 9600},
     {20000, 10000, 68500, 0, 0, 78500, 8500, 70000, 25000, 45000, 9000, 36000, 9000, 4500, 4500, 30600, 35100, 17000,
      17000, 8500, 8500},
     {10000, 5000, 30000, 0, 0, 35000, 0, 35000, 25000, 10000, 9000, 1000, 9000, 4500, 4500, 850, 5350, 8500, 5350, 8500,
      13850},
     9600, 13850, 8500, false},

    // Joint, a lump sum of 6,000 for 1992 (Worksheet 3, the 50% tier only):
    // 1992 benefits 12,000, AGI without them 30,000, tax-exempt interest
    // 1,000, 2,500 reported taxable. This year: box 5 30,000, other income
    // 40,000.
    // Worksheet 3: 18,000 / 2 = 9,000; AGI 32,500; + 1,000 = 42,500; - 2,500
    //   = 40,000; less 32,000 = 8,000; half = 4,000; min(9,000, 4,000) =
    //   4,000; adds 4,000 - 2,500 = 1,500.
    // Worksheet 1: 15,000 + 40,000 = 55,000; 23,000 over 32,000; 11,000 over
    //   12,000 more; 6,000 + 9,350 = 15,350 (85% of 30,000 = 25,500).
    // Worksheet 4: 24,000; 12,000 + 40,000 = 52,000; 20,000 over; 8,000 over
    //   the second line; 6,000 + 6,800 = 12,800; + 1,500 = 14,300 < 15,350.
    {"before 1994, joint",
     2026, true, 2, 40000, 0, 30000, {1992, 6000, 12000, 30000, 1000, 2500, true},
     {30000, 15000, 40000, 0, 0, 55000, 0, 55000, 32000, 23000, 12000, 11000, 12000, 6000, 6000, 9350, 15350, 25500,
      15350},
     {18000, 9000, 32500, 0, 1000, 42500, 2500, 40000, 32000, 8000, 4000, 4000, 2500, 1500},
     {24000, 12000, 40000, 0, 0, 52000, 0, 52000, 32000, 20000, 12000, 8000, 12000, 6000, 6000, 6800, 12800, 20400,
      12800, 1500, 14300},
     15350, 14300, 1500, true},

    // Other income below the base: nothing is taxable either way (Worksheet
    // 1 stops at line 10: 5,000 + 10,000 = 15,000 is not above 25,000).
    {"below the base",
     2026, false, 0, 10000, 0, 10000, {2025, 4000, 0, 9000, 0, 0, false},
     {10000, 5000, 10000, 0, 0, 15000, 0, 15000, 25000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {4000, 2000, 9000, 0, 0, 11000, 0, 11000, 25000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {6000, 3000, 10000, 0, 0, 13000, 0, 13000, 25000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     0, 0, 0, false},
  };
}

TEST(LumpSum, WorksheetsByHand) {
  for (const auto& c : cases()) {
    const json::Node a = extras::lumpsum_answer(c.req());
    EXPECT_EQ(lines_of(a["lines_regular"]), c.ws1) << c.what;
    EXPECT_EQ(lines_of(a["lines_own"]), c.ws4) << c.what;
    ASSERT_EQ(a["added"].size(), 1u) << c.what;
    const json::Node& e = a["added"].at(0);
    EXPECT_EQ(lines_of(e["lines"]), c.earlier) << c.what;
    EXPECT_EQ(e["added"].num(), c.added) << c.what;
    EXPECT_EQ(e["lump"].num(), c.e.lump) << c.what;
    EXPECT_EQ(e["year"].num(), c.e.year) << c.what;
    EXPECT_EQ(e["taxable_reported"].num(), c.e.taxable_reported) << c.what;
    EXPECT_EQ(a["lump_total"].num(), c.e.lump) << c.what;
    EXPECT_EQ(a["taxable_regular"].num(), c.ws1[18]) << c.what;
    EXPECT_EQ(a["taxable_regular"].num(), c.taxable_regular) << c.what;
    EXPECT_EQ(a["taxable_own"].num(), c.ws4[18]) << c.what;
    EXPECT_EQ(a["taxable_election"].num(), c.taxable_election) << c.what;
    EXPECT_EQ(a["elect"].kind(), json::Node::Kind::Bool);
    EXPECT_EQ(a.dump().find("\"elect\":true") != std::string::npos, c.elect) << c.what;
    if (c.elect) EXPECT_EQ(a["saves"].num(), a["tax_regular"].num() - a["tax_election"].num()) << c.what;
    else EXPECT_EQ(a["saves"].num(), 0) << c.what;

    // The federal return's own benefits worksheet agrees with Worksheet 1.
    fed::Facts f;
    f.joint = c.joint;
    f.n65 = int(c.n65);
    f.other_income = c.agi_ex_ss;
    f.exempt_interest = c.exempt_int;
    f.ss_gross = c.benefits;
    EXPECT_EQ(fed::compute(f, law::law_2026()).l6b, c.taxable_regular) << c.what;
  }
}

TEST(LumpSum, TaxAndNote) {
  // Publication example under 2026 law, single, under 65: standard deduction
  // 16,100.
  //   Regular: 25,500 + 3,000 - 16,100 = 12,400 taxable; Tax Table band
  //   12,400-12,450, middle 12,425: 1,240 + 12% x 25 = 1,243.
  //   Elected: 25,500 + 2,500 - 16,100 = 11,900; middle 11,925: 1,192.50,
  //   1,193. Saves 50.
  const std::vector<Case> cs = cases();
  const json::Node a = extras::lumpsum_answer(cs[0].req());
  EXPECT_EQ(a["year"].num(), 2026);  // year 0 reads as 2026
  EXPECT_EQ(a["tax_regular"].num(), 1243);
  EXPECT_EQ(a["tax_election"].num(), 1193);
  EXPECT_EQ(a["saves"].num(), 50);
  EXPECT_EQ(a["note"].str(),
            "Electing the lump-sum method makes $2,500 of the benefits taxable instead of $3,000 and saves $50 of "
            "federal tax; check the box on Form 1040 line 6c.");

  // Joint, both 65 or older: deductions 32,200 + 2 x 1,650 + senior 2 x
  // 6,000 (MAGI under 150,000) = 47,500.
  //   Regular: 40,000 + 15,350 - 47,500 = 7,850; middle 7,875: 787.50, 788.
  //   Elected: 40,000 + 14,300 - 47,500 = 6,800; middle 6,825: 682.50, 683.
  const json::Node j = extras::lumpsum_answer(cs[3].req());
  EXPECT_EQ(j["tax_regular"].num(), 788);
  EXPECT_EQ(j["tax_election"].num(), 683);
  EXPECT_EQ(j["saves"].num(), 105);

  EXPECT_EQ(extras::lumpsum_answer(cs[2].req())["note"].str(),
            "The lump-sum election would leave $13,850 of the benefits taxable, no less than the $9,600 figured the "
            "regular way, so report them the regular way.");

  // Low income: single, other income 20,000, box 5 16,000 with 6,000 for
  // 2025 (AGI then 20,000, nothing reported).
  //   Worksheet 1: 8,000 + 20,000 = 28,000; 3,000 over; 1,500.
  //   Worksheet 2: 3,000 + 20,000 = 23,000: nothing added.
  //   Worksheet 4: 5,000 + 20,000 = 25,000: not over; 0.
  //   Tax: 20,000 + 1,500 - 16,100 = 5,400 -> middle 5,425: 542.50, 543;
  //   20,000 - 16,100 = 3,900 -> middle 3,925: 392.50, 393. Saves 150.
  LumpReq q{2026, false, 0, 20000, 0, 16000, {{2025, 6000, 0, 20000, 0, 0, false}}};
  json::Node s = extras::lumpsum_answer(q);
  EXPECT_EQ(s["taxable_regular"].num(), 1500);
  EXPECT_EQ(s["taxable_election"].num(), 0);
  EXPECT_EQ(s["saves"].num(), 150);
  // With only 5,000 of other income the taxable income is 0 either way:
  // taxable benefits fall but the tax does not.
  q.agi_ex_ss = 5000;
  q.benefits = 60000;
  q.earlier[0].lump = 50000;
  q.earlier[0].agi_ex_ss = 5000;
  s = extras::lumpsum_answer(q);
  // Worksheet 1: 30,000 + 5,000 = 35,000; 10,000 over the base; 4,500 +
  // 85% x 1,000 = 5,350. Worksheet 2: 25,000 + 5,000 = 30,000; 5,000 over;
  // 2,500. Worksheet 4: 5,000 + 5,000 = 10,000: 0; total 2,500.
  // Tax: 5,000 + 5,350 - 16,100 < 0 and 5,000 + 2,500 - 16,100 < 0: 0 both.
  EXPECT_EQ(s["taxable_regular"].num(), 5350);
  EXPECT_EQ(s["taxable_election"].num(), 2500);
  EXPECT_EQ(s["tax_regular"].num(), 0);
  EXPECT_EQ(s["saves"].num(), 0);
  EXPECT_EQ(s["note"].str(),
            "Electing the lump-sum method makes $2,500 of the benefits taxable instead of $5,350, though the federal "
            "tax stays the same.");

  // Nothing for earlier years.
  const json::Node none = extras::lumpsum_answer(LumpReq{2026, false, 0, 40000, 0, 24000, {}});
  EXPECT_EQ(none["lump_total"].num(), 0);
  EXPECT_EQ(none["added"].size(), 0u);
  EXPECT_EQ(none["taxable_election"].num(), none["taxable_regular"].num());
  EXPECT_EQ(none["saves"].num(), 0);
  EXPECT_EQ(none["note"].str(),
            "With no lump-sum payment for an earlier year, the benefits are figured the regular way: $19,800 of "
            "$24,000 is taxable.");
}

TEST(LumpSum, SeveralEarlierYearsAndOddInputs) {
  // Two earlier years: the additions add up on Worksheet 4 line 20.
  //   2024: 3,000 / 2 + 30,000 = 31,500; 6,500 over; half 3,250; min(1,500,
  //   3,250) = 1,500 added. 2025: 5,000 / 2 + 27,000 = 29,500; 4,500 over;
  //   2,250; min(2,500, 2,250) = 2,250 added. Line 20 = 3,750.
  LumpReq q{2026, false, 0, 40000, 0, 30000,
            {{2024, 3000, 0, 30000, 0, 0, false}, {2025, 5000, 0, 27000, 0, 0, false}}};
  const json::Node a = extras::lumpsum_answer(q);
  ASSERT_EQ(a["added"].size(), 2u);
  EXPECT_EQ(a["added"].at(0)["added"].num(), 1500);
  EXPECT_EQ(a["added"].at(1)["added"].num(), 2250);
  EXPECT_EQ(a["lump_total"].num(), 8000);
  EXPECT_EQ(a["lines_own"].at(0).num(), 22000);  // 30,000 - 8,000
  EXPECT_EQ(a["lines_own"].at(19).num(), 3750);

  // Box 5 includes the lump sums, so a smaller figure is raised to their
  // total; negative amounts count as 0; a reported figure above the refigured
  // one adds nothing.
  LumpReq odd{2026, false, 0, 40000, -500, 1000, {{2025, 3000, -10, 30000, 0, 50000, false}}};
  const json::Node b = extras::lumpsum_answer(odd);
  EXPECT_EQ(b["lines_regular"].at(0).num(), 3000);
  EXPECT_EQ(b["lines_regular"].at(3).num(), 0);
  EXPECT_EQ(b["lines_own"].at(0).num(), 0);
  EXPECT_EQ(b["added"].at(0)["added"].num(), 0);
  EXPECT_EQ(b["added"].at(0)["lines"].at(0).num(), 3000);

  // A single filer counts at most one person 65 or older: n65 = 2 and 1
  // give the same tax.
  const LumpReq base = cases()[0].req();
  LumpReq one = base;
  one.n65 = 1;
  LumpReq two = base;
  two.n65 = 2;
  EXPECT_EQ(extras::lumpsum_answer(one).dump(), extras::lumpsum_answer(two).dump());

  // The year is echoed; the tax of a later year uses that year's indexed
  // law (a higher standard deduction, so no more tax than in 2026), and any
  // year, however far off, answers.
  struct Year {
    int32_t year;
    bool later;
  };
  const Year years[] = {{1990, false}, {2026, false}, {2031, true}, {2147483647, true}, {-2147483647 - 1, false}};
  const double tax2026 = extras::lumpsum_answer(base)["tax_regular"].num();
  for (const auto& y : years) {
    LumpReq q = base;
    q.year = y.year;
    const json::Node a = extras::lumpsum_answer(q);
    EXPECT_EQ(a["year"].num(), y.year);
    EXPECT_EQ(a["taxable_election"].num(), 2500) << y.year;
    if (y.later) EXPECT_LT(a["tax_regular"].num(), tax2026) << y.year;
    else EXPECT_EQ(a["tax_regular"].num(), tax2026) << y.year;
  }
}

TEST(LumpSum, ReadsTheRequestRecord) {
  const std::string text =
      R"({"year": 2026, "joint": true, "n65": 2, "agi_ex_ss": 40000.5, "exempt_int": 100, "benefits": 30000,
          "other": [1, 2], "earlier": [{"year": 1992, "lump": 6000, "benefits": 12000, "agi_ex_ss": 30000,
          "exempt_int": 1000, "taxable_reported": 2500, "joint": true, "note": "x"}]})";
  json::Reader r(text);
  LumpReq q;
  extras::read(r, q);
  r.finish();
  const LumpReq want{2026, true, 2, 40000.5, 100, 30000, {{1992, 6000, 12000, 30000, 1000, 2500, true}}};
  EXPECT_EQ(q, want);

  // Absent keys keep their defaults.
  json::Reader e("{}");
  LumpReq d;
  extras::read(e, d);
  EXPECT_EQ(d, LumpReq{});

  struct Bad {
    const char* text;
    const char* starts;
  };
  const Bad bad[] = {
      {R"({"year": 2026.5})", "invalid"},
      {R"({"benefits": "30000"})", "invalid type: string \"30000\", expected f64"},
      {R"({"joint": 1})", "invalid type"},
      {R"({"n65": -1})", "invalid"},
      {R"({"year": 1, "year": 2})", "duplicate field `year`"},
      {R"({"earlier": {}})", "invalid type"},
      {R"({"earlier": [{"lump": 1, "lump": 2}]})", "duplicate field `lump`"},
  };
  for (const auto& b : bad) {
    json::Reader rb(b.text);
    LumpReq x;
    try {
      extras::read(rb, x);
      ADD_FAILURE() << "read " << b.text;
    } catch (const json::ReadError& err) {
      EXPECT_EQ(std::string(err.what()).rfind(b.starts, 0), 0u) << err.what();
      EXPECT_NE(std::string(err.what()).find(" at line 1 column "), std::string::npos) << err.what();
    }
  }
}

}  // namespace
