// The page's assets, embedded in the program compressed with Brotli and looked
// up by path. The table itself is generated at build time from the built site.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace assets {

struct Entry {
  const char* path;             // "/app/index.html"
  const unsigned char* data;    // Brotli stream
  std::size_t size;             // bytes of the Brotli stream
  std::size_t original_size;    // bytes once decompressed
};

struct Table {
  const Entry* entries;  // sorted by path
  std::size_t count;
};

// The table built into this program (defined in the generated source).
Table embedded();

// Sent with every response the host serves.
inline constexpr std::string_view kContentPolicy =
    "default-src 'self'; "
    "script-src 'self' 'wasm-unsafe-eval'; "
    "style-src 'self'; "
    "img-src 'self' data: blob:; "
    "font-src 'self'; "
    "connect-src ipc: ipc://localhost; "
    "worker-src 'self' blob:; "
    "frame-ancestors 'none'; "
    "base-uri 'none'; "
    "form-action 'none'; "
    "object-src 'none'";

// The asset path a request asks for: the query and fragment dropped, and a
// folder ("/", "/app/") meaning its index.html.
std::string asset_path(std::string_view request);

// The entry for a request, or nullptr when there is none.
const Entry* find(const Table& table, std::string_view request);

// The asset's bytes, or nullopt when the stored stream is damaged.
std::optional<std::string> decompress(const Entry& entry);

// The Content-Type to serve a path with.
std::string_view content_type(std::string_view path);

}  // namespace assets
