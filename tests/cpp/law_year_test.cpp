// The law of a year: 2026 figures, indexing to later years, the fixed and
// scheduled figures, and the `law` answer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "law.hpp"

namespace {

using law::law_of;

TEST(Law2026, PublishedFigures) {
  law::Law l = law::law_2026();
  EXPECT_EQ(l.year, 2026);
  EXPECT_EQ(l.idx, 1);
  EXPECT_EQ(l.hidx, 1);
  // Rev. Proc. 2025-32 prints the single 24% and 32% tops as 201,775 and
  // 256,225 (half the joint figures), not rounded to 50.
  std::array<double, 6> single{12400, 50400, 105700, 201775, 256225, 640600};
  std::array<double, 6> joint{24800, 100800, 211400, 403550, 512450, 768700};
  EXPECT_EQ(l.tops[0], single);
  EXPECT_EQ(l.tops[1], joint);
  EXPECT_EQ(l.std, (law::Pair{16100, 32200}));
  EXPECT_EQ(l.add65, (law::Pair{2050, 1650}));
  EXPECT_EQ(l.senior, 6000);
  EXPECT_EQ(l.cg0, (law::Pair{49450, 98900}));
  EXPECT_EQ(l.cg15, (law::Pair{545500, 613700}));
  EXPECT_EQ(l.salt_cap, 40400);
  EXPECT_EQ(l.salt_thr, 505000);
  EXPECT_EQ(l.qcd, 111000);
  EXPECT_EQ(l.wage_base, 184500);
  EXPECT_EQ(l.deferral_base, 24500);
  EXPECT_EQ(l.roth_catchup_wages, 150000);
  EXPECT_EQ(l.part_b, 202.90);
  EXPECT_EQ(l.irmaa_thr[0], (std::array<double, 5>{109000, 137000, 171000, 205000, 500000}));
  EXPECT_EQ(l.irmaa_thr[1], (std::array<double, 5>{218000, 274000, 342000, 410000, 750000}));
  EXPECT_EQ(l.irmaa_b, (std::array<double, 6>{0, 81.20, 202.90, 324.60, 446.30, 487.00}));
  EXPECT_EQ(l.irmaa_d, (std::array<double, 6>{0, 14.50, 37.50, 60.40, 83.30, 91.00}));
  EXPECT_EQ(l.fpl, (law::Pair{15650, 21150}));
  EXPECT_EQ(l.et_low, 24480);
  EXPECT_EQ(l.et_high, 65160);
  EXPECT_EQ(l.bend, (law::Pair{1286, 7749}));
}

// With 2.5% inflation, 2027 (idx 1.025). Hand arithmetic:
//   12,400 x 1.025 = 12,710 -> 12,700 (step 50); 201,775 x 1.025 = 206,819.4 -> 206,800;
//   256,225 x 1.025 = 262,630.6 -> 262,650; 16,100 x 1.025 = 16,502.5 -> 16,500;
//   2,050 x 1.025 = 2,101.25 -> 2,100; 1,650 x 1.025 = 1,691.25 -> 1,700;
//   49,450 x 1.025 = 50,686.25 -> 50,700; 111,000 x 1.025 = 113,775 -> 114,000;
//   184,500 x 1.025 = 189,112.5 -> 189,000 (step 300: 630.375 -> 630);
//   24,500 x 1.025 = 25,112.5 -> 25,000; 150,000 x 1.025 = 153,750 -> 155,000;
//   24,480 x 1.025 = 25,092 -> 25,080 (step 120); 65,160 x 1.025 = 66,789 -> 66,840;
//   15,650 x 1.025 = 16,041.25 -> 16,041; 21,150 x 1.025 = 21,678.75 -> 21,679;
//   1,286 x 1.025 = 1,318.15 -> 1,318; 7,749 x 1.025 = 7,942.725 -> 7,943;
//   109,000 x 1.025 = 111,725 -> 112,000.
TEST(LawIndexed, Year2027AtTwoAndAHalfPercent) {
  law::Law l = law_of(2027, 1.025, 1.05);
  EXPECT_EQ(l.tops[0][0], 12700);
  EXPECT_EQ(l.tops[0][3], 206800);
  EXPECT_EQ(l.tops[0][4], 262650);
  EXPECT_EQ(l.std, (law::Pair{16500, 33000}));
  EXPECT_EQ(l.add65, (law::Pair{2100, 1700}));
  EXPECT_EQ(l.cg0[0], 50700);
  EXPECT_EQ(l.qcd, 114000);
  EXPECT_EQ(l.wage_base, 189000);
  EXPECT_EQ(l.deferral_base, 25000);
  EXPECT_EQ(l.roth_catchup_wages, 155000);
  EXPECT_EQ(l.et_low, 25080);
  EXPECT_EQ(l.et_high, 66840);
  EXPECT_EQ(l.fpl, (law::Pair{16041, 21679}));
  EXPECT_EQ(l.bend, (law::Pair{1318, 7943}));
  EXPECT_EQ(l.irmaa_thr[0][0], 112000);
  // IRC 1839(i)(3)(C): the top lines are fixed through 2027.
  EXPECT_EQ(l.irmaa_thr[0][4], 500000);
  EXPECT_EQ(l.irmaa_thr[1][4], 750000);
  EXPECT_EQ(l.senior, 6000);
  EXPECT_EQ(l.salt_cap, 40804);
  EXPECT_EQ(l.salt_thr, 510050);
  // Health figures scale with hidx, unrounded: 202.90 x 1.05 = 213.045.
  EXPECT_DOUBLE_EQ(l.part_b, 213.045);
  EXPECT_DOUBLE_EQ(l.irmaa_b[5], 487.00 * 1.05);
  EXPECT_DOUBLE_EQ(l.irmaa_d[1], 14.50 * 1.05);
}

TEST(LawIndexed, Year2028TopMedicareLinesIndexed) {
  // idx 1.025^2 = 1.050625: 500,000 -> 525,312.5 -> 525,000; 750,000 -> 787,968.75 -> 788,000.
  law::Law l = law_of(2028, 1.025 * 1.025, 1);
  EXPECT_EQ(l.irmaa_thr[0][4], 525000);
  EXPECT_EQ(l.irmaa_thr[1][4], 788000);
  EXPECT_EQ(l.senior, 6000);
  EXPECT_EQ(l.salt_cap, 41212);
  EXPECT_EQ(l.salt_thr, 515151);
}

// The scheduled figures by year (P.L. 119-21): senior deduction through 2028,
// state and local cap +1% a year through 2029, then 10,000 with no phase-down.
TEST(LawSchedule, SeniorAndSaltByYear) {
  const double none = std::numeric_limits<double>::infinity();
  struct Case {
    int year;
    double senior, salt_cap, salt_thr;
  } cases[] = {
      {2026, 6000, 40400, 505000}, {2027, 6000, 40804, 510050}, {2028, 6000, 41212, 515151},
      {2029, 0, 41624, 520302},    {2030, 0, 10000, none},      {2045, 0, 10000, none},
  };
  for (const auto& c : cases) {
    law::Law l = law_of(c.year, 1.1, 1.2);
    EXPECT_EQ(l.senior, c.senior) << c.year;
    EXPECT_EQ(l.salt_cap, c.salt_cap) << c.year;
    EXPECT_EQ(l.salt_thr, c.salt_thr) << c.year;
  }
}

TEST(LawFixed, StatutoryPairsNeverMove) {
  for (double idx : {1.0, 1.3, 2.7}) {
    law::Law l = law_of(2040, idx, idx);
    EXPECT_EQ(l.senior_thr, (law::Pair{75000, 150000}));
    EXPECT_EQ(l.niit_thr, (law::Pair{200000, 250000}));
    EXPECT_EQ(l.ss_base, (law::Pair{25000, 32000}));
    EXPECT_EQ(l.ss_adj, (law::Pair{34000, 44000}));
    EXPECT_EQ(l.nonitem_charity, (law::Pair{1000, 2000}));
    EXPECT_EQ(l.addl_med_thr, (law::Pair{200000, 250000}));
  }
}

// A household starting in 2030 at 3% begins with idx = 1.03^4 = 1.12550881;
// its law indexes every figure from the 2026 bases by that factor:
//   12,400 x 1.12550881 = 13,956.3 -> 13,950; 32,200 x ... = 36,241.4 -> 36,250;
//   111,000 x ... = 124,931.5 -> 125,000; 500,000 x ... = 562,754.4 -> 563,000.
TEST(LawIndexed, LaterStartUsesCompoundIndex) {
  double idx = 1.03 * 1.03 * 1.03 * 1.03;
  law::Law l = law_of(2030, idx, 1);
  EXPECT_EQ(l.idx, idx);
  EXPECT_EQ(l.tops[0][0], 13950);
  EXPECT_EQ(l.std[1], 36250);
  EXPECT_EQ(l.qcd, 125000);
  EXPECT_EQ(l.irmaa_thr[0][4], 563000);
  EXPECT_EQ(l.salt_cap, 10000);
}

TEST(LawIndexes, StartAndFollowingYears) {
  // A household starting in 2030 at 3% begins with idx = 1.03^4, multiplied out.
  EXPECT_EQ(law::start_index(2030, 0.03), 1.03 * 1.03 * 1.03 * 1.03);
  EXPECT_EQ(law::start_index(2026, 0.03), 1);
  EXPECT_EQ(law::start_index(2020, 0.03), 1);
  EXPECT_EQ(law::start_index(2027, 0.025), 1.025);
  // Health premiums at 5% with inflation as assumed: 1.05 a year; a year of 4%
  // inflation against 2.5% assumed adds 1.5 points: 1.065.
  EXPECT_DOUBLE_EQ(law::next_hidx(1, 0.05, 0.025, 0.025), 1.05);
  EXPECT_DOUBLE_EQ(law::next_hidx(1, 0.05, 0.04, 0.025), 1.065);
  EXPECT_DOUBLE_EQ(law::next_idx(1.025, 0.025), 1.025 * 1.025);
  // The 2027 law at 5% health inflation: Part B 202.90 x 1.05 = 213.045.
  EXPECT_DOUBLE_EQ(law_of(2027, law::start_index(2027, 0.025), law::start_index(2027, 0.05)).part_b, 213.045);
}

// Halves round away from zero: 0.5 steps go up.
TEST(LawIndexed, HalvesRoundAwayFromZero) {
  EXPECT_EQ(law::index_step(1, 25, 50), 50);
  EXPECT_EQ(law::index_step(1, 16525, 50), 16550);
  EXPECT_EQ(law::index_step(1, 150, 300), 300);
  EXPECT_EQ(law::index_step(1, -25, 50), -50);
  EXPECT_EQ(law::round_dollars(2.5), 3);
  EXPECT_EQ(law::round_dollars(-2.5), -3);
}

// The inline rounding gives the bits of std::round for every kind of double:
// halves and their neighbours, negative zero, whole numbers near 2^52 and 2^53,
// non-numbers and infinities, and a long run of pseudo-random amounts.
TEST(LawIndexed, RoundDollarsMatchesStdRoundBitForBit) {
  auto bits = [](double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
  };
  auto same = [&](double x) {
    const double a = law::round_dollars(x), b = std::round(x);
    if (std::isnan(b)) return std::isnan(a);
    return bits(a) == bits(b);
  };
  std::vector<double> xs = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994,
                            -0.49999999999999994, 0.1, -0.1, 1e-300, -1e-300, 4503599627370495.5,
                            -4503599627370495.5, 4503599627370496.0, -4503599627370496.0,
                            9007199254740993.0, 1e300, -1e300, std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), std::nan(""),
                            std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()};
  for (double w = 1; w < 1e16; w *= 3) {
    for (double x : {w, w + 0.5, w - 0.5, w + 0.25, w + 0.75}) {
      xs.push_back(x);
      xs.push_back(-x);
      xs.push_back(std::nextafter(x, 0.0));
      xs.push_back(std::nextafter(x, 1e300));
      xs.push_back(std::nextafter(-x, 0.0));
    }
  }
  uint64_t state = 0x9e3779b97f4a7c15ull;
  for (int k = 0; k < 200000; ++k) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // Amounts from cents to billions, with fractions of every kind.
    const double scale = double(uint64_t(1) << (state % 40));
    xs.push_back((double(state >> 11) / double(uint64_t(1) << 53) - 0.5) * scale);
    // Raw bit patterns cover every exponent.
    double raw;
    std::memcpy(&raw, &state, sizeof raw);
    xs.push_back(raw);
  }
  for (double x : xs) EXPECT_TRUE(same(x)) << x;
}

TEST(LawIndexed, NonFiniteIndexesReadAsOne) {
  law::Law l = law_of(2026, std::nan(""), -1);
  EXPECT_EQ(l.idx, 1);
  EXPECT_EQ(l.hidx, 1);
  EXPECT_EQ(l.tops[0][3], 201775);
}

TEST(LawJson, AnswerKeysAndShapes) {
  json::Node n = law::law_json(law::law_2026());
  EXPECT_EQ(n["tops"].size(), 2u);
  EXPECT_EQ(n["tops"].at(0).at(3).num(), 201775);
  EXPECT_EQ(n["tops"].at(1).at(5).num(), 768700);
  EXPECT_EQ(n["irmaa_thr"].at(1).at(4).num(), 750000);
  EXPECT_EQ(n["std"].size(), 2u);
  EXPECT_EQ(n["part_b"].num(), 202.9);
  std::string text = n.dump();
  EXPECT_NE(text.find("\"tops\":[[12400,50400,105700,201775,256225,640600],"
                      "[24800,100800,211400,403550,512450,768700]]"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"std\":[16100,32200]"), std::string::npos);
  EXPECT_NE(text.find("\"part_b\":202.9"), std::string::npos);
  EXPECT_NE(text.find("\"salt_thr\":505000"), std::string::npos);
  for (const char* key :
       {"year", "idx", "hidx", "tops", "std", "add65", "senior", "senior_thr", "cg0", "cg15", "niit_thr",
        "ss_base", "ss_adj", "nonitem_charity", "salt_cap", "salt_thr", "qcd", "addl_med_thr",
        "wage_base", "deferral_base", "roth_catchup_wages", "part_b", "irmaa_thr", "irmaa_b", "irmaa_d",
        "fpl", "et_low", "et_high", "bend"})
    EXPECT_NE(n[key].kind(), json::Node::Kind::Null) << key;
  EXPECT_EQ(n.size(), 29u);
}

}  // namespace
