#pragma once
// The program's application on the in-process platform, built once per fuzzing process: the main
// window with its web view, and a command group "fuzz" whose "echo" answers the payload (bytes as
// bytes), permitted for the main window's local content. Inputs name the process's invoke key as
// "@K", which `with_key` replaces.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/bridge.hpp"
#include "manifest/app_manifest.hpp"
#include "platform/double/fake_platform.hpp"
#include "shell/builder.hpp"

namespace fuzzing {

namespace platform = kelvaro::platform;
namespace bridge = kelvaro::bridge;

struct BridgeApp {
    platform::testing::FakePlatform platform;
    std::unique_ptr<kelvaro::shell::App> app;
    platform::testing::FakeWebView* webview = nullptr;

    static BridgeApp& instance() {
        static BridgeApp* built = [] {
            auto* b = new BridgeApp;
            auto manifest = kelvaro::manifest::build_manifest();
            if (!manifest) fail(manifest.error());
            kelvaro::manifest::grant_group(manifest->permissions, "fuzz", {"echo"});
            auto builder = kelvaro::shell::Builder::create(b->platform);
            if (!builder) fail(builder.error());
            auto app = std::move(*builder).build(std::move(*manifest));
            if (!app) fail(app.error());
            b->app = std::move(*app);
            bridge::CommandGroup fuzz("fuzz");
            fuzz.sync("echo", [](bridge::Invocation& c) {
                if (auto* bytes = std::get_if<bridge::Bytes>(&c.request.body))
                    return bridge::Answer::bytes(bytes->data);
                return bridge::Answer::json(std::get<nlohmann::json>(c.request.body));
            });
            b->app->bridge().add_group(std::move(fuzz));
            auto window = b->app->create_window(b->app->manifest().windows.at(0));
            if (!window) fail(window.error());
            b->webview = b->platform.webviews.at(0);
            return b;
        }();
        return *built;
    }

    // `text` with every "@K" replaced by the invoke key.
    [[nodiscard]] std::string with_key(std::string_view text) const {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '@' && i + 1 < text.size() && text[i + 1] == 'K') {
                out += app->invoke_key();
                ++i;
            } else {
                out += text[i];
            }
        }
        return out;
    }

    [[noreturn]] static void fail(const std::string& why) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::abort();
    }
};

// Stops the fuzzer with `what` when `ok` is false.
inline void require(bool ok, const char* what, std::string_view detail = {}) {
    if (ok) return;
    const std::string shown(detail.substr(0, 2000));
    std::fprintf(stderr, "invariant broken: %s\n%s\n", what, shown.c_str());
    std::abort();
}

}  // namespace fuzzing
