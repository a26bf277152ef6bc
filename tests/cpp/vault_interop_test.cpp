// Interoperability of `tenrow seal` / `tenrow open` with an independent
// implementation of the format written here on OpenSSL's libcrypto
// (AES-256-GCM, Base64) and libargon2 (Argon2id): files go both ways.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if TENROW_HAVE_REFERENCE_CRYPTO
#include <argon2.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#endif

namespace {

namespace fs = std::filesystem;

#if TENROW_HAVE_REFERENCE_CRYPTO

using Bytes = std::vector<unsigned char>;

const std::string kPlan =
    "{\"v\":1,\"app\":\"legatia\",\"saved\":\"2026-03-05T14:03:22.123Z\","
    "\"household\":{\"state\":\"NY\",\"note\":\"Zoë's \\\"plan\\\" 😀\"}}";
const char* kPass = "Tränen lügen nicht";

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Interop : public ::testing::Test {
 protected:
  void SetUp() override {
    cli_ = fs::path(TENROW_BINARY_DIR) / "bin" / "tenrow";
    if (!fs::exists(cli_)) GTEST_SKIP() << "build the tenrow target first (" << cli_ << " is missing)";
    dir_ = fs::temp_directory_path() / ("tenrow-vault-interop-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  fs::path write(const std::string& name, const std::string& text) {
    fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  // Runs `tenrow <cmd> <file>` with the passphrase in the environment.
  Outcome tenrow(const std::string& cmd, const fs::path& file, const char* pass) {
    setenv("TENROW_PASSPHRASE", pass, 1);
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a
    // literal + a temporary string.
    std::string line;
    line.append("'").append(cli_.string()).append("' ").append(cmd);
    line.append(" '").append(file.string()).append("'");
    line.append(" >'").append((dir_ / "out").string()).append("'");
    line.append(" 2>'").append((dir_ / "err").string()).append("' </dev/null");
    int rc = std::system(line.c_str());
    unsetenv("TENROW_PASSPHRASE");
    Outcome r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = slurp(dir_ / "out");
    r.err = slurp(dir_ / "err");
    return r;
  }

  fs::path cli_, dir_;
};

std::string b64(const Bytes& b) {
  std::string out(4 * ((b.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), b.data(), int(b.size()));
  out.resize(size_t(n));
  return out;
}

Bytes unb64(const std::string& s) {
  Bytes out(3 * s.size() / 4 + 3);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(s.data()), int(s.size()));
  EXPECT_GE(n, 0) << s;
  size_t pad = s.size() >= 2 && s[s.size() - 2] == '=' ? 2 : (!s.empty() && s.back() == '=' ? 1 : 0);
  out.resize(size_t(n) - pad);
  return out;
}

// The value of `"key":` in a compact header: a string or a number.
std::string field(const std::string& header, const std::string& key) {
  size_t at = header.find("\"" + key + "\":");
  EXPECT_NE(at, std::string::npos) << key;
  at += key.size() + 3;
  if (header[at] == '"') return header.substr(at + 1, header.find('"', at + 1) - at - 1);
  return header.substr(at, header.find_first_of(",}", at) - at);
}

Bytes argon2id_key(const std::string& pass, const Bytes& salt, uint32_t m, uint32_t t) {
  Bytes key(32);
  EXPECT_EQ(argon2id_hash_raw(t, m, 1, pass.data(), pass.size(), salt.data(), salt.size(), key.data(), 32),
            ARGON2_OK);
  return key;
}

TEST_F(Interop, FileSealedByTheCommandOpensWithLibcryptoAndLibargon2) {
  Outcome sealed = tenrow("seal", write("plan.json", kPlan), kPass);
  ASSERT_EQ(sealed.status, 0) << sealed.err;
  EXPECT_EQ(sealed.err, "");

  std::istringstream lines(sealed.out);
  std::string tag, header, body;
  std::getline(lines, tag);
  std::getline(lines, header);
  std::getline(lines, body);
  EXPECT_EQ(tag, "MOVARA-1");
  EXPECT_EQ(field(header, "kdf"), "argon2id");
  EXPECT_EQ(field(header, "m"), "65536");
  EXPECT_EQ(field(header, "t"), "3");
  EXPECT_EQ(field(header, "p"), "1");

  Bytes salt = unb64(field(header, "salt")), nonce = unb64(field(header, "nonce")), data = unb64(body);
  ASSERT_EQ(salt.size(), 16u);
  ASSERT_EQ(nonce.size(), 12u);
  ASSERT_EQ(data.size(), kPlan.size() + 16);
  Bytes key = argon2id_key(kPass, salt, 65536, 3);

  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ASSERT_EQ(EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()), 1);
  Bytes plain(data.size());
  int len = 0;
  ASSERT_EQ(EVP_DecryptUpdate(ctx, plain.data(), &len, data.data(), int(data.size() - 16)), 1);
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, data.data() + data.size() - 16), 1);
  int fin = 0;
  EXPECT_EQ(EVP_DecryptFinal_ex(ctx, plain.data() + len, &fin), 1) << "tag verifies";
  EVP_CIPHER_CTX_free(ctx);
  EXPECT_EQ(std::string(plain.begin(), plain.begin() + len), kPlan);

  // Two seals of the same file differ (fresh salt and nonce each time).
  Outcome again = tenrow("seal", dir_ / "plan.json", kPass);
  ASSERT_EQ(again.status, 0);
  EXPECT_NE(again.out, sealed.out);
}

TEST_F(Interop, FileSealedWithLibcryptoAndLibargon2OpensWithTheCommand) {
  Bytes salt(16), nonce(12);
  ASSERT_EQ(RAND_bytes(salt.data(), 16), 1);
  ASSERT_EQ(RAND_bytes(nonce.data(), 12), 1);
  Bytes key = argon2id_key(kPass, salt, 65536, 3);

  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ASSERT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()), 1);
  Bytes data(kPlan.size() + 16);
  int len = 0, fin = 0;
  ASSERT_EQ(EVP_EncryptUpdate(ctx, data.data(), &len, reinterpret_cast<const unsigned char*>(kPlan.data()),
                              int(kPlan.size())),
            1);
  ASSERT_EQ(EVP_EncryptFinal_ex(ctx, data.data() + len, &fin), 1);
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, data.data() + kPlan.size()), 1);
  EVP_CIPHER_CTX_free(ctx);

  std::string file = "MOVARA-1\n{\"kdf\":\"argon2id\",\"m\":65536,\"t\":3,\"p\":1,\"salt\":\"" + b64(salt) +
                     "\",\"nonce\":\"" + b64(nonce) + "\"}\n" + b64(data) + "\n";
  fs::path path = write("from-openssl.tenrow", file);
  Outcome opened = tenrow("open", path, kPass);
  EXPECT_EQ(opened.status, 0) << opened.err;
  EXPECT_EQ(opened.out, kPlan);
  EXPECT_EQ(opened.err, "");

  Outcome wrong = tenrow("open", path, "not the passphrase");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, "tenrow: That passphrase doesn't open this file (or the file was changed).\n");
}

TEST_F(Interop, CommandFailuresGoToStandardErrorWithStatusOne) {
  struct Case {
    std::string cmd, text;
    const char* pass;
    std::string err;
  };
  const Case cases[] = {
      {"seal", "{}", "seven77", "tenrow: Use a passphrase of at least 8 characters.\n"},
      {"seal", "bad \xFF byte", "long enough", "isn't UTF-8 text"},
      {"open", "%PDF-1.4\n", "long enough", "tenrow: This isn't an encrypted plan file.\n"},
      {"open", "MOVARA-1\n{}\n", "long enough", "tenrow: The file's header is damaged.\n"},
  };
  for (const auto& c : cases) {
    Outcome r = tenrow(c.cmd, write("case.txt", c.text), c.pass);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.out, "") << c.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(c.pass), std::string::npos) << "the passphrase never reaches an error text";
  }
}

#else

TEST(Interop, NeedsTheReferenceLibraries) {
  GTEST_SKIP() << "libssl-dev and libargon2-dev are not installed";
}

#endif  // TENROW_HAVE_REFERENCE_CRYPTO

}  // namespace
