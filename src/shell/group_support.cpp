/*
 * Resolves the window a command acts on and builds JSON geometry.
 */
#include "shell/group_support.hpp"

#include "shell/app.hpp"

namespace kelvaro::shell {

std::expected<Window*, bridge::Answer> target_window(App& app, const bridge::Invocation& call,
                                                     const std::optional<std::string>& label) {
    // Only an absent label falls back to the caller's window; an empty one is looked up as it
    // stands.
    const std::string name = label.value_or(call.window);
    auto* w = app.window(name);
    if (!w) return std::unexpected(bridge::Answer::error("window not found"));
    return w;
}

nlohmann::json to_json(const platform::Point& p) { return {{"x", p.x}, {"y", p.y}}; }
nlohmann::json to_json(const platform::Size& s) { return {{"width", s.width}, {"height", s.height}}; }

}  // namespace kelvaro::shell
