// The Social Security lump-sum election (IRC 86(e)), worked the way IRS
// Publication 915 lays it out:
//   - Worksheet 1 figures this year's taxable benefits the regular way, the
//     lump sum for earlier years included in box 5;
//   - Worksheet 2 (an earlier year after 1993) or Worksheet 3 (1993 or
//     before, when only the 50% tier existed) refigures each earlier year's
//     taxable benefits as if its part of the lump sum had been paid then, and
//     the increase over what was reported is that year's additional taxable
//     benefits;
//   - Worksheet 4 figures this year's own benefits without the lump sum and
//     adds the earlier years' additional taxable benefits.
// The election may be made when Worksheet 4 line 21 is less than Worksheet 1
// line 19; the earlier returns are not amended.
//
// The base amounts (IRC 86(c)(1): 25,000 single, 32,000 joint) and adjusted
// base amounts (IRC 86(c)(2): 34,000 and 44,000) are fixed by statute and
// have not changed since 1994; they are read from the law record.
#include <algorithm>
#include <cmath>
#include <string>

#include "extras.hpp"
#include "fed.hpp"
#include "law.hpp"

namespace extras {

namespace {

// Line k of a worksheet of N lines, numbered from 1 as on the form.
template <size_t N>
struct Lines {
  std::array<double, N> a{};
  double& operator[](int k) { return a[size_t(k - 1)]; }
};

// The first year of the 85% tier (Omnibus Budget Reconciliation Act of 1993);
// earlier years use Worksheet 3.
constexpr int32_t kFirst85Year = 1994;

// The latest year whose law the engine projects for this answer.
constexpr int32_t kLastLawYear = model::kTaxYear + 74;

double amount(double x) { return std::isfinite(x) && x > 0 ? x : 0; }
double finite(double x) { return std::isfinite(x) ? x : 0; }

struct Bases {
  double base;      // IRC 86(c)(1) base amount
  double adjusted;  // IRC 86(c)(2) adjusted base amount
};

Bases bases(bool joint) {
  const law::Law l = law::law_2026();
  const int j = joint ? law::kJoint : law::kSingle;
  return {l.ss_base[j], l.ss_adj[j]};
}

// Lines 12 to 19 of Worksheets 1, 2 and 4, which read lines 1, 2, 10 and 11:
// half of the income between the two lines, capped at half the benefits, plus
// 85% of the income above the upper line, capped at 85% of the benefits.
template <size_t N>
void tiers(Lines<N>& l) {
  l[12] = std::max(l[10] - l[11], 0.0);
  l[13] = std::min(l[10], l[11]);
  l[14] = l[13] / 2;
  l[15] = std::min(l[2], l[14]);
  l[16] = 0.85 * l[12];
  l[17] = l[15] + l[16];
  l[18] = 0.85 * l[1];
  l[19] = std::min(l[17], l[18]);
}

// Whole dollars, halves away from zero, as entered on the form.
double whole(double x) { return std::round(x); }

// "$12,345", rounded to whole dollars.
std::string money(double x) {
  const long long v = std::llround(std::fabs(x));
  std::string digits = std::to_string(v);
  std::string out;
  const int n = int(digits.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[size_t(i)];
  }
  return (x < 0 && v != 0 ? "-$" : "$") + out;
}

// The law the tax of the year is figured under. The engine carries the 2026
// law and indexes later years at the default inflation assumption; an earlier
// year is taxed at the 2026 figures.
law::Law law_for(int32_t year) {
  const int32_t y = std::clamp(year, model::kTaxYear, kLastLawYear);
  return law::law_of(y, law::start_index(y, model::Assume{}.inflation), 1);
}

// Form 1040 total tax (line 24) of the year with `taxable` benefits on line 6b.
double tax_with(const LumpReq& q, int n65, double taxable, const law::Law& l) {
  fed::Facts f;
  f.joint = q.joint;
  f.n65 = n65;
  f.other_income = finite(q.agi_ex_ss);
  f.exempt_interest = amount(q.exempt_int);
  f.ss_gross = amount(q.benefits);
  f.ss_elected = taxable;
  return fed::compute(f, l).l24;
}

}  // namespace

// ---------------------------------------------------------------------------
// Worksheets

Ws1 worksheet1(double benefits, double other, double exempt, bool joint) {
  const Bases b = bases(joint);
  Lines<19> l;
  l[1] = benefits;  // box 5 of every SSA-1099 and RRB-1099, lump sums included
  l[2] = l[1] / 2;
  l[3] = other;     // income other than benefits (AGI without them)
  l[4] = exempt;    // tax-exempt interest (Form 1040 line 2a)
  l[5] = 0;         // exclusions (Forms 2555, 4563, 8815, 8839): in line 3 already
  l[6] = l[2] + l[3] + l[4] + l[5];
  l[7] = 0;         // Schedule 1 adjustments: AGI is already after them
  // Line 8: none of the benefits are taxable unless line 7 is less than line 6.
  if (!(l[7] < l[6])) return l.a;
  l[8] = l[6] - l[7];
  l[9] = b.base;
  // Line 10: none are taxable unless line 9 is less than line 8.
  if (!(l[9] < l[8])) return l.a;
  l[10] = l[8] - l[9];
  l[11] = b.adjusted - b.base;
  tiers(l);
  return l.a;
}

Added worksheet_earlier(const LumpEarlier& e) {
  const Bases b = bases(e.joint);
  Added out;
  out.year = e.year;
  out.lump = amount(e.lump);
  out.taxable_reported = amount(e.taxable_reported);
  const double benefits = amount(e.benefits) + out.lump;
  const double reported = out.taxable_reported;

  if (e.year >= kFirst85Year) {
    // Worksheet 2: the lump sum for a year after 1993.
    Lines<21> l;
    l[1] = benefits;  // that year's box 5 plus the lump sum for it paid later
    // Line 1 zero or less: line 21 is 0.
    if (l[1] > 0) {
      l[2] = l[1] / 2;
      l[3] = finite(e.agi_ex_ss) + reported;  // the AGI reported that year
      l[4] = 0;                               // exclusions: in the AGI already
      l[5] = amount(e.exempt_int);
      l[6] = l[2] + l[3] + l[4] + l[5];
      l[7] = reported;
      l[8] = l[6] - l[7];
      l[9] = b.base;
      l[10] = std::max(l[8] - l[9], 0.0);
      // Line 10 zero or less: line 21 is 0.
      if (l[10] > 0) {
        l[11] = b.adjusted - b.base;
        tiers(l);  // line 19: refigured taxable benefits
        l[20] = reported;
        // A refigured amount below what was reported would lower this year's
        // income for an earlier year's error; that needs an amended return,
        // not the election, so the addition is never negative.
        l[21] = std::max(l[19] - l[20], 0.0);
      }
    }
    out.taxable_with = whole(l[19]);
    out.added = whole(l[21]);
    out.lines.assign(l.a.begin(), l.a.end());
  } else {
    // Worksheet 3: the lump sum for 1993 or an earlier year (50% tier only).
    Lines<14> l;
    l[1] = benefits;
    if (l[1] > 0) {
      l[2] = l[1] / 2;
      l[3] = finite(e.agi_ex_ss) + reported;
      l[4] = 0;
      l[5] = amount(e.exempt_int);
      l[6] = l[2] + l[3] + l[4] + l[5];
      l[7] = reported;
      l[8] = l[6] - l[7];
      l[9] = b.base;
      l[10] = std::max(l[8] - l[9], 0.0);
      if (l[10] > 0) {
        l[11] = l[10] / 2;
        l[12] = std::min(l[2], l[11]);  // refigured taxable benefits
        l[13] = reported;
        l[14] = std::max(l[12] - l[13], 0.0);
      }
    }
    out.taxable_with = whole(l[12]);
    out.added = whole(l[14]);
    out.lines.assign(l.a.begin(), l.a.end());
  }
  return out;
}

Ws4 worksheet4(const Ws1& w1, double own, double added, bool joint) {
  const Bases b = bases(joint);
  const auto ws1 = [&](int k) { return w1[size_t(k - 1)]; };
  Lines<21> l;
  l[1] = own;  // box 5 less the lump sum for earlier years
  // Line 1 zero or less: lines 2 to 19 are 0.
  if (l[1] > 0) {
    l[2] = l[1] / 2;
    l[3] = ws1(3);
    l[4] = ws1(4);
    l[5] = ws1(5);
    l[6] = l[2] + l[3] + l[4] + l[5];
    l[7] = ws1(7);
    if (l[7] < l[6]) {
      l[8] = l[6] - l[7];
      l[9] = b.base;
      l[10] = std::max(l[8] - l[9], 0.0);
      // Line 10 zero or less: lines 11 to 19 are 0.
      if (l[10] > 0) {
        l[11] = b.adjusted - b.base;
        tiers(l);
      }
    }
  }
  l[20] = added;  // Worksheet 2 line 21 and Worksheet 3 line 14, every earlier year
  l[21] = l[19] + l[20];
  return l.a;
}

// ---------------------------------------------------------------------------
// The answer

json::Node lumpsum_answer(const LumpReq& q) {
  const int32_t year = q.year != 0 ? q.year : model::kTaxYear;
  const law::Law l = law_for(year);
  const int n65 = int(std::min<uint32_t>(q.n65, q.joint ? 2 : 1));

  std::vector<Added> added;
  double lump_total = 0, added_total = 0;
  for (const auto& e : q.earlier) {
    added.push_back(worksheet_earlier(e));
    lump_total += added.back().lump;
    added_total += added.back().added;
  }
  // Box 5 holds the lump sums, so it is never less than their total.
  const double benefits = std::max(amount(q.benefits), lump_total);

  const Ws1 w1 = worksheet1(benefits, finite(q.agi_ex_ss), amount(q.exempt_int), q.joint);
  const Ws4 w4 = worksheet4(w1, benefits - lump_total, added_total, q.joint);
  const double taxable_regular = whole(w1[18]);
  const double taxable_own = whole(w4[18]);
  const double taxable_election = whole(w4[20]);

  LumpReq with_box5 = q;
  with_box5.benefits = benefits;
  const double tax_regular = tax_with(with_box5, n65, taxable_regular, l);
  const double tax_election = tax_with(with_box5, n65, taxable_election, l);
  const bool elect = taxable_election < taxable_regular;
  const double saves = elect ? std::max(tax_regular - tax_election, 0.0) : 0;

  std::string note;
  if (lump_total <= 0) {
    note = "With no lump-sum payment for an earlier year, the benefits are figured the regular way: " +
           money(taxable_regular) + " of " + money(benefits) + " is taxable.";
  } else if (elect && saves > 0) {
    note = "Electing the lump-sum method makes " + money(taxable_election) + " of the benefits taxable instead of " +
           money(taxable_regular) + " and saves " + money(saves) +
           " of federal tax; check the box on Form 1040 line 6c.";
  } else if (elect) {
    note = "Electing the lump-sum method makes " + money(taxable_election) + " of the benefits taxable instead of " +
           money(taxable_regular) + ", though the federal tax stays the same.";
  } else {
    note = "The lump-sum election would leave " + money(taxable_election) +
           " of the benefits taxable, no less than the " + money(taxable_regular) +
           " figured the regular way, so report them the regular way.";
  }

  json::Node rows = json::Node::array();
  for (const auto& a : added)
    rows.push(json::Node::object()
                  .set("year", a.year)
                  .set("lump", a.lump)
                  .set("taxable_with", a.taxable_with)
                  .set("taxable_reported", a.taxable_reported)
                  .set("added", a.added)
                  .set("lines", json::Node::nums(a.lines)));

  return json::Node::object()
      .set("year", year)
      .set("lump_total", lump_total)
      .set("taxable_regular", taxable_regular)
      .set("tax_regular", tax_regular)
      .set("lines_regular", json::Node::nums(w1))
      .set("taxable_own", taxable_own)
      .set("lines_own", json::Node::nums(w4))
      .set("taxable_election", taxable_election)
      .set("tax_election", tax_election)
      .set("saves", saves)
      .set("elect", elect)
      .set("note", note)
      .set("added", std::move(rows));
}

// ---------------------------------------------------------------------------
// Reading the request

void read(json::Reader& r, LumpEarlier& e) {
  r.object("struct LumpEarlier",
           {"year", "lump", "benefits", "agi_ex_ss", "exempt_int", "taxable_reported", "joint"},
           [&](std::string_view k) {
             if (k == "year") e.year = r.i32();
             else if (k == "lump") e.lump = r.f64();
             else if (k == "benefits") e.benefits = r.f64();
             else if (k == "agi_ex_ss") e.agi_ex_ss = r.f64();
             else if (k == "exempt_int") e.exempt_int = r.f64();
             else if (k == "taxable_reported") e.taxable_reported = r.f64();
             else e.joint = r.boolean();
           });
}

void read(json::Reader& r, LumpReq& q) {
  r.object("struct Lump", {"year", "joint", "n65", "agi_ex_ss", "exempt_int", "benefits", "earlier"},
           [&](std::string_view k) {
             if (k == "year") q.year = r.i32();
             else if (k == "joint") q.joint = r.boolean();
             else if (k == "n65") q.n65 = r.u32();
             else if (k == "agi_ex_ss") q.agi_ex_ss = r.f64();
             else if (k == "exempt_int") q.exempt_int = r.f64();
             else if (k == "benefits") q.benefits = r.f64();
             else
               r.array("a sequence", [&](size_t) {
                 q.earlier.emplace_back();
                 read(r, q.earlier.back());
               });
           });
}

}  // namespace extras
