// The page side of a command arrives as one JSON text {"cmd": name, "args": {...}}
// and its answer goes back as {"ok": true, "value": ...} or {"ok": false, "error": text};
// the injected bridge script turns that into a resolved or rejected promise.
#pragma once

#include <string>
#include <string_view>

#include "commands.hpp"

namespace host {

// The global object the bridge script defines on the page.
inline constexpr const char* kBridgeObject = "tenrowHost";
// The script message channel the bridge posts to.
inline constexpr const char* kBridgeChannel = "tenrow";

std::string handle_message(Desktop& desktop, const Settings& settings, std::string_view message);

}  // namespace host
