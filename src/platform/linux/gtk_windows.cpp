/*
 * Builds a window on the main thread and passes its sole ownership to the caller; construction
 * reports no failure, so the result holds a window.
 */
#include "platform/linux/gtk_windows.hpp"

#include "platform/linux/gtk_window.hpp"
#include "platform/main_thread.hpp"

namespace kelvaro::platform::linux_backend {

std::expected<std::unique_ptr<Window>, std::string> GtkWindows::create_window(const WindowOptions& options,
                                                                              WindowEventHandler on_event) {
    expect_main_thread();
    return std::make_unique<GtkWindowImpl>(options, std::move(on_event));
}

}  // namespace kelvaro::platform::linux_backend
