// Times engine calls natively. Reads the case list (name, method, request file,
// repetitions; build/bench/cases.json as benchmarks/prepare.js writes it) and
// prints one JSON line per case with the median of five rounds in milliseconds
// per call, the median processor time of the rounds (every thread's, so a
// search on several threads counts each one), and, for answers that count
// them, the simulated years.
#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api.hpp"
#include "json.hpp"
#include "vault.hpp"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Median of five timings of `f`, in milliseconds.
template <class F>
double median_ms(F&& f) {
  std::vector<double> t;
  for (int round = 0; round < 5; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(t.begin(), t.end());
  return t[2];
}

void print_row(const std::string& name, double ms) {
  json::Node out = json::Node::object();
  out.set("name", name).set("ms", ms);
  std::printf("%s\n", out.dump().c_str());
}

struct Case {
  std::string name, method, request;
  double reps = 1;
};

}  // namespace

int main(int argc, char** argv) {
  std::string list_path = argc > 1 ? argv[1] : "build/bench/cases.json";
  std::string dir = argc > 2 ? argv[2] : "benchmarks";
  std::vector<Case> cases;
  const std::string list = slurp(list_path);
  json::Reader r(list);
  r.array("cases", [&](size_t) {
    Case c;
    r.object("case", {"name", "method", "request", "reps"}, [&](std::string_view k) {
      if (k == "name") c.name = r.string();
      else if (k == "method") c.method = r.string();
      else if (k == "request") c.request = r.string();
      else if (k == "reps") c.reps = r.f64();
    });
    cases.push_back(c);
  });
  for (const auto& c : cases) {
    std::string input = slurp(c.request);
    std::vector<double> rounds, cpu;
    size_t bytes = 0;
    double steps = 0;
    for (int round = 0; round < 5; ++round) {
      auto t0 = std::chrono::steady_clock::now();
      const std::clock_t c0 = std::clock();
      for (int k = 0; k < int(c.reps); ++k) {
        std::string answer = api::call(c.method, input);
        bytes += answer.size();
        // The plan answer counts its simulated years in "steps".
        size_t at = answer.rfind("\"steps\":");
        if (at != std::string::npos) steps = std::strtod(answer.c_str() + at + 8, nullptr);
      }
      auto t1 = std::chrono::steady_clock::now();
      rounds.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count() / c.reps);
      cpu.push_back(1000.0 * double(std::clock() - c0) / CLOCKS_PER_SEC / c.reps);
    }
    std::sort(rounds.begin(), rounds.end());
    std::sort(cpu.begin(), cpu.end());
    json::Node out = json::Node::object();
    out.set("name", c.name).set("ms", rounds[2]).set("cpu_ms", cpu[2]).set("bytes", double(bytes)).set("steps", steps);
    std::printf("%s\n", out.dump().c_str());
  }
  // Sealing and opening a plan file at the costs written into new files. Each
  // open uses a fresh key cache so that it really stretches the passphrase.
  std::string plain = slurp(dir + "/cases/large_household.json");
  const uint8_t salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const uint8_t nonce[12] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2};
  std::string sealed;
  print_row("seal a plan file (64 MiB, 3 passes)", median_ms([&] {
              vault::KeyCache cache;
              sealed = vault::seal(cache, plain, "bench passphrase", {salt, 16}, {nonce, 12}).text;
            }));
  print_row("open a plan file (key not cached)", median_ms([&] {
              vault::KeyCache cache;
              vault::open(cache, sealed, "bench passphrase");
            }));
  return 0;
}
