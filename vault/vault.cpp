// Sealing and opening plan files, the key cache and the header line.
#include "vault.hpp"

#include <cstring>

namespace vault {

// ---------------------------------------------------------------------------
// Key cache

KeyCache::~KeyCache() { clear(); }

// Wipes the whole array, used slots or not, so it is right for a cache that is empty or partly
// filled. The stretch counter is left alone and keeps counting across clears.
void KeyCache::clear() {
  wipe(entries_.data(), sizeof entries_);
  count_ = 0;
}

namespace {

// Feeds `v` low byte first, whatever the machine's byte order: 65536 becomes 00 00 01 00. The
// fixed width keeps two numbers hashed one after the other from running together.
void append_le32(Sha256& h, uint32_t v) {
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  h.update(ByteView(b, 4));
}

// The result borrows the text's memory, so the text must outlive it.
ByteView bytes_of(std::string_view s) { return ByteView(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

}  // namespace

std::string derive_cached(KeyCache& cache, std::string_view pass, ByteView salt, uint32_t m, uint32_t t,
                          Key& key) {
  // The lookup digest covers the costs too, so a hit never skips the limit
  // check below for costs that were not checked when the entry was made.
  std::array<uint8_t, 32> digest;
  {
    Sha256 h;
    h.update(bytes_of(pass));
    // The zero byte separates passphrase from salt. Without it "ab" with salt "c" and "a" with
    // salt "bc" would feed the hash the same bytes.
    const uint8_t zero = 0;
    h.update(ByteView(&zero, 1));
    h.update(salt);
    append_le32(h, m);
    append_le32(h, t);
    digest = h.final();
  }
  for (size_t i = 0; i < cache.count_; ++i) {
    // A hit leaves the entry where it is, so the array stays in order of insertion, not of last
    // use.
    if (equal_ct(cache.entries_[i].digest, digest)) {
      key = cache.entries_[i].key;
      wipe(digest);
      return {};
    }
  }
  // Reached on a miss only. Entries are added further down, past this check, so the costs behind a
  // hit have already passed it. Both ends of each range are allowed: m = 1048576 passes, 1048577
  // is refused.
  if (m < kMinMemoryKib || m > kMaxMemoryKib || t < kMinPasses || t > kMaxPasses) {
    wipe(digest);
    return std::string(msg::kUnusualSettings);
  }
  Argon2Params a;
  a.type = Argon2Type::id;
  a.m_kib = m;
  a.t = t;
  // The lane count is fixed and so is not part of the lookup digest. If it ever varied, it would
  // have to be hashed above as well, or keys made with different lane counts would be mixed up.
  a.p = 1;
  a.password = bytes_of(pass);
  a.salt = salt;
  std::string err = argon2(a, key);
  // A failed run leaves no entry and does not raise the stretch count; the caller gets a wiped key
  // and Argon2's message.
  if (!err.empty()) {
    wipe(key);
    wipe(digest);
    return err;
  }
  ++cache.stretches_;
  // When all 16 slots are taken, entries 1 to 15 move down to 0 to 14 and the count drops to 15,
  // so the new key lands in slot 15 and overwrites the stale copy there.
  if (cache.count_ == kCacheEntries) {
    // Drop the oldest entry.
    for (size_t i = 1; i < kCacheEntries; ++i) cache.entries_[i - 1] = cache.entries_[i];
    --cache.count_;
  }
  cache.entries_[cache.count_].digest = digest;
  cache.entries_[cache.count_].key = key;
  ++cache.count_;
  // Clears the slots past the last entry. With 3 entries that is 13 slots; with a full cache the
  // length is zero.
  wipe(cache.entries_.data() + cache.count_, sizeof(KeyCache::Entry) * (kCacheEntries - cache.count_));
  wipe(digest);
  return {};
}

// ---------------------------------------------------------------------------
// Header

namespace {

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative, fall
  // under 0x20 and be escaped. As it is, they are copied unchanged, so the output is valid UTF-8
  // only if the input is.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += char(c);
        }
    }
  }
  out += '"';
}

// A strict reader for the one-line header: JSON (RFC 8259) with the nesting
// of values it skips capped, so no input drives the recursion without bound.
class HeaderReader {
 public:
  explicit HeaderReader(std::string_view s) : s_(s) {}

  // White space may surround the value, but the position must end exactly at the end of the line,
  // so trailing text makes the read fail.
  bool read(Header& h) {
    ws();
    if (peek() == '{') {
      if (!object(h)) return false;
    } else if (peek() == '[') {
      if (!array(h)) return false;
    } else {
      return false;
    }
    ws();
    return i_ == s_.size();
  }

 private:
  static constexpr int kMaxDepth = 128;

  char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  bool eat(char c) {
    // A NUL byte in the text looks the same as the end to `peek`, so the position is checked too
    // before stepping on.
    if (peek() != c || i_ >= s_.size()) return false;
    ++i_;
    return true;
  }
  void ws() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }

  // Six fields, in the order of the written header.
  bool field(size_t k, Header& h) {
    switch (k) {
      case 0: return string(&h.kdf);
      case 1: return u32(h.m);
      case 2: return u32(h.t);
      case 3: return u32(h.p);
      case 4: return string(&h.salt);
      case 5: return string(&h.nonce);
    }
    return false;
  }

  bool object(Header& h) {
    static constexpr std::string_view kKeys[6] = {"kdf", "m", "t", "p", "salt", "nonce"};
    bool seen[6] = {};
    ++i_;  // '{'
    ws();
    if (eat('}')) return false;  // every key is required
    std::string key;
    for (;;) {
      ws();
      if (!string(&key)) return false;
      ws();
      if (!eat(':')) return false;
      ws();
      size_t k = 0;
      while (k < 6 && kKeys[k] != key) ++k;
      if (k == 6) {
        if (!skip(1)) return false;
      } else {
        if (seen[k]) return false;  // repeated key
        seen[k] = true;
        if (!field(k, h)) return false;
      }
      ws();
      // After a comma the loop demands another key, so a trailing comma before the brace is
      // refused.
      if (eat(',')) continue;
      if (eat('}')) break;
      return false;
    }
    for (bool b : seen)
      if (!b) return false;  // missing key
    return true;
  }

  bool array(Header& h) {
    ++i_;  // '['
    for (size_t k = 0; k < 6; ++k) {
      ws();
      if (!field(k, h)) return false;
      ws();
      // The first five values must be followed by a comma and the sixth by the bracket, so both a
      // short and a long array fail.
      if (!eat(k < 5 ? ',' : ']')) return false;
    }
    return true;
  }

  static bool hex4(std::string_view s, size_t at, uint32_t& v) {
    if (at + 4 > s.size()) return false;
    v = 0;
    for (size_t k = at; k < at + 4; ++k) {
      char c = s[k];
      uint32_t d;
      if (c >= '0' && c <= '9') d = uint32_t(c - '0');
      else if (c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') d = uint32_t(c - 'A' + 10);
      else return false;
      // Each digit shifts the earlier ones up by four bits: "0041" gives 4 * 16 + 1 = 65, the
      // letter A.
      v = v << 4 | d;
    }
    return true;
  }

  // Writes one to four bytes, six bits in each continuation byte: U+20AC becomes e2 82 ac.
  // Surrogates are not checked for here; `string` has to combine or refuse them first.
  static void put_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xc0 | cp >> 6);
      out += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
      out += char(0xe0 | cp >> 12);
      out += char(0x80 | (cp >> 6 & 0x3f));
      out += char(0x80 | (cp & 0x3f));
    } else {
      out += char(0xf0 | cp >> 18);
      out += char(0x80 | (cp >> 12 & 0x3f));
      out += char(0x80 | (cp >> 6 & 0x3f));
      out += char(0x80 | (cp & 0x3f));
    }
  }

  // A string; its value goes to `out` unless that is null (skipping).
  bool string(std::string* out) {
    // On failure `out` may hold part of the string, so callers must not use it then.
    if (!eat('"')) return false;
    if (out) out->clear();
    for (;;) {
      if (i_ >= s_.size()) return false;
      unsigned char c = static_cast<unsigned char>(s_[i_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') {
        if (out) *out += char(c);
        continue;
      }
      if (i_ >= s_.size()) return false;
      char e = s_[i_++];
      char plain = 0;
      switch (e) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': {
          uint32_t cp;
          if (!hex4(s_, i_, cp)) return false;
          i_ += 4;
          if (cp >= 0xdc00 && cp <= 0xdfff) return false;  // lone trailing surrogate
          if (cp >= 0xd800 && cp <= 0xdbff) {
            uint32_t lo;
            // The bounds test comes first because the two index reads after it rely on it; `hex4`
            // checks the range of its own four digits.
            if (i_ + 2 > s_.size() || s_[i_] != '\\' || s_[i_ + 1] != 'u' || !hex4(s_, i_ + 2, lo) ||
                lo < 0xdc00 || lo > 0xdfff)
              return false;  // lone leading surrogate
            i_ += 6;
            cp = 0x10000 + ((cp - 0xd800) << 10) + (lo - 0xdc00);
          }
          if (out) put_utf8(*out, cp);
          continue;
        }
        default:
          return false;
      }
      if (out) *out += plain;
    }
  }

  // A number token per RFC 8259 section 6; `integral` tells whether it had
  // neither fraction nor exponent.
  bool number(std::string_view& token, bool& integral) {
    size_t start = i_;
    integral = true;
    eat('-');
    // A leading zero ends the integer part. In "012" the token is "0", and the caller then fails
    // on the '1' where it expects a comma or a closing bracket.
    if (eat('0')) {
    } else if (peek() >= '1' && peek() <= '9') {
      while (peek() >= '0' && peek() <= '9') ++i_;
    } else {
      return false;
    }
    if (eat('.')) {
      integral = false;
      if (!(peek() >= '0' && peek() <= '9')) return false;
      while (peek() >= '0' && peek() <= '9') ++i_;
    }
    if (peek() == 'e' || peek() == 'E') {
      integral = false;
      ++i_;
      if (!eat('+')) eat('-');
      if (!(peek() >= '0' && peek() <= '9')) return false;
      while (peek() >= '0' && peek() <= '9') ++i_;
    }
    token = s_.substr(start, i_ - start);
    return true;
  }

  // An unsigned 32-bit integer: no fraction, no exponent, no sign (but -0).
  bool u32(uint32_t& v) {
    std::string_view tok;
    bool integral;
    if (!number(tok, integral) || !integral) return false;
    // A successful `number` read at least one digit, so the token isn't empty here, nor after the
    // sign is removed.
    bool negative = tok[0] == '-';
    if (negative) tok.remove_prefix(1);
    uint64_t n = 0;
    for (char c : tok) {
      n = n * 10 + uint64_t(c - '0');
      // Testing after each digit keeps n within 32 bits before the next multiplication, so the
      // 64-bit sum can't overflow however long the token is. 4294967295 passes; 4294967296 fails
      // on its last digit.
      if (n > 0xffffffffu) return false;
    }
    if (negative && n != 0) return false;
    v = uint32_t(n);
    return true;
  }

  bool literal(std::string_view word) {
    // Whatever follows the word is left to the caller: in "truex" the 'x' fails as a missing comma
    // or bracket.
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  // Skips any value (for keys the header does not know).
  bool skip(int depth) {
    // The value of an unknown header key has depth 1, so 128 nested arrays are accepted and a
    // value at depth 129 is refused.
    if (depth > kMaxDepth) return false;
    switch (peek()) {
      case '"':
        return string(nullptr);
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      case '[': {
        ++i_;
        ws();
        if (eat(']')) return true;
        for (;;) {
          ws();
          if (!skip(depth + 1)) return false;
          ws();
          if (eat(',')) continue;
          return eat(']');
        }
      }
      case '{': {
        ++i_;
        ws();
        if (eat('}')) return true;
        for (;;) {
          ws();
          if (!string(nullptr)) return false;
          ws();
          if (!eat(':')) return false;
          ws();
          if (!skip(depth + 1)) return false;
          ws();
          if (eat(',')) continue;
          return eat('}');
        }
      }
      // Also reached at the end of the input and on a stray closing bracket, as after a trailing
      // comma; `number` refuses both.
      default: {
        std::string_view tok;
        bool integral;
        return number(tok, integral);
      }
    }
  }

  std::string_view s_;
  size_t i_ = 0;
};

}  // namespace

// The order of the fields is also the order `field` uses for the array form, so keep the two in
// step.
std::string write_header(const Header& h) {
  std::string out = "{\"kdf\":";
  append_json_string(out, h.kdf);
  out += ",\"m\":" + std::to_string(h.m);
  out += ",\"t\":" + std::to_string(h.t);
  out += ",\"p\":" + std::to_string(h.p);
  out += ",\"salt\":";
  append_json_string(out, h.salt);
  out += ",\"nonce\":";
  append_json_string(out, h.nonce);
  out += '}';
  return out;
}

bool read_header(std::string_view line, Header& h) {
  // Parsing into a temporary leaves the caller's header untouched when the line turns out to be
  // bad halfway through.
  Header tmp;
  if (!HeaderReader(line).read(tmp)) return false;
  h = std::move(tmp);
  return true;
}

// ---------------------------------------------------------------------------
// Sealing and opening

namespace {

Result failure(std::string_view message) {
  Result r;
  r.error = std::string(message);
  return r;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

Result seal(KeyCache& cache, std::string_view plain, std::string_view pass, ByteView salt, ByteView nonce,
            Costs costs) {
  // Characters are counted, not bytes: four two-byte letters are 8 bytes but still too short. The
  // cheap checks come before the slow stretching.
  if (count_chars(pass) < kMinPassphraseChars) return failure(msg::kShortPassphrase);
  if (salt.size() != kSaltSize || nonce.size() != kNonceSize) return failure(msg::kBadSaltOrNonce);
  Key key;
  std::string err = derive_cached(cache, pass, salt, costs.m, costs.t, key);
  if (!err.empty()) return failure(err);
  Bytes body = gcm_seal(key.data(), nonce, {}, bytes_of(plain));
  wipe(key);
  if (body.empty()) return failure(msg::kBadSaltOrNonce);  // unreachable with a 12-byte nonce

  Header h;
  h.kdf = "argon2id";
  h.m = costs.m;
  h.t = costs.t;
  h.p = 1;
  h.salt = b64(salt);
  h.nonce = b64(nonce);
  Result r;
  r.ok = true;
  // With the default costs the header is 101 characters; three line feeds and up to 4 characters
  // for a last partial Base64 group make 108, the 100 + 8 here. It is only a size hint, and a
  // longer text still fits by growing.
  r.text.reserve(kFormatTag.size() + 100 + body.size() / 3 * 4 + 8);
  r.text += kFormatTag;
  r.text += '\n';
  r.text += write_header(h);
  r.text += '\n';
  r.text += b64(body);
  r.text += '\n';
  return r;
}

Result open(KeyCache& cache, std::string_view file, std::string_view pass) {
  // A byte-order mark left by a text editor is not part of the first line.
  if (file.substr(0, 3) == "\xEF\xBB\xBF") file.remove_prefix(3);

  // Lines end at line feeds; a carriage return just before one goes with it.
  // Lines after the third are ignored.
  std::string_view lines[3];
  size_t pos = 0;
  // A last line without a line feed moves pos past the end, which stops the loop. Lines not found
  // stay empty and then fail the checks below like any other bad line.
  for (auto& line : lines) {
    if (pos > file.size()) break;
    size_t nl = file.find('\n', pos);
    if (nl == std::string_view::npos) {
      line = file.substr(pos);
      pos = file.size() + 1;
    } else {
      line = file.substr(pos, nl - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      pos = nl + 1;
    }
  }

  if (trim(lines[0]) != kFormatTag) return failure(msg::kNotSealed);

  Header h;
  if (!read_header(lines[1], h)) return failure(msg::kHeaderDamaged);
  // Tested before the Base64 fields are decoded, so a file with another key method or lane count
  // gets this message and not one about damage.
  if (h.kdf != "argon2id" || h.p != 1) return failure(msg::kNewerVersion);

  Bytes salt, nonce, body;
  std::string err = unb64(h.salt, salt);
  if (err.empty()) err = unb64(h.nonce, nonce);
  if (!err.empty()) return failure(err);
  // The salt's length is not tested here; a salt Argon2 finds too short comes back as its message
  // from `derive_cached`.
  if (nonce.size() != kNonceSize) return failure(msg::kHeaderDamaged);
  // Decoded before the key is derived, so a body with bad Base64 is refused without paying for the
  // stretching.
  err = unb64(lines[2], body);
  if (!err.empty()) return failure(err);

  Key key;
  // The key enters the cache before it is known to fit the file, so a wrong passphrase takes a
  // slot too, and trying it again is a hit.
  err = derive_cached(cache, pass, salt, h.m, h.t, key);
  if (!err.empty()) return failure(err);

  Bytes plain;
  bool ok = gcm_open(key.data(), nonce, {}, body, plain);
  wipe(key);
  // A failed tag check can't tell a wrong key from altered data, hence the message that names
  // both.
  if (!ok) return failure(msg::kWrongPassphrase);

  Result r;
  r.ok = true;
  // Bytes that are not valid UTF-8 come back as U+FFFD, so the result can go into a JSON string;
  // for such content it differs from what was sealed.
  r.text = to_valid_utf8(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
  wipe(plain);
  return r;
}

// ---------------------------------------------------------------------------
// Answers

namespace {

std::string error_answer(std::string_view error) {
  std::string out = "{\"error\":";
  append_json_string(out, error);
  out += ",\"ok\":false}";
  return out;
}

}  // namespace

std::string vault_seal(KeyCache& cache, std::string_view plain, std::string_view pass, ByteView salt,
                       ByteView nonce) {
  // Uses the default costs; callers of this operation can't choose others.
  Result r = seal(cache, plain, pass, salt, nonce);
  if (!r.ok) return error_answer(r.error);
  std::string out = "{\"file\":";
  append_json_string(out, r.text);
  out += ",\"ok\":true}";
  return out;
}

std::string vault_open(KeyCache& cache, std::string_view file, std::string_view pass) {
  Result r = open(cache, file, pass);
  if (!r.ok) return error_answer(r.error);
  std::string out = "{\"ok\":true,\"plain\":";
  append_json_string(out, r.text);
  out += '}';
  // The plaintext has been copied into the answer by now, so this copy can go. The answer itself
  // still holds it and belongs to the caller.
  wipe(r.text.data(), r.text.size());
  return out;
}

std::string vault_forget(KeyCache& cache) {
  cache.clear();
  return "{\"ok\":true}";
}

}  // namespace vault
