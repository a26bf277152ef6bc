#include "assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace assets {

std::string asset_path(std::string_view request) {
  std::size_t end = request.find_first_of("?#");
  std::string path(request.substr(0, end));
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  if (path.back() == '/') path += "index.html";
  return path;
}

const Entry* find(const Table& table, std::string_view request) {
  std::string path = asset_path(request);
  const Entry* begin = table.entries;
  const Entry* end = table.entries + table.count;
  const Entry* it = std::lower_bound(begin, end, path,
                                     [](const Entry& e, const std::string& p) { return std::strcmp(e.path, p.c_str()) < 0; });
  if (it == end || path != it->path) return nullptr;
  return it;
}

std::optional<std::string> decompress(const Entry& entry) {
  std::string out(entry.original_size, '\0');
  std::size_t out_size = out.size();
  auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
  if (BrotliDecoderDecompress(entry.size, entry.data, &out_size, dst) != BROTLI_DECODER_RESULT_SUCCESS ||
      out_size != entry.original_size)
    return std::nullopt;
  return out;
}

std::string_view content_type(std::string_view path) {
  struct Kind {
    std::string_view ending, type;
  };
  static constexpr Kind kKinds[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".woff2", "font/woff2"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
  };
  for (const auto& k : kKinds)
    if (path.size() >= k.ending.size() && path.substr(path.size() - k.ending.size()) == k.ending) return k.type;
  // Licence texts and anything else without a known ending.
  return "text/plain; charset=utf-8";
}

}  // namespace assets
