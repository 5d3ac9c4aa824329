#pragma once
// The program on the in-process platform, as the fuzz targets of the page bridge drive it: made by
// fuzz/program_main.cpp with the program's own assembly (core groups, the three desktop groups, the
// tray set up once the loop runs), its event loop running while libFuzzer feeds the target. It
// adds a command group "fuzz" whose "echo" answers the payload (bytes as bytes), permitted for the
// main window's local content. Inputs name the process's invoke key as "@K", which `with_key`
// replaces. Main thread (the fuzzing loop's), inside LLVMFuzzerTestOneInput.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridge/bridge.hpp"
#include "platform/double/fake_platform.hpp"
#include "require.hpp"
#include "shell/app.hpp"

namespace fuzzing {

namespace platform = kelvaro::platform;
namespace bridge = kelvaro::bridge;

struct BridgeApp {
    platform::testing::FakePlatform platform;
    kelvaro::shell::App* app = nullptr;
    platform::testing::FakeWebView* webview = nullptr;  // the main window's

    // The one of this process; its loop runs while the target does.
    static BridgeApp& instance();

    // Runs the loop's tasks until `done()` holds, waiting for what the workers hand back; false
    // when the loop is quitting or nothing came for a minute: a call that ends or stalls the program.
    template <typename Done>
    bool settle(const Done& done) {
        for (;;) {
            platform.drain();
            if (done()) return true;
            if (platform.quitting() || !platform.wait_posted(std::chrono::minutes(1))) return false;
        }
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

}  // namespace fuzzing
