#include "bridge.hpp"

namespace host {

std::string handle_message(Desktop& desktop, const Settings& settings, std::string_view message) {
  auto answer = [](const Answer& a) {
    if (a.ok) return json::write(json::Object{{"ok", true}, {"value", a.value}});
    return json::write(json::Object{{"ok", false}, {"error", a.error}});
  };
  std::string error;
  auto msg = json::parse(message, &error);
  const json::Value* cmd = msg ? msg->find("cmd") : nullptr;
  if (!cmd || !cmd->is_string()) return answer(Answer::failure("Bad command message: " + (msg ? "no command name" : error) + "."));
  const json::Value* args = msg->find("args");
  return answer(run(desktop, settings, cmd->as_string(), args ? *args : json::Value()));
}

}  // namespace host
