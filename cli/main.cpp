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
  "or '-', and prints the engine's answer with a final line feed. Methods: plan,\n"
  "forms, whatif, backtest, playbook, map, compare, guardrails, lumpsum, states,\n"
  "law, pia. Exit status 0 whenever an answer was printed (an error answer too).",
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
