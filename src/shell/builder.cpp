/*
 * Collects the groups, setup hook and arguments, then turns them and a manifest into an `App`. The
 * invoke key is made first, so a builder exists only if the random source worked. Building goes
 * through stages that depend on each other, and the first failure returns its text and drops
 * whatever was built.
 */
#include "shell/builder.hpp"

#include <array>

#include "bridge/bridge.hpp"
#include "shell/host_events.hpp"
#include "support/z85.hpp"

namespace kelvaro::shell {

std::expected<std::string, std::string> make_invoke_key(platform::Platform& platform) {
    std::array<std::byte, 16> bytes{};
    if (auto r = platform.system().fill_random(bytes); !r)
        return std::unexpected("failed to read random bytes: " + r.error());
    // Z85 writes 5 characters for every 4 bytes, so the input length must be a multiple of 4: 16
    // bytes give 20 characters.
    return support::z85_encode(bytes);
}

std::expected<Builder, std::string> Builder::create(platform::Platform& platform) {
    auto key = make_invoke_key(platform);
    if (!key) return std::unexpected(key.error());
    return Builder(platform, std::move(*key));
}

// The setters return an lvalue reference, but `build` needs an rvalue, so a chain of them has to
// be wrapped in `std::move` before building.
Builder& Builder::group(std::unique_ptr<Group> group) {
    groups_.push_back(std::move(group));
    return *this;
}

Builder& Builder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

Builder& Builder::arguments(std::vector<std::string> arguments) {
    arguments_ = std::move(arguments);
    return *this;
}

// Moves the key, groups, hook and arguments out, so the builder is spent afterwards. The platform
// is only borrowed and must outlive the `App`.
std::expected<std::unique_ptr<App>, std::string> Builder::build(manifest::AppManifest manifest) && {
    if (auto r = platform_->event_loop().init_event_loop(); !r)
        return std::unexpected("failed to create the event loop: " + r.error());
    // Has to come before the next statement, which moves `manifest` away.
    auto table = bridge::resolve_permission_table(manifest.permissions);
    if (!table) return std::unexpected("invalid permission data: " + table.error());
    auto app = std::make_unique<App>(*platform_, std::move(manifest), std::move(invoke_key_), std::move(*table),
                                     std::move(groups_), std::move(setup_));
    app->set_arguments(std::move(arguments_));
    app->set_webview_runtime_present(platform_->web_engine().probe_webview_runtime());
    install_host_events(*app, app->bridge().events());
    if (auto r = create_manifest_tray_icon(*app); !r) return std::unexpected(r.error());
    // Last, because a group may read the arguments through its context while it initialises, and
    // they are set above.
    if (auto r = app->initialize_groups(); !r) return std::unexpected(r.error());
    return app;
}

}  // namespace kelvaro::shell
