// Argon2 version 0x13 (RFC 9106): Argon2d, Argon2i and Argon2id, any number
// of lanes, computed one lane after another (the result does not depend on
// the order within a slice, section 3.4).
#include <cstring>
#include <limits>
#include <new>

#include "vault.hpp"

namespace vault {
namespace {

constexpr uint32_t kVersion = 0x13;
constexpr uint32_t kSyncPoints = 4;  // slices per pass (SL)
constexpr size_t kWords = 128;       // 64-bit words in a 1024-byte block

struct Block {
  uint64_t v[kWords];
};

inline void store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

inline uint64_t load64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

inline uint64_t rotr(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// Section 3.6: BLAKE2b's G with each addition a + b replaced by
// a + b + 2 * trunc(a) * trunc(b), where trunc takes the low 32 bits.
inline uint64_t fmix(uint64_t a, uint64_t b) {
  return a + b + 2 * (a & 0xffffffff) * (b & 0xffffffff);
}

inline void gb(uint64_t& a, uint64_t& b, uint64_t& c, uint64_t& d) {
  a = fmix(a, b);
  d = rotr(d ^ a, 32);
  c = fmix(c, d);
  b = rotr(b ^ c, 24);
  a = fmix(a, b);
  d = rotr(d ^ a, 16);
  c = fmix(c, d);
  b = rotr(b ^ c, 63);
}

// The permutation P on sixteen 64-bit words (one BLAKE2b round without
// message words).
inline void permute(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3, uint64_t& v4, uint64_t& v5,
                    uint64_t& v6, uint64_t& v7, uint64_t& v8, uint64_t& v9, uint64_t& v10, uint64_t& v11,
                    uint64_t& v12, uint64_t& v13, uint64_t& v14, uint64_t& v15) {
  gb(v0, v4, v8, v12);
  gb(v1, v5, v9, v13);
  gb(v2, v6, v10, v14);
  gb(v3, v7, v11, v15);
  gb(v0, v5, v10, v15);
  gb(v1, v6, v11, v12);
  gb(v2, v7, v8, v13);
  gb(v3, v4, v9, v14);
}

// Section 3.5, the compression function G(X, Y): R = X xor Y is viewed as an
// 8x8 matrix of 16-byte registers; P is applied to each row, then to each
// column, and the result is xored with R. With `accumulate` the output is
// also xored into the old contents of `out` (passes after the first in
// version 0x13). `out` may be the same block as `x` or `y`.
void compress(const Block& x, const Block& y, Block& out, bool accumulate) {
  Block r, q;
  for (size_t i = 0; i < kWords; ++i) q.v[i] = r.v[i] = x.v[i] ^ y.v[i];
  for (size_t i = 0; i < 8; ++i) {  // rows: registers 8i..8i+7 = words 16i..16i+15
    uint64_t* w = q.v + 16 * i;
    permute(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12], w[13],
            w[14], w[15]);
  }
  for (size_t i = 0; i < 8; ++i) {  // columns: registers i, i+8, ..., i+56
    uint64_t* w = q.v + 2 * i;
    permute(w[0], w[1], w[16], w[17], w[32], w[33], w[48], w[49], w[64], w[65], w[80], w[81], w[96],
            w[97], w[112], w[113]);
  }
  if (accumulate) {
    for (size_t i = 0; i < kWords; ++i) out.v[i] ^= q.v[i] ^ r.v[i];
  } else {
    for (size_t i = 0; i < kWords; ++i) out.v[i] = q.v[i] ^ r.v[i];
  }
}

struct Instance {
  Block* mem;
  uint32_t lanes;
  uint32_t lane_len;  // q: columns per lane
  uint32_t seg_len;   // q / SL
  uint32_t passes;
  uint32_t blocks;    // m'
  Argon2Type type;
};

// Section 3.4.1.2: for data-independent addressing, the next 128 reference
// values are G(0, G(0, Z)) where Z holds pass, lane, slice, m', t, type and
// a counter that starts at 1.
void next_addresses(Block& addr, Block& input, const Block& zero) {
  ++input.v[6];
  compress(zero, input, addr, false);
  compress(zero, addr, addr, false);
}

// Section 3.4.2: maps J1 onto the reference set W of the block at index `i`
// of its segment and returns the column in the reference lane.
uint32_t reference_column(const Instance& in, uint32_t pass, uint32_t slice, uint32_t i, bool same_lane,
                          uint32_t j1) {
  uint64_t area;  // |W|
  if (pass == 0) {
    if (slice == 0) {
      area = i - 1;  // everything so far in this lane but the previous block
    } else if (same_lane) {
      area = uint64_t(slice) * in.seg_len + i - 1;
    } else {
      area = uint64_t(slice) * in.seg_len - (i == 0 ? 1 : 0);
    }
  } else {
    if (same_lane) {
      area = uint64_t(in.lane_len) - in.seg_len + i - 1;
    } else {
      area = uint64_t(in.lane_len) - in.seg_len - (i == 0 ? 1 : 0);
    }
  }
  uint64_t x = (uint64_t(j1) * j1) >> 32;
  uint64_t y = (area * x) >> 32;
  uint64_t rel = area - 1 - y;
  uint64_t start = 0;
  if (pass != 0 && slice != kSyncPoints - 1) start = uint64_t(slice + 1) * in.seg_len;
  return uint32_t((start + rel) % in.lane_len);
}

void fill_segment(const Instance& in, uint32_t pass, uint32_t lane, uint32_t slice) {
  const bool independent =
      in.type == Argon2Type::i || (in.type == Argon2Type::id && pass == 0 && slice < kSyncPoints / 2);
  Block zero{}, input{}, addr{};
  if (independent) {
    input.v[0] = pass;
    input.v[1] = lane;
    input.v[2] = slice;
    input.v[3] = in.blocks;
    input.v[4] = in.passes;
    input.v[5] = uint64_t(in.type);
  }
  // The first two blocks of each lane were made from H0 (section 3.2, steps 5-6).
  uint32_t first = (pass == 0 && slice == 0) ? 2 : 0;
  if (independent && first != 0) next_addresses(addr, input, zero);
  Block* lane_mem = in.mem + size_t(lane) * in.lane_len;
  for (uint32_t i = first; i < in.seg_len; ++i) {
    uint32_t col = slice * in.seg_len + i;
    uint32_t prev = col == 0 ? in.lane_len - 1 : col - 1;
    uint64_t rand;
    if (independent) {
      if (i % kWords == 0) next_addresses(addr, input, zero);
      rand = addr.v[i % kWords];
    } else {
      rand = lane_mem[prev].v[0];
    }
    uint32_t ref_lane = uint32_t((rand >> 32) % in.lanes);
    if (pass == 0 && slice == 0) ref_lane = lane;
    uint32_t ref_col = reference_column(in, pass, slice, i, ref_lane == lane, uint32_t(rand));
    const Block& ref = in.mem[size_t(ref_lane) * in.lane_len + ref_col];
    compress(lane_mem[prev], ref, lane_mem[col], pass != 0);
  }
  wipe(&addr, sizeof addr);
  wipe(&input, sizeof input);
}

// The compression function keeps R and Q on the stack, where the last ones
// would outlive the call; overwriting a generous stretch of the stack below
// the caller's frame afterwards clears them (the working memory itself is
// wiped separately).
[[gnu::noinline]] void scrub_stack() {
  uint8_t area[16384];
  wipe(area, sizeof area);
}

void append32(Blake2b& h, uint32_t v) {
  uint8_t b[4];
  store32(b, v);
  h.update(ByteView(b, 4));
}

constexpr uint64_t kMaxLen = 0xffffffffu;

}  // namespace

void argon2_hprime(std::span<uint8_t> out, ByteView in) {
  uint8_t len[4];
  store32(len, uint32_t(out.size()));
  if (out.size() <= 64) {
    Blake2b h(out.size());
    h.update(ByteView(len, 4));
    h.update(in);
    h.final(out.data());
    return;
  }
  // Section 3.3: r = ceil(T/32) - 2 blocks of 64 bytes, keeping the first 32
  // bytes of each, then a final hash of the remaining T - 32r bytes.
  size_t r = (out.size() + 31) / 32 - 2;
  uint8_t v[64];
  {
    Blake2b h(64);
    h.update(ByteView(len, 4));
    h.update(in);
    h.final(v);
  }
  std::memcpy(out.data(), v, 32);
  for (size_t i = 1; i < r; ++i) {
    blake2b(v, 64, ByteView(v, 64));
    std::memcpy(out.data() + 32 * i, v, 32);
  }
  blake2b(out.data() + 32 * r, out.size() - 32 * r, ByteView(v, 64));
  wipe(v, sizeof v);
}

std::string argon2(const Argon2Params& a, std::span<uint8_t> out) {
  if (out.size() < 4) return "output is too short";
  if (out.size() > kMaxLen) return "output is too long";
  if (a.password.size() > kMaxLen) return "password is too long";
  if (a.salt.size() < 8) return "salt is too short";
  if (a.salt.size() > kMaxLen) return "salt is too long";
  if (a.secret.size() > kMaxLen) return "secret is too long";
  if (a.ad.size() > kMaxLen) return "associated data is too long";
  if (a.t < 1) return "time cost is too small";
  if (a.p < 1) return "too few lanes";
  if (a.p > 0xffffff) return "too many lanes";
  if (uint64_t(a.m_kib) < 8 * uint64_t(a.p)) return "memory cost is too small";
  if (uint32_t(a.type) > 2) return "unknown Argon2 variant";

  // Section 3.2 step 1: H0 over the parameters and inputs.
  uint8_t h0[72];
  {
    Blake2b h(64);
    append32(h, a.p);
    append32(h, uint32_t(out.size()));
    append32(h, a.m_kib);
    append32(h, a.t);
    append32(h, kVersion);
    append32(h, uint32_t(a.type));
    append32(h, uint32_t(a.password.size()));
    h.update(a.password);
    append32(h, uint32_t(a.salt.size()));
    h.update(a.salt);
    append32(h, uint32_t(a.secret.size()));
    h.update(a.secret);
    append32(h, uint32_t(a.ad.size()));
    h.update(a.ad);
    h.final(h0);
  }

  // Step 2: m' = 4p * floor(m / 4p) blocks, q = m'/p columns per lane.
  Instance in;
  in.lanes = a.p;
  in.lane_len = (a.m_kib / (kSyncPoints * a.p)) * kSyncPoints;
  in.seg_len = in.lane_len / kSyncPoints;
  in.blocks = in.lane_len * a.p;
  in.passes = a.t;
  in.type = a.type;
  if (uint64_t(in.blocks) * sizeof(Block) > std::numeric_limits<size_t>::max() / 2) {
    wipe(h0, sizeof h0);
    return std::string(msg::kOutOfMemory);
  }
  in.mem = new (std::nothrow) Block[in.blocks];
  if (!in.mem) {
    wipe(h0, sizeof h0);
    return std::string(msg::kOutOfMemory);
  }

  // Steps 3-4: the first two columns of each lane from H'(H0 || j || i).
  uint8_t block_bytes[1024];
  for (uint32_t lane = 0; lane < a.p; ++lane) {
    for (uint32_t j = 0; j < 2; ++j) {
      store32(h0 + 64, j);
      store32(h0 + 68, lane);
      argon2_hprime(std::span<uint8_t>(block_bytes, 1024), ByteView(h0, 72));
      Block& b = in.mem[size_t(lane) * in.lane_len + j];
      for (size_t w = 0; w < kWords; ++w) b.v[w] = load64(block_bytes + 8 * w);
    }
  }
  wipe(h0, sizeof h0);

  // Steps 5-6: every pass, slice by slice, each lane's segment.
  for (uint32_t pass = 0; pass < a.t; ++pass)
    for (uint32_t slice = 0; slice < kSyncPoints; ++slice)
      for (uint32_t lane = 0; lane < a.p; ++lane) fill_segment(in, pass, lane, slice);

  // Step 7: C = xor of the last column, tag = H'^T(C).
  Block c = in.mem[in.lane_len - 1];
  for (uint32_t lane = 1; lane < a.p; ++lane) {
    const Block& last = in.mem[size_t(lane) * in.lane_len + in.lane_len - 1];
    for (size_t w = 0; w < kWords; ++w) c.v[w] ^= last.v[w];
  }
  for (size_t w = 0; w < kWords; ++w)
    for (int k = 0; k < 8; ++k) block_bytes[8 * w + k] = uint8_t(c.v[w] >> (8 * k));
  argon2_hprime(out, ByteView(block_bytes, 1024));

  wipe(block_bytes, sizeof block_bytes);
  wipe(&c, sizeof c);
  wipe(in.mem, size_t(in.blocks) * sizeof(Block));
  delete[] in.mem;
  scrub_stack();
  return {};
}

}  // namespace vault
