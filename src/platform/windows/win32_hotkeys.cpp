#include <windows.h>

#include <map>

#include "platform/main_thread.hpp"
#include "platform/windows/win32_event_loop.hpp"
#include "platform/windows/win32_hotkeys.hpp"
#include "platform/windows/win32_system.hpp"

namespace kelvaro::platform::windows_backend {
namespace {

constexpr wchar_t hotkey_window_class[] = L"KelvaroHotKeys";

class Win32HotKeys final : public HotKeys {
public:
    ~Win32HotKeys() override {
        if (!window_) return;
        for (const auto& [id, vk] : registered_) UnregisterHotKey(window_, int(id));
        DestroyWindow(window_);
    }

    std::expected<void, HotKeyError> register_hotkey(std::uint32_t modifiers, std::uint32_t virtual_key,
                                                     std::uint32_t id) override {
        expect_main_thread();
        if (registered_.contains(id)) return std::unexpected(HotKeyError{HotKeyError::Kind::AlreadyRegistered, 0, {}});
        if (auto made = ensure_window(); !made) return std::unexpected(made.error());
        // Holding the keys down must not repeat the press.
        const UINT flags = (modifiers & (MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN)) | MOD_NOREPEAT;
        if (!RegisterHotKey(window_, int(id), flags, virtual_key)) {
            const DWORD error = GetLastError();
            if (error == ERROR_HOTKEY_ALREADY_REGISTERED)
                return std::unexpected(HotKeyError{HotKeyError::Kind::AlreadyRegistered, int(error), {}});
            return std::unexpected(system_failure(error));
        }
        registered_[id] = virtual_key;
        return {};
    }

    std::expected<void, HotKeyError> unregister_hotkey(std::uint32_t id) override {
        expect_main_thread();
        if (!window_ || !UnregisterHotKey(window_, int(id))) {
            const DWORD error = window_ ? GetLastError() : 0;
            return std::unexpected(HotKeyError{HotKeyError::Kind::NotRegistered, int(error), {}});
        }
        registered_.erase(id);
        return {};
    }

    void set_press_handler(std::function<void(const HotKeyPress&)> on_press) override {
        expect_main_thread();
        on_press_ = std::move(on_press);
    }

    bool is_key_down(std::uint32_t virtual_key) override {
        // The high bit is the key's state now; the low one only says it went down since the last read.
        return virtual_key <= 0xFF && (GetAsyncKeyState(int(virtual_key)) & 0x8000) != 0;
    }

private:
    static HotKeyError system_failure(DWORD error) {
        return {HotKeyError::Kind::System, int(error),
                system_error_text(error).value_or("Unknown error " + std::to_string(error))};
    }

    // The window that receives WM_HOTKEY, made on the first registration's thread.
    std::expected<void, HotKeyError> ensure_window() {
        if (window_) return {};
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = window_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = hotkey_window_class;
        if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return std::unexpected(system_failure(GetLastError()));
        // Message-only: never shown, never in the way of the desktop, yet a window of this thread.
        window_ =
            CreateWindowExW(0, hotkey_window_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        if (!window_) return std::unexpected(system_failure(GetLastError()));
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return {};
    }

    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        auto* self = reinterpret_cast<Win32HotKeys*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && message == WM_HOTKEY) {
            // Ids below 0 are the system's own hot keys (IDHOT_SNAPWINDOW and the like).
            const HotKeyPress press{static_cast<std::uint32_t>(wparam), static_cast<std::uint32_t>(HIWORD(lparam))};
            // Checked when the press reaches the application: a hot key released meanwhile is not
            // reported. The hot keys live as long as the platform, and with it its queued tasks.
            Win32EventLoop::to_application([self, press] {
                if (!self->on_press_ || !self->registered_.contains(press.id)) return;
                auto on_press = self->on_press_;  // the handler may replace itself
                on_press(press);
            });
            return 0;
        }
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }

    HWND window_ = nullptr;
    std::map<std::uint32_t, std::uint32_t> registered_;  // id -> virtual key
    std::function<void(const HotKeyPress&)> on_press_;
};

}  // namespace

std::unique_ptr<HotKeys> make_win32_hotkeys() { return std::make_unique<Win32HotKeys>(); }

}  // namespace kelvaro::platform::windows_backend
