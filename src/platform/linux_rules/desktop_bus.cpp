/*
 * Turns pixels, sizes, labels and key combinations into the values sent over the session bus. Each
 * function works from its arguments alone and returns a fresh value, with no state kept between
 * calls. The portal trigger and the shortcut description walk one constant modifier table, so both
 * list modifiers in the same order.
 */
#include "platform/linux_rules/desktop_bus.hpp"

#include <algorithm>
#include <array>

#include "platform/hotkeys.hpp"
#include "support/ascii.hpp"

namespace kelvaro::platform::linux_rules {

std::vector<unsigned char> argb_of_rgba(std::span<const unsigned char> rgba) {
    std::vector<unsigned char> argb;
    argb.reserve(rgba.size() / 4 * 4);
    // The bound admits whole pixels only: 10 bytes give two pixels, 8 bytes out.
    for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4) {
        argb.push_back(rgba[i + 3]);
        argb.push_back(rgba[i]);
        argb.push_back(rgba[i + 1]);
        argb.push_back(rgba[i + 2]);
    }
    return argb;
}

std::vector<std::uint32_t> tray_pixmap_sides(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint32_t> sides{16, 22, 24, 32, 48, 64};
    const std::uint32_t own = std::min<std::uint32_t>(std::max(width, height), 256);
    // Appending only above 64 keeps the list ascending without duplicates: 100 x 300 adds 256, 48
    // x 20 adds nothing.
    if (own > sides.back()) sides.push_back(own);
    return sides;
}

std::string dbusmenu_label(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '_') out += '_';
        out += c;
    }
    return out;
}

std::string portal_request_path(std::string_view unique_name, std::string_view token) {
    std::string sender(unique_name.starts_with(':') ? unique_name.substr(1) : unique_name);
    // Dots are not allowed in an object path element: ":1.42" becomes "1_42".
    std::replace(sender.begin(), sender.end(), '.', '_');
    return "/org/freedesktop/portal/desktop/request/" + sender + "/" + std::string(token);
}

namespace {

// One modifier's bit and its two spellings, for the portal and for people.
struct Modifier {
    std::uint32_t flag;
    const char* trigger;
    const char* shown;
};
// In the order people write them.
constexpr std::array<Modifier, 4> modifiers_in_order{{
    {hotkey_mods::control, "CTRL", "Ctrl"},
    {hotkey_mods::alt, "ALT", "Alt"},
    {hotkey_mods::shift, "SHIFT", "Shift"},
    {hotkey_mods::super, "LOGO", "Super"},
}};

}  // namespace

std::string portal_trigger(std::uint32_t modifiers, std::string_view keysym_name) {
    std::string out;
    for (const auto& m : modifiers_in_order)
        if (modifiers & m.flag) out.append(m.trigger).push_back('+');
    return out.append(keysym_name);
}

std::string portal_shortcut_description(std::uint32_t modifiers, std::string_view keysym_name) {
    std::string out = "Kelvaro: ";
    for (const auto& m : modifiers_in_order)
        if (modifiers & m.flag) out.append(m.shown).push_back('+');
    std::string key(keysym_name);
    // Letters as they are printed on the keys.
    if (key.size() == 1) key = support::ascii_upper(key);
    return out + key;
}

}  // namespace kelvaro::platform::linux_rules
