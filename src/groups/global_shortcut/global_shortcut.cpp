#include "groups/global_shortcut/global_shortcut.hpp"

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "groups/global_shortcut/hotkey.hpp"
#include "support/json_reader.hpp"

namespace kelvaro::groups::global_shortcut {

using bridge::Answer;
using bridge::Invocation;

namespace {
// How often a held key is looked at until it is let go.
constexpr auto release_poll_interval = std::chrono::milliseconds(5);
}  // namespace

// What the commands, the press handler and the release watchers share.
struct State {
    platform::Platform* platform = nullptr;
    platform::HotKeys* hotkeys = nullptr;
    std::thread::id main_thread;

    struct Entry {
        std::shared_ptr<bridge::PageChannel> channel;  // none for the host's own shortcuts
        HotKey hotkey;
    };
    // The shortcut table: an entry for each shortcut registered and not unregistered, by id.
    std::mutex mutex;
    std::map<std::uint32_t, Entry> entries;

    // Release watchers: how many run; `stopping` ends them early.
    std::mutex watchers_mutex;
    std::condition_variable watchers_changed;
    int watchers = 0;
    bool stopping = false;

    // Runs `work` on the main thread and waits for its outcome; at once when already there.
    std::expected<void, std::string> on_main(const std::function<std::expected<void, std::string>()>& work) {
        if (std::this_thread::get_id() == main_thread) return work();
        // The reply reports a closed channel when the task is dropped without running (the loop ended).
        struct Reply {
            std::promise<std::expected<void, std::string>> promise;
            bool answered = false;
            ~Reply() {
                if (!answered) promise.set_value(std::unexpected(std::string("receiving on a closed channel")));
            }
        };
        auto reply = std::make_shared<Reply>();
        auto outcome = reply->promise.get_future();
        platform->event_loop().post([reply, &work] {
            reply->promise.set_value(work());
            reply->answered = true;
        });
        reply.reset();
        return outcome.get();
    }

    // Main thread.
    std::expected<void, std::string> system_register(const HotKey& hotkey) {
        auto key = key_of_code(hotkey.key);
        auto done = hotkeys->register_hotkey(platform_modifiers(hotkey), key ? key->virtual_key : 0, hotkey.id);
        if (done) return {};
        if (done.error().kind == platform::HotKeyError::Kind::AlreadyRegistered)
            return std::unexpected("HotKey already registered: " + written_out(hotkey));
        return std::unexpected(done.error().message + " (os error " + std::to_string(done.error().code) + ")");
    }

    // Main thread.
    std::expected<void, std::string> system_unregister(const HotKey& hotkey) {
        if (hotkeys->unregister_hotkey(hotkey.id)) return {};
        return std::unexpected("Failed to unregister hotkey: " + written_out(hotkey));
    }

    // Sends the shortcut's message to the page that registered it; caller holds `mutex`.
    void report_locked(std::uint32_t id, const char* state) {
        auto it = entries.find(id);
        if (it == entries.end() || !it->second.channel) return;
        nlohmann::ordered_json message = {{"shortcut", normal_form(it->second.hotkey)}, {"id", id}, {"state", state}};
        it->second.channel->send(bridge::Body::json(message.dump()));
    }

    void report(std::uint32_t id, const char* state) {
        std::lock_guard lock(mutex);
        report_locked(id, state);
    }

    // Main thread: a press reported by the system.
    static void on_press(const std::shared_ptr<State>& self, const platform::HotKeyPress& press) {
        {
            // A command on another thread may hold the table while it waits for this thread: then
            // the press comes back after the work queued before it.
            std::unique_lock lock(self->mutex, std::try_to_lock);
            if (!lock) {
                self->platform->event_loop().post([self, press] { on_press(self, press); });
                return;
            }
            self->report_locked(press.id, "Pressed");
        }
        self->watch_release(self, press);
    }

    // Reports "Released" from a thread of its own once the press's key is up.
    void watch_release(const std::shared_ptr<State>& self, const platform::HotKeyPress& press) {
        {
            std::lock_guard lock(watchers_mutex);
            if (stopping) return;
            ++watchers;
        }
        auto watch = [self, press] {
            bool stopped = false;
            while (!stopped && self->hotkeys->is_key_down(press.virtual_key)) {
                std::unique_lock lock(self->watchers_mutex);
                stopped = self->watchers_changed.wait_for(lock, release_poll_interval, [&] { return self->stopping; });
            }
            if (!stopped) self->report(press.id, "Released");
            std::lock_guard lock(self->watchers_mutex);
            --self->watchers;
            self->watchers_changed.notify_all();
        };
        try {
            std::thread(watch).detach();
        } catch (const std::system_error&) {
            // No thread to watch the key: the page hears of the release at once rather than never.
            report(press.id, "Released");
            std::lock_guard lock(watchers_mutex);
            --watchers;
        }
    }

    // Ends the release watchers and waits for them.
    void stop_watchers() {
        std::unique_lock lock(watchers_mutex);
        stopping = true;
        watchers_changed.notify_all();
        watchers_changed.wait(lock, [&] { return watchers == 0; });
    }
};

namespace {

// The shortcuts' texts as the page writes them, parsed by the command (parse_all).
struct ShortcutTexts {
    std::vector<std::string> texts;
    static std::expected<ShortcutTexts, std::string> from_json(const nlohmann::json& value) {
        if (!value.is_array()) return std::unexpected(support::type_mismatch(value, "a sequence"));
        ShortcutTexts list;
        for (const auto& item : value) {
            if (!item.is_string()) return std::unexpected(support::type_mismatch(item, "a string"));
            list.texts.push_back(item.get<std::string>());
        }
        return list;
    }
};

struct Register {
    ShortcutTexts shortcuts;
    std::shared_ptr<bridge::PageChannel> handler;
    static constexpr auto members = std::tuple{bridge::argument("shortcuts", &Register::shortcuts),
                                               bridge::argument("handler", &Register::handler)};
};

struct Unregister {
    ShortcutTexts shortcuts;
    static constexpr auto members = std::tuple{bridge::argument("shortcuts", &Unregister::shortcuts)};
};

struct IsRegistered {
    std::string shortcut;
    static constexpr auto members = std::tuple{bridge::argument("shortcut", &IsRegistered::shortcut)};
};

// `to_register`: each must also leave the desktop its typing, checked before any is registered.
std::expected<std::vector<HotKey>, Answer> parse_all(const std::vector<std::string>& texts, bool to_register) {
    std::vector<HotKey> hotkeys;
    for (const auto& text : texts) {
        auto hotkey = parse_hotkey(text);
        if (!hotkey) return std::unexpected(Answer::error(hotkey.error()));
        if (to_register)
            if (auto leaves = check_leaves_typing(*hotkey, text); !leaves)
                return std::unexpected(Answer::error(leaves.error()));
        hotkeys.push_back(*hotkey);
    }
    return hotkeys;
}

bridge::Commands command_group(const std::shared_ptr<State>& state) {
    bridge::Commands group("global-shortcut");

    group.sync<Register>("register", [state](Invocation&, const Register& a) {
        auto hotkeys = parse_all(a.shortcuts.texts, true);
        if (!hotkeys) return hotkeys.error();
        // In order; the ones before a failure stay registered.
        std::lock_guard lock(state->mutex);
        for (const HotKey& hotkey : *hotkeys) {
            auto done = state->on_main([&] { return state->system_register(hotkey); });
            if (!done) return Answer::error(done.error());
            state->entries.insert_or_assign(hotkey.id, State::Entry{a.handler, hotkey});
        }
        return Answer::json(nullptr);
    });

    group.sync<Unregister>("unregister", [state](Invocation&, const Unregister& a) {
        auto hotkeys = parse_all(a.shortcuts.texts, false);
        if (!hotkeys) return hotkeys.error();
        // In order, up to the first the system refuses; the ones it released leave the table
        // either way, so the table never lists a shortcut the system no longer delivers.
        std::size_t released = 0;
        auto done = state->on_main([&]() -> std::expected<void, std::string> {
            for (const HotKey& hotkey : *hotkeys) {
                if (auto r = state->system_unregister(hotkey); !r) return r;
                ++released;
            }
            return {};
        });
        std::vector<State::Entry> dropped;  // their channels end outside the lock
        {
            std::lock_guard lock(state->mutex);
            for (std::size_t i = 0; i < released; ++i) {
                auto node = state->entries.extract((*hotkeys)[i].id);
                if (node) dropped.push_back(std::move(node.mapped()));
            }
        }
        if (!done) return Answer::error(done.error());
        return Answer::json(nullptr);
    });

    group.sync("unregister_all", [state](Invocation&) {
        std::map<std::uint32_t, State::Entry> taken;
        std::expected<void, std::string> done;
        {
            std::lock_guard lock(state->mutex);
            taken.swap(state->entries);
            // Every one is released even when one is refused: the table is empty now, and a hot key
            // left registered would swallow its keys with nobody listening.
            done = state->on_main([&]() -> std::expected<void, std::string> {
                std::expected<void, std::string> first;
                for (const auto& [id, entry] : taken)
                    if (auto r = state->system_unregister(entry.hotkey); !r && first) first = r;
                return first;
            });
        }
        if (!done) return Answer::error(done.error());
        return Answer::json(nullptr);
    });

    group.sync<IsRegistered>("is_registered", [state](Invocation&, const IsRegistered& a) {
        auto hotkey = parse_hotkey(a.shortcut);
        if (!hotkey) return Answer::error(hotkey.error());
        std::lock_guard lock(state->mutex);
        return Answer::json(state->entries.contains(hotkey->id));
    });

    return group;
}

}  // namespace

GlobalShortcut::GlobalShortcut(std::vector<std::string> shortcuts) : host_shortcuts_(std::move(shortcuts)) {}

GlobalShortcut::~GlobalShortcut() {
    if (!state_) return;
    state_->hotkeys->set_press_handler(nullptr);
    state_->stop_watchers();
    std::map<std::uint32_t, State::Entry> entries;
    {
        std::lock_guard lock(state_->mutex);
        entries.swap(state_->entries);
    }
    for (const auto& [id, entry] : entries) (void)state_->hotkeys->unregister_hotkey(id);
}

std::expected<void, std::string> GlobalShortcut::initialize(shell::GroupContext& context) {
    auto state = std::make_shared<State>();
    state->platform = &context.platform();
    state->hotkeys = &context.platform().hotkeys();
    state->main_thread = std::this_thread::get_id();
    state_ = state;

    for (const auto& text : host_shortcuts_) {
        auto hotkey = parse_hotkey(text);
        if (!hotkey) return std::unexpected(hotkey.error());
        if (auto done = state->system_register(*hotkey); !done) return std::unexpected(done.error());
        state->entries.insert_or_assign(hotkey->id, State::Entry{nullptr, *hotkey});
    }
    std::weak_ptr<State> weak = state;
    state->hotkeys->set_press_handler([weak](const platform::HotKeyPress& press) {
        if (auto self = weak.lock()) State::on_press(self, press);
    });
    context.add_commands(command_group(state));
    return {};
}

}  // namespace kelvaro::groups::global_shortcut
