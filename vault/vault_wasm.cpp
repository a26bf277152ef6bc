// C exports of the sealing module for the engine image. The key cache is an
// object the JavaScript side creates once per engine instance (one per lane
// worker) and keeps for the instance's life.
//
// Texts and bytes arrive as pointer and length, so a text may hold any
// character; answers are NUL-terminated JSON allocated with malloc and
// released with tenrow_vault_free.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "vault.hpp"

namespace {

char* to_c(std::string& out) {
  char* p = static_cast<char*>(std::malloc(out.size() + 1));
  if (p) std::memcpy(p, out.c_str(), out.size() + 1);
  vault::wipe(out.data(), out.size());  // an opened answer carries the plaintext
  return p;
}

std::string_view view(const char* p, size_t n) { return p ? std::string_view(p, n) : std::string_view(); }

vault::ByteView bytes(const uint8_t* p, size_t n) { return p ? vault::ByteView(p, n) : vault::ByteView(); }

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void* tenrow_vault_new() { return new (std::nothrow) vault::KeyCache(); }

EMSCRIPTEN_KEEPALIVE void tenrow_vault_delete(void* cache) { delete static_cast<vault::KeyCache*>(cache); }

EMSCRIPTEN_KEEPALIVE char* tenrow_vault_seal(void* cache, const char* plain, size_t plain_len, const char* pass,
                                             size_t pass_len, const uint8_t* salt, size_t salt_len,
                                             const uint8_t* nonce, size_t nonce_len) {
  std::string out = vault::vault_seal(*static_cast<vault::KeyCache*>(cache), view(plain, plain_len),
                                      view(pass, pass_len), bytes(salt, salt_len), bytes(nonce, nonce_len));
  return to_c(out);
}

EMSCRIPTEN_KEEPALIVE char* tenrow_vault_open(void* cache, const char* file, size_t file_len, const char* pass,
                                             size_t pass_len) {
  std::string out =
      vault::vault_open(*static_cast<vault::KeyCache*>(cache), view(file, file_len), view(pass, pass_len));
  return to_c(out);
}

EMSCRIPTEN_KEEPALIVE char* tenrow_vault_forget(void* cache) {
  std::string out = vault::vault_forget(*static_cast<vault::KeyCache*>(cache));
  return to_c(out);
}

// Releases an answer, zeroing it first.
EMSCRIPTEN_KEEPALIVE void tenrow_vault_free(char* answer) {
  if (answer) vault::wipe(answer, std::strlen(answer));
  std::free(answer);
}

}  // extern "C"
