/*
 * Creates the platform object, copies the command line into valid UTF-8 strings and picks the
 * hotkey service.
 */
#include "platform/linux/linux_platform.hpp"

#include "platform/linux/portal_hotkeys.hpp"
#include "platform/linux/x11_hotkeys.hpp"
#include "platform/main_thread.hpp"
#include "support/url/utf8.hpp"

namespace kelvaro::platform {

std::unique_ptr<Platform> create_native_platform() { return std::make_unique<linux_backend::LinuxPlatform>(); }

std::vector<std::string> process_arguments(int argc, char** argv) {
    // Arguments arrive as the bytes the caller passed; the desktop hands over UTF-8.
    std::vector<std::string> args;
    // A null entry becomes an empty string, so the positions match argv.
    for (int i = 0; i < argc; ++i) support::url::detail::append_valid_utf8(args.emplace_back(), argv[i] ? argv[i] : "");
    return args;
}

namespace linux_backend {

HotKeys& LinuxPlatform::hotkeys() {
    expect_main_thread();
    if (!hotkeys_) hotkeys_ = make_portal_hotkeys();
    // Reached when the portal gave null; the last resort is an object too, so the reference below
    // is valid.
    if (!hotkeys_) hotkeys_ = x11_display() ? make_x11_hotkeys() : make_absent_hotkeys();
    return *hotkeys_;
}

}  // namespace linux_backend
}  // namespace kelvaro::platform
