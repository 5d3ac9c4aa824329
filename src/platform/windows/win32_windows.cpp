/*
 * Makes windows by passing the options and event handler on to Win32Window::create, after checking
 * that the call comes from the main thread.
 */
#include "platform/windows/win32_windows.hpp"

#include "platform/main_thread.hpp"
#include "platform/windows/win32_window.hpp"

namespace kelvaro::platform::windows_backend {

std::expected<std::unique_ptr<Window>, std::string> Win32Windows::create_window(const WindowOptions& options,
                                                                                WindowEventHandler on_event) {
    expect_main_thread();
    return Win32Window::create(options, std::move(on_event));
}

}  // namespace kelvaro::platform::windows_backend
