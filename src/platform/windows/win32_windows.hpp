/*
 * Declares the window factory behind the Windows interface; it holds no state, and the caller
 * becomes sole owner of the window it gets.
 */
#pragma once
// Top-level windows as Win32 windows (win32_window.hpp).
#include "platform/window.hpp"

namespace kelvaro::platform::windows_backend {

class Win32Windows final : public Windows {
public:
    std::expected<std::unique_ptr<Window>, std::string> create_window(const WindowOptions& options,
                                                                      WindowEventHandler on_event) override;
};

}  // namespace kelvaro::platform::windows_backend
