// tenrow-desktop: the planner in its own window.
//
// The window and its page run on one thread with an 8 MiB stack; main waits for
// it. TENROW_SMOKE=1 turns on the test-only self check (see SmokeTest).
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "shell.hpp"

#ifndef TENROW_SITE_URL
#error "TENROW_SITE_URL (the product website's scheme and host) is set by the build"
#endif
#ifndef TENROW_VERSION
#define TENROW_VERSION "1.0.0"
#endif

namespace {

constexpr std::size_t kStackSize = 8 * 1024 * 1024;

// The page runs one engine instance a lane: the provisional, quick and
// warm-up lanes and up to eight search lanes (eleven during a new household's
// first searches), the side lanes, and fresh workers while stopped ones are
// still being collected. The view's JavaScript engine gives only eight
// WebAssembly memories at a time its fast form (a 4 GiB address reservation
// whose guard pages stand in for bounds checks); every instance past them is
// compiled with explicit checks and searches about half as slow again
// (Maria's quick search: 1.5 s on a lane with it, 2.3 s without), so with
// eight search lanes three of them lagged and planning Maria took 3.0 s
// instead of 2.1 to 2.4. The reservations are address space only, so the
// limit is raised for the view's processes, which inherit the environment; a
// value the user set is kept.
constexpr const char* kFastMemoriesVar = "JSC_maxNumWasmFastMemories";
constexpr const char* kFastMemories = "32";

struct Run {
  int status = 1;
  std::vector<std::string> files;  // named on the command line
};

std::string env_or(const char* name, std::string fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

std::optional<host::SmokeTest> smoke_from_environment() {
  const char* on = std::getenv("TENROW_SMOKE");
  if (!on || std::strcmp(on, "1") != 0) return std::nullopt;
  host::SmokeTest s;
  s.engine_path = env_or("TENROW_SMOKE_ENGINE", "");
  s.method = env_or("TENROW_SMOKE_METHOD", s.method);
  s.screen_selector = env_or("TENROW_SMOKE_SCREEN", s.screen_selector);
  s.need_plan = env_or("TENROW_SMOKE_NEED_PLAN", "1") != "0";
  s.timeout_seconds = std::atoi(env_or("TENROW_SMOKE_TIMEOUT", "120").c_str());
  if (s.timeout_seconds <= 0) s.timeout_seconds = 120;
  if (const char* file = std::getenv("TENROW_SMOKE_REQUEST_FILE"); file && *file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) throw std::runtime_error(std::string("cannot read ") + file);
    s.request = text.str();
  }
  return s;
}

// Runs the window and then ends the program from this thread: WebKit ties its
// run loop to the thread that runs GTK, and that run loop's own teardown at
// thread exit waits forever for work that can no longer run.
[[noreturn]] void* shell_thread(void* arg) {
  auto* run = static_cast<Run*>(arg);
  try {
    host::ShellConfig config;
    config.assets = assets::embedded();
    config.settings.site_base = TENROW_SITE_URL;
    config.settings.start_files = run->files;
    config.smoke = smoke_from_environment();
    host::Shell shell(std::move(config));
    run->status = shell.run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "The app couldn't start: %s\n", e.what());
    run->status = 1;
  }
  std::fflush(nullptr);
  std::exit(run->status);
}

}  // namespace

int main(int argc, char** argv) {
  Run run;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "--version") {
      std::printf("tenrow-desktop (Tenrow) %s\n", TENROW_VERSION);
      return 0;
    } else if (options && (arg == "--help" || arg == "-h")) {
      std::printf(
          "Usage: tenrow-desktop [FILE...]\n"
          "Opens the Tenrow planner (inherited IRA withdrawals under the 10-year rule) in its own window.\n"
          "Everything runs on this computer; links to the website open in your browser.\n"
          "\n"
          "With a FILE (a .tenrow plan file, or one saved by another planner of the family), the\n"
          "window opens with that file in the Open dialog and asks only for its passphrase. When\n"
          "several files are named, the first plan file among them is taken.\n"
          "\n"
          "Options:\n"
          "  --help     this text\n"
          "  --version  the program's version\n"
          "  --         every argument after it is a file, even one that starts with '-'\n");
      return 0;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "tenrow-desktop: unknown option '%s' (see tenrow-desktop --help)\n", arg.c_str());
      return 2;
    } else {
      run.files.push_back(arg);
    }
  }

  // Before any thread starts: setenv is not safe beside running threads.
  setenv(kFastMemoriesVar, kFastMemories, 0);

  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kStackSize) != 0 ||
      pthread_create(&thread, &attr, shell_thread, &run) != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    return 1;
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);  // the shell thread ends the program
  return run.status;
}
