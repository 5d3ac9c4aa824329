#pragma once
// An integration: a named unit with its own state, page commands and optional page script,
// registered on the builder and initialised while the application is built.
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kelvaro::shell {

class App;

class Integration {
public:
    virtual ~Integration() = default;
    [[nodiscard]] virtual std::string_view name() const = 0;
    // Main thread, once, in registration order. `settings` is the manifest's entry under name(),
    // or null when there is none.
    virtual std::expected<void, std::string> initialize(App& app, const nlohmann::json& settings) = 0;
    // Script run in every document before the page's own scripts; empty for none.
    [[nodiscard]] virtual std::string page_script() const { return {}; }
};

}  // namespace kelvaro::shell
