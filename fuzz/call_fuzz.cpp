// libFuzzer target on the engine entry: the first byte picks a method, the rest
// is the request text. Whatever arrives, `call` must answer one JSON object (or
// array) and never crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "api.hpp"

namespace {
const char* const kMethods[] = {"law", "pia", "states", "forms", "plan", "whatif", "backtest",
                                "guardrails", "compare", "lumpsum", "map", "playbook", "nope"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t n = sizeof kMethods / sizeof kMethods[0];
  const char* method = kMethods[data[0] % n];
  // The searching methods run the optimizer; keep the fuzzer on the fast ones
  // unless the request is small, so each input stays quick.
  std::string_view m(method);
  if ((m == "plan" || m == "compare" || m == "backtest" || m == "guardrails" || m == "whatif") && size > 64)
    method = "forms";
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string out = api::call(method, input);
  if (out.empty() || (out[0] != '{' && out[0] != '[')) std::abort();
  return 0;
}
