// The `tenrow` command: the engine and the vault from a terminal.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "api.hpp"
#include "commands.hpp"

namespace cli {

std::vector<Command>& registry() {
  static std::vector<Command> commands;  // filled before main by Register objects
  return commands;
}

bool read_input(const std::string& path, std::string& text, std::string& error) {
  if (path.empty() || path == "-") {
    std::ostringstream ss;
    ss << std::cin.rdbuf();
    text = ss.str();
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "can't read " + path + ": " + std::strerror(errno);
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace cli

namespace {

int call_main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: tenrow call METHOD [FILE]\n");
    return cli::kUsage;
  }
  std::string text, error;
  if (!cli::read_input(argc == 3 ? argv[2] : "", text, error)) {
    std::fprintf(stderr, "tenrow: %s\n", error.c_str());
    return 1;
  }
  std::string out = api::call(argv[1], text);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}

cli::Register reg_call{{"call", "tenrow call METHOD [FILE]",
  "Reads the request JSON from FILE, or from standard input when FILE is absent\n"
  "or '-', and prints the engine's answer with a final line feed. Exit status 0\n"
  "whenever an answer was printed (an {\"error\": ...} answer too), 2 for a usage\n"
  "error. Request keys: household, plan, warm, effort, year, delta, who, salary,\n"
  "years, field, variants, lump (all optional). Methods:\n"
  "  plan        the plan report (effort quick, full or deep; warm = a plan)\n"
  "  forms       one plan year's Form 1040, state return and Medicare lines\n"
  "              (year, who both|a|b, plan)\n"
  "  whatif      the price of moving one year's withdrawal (year, delta, field)\n"
  "  backtest    the plan replayed over market history since 1928\n"
  "  guardrails  safe monthly spending at 0.75, 0.85, 1 and 1.2 times the savings\n"
  "  lumpsum     the Social Security lump-sum election (IRS Pub. 915), key lump\n"
  "  states      the 51 state rules; law: the 2026 law; pia: benefit estimate\n"
  "  map         the next-dollar map of a year (year, who, plan): year, t, idx,\n"
  "              agi, magi, ti, span, now_rate, later_rate (the rate at which a\n"
  "              pre-tax dollar left is taxed later), and zones of {start, end,\n"
  "              rate, kind, fed, state, health, medicare}; kind is bracket,\n"
  "              torpedo, senior, niit, marketplace, gains, medicare,\n"
  "              marketplace_cliff or state_cliff; amounts are extra ordinary\n"
  "              income in that year's dollars\n"
  "  compare     one row per household of variants (at most 32), each planned\n"
  "              from scratch (full 3,000,000 simulated years and 30 sweeps,\n"
  "              deep 8,000,000 and 12, otherwise 900,000 and 3): value, taxes,\n"
  "              irmaa, aca, heirs_tax, first_tax, first_magi, first_tier,\n"
  "              ss_first, pension_first, convert_first, widow, widow_short,\n"
  "              shortfall, first_short, plan, totals, years, taxes_by_year,\n"
  "              ss_by_year; money in today's dollars\n"
  "  playbook    the survivor playbook (plan): widow_age, note, and survivors,\n"
  "              each with who, person, name, survivor, death_year, year (the\n"
  "              first year alone), age, base and alone (that year with both and\n"
  "              alone: filing, std, brackets, medicare_lines, ss, pension,\n"
  "              pretax, rmd, withdraw, convert, inherited, magi, tier, rate,\n"
  "              fed, state, tax), tax_change, rollover, roth_rollover, benefit,\n"
  "              ss_month, pension_shares, rmd_age and up to three actions",
  &call_main}};

void print_help() {
  std::printf(
      "tenrow: plan the withdrawals from an inherited IRA under the 10-year rule.\n"
      "Nothing leaves this computer.\n\nCommands:\n");
  auto cmds = cli::registry();
  std::sort(cmds.begin(), cmds.end(),
            [](const cli::Command& a, const cli::Command& b) { return std::strcmp(a.name, b.name) < 0; });
  for (const auto& c : cmds) {
    std::printf("\n  %s\n", c.usage);
    std::string help = c.help;
    size_t start = 0;
    while (start <= help.size()) {
      size_t end = help.find('\n', start);
      if (end == std::string::npos) end = help.size();
      std::printf("      %s\n", help.substr(start, end - start).c_str());
      start = end + 1;
    }
  }
  std::printf("\n  tenrow --help\n      This text.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    print_help();
    return cli::kUsage;
  }
  std::string first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    print_help();
    return 0;
  }
  for (const auto& c : cli::registry()) {
    if (first == c.name) return c.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "tenrow: unknown command '%s' (see tenrow --help)\n", first.c_str());
  return cli::kUsage;
}
