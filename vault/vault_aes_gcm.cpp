// AES-256 (FIPS 197) and the Galois/Counter Mode (NIST SP 800-38D).
//
// Both are written to run in time independent of key and data: the S-box is
// read by touching every entry of the table and keeping the wanted one with a
// mask, and the GF(2^128) multiplication of GHASH (SP 800-38D, algorithm 1)
// selects with masks instead of branching on bits.
#include <cstring>

#include "vault_crypto.hpp"

namespace vault {
namespace {

// ---------------------------------------------------------------------------
// The S-box (FIPS 197 section 5.1.1): the multiplicative inverse in GF(2^8)
// modulo x^8 + x^4 + x^3 + x + 1, followed by the affine transformation.
// Built at compile time from that definition and packed eight entries to a
// 64-bit word for the masked scan.

constexpr uint8_t gf_mul(uint8_t a, uint8_t b) {
  uint8_t p = 0;
  for (int i = 0; i < 8; ++i) {
    if (b & 1) p ^= a;
    bool hi = a & 0x80;
    a = uint8_t(a << 1);
    if (hi) a ^= 0x1b;
    b >>= 1;
  }
  return p;
}

constexpr uint8_t gf_inv(uint8_t a) {
  if (a == 0) return 0;
  // a^254 = a^-1 in GF(2^8).
  uint8_t r = 1, base = a;
  for (int e = 254; e; e >>= 1) {
    if (e & 1) r = gf_mul(r, base);
    base = gf_mul(base, base);
  }
  return r;
}

constexpr uint8_t rotl8(uint8_t x, int n) { return uint8_t((x << n) | (x >> (8 - n))); }

struct SboxTable {
  uint64_t packed[32] = {};
  constexpr SboxTable() {
    for (int x = 0; x < 256; ++x) {
      uint8_t b = gf_inv(uint8_t(x));
      uint8_t s = uint8_t(b ^ rotl8(b, 1) ^ rotl8(b, 2) ^ rotl8(b, 3) ^ rotl8(b, 4) ^ 0x63);
      packed[x >> 3] |= uint64_t(s) << (8 * (x & 7));
    }
  }
};

constexpr SboxTable kSbox{};
static_assert((kSbox.packed[0] & 0xff) == 0x63, "S-box(00) is 63 (FIPS 197 figure 7)");
static_assert(((kSbox.packed[0x53 >> 3] >> (8 * (0x53 & 7))) & 0xff) == 0xed, "S-box(53) is ed");

inline uint8_t sbox(uint8_t x) {
  uint64_t row = 0;
  const uint64_t want = x >> 3;
  for (uint64_t k = 0; k < 32; ++k) {
    uint64_t d = k ^ want;
    uint64_t mask = ((d | (0 - d)) >> 63) - 1;  // all ones when k == want
    row |= kSbox.packed[k] & mask;
  }
  return uint8_t(row >> (8 * (x & 7)));
}

inline uint8_t xtime(uint8_t b) { return uint8_t((b << 1) ^ (0x1b & (0 - (b >> 7)))); }

// ---------------------------------------------------------------------------
// GHASH over 128-bit blocks held as two big-endian 64-bit halves.

struct U128 {
  uint64_t hi = 0, lo = 0;
};

inline uint64_t load_be64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
}

inline void store_be64(uint8_t* p, uint64_t v) {
  for (int i = 7; i >= 0; --i, v >>= 8) p[i] = uint8_t(v);
}

// SP 800-38D section 6.3, algorithm 1: X * Y in GF(2^128), bit 0 being the
// most significant bit of the first byte; R = 11100001 || 0^120.
U128 gf128_mul(U128 x, U128 y) {
  U128 z, v = y;
  for (int i = 0; i < 128; ++i) {
    uint64_t word = i < 64 ? x.hi : x.lo;
    uint64_t bit = (word >> (63 - (i & 63))) & 1;
    uint64_t take = 0 - bit;
    z.hi ^= v.hi & take;
    z.lo ^= v.lo & take;
    uint64_t carry = 0 - (v.lo & 1);
    v.lo = (v.lo >> 1) | (v.hi << 63);
    v.hi = (v.hi >> 1) ^ (0xe100000000000000ull & carry);
  }
  return z;
}

class Ghash {
 public:
  explicit Ghash(const uint8_t h[16]) : h_{load_be64(h), load_be64(h + 8)} {}
  ~Ghash() {
    wipe(&h_, sizeof h_);
    wipe(&y_, sizeof y_);
  }
  // Absorbs `data`, padded with zeros to a whole number of blocks.
  void update_padded(ByteView data) {
    size_t n = data.size();
    const uint8_t* p = data.data();
    for (; n >= 16; n -= 16, p += 16) block(p);
    if (n) {
      uint8_t last[16] = {};
      std::memcpy(last, p, n);
      block(last);
    }
  }
  void lengths(uint64_t a_bytes, uint64_t c_bytes) {
    uint8_t b[16];
    store_be64(b, a_bytes * 8);
    store_be64(b + 8, c_bytes * 8);
    block(b);
  }
  void result(uint8_t out[16]) const {
    store_be64(out, y_.hi);
    store_be64(out + 8, y_.lo);
  }

 private:
  void block(const uint8_t* p) {
    y_.hi ^= load_be64(p);
    y_.lo ^= load_be64(p + 8);
    y_ = gf128_mul(y_, h_);
  }
  U128 h_, y_;
};

// inc32 (section 6.2): the last 32 bits of the counter block, modulo 2^32.
inline void inc32(uint8_t cb[16]) {
  for (int i = 15; i >= 12; --i)
    if (++cb[i] != 0) break;
}

// GCTR (section 6.5) from the counter block `icb`.
void gctr(const Aes256& aes, const uint8_t icb[16], const uint8_t* in, size_t n, uint8_t* out) {
  uint8_t cb[16], ks[16];
  std::memcpy(cb, icb, 16);
  for (size_t off = 0; off < n; off += 16) {
    aes.encrypt_block(cb, ks);
    size_t take = n - off < 16 ? n - off : 16;
    for (size_t k = 0; k < take; ++k) out[off + k] = in[off + k] ^ ks[k];
    inc32(cb);
  }
  wipe(ks, sizeof ks);
  wipe(cb, sizeof cb);
}

// Section 7.1 steps 1-2: H = E_K(0^128), and the pre-counter block J0.
void prepare(const Aes256& aes, ByteView iv, uint8_t h[16], uint8_t j0[16]) {
  uint8_t zero[16] = {};
  aes.encrypt_block(zero, h);
  if (iv.size() == 12) {
    std::memcpy(j0, iv.data(), 12);
    j0[12] = j0[13] = j0[14] = 0;
    j0[15] = 1;
  } else {
    Ghash g(h);
    g.update_padded(iv);
    g.lengths(0, iv.size());  // 0^64 || [len(IV)]_64
    g.result(j0);
  }
}

// Section 7.1 steps 5-6: S = GHASH(A || pad || C || pad || lengths), T = GCTR(J0, S).
void tag(const Aes256& aes, const uint8_t h[16], const uint8_t j0[16], ByteView aad, ByteView cipher,
         uint8_t out[16]) {
  Ghash g(h);
  g.update_padded(aad);
  g.update_padded(cipher);
  g.lengths(aad.size(), cipher.size());
  uint8_t s[16];
  g.result(s);
  gctr(aes, j0, s, 16, out);
  wipe(s, sizeof s);
}

// Section 5.2.1.1: at most 2^39 - 256 bits of plaintext.
constexpr uint64_t kMaxPlain = (uint64_t(1) << 36) - 32;
// Whether n bytes are more than GCM may encrypt under one key and IV. Taken
// as a 64-bit count: a 32-bit size_t (the engine image) never reaches the
// limit, which the comparison would otherwise be flagged for.
constexpr bool over_gcm_limit(uint64_t n) { return n > kMaxPlain; }

}  // namespace

// ---------------------------------------------------------------------------
// AES-256 (FIPS 197): Nk = 8, Nr = 14.

Aes256::Aes256(const uint8_t key[32]) {
  // Section 5.2, key expansion into 60 words.
  uint8_t w[60][4];
  std::memcpy(w, key, 32);
  uint8_t rcon = 1;
  for (int i = 8; i < 60; ++i) {
    uint8_t t[4] = {w[i - 1][0], w[i - 1][1], w[i - 1][2], w[i - 1][3]};
    if (i % 8 == 0) {
      uint8_t first = t[0];  // RotWord, SubWord, xor Rcon
      t[0] = uint8_t(sbox(t[1]) ^ rcon);
      t[1] = sbox(t[2]);
      t[2] = sbox(t[3]);
      t[3] = sbox(first);
      rcon = xtime(rcon);
    } else if (i % 8 == 4) {
      for (auto& b : t) b = sbox(b);
    }
    for (int k = 0; k < 4; ++k) w[i][k] = w[i - 8][k] ^ t[k];
  }
  std::memcpy(rk_, w, sizeof rk_);
  wipe(w, sizeof w);
}

Aes256::~Aes256() { wipe(rk_, sizeof rk_); }

void Aes256::encrypt_block(const uint8_t in[16], uint8_t out[16]) const {
  // The state is column-major: s[r + 4c] is row r of column c (section 3.4).
  uint8_t s[16];
  for (int i = 0; i < 16; ++i) s[i] = in[i] ^ rk_[0][i];
  for (int round = 1; round <= 14; ++round) {
    uint8_t t[16];
    // SubBytes and ShiftRows: row r moves r columns to the left.
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) t[r + 4 * c] = sbox(s[r + 4 * ((c + r) & 3)]);
    if (round != 14) {
      // MixColumns (section 5.1.3).
      for (int c = 0; c < 4; ++c) {
        uint8_t* col = t + 4 * c;
        uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        uint8_t all = a0 ^ a1 ^ a2 ^ a3;
        col[0] = uint8_t(a0 ^ all ^ xtime(uint8_t(a0 ^ a1)));
        col[1] = uint8_t(a1 ^ all ^ xtime(uint8_t(a1 ^ a2)));
        col[2] = uint8_t(a2 ^ all ^ xtime(uint8_t(a2 ^ a3)));
        col[3] = uint8_t(a3 ^ all ^ xtime(uint8_t(a3 ^ a0)));
      }
    }
    for (int i = 0; i < 16; ++i) s[i] = t[i] ^ rk_[round][i];
    wipe(t, sizeof t);
  }
  std::memcpy(out, s, 16);
  wipe(s, sizeof s);
}

// ---------------------------------------------------------------------------
// GCM (SP 800-38D section 7).

Bytes gcm_seal(const uint8_t key[32], ByteView iv, ByteView aad, ByteView plain) {
  if (iv.empty() || over_gcm_limit(plain.size())) return {};
  Aes256 aes(key);
  uint8_t h[16], j0[16], icb[16];
  prepare(aes, iv, h, j0);
  Bytes out(plain.size() + kGcmTagSize);
  std::memcpy(icb, j0, 16);
  inc32(icb);
  gctr(aes, icb, plain.data(), plain.size(), out.data());
  tag(aes, h, j0, aad, ByteView(out.data(), plain.size()), out.data() + plain.size());
  wipe(h, sizeof h);
  wipe(j0, sizeof j0);
  return out;
}

bool gcm_open(const uint8_t key[32], ByteView iv, ByteView aad, ByteView sealed, Bytes& plain) {
  plain.clear();
  if (iv.empty() || sealed.size() < kGcmTagSize || over_gcm_limit(sealed.size() - kGcmTagSize)) return false;
  ByteView cipher = sealed.first(sealed.size() - kGcmTagSize);
  ByteView given = sealed.last(kGcmTagSize);
  Aes256 aes(key);
  uint8_t h[16], j0[16], expect[16];
  prepare(aes, iv, h, j0);
  // Section 7.2: the tag is checked before any plaintext is produced.
  tag(aes, h, j0, aad, cipher, expect);
  bool ok = equal_ct(ByteView(expect, 16), given);
  if (ok) {
    uint8_t icb[16];
    std::memcpy(icb, j0, 16);
    inc32(icb);
    plain.resize(cipher.size());
    gctr(aes, icb, cipher.data(), cipher.size(), plain.data());
  }
  wipe(h, sizeof h);
  wipe(j0, sizeof j0);
  wipe(expect, sizeof expect);
  return ok;
}

}  // namespace vault
