/*
 * Declares the factory for top-level windows, which keeps no state: a window it makes belongs to
 * the caller.
 */
#pragma once
// Top-level windows as GtkWindows (gtk_window.hpp).
#include "platform/window.hpp"

namespace kelvaro::platform::linux_backend {

class GtkWindows final : public Windows {
public:
    std::expected<std::unique_ptr<Window>, std::string> create_window(const WindowOptions& options,
                                                                      WindowEventHandler on_event) override;
};

}  // namespace kelvaro::platform::linux_backend
