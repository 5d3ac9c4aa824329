#pragma once
// A top-level Win32 window. Main thread only.
#include <windows.h>

#include <memory>

#include "platform/window.hpp"

namespace kelvaro::platform::windows_backend {

class Win32Menu;

class Win32Window final : public Window {
public:
    static std::expected<std::unique_ptr<Window>, std::string> create(const WindowOptions& options,
                                                                      WindowEventHandler on_event);
    ~Win32Window() override;

    std::expected<void, std::string> show() override;
    std::expected<void, std::string> focus() override;
    std::string title() const override;
    bool is_minimized() const override;
    std::expected<void, std::string> unminimize() override;
    std::expected<void, std::string> toggle_maximize() override;
    std::expected<WindowInfo, std::string> info() const override;
    std::expected<void, std::string> set_menu(std::vector<MenuItemOptions> menu, MenuChoiceHandler on_choice) override;
    void destroy() override;

    HWND hwnd() const { return hwnd_; }
    // The menu bar's menu, if the window has one.
    HMENU menu_bar() const;

private:
    Win32Window(const WindowOptions& options, WindowEventHandler on_event);
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    void emit(const WindowEvent& event);
    // A command of the menu bar was chosen.
    void menu_command(unsigned command);
    // Takes the menu bar off a window about to be destroyed, which would destroy it too.
    void detach_menu_bar();
    // Outer size in pixels for a client area of `width` x `height` logical units at `dpi`.
    SIZE outer_size(double width, double height, UINT dpi) const;

    HWND hwnd_ = nullptr;
    WindowOptions options_;
    WindowEventHandler on_event_;
    DWORD style_ = 0, ex_style_ = 0;
    std::shared_ptr<Win32Menu> menu_bar_;
    MenuChoiceHandler on_menu_choice_;
    // Shared with the events queued for the application: false once this object is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kelvaro::platform::windows_backend
