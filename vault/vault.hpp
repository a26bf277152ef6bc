// The sealing module: passphrase-sealed plan files.
//
// A sealed file is three lines of UTF-8 text, each ended by a line feed:
//
//   MOVARA-1
//   {"kdf":"argon2id","m":65536,"t":3,"p":1,"salt":"<16 bytes>","nonce":"<12 bytes>"}
//   <Base64 of the AES-256-GCM ciphertext followed by its 16-byte tag>
//
// The key is Argon2id (RFC 9106, version 0x13) of the passphrase's UTF-8 bytes
// with the header's salt and costs, 32 bytes long; encryption is AES-256-GCM
// (NIST SP 800-38D) with the header's nonce and no associated data.
//
// Stretching is slow on purpose (64 MiB, three passes), so a `KeyCache` keeps
// the last 16 keys stretched. The cache is an object its caller owns: one per
// engine instance of the sealing lane, one per `tenrow` process. It is touched
// by one thread at a time and needs no lock.
//
// Every failure is a value carrying one of the messages below; nothing throws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vault_crypto.hpp"

namespace vault {

inline constexpr std::string_view kFormatTag = "MOVARA-1";

// Costs written into new files: 64 MiB of memory, three passes, one lane.
inline constexpr uint32_t kSealMemoryKib = 65536;
inline constexpr uint32_t kSealPasses = 3;

// What a file may ask for. The upper limits cap the memory (1 GiB) and time a
// file from elsewhere can make the program spend.
inline constexpr uint32_t kMinMemoryKib = 8192;
inline constexpr uint32_t kMaxMemoryKib = 1048576;
inline constexpr uint32_t kMinPasses = 1;
inline constexpr uint32_t kMaxPasses = 10;

inline constexpr size_t kMinPassphraseChars = 8;
inline constexpr size_t kSaltSize = 16;
inline constexpr size_t kNonceSize = 12;
inline constexpr size_t kKeySize = 32;
inline constexpr size_t kCacheEntries = 16;

// The module's messages, shown to the person word for word.
namespace msg {
inline constexpr std::string_view kShortPassphrase = "Use a passphrase of at least 8 characters.";
inline constexpr std::string_view kBadSaltOrNonce = "Internal error: bad salt or nonce length.";
inline constexpr std::string_view kNotSealed = "This isn't an encrypted plan file.";
inline constexpr std::string_view kHeaderDamaged = "The file's header is damaged.";
inline constexpr std::string_view kNewerVersion = "This file was made by a newer version of the app.";
inline constexpr std::string_view kBadCharacter = "The file is damaged (bad character).";
inline constexpr std::string_view kBadLength = "The file is damaged (bad length).";
inline constexpr std::string_view kUnusualSettings = "The file asks for unusual key settings; refusing it.";
inline constexpr std::string_view kSaltTooShort = "salt is too short";
inline constexpr std::string_view kWrongPassphrase =
    "That passphrase doesn't open this file (or the file was changed).";
// The working memory for the key stretching could not be had.
inline constexpr std::string_view kOutOfMemory =
    "There isn't enough memory to stretch the passphrase; close other programs and try again.";
}  // namespace msg

using Key = std::array<uint8_t, kKeySize>;

// The last 16 keys stretched, oldest first, each under its lookup digest:
// SHA-256 of passphrase || 0x00 || salt || LE32(m) || LE32(t). Keys are wiped
// when dropped, forgotten or when the cache is destroyed.
class KeyCache {
 public:
  KeyCache() = default;
  ~KeyCache();
  KeyCache(const KeyCache&) = delete;
  KeyCache& operator=(const KeyCache&) = delete;

  // Empties the cache (vault_forget).
  void clear();
  size_t size() const { return count_; }
  // How many times this cache has run Argon2 (a hit runs nothing).
  uint64_t stretches() const { return stretches_; }

 private:
  friend std::string derive_cached(KeyCache&, std::string_view, ByteView, uint32_t, uint32_t, Key&);
  struct Entry {
    std::array<uint8_t, 32> digest;
    Key key;
  };
  std::array<Entry, kCacheEntries> entries_{};
  size_t count_ = 0;
  uint64_t stretches_ = 0;
};

// Stretches `pass` with `salt` and costs `m` (KiB) and `t` through the cache.
// Returns an empty text and fills `key`, or returns the message: the costs are
// checked against the limits before any memory is taken, and Argon2's own
// parameter errors ("salt is too short") come back as they are.
std::string derive_cached(KeyCache& cache, std::string_view pass, ByteView salt, uint32_t m, uint32_t t,
                          Key& key);

// Base64 with the standard alphabet and `=` padding, no line breaks
// (RFC 4648 section 4).
std::string b64(ByteView bytes);

// Decodes Base64 leniently: tab, line feed, form feed, carriage return and
// space are skipped anywhere; the remaining characters must number a multiple
// of four ("bad length"); `=` counts as zero bits and a group with one `=`
// gives two bytes, with two or more one byte ("bad character" for anything
// outside the alphabet). Returns an empty text on success, else the message.
std::string unb64(std::string_view text, Bytes& out);

// The header line.
struct Header {
  std::string kdf;
  uint32_t m = 0;
  uint32_t t = 0;
  uint32_t p = 0;
  std::string salt;   // Base64
  std::string nonce;  // Base64
};

// Compact JSON, keys in the order kdf, m, t, p, salt, nonce, no white space.
std::string write_header(const Header& h);

// Reads a JSON object with the six keys (unknown keys ignored; missing or
// repeated ones, wrong types, numbers outside 0..2^32-1 and anything after
// the object refused) or a JSON array of the six values in that order.
// False when the line is not such a header.
bool read_header(std::string_view line, Header& h);

// Unicode scalar values in UTF-8 text; each invalid sequence counts as one
// (the U+FFFD it would be read as).
size_t count_chars(std::string_view utf8);

// The text with each invalid UTF-8 sequence replaced by U+FFFD (maximal
// subparts, as the WHATWG and Unicode decoders do).
std::string to_valid_utf8(std::string_view bytes);

// The outcome of sealing or opening: `text` (the sealed file or the opened
// plaintext) when `ok`, else `error`.
struct Result {
  bool ok = false;
  std::string text;
  std::string error;
};

struct Costs {
  uint32_t m = kSealMemoryKib;
  uint32_t t = kSealPasses;
};

// Seals `plain` under `pass` with the given 16-byte salt and 12-byte nonce.
// `costs` other than the defaults are for tests and fuzz seeds.
Result seal(KeyCache& cache, std::string_view plain, std::string_view pass, ByteView salt, ByteView nonce,
            Costs costs = {});

// Opens the whole text of a sealed file. Any passphrase is tried, the empty
// one included. Nothing of a failed open is returned.
Result open(KeyCache& cache, std::string_view file, std::string_view pass);

// The three engine operations of the sealing lane, answering JSON texts with
// keys in alphabetical order:
//   vault_seal   {"file":"...","ok":true}  or {"error":"...","ok":false}
//   vault_open   {"ok":true,"plain":"..."} or {"error":"...","ok":false}
//   vault_forget {"ok":true}
std::string vault_seal(KeyCache& cache, std::string_view plain, std::string_view pass, ByteView salt,
                       ByteView nonce);
std::string vault_open(KeyCache& cache, std::string_view file, std::string_view pass);
std::string vault_forget(KeyCache& cache);

}  // namespace vault
