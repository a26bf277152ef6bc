// The table built into tenrow-desktop: the built site's 32 files, each intact.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "assets.hpp"

namespace {

TEST(SiteAssets, EmbedsEveryFileOfTheBuiltSite) {
  assets::Table t = assets::embedded();
  // Pins the total, so a file added to or dropped from the table fails here even if the paths
  // below are all found.
  EXPECT_EQ(t.count, 32u);
  for (const char* path : {"/index.html", "/app/index.html", "/app/manifest.webmanifest", "/assets/app.css",
                           "/assets/brand.css", "/assets/fonts/geist.woff2", "/assets/fonts/geist-mono.woff2",
                           "/assets/icon.svg", "/assets/icon-16.png", "/assets/icon-32.png", "/assets/icon-180.png",
                           "/assets/icon-192.png", "/assets/icon-512.png", "/assets/icon-maskable-512.png",
                           "/assets/og.png"})
    EXPECT_TRUE(assets::find(t, path)) << path;
  for (std::size_t i = 0; i < t.count; ++i) {
    // Entry paths start with a slash, so they append straight to the folder; binary mode stops
    // newline translation from altering the bytes.
    std::ifstream in(std::string(TENROW_SITE_DIR) + t.entries[i].path, std::ios::binary);
    std::ostringstream file;
    file << in.rdbuf();
    auto bytes = assets::decompress(t.entries[i]);
    // Ends the test before an empty result is dereferenced.
    ASSERT_TRUE(bytes) << t.entries[i].path;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files' contents, as
    // EXPECT_EQ would.
    EXPECT_TRUE(*bytes == file.str()) << t.entries[i].path << " differs from the site folder";
  }
}

}  // namespace
