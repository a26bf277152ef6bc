// `tenrow seal FILE` and `tenrow open FILE`: sealed plan files from a terminal.
//
// The passphrase comes from the environment variable TENROW_PASSPHRASE or,
// when that is not set, from the terminal with echo turned off; never from
// the command line, where other users could read it in the process list.
// Salt and nonce are fresh bytes from getrandom(2). Errors go to standard
// error with the sealing module's own message and exit status 1.
#include <fcntl.h>
#include <sys/random.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands.hpp"
#include "vault.hpp"

namespace {

constexpr int kFailed = 1;

int fail(const std::string& message) {
  std::fprintf(stderr, "tenrow: %s\n", message.c_str());
  return kFailed;
}

// Fills `out` from the kernel's random source.
bool random_bytes(vault::Bytes& out, std::string& error) {
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = getrandom(out.data() + got, out.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::string("can't read the system's random source: ") + std::strerror(errno);
      return false;
    }
    got += size_t(n);
  }
  return true;
}

// The terminal's settings while echo is off, so that an interrupt can put
// them back before the process ends.
struct EchoGuard {
  int fd = -1;
  termios saved{};
  bool active = false;
};
EchoGuard g_echo;  // process-wide: read by the signal handler

void restore_echo(int sig) {
  if (g_echo.active) tcsetattr(g_echo.fd, TCSAFLUSH, &g_echo.saved);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Prompts on the controlling terminal and reads one line without echo.
bool prompt(int tty, const char* label, std::string& out, std::string& error) {
  if (write(tty, label, std::strlen(label)) < 0) {
    error = std::string("can't write to the terminal: ") + std::strerror(errno);
    return false;
  }
  termios off{};
  bool echo_off = tcgetattr(tty, &g_echo.saved) == 0;
  if (echo_off) {
    g_echo.fd = tty;
    off = g_echo.saved;
    off.c_lflag &= tcflag_t(~(ECHO | ECHONL));
    off.c_lflag |= ICANON;
    g_echo.active = true;
    std::signal(SIGINT, restore_echo);
    std::signal(SIGTERM, restore_echo);
    std::signal(SIGHUP, restore_echo);
    tcsetattr(tty, TCSAFLUSH, &off);
  }
  out.clear();
  bool ok = true;
  for (;;) {
    char c;
    ssize_t n = read(tty, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = !out.empty();
      if (!ok) error = "no passphrase was typed";
      break;
    }
    if (c == '\n') break;
    out += c;
  }
  if (!out.empty() && out.back() == '\r') out.pop_back();
  if (echo_off) {
    tcsetattr(tty, TCSAFLUSH, &g_echo.saved);
    g_echo.active = false;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
  }
  (void)!write(tty, "\n", 1);
  return ok;
}

// The passphrase from TENROW_PASSPHRASE, or typed at the terminal (twice when
// sealing, so a typing slip can't lock the file away).
bool passphrase(bool confirm, std::string& pass, std::string& error) {
  if (const char* env = std::getenv("TENROW_PASSPHRASE")) {
    pass = env;
    return true;
  }
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) {
    error = "no passphrase: set TENROW_PASSPHRASE or run tenrow from a terminal";
    return false;
  }
  bool ok = prompt(tty, "Passphrase: ", pass, error);
  if (ok && confirm) {
    std::string again;
    ok = prompt(tty, "Type it again: ", again, error);
    if (ok && again != pass) {
      error = "The two passphrases don't match.";
      ok = false;
    }
    vault::wipe(again.data(), again.size());
  }
  close(tty);
  return ok;
}

bool valid_utf8(const std::string& s) { return vault::to_valid_utf8(s) == s; }

bool write_out(const std::string& text, std::string& error) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    error = std::string("can't write the output: ") + std::strerror(errno);
    return false;
  }
  return true;
}

int seal_main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tenrow seal FILE\n");
    return cli::kUsage;
  }
  std::string plain, error;
  if (!cli::read_input(argv[1], plain, error)) return fail(error);
  // Opening replaces bytes that are not UTF-8, so sealing them would lose them.
  if (!valid_utf8(plain)) return fail(std::string(argv[1]) + " isn't UTF-8 text; it can't be sealed without loss.");

  std::string pass;
  if (!passphrase(true, pass, error)) return fail(error);
  if (!valid_utf8(pass)) {
    vault::wipe(pass.data(), pass.size());
    return fail("The passphrase isn't UTF-8 text; set a UTF-8 locale and try again.");
  }
  vault::Bytes salt(vault::kSaltSize), nonce(vault::kNonceSize);
  if (!random_bytes(salt, error) || !random_bytes(nonce, error)) {
    vault::wipe(pass.data(), pass.size());
    return fail(error);
  }
  vault::KeyCache cache;
  vault::Result r = vault::seal(cache, plain, pass, salt, nonce);
  vault::wipe(pass.data(), pass.size());
  vault::wipe(plain.data(), plain.size());
  if (!r.ok) return fail(r.error);
  if (!write_out(r.text, error)) return fail(error);
  return 0;
}

int open_main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tenrow open FILE\n");
    return cli::kUsage;
  }
  std::string file, error;
  if (!cli::read_input(argv[1], file, error)) return fail(error);
  std::string pass;
  if (!passphrase(false, pass, error)) return fail(error);
  vault::KeyCache cache;
  vault::Result r = vault::open(cache, file, pass);
  vault::wipe(pass.data(), pass.size());
  if (!r.ok) return fail(r.error);
  bool ok = write_out(r.text, error);
  vault::wipe(r.text.data(), r.text.size());
  return ok ? 0 : fail(error);
}

cli::Register reg_seal{{"seal", "tenrow seal FILE",
  "Seals FILE (a plan record or any UTF-8 text; '-' for standard input) under a\n"
  "passphrase and writes the sealed .tenrow text to standard output. The\n"
  "passphrase comes from TENROW_PASSPHRASE or is asked for twice at the terminal;\n"
  "it needs at least 8 characters. Exit status 1 with a message on failure.",
  &seal_main}};

cli::Register reg_open{{"open", "tenrow open FILE",
  "Opens a sealed plan file (from any planner of the family; '-' for standard\n"
  "input) and writes the opened text to standard output exactly as it was\n"
  "sealed. The passphrase comes from TENROW_PASSPHRASE or is asked for at the\n"
  "terminal. Exit status 1 with a message on failure.",
  &open_main}};

}  // namespace
