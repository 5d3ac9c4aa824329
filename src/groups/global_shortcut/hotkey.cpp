/*
 * Turns hotkey texts such as "Ctrl + Shift + K" into modifier bits and a key code, and turns those
 * back into text or platform values. A key table, built once from key_entries, serves the lookups:
 * by upper-cased name when parsing, by code when writing out or finding the virtual key.
 * parse_hotkey splits, trims and upper-cases the tokens and sorts them into modifiers and one main
 * key. It doesn't judge whether the combination may be claimed; check_leaves_typing does that, as
 * a separate call on the parsed result.
 */
#include "groups/global_shortcut/hotkey.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/hotkeys.hpp"
#include "support/ascii.hpp"

namespace kelvaro::groups::global_shortcut {
namespace {

// The keys names reach: code, written name, virtual key, and the names accepted besides the
// upper-cased written name.
struct KeyEntry {
    // Indexes by_code and typing in KeyTable, so it must be unique: a repeated code would
    // overwrite the earlier key there. Virtual keys do repeat (Enter and NumpadEnter share 0x0D,
    // Pause and MediaPause 0x13), so they can't identify an entry.
    std::uint8_t code;
    std::string name;
    std::uint32_t virtual_key;
    // Stored in the table as they stand, while lookups use upper-cased text: a name with a
    // lower-case letter here would never be found.
    std::vector<std::string> also;
};

// Windows has no virtual key of its own for the keypad's "=" but the one of NEC's keyboards
// (VK_OEM_NEC_EQUAL, documented as "'=' key on numpad"); the alternative, 0x45, is the letter E.
constexpr std::uint32_t numpad_equal_virtual_key = 0x92;

std::vector<KeyEntry> key_entries() {
    std::vector<KeyEntry> keys = {
        {0, "Backquote", 0xC0, {"`"}},
        {1, "Backslash", 0xDC, {"\\"}},
        {2, "BracketLeft", 0xDB, {"["}},
        {3, "BracketRight", 0xDD, {"]"}},
        {4, "Comma", 0xBC, {","}},
        {15, "Equal", 0xBB, {"="}},
        {45, "Minus", 0xBD, {"-"}},
        {46, "Period", 0xBE, {"."}},
        {47, "Quote", 0xDE, {"'"}},
        {48, "Semicolon", 0xBA, {";"}},
        {49, "Slash", 0xBF, {"/"}},
        {52, "Backspace", 0x08, {}},
        {53, "CapsLock", 0x14, {}},
        {57, "Enter", 0x0D, {}},
        {62, "Space", 0x20, {}},
        {63, "Tab", 0x09, {}},
        {72, "Delete", 0x2E, {}},
        {73, "End", 0x23, {}},
        {75, "Home", 0x24, {}},
        {76, "Insert", 0x2D, {}},
        {77, "PageDown", 0x22, {}},
        {78, "PageUp", 0x21, {}},
        {79, "ArrowDown", 0x28, {"DOWN"}},
        {80, "ArrowLeft", 0x25, {"LEFT"}},
        {81, "ArrowRight", 0x27, {"RIGHT"}},
        {82, "ArrowUp", 0x26, {"UP"}},
        {83, "NumLock", 0x90, {}},
        {94, "NumpadAdd", 0x6B, {"NUMADD", "NUMPADPLUS", "NUMPLUS"}},
        {99, "NumpadDecimal", 0x6E, {"NUMDECIMAL"}},
        {100, "NumpadDivide", 0x6F, {"NUMDIVIDE"}},
        {101, "NumpadEnter", 0x0D, {"NUMENTER"}},
        {102, "NumpadEqual", numpad_equal_virtual_key, {"NUMEQUAL"}},
        {109, "NumpadMultiply", 0x6A, {"NUMMULTIPLY"}},
        {113, "NumpadSubtract", 0x6D, {"NUMSUBTRACT"}},
        {114, "Escape", 0x1B, {"ESC"}},
        {117, "PrintScreen", 0x2C, {}},
        {118, "ScrollLock", 0x91, {}},
        {119, "Pause", 0x13, {"PAUSEBREAK"}},
        {131, "MediaPlayPause", 0xB3, {}},
        {133, "MediaStop", 0xB2, {}},
        {134, "MediaTrackNext", 0xB0, {}},
        {135, "MediaTrackPrevious", 0xB1, {"MEDIATRACKPREV"}},
        {138, "AudioVolumeDown", 0xAE, {"VOLUMEDOWN"}},
        {139, "AudioVolumeMute", 0xAD, {"VOLUMEMUTE"}},
        {140, "AudioVolumeUp", 0xAF, {"VOLUMEUP"}},
        {206, "MediaPause", 0x13, {}},
        {207, "MediaPlay", 0xFA, {}},
    };
    // The runs of digits, letters, keypad digits and function keys, named by their position.
    auto run = [&](std::uint8_t first_code, std::uint32_t first_key, int count, const char* prefix,
                   const char* short_prefix, auto suffix) {
        // For the digits, i = 7 gives code 12, "Digit7", virtual key 0x37 and the short name "7".
        // The runs fill gaps between the codes listed above: digits take 5 to 14, letters 19 to
        // 44, keypad digits 84 to 93 and function keys 160 to 183.
        for (int i = 0; i < count; ++i) {
            const std::string s = suffix(i);
            keys.push_back(
                {std::uint8_t(first_code + i), prefix + s, first_key + std::uint32_t(i), {short_prefix + s}});
        }
    };
    auto number = [](int i) { return std::to_string(i); };
    auto letter = [](int i) { return std::string(1, char('A' + i)); };
    // Function keys count from 1, so i = 4 is "F5" with code 164 and virtual key 0x74.
    auto function_key = [](int i) { return std::to_string(i + 1); };
    run(5, 0x30, 10, "Digit", "", number);
    run(19, 0x41, 26, "Key", "", letter);
    run(84, 0x60, 10, "Numpad", "NUM", number);
    run(160, 0x70, 24, "F", "F", function_key);
    return keys;
}

// The keys that type or edit text, besides the digits, letters and keypad digits.
constexpr std::array<std::string_view, 33> typing_key_names = {
    "Backquote",      "Backslash",      "BracketLeft",   "BracketRight", "Comma",       "Equal",
    "Minus",          "Period",         "Quote",         "Semicolon",    "Slash",       "Backspace",
    "Enter",          "Space",          "Tab",           "Delete",       "End",         "Home",
    "Insert",         "PageDown",       "PageUp",        "ArrowDown",    "ArrowLeft",   "ArrowRight",
    "ArrowUp",        "NumpadAdd",      "NumpadDecimal", "NumpadDivide", "NumpadEnter", "NumpadEqual",
    "NumpadMultiply", "NumpadSubtract", "Escape",
};

using support::ascii_upper;

// The lookups over key_entries, filled by the constructor and only read afterwards through
// table(). The Key values hold views into `names`, so they are good only as long as this object
// lives.
struct KeyTable {
    // A deque leaves its elements in place when it grows at the end. A vector would move the
    // strings, and the views of short names stored inside them would dangle.
    std::deque<std::string> names;  // what the keys' names view
    std::unordered_map<std::string, Key> by_name;
    // One slot for each value a std::uint8_t can have, so indexing by code needs no range check;
    // codes without a key stay empty.
    std::array<std::optional<Key>, 256> by_code;
    std::array<bool, 256> typing{};  // by code

    KeyTable() {
        for (const auto& e : key_entries()) {
            const Key key{e.code, names.emplace_back(e.name), e.virtual_key};
            // emplace keeps the first key under a name. For the function keys the short name
            // equals the written one ("F5"), so the second emplace changes nothing.
            by_name.emplace(ascii_upper(e.name), key);
            for (const auto& name : e.also) by_name.emplace(name, key);
            by_code[e.code] = key;
            // Seven characters means "Numpad" and one digit; the shortest other keypad name,
            // "NumpadAdd", has nine. Those others are typing keys through typing_key_names
            // instead.
            const bool in_typing_run = e.name.starts_with("Digit") || e.name.starts_with("Key") ||
                                       (e.name.starts_with("Numpad") && e.name.size() == 7);
            typing[e.code] = in_typing_run || std::ranges::find(typing_key_names, e.name) != typing_key_names.end();
        }
    }
};

const KeyTable& table() {
    // Built on the first call, and the language makes that initialisation safe when several
    // threads arrive at once.
    static const KeyTable t;
    return t;
}

// Length of the white-space character that `s` starts with (0: none), and of the one it ends with.
// White space is Unicode's White_Space set.
bool is_space(char32_t c) {
    // Judges a single code point; the length in bytes comes from decode_at.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point that starts at s[i] and its length in bytes (a stray byte counts as itself).
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The high bits of the first byte give the length: 0xE3 >> 4 is 0xE, so three bytes. For E3 80
    // 80 the value then goes 0x3, 0xC0, 0x3000, the ideographic space.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the text falls back to its first byte, which also keeps s[i
    // + k] below inside the view.
    if (i + len > s.size()) return {b, 1};
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        const auto cont = static_cast<unsigned char>(s[i + k]);
        if ((cont & 0xC0) != 0x80) return {b, 1};
        c = (c << 6) | (cont & 0x3F);
    }
    return {c, len};
}

// Returns a part of the same text without copying, so the result is valid only as long as what `s`
// views. Text of nothing but white space comes back empty, which parse_hotkey reports as an empty
// token.
std::string_view trim(std::string_view s) {
    while (!s.empty()) {
        auto [c, len] = decode_at(s, 0);
        if (!is_space(c)) break;
        s.remove_prefix(len);
    }
    while (!s.empty()) {
        // The start of the last code point: step back over continuation bytes (at most three).
        std::size_t start = s.size() - 1;
        for (int k = 0; k < 3 && start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80; ++k) --start;
        auto [c, len] = decode_at(s, start);
        // The decoded character must reach exactly to the end. After "a" and a lone continuation
        // byte, `start` lands on the "a" with length 1, one short of the end, and trimming stops.
        if (start + len != s.size() || !is_space(c)) break;
        s.remove_suffix(len);
    }
    return s;
}

std::string unrecognised(std::string_view token) {
    return "Couldn't recognize \"" + std::string(token) +
           "\" as a valid key for hotkey, if you feel like it should be, please report this to " +
           std::string(issue_tracker);
}

std::string invalid_format(std::string_view text) {
    return "Invalid hotkey format: \"" + std::string(text) +
           "\", an hotkey should have the modifiers first and only one main key, for example: \"Shift + Alt + K\"";
}

// Expects a token already trimmed and upper-cased; nullopt tells parse_hotkey to try it as a key
// name.
std::optional<std::uint32_t> modifier_of(const std::string& token) {
    if (token == "OPTION" || token == "ALT") return modifiers::alt;
    if (token == "CONTROL" || token == "CTRL") return modifiers::control;
    if (token == "COMMAND" || token == "CMD" || token == "SUPER") return modifiers::super;
    if (token == "SHIFT") return modifiers::shift;
    // The either-or names settle on control, so "CmdOrCtrl+K" parses to the same modifiers and key
    // as "Ctrl+K".
    if (token == "COMMANDORCONTROL" || token == "COMMANDORCTRL" || token == "CMDORCTRL" || token == "CMDORCONTROL")
        return modifiers::control;
    return std::nullopt;
}

}  // namespace

std::optional<Key> find_key(std::string_view upper_case_name) {
    const auto& names = table().by_name;
    // The caller upper-cases: "K" and "KEYK" both find the letter, "k" finds nothing.
    auto it = names.find(std::string(upper_case_name));
    if (it == names.end()) return std::nullopt;
    return it->second;
}

// Empty for a code that no entry uses, such as 16, so callers must check before reading the key.
std::optional<Key> key_of_code(std::uint8_t code) { return table().by_code[code]; }

std::expected<HotKey, std::string> parse_hotkey(std::string_view text) {
    std::vector<std::string_view> tokens;
    for (std::size_t start = 0;;) {
        const std::size_t plus = text.find('+', start);
        // "Ctrl+K" gives "Ctrl" and "K". A text ending in "+" leaves `start` at its size, where
        // substr is still valid and yields an empty token, refused below. At least one token is
        // pushed, even for an empty text.
        tokens.push_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    // Without a "+" the whole text must be a key name as written, white space included. Modifiers
    // aren't tried, so "Shift" alone is reported as unrecognised.
    if (tokens.size() == 1) {
        auto key = find_key(ascii_upper(text));
        if (!key) return std::unexpected(unrecognised(text));
        return HotKey::make(0, key->code);
    }
    std::uint32_t mods = 0;
    std::optional<Key> key;
    for (std::string_view raw : tokens) {
        const std::string_view token = trim(raw);
        if (token.empty()) return std::unexpected("Found empty token while parsing hotkey: " + std::string(text));
        // The main key must come last: "K+Shift" and "A+B" both fail here, at the token after the
        // key.
        if (key) return std::unexpected(invalid_format(text));
        const std::string name = ascii_upper(token);
        if (auto mod = modifier_of(name)) {
            // Naming a modifier twice sets the same bit again, so "Ctrl+Control+K" is accepted as
            // "Ctrl+K".
            mods |= *mod;
            continue;
        }
        key = find_key(name);
        if (!key) return std::unexpected(unrecognised(token));
    }
    // Reached without a key when the tokens were all modifiers, as in "Ctrl+Shift".
    if (!key) return std::unexpected(invalid_format(text));
    return HotKey::make(mods, key->code);
}

std::expected<void, std::string> check_leaves_typing(const HotKey& hotkey, std::string_view text) {
    constexpr std::uint32_t non_typing = modifiers::control | modifiers::alt | modifiers::super;
    // "Shift+K" is refused, since K types and Shift isn't in non_typing; "Ctrl+K" passes by its
    // modifier, and "F5" passes bare because function keys aren't marked as typing. `text` serves
    // only the message.
    if (!table().typing[hotkey.key] || (hotkey.mods & non_typing)) return {};
    return std::unexpected("Refused hotkey: \"" + std::string(text) +
                           "\" would take a typing key from every program, a letter, digit, punctuation, space, "
                           "Enter, Tab, Escape, Backspace, arrow or editing key needs Control, Alt or Super with it "
                           "(Shift alone is not enough), for example: \"Ctrl + Shift + K\"");
}

// The order is fixed, not the one the user typed: "Alt+Shift+k" comes out as "shift+alt+KeyK", so
// different spellings of one shortcut read the same.
std::string normal_form(const HotKey& hotkey) {
    std::string out;
    if (hotkey.mods & modifiers::shift) out += "shift+";
    if (hotkey.mods & modifiers::control) out += "control+";
    if (hotkey.mods & modifiers::alt) out += "alt+";
    if (hotkey.mods & modifiers::super) out += "super+";
    if (auto key = key_of_code(hotkey.key)) out += key->name;
    return out;
}

std::string written_out(const HotKey& hotkey) {
    std::string mods;
    // Used for error messages, with an order of its own: alt, control, shift, super. Alt and Shift
    // together give "ALT | SHIFT".
    for (auto [flag, name] : {std::pair{modifiers::alt, "ALT"}, std::pair{modifiers::control, "CONTROL"},
                              std::pair{modifiers::shift, "SHIFT"}, std::pair{modifiers::super, "SUPER"}}) {
        if (!(hotkey.mods & flag)) continue;
        if (!mods.empty()) mods += " | ";
        mods += name;
    }
    // Keeps the parentheses from being empty when a key such as F5 stands without modifiers.
    if (mods.empty()) mods = "0x0";
    auto key = key_of_code(hotkey.key);
    return "HotKey { mods: Modifiers(" + mods + "), key: " + std::string(key ? key->name : "?") +
           ", id: " + std::to_string(hotkey.id) + " }";
}

std::uint32_t platform_modifiers(const HotKey& hotkey) {
    namespace m = platform::hotkey_mods;
    // Translated flag by flag, so the bits used here and the platform's need not have the same
    // values. A modifier added to parsing needs a line here too, or it would be dropped before
    // registration.
    std::uint32_t out = 0;
    if (hotkey.mods & modifiers::alt) out |= m::alt;
    if (hotkey.mods & modifiers::control) out |= m::control;
    if (hotkey.mods & modifiers::shift) out |= m::shift;
    if (hotkey.mods & modifiers::super) out |= m::super;
    return out;
}

}  // namespace kelvaro::groups::global_shortcut
