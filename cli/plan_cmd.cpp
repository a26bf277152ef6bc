// `tenrow plan FILE [--effort quick|full|deep]`: plans a household file and
// prints the schedule as a table, for people who live in a terminal.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "api.hpp"
#include "commands.hpp"
#include "json.hpp"
#include "model.hpp"
#include "report.hpp"

namespace {

// Whole dollars with thousands separators: 1234567.4 -> "1,234,567".
std::string money(double v) {
  if (!std::isfinite(v)) return "—";
  long long n = std::llround(v);
  bool neg = n < 0;
  std::string digits = std::to_string(neg ? -n : n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return (neg ? "-$" : "$") + out;
}

void print_inherited(const json::Node& inh) {
  std::printf("Inherited IRA: %s, to be empty by December 31, %d%s\n\n", money(inh["balance"].num()).c_str(),
              int(inh["deadline"].num()), inh["after_rbd"].kind() == json::Node::Kind::Bool &&
              inh["after_rbd"].dump() == "true" ? " (yearly minimums apply)" : "");
  std::printf("%-6s %12s %12s %12s %12s %12s %8s\n", "Year", "Withdraw", "Minimum-only", "Left", "Tax",
              "Tax (min.)", "Rate");
  const json::Node& rows = inh["rows"];
  for (size_t i = 0; i < rows.size(); ++i) {
    const json::Node& r = rows.at(i);
    std::printf("%-6d %12s %12s %12s %12s %12s %7.0f%%\n", int(r["year"].num()), money(r["take"].num()).c_str(),
                money(r["min_take"].num()).c_str(), money(r["left"].num()).c_str(), money(r["tax"].num()).c_str(),
                money(r["min_tax"].num()).c_str(), r["rate"].num() * 100);
  }
  std::printf("\nTaxes through the deadline: %s on this schedule, %s taking only the minimums, %s in equal parts.\n",
              money(inh["tax"].num()).c_str(), money(inh["tax_wait"].num()).c_str(),
              money(inh["tax_even"].num()).c_str());
  std::printf("This schedule leaves the family %s more than the minimum-only path and %s more than equal parts\n"
              "(today's dollars, after the heirs' tax).\n",
              money(inh["vs_wait"].num()).c_str(), money(inh["vs_even"].num()).c_str());
}

void print_years(const json::Node& years) {
  std::printf("%-6s %12s %12s %12s %12s %12s\n", "Year", "Withdraw", "RMD", "Convert", "Federal", "State");
  for (size_t i = 0; i < years.size(); ++i) {
    const json::Node& y = years.at(i);
    double idx = y["idx"].num() > 0 ? y["idx"].num() : 1;
    std::printf("%-6d %12s %12s %12s %12s %12s\n", int(y["year"].num()), money(y["withdraw"].num() / idx).c_str(),
                money(y["rmd"].num() / idx).c_str(), money(y["convert"].num() / idx).c_str(),
                money(y["fed"].num() / idx).c_str(), money((y["state_tax"].num() + y["local_tax"].num()) / idx).c_str());
  }
}

int plan_main(int argc, char** argv) {
  std::string file, effort = "full";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--effort" && i + 1 < argc) {
      effort = argv[++i];
    } else if (a.rfind("--effort=", 0) == 0) {
      effort = a.substr(9);
    } else if (file.empty()) {
      file = a;
    } else {
      file.clear();
      break;
    }
  }
  if (file.empty() || (effort != "quick" && effort != "full" && effort != "deep")) {
    std::fprintf(stderr, "usage: tenrow plan FILE [--effort quick|full|deep]\n");
    return cli::kUsage;
  }
  std::string text, error;
  if (!cli::read_input(file, text, error)) {
    std::fprintf(stderr, "tenrow: %s\n", error.c_str());
    return 1;
  }
  model::Household h;
  try {
    h = model::household_from_json(text);
  } catch (const json::ReadError& e) {
    std::fprintf(stderr, "tenrow: Couldn't read the input: %s\n", e.what());
    return 1;
  }
  model::sanitize(h);
  json::Node report = report::plan_answer(h, nullptr, effort);
  if (report["error"].kind() == json::Node::Kind::Str) {
    std::fprintf(stderr, "tenrow: %s\n", report["error"].str().c_str());
    return 1;
  }
  std::printf("All amounts in today's (2026) dollars.\n\n");
  const json::Node& inh = report["inherited"];
  if (inh.kind() == json::Node::Kind::Obj) {
    print_inherited(inh);
  } else {
    std::printf("No inherited account in this household; the whole plan:\n\n");
  }
  std::printf("\nEvery year of the plan:\n");
  print_years(report["years"]);
  const json::Node& v = report["verify"];
  bool ok = v["ok"].dump() == "true";
  std::printf("\nVerification: %s (%d years re-run independently, largest difference %s).\n",
              ok ? "passed" : "FAILED", int(v["years"].num()), money(v["max_diff"].num()).c_str());
  const json::Node& notes = report["notes"];
  for (size_t i = 0; i < notes.size(); ++i) std::printf("\n%s\n", notes.at(i).str().c_str());
  return ok ? 0 : 1;
}

cli::Register reg{{"plan", "tenrow plan FILE [--effort quick|full|deep]",
  "Plans the household in FILE (household JSON, the engine's keys) and prints the\n"
  "inherited-IRA schedule beside the minimum-only path, every plan year's\n"
  "withdrawals and taxes, and the independent re-run that verifies the plan.\n"
  "The effort sets how long the search runs (default full). Exit status 1 when\n"
  "the file can't be read or the verification fails.",
  &plan_main}};

}  // namespace
