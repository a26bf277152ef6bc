// Byte and text helpers of the sealing module: wiping, constant-time
// comparison, Base64 (RFC 4648 section 4) and UTF-8 checks.
#include <cstring>

#include "vault.hpp"

namespace vault {

void wipe(void* p, size_t n) {
  if (!p || !n) return;
  std::memset(p, 0, n);
#if defined(__GNUC__) || defined(__clang__)
  // Tell the compiler the zeros are read, so the memset is not dropped as a
  // store to memory about to be released.
  __asm__ __volatile__("" : : "r"(p) : "memory");
#else
  volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) v[i] = 0;
#endif
}

bool equal_ct(ByteView a, ByteView b) {
  if (a.size() != b.size()) return false;
  uint8_t diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= uint8_t(a[i] ^ b[i]);
  // Reduce without a data-dependent branch before the final answer.
  return ((uint32_t(diff) - 1) >> 8) & 1;
}

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of a Base64 character, 64 for '=', -1 outside the alphabet.
int b64_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == '=') return 64;
  return -1;
}

// The white space Base64 input may carry: tab, line feed, form feed,
// carriage return and space (vertical tab is not among them).
bool b64_space(unsigned char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

}  // namespace

std::string b64(ByteView bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest) {
    uint32_t v = uint32_t(bytes[i]) << 16 | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string unb64(std::string_view text, Bytes& out) {
  out.clear();
  size_t count = 0;
  for (unsigned char c : text)
    if (!b64_space(c)) ++count;
  if (count % 4 != 0) return std::string(msg::kBadLength);
  out.reserve(count / 4 * 3);
  uint32_t group = 0;
  int filled = 0, pads = 0;
  for (unsigned char c : text) {
    if (b64_space(c)) continue;
    int v = b64_value(c);
    if (v < 0) {
      wipe(out);
      out.clear();
      return std::string(msg::kBadCharacter);
    }
    if (v == 64) {
      ++pads;
      v = 0;
    }
    group = group << 6 | uint32_t(v);
    if (++filled == 4) {
      out.push_back(uint8_t(group >> 16));
      if (pads < 2) out.push_back(uint8_t(group >> 8));
      if (pads < 1) out.push_back(uint8_t(group));
      group = 0;
      filled = 0;
      pads = 0;
    }
  }
  return {};
}

namespace {

// Decodes one UTF-8 sequence at `s[i]` following the WHATWG decoder: returns
// the number of bytes that form a valid scalar value there, or 0 with
// `bad` set to the length of the maximal invalid subpart to replace.
size_t utf8_step(std::string_view s, size_t i, size_t& bad) {
  unsigned char b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return 1;
  size_t need;
  unsigned char lo = 0x80, hi = 0xbf;
  if (b >= 0xc2 && b <= 0xdf) {
    need = 1;
  } else if (b >= 0xe0 && b <= 0xef) {
    need = 2;
    if (b == 0xe0) lo = 0xa0;        // no overlong forms
    if (b == 0xed) hi = 0x9f;        // no surrogates
  } else if (b >= 0xf0 && b <= 0xf4) {
    need = 3;
    if (b == 0xf0) lo = 0x90;        // no overlong forms
    if (b == 0xf4) hi = 0x8f;        // nothing above U+10FFFF
  } else {
    bad = 1;
    return 0;
  }
  size_t j = i + 1;
  for (size_t k = 0; k < need; ++k, ++j) {
    if (j >= s.size()) {
      bad = j - i;
      return 0;
    }
    unsigned char c = static_cast<unsigned char>(s[j]);
    if (c < lo || c > hi) {
      bad = j - i;
      return 0;
    }
    lo = 0x80;
    hi = 0xbf;
  }
  return need + 1;
}

}  // namespace

size_t count_chars(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) {
    size_t bad = 0;
    size_t len = utf8_step(s, i, bad);
    i += len ? len : bad;
  }
  return n;
}

std::string to_valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t bad = 0;
    size_t len = utf8_step(s, i, bad);
    if (len) {
      out.append(s.data() + i, len);
      i += len;
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD
      i += bad;
    }
  }
  return out;
}

}  // namespace vault
