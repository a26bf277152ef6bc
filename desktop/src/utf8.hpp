// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

// Length of the well-formed sequence at the start of s, or 0 when it is not one.
std::size_t sequence_length(std::string_view s);

// Decodes the well-formed sequence at the start of s (sequence_length(s) > 0).
char32_t decode(std::string_view s);

bool valid(std::string_view s);

void append(std::string& out, char32_t cp);

}  // namespace utf8
