#pragma once
// A group: a named unit with its own state, page commands and optional page scripts,
// registered on the builder and initialised while the application is built, through the context
// it is handed then.
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/commands.hpp"
#include "bridge/events.hpp"
#include "manifest/app_manifest.hpp"
#include "platform/platform.hpp"
#include "support/task_runner.hpp"

namespace kelvaro::shell {

class App;

// What a group plugs in with. Main thread, during initialize(); what it returns (the
// emitter, the platform, the workers) lives as long as the application and keeps its own thread
// rules.
class GroupContext {
public:
    GroupContext(App& app, const nlohmann::json& settings) : app_(app), settings_(settings) {}

    // The manifest's entry under the group's name, or null when there is none.
    [[nodiscard]] const nlohmann::json& settings() const { return settings_; }
    // The process arguments, the program path first, as UTF-8.
    [[nodiscard]] std::span<const std::string> arguments() const;
    // Any thread: the application's manifest.
    [[nodiscard]] const manifest::AppManifest& manifest() const;
    // Page commands of the group `group.name()`.
    void add_commands(bridge::Commands commands);
    // A script injected into every document after the core groups' scripts, in the order added.
    void add_page_script(std::string script);
    // Any thread: events to the page's listeners.
    [[nodiscard]] bridge::Events& events();
    [[nodiscard]] platform::Platform& platform();
    // Any thread: the asynchronous task runner's workers.
    [[nodiscard]] support::TaskRunner& workers();
    // `handler` runs on the main thread when the top document of a web view ends (a reload, a
    // navigation, its engine's process ended) or the web view goes (`webview_gone`).
    void on_document_ended(std::function<void(const std::string& webview, bool webview_gone)> handler);
    // The application, for what runs on the main thread while it runs.
    [[nodiscard]] App& app() { return app_; }

private:
    App& app_;
    const nlohmann::json& settings_;
};

class Group {
public:
    virtual ~Group() = default;
    [[nodiscard]] virtual std::string_view name() const = 0;
    // Main thread, once, in registration order.
    virtual std::expected<void, std::string> initialize(GroupContext& context) = 0;
};

// A group whose whole state lives in what `initialize` plugs in (its commands' captures, its
// handlers): `initialize` is `setup`.
std::unique_ptr<Group> make_group(std::string name,
                                  std::function<std::expected<void, std::string>(GroupContext&)> setup);

}  // namespace kelvaro::shell
