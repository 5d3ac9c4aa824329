#pragma once
// Shortcut texts ("CmdOrCtrl+Shift+A") read into hot keys, and the forms hot keys are written in.
// Pure functions of their arguments; safe from any thread.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::groups::global_shortcut {

// The modifier set of a hot key; its bits are part of the hot key's id.
namespace modifiers {
inline constexpr std::uint32_t alt = 0x1;
inline constexpr std::uint32_t control = 0x8;
inline constexpr std::uint32_t shift = 0x200;
inline constexpr std::uint32_t super = 0x2000;
}  // namespace modifiers

// A physical key: its code (a position among the keyboard's keys), the name it is written under,
// and the Windows virtual key that the system is asked for.
struct Key {
    std::uint8_t code = 0;
    std::string_view name;
    std::uint32_t virtual_key = 0;
};

// The key a name stands for (matched exactly: upper-case the name first); nothing when none.
std::optional<Key> find_key(std::string_view upper_case_name);
// The key with code `code`; nothing for codes no name reaches.
std::optional<Key> key_of_code(std::uint8_t code);

struct HotKey {
    std::uint32_t mods = 0;
    std::uint8_t key = 0;  // a key code
    std::uint32_t id = 0;  // (mods << 16) | key

    static HotKey make(std::uint32_t mods, std::uint8_t key) { return {mods, key, (mods << 16) | key}; }
    friend bool operator==(const HotKey&, const HotKey&) = default;
};

// Reads a shortcut text: one token is a key name as given; several tokens joined by "+" are
// modifiers (trimmed, any order, repeats allowed) followed by exactly one key. Fails with the text
// the page receives.
std::expected<HotKey, std::string> parse_hotkey(std::string_view text);

// Whether `hotkey` leaves the desktop its typing: a typing key (letters, digits, punctuation, space,
// Enter, Tab, Escape, Backspace, arrows, the editing keys and the keypad's) must come with Control,
// Alt or Super (Shift alone still types). Fails, naming `text`, with the text the page receives.
std::expected<void, std::string> check_leaves_typing(const HotKey& hotkey, std::string_view text);

// "shift+control+alt+super+" (the set ones) and the key's name: "shift+control+KeyA".
std::string normal_form(const HotKey& hotkey);
// HotKey { mods: Modifiers(CONTROL | SHIFT), key: KeyA, id: 34078739 }
std::string written_out(const HotKey& hotkey);
// The platform's modifier flags (platform::hotkey_mods) for the hot key's modifiers.
std::uint32_t platform_modifiers(const HotKey& hotkey);

// Where the unrecognised-key text sends people.
inline constexpr std::string_view issue_tracker = "https://hoc.kelvaro.app/issues";

}  // namespace kelvaro::groups::global_shortcut
