#pragma once
// Hot keys of the in-process platform: registrations are records, combinations held by "other
// programs" are a set, and presses and key states are driven by the test.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/hotkeys.hpp"
#include "platform/main_thread.hpp"

namespace kelvaro::platform::testing {

class FakeHotKeys final : public HotKeys {
public:
    std::expected<void, HotKeyError> register_hotkey(std::uint32_t modifiers, std::uint32_t virtual_key,
                                                     std::uint32_t id) override;
    std::expected<void, HotKeyError> unregister_hotkey(std::uint32_t id) override;
    void set_press_handler(std::function<void(const HotKeyPress&)> on_press) override {
        expect_main_thread();
        on_press_ = std::move(on_press);
    }
    bool is_key_down(std::uint32_t virtual_key) override;

    // Presses the registered hot key `id` (its key stays down until `release`); false when none.
    bool press(std::uint32_t id);
    // Any thread: lets go of `virtual_key`.
    void release(std::uint32_t virtual_key);

    using Combination = std::pair<std::uint32_t, std::uint32_t>;  // modifiers, virtual key
    // Registered hot keys by id; main thread.
    std::map<std::uint32_t, Combination> registered;
    // Combinations another program holds.
    std::set<Combination> taken;
    // Every request, in order: "register <id>", "unregister <id>".
    std::vector<std::string> log;
    // Ids whose registration fails with a system error (code 5, "Access is denied.").
    std::set<std::uint32_t> fail_register;

private:
    std::function<void(const HotKeyPress&)> on_press_;
    std::mutex mutex_;
    std::set<std::uint32_t> down_;
};

}  // namespace kelvaro::platform::testing
