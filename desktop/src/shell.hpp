// The window around the page: a neutral face over the platform's webview shell.
// Shell forwards to the *_impl functions that the GTK/WebKitGTK layer
// (shell_gtk.cpp) alone implements.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "assets.hpp"
#include "commands.hpp"

namespace host {

// A test-only run: the page reports that its first screen drew, the engine
// image ran in a worker, and one open_site refusal came back through the
// bridge; the host prints those facts and exits (0 when all held).
struct SmokeTest {
  std::string engine_path;  // the engine image's asset path, empty to skip that check
  std::string method = "law";  // a call that needs no household
  std::string request = "{}";
  std::string screen_selector = "#main > *";
  bool need_plan = true;  // fail unless the engine answered one way or the other
  int timeout_seconds = 120;
};

struct ShellConfig {
  std::string label = "main";
  std::string title = "Tenrow";
  std::string page = "app/index.html";  // relative to the asset origin
  int width = 1320, height = 900;
  int min_width = 420, min_height = 620;
  assets::Table assets{};
  Settings settings;
  std::optional<SmokeTest> smoke;
};

// The scheme the assets are served under, and the origin of the page.
inline constexpr const char* kAssetScheme = "tenrow";
inline constexpr const char* kAssetOrigin = "tenrow://localhost";

class Shell {
 public:
  // Builds the window and the view; throws std::runtime_error when it cannot.
  explicit Shell(ShellConfig config);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;
  Shell(Shell&&) = delete;
  Shell& operator=(Shell&&) = delete;

  // Shows the window and runs until it closes; the program's exit status.
  int run() { return run_impl(); }

  struct Impl;

 private:
  int run_impl();
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
