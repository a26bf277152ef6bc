// The sealing module's primitives against the published vectors (FIPS 180-4,
// RFC 7693, the GCM vectors of SP 800-38D's companion paper, RFC 9106 section
// 5) and, where the reference libraries are installed, against OpenSSL's
// libcrypto and libargon2 on random inputs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "vault_crypto.hpp"

#if TENROW_HAVE_REFERENCE_CRYPTO
#include <argon2.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#endif

namespace {

using vault::ByteView;
using vault::Bytes;

Bytes hex(std::string_view s) {
  Bytes out;
  for (size_t i = 0; i + 1 < s.size(); i += 2) out.push_back(uint8_t(std::stoi(std::string(s.substr(i, 2)), nullptr, 16)));
  return out;
}

std::string to_hex(ByteView b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (uint8_t c : b) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

ByteView text(std::string_view s) { return ByteView(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

Bytes random_bytes(std::mt19937_64& rng, size_t n) {
  Bytes b(n);
  for (auto& c : b) c = uint8_t(rng());
  return b;
}

// ---------------------------------------------------------------------------
// SHA-256

TEST(Sha256, FipsExamples) {
  struct Case {
    std::string in;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_hex(vault::sha256(text(c.in))), c.digest) << c.in.size();
}

TEST(Sha256, PiecewiseUpdatesMatchOneShot) {
  std::mt19937_64 rng(7);
  Bytes data = random_bytes(rng, 1000);
  auto whole = vault::sha256(data);
  for (size_t step : {1, 3, 63, 64, 65, 200}) {
    vault::Sha256 h;
    h.update(ByteView());  // an empty view, null pointer and all, adds nothing
    for (size_t i = 0; i < data.size(); i += step) h.update(ByteView(data).subspan(i, std::min(step, data.size() - i)));
    EXPECT_EQ(h.final(), whole) << step;
  }
}

// ---------------------------------------------------------------------------
// BLAKE2b

TEST(Blake2b, Rfc7693AndKeyedVectors) {
  uint8_t out[64];
  vault::blake2b(out, 64, text("abc"));  // RFC 7693 appendix A
  EXPECT_EQ(to_hex(ByteView(out, 64)),
            "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
            "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923");
  vault::blake2b(out, 64, text(""));
  EXPECT_EQ(to_hex(ByteView(out, 64)),
            "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419"
            "d25e1031afee585313896444934eb04b903a685b1448b755d56f701afe9be2ce");
  Bytes key(64);
  for (size_t i = 0; i < 64; ++i) key[i] = uint8_t(i);
  vault::blake2b(out, 64, {}, key);  // the BLAKE2 known-answer file, keyed, empty input
  EXPECT_EQ(to_hex(ByteView(out, 64)),
            "10ebb67700b1868efb4417987acf4690ae9d972fb7a590c2f02871799aaa4786"
            "b5e996e8f0f4eb981fc214b005f42d2ff4233499391653df7aefcbc13fc51568");
}

TEST(Blake2b, BlockBoundaries) {
  // A message of exactly one block must be compressed once, as the last block.
  std::mt19937_64 rng(11);
  for (size_t n : {127, 128, 129, 256}) {
    Bytes data = random_bytes(rng, n);
    uint8_t a[64], b[64];
    vault::blake2b(a, 64, data);
    vault::Blake2b h(64);
    for (uint8_t c : data) h.update(ByteView(&c, 1));
    h.final(b);
    EXPECT_EQ(to_hex(ByteView(a, 64)), to_hex(ByteView(b, 64))) << n;
  }
}

// ---------------------------------------------------------------------------
// Argon2 (RFC 9106 section 5: m = 32 KiB, t = 3, p = 4, 32-byte tag, password
// 32 x 0x01, salt 16 x 0x02, secret 8 x 0x03, associated data 12 x 0x04)

TEST(Argon2, Rfc9106Vectors) {
  struct Case {
    vault::Argon2Type type;
    const char* tag;
  };
  const Case cases[] = {
      {vault::Argon2Type::d, "512b391b6f1162975371d30919734294f868e3be3984f3c1a13a4db9fabe4acb"},
      {vault::Argon2Type::i, "c814d9d1dc7f37aa13f0d77f2494bda1c8de6b016dd388d29952a4c4672b6ce8"},
      {vault::Argon2Type::id, "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659"},
  };
  Bytes pwd(32, 1), salt(16, 2), secret(8, 3), ad(12, 4);
  for (const auto& c : cases) {
    vault::Argon2Params a;
    a.type = c.type;
    a.m_kib = 32;
    a.t = 3;
    a.p = 4;
    a.password = pwd;
    a.salt = salt;
    a.secret = secret;
    a.ad = ad;
    uint8_t tag[32];
    ASSERT_EQ(vault::argon2(a, tag), "");
    EXPECT_EQ(to_hex(ByteView(tag, 32)), c.tag) << int(c.type);
  }
}

TEST(Argon2, ParameterErrors) {
  Bytes salt(16, 2), short_salt(7, 2);
  struct Case {
    uint32_t m, t, p;
    ByteView salt;
    size_t out;
    const char* error;
  };
  const Case cases[] = {
      {64, 1, 1, short_salt, 32, "salt is too short"},
      {64, 1, 1, ByteView(), 32, "salt is too short"},
      {64, 0, 1, salt, 32, "time cost is too small"},
      {64, 1, 0, salt, 32, "too few lanes"},
      {15, 1, 2, salt, 32, "memory cost is too small"},
      {64, 1, 1, salt, 3, "output is too short"},
  };
  for (const auto& c : cases) {
    vault::Argon2Params a;
    a.m_kib = c.m;
    a.t = c.t;
    a.p = c.p;
    a.salt = c.salt;
    Bytes out(c.out);
    EXPECT_EQ(vault::argon2(a, out), c.error);
  }
}

// ---------------------------------------------------------------------------
// AES-256-GCM: test cases 13 to 18 of McGrew and Viega, "The Galois/Counter
// Mode of Operation", the vectors published with SP 800-38D.

TEST(AesGcm, PublishedVectors) {
  const char* k = "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308";
  const char* p =
      "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
      "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255";
  std::string p60 = std::string(p).substr(0, 120);
  const char* a = "feedfacedeadbeeffeedfacedeadbeefabaddad2";
  struct Case {
    std::string key, iv, aad, plain, cipher, tag;
  };
  const Case cases[] = {
      {std::string(64, '0'), std::string(24, '0'), "", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
      {std::string(64, '0'), std::string(24, '0'), "", std::string(32, '0'), "cea7403d4d606b6e074ec5d3baf39d18",
       "d0d1c8a799996bf0265b98b5d48ab919"},
      {k, "cafebabefacedbaddecaf888", "", p,
       "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
       "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad",
       "b094dac5d93471bdec1a502270e3cc6c"},
      {k, "cafebabefacedbaddecaf888", a, p60,
       "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
       "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662",
       "76fc6ece0f4e1768cddf8853bb2d551b"},
      {k, "cafebabefacedbad", a, p60,  // 64-bit IV
       "c3762df1ca787d32ae47c13bf19844cbaf1ae14d0b976afac52ff7d79bba9de0"
       "feb582d33934a4f0954cc2363bc73f7862ac430e64abe499f47c9b1f",
       "3a337dbf46a792c45e454913fe2ea8f2"},
      {k,  // 480-bit IV
       "9313225df88406e555909c5aff5269aa6a7a9538534f7da1e4c303d2a318a728"
       "c3c0c95156809539fcf0e2429a6b525416aedbf5a0de6a57a637b39b",
       a, p60,
       "5a8def2f0c9e53f1f75d7853659e2a20eeb2b22aafde6419a058ab4f6f746bf4"
       "0fc0c3b780f244452da3ebf1c5d82cdea2418997200ef82e44ae7e3f",
       "a44a8266ee1c8eb0c8b5d4cf5ae9f19a"},
  };
  for (const auto& c : cases) {
    Bytes key = hex(c.key), iv = hex(c.iv), aad = hex(c.aad), plain = hex(c.plain);
    Bytes sealed = vault::gcm_seal(key.data(), iv, aad, plain);
    EXPECT_EQ(to_hex(sealed), c.cipher + c.tag) << c.iv;
    Bytes back;
    ASSERT_TRUE(vault::gcm_open(key.data(), iv, aad, sealed, back)) << c.iv;
    EXPECT_EQ(back, plain);
  }
}

TEST(AesGcm, AnyChangeFailsAndYieldsNothing) {
  std::mt19937_64 rng(3);
  Bytes key = random_bytes(rng, 32), iv = random_bytes(rng, 12), plain = random_bytes(rng, 40);
  Bytes sealed = vault::gcm_seal(key.data(), iv, {}, plain);
  Bytes out = {1, 2, 3};
  for (size_t i = 0; i < sealed.size(); ++i) {
    Bytes bad = sealed;
    bad[i] ^= 0x01;
    EXPECT_FALSE(vault::gcm_open(key.data(), iv, {}, bad, out)) << i;
    EXPECT_TRUE(out.empty());
  }
  Bytes other_iv = iv;
  other_iv[11] ^= 0x80;
  EXPECT_FALSE(vault::gcm_open(key.data(), other_iv, {}, sealed, out));
  EXPECT_FALSE(vault::gcm_open(key.data(), iv, {}, ByteView(sealed).first(15), out));  // shorter than the tag
  EXPECT_TRUE(vault::gcm_open(key.data(), iv, {}, sealed, out));
  EXPECT_EQ(out, plain);
}

TEST(ConstantTimeEqual, Compares) {
  Bytes a = {1, 2, 3}, b = {1, 2, 3}, c = {1, 2, 4};
  EXPECT_TRUE(vault::equal_ct(a, b));
  EXPECT_FALSE(vault::equal_ct(a, c));
  EXPECT_FALSE(vault::equal_ct(a, ByteView(b).first(2)));
  EXPECT_TRUE(vault::equal_ct({}, {}));
}

#if TENROW_HAVE_REFERENCE_CRYPTO

// ---------------------------------------------------------------------------
// Random inputs against the reference libraries.

TEST(Reference, Sha256MatchesLibcrypto) {
  std::mt19937_64 rng(101);
  for (int n = 0; n < 300; ++n) {
    Bytes data = random_bytes(rng, size_t(n) * 7 % 1100);
    uint8_t want[32];
    SHA256(data.data(), data.size(), want);
    EXPECT_EQ(to_hex(vault::sha256(data)), to_hex(ByteView(want, 32))) << data.size();
  }
}

TEST(Reference, Blake2bMatchesLibcrypto) {
  std::mt19937_64 rng(102);
  for (int n = 0; n < 200; ++n) {
    Bytes data = random_bytes(rng, rng() % 700);
    uint8_t want[64], got[64];
    unsigned len = 0;
    EVP_Digest(data.data(), data.size(), want, &len, EVP_blake2b512(), nullptr);
    ASSERT_EQ(len, 64u);
    vault::blake2b(got, 64, data);
    EXPECT_EQ(to_hex(ByteView(got, 64)), to_hex(ByteView(want, 64))) << data.size();
  }
}

Bytes openssl_gcm_seal(const Bytes& key, const Bytes& iv, const Bytes& aad, const Bytes& plain) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, int(iv.size()), nullptr);
  EVP_EncryptInit_ex(ctx, nullptr, nullptr, key.data(), iv.data());
  int len = 0;
  if (!aad.empty()) EVP_EncryptUpdate(ctx, nullptr, &len, aad.data(), int(aad.size()));
  Bytes out(plain.size() + 16);
  if (!plain.empty()) EVP_EncryptUpdate(ctx, out.data(), &len, plain.data(), int(plain.size()));
  EVP_EncryptFinal_ex(ctx, out.data() + plain.size(), &len);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.data() + plain.size());
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

TEST(Reference, AesGcmMatchesLibcrypto) {
  std::mt19937_64 rng(103);
  for (int n = 0; n < 200; ++n) {
    Bytes key = random_bytes(rng, 32);
    Bytes iv = random_bytes(rng, n % 4 == 0 ? 1 + rng() % 40 : 12);
    Bytes aad = random_bytes(rng, n % 3 == 0 ? rng() % 50 : 0);
    Bytes plain = random_bytes(rng, rng() % 300);
    Bytes want = openssl_gcm_seal(key, iv, aad, plain);
    EXPECT_EQ(to_hex(vault::gcm_seal(key.data(), iv, aad, plain)), to_hex(want))
        << "iv " << iv.size() << " aad " << aad.size() << " plain " << plain.size();
    Bytes back;
    EXPECT_TRUE(vault::gcm_open(key.data(), iv, aad, want, back));
    EXPECT_EQ(back, plain);
  }
}

TEST(Reference, Argon2MatchesLibargon2) {
  std::mt19937_64 rng(104);
  const argon2_type types[] = {Argon2_d, Argon2_i, Argon2_id};
  for (int n = 0; n < 60; ++n) {
    uint32_t p = 1 + uint32_t(rng() % 4);
    uint32_t m = 8 * p + uint32_t(rng() % 300);
    uint32_t t = 1 + uint32_t(rng() % 3);
    Bytes pwd = random_bytes(rng, rng() % 40);
    Bytes salt = random_bytes(rng, 8 + rng() % 24);
    Bytes secret = random_bytes(rng, n % 5 == 0 ? rng() % 16 : 0);
    Bytes ad = random_bytes(rng, n % 7 == 0 ? rng() % 16 : 0);
    size_t out_len = n % 4 == 0 ? 4 + rng() % 200 : 32;  // beyond 64 bytes H' chains
    int type = n % 3;

    Bytes want(out_len);
    argon2_context ctx{};
    ctx.out = want.data();
    ctx.outlen = uint32_t(out_len);
    ctx.pwd = pwd.data();
    ctx.pwdlen = uint32_t(pwd.size());
    ctx.salt = salt.data();
    ctx.saltlen = uint32_t(salt.size());
    ctx.secret = secret.empty() ? nullptr : secret.data();
    ctx.secretlen = uint32_t(secret.size());
    ctx.ad = ad.empty() ? nullptr : ad.data();
    ctx.adlen = uint32_t(ad.size());
    ctx.t_cost = t;
    ctx.m_cost = m;
    ctx.lanes = p;
    ctx.threads = 1;
    ctx.version = ARGON2_VERSION_13;
    ASSERT_EQ(argon2_ctx(&ctx, types[type]), ARGON2_OK);

    vault::Argon2Params a;
    a.type = vault::Argon2Type(type);
    a.m_kib = m;
    a.t = t;
    a.p = p;
    a.password = pwd;
    a.salt = salt;
    a.secret = secret;
    a.ad = ad;
    Bytes got(out_len);
    ASSERT_EQ(vault::argon2(a, got), "");
    EXPECT_EQ(to_hex(got), to_hex(want)) << "type " << type << " m " << m << " t " << t << " p " << p
                                          << " out " << out_len;
  }
}

TEST(Reference, Argon2idAtTheSealingCostsMatchesLibargon2) {
  // One run at the costs new files use (64 MiB, three passes, one lane).
  Bytes pwd(12, 'x'), salt(16, 0x5a);
  uint8_t want[32], got[32];
  ASSERT_EQ(argon2id_hash_raw(3, 65536, 1, pwd.data(), pwd.size(), salt.data(), salt.size(), want, 32), ARGON2_OK);
  vault::Argon2Params a;
  a.m_kib = 65536;
  a.t = 3;
  a.password = pwd;
  a.salt = salt;
  ASSERT_EQ(vault::argon2(a, got), "");
  EXPECT_EQ(to_hex(ByteView(got, 32)), to_hex(ByteView(want, 32)));
}

#endif  // TENROW_HAVE_REFERENCE_CRYPTO

}  // namespace
