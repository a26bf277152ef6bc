// Times engine calls natively. Reads the case list (benchmarks/cases.json: name,
// method, request file, repetitions) and prints one JSON line per case with the
// median of five rounds in milliseconds per call.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api.hpp"
#include "json.hpp"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Case {
  std::string name, method, request;
  double reps = 1;
};

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : "benchmarks";
  std::vector<Case> cases;
  json::Reader r(slurp(dir + "/cases.json"));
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
    std::string input = slurp(dir + "/" + c.request);
    std::vector<double> rounds;
    size_t bytes = 0;
    for (int round = 0; round < 5; ++round) {
      auto t0 = std::chrono::steady_clock::now();
      for (int k = 0; k < int(c.reps); ++k) bytes += api::call(c.method, input).size();
      auto t1 = std::chrono::steady_clock::now();
      rounds.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count() / c.reps);
    }
    std::sort(rounds.begin(), rounds.end());
    json::Node out = json::Node::object();
    out.set("name", c.name).set("ms", rounds[2]).set("bytes", double(bytes));
    std::printf("%s\n", out.dump().c_str());
  }
  return 0;
}
