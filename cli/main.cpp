// The `tenrow` command: the engine and the vault from a terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "api.hpp"
#include "commands.hpp"

#ifndef TENROW_VERSION
#define TENROW_VERSION "1.0.0"
#endif

namespace cli {

std::vector<Command>& registry() {
  static std::vector<Command> commands;  // filled before main by Register objects
  return commands;
}

namespace {

// Reads all of `fd` into `text`, refusing more than kMaxInput bytes so that an
// endless source (/dev/zero, a runaway pipe) ends with a message, not with the
// memory exhausted.
bool read_all(int fd, const std::string& what, std::string& text, std::string& error) {
  text.clear();
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "can't read " + what + ": " + std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    if (text.size() + size_t(n) > kMaxInput) {
      error = what + " is larger than " + std::to_string(kMaxInput >> 20) + " MiB, more than tenrow reads";
      return false;
    }
    text.append(buf, size_t(n));
  }
}

}  // namespace

bool read_input(const std::string& path, std::string& text, std::string& error) {
  if (path.empty() || path == "-") return read_all(STDIN_FILENO, "standard input", text, error);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "can't read " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = false;
  if (::fstat(fd, &st) != 0) {
    error = "can't read " + path + ": " + std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    error = "can't read " + path + ": it is a folder, not a file";
  } else {
    ok = read_all(fd, path, text, error);
  }
  ::close(fd);
  return ok;
}

bool output_ok() {
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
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
  "              from scratch (full 1,800,000 simulated years and 30 sweeps,\n"
  "              deep 4,800,000 and 12, otherwise 540,000 and 3): value, taxes,\n"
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
      "Usage: tenrow COMMAND [ARGUMENTS]\n\n"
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
  std::printf("\n  tenrow --help\n      This text.\n\n  tenrow --version\n      The program's version.\n");
}

}  // namespace

namespace {

int dispatch(int argc, char** argv) {
  if (argc < 2) {
    print_help();
    return cli::kUsage;
  }
  std::string first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    print_help();
    return 0;
  }
  if (first == "--version") {
    std::printf("tenrow %s\n", TENROW_VERSION);
    return 0;
  }
  for (const auto& c : cli::registry()) {
    if (first == c.name) return c.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "tenrow: unknown command '%s' (see tenrow --help)\n", first.c_str());
  return cli::kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  int status;
  try {
    status = dispatch(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "tenrow: not enough memory for this input\n");
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tenrow: %s\n", e.what());
    return 1;
  }
  // Output that never reached its destination (a full disk, a closed pipe's
  // reader) is a failure, not an answer: say so and end with status 1.
  if (!cli::output_ok()) {
    if (status == 0) std::fprintf(stderr, "tenrow: can't write the output: %s\n", std::strerror(errno));
    return status == 0 ? 1 : status;
  }
  return status;
}
