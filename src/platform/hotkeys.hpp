#pragma once
// System-wide hot keys: key combinations that reach the program whatever window has the focus.
#include <cstdint>
#include <expected>
#include <functional>
#include <string>

namespace kelvaro::platform {

// Modifier flags of a hot key, with the values Windows gives them.
namespace hotkey_mods {
inline constexpr std::uint32_t alt = 0x1;
inline constexpr std::uint32_t control = 0x2;
inline constexpr std::uint32_t shift = 0x4;
inline constexpr std::uint32_t super = 0x8;  // the Windows / Super / Command key
}  // namespace hotkey_mods

struct HotKeyError {
    enum class Kind {
        AlreadyRegistered,  // the combination is taken, by this program or another one
        NotRegistered,      // unregister: no hot key with that id
        System,             // anything else the system refused
    };
    Kind kind = Kind::System;
    int code = 0;         // System: the system's error code
    std::string message;  // System: the system's text for `code`
};

// A press of a registered combination. Holding the keys down gives one press, not a stream of
// auto-repeated ones; the next press comes after the key was let go.
struct HotKeyPress {
    std::uint32_t id = 0;
    std::uint32_t virtual_key = 0;
};

// Keys are named by Windows virtual-key codes (0x41 'A', 0x70 F1, ...), which each backend maps to
// its own keys. Main thread only, except `is_key_down`.
class HotKeys {
public:
    virtual ~HotKeys() = default;
    // Claims `modifiers` (hotkey_mods flags) + `virtual_key` under `id`, whatever the state of the
    // lock keys. An id or a combination this program already holds is AlreadyRegistered.
    virtual std::expected<void, HotKeyError> register_hotkey(std::uint32_t modifiers, std::uint32_t virtual_key,
                                                             std::uint32_t id) = 0;
    // Releases the hot key `id`; NotRegistered when there is none.
    virtual std::expected<void, HotKeyError> unregister_hotkey(std::uint32_t id) = 0;
    // `on_press` runs on the main thread for each press of a registered hot key; empty: none.
    virtual void set_press_handler(std::function<void(const HotKeyPress&)> on_press) = 0;
    // Any thread: whether the key `virtual_key` is held down now. Cheap enough to poll every few
    // milliseconds.
    virtual bool is_key_down(std::uint32_t virtual_key) = 0;
};

}  // namespace kelvaro::platform
