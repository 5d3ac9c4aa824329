#include "platform/windows/win32_tray_icon.hpp"

#include <shellapi.h>
#include <windowsx.h>

#include <cstring>

#include "platform/main_thread.hpp"
#include "platform/windows/text.hpp"
#include "platform/windows/win32_event_loop.hpp"

namespace kelvaro::platform::windows_backend {
namespace {

constexpr wchar_t tray_window_class[] = L"KelvaroTrayIcon";
constexpr UINT wm_tray_callback = WM_APP + 1;
constexpr UINT wm_open_menu = WM_APP + 2;  // lParam: where (screen pixels)
constexpr UINT icon_number = 1;
constexpr UINT_PTR leave_timer = 1;
constexpr UINT leave_poll_ms = 100;

// Sent to every top-level window when the taskbar (Explorer) starts again.
UINT taskbar_created() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

bool register_tray_class() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = tray_window_class;
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

SIZE small_icon_size() {
    const UINT dpi = GetDpiForSystem();
    SIZE size{GetSystemMetricsForDpi(SM_CXSMICON, dpi), GetSystemMetricsForDpi(SM_CYSMICON, dpi)};
    if (size.cx <= 0 || size.cy <= 0) size = {16, 16};
    return size;
}

// Copies `text` into a fixed buffer, cut short (never inside a surrogate pair) where it does not fit.
template <std::size_t N>
void copy_text(wchar_t (&out)[N], const std::string& text) {
    std::wstring w = wide(text);
    std::size_t n = std::min(w.size(), N - 1);
    if (n > 0 && n < w.size() && w[n - 1] >= 0xD800 && w[n - 1] <= 0xDBFF) --n;
    std::memcpy(out, w.data(), n * sizeof(wchar_t));
    out[n] = L'\0';
}

}  // namespace

HICON icon_of(const IconImage& image, int width, int height) {
    HBITMAP colour = bgra_bitmap(image, width, height, false);
    if (!colour) return nullptr;
    // The colour bitmap's alpha decides; the mask is there because an icon must have one.
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    ICONINFO ii{};
    ii.fIcon = TRUE;
    ii.hbmColor = colour;
    ii.hbmMask = mask;
    HICON icon = mask ? CreateIconIndirect(&ii) : nullptr;
    DeleteObject(colour);
    if (mask) DeleteObject(mask);
    return icon;
}

std::expected<std::unique_ptr<TrayIcon>, std::string> Win32TrayIcon::create(const TrayIconOptions& options) {
    if (auto error = icon_image_error(options.image)) return std::unexpected(std::move(*error));
    std::shared_ptr<Win32Menu> menu;
    if (!options.menu.empty()) {
        auto made = Win32Menu::create(options.menu, Win32Menu::Form::Popup);
        if (!made) return std::unexpected(std::move(made.error()));
        menu = std::move(*made);
    }
    if (!register_tray_class())
        return std::unexpected("cannot register the tray icon's window: " + system_message(GetLastError()));
    const SIZE size = small_icon_size();
    HICON icon = icon_of(options.image, size.cx, size.cy);
    if (!icon) return std::unexpected("cannot make the tray icon's image: " + system_message(GetLastError()));

    std::unique_ptr<Win32TrayIcon> tray(new Win32TrayIcon(options));
    tray->icon_ = icon;
    tray->menu_ = std::move(menu);
    tray->options_.menu.clear();  // built into the menu; not kept twice
    // A hidden top-level window rather than a message-only one: those receive no broadcast
    // (TaskbarCreated) and cannot take the foreground that a menu needs.
    tray->hwnd_ = CreateWindowExW(WS_EX_TOOLWINDOW, tray_window_class, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!tray->hwnd_) return std::unexpected("cannot create the tray icon's window: " + system_message(GetLastError()));
    SetWindowLongPtrW(tray->hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(tray.get()));
    SetWindowLongPtrW(tray->hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32TrayIcon::window_proc));
    // An elevated program would not get the taskbar's broadcast from the user's desktop otherwise.
    ChangeWindowMessageFilterEx(tray->hwnd_, taskbar_created(), MSGFLT_ALLOW, nullptr);
    // Refused while no taskbar runs (early in a session): the icon comes with TaskbarCreated.
    tray->add();
    return tray;
}

Win32TrayIcon::Win32TrayIcon(TrayIconOptions options) : options_(std::move(options)) {}

Win32TrayIcon::~Win32TrayIcon() {
    expect_main_thread();
    *alive_ = false;
    if (menu_open_) EndMenu();
    remove();
    if (hwnd_) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);  // no callback after this
        DestroyWindow(hwnd_);
    }
    if (icon_) DestroyIcon(icon_);
}

bool Win32TrayIcon::add() {
    if (!visible_ || added_) return true;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd_;
    data.uID = icon_number;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = wm_tray_callback;
    data.hIcon = icon_;
    copy_text(data.szTip, options_.tooltip.value_or(""));
    if (!Shell_NotifyIconW(NIM_ADD, &data)) return false;
    added_ = true;
    data.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &data);
    return true;
}

void Win32TrayIcon::modify(UINT flags) {
    if (!added_) return;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd_;
    data.uID = icon_number;
    data.uFlags = flags | NIF_SHOWTIP;
    data.hIcon = icon_;
    copy_text(data.szTip, options_.tooltip.value_or(""));
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

void Win32TrayIcon::remove() {
    if (!added_) return;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd_;
    data.uID = icon_number;
    Shell_NotifyIconW(NIM_DELETE, &data);
    added_ = false;
}

std::expected<void, std::string> Win32TrayIcon::set_image(IconImage image) {
    expect_main_thread();
    if (auto error = icon_image_error(image)) return std::unexpected(std::move(*error));
    const SIZE size = small_icon_size();
    HICON icon = icon_of(image, size.cx, size.cy);
    if (!icon) return std::unexpected("cannot make the tray icon's image: " + system_message(GetLastError()));
    HICON old = std::exchange(icon_, icon);
    modify(NIF_ICON);
    DestroyIcon(old);  // the shell keeps its own copy
    options_.image = std::move(image);
    return {};
}

void Win32TrayIcon::set_tooltip(std::optional<std::string> text) {
    expect_main_thread();
    options_.tooltip = std::move(text);
    modify(NIF_TIP);
}

// The notification area shows no title on Windows; it is kept for whoever asks.
void Win32TrayIcon::set_title(std::optional<std::string> text) {
    expect_main_thread();
    options_.title = std::move(text);
}

void Win32TrayIcon::set_visible(bool visible) {
    expect_main_thread();
    visible_ = visible;
    if (visible) add();
    else remove();
}

void Win32TrayIcon::set_menu(std::vector<MenuItemOptions> menu) {
    expect_main_thread();
    if (menu.empty()) {
        menu_.reset();
        return;
    }
    auto made = Win32Menu::create(menu, Win32Menu::Form::Popup);
    // The interface takes no failure here: entries the menu cannot show leave the icon without one.
    if (!made) {
        menu_.reset();
        return;
    }
    menu_ = std::move(*made);
}

void Win32TrayIcon::set_menu_on_left_click(bool on) {
    expect_main_thread();
    options_.menu_on_left_click = on;
}

LRESULT CALLBACK Win32TrayIcon::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<Win32TrayIcon*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
    return self->handle(message, wparam, lparam);
}

LRESULT Win32TrayIcon::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == wm_tray_callback) {
        // Version 4: the message in the low word, the pointer (screen pixels) in wParam.
        on_pointer(LOWORD(lparam), {double(GET_X_LPARAM(wparam)), double(GET_Y_LPARAM(wparam))});
        return 0;
    }
    if (message == wm_open_menu) {
        open_menu({double(GET_X_LPARAM(lparam)), double(GET_Y_LPARAM(lparam))});
        return 0;
    }
    if (message == WM_TIMER && wparam == leave_timer) {
        on_leave_poll();
        return 0;
    }
    if (message == taskbar_created() && message != 0) {
        added_ = false;  // the new taskbar knows no icons
        add();
        return 0;
    }
    return DefWindowProcW(hwnd_, message, wparam, lparam);
}

void Win32TrayIcon::on_pointer(unsigned message, Position pointer) {
    auto reaction = pointer_.on_message(message, pointer, options_.menu_on_left_click);
    if (reaction.watch_leave) SetTimer(hwnd_, leave_timer, leave_poll_ms, nullptr);
    auto alive = alive_;
    for (auto& event : reaction.events) {
        deliver(std::move(event), pointer);
        if (!*alive) return;  // a handler released the icon
    }
    // Opened once this message is answered: the menu's loop is modal, and the shell may be
    // waiting for the answer.
    if (reaction.open_menu && menu_)
        PostMessageW(hwnd_, wm_open_menu, 0, MAKELPARAM(short(pointer.x), short(pointer.y)));
}

void Win32TrayIcon::on_leave_poll() {
    POINT cursor{};
    GetCursorPos(&cursor);
    const Position at{double(cursor.x), double(cursor.y)};
    auto leave = pointer_.on_poll(at, icon_rect());
    if (!pointer_.inside()) KillTimer(hwnd_, leave_timer);
    if (leave) deliver(std::move(*leave), at);
}

void Win32TrayIcon::open_menu(Position pointer) {
    if (!menu_ || menu_open_) return;
    auto menu = menu_;  // a replacement from a handler while the menu is open waits for it to close
    auto alive = alive_;
    menu_open_ = true;
    const unsigned command = track_popup_menu(hwnd_, menu->handle(), int(pointer.x), int(pointer.y));
    if (!*alive) return;
    menu_open_ = false;
    if (command == 0) return;
    auto id = menu->choose(command);
    if (!id || !options_.on_menu_item) return;
    // The handler may release this icon.
    Win32EventLoop::to_application([alive, handler = options_.on_menu_item, id = std::move(*id)] {
        if (*alive) handler(id);
    });
}

void Win32TrayIcon::deliver(TrayIconEvent event, Position pointer) {
    event.id = options_.id;
    event.position = pointer;
    if (auto rect = icon_rect()) event.rect = *rect;
    if (!options_.on_event) return;
    // The handler may release this icon.
    Win32EventLoop::to_application([alive = alive_, handler = options_.on_event, event = std::move(event)] {
        if (*alive) handler(event);
    });
}

std::optional<Rect> Win32TrayIcon::icon_rect() const {
    if (!added_) return std::nullopt;
    NOTIFYICONIDENTIFIER which{};
    which.cbSize = sizeof which;
    which.hWnd = hwnd_;
    which.uID = icon_number;
    RECT r{};
    if (FAILED(Shell_NotifyIconGetRect(&which, &r))) return std::nullopt;
    return Rect{{double(r.left), double(r.top)}, double(r.right - r.left), double(r.bottom - r.top)};
}

}  // namespace kelvaro::platform::windows_backend
