// The asset table built from the stand-in site: lookup, compression round trip,
// headers.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "assets.hpp"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(AssetTable, HoldsTheThirtyTwoPathsSortedAndIntact) {
  assets::Table t = assets::embedded();
  ASSERT_EQ(t.count, 32u);
  for (std::size_t i = 0; i < t.count; ++i) {
    if (i > 0) {
      EXPECT_LT(std::strcmp(t.entries[i - 1].path, t.entries[i].path), 0);
    }
    auto bytes = assets::decompress(t.entries[i]);
    ASSERT_TRUE(bytes) << t.entries[i].path;
    EXPECT_TRUE(*bytes == slurp(std::string(TENROW_FIXTURE_DIR) + t.entries[i].path)) << t.entries[i].path;
  }
  const assets::Entry* engine = assets::find(t, "/assets/engine.js");
  ASSERT_TRUE(engine);
  EXPECT_LT(engine->size * 100, engine->original_size);  // stored compressed
}

TEST(AssetTable, LooksUpByPathIgnoringTheQuery) {
  assets::Table t = assets::embedded();
  struct Case {
    std::string request;
    const char* path;  // nullptr: not found
  } cases[] = {
      {"/assets/main.js", "/assets/main.js"},
      {"/assets/main.js?v=26e6acf381", "/assets/main.js"},
      {"/app/index.html?v=26e6acf381#/plan", "/app/index.html"},
      {"/app/", "/app/index.html"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/assets/vendor/pdf.min.mjs", "/assets/vendor/pdf.min.mjs"},
      {"/assets/nope.js", nullptr},
      {"/assets/main.js/", nullptr},
      {"/ASSETS/main.js", nullptr},
      {"/assets/../app/index.html", nullptr},
  };
  for (const auto& c : cases) {
    const assets::Entry* e = assets::find(t, c.request);
    if (!c.path) {
      EXPECT_EQ(e, nullptr) << c.request;
      continue;
    }
    ASSERT_NE(e, nullptr) << c.request;
    EXPECT_STREQ(e->path, c.path) << c.request;
  }
}

TEST(AssetTable, DamagedStreamIsReportedNotServed) {
  const unsigned char junk[] = {1, 2, 3, 4, 5};
  EXPECT_FALSE(assets::decompress({"/x", junk, sizeof junk, 10}));
}

TEST(ContentPolicy, IsTheExactHeaderText) {
  EXPECT_EQ(assets::kContentPolicy,
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
            "img-src 'self' data: blob:; font-src 'self'; connect-src ipc: ipc://localhost; "
            "worker-src 'self' blob:; frame-ancestors 'none'; base-uri 'none'; form-action 'none'; "
            "object-src 'none'");
}

TEST(ContentType, ByEnding) {
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"/app/index.html", "text/html; charset=utf-8"},
      {"/assets/main.js", "text/javascript; charset=utf-8"},
      {"/assets/vendor/pdf.worker.min.mjs", "text/javascript; charset=utf-8"},
      {"/assets/app.css", "text/css; charset=utf-8"},
      {"/app/manifest.webmanifest", "application/manifest+json"},
      {"/assets/icon.svg", "image/svg+xml"},
      {"/assets/og.png", "image/png"},
      {"/assets/fonts/geist.woff2", "font/woff2"},
      {"/assets/vendor/LICENSE", "text/plain; charset=utf-8"},
  };
  for (const auto& c : cases) EXPECT_EQ(assets::content_type(c.path), c.type) << c.path;
}

}  // namespace
