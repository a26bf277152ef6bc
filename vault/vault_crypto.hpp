// The cryptographic primitives of the sealing module, written in portable C++
// so that the native build and the WebAssembly image give the same bytes:
//
//   SHA-256          FIPS 180-4
//   BLAKE2b          RFC 7693
//   Argon2 (d, i, id), version 0x13   RFC 9106
//   AES-256-GCM      FIPS 197 and NIST SP 800-38D
//
// None of these allocate except Argon2, whose working memory is requested
// without throwing; a failed request is reported as an error value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vault {

using ByteView = std::span<const uint8_t>;
using Bytes = std::vector<uint8_t>;

// Overwrites `n` bytes at `p` with zeros in a way the compiler may not drop
// as a dead store (used for keys, passphrase copies and Argon2 memory).
void wipe(void* p, size_t n);
inline void wipe(Bytes& b) { wipe(b.data(), b.size()); }
template <size_t N>
void wipe(std::array<uint8_t, N>& a) { wipe(a.data(), N); }

// Compares two byte ranges of equal length in time independent of their
// contents. False when the lengths differ.
bool equal_ct(ByteView a, ByteView b);

// ---------------------------------------------------------------------------
// SHA-256 (FIPS 180-4)

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(ByteView data);
  std::array<uint8_t, 32> final();

 private:
  void block(const uint8_t* p);
  uint32_t h_[8];
  uint8_t buf_[64];
  size_t fill_ = 0;
  uint64_t total_ = 0;  // bytes hashed
};

std::array<uint8_t, 32> sha256(ByteView data);

// ---------------------------------------------------------------------------
// BLAKE2b (RFC 7693): digests of 1 to 64 bytes, optional key of up to 64 bytes.

class Blake2b {
 public:
  // `out_len` 1..64, key at most 64 bytes (both checked by the caller).
  explicit Blake2b(size_t out_len, ByteView key = {});
  ~Blake2b();
  Blake2b(const Blake2b&) = delete;
  Blake2b& operator=(const Blake2b&) = delete;
  void update(ByteView data);
  // Writes `out_len` bytes.
  void final(uint8_t* out);

 private:
  void compress(const uint8_t* block, bool last);
  uint64_t h_[8];
  uint64_t t_[2] = {0, 0};  // byte counter, 128 bits
  uint8_t buf_[128];
  size_t fill_ = 0;
  size_t out_len_;
};

void blake2b(uint8_t* out, size_t out_len, ByteView data, ByteView key = {});

// ---------------------------------------------------------------------------
// Argon2 (RFC 9106), version 0x13.

enum class Argon2Type : uint32_t { d = 0, i = 1, id = 2 };

struct Argon2Params {
  Argon2Type type = Argon2Type::id;
  uint32_t m_kib = 0;  // memory cost in KiB (1 KiB blocks)
  uint32_t t = 0;      // passes
  uint32_t p = 1;      // lanes
  ByteView password;
  ByteView salt;
  ByteView secret;     // optional key K
  ByteView ad;         // optional associated data X
};

// Fills `out` (4 bytes or more) with the tag. Returns an empty text on success,
// else the parameter or memory error ("salt is too short", ...). The working
// memory is wiped and released before returning.
std::string argon2(const Argon2Params& params, std::span<uint8_t> out);

// The variable-length hash H' of RFC 9106 section 3.3.
void argon2_hprime(std::span<uint8_t> out, ByteView in);

// ---------------------------------------------------------------------------
// AES-256 (FIPS 197) and GCM (NIST SP 800-38D).
//
// The S-box is read by scanning the whole table with masks and GHASH
// multiplies bit by bit with masks, so neither leaks the key or data through
// memory access patterns or branches.

class Aes256 {
 public:
  explicit Aes256(const uint8_t key[32]);
  ~Aes256();
  Aes256(const Aes256&) = delete;
  Aes256& operator=(const Aes256&) = delete;
  void encrypt_block(const uint8_t in[16], uint8_t out[16]) const;

 private:
  uint8_t rk_[15][16];  // round keys
};

inline constexpr size_t kGcmTagSize = 16;

// Encrypts `plain` and returns ciphertext followed by the 16-byte tag.
// Any IV length of one byte or more is accepted (12 bytes is the fast path of
// SP 800-38D section 7.1).
Bytes gcm_seal(const uint8_t key[32], ByteView iv, ByteView aad, ByteView plain);

// Verifies and decrypts ciphertext-plus-tag. On a bad tag (or input shorter
// than the tag) returns false and leaves `plain` empty: nothing of a failed
// decryption is returned.
bool gcm_open(const uint8_t key[32], ByteView iv, ByteView aad, ByteView sealed, Bytes& plain);

}  // namespace vault
