// The engine's single entry: a method name and a JSON request in, a JSON
// answer out. Every failure comes back as {"error": "..."}; nothing throws out
// of `call`, and no state is kept between calls.
#pragma once

#include <string>
#include <string_view>

namespace api {

std::string call(std::string_view method, std::string_view input);

// {"error": text}, written as the engine writes every answer.
std::string error_answer(std::string_view text);

}  // namespace api
