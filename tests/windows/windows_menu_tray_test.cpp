// Menus and notification-area icons of the Win32 backend, read back from Windows itself (under Wine
// here): the items a menu is built with, choices, the icon in the notification area and what its
// messages report. Menus are driven through their own message loop, as a user's keys would be.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <functional>

#include "platform/windows/win32_menu.hpp"
#include "platform/windows/win32_tray_icon.hpp"
#include "platform/windows/win32_window.hpp"
#include "platform/windows/windows_platform.hpp"

using namespace kelvaro::platform;
using windows_backend::Win32Menu;
using windows_backend::Win32TrayIcon;
using windows_backend::Win32Window;
using windows_backend::WindowsPlatform;

namespace {

// Builds menus and tray icons through the backend and reads them back with Win32 calls, so the
// checks rest on what Windows holds. One sample menu serves as pop-up, window menu bar and tray
// menu, and the same check is applied to each form. Choices are made by command number, by
// WM_COMMAND, or by keys posted to an open menu. An open menu runs its own message loop and blocks
// its caller, so a timer armed beforehand acts from inside it. Tray tests send the icon's window
// the messages the shell would send.
MenuItemOptions entry(std::string id, std::string text, MenuItemKind kind = MenuItemKind::Normal) {
    MenuItemOptions e;
    e.id = std::move(id);
    e.text = std::move(text);
    e.kind = kind;
    return e;
}

// An opaque square of one colour, four bytes to a pixel: 32 * 32 * 4 = 4096 bytes, the number the
// size error further down quotes.
IconImage image(unsigned char red) {
    std::vector<unsigned char> pixels;
    for (int p = 0; p < 32 * 32; ++p) pixels.insert(pixels.end(), {red, 80, 160, 255});
    return {std::move(pixels), 32, 32};
}

// The test's menu: every kind of entry.
std::vector<MenuItemOptions> sample_menu() {
    auto check = entry("sound", "Âm thanh", MenuItemKind::Check);
    // Starts checked, so the first choice clears the mark and a second one sets it again.
    check.checked = true;
    // Shown as Ctrl+Shift+S: the first flag is Ctrl, the third Shift.
    check.accelerator = MenuAccelerator{true, false, true, false, "S"};
    auto icon = entry("pic", "Ảnh & hình", MenuItemKind::Icon);
    icon.icon = image(200);
    auto off = entry("off", "Tắt");
    off.enabled = false;
    auto sub = entry("more", "Thêm", MenuItemKind::Submenu);
    auto deep = entry("deep", "Sâu", MenuItemKind::Check);
    sub.children = {deep, entry("", "", MenuItemKind::Separator)};
    // The order matters: the checks address entries by position 0 to 5, and the key presses count
    // downwards from the top.
    return {entry("open", "Mở Kelvaro"), check, entry("", "", MenuItemKind::Separator), icon, off, sub};
}

// A copy of what Windows reports for one entry. The submenu and bitmap handles still belong to the
// menu, so they must not be destroyed here and are of use only while the menu exists.
struct Item {
    UINT type = 0, state = 0, id = 0;
    HMENU sub = nullptr;
    HBITMAP bitmap = nullptr;
    std::wstring text;
};

Item item(HMENU menu, UINT position) {
    wchar_t buffer[256] = {};
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof mii;
    // The separate type, string and bitmap flags are needed to get text and bitmap in one call;
    // the older MIIM_TYPE cannot be combined with them.
    mii.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_BITMAP | MIIM_STRING;
    mii.dwTypeData = buffer;
    mii.cch = 256;
    // TRUE makes the second argument a position and not a command number, which is how separators
    // can be read too.
    EXPECT_TRUE(GetMenuItemInfoW(menu, position, TRUE, &mii)) << position;
    return {mii.fType, mii.fState, mii.wID, mii.hSubMenu, mii.hbmpItem, buffer};
}

// Expects the untouched sample, with "sound" still checked, so it has to run before any choice is
// made. Its fatal checks leave only this function; the calling test goes on.
void check_sample(HMENU menu) {
    ASSERT_EQ(GetMenuItemCount(menu), 6);
    EXPECT_EQ(item(menu, 0).text, L"Mở Kelvaro");
    EXPECT_EQ(item(menu, 0).state & (MFS_CHECKED | MFS_DISABLED), 0u);
    // The tab moves the shortcut into the right-hand column of the menu.
    EXPECT_EQ(item(menu, 1).text, L"Âm thanh\tCtrl+Shift+S");
    EXPECT_TRUE(item(menu, 1).state & MFS_CHECKED);
    EXPECT_TRUE(item(menu, 2).type & MFT_SEPARATOR);
    EXPECT_EQ(item(menu, 3).text, L"Ảnh && hình");  // shown with its "&", not as a mnemonic
    EXPECT_NE(item(menu, 3).bitmap, nullptr);
    BITMAP bm{};
    ASSERT_TRUE(GetObjectW(item(menu, 3).bitmap, sizeof bm, &bm));
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // The 32-pixel source must have been scaled to the system's small icon size, which is 16 at 96
    // DPI.
    EXPECT_EQ(bm.bmWidth, GetSystemMetrics(SM_CXSMICON));
    EXPECT_TRUE(item(menu, 4).state & MFS_DISABLED);
    const Item sub = item(menu, 5);
    ASSERT_NE(sub.sub, nullptr);
    EXPECT_EQ(sub.text, L"Thêm");
    ASSERT_EQ(GetMenuItemCount(sub.sub), 2);
    EXPECT_EQ(item(sub.sub, 0).text, L"Sâu");
    EXPECT_FALSE(item(sub.sub, 0).state & MFS_CHECKED);
    EXPECT_TRUE(item(sub.sub, 1).type & MFT_SEPARATOR);
}

TEST(Menus, BuiltFromTheEntriesAndChosenById) {
    auto made = Win32Menu::create(sample_menu(), Win32Menu::Form::Popup);
    ASSERT_TRUE(made) << made.error();
    auto& menu = **made;
    check_sample(menu.handle());

    // Choices by command number: check entries flip their mark, also inside submenus.
    HMENU sub = item(menu.handle(), 5).sub;
    // Command numbers are given out when the menu is built, so the test reads them back from
    // Windows and assumes no values.
    const UINT sound = item(menu.handle(), 1).id, deep = item(sub, 0).id;
    EXPECT_EQ(menu.choose(item(menu.handle(), 0).id), "open");
    // Two choices in a row show a toggle: the mark goes from set to clear and back to set. The
    // entry in the submenu starts clear and needs just one.
    EXPECT_EQ(menu.choose(sound), "sound");
    EXPECT_FALSE(item(menu.handle(), 1).state & MFS_CHECKED);
    EXPECT_EQ(menu.choose(sound), "sound");
    EXPECT_TRUE(item(menu.handle(), 1).state & MFS_CHECKED);
    EXPECT_EQ(menu.choose(deep), "deep");
    EXPECT_TRUE(item(sub, 0).state & MFS_CHECKED);
    // Zero is what Windows returns when a pop-up is dismissed without a choice, so it must not
    // stand for an entry.
    EXPECT_EQ(menu.choose(0), std::nullopt);
    EXPECT_EQ(menu.choose(999), std::nullopt);

    auto bad = sample_menu();
    // The wrong key sits inside a submenu, so creation must check nested entries too, and the
    // message must name the entry by its id.
    bad[5].children[0].accelerator = MenuAccelerator{true, false, false, false, "Pause"};
    auto refused = Win32Menu::create(bad, Win32Menu::Form::Bar);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the key `Pause` of menu item `deep` is unknown");
}

// Gives each test a platform of its own with an initialised loop; if that fails, the test body is
// skipped.
class MenuTray : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform.event_loop().init_event_loop()); }
    WindowsPlatform platform;
};

WindowOptions window_options() {
    WindowOptions o;
    o.title = "Kelvaro menus";
    o.width = 640, o.height = 480;
    return o;
}

// GetClientRect always reports a top left corner of 0, 0, so right and bottom are the width and
// height.
SIZE client_size(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return {r.right, r.bottom};
}

TEST_F(MenuTray, WindowMenuBarKeepsTheClientSizeAndReportsChoices) {
    auto made = platform.windows().create_window(window_options(), {});
    ASSERT_TRUE(made);
    auto& window = static_cast<Win32Window&>(**made);
    HWND hwnd = window.hwnd();
    // Taken before the bar exists. Windows cuts a menu bar out of the client area, so the window
    // has to grow by the bar's height for this size to stay the same.
    const SIZE before = client_size(hwnd);

    std::vector<std::string> chosen;
    ASSERT_TRUE(window.set_menu(sample_menu(), [&](const std::string& id) { chosen.push_back(id); }));
    ASSERT_NE(GetMenu(hwnd), nullptr);
    EXPECT_EQ(GetMenu(hwnd), window.menu_bar());
    check_sample(GetMenu(hwnd));
    EXPECT_EQ(client_size(hwnd).cx, before.cx);
    EXPECT_EQ(client_size(hwnd).cy, before.cy);

    // A choice arrives as WM_COMMAND once the menu has closed.
    const UINT sound = item(GetMenu(hwnd), 1).id;
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(sound, 0), 0);
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(sound, 1), 0);  // an accelerator, not the menu
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(60000, 0), 0);  // no such entry
    EXPECT_EQ(chosen, std::vector<std::string>{"sound"});
    // The mark was flipped once only. Had the accelerator message counted as well, a second flip
    // would have set it again.
    EXPECT_FALSE(item(GetMenu(hwnd), 1).state & MFS_CHECKED);

    // A refused menu changes nothing; an empty one removes the bar; a handler may replace its bar.
    auto bad = sample_menu();
    auto short_pixels = bad[3].icon->rgba();
    // One byte short of the 4096 that 32 by 32 pixels need, so the image is refused, and the whole
    // menu with it.
    short_pixels.pop_back();
    bad[3].icon = IconImage(std::move(short_pixels), 32, 32);
    EXPECT_FALSE(window.set_menu(bad, {}));
    // The handle reported by the window and the one attached to it still agree after the refusal.
    EXPECT_EQ(GetMenu(hwnd), window.menu_bar());
    ASSERT_TRUE(window.set_menu({entry("a", "A")}, [&](const std::string& id) {
        chosen.push_back(id);
        // This replaces the menu and the callback that are running at this moment, so the window
        // must not depend on either once the handler has been called.
        ASSERT_TRUE(window.set_menu({entry("b", "B")}, {}));
    }));
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(item(GetMenu(hwnd), 0).id, 0), 0);
    EXPECT_EQ(chosen.back(), "a");
    EXPECT_EQ(item(GetMenu(hwnd), 0).text, L"B");
    ASSERT_TRUE(window.set_menu({}, {}));
    EXPECT_EQ(GetMenu(hwnd), nullptr);
    // Removing the bar must shrink the window again, or the client area would have gained the
    // bar's height.
    EXPECT_EQ(client_size(hwnd).cy, before.cy);

    ASSERT_TRUE(window.set_menu(sample_menu(), {}));
    // Windows destroys a menu attached to a window along with it, so the menu object must give up
    // its handle.
    window.destroy();  // with its bar: no double destruction of the menu
    EXPECT_FALSE(window.set_menu(sample_menu(), {}));
}

// Runs `act` on the thread's menu loop once a menu is open (or after a while without one).
void when_menu_open(std::function<void(HWND menu_window)> act) {
    // The timer callback cannot capture, so the action waits in a static. There is one slot: a new
    // call replaces an action that has not run yet.
    static std::function<void(HWND)> pending;
    static int ticks;
    pending = std::move(act);
    ticks = 0;
    // The menu's own loop dispatches timer messages too, so this fires even while the code that
    // opened the menu is blocked.
    SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR timer, DWORD) {
        HWND menu = FindWindowW(L"#32768", nullptr);
        // "#32768" is the window class of Windows menus. Only ticks without a visible menu are
        // counted: the 101st, after about five seconds at 50 ms each, gives up.
        if ((menu && IsWindowVisible(menu)) || ++ticks > 100) {
            // Stopped before the action runs, since the action may pump messages and let the timer
            // fire again.
            KillTimer(nullptr, timer);
            auto act = std::exchange(pending, nullptr);
            // A null handle tells the action that no menu appeared, so it can end the test instead
            // of leaving it to hang.
            if (act) act(menu && IsWindowVisible(menu) ? menu : nullptr);
        }
    });
}

void press(HWND menu_window, std::initializer_list<WPARAM> keys) {
    for (WPARAM key : keys) {
        // Posted, so the keys wait in the queue and the menu's loop takes them one by one, after
        // the calling action has returned.
        PostMessageW(menu_window, WM_KEYDOWN, key, 0);
        PostMessageW(menu_window, WM_KEYUP, key, 0);
    }
}

TEST_F(MenuTray, PopupMenuAtAPositionReportsTheChoiceAfterItClosed) {
    auto made = platform.windows().create_window(window_options(), {});
    ASSERT_TRUE(made);
    auto& window = static_cast<Win32Window&>(**made);
    // An empty menu is refused straight away, even though the loop is not running yet.
    EXPECT_EQ(platform.menus().popup_menu(window, {}, {}, {}).error(), "the menu has no items");

    std::vector<std::string> chosen;
    bool opened = false, returned_first = false;
    RECT menu_rect{};
    platform.event_loop().run([&] {
        auto result =
            platform.menus().popup_menu(window, sample_menu(), MenuPopup{Position{40, 30}}, [&](const std::string& id) {
                chosen.push_back(id);
                // The callback may run only once the menu has left the screen, so a handler can
                // open windows or another menu.
                EXPECT_EQ(FindWindowW(L"#32768", nullptr) && IsWindowVisible(FindWindowW(L"#32768", nullptr)), false);
                platform.event_loop().quit();
            });
        ASSERT_TRUE(result) << result.error();
        returned_first = true;
        // One pop-up at a time, from the call on (the menu opens as a task) until it has closed.
        EXPECT_EQ(platform.menus().popup_menu(window, sample_menu(), {}, {}).error(), "another pop-up menu is open");
        when_menu_open([&](HWND menu) {
            // Without a menu nothing would ever be chosen and the loop would not end; quitting
            // lets the check on `opened` report the failure.
            if (!menu) return platform.event_loop().quit();
            EXPECT_EQ(platform.menus().popup_menu(window, sample_menu(), {}, {}).error(),
                      "another pop-up menu is open");
            opened = true;
            // Has to be read now: the menu's window is gone once the choice is made.
            GetWindowRect(menu, &menu_rect);
            // Nothing is selected when the menu opens: the first Down selects "open", the second
            // "sound", and Enter chooses it.
            press(menu, {VK_DOWN, VK_DOWN, VK_RETURN});  // the second entry: "sound"
        });
    });
    EXPECT_TRUE(returned_first);
    ASSERT_TRUE(opened);
    EXPECT_EQ(chosen, std::vector<std::string>{"sound"});
    POINT at{40, 30};
    // The position was given relative to the window's client area, while the menu's rectangle is
    // in screen coordinates.
    ClientToScreen(window.hwnd(), &at);
    EXPECT_EQ(menu_rect.left, at.x);
    EXPECT_EQ(menu_rect.top, at.y);
}

TEST_F(MenuTray, QuitEndsAnOpenMenu) {
    auto made = platform.windows().create_window(window_options(), {});
    ASSERT_TRUE(made);
    bool opened = false, chose = false;
    platform.event_loop().run([&] {
        ASSERT_TRUE(platform.menus().popup_menu(**made, sample_menu(), {}, [&](const std::string&) { chose = true; }));
        when_menu_open([&](HWND menu) {
            opened = menu != nullptr;
            // Called from inside the menu's loop, this must close the menu and also end the outer
            // loop; otherwise run() would not return.
            platform.event_loop().quit();
        });
    });
    EXPECT_TRUE(opened);
    EXPECT_FALSE(chose);
    EXPECT_FALSE(platform.event_loop().is_running());
}

// Whether the notification area has the icon (only a shown icon can be changed).
bool shown(HWND tray_window) {
    // The shell knows an icon by its window and number together, so the 1 here must match the
    // number the backend uses. The tip is left empty, so asking this way also clears the tooltip.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = tray_window;
    data.uID = 1;
    data.uFlags = NIF_TIP;
    return Shell_NotifyIconW(NIM_MODIFY, &data);
}

// Must equal the callback message the tray icon registers with the shell; with another number its
// window would not take these messages for the shell's.
constexpr UINT tray_callback = WM_APP + 1;

// Sends the icon a message as the shell would, then runs what it posted itself (its menu).
void tray_message(HWND tray_window, UINT message, int x, int y) {
    // The layout of version 4 of the shell's interface: the pointer position in wParam, the
    // message in the low word of lParam and the icon's number in the high word.
    SendMessageW(tray_window, tray_callback, MAKEWPARAM(x, y), MAKELPARAM(message, 1));
    MSG msg;
    // The menu opens from a posted message, so the queue must be emptied. Dispatching it blocks
    // until the menu closes, so the menu is finished when this function returns.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

TEST_F(MenuTray, TrayIconShownChangedAndHidden) {
    TrayIconOptions options;
    options.id = "main";
    options.image = image(10);
    options.tooltip = "Kelvaro";
    options.menu = sample_menu();
    auto made = platform.tray().create_tray_icon(options);
    ASSERT_TRUE(made) << made.error();
    auto& tray = static_cast<Win32TrayIcon&>(**made);
    HWND hwnd = tray.hwnd();
    EXPECT_EQ(tray.id(), "main");
    EXPECT_TRUE(shown(hwnd));
    check_sample(tray.menu());

    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(tray.icon(), &ii));
    BITMAP bm{};
    GetObjectW(ii.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // GetIconInfo hands out copies of both bitmaps, and the caller has to delete them.
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);

    const HICON first = tray.icon();
    ASSERT_TRUE(tray.set_image(image(250)));
    // The comparison relies on the new icon being made before the old one is destroyed, since
    // Windows may reuse a freed handle value.
    EXPECT_NE(tray.icon(), first);
    const HICON second = tray.icon();
    IconImage bad = image(1);
    // 32 * 31 * 4 is 3968 bytes, but the image still holds 4096. Too many bytes are refused like
    // too few, and the current icon stays in place.
    bad.height = 31;
    EXPECT_EQ(tray.set_image(bad).error(), "the icon image holds 4096 bytes, not 3968");
    EXPECT_EQ(tray.icon(), second);
    tray.set_tooltip("Học tiếng Đức");
    // The shell's field has room for 128 characters including the terminator, so at most 127 of
    // these 300 fit.
    tray.set_tooltip(std::string(300, 'x'));  // longer than the shell keeps: cut short
    tray.set_tooltip(std::nullopt);
    tray.set_title("ignored");
    EXPECT_TRUE(shown(hwnd));

    tray.set_visible(false);
    EXPECT_FALSE(shown(hwnd));
    // Hiding an icon that is already hidden must do nothing and must not upset the next show.
    tray.set_visible(false);
    tray.set_visible(true);
    EXPECT_TRUE(shown(hwnd));

    // A restarted taskbar knows no icons: it says so, and the icon comes back.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd;
    data.uID = 1;
    // Removes the icon without the object's knowledge, which is the state a restarted taskbar
    // leaves behind.
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    EXPECT_FALSE(shown(hwnd));
    // Registering a name gives the same number throughout the session, so this is the very message
    // the tray window listens for.
    SendMessageW(hwnd, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(shown(hwnd));
    // A hidden icon stays hidden.
    tray.set_visible(false);
    SendMessageW(hwnd, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_FALSE(shown(hwnd));
    tray.set_visible(true);

    tray.set_menu({entry("x", "X")});
    ASSERT_NE(tray.menu(), nullptr);
    EXPECT_EQ(GetMenuItemCount(tray.menu()), 1);
    tray.set_menu({});
    EXPECT_EQ(tray.menu(), nullptr);

    // Releasing the object destroys its window. The reference `tray` is dead from here on; only
    // the copied handle may be used.
    made->reset();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(platform.tray().create_tray_icon(TrayIconOptions{}));  // no image
}

TEST_F(MenuTray, TrayMessagesBecomeEventsAndTheMenuOpensOnARightPress) {
    TrayIconOptions options;
    options.id = "own";
    options.image = image(10);
    options.menu = sample_menu();
    std::vector<TrayIconEvent> events;
    std::vector<std::string> chosen;
    options.on_event = [&](const TrayIconEvent& e) { events.push_back(e); };
    options.on_menu_item = [&](const std::string& id) { chosen.push_back(id); };
    auto made = platform.tray().create_tray_icon(options);
    ASSERT_TRUE(made) << made.error();
    auto& tray = static_cast<Win32TrayIcon&>(**made);
    HWND hwnd = tray.hwnd();

    tray_message(hwnd, WM_LBUTTONDOWN, 5, 995);
    // A different position from the press, so that each event must carry its own message's
    // coordinates.
    tray_message(hwnd, WM_LBUTTONUP, 6, 996);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].id, "own");
    EXPECT_EQ(events[0].kind, TrayIconEventKind::Click);
    EXPECT_EQ(events[0].button, MouseButton::Left);
    EXPECT_EQ(events[0].button_state, MouseButtonState::Pressed);
    EXPECT_EQ(events[0].position.x, 5);
    EXPECT_EQ(events[0].position.y, 995);
    EXPECT_EQ(events[1].button_state, MouseButtonState::Released);

    // A right press: its event first, then the menu; the choice reaches on_menu_item after the
    // menu closed, with the check entry flipped by then.
    events.clear();
    bool opened = false;
    // Armed before the message is sent, because tray_message does not return while the menu is
    // open.
    when_menu_open([&](HWND menu) {
        opened = menu != nullptr;
        if (menu) press(menu, {VK_DOWN, VK_DOWN, VK_RETURN});
    });
    tray_message(hwnd, WM_RBUTTONDOWN, 5, 995);
    EXPECT_TRUE(opened);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].button, MouseButton::Right);
    EXPECT_EQ(chosen, std::vector<std::string>{"sound"});
    EXPECT_FALSE(item(tray.menu(), 1).state & MFS_CHECKED);
    // Nobody is set up to press keys here, so a second menu would stay open and block the test.
    tray_message(hwnd, WM_CONTEXTMENU, 5, 995);  // the shell's request after the click: no second menu

    // Left release with menu_on_left_click: the menu, dismissed without a choice.
    tray.set_menu_on_left_click(true);
    opened = false;
    when_menu_open([&](HWND menu) {
        opened = menu != nullptr;
        if (menu) press(menu, {VK_ESCAPE, VK_ESCAPE});
    });
    tray_message(hwnd, WM_LBUTTONUP, 5, 995);
    EXPECT_TRUE(opened);
    // Still the one choice from before: dismissing a menu reports nothing.
    EXPECT_EQ(chosen.size(), 1u);

    // A handler that releases the icon: nothing runs after it, no menu opens.
    options.on_event = [&](const TrayIconEvent&) { made->reset(); };
    auto again = platform.tray().create_tray_icon(options);
    ASSERT_TRUE(again);
    // Destroys the first icon and puts the second under the handler's control.
    made = std::move(again);
    HWND second = static_cast<Win32TrayIcon&>(**made).hwnd();
    // The handler deletes the icon while its window procedure is still handling this message, so
    // after the event the backend must not touch the object, not even to look for its menu.
    tray_message(second, WM_RBUTTONDOWN, 5, 995);
    EXPECT_FALSE(IsWindow(second));
}

}  // namespace
