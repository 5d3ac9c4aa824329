#pragma once
// The platform layer: what the program asks of the operating system, and nothing more, as a handful
// of small interfaces, one header each. A backend (linux/, windows/) implements them; platform/double/
// implements them in-process for unit tests. `Platform` hands out a backend's objects.
//
// Threads: each header says which thread may call what. `EventLoop::post` is the one way from another
// thread to the main thread.
#include <memory>
#include <string>
#include <vector>

#include "platform/event_loop.hpp"
#include "platform/hotkeys.hpp"
#include "platform/main_thread.hpp"
#include "platform/menus.hpp"
#include "platform/notifications.hpp"
#include "platform/scheme_registry.hpp"
#include "platform/screens.hpp"
#include "platform/system.hpp"
#include "platform/tray.hpp"
#include "platform/web_engine.hpp"
#include "platform/window.hpp"

namespace kelvaro::platform {

// Any thread, except `hotkeys`: each accessor hands out the same object for the life of the
// platform.
class Platform {
public:
    virtual ~Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    virtual EventLoop& event_loop() = 0;
    virtual Windows& windows() = 0;
    virtual Menus& menus() = 0;
    virtual Tray& tray() = 0;
    virtual WebEngine& web_engine() = 0;
    virtual Screens& screens() = 0;
    virtual System& system() = 0;
    // Where the handlers of URL schemes are registered (see scheme_registry.hpp).
    virtual SchemeRegistry& scheme_registry() = 0;
    // Desktop notifications (the service keeps its own thread rules).
    virtual Notifications& notifications() = 0;
    // Main thread only: system-wide hot keys (hotkeys.hpp); the same object for the life of the
    // platform.
    virtual HotKeys& hotkeys() = 0;

protected:
    // The thread that makes the platform is its main thread (main_thread.hpp).
    Platform() { bind_main_thread(); }
};

// The backend this program was linked with.
std::unique_ptr<Platform> create_native_platform();

// The process arguments as UTF-8 text, the program path first (bytes that are not text in the
// system's encoding read as U+FFFD).
std::vector<std::string> process_arguments(int argc, char** argv);

}  // namespace kelvaro::platform
