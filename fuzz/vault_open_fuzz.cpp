// libFuzzer target on opening sealed files: the input is the whole text of a
// file, opened with a fixed passphrase. Whatever arrives, opening must answer
// either valid UTF-8 text or one of the module's messages with no text, and
// never crash, hang or leak. The seed corpus holds files sealed with this
// passphrase at the smallest memory cost a file may ask for, so mutations reach
// the Base64, key-stretching and decryption paths.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vault.hpp"

namespace {

constexpr std::string_view kPassphrase = "fuzzing passphrase";

bool known_message(const std::string& e) {
  namespace msg = vault::msg;
  for (std::string_view m : {msg::kNotSealed, msg::kHeaderDamaged, msg::kNewerVersion, msg::kBadCharacter,
                             msg::kBadLength, msg::kUnusualSettings, msg::kSaltTooShort, msg::kWrongPassphrase,
                             msg::kOutOfMemory})
    if (e == m) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view file(reinterpret_cast<const char*>(data), size);

  // Argon2 itself is held to its vectors and to libargon2 in the tests; here
  // costs above 32 MiB or two passes would only slow the search for faults in
  // the surrounding code, so such files are passed over.
  size_t nl1 = file.find('\n');
  if (nl1 != std::string_view::npos) {
    std::string_view rest = file.substr(nl1 + 1);
    std::string_view line = rest.substr(0, rest.find('\n'));
    vault::Header h;
    if (vault::read_header(line, h) && (h.m > 32768 || h.t > 2)) return 0;
  }

  // One cache for the whole run, as the sealing lane keeps one: mutations that
  // keep the passphrase, salt and costs reuse the stretched key.
  static vault::KeyCache cache;
  vault::Result r = vault::open(cache, file, kPassphrase);
  if (r.ok) {
    if (!r.error.empty() || vault::to_valid_utf8(r.text) != r.text) std::abort();
  } else {
    if (!r.text.empty() || !known_message(r.error)) std::abort();
  }
  return 0;
}
