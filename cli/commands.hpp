// Subcommands of the `tenrow` command. Each subcommand lives in its own file
// and registers itself with a `cli::Register` object at namespace scope:
//
//   static cli::Register reg{{"seal", "tenrow seal FILE", "Seal FILE ...", &seal_main}};
//
// `main` dispatches on the first argument and prints the help of every
// registered command for --help.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct Command {
  const char* name;   // first argument, e.g. "seal"
  const char* usage;  // one line, e.g. "tenrow seal FILE"
  const char* help;   // a paragraph for --help (may hold line breaks)
  int (*run)(int argc, char** argv);  // argv[0] is the subcommand name
};

std::vector<Command>& registry();

struct Register {
  explicit Register(Command c) { registry().push_back(c); }
};

// Reads FILE, or standard input when `path` is empty or "-". False when the
// file can't be read (the message is left in `error`).
bool read_input(const std::string& path, std::string& text, std::string& error);

// Exit status for a usage error.
inline constexpr int kUsage = 2;

}  // namespace cli
