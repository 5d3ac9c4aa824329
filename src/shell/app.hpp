#pragma once
// The application object: owns the manifest, the integrations, the windows and the event loop
// for the life of the process. Main thread only, except where a member says otherwise.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/app_manifest.hpp"
#include "platform/platform.hpp"
#include "shell/integration.hpp"
#include "shell/window.hpp"

namespace kelvaro::shell {

class App;

// Fails with a text the run sequence reports.
using SetupHook = std::function<std::expected<void, std::string>(App&)>;

enum class RunEvent { Ready, ExitRequested, Exit };

// What the handlers hold: a reference to the application, cheap to copy.
class AppHandle {
public:
    explicit AppHandle(App& app) : app_(&app) {}
    [[nodiscard]] App& app() const { return *app_; }
    App* operator->() const { return app_; }

private:
    App* app_;
};

class App {
public:
    static constexpr int fatal_exit_status = 101;

    App(platform::Platform& platform, manifest::AppManifest manifest, std::string invoke_key,
        std::vector<std::unique_ptr<Integration>> integrations, SetupHook setup);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    [[nodiscard]] AppHandle handle() { return AppHandle(*this); }
    // Any thread.
    [[nodiscard]] const manifest::AppManifest& manifest() const { return manifest_; }
    [[nodiscard]] platform::Platform& platform() { return platform_; }
    // Any thread.
    [[nodiscard]] const std::string& invoke_key() const { return invoke_key_; }

    // Initialises the integrations in registration order; the first failure stops.
    std::expected<void, std::string> initialize_integrations();
    [[nodiscard]] Integration* integration(std::string_view name) const;

    // Runs the event loop until an exit request goes through and returns the process exit status.
    int run(std::function<void(RunEvent)> on_event);

    // Asks the loop to end with `code` (none: 0). Takes effect after the current handler returns;
    // when the loop is not running the process ends at once. Nothing can prevent it.
    void request_exit(std::optional<int> code);

    [[nodiscard]] Window* window(std::string_view label);
    [[nodiscard]] std::vector<std::string> window_labels() const;
    std::expected<Window*, std::string> create_window(const manifest::WindowEntry& entry);

    // A close request on a window is cancelled when any guard returns true for its label.
    void add_close_guard(std::function<bool(const std::string& label)> guard);

private:
    void on_ready();
    void on_window_event(const std::string& label, const platform::WindowEvent& event);
    void fail_setup(const std::string& message);

    platform::Platform& platform_;
    manifest::AppManifest manifest_;
    std::string invoke_key_;
    std::vector<std::unique_ptr<Integration>> integrations_;
    SetupHook setup_;
    std::function<void(RunEvent)> on_event_;
    std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
    std::vector<std::function<bool(const std::string&)>> close_guards_;
    std::optional<int> exit_status_;
};

}  // namespace kelvaro::shell
