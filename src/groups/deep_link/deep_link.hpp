#pragma once
// The deep-link group: the program's own URL schemes. At start it takes a link of one of the
// configured schemes from the process arguments as the current link and announces it with the
// event "deep-link://new-url"; the command group "deep-link" lets callers read it and register the
// program as the handler of a scheme (registration.hpp).
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "groups/deep_link/settings.hpp"
#include "shell/group.hpp"

namespace kelvaro::groups::deep_link {

inline constexpr std::string_view new_url_event = "deep-link://new-url";

// The link of a process started by one: exactly one argument after the program path, an absolute
// URL whose scheme (lower case, as parsed) is one of `schemes`; its serialisation, or nothing.
std::optional<std::string> link_from_arguments(std::span<const std::string> arguments,
                                               const std::vector<std::string>& schemes);

// The current links: absent, or set once to a list of URLs. Every member is safe from any thread.
class CurrentLinks {
public:
    // False, changing nothing, when they are already set.
    bool set(std::vector<std::string> links);
    [[nodiscard]] std::optional<std::vector<std::string>> get() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::vector<std::string>> links_;
};

// The commands "get_current", "register", "unregister", "is_registered", all asynchronous.
bridge::Commands command_group(std::shared_ptr<const CurrentLinks> links, platform::SchemeRegistry& registry,
                               std::string identifier);

class DeepLink final : public shell::Group {
public:
    [[nodiscard]] std::string_view name() const override { return "deep-link"; }
    std::expected<void, std::string> initialize(shell::GroupContext& context) override;
    // Main thread, after initialisation.
    [[nodiscard]] const Settings& settings() const { return settings_; }
    // Any thread.
    [[nodiscard]] std::optional<std::vector<std::string>> current() const { return links_->get(); }
    // The group as registered with the bridge; null before initialisation.
    [[nodiscard]] const bridge::Commands* commands() const { return group_ ? &*group_ : nullptr; }

private:
    Settings settings_;
    std::shared_ptr<CurrentLinks> links_ = std::make_shared<CurrentLinks>();
    std::optional<bridge::Commands> group_;
};

}  // namespace kelvaro::groups::deep_link
