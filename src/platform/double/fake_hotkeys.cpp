/*
 * Plays the system's hot key service with plain records: a registration is checked and then stored
 * by id, and a press looks the id up there, marks its key as down and calls the handler. Key
 * states sit behind their own lock, apart from the registrations, which belong to the main thread.
 */
#include "platform/double/fake_hotkeys.hpp"
#include "platform/main_thread.hpp"

#include <algorithm>

namespace kelvaro::platform::testing {

std::expected<void, HotKeyError> FakeHotKeys::register_hotkey(std::uint32_t modifiers, std::uint32_t virtual_key,
                                                              std::uint32_t id) {
    expect_main_thread();
    log.push_back("register " + std::to_string(id));
    const Combination combination{modifiers, virtual_key};
    // The request is already logged here, so refused ones appear in the log too.
    if (fail_register.contains(id))
        return std::unexpected(HotKeyError{HotKeyError::Kind::System, 5, "Access is denied."});
    const bool mine =
        std::any_of(registered.begin(), registered.end(), [&](const auto& r) { return r.second == combination; });
    // Either a used id or a held combination refuses: once id 1 holds {2, 65}, id 2 may take {2,
    // 66} but not {2, 65}.
    if (registered.contains(id) || mine || taken.contains(combination))
        return std::unexpected(HotKeyError{HotKeyError::Kind::AlreadyRegistered, 0, {}});
    registered.emplace(id, combination);
    return {};
}

std::expected<void, HotKeyError> FakeHotKeys::unregister_hotkey(std::uint32_t id) {
    expect_main_thread();
    log.push_back("unregister " + std::to_string(id));
    if (registered.erase(id) == 0) return std::unexpected(HotKeyError{HotKeyError::Kind::NotRegistered, 0, {}});
    return {};
}

bool FakeHotKeys::is_key_down(std::uint32_t virtual_key) {
    std::lock_guard lock(mutex_);
    return down_.contains(virtual_key);
}

bool FakeHotKeys::press(std::uint32_t id) {
    auto it = registered.find(id);
    if (it == registered.end()) return false;
    const std::uint32_t key = it->second.second;
    {
        std::lock_guard lock(mutex_);
        down_.insert(key);
    }
    // The lock is released by now, because a handler that calls is_key_down takes the same
    // non-recursive mutex.
    if (on_press_) on_press_({id, key});
    return true;
}

void FakeHotKeys::release(std::uint32_t virtual_key) {
    std::lock_guard lock(mutex_);
    down_.erase(virtual_key);
}

}  // namespace kelvaro::platform::testing
