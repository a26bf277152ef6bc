// Sealing and opening plan files: the format, the header, Base64, the key
// cache and every refusal message.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "vault.hpp"

namespace {

using vault::ByteView;
using vault::Bytes;
using vault::Costs;
using vault::KeyCache;
namespace msg = vault::msg;

// The cheapest costs a file may ask for (8 MiB, one pass) keep the tests fast;
// the written costs are covered by the answers test.
constexpr Costs kCheap{8192, 1};
constexpr const char* kPass = "correct horse";
const Bytes kSalt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const Bytes kNonce = {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

std::vector<std::string> split_lines(const std::string& file) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < file.size()) {
    size_t nl = file.find('\n', pos);
    lines.push_back(file.substr(pos, nl - pos));
    pos = nl + 1;
  }
  return lines;
}

std::string join(const std::vector<std::string>& lines, const char* eol = "\n") {
  std::string out;
  for (const auto& l : lines) out += l + eol;
  return out;
}

class Vault : public ::testing::Test {
 protected:
  std::string seal(std::string_view plain, Costs costs = kCheap, const Bytes& salt = kSalt) {
    vault::Result r = vault::seal(cache, plain, kPass, salt, kNonce, costs);
    EXPECT_TRUE(r.ok) << r.error;
    return r.text;
  }
  // A file whose header line is `header` and whose body is a valid body.
  std::string with_header(const std::string& header) {
    auto lines = split_lines(seal("{}"));
    lines[1] = header;
    return join(lines);
  }
  std::string open_error(std::string_view file, std::string_view pass = kPass) {
    vault::Result r = vault::open(cache, file, pass);
    EXPECT_TRUE(r.text.empty()) << "a failed open returns no text";
    return r.ok ? "(opened)" : r.error;
  }
  std::string opened(std::string_view file, std::string_view pass = kPass) {
    vault::Result r = vault::open(cache, file, pass);
    EXPECT_TRUE(r.ok) << r.error;
    return r.text;
  }
  KeyCache cache;
};

// ---------------------------------------------------------------------------
// Base64

TEST(Base64, EncodesRfc4648Vectors) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    EXPECT_EQ(vault::b64(ByteView(reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size())), c.out);
    Bytes back;
    EXPECT_EQ(vault::unb64(c.out, back), "");
    EXPECT_EQ(std::string(back.begin(), back.end()), c.in);
  }
}

TEST(Base64, DecodesLeniently) {
  struct Case {
    std::string in;
    std::string error;
    std::string bytes;
  };
  const Case cases[] = {
      {" \t\r\n\f", "", ""},                       // white space only: no bytes
      {"Zm9v\nYmFy", "", "foobar"},                // white space anywhere
      {"Z m\t9 v", "", "foo"},
      {"Zg==Zm8=", "", "ffo"},                     // decoding goes on after padding
      {"Zg=a", "", std::string("f\0", 2)},                       // '=' is zero bits wherever it stands
      {"Z===", "", "d"},                           // three '=' give one byte
      {"Zm9", msg::kBadLength.data(), ""},
      {"Zm9vY", msg::kBadLength.data(), ""},
      {"Zm9*", msg::kBadCharacter.data(), ""},
      {"Zm9\v", msg::kBadCharacter.data(), ""},  // vertical tab is not white space here
      {"Zm-_", msg::kBadCharacter.data(), ""},   // the URL-safe alphabet is not accepted
  };
  for (const auto& c : cases) {
    Bytes out;
    EXPECT_EQ(vault::unb64(c.in, out), c.error) << c.in;
    EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes) << c.in;
  }
}

// ---------------------------------------------------------------------------
// Text helpers

TEST(Utf8, CountsScalarValuesAndReplacesBadSequences) {
  struct Case {
    std::string in;
    size_t chars;
    std::string valid;
  };
  const Case cases[] = {
      {"abc", 3, "abc"},
      {"\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9"},                  // two 2-byte letters
      {"\xF0\x9F\x98\x80", 1, "\xF0\x9F\x98\x80"},                  // outside the BMP
      {"a\xFF" "b", 3, "a\xEF\xBF\xBD" "b"},                        // stray byte
      {"\xE2\x82", 1, "\xEF\xBF\xBD"},                              // truncated sequence: one U+FFFD
      {"\xC0\xAF", 2, "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: each byte replaced
      {"\xED\xA0\x80", 3, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", 4, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vault::count_chars(c.in), c.chars) << c.in;
    EXPECT_EQ(vault::to_valid_utf8(c.in), c.valid) << c.in;
  }
}

// ---------------------------------------------------------------------------
// Header

TEST(Header, WritesSixKeysInOrderWithoutSpaces) {
  vault::Header h{"argon2id", 65536, 3, 1, "AQIDBAUGBwgJCgsMDQ4PEA==", "FRYXGBkaGxwdHh8g"};
  EXPECT_EQ(vault::write_header(h),
            R"({"kdf":"argon2id","m":65536,"t":3,"p":1,"salt":"AQIDBAUGBwgJCgsMDQ4PEA==","nonce":"FRYXGBkaGxwdHh8g"})");
}

TEST(Header, ReadsObjectsAndArraysAndRefusesTheRest) {
  struct Case {
    const char* line;
    bool ok;
  };
  const Case cases[] = {
      {R"({"kdf":"argon2id","m":65536,"t":3,"p":1,"salt":"AA==","nonce":"BB=="})", true},
      {R"(  { "nonce" : "BB==", "salt":"AA==", "p":1, "t":3, "m":65536, "kdf":"argon2id" }  )", true},
      {R"({"kdf":"argon2id","m":65536,"t":3,"p":1,"salt":"AA==","nonce":"BB==","x":[1,{"y":null}],"z":-1.5e3})", true},
      {R"(["argon2id",65536,3,1,"AA==","BB=="])", true},
      {R"({"kdf":"argon\u0032id","m":65536,"t":3,"p":1,"salt":"AA==","nonce":"BB=="})", true},
      {R"({"kdf":"argon2id","m":4294967295,"t":3,"p":1,"salt":"AA==","nonce":"BB=="})", true},
      {"", false},
      {"null", false},
      {R"({"kdf":"argon2id","m":65536,"t":3,"p":1,"salt":"AA=="})", false},                   // nonce missing
      {R"({"kdf":"argon2id","m":65536,"m":65536,"t":3,"p":1,"salt":"AA==","nonce":"BB=="})", false},  // repeated
      {R"({"kdf":"argon2id","m":4294967296,"t":3,"p":1,"salt":"AA==","nonce":"BB=="})", false},  // beyond u32
      {R"({"kdf":"argon2id","m":-1,"t":3,"p":1,"salt":"AA==","nonce":"BB=="})", false},
      {R"({"kdf":"argon2id","m":65536.0,"t":3,"p":1,"salt":"AA==","nonce":"BB=="})", false},
      {R"({"kdf":"argon2id","m":"65536","t":3,"p":1,"salt":"AA==","nonce":"BB=="})", false},
      {R"({"kdf":1,"m":65536,"t":3,"p":1,"salt":"AA==","nonce":"BB=="})", false},
      {R"({"kdf":"argon2id","m":65536,"t":3,"p":1,"salt":"AA==","nonce":"BB=="}x)", false},   // after the object
      {R"({"kdf":"argon2id","m":65536,"t":3,"p":1,"salt":"AA==","nonce":"BB==",})", false},
      {R"({"kdf":"argon2id","m":65536,"t":3,"p":1,"salt":"AA==","nonce":"BB==")", false},     // unclosed
      {R"(["argon2id",65536,3,1,"AA=="])", false},
      {R"(["argon2id",65536,3,1,"AA==","BB==",7])", false},
      {R"({"kdf":"argon2id","m":65536,"t":3,"p":1,"salt":"AA==","nonce":"BB==","x":"\ud800"})", false},
  };
  for (const auto& c : cases) {
    vault::Header h;
    EXPECT_EQ(vault::read_header(c.line, h), c.ok) << c.line;
  }
  vault::Header h;
  ASSERT_TRUE(vault::read_header(R"(["argon2i",8192,1,2,"c2FsdA==","bm9uY2U="])", h));
  EXPECT_EQ(h.kdf, "argon2i");
  EXPECT_EQ(h.m, 8192u);
  EXPECT_EQ(h.t, 1u);
  EXPECT_EQ(h.p, 2u);
  EXPECT_EQ(h.salt, "c2FsdA==");
  EXPECT_EQ(h.nonce, "bm9uY2U=");
}

TEST(Header, DeepNestingInAnUnknownKeyIsRefusedNotRecursed) {
  std::string deep = R"({"kdf":"argon2id","m":65536,"t":3,"p":1,"salt":"AA==","nonce":"BB==","x":)" +
                     std::string(100000, '[') + std::string(100000, ']') + "}";
  vault::Header h;
  EXPECT_FALSE(vault::read_header(deep, h));
}

// ---------------------------------------------------------------------------
// Sealing

TEST_F(Vault, WritesThreeLinesAndOpensAgain) {
  std::string plain = R"({"v":1,"app":"legatia","household":{"name":"Zoë \"Z\""}})";
  std::string file = seal(plain);
  auto lines = split_lines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(file.back(), '\n');
  EXPECT_EQ(lines[0], "MOVARA-1");
  EXPECT_EQ(lines[1], R"({"kdf":"argon2id","m":8192,"t":1,"p":1,"salt":"AQIDBAUGBwgJCgsMDQ4PEA==","nonce":"FRYXGBkaGxwdHh8g"})");
  EXPECT_EQ(lines[2].size(), (plain.size() + 16 + 2) / 3 * 4);
  EXPECT_EQ(opened(file), plain);
}

TEST_F(Vault, PassphraseLengthIsCountedInCharacters) {
  struct Case {
    const char* pass;
    bool ok;
  };
  const Case cases[] = {
      {"12345678", true},
      {"1234567", false},
      {"", false},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", true},  // 8 x U+00E9, 16 bytes
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", false},  // 4 x U+1F600, 16 bytes
  };
  for (const auto& c : cases) {
    vault::Result r = vault::seal(cache, "x", c.pass, kSalt, kNonce, kCheap);
    EXPECT_EQ(r.ok, c.ok) << c.pass;
    EXPECT_EQ(r.error, c.ok ? "" : msg::kShortPassphrase) << c.pass;
    if (r.ok) {
      EXPECT_EQ(vault::open(cache, r.text, c.pass).text, "x");
    }
  }
}

TEST_F(Vault, SaltAndNonceMustHaveTheirLengths) {
  struct Case {
    size_t salt, nonce;
  };
  const Case cases[] = {{15, 12}, {17, 12}, {0, 12}, {16, 11}, {16, 13}, {16, 0}};
  for (const auto& c : cases) {
    Bytes salt(c.salt, 7), nonce(c.nonce, 9);
    vault::Result r = vault::seal(cache, "x", kPass, salt, nonce, kCheap);
    EXPECT_EQ(r.error, msg::kBadSaltOrNonce) << c.salt << "/" << c.nonce;
  }
  EXPECT_EQ(cache.stretches(), 0u) << "refused before stretching";
  // The passphrase is checked first.
  EXPECT_EQ(vault::seal(cache, "x", "short", Bytes(3), Bytes(3)).error, msg::kShortPassphrase);
}

TEST_F(Vault, FreshSaltAndNonceGiveDifferentFilesThatBothOpen) {
  std::string a = seal("plan", kCheap, kSalt);
  Bytes salt2 = kSalt;
  salt2[0] ^= 0xff;
  vault::Result rb = vault::seal(cache, "plan", kPass, salt2, Bytes(12, 0x42), kCheap);
  ASSERT_TRUE(rb.ok);
  auto la = split_lines(a), lb = split_lines(rb.text);
  EXPECT_NE(la[1], lb[1]);
  EXPECT_NE(la[2], lb[2]);
  EXPECT_EQ(opened(a), "plan");
  EXPECT_EQ(opened(rb.text), "plan");
}

// ---------------------------------------------------------------------------
// Opening: the text around the three lines

TEST_F(Vault, ToleratesLineEndingsAndWhiteSpace) {
  auto lines = split_lines(seal("hello"));
  std::string body_spaced;
  for (size_t i = 0; i < lines[2].size(); ++i) body_spaced += std::string(1, lines[2][i]) + (i % 5 ? "" : " \t");
  const std::string variants[] = {
      join(lines, "\r\n"),                                           // Windows line ends
      "  MOVARA-1\t \n" + lines[1] + "\n" + lines[2] + "\n",         // spaces around the tag
      lines[0] + "\n" + lines[1] + "\n" + lines[2],                  // no final line feed
      lines[0] + "\n" + lines[1] + "\n" + body_spaced + "\n",        // spaces and tabs in the body
      join(lines) + "a fourth line is ignored\n",
      "\xEF\xBB\xBF" + join(lines),                                  // a byte-order mark from an editor
      lines[0] + "\n  " + lines[1] + " \n" + lines[2] + "\n",        // JSON white space around the header
  };
  for (const auto& v : variants) EXPECT_EQ(opened(v), "hello") << v;
}

TEST_F(Vault, RefusesWhatIsNotASealedFile) {
  const std::string texts[] = {"", "\n", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n", "MOVARA-2\n{}\nAAAA\n",
                               "movara-1\n", "MOVARA-1x\n", "MOVARA\n-1\n"};
  for (const auto& t : texts) EXPECT_EQ(open_error(t), msg::kNotSealed) << t;
}

TEST_F(Vault, HeaderVariants) {
  const std::string salt = "\"AQIDBAUGBwgJCgsMDQ4PEA==\"", nonce = "\"FRYXGBkaGxwdHh8g\"";
  struct Case {
    std::string header;
    std::string want;  // "" opens
  };
  const Case cases[] = {
      {R"({"kdf":"argon2id","m":8192,"t":1,"p":1,"extra":true,"salt":)" + salt + ",\"nonce\":" + nonce + "}", ""},
      {R"(["argon2id",8192,1,1,)" + salt + "," + nonce + "]", ""},
      {R"({"kdf":"argon2id","m":8192,"t":1,"p":1,"salt":)" + salt + "}", msg::kHeaderDamaged.data()},
      {"", msg::kHeaderDamaged.data()},
      {"not json", msg::kHeaderDamaged.data()},
      {R"({"kdf":"argon2id","m":8192,"t":1,"p":2,"salt":)" + salt + ",\"nonce\":" + nonce + "}",
       msg::kNewerVersion.data()},
      {R"({"kdf":"argon2i","m":8192,"t":1,"p":1,"salt":)" + salt + ",\"nonce\":" + nonce + "}",
       msg::kNewerVersion.data()},
      // Nonces of 11 and 13 bytes; a salt of 7 bytes reaches Argon2's own check.
      {R"({"kdf":"argon2id","m":8192,"t":1,"p":1,"salt":)" + salt + R"(,"nonce":"AAAAAAAAAAAAAAA="})",
       msg::kHeaderDamaged.data()},
      {R"({"kdf":"argon2id","m":8192,"t":1,"p":1,"salt":)" + salt + R"(,"nonce":"AAAAAAAAAAAAAAAAAA=="})",
       msg::kHeaderDamaged.data()},
      {R"({"kdf":"argon2id","m":8192,"t":1,"p":1,"salt":"AAAAAAAAAA==","nonce":)" + nonce + "}",
       msg::kSaltTooShort.data()},
      {R"({"kdf":"argon2id","m":8192,"t":1,"p":1,"salt":"","nonce":)" + nonce + "}", msg::kSaltTooShort.data()},
      // Base64 faults in the header's own fields.
      {R"({"kdf":"argon2id","m":8192,"t":1,"p":1,"salt":"AQID*AUG","nonce":)" + nonce + "}",
       msg::kBadCharacter.data()},
      {R"({"kdf":"argon2id","m":8192,"t":1,"p":1,"salt":)" + salt + R"(,"nonce":"FRYXGBkaGxwdHh8"})",
       msg::kBadLength.data()},
  };
  for (const auto& c : cases) {
    std::string file = with_header(c.header);
    if (c.want.empty()) {
      EXPECT_EQ(opened(file), "{}") << c.header;
    } else {
      EXPECT_EQ(open_error(file), c.want) << c.header;
    }
  }
}

TEST_F(Vault, KeySettingLimits) {
  const std::string rest = R"(,"p":1,"salt":"AQIDBAUGBwgJCgsMDQ4PEA==","nonce":"FRYXGBkaGxwdHh8g"})";
  struct Case {
    uint32_t m, t;
  };
  // 8191 and 1048577 KiB, 0 and 11 passes: refused before any memory is taken.
  const Case refused[] = {{8191, 1}, {1048577, 1}, {8192, 0}, {8192, 11}, {0, 0}, {4294967295u, 1}};
  for (const auto& c : refused) {
    std::string h = R"({"kdf":"argon2id","m":)" + std::to_string(c.m) + ",\"t\":" + std::to_string(c.t) + rest;
    EXPECT_EQ(open_error(with_header(h)), msg::kUnusualSettings) << c.m << "/" << c.t;
  }
  EXPECT_EQ(cache.stretches(), 1u) << "only the valid file made for the test was stretched";
  // The limits themselves open (1 GiB once, in the largest case).
  const Case accepted[] = {{8192, 10}, {1048576, 1}};
  for (const auto& c : accepted) {
    KeyCache fresh;
    vault::Result r = vault::seal(fresh, "limit", kPass, kSalt, kNonce, Costs{c.m, c.t});
    ASSERT_TRUE(r.ok) << r.error;
    KeyCache other;
    if (c.m == 1048576) {
      EXPECT_EQ(vault::open(fresh, r.text, kPass).text, "limit");  // from the cache: one 1 GiB run is enough
    } else {
      EXPECT_EQ(vault::open(other, r.text, kPass).text, "limit");
      EXPECT_EQ(other.stretches(), 1u);
    }
  }
}

TEST_F(Vault, BodyFaults) {
  // 47 bytes of plaintext + 16 of tag = 63 bytes: 84 characters, no padding,
  // so every character carries bits of the body.
  std::string plain(47, 'p');
  auto lines = split_lines(seal(plain));
  ASSERT_EQ(lines[2].size(), 84u);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  auto flip = [&](char c) { return alphabet[(alphabet.find(c)) ^ 32]; };

  for (size_t i = 0; i < lines[2].size(); ++i) {
    auto changed = lines;
    changed[2][i] = flip(changed[2][i]);
    EXPECT_EQ(open_error(join(changed)), msg::kWrongPassphrase) << "body character " << i;
  }
  // Every character of the salt and nonce values (their padding aside).
  for (std::string key : {"\"salt\":\"", "\"nonce\":\""}) {
    for (size_t i = lines[1].find(key) + key.size(); lines[1][i] != '"' && lines[1][i] != '='; ++i) {
      auto changed = lines;
      changed[1][i] = flip(changed[1][i]);
      EXPECT_EQ(open_error(join(changed)), msg::kWrongPassphrase) << key << i;
    }
  }
  EXPECT_EQ(open_error(join(lines), "correct horsf"), msg::kWrongPassphrase);
  EXPECT_EQ(open_error(join(lines), ""), msg::kWrongPassphrase);

  auto starred = lines;
  starred[2][10] = '*';
  EXPECT_EQ(open_error(join(starred)), msg::kBadCharacter);
  auto shorter = lines;
  shorter[2].erase(10, 1);
  EXPECT_EQ(open_error(join(shorter)), msg::kBadLength);
  // No body at all, or a body shorter than the tag.
  EXPECT_EQ(open_error(lines[0] + "\n" + lines[1] + "\n"), msg::kWrongPassphrase);
  EXPECT_EQ(open_error(lines[0] + "\n" + lines[1]), msg::kWrongPassphrase);
  EXPECT_EQ(open_error(lines[0] + "\n" + lines[1] + "\nAAAAAAAAAAAAAAAAAAAA\n"), msg::kWrongPassphrase);
}

TEST_F(Vault, InvalidUtf8PlaintextOpensWithReplacementCharacters) {
  EXPECT_EQ(opened(seal("ok \xFF\xFE and \xE2\x82 end")), "ok \xEF\xBF\xBD\xEF\xBF\xBD and \xEF\xBF\xBD end");
}

TEST_F(Vault, OversizedInputsAnswerWithMessages) {
  auto lines = split_lines(seal("x"));
  // A 5 MB string in the header: in an unknown key the file still opens; as
  // the salt it is stretched and fails like any changed file.
  std::string big(5 * 1024 * 1024, 'A');
  std::string extra = lines[1];
  extra.insert(extra.size() - 1, ",\"note\":\"" + big + "\"");
  EXPECT_EQ(opened(lines[0] + "\n" + extra + "\n" + lines[2]), "x");
  std::string big_salt = R"({"kdf":"argon2id","m":8192,"t":1,"p":1,"salt":")" + big + R"(","nonce":"FRYXGBkaGxwdHh8g"})";
  EXPECT_EQ(open_error(lines[0] + "\n" + big_salt + "\n" + lines[2]), msg::kWrongPassphrase);
  // Base64 of 100 MB as the body.
  std::string huge(100 * 1000 * 1000, 'Q');
  EXPECT_EQ(open_error(lines[0] + "\n" + lines[1] + "\n" + huge + "\n"), msg::kWrongPassphrase);
}

// ---------------------------------------------------------------------------
// The key cache

TEST_F(Vault, CacheStretchesOncePerPassphraseSaltAndCosts) {
  std::string file = seal("cached");
  EXPECT_EQ(cache.stretches(), 1u);
  KeyCache c;
  EXPECT_EQ(vault::open(c, file, kPass).text, "cached");
  EXPECT_EQ(vault::open(c, file, kPass).text, "cached");
  EXPECT_EQ(c.stretches(), 1u) << "the second open hits the cache";
  EXPECT_EQ(c.size(), 1u);

  EXPECT_EQ(vault::vault_forget(c), R"({"ok":true})");
  EXPECT_EQ(c.size(), 0u);
  EXPECT_EQ(vault::open(c, file, kPass).text, "cached");
  EXPECT_EQ(c.stretches(), 2u) << "stretched again after forgetting";

  // Sixteen other stretches push the first one out.
  for (uint8_t i = 0; i < 16; ++i) {
    Bytes salt = kSalt;
    salt[15] = uint8_t(100 + i);
    vault::Key key;
    ASSERT_EQ(vault::derive_cached(c, kPass, salt, 8192, 1, key), "");
  }
  EXPECT_EQ(c.size(), 16u);
  EXPECT_EQ(c.stretches(), 18u);
  EXPECT_EQ(vault::open(c, file, kPass).text, "cached");
  EXPECT_EQ(c.stretches(), 19u) << "the first entry was dropped as the oldest";
  // ...and the entry just used is now the newest, so it survives one more.
  Bytes salt = kSalt;
  salt[15] = 250;
  vault::Key key;
  ASSERT_EQ(vault::derive_cached(c, kPass, salt, 8192, 1, key), "");
  EXPECT_EQ(vault::open(c, file, kPass).text, "cached");
  EXPECT_EQ(c.stretches(), 20u);
}

TEST_F(Vault, CacheIsKeyedByTheCostsToo) {
  vault::Key a, b;
  ASSERT_EQ(vault::derive_cached(cache, kPass, kSalt, 8192, 1, a), "");
  ASSERT_EQ(vault::derive_cached(cache, kPass, kSalt, 8192, 2, b), "");
  EXPECT_NE(a, b);
  EXPECT_EQ(cache.stretches(), 2u);
  // Costs outside the limits are refused even though passphrase and salt are cached.
  EXPECT_EQ(vault::derive_cached(cache, kPass, kSalt, 8191, 1, b), msg::kUnusualSettings);
  EXPECT_EQ(vault::derive_cached(cache, kPass, kSalt, 8192, 11, b), msg::kUnusualSettings);
}

TEST_F(Vault, MemoryThatCannotBeHadIsAnErrorNotACrash) {
  // In a child process whose address space is capped below the 1 GiB a file
  // may ask for, the stretch must answer the memory message.
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address space limits don't mix with the address sanitizer";
#endif
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit cap{512u << 20, 512u << 20};
    if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(3);
    KeyCache c;
    vault::Key key;
    std::string err = vault::derive_cached(c, kPass, kSalt, 1048576, 1, key);
    _exit(err == msg::kOutOfMemory ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---------------------------------------------------------------------------
// Answers of the sealing lane

TEST(Answers, SealOpenAndForgetAnswerJsonWithSortedKeys) {
  KeyCache cache;
  std::string sealed = vault::vault_seal(cache, "{\"a\":\"\\n\"}\n", kPass, kSalt, kNonce);
  ASSERT_EQ(sealed.rfind("{\"file\":\"MOVARA-1\\n{\\\"kdf\\\":\\\"argon2id\\\",\\\"m\\\":65536,\\\"t\\\":3,\\\"p\\\":1,", 0), 0u)
      << sealed;
  ASSERT_EQ(sealed.substr(sealed.size() - 14), "\\n\",\"ok\":true}");

  // Undo the JSON string escapes to get the file back.
  std::string file;
  for (size_t i = 9; i < sealed.size() - 12; ++i) {
    if (sealed[i] == '\\') {
      ++i;
      file += sealed[i] == 'n' ? '\n' : sealed[i];
    } else {
      file += sealed[i];
    }
  }
  EXPECT_EQ(vault::vault_open(cache, file, kPass), R"({"ok":true,"plain":"{\"a\":\"\\n\"}\n"})");
  EXPECT_EQ(vault::vault_open(cache, file, "wrong passphrase"),
            R"({"error":"That passphrase doesn't open this file (or the file was changed).","ok":false})");
  EXPECT_EQ(vault::vault_open(cache, "", kPass), R"({"error":"This isn't an encrypted plan file.","ok":false})");
  EXPECT_EQ(vault::vault_seal(cache, "x", "short", kSalt, kNonce),
            R"({"error":"Use a passphrase of at least 8 characters.","ok":false})");
  EXPECT_EQ(vault::vault_forget(cache), R"({"ok":true})");
}

}  // namespace
