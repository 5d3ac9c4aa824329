#pragma once
// What the Linux backend writes on the session bus for the desktop's tray hosts and its shortcut
// portal, where nothing of it needs GTK: kept apart so that every platform's unit tests check it.
// Safe from any thread.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::platform::linux_rules {

// A tray host's icon pixmap: 32-bit ARGB pixels, each in network byte order (A, R, G, B), from
// straight-alpha RGBA bytes (4 a pixel). A trailing part of a pixel is dropped.
[[nodiscard]] std::vector<unsigned char> argb_of_rgba(std::span<const unsigned char> rgba);

// The sides of the square pixmaps an icon is offered at: the sizes panels use, from 16 to 64, and
// the image's own longer side when it is larger (up to 256), so a host can pick the one that fits.
[[nodiscard]] std::vector<std::uint32_t> tray_pixmap_sides(std::uint32_t width, std::uint32_t height);

// A menu label as a dbusmenu host shows it as it stands: its hosts read "_" as the mark of an
// access key, so each is doubled.
[[nodiscard]] std::string dbusmenu_label(std::string_view text);

// The object path of the portal's request that a call made with `token` from the connection
// `unique_name` (":1.42") answers on.
[[nodiscard]] std::string portal_request_path(std::string_view unique_name, std::string_view token);

// A key combination in the desktop portal's trigger form ("CTRL+SHIFT+a"): the modifiers (hotkey_mods
// flags) then the key's X keysym name.
[[nodiscard]] std::string portal_trigger(std::uint32_t modifiers, std::string_view keysym_name);

// What the desktop shows beside a shortcut in its settings: the program and the combination as
// people write it ("Kelvaro: Ctrl+Shift+A").
[[nodiscard]] std::string portal_shortcut_description(std::uint32_t modifiers, std::string_view keysym_name);

}  // namespace kelvaro::platform::linux_rules
