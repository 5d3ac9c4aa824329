/*
 * Checks global hot keys from text to page message. The parser tests turn texts into ids, keys and
 * printed forms without any application. The Shortcuts fixture then builds the application on a
 * fake platform and posts commands as scheme requests, so a call passes argument reading, parsing
 * and the group's own table before it reaches the fake system's key registry. That registry logs
 * what it is asked and can refuse, which lets the tests compare the table with the system. Work
 * for the main thread waits until the platform is drained, so answers and channel messages appear
 * only after that.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bridge_fixture.hpp"
#include "groups/global_shortcut/global_shortcut.hpp"
#include "groups/global_shortcut/hotkey.hpp"
#include "groups/groups.hpp"

using namespace kelvaro;
using namespace kelvaro::groups::global_shortcut;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

const std::string tracker = std::string(issue_tracker);
// The token is quoted as the parser reports it: untrimmed when it is the whole text, trimmed when
// it stood between plus signs.
std::string unrecognised(const std::string& token) {
    return "Couldn't recognize \"" + token +
           "\" as a valid key for hotkey, if you feel like it should be, please report this to " + tracker;
}
// Quotes the whole text rather than one token, since the fault lies in the order or number of the
// tokens.
std::string invalid_format(const std::string& text) {
    return "Invalid hotkey format: \"" + text +
           "\", an hotkey should have the modifiers first and only one main key, for example: \"Shift + Alt + K\"";
}

// An id holds the modifiers in its upper 16 bits and the key code in the lower ones. Control is
// 0x8 and Shift 0x200, together 520; 520 * 65536 + 29 (K) = 34078749. Alt is 0x1, so Alt+Space is
// 65536 + 62 = 65598.
TEST(HotKeyParser, TextsToIdsOrErrors) {
    struct Case {
        std::string text;
        // The u suffix on the numbers below matters: a plain int would have to narrow to the
        // unsigned alternative, which variant's converting constructor rejects.
        std::variant<std::uint32_t, std::string> expected;  // an id or the error text
    };
    // CommandOrControl gives the same id as Control here. The no-break space literal is split
    // before its A because a hex escape swallows any hex digit that follows, and A is one. An
    // empty token is reported ahead of a misplaced key, as "Ctrl+A+" shows.
    for (const auto& c : std::vector<Case>{
             {"CommandOrControl+Shift+K", 34078749u},
             {"ctrl+SHIFT+k", 34078749u},
             {" Control + Shift + KeyK ", 34078749u},
             {"Shift+Ctrl+Ctrl+K", 34078749u},  // repeats and any order
             {"CmdOrCtrl+Shift+a", 34078739u},
             {"Alt+Space", 65598u},
             {"Option+Cmd+F24", ((0x1u | 0x2000u) << 16) | 183u},
             {"Ctrl+\xC2\xA0"
              "A\xE3\x80\x80",
              ((0x8u) << 16) | 19u},  // no-break and ideographic spaces trimmed
             {"K", 29u},
             {"num0", 84u},
             {" K", unrecognised(" K")},  // a single token is not trimmed
             {"", unrecognised("")},
             {"Ctrl", unrecognised("Ctrl")},  // a single token is always a key
             {"Ctrl+Shift", invalid_format("Ctrl+Shift")},
             {"A+Ctrl", invalid_format("A+Ctrl")},
             {"Ctrl+A+B", invalid_format("Ctrl+A+B")},
             {"Ctrl++", "Found empty token while parsing hotkey: Ctrl++"},
             {"Ctrl+ +A", "Found empty token while parsing hotkey: Ctrl+ +A"},
             {"Ctrl+A+", "Found empty token while parsing hotkey: Ctrl+A+"},  // empty before "key not last"
             {"Ctrl+ Bogus ", unrecognised("Bogus")},                         // trimmed, not upper-cased
             {"Ctrl+\xC5\xBFpace", unrecognised("\xC5\xBFpace")},             // only ASCII letters change case
         }) {
        auto got = parse_hotkey(c.text);
        // The alternative held by the case decides whether success or failure is expected. The
        // ASSERTs stop before a result is read on the wrong side.
        if (auto* id = std::get_if<std::uint32_t>(&c.expected)) {
            ASSERT_TRUE(got) << c.text << ": " << got.error();
            EXPECT_EQ(got->id, *id) << c.text;
            // Checks the separate fields against the id too, so mods and key cannot drift from the
            // number that the table and the page use.
            EXPECT_EQ(got->id, (got->mods << 16) | got->key) << c.text;
        } else {
            ASSERT_FALSE(got) << c.text;
            EXPECT_EQ(got.error(), std::get<std::string>(c.expected)) << c.text;
        }
    }
}

// Different keys may share a virtual key: Enter (57) and NumpadEnter (101) are both 0x0D, Pause
// (119) and MediaPause (206) both 0x13. Their ids differ, yet the system cannot tell them apart.
TEST(HotKeyParser, KeyTable) {
    struct Case {
        // All spellings that lead to the one key, in upper case as find_key expects them.
        std::vector<std::string> names;
        int code;
        // The single name used when the key is printed, whichever spelling was read:
        // MEDIATRACKPREV comes back as MediaTrackPrevious.
        std::string written;
        std::uint32_t virtual_key;
    };
    for (const auto& c : std::vector<Case>{
             {{"BACKQUOTE", "`"}, 0, "Backquote", 0xC0},
             {{"BACKSLASH", "\\"}, 1, "Backslash", 0xDC},
             {{"DIGIT0", "0"}, 5, "Digit0", 0x30},
             {{"DIGIT3", "3"}, 8, "Digit3", 0x33},
             {{"DIGIT9", "9"}, 14, "Digit9", 0x39},
             {{"EQUAL", "="}, 15, "Equal", 0xBB},
             {{"KEYA", "A"}, 19, "KeyA", 0x41},
             {{"KEYZ", "Z"}, 44, "KeyZ", 0x5A},
             {{"MINUS", "-"}, 45, "Minus", 0xBD},
             {{"QUOTE", "'"}, 47, "Quote", 0xDE},
             {{"SLASH", "/"}, 49, "Slash", 0xBF},
             {{"ENTER"}, 57, "Enter", 0x0D},
             {{"ARROWUP", "UP"}, 82, "ArrowUp", 0x26},
             {{"NUMPAD0", "NUM0"}, 84, "Numpad0", 0x60},
             {{"NUMPAD9", "NUM9"}, 93, "Numpad9", 0x69},
             {{"NUMPADADD", "NUMADD", "NUMPADPLUS", "NUMPLUS"}, 94, "NumpadAdd", 0x6B},
             {{"NUMPADENTER", "NUMENTER"}, 101, "NumpadEnter", 0x0D},
             {{"NUMPADEQUAL", "NUMEQUAL"}, 102, "NumpadEqual", 0x92},
             {{"NUMPADSUBTRACT", "NUMSUBTRACT"}, 113, "NumpadSubtract", 0x6D},
             {{"ESCAPE", "ESC"}, 114, "Escape", 0x1B},
             {{"PAUSE", "PAUSEBREAK"}, 119, "Pause", 0x13},
             {{"MEDIATRACKPREV", "MEDIATRACKPREVIOUS"}, 135, "MediaTrackPrevious", 0xB1},
             {{"AUDIOVOLUMEUP", "VOLUMEUP"}, 140, "AudioVolumeUp", 0xAF},
             {{"F1"}, 160, "F1", 0x70},
             {{"F24"}, 183, "F24", 0x87},
             {{"MEDIAPAUSE"}, 206, "MediaPause", 0x13},
             {{"MEDIAPLAY"}, 207, "MediaPlay", 0xFA},
         }) {
        for (const auto& name : c.names) {
            auto key = find_key(name);
            ASSERT_TRUE(key) << name;
            EXPECT_EQ(key->code, c.code) << name;
            EXPECT_EQ(key->name, c.written) << name;
            EXPECT_EQ(key->virtual_key, c.virtual_key) << name;
        }
        // The way back from code to key must give the same written name.
        EXPECT_EQ(key_of_code(std::uint8_t(c.code))->name, c.written);
    }
    // The lookup does not change case, so "keya" is absent and the parser has to upper-case a
    // token first. Modifier names are not keys either.
    for (const char* absent : {"F25", "DIGIT10", "KEYAA", "NUMPAD10", "keya", "CONTROL", "SUPER"})
        EXPECT_FALSE(find_key(absent)) << absent;
    // The codes have gaps: 16 lies between Equal (15) and KeyA (19).
    EXPECT_FALSE(key_of_code(16));  // codes no name reaches
    EXPECT_FALSE(key_of_code(214));
}

// The two forms order modifiers differently, whatever order was typed: the normal form as shift,
// control, alt, super, the written-out form as ALT, CONTROL, SHIFT, SUPER. Without modifiers the
// normal form is the bare key name, while the other prints Modifiers(0x0). In the four-modifier
// case 0x2209 is 0x2000 + 0x200 + 0x8 + 0x1.
TEST(HotKeyParser, NormalAndWrittenOutForms) {
    struct Case {
        std::string text, normal, written;
    };
    for (const auto& c : std::vector<Case>{
             {"CmdOrCtrl+Shift+a", "shift+control+KeyA",
              "HotKey { mods: Modifiers(CONTROL | SHIFT), key: KeyA, id: 34078739 }"},
             {"Super+Alt+Ctrl+Shift+F1", "shift+control+alt+super+F1",
              "HotKey { mods: Modifiers(ALT | CONTROL | SHIFT | SUPER), key: F1, id: " +
                  std::to_string((0x2209u << 16) | 160u) + " }"},
             {"Alt+Space", "alt+Space", "HotKey { mods: Modifiers(ALT), key: Space, id: 65598 }"},
             {"numenter", "NumpadEnter", "HotKey { mods: Modifiers(0x0), key: NumpadEnter, id: 101 }"},
         }) {
        auto hotkey = parse_hotkey(c.text);
        ASSERT_TRUE(hotkey) << c.text;
        EXPECT_EQ(normal_form(*hotkey), c.normal);
        EXPECT_EQ(written_out(*hotkey), c.written);
    }
}

// The application with the group, "unregister_all" granted too, and helpers that call its
// commands as the page does.
class Shortcuts : public Routing {
protected:
    void SetUp() override {
        // The variable has the name of the namespace, which compiles because a name before :: is
        // looked up only among namespaces and types.
        auto manifest = *manifest::build_manifest();
        // Must come before build, which takes the manifest over.
        manifest.permissions.capabilities.at(0).permissions.push_back("global-shortcut:allow-unregister-all");
        auto builder = kelvaro::groups::builder(platform);
        builder->group(std::make_unique<GlobalShortcut>());
        auto built = std::move(*builder).build(std::move(manifest));
        ASSERT_TRUE(built) << built.error();
        app = std::move(*built);
        // The window brings the web view with it, so the fake's list can be read only after this
        // call.
        ASSERT_TRUE(app->create_window(app->manifest().windows[0]));
        view = platform.webviews.at(0);
    }

    // A command's answer in comparable form: whether it succeeded, and the JSON value or error
    // text. The operators let the EXPECT macros compare outcomes and print them on failure.
    struct Outcome {
        bool ok;
        nlohmann::json value;
        friend bool operator==(const Outcome&, const Outcome&) = default;
        friend std::ostream& operator<<(std::ostream& os, const Outcome& o) {
            return os << (o.ok ? "ok " : "error ") << o.value.dump();
        }
    };
    static Outcome ok(nlohmann::json v) { return {true, std::move(v)}; }
    static Outcome err(std::string text) { return {false, std::move(text)}; }

    // `drain`: run the main thread's tasks afterwards (not from other threads).
    Outcome invoke(const std::string& command, const nlohmann::json& payload, bool drain = true) {
        std::optional<HttpResponse> answer;
        // The path is the percent-encoded form of "plugin:global-shortcut|" plus the command. The
        // answer may come during this call or only when the main thread's tasks run.
        app->bridge().handle_scheme_request("main", post("plugin%3Aglobal-shortcut%7C" + command, payload.dump()),
                                            [&](HttpResponse r) { answer = std::move(r); });
        if (drain) platform.drain();
        // Gives a missing answer its own error text, so a test fails with a readable message
        // instead of reading an empty optional.
        if (!answer) return err("no answer");
        return {header(*answer, "Sash-Response") == "ok", nlohmann::json::parse(answer->body)};
    }
    // The trailing underscore is needed because register is a C++ keyword.
    Outcome register_(std::vector<std::string> shortcuts, std::string handler = "__CHANNEL__:7") {
        return invoke("register", {{"shortcuts", shortcuts}, {"handler", handler}});
    }
    Outcome registered(const std::string& shortcut) { return invoke("is_registered", {{"shortcut", shortcut}}); }
    // For texts known to parse: the result is used without a check.
    static std::uint32_t id_of(const std::string& text) { return parse_hotkey(text)->id; }
    // The message shows the parsed hot key in its written-out form, not the text the page sent.
    static std::string taken(const std::string& text) {
        return "HotKey already registered: " + written_out(*parse_hotkey(text));
    }

    platform::testing::FakeHotKeys& keys() { return platform.hot_keys; }
};

TEST_F(Shortcuts, RegisterInOrderKeepsWhatWentBeforeAFailure) {
    // The fake compares modifiers and virtual key here, not ids; F1 is 0x70, so 0x71 is F2.
    keys().taken.insert({platform::hotkey_mods::alt, 0x71});  // Alt+F2, held by another program
    EXPECT_EQ(register_({"Alt+F1", "Alt+F2", "Alt+F3"}), err(taken("Alt+F2")));
    // The refused attempt is logged as well, and the absence of F3 shows that the command stopped
    // there.
    EXPECT_THAT(keys().log, ElementsAre("register " + std::to_string(id_of("Alt+F1")),
                                        "register " + std::to_string(id_of("Alt+F2"))));
    EXPECT_EQ(registered("alt+f1"), ok(true));
    EXPECT_EQ(registered("Alt+F2"), ok(false));  // another program's: the table does not have it
    EXPECT_EQ(registered("Alt+F3"), ok(false));
    EXPECT_EQ(keys().registered.size(), 1u);

    // A text that does not parse stops the command before anything is registered.
    keys().log.clear();
    // The texts are parsed before the first registration, so the valid Alt+F4 in front is not
    // registered either.
    EXPECT_EQ(register_({"Alt+F4", "Ctrl++"}), err("Found empty token while parsing hotkey: Ctrl++"));
    EXPECT_TRUE(keys().log.empty());

    // The same hot key in other words, or another key on the same virtual key, is taken.
    EXPECT_EQ(register_({"CommandOrControl+Shift+K"}), ok(nullptr));
    EXPECT_EQ(register_({"ctrl+SHIFT+k"}), err(taken("ctrl+SHIFT+k")));
    // Both Enter keys have virtual key 0x0D, so the second is refused although its id is new and
    // the table cannot know it.
    EXPECT_EQ(register_({"Ctrl+Enter"}), ok(nullptr));
    EXPECT_NE(id_of("Ctrl+Enter"), id_of("Ctrl+NumpadEnter"));
    EXPECT_EQ(register_({"Ctrl+NumpadEnter"}), err(taken("Ctrl+NumpadEnter")));

    // A failure other than "taken" reaches the page in the system's own words, and the hot key
    // stays out of the table.
    keys().fail_register.insert(id_of("Alt+F5"));
    EXPECT_EQ(register_({"Alt+F5"}), err("Access is denied. (os error 5)"));
    EXPECT_EQ(registered("Alt+F5"), ok(false));
}

// A typing key alone, or with Shift only, would take typing from every program: refused before the
// system is asked for anything. With Control, Alt or Super it registers; other keys may stand alone.
TEST_F(Shortcuts, TypingKeysNeedControlAltOrSuper) {
    // Quotes the text exactly as the page gave it, unlike the "already registered" error.
    const auto refused = [](const std::string& text) {
        return "Refused hotkey: \"" + text +
               "\" would take a typing key from every program, a letter, digit, punctuation, space, Enter, Tab, "
               "Escape, Backspace, arrow or editing key needs Control, Alt or Super with it (Shift alone is not "
               "enough), for example: \"Ctrl + Shift + K\"";
    };
    for (const std::string text :
         {"A",     "z",           "Shift+A", "5",      "Digit0",    "Num7",        "Space",     "Shift+Space",
          "Enter", "NumpadEnter", "Tab",     "Escape", "Backspace", "Delete",      "Home",      "PageDown",
          "Up",    "ArrowLeft",   "Comma",   "/",      "`",         "Shift+Minus", "NumpadAdd", "NumpadDecimal"}) {
        // Alt+F1 would be accepted on its own. Placed first, it shows that the check covers the
        // whole list before anything is registered: the log stays empty.
        EXPECT_EQ(register_({"Alt+F1", text}), err(refused(text))) << text;
    }
    EXPECT_TRUE(keys().log.empty());
    // Asking about a key that register refuses is no error; it is simply not registered.
    EXPECT_EQ(registered("A"), ok(false));

    // The registrations pile up during the loop, so no two entries may share modifiers and virtual
    // key, or the later one would be taken.
    for (const std::string text : {"Ctrl+A", "Alt+Space", "Super+Enter", "Ctrl+Shift+A", "Alt+5", "F9", "Shift+F9",
                                   "F24", "MediaPlayPause", "AudioVolumeUp", "PrintScreen", "Pause", "CapsLock"}) {
        EXPECT_EQ(register_({text}), ok(nullptr)) << text;
        EXPECT_EQ(registered(text), ok(true)) << text;
    }
}

TEST_F(Shortcuts, ArgumentErrors) {
    struct Case {
        std::string command;
        nlohmann::json payload;
        std::string error;
    };
    // In nlohmann's notation a braced list holding one string is an array, so the "shortcut" case
    // really sends a sequence. A hot key that fails to parse returns the parser's text alone,
    // without the "invalid args" prefix.
    for (const auto& c : std::vector<Case>{
             {"register",
              {{"shortcuts", "Ctrl+A"}, {"handler", "__CHANNEL__:7"}},
              "invalid args `shortcuts` for command `register`: invalid type: string \"Ctrl+A\", expected a sequence"},
             {"register",
              {{"shortcuts", {"Ctrl+A", 5}}, {"handler", "__CHANNEL__:7"}},
              "invalid args `shortcuts` for command `register`: invalid type: integer `5`, expected a string"},
             {"register", {{"shortcuts", {"Ctrl+A"}}}, "command register missing required key handler"},
             {"register",
              {{"shortcuts", {"Ctrl+A"}}, {"handler", "__CHANNEL__:x"}},
              "invalid args `handler` for command `register`: invalid channel value `__CHANNEL__:x`, expected a string "
              "in the `__CHANNEL__:ID` format"},
             {"unregister",
              {{"shortcuts", "Ctrl+A"}},
              "invalid args `shortcuts` for command `unregister`: invalid type: string \"Ctrl+A\", expected a "
              "sequence"},
             {"is_registered", nlohmann::json::object(), "command is_registered missing required key shortcut"},
             {"is_registered",
              {{"shortcut", {"Ctrl+A"}}},
              "invalid args `shortcut` for command `is_registered`: invalid type: sequence, expected a string"},
             {"is_registered", {{"shortcut", "Ctrl+Nope"}}, unrecognised("Nope")},
         }) {
        EXPECT_EQ(invoke(c.command, c.payload), err(c.error)) << c.command << " " << c.payload.dump();
    }
    // None of these calls got as far as the system.
    EXPECT_TRUE(keys().log.empty());
}

TEST_F(Shortcuts, UnregisterStopsAtTheFirstRefusalAndTheTableFollowsTheSystem) {
    ASSERT_EQ(register_({"Alt+F1", "Alt+F3"}), ok(nullptr));
    // A hot key that parses but was never registered is an error, not a silent success.
    EXPECT_EQ(invoke("unregister", {{"shortcuts", {"Alt+F2"}}}),
              err("Failed to unregister hotkey: " + written_out(*parse_hotkey("Alt+F2"))));

    // F1 is released before F2 is refused; F3 is never asked for.
    keys().log.clear();
    EXPECT_EQ(invoke("unregister", {{"shortcuts", {"Alt+F1", "Alt+F2", "Alt+F3"}}}),
              err("Failed to unregister hotkey: " + written_out(*parse_hotkey("Alt+F2"))));
    EXPECT_THAT(keys().log, ElementsAre("unregister " + std::to_string(id_of("Alt+F1")),
                                        "unregister " + std::to_string(id_of("Alt+F2"))));
    // The table dropped F1 even though the command as a whole failed, and kept F3.
    EXPECT_EQ(registered("Alt+F1"), ok(false));
    EXPECT_EQ(registered("Alt+F3"), ok(true));
    // ... so it can be registered again.
    EXPECT_EQ(register_({"Alt+F1"}), ok(nullptr));

    EXPECT_EQ(invoke("unregister", {{"shortcuts", {"Alt+F1", "Alt+F3"}}}), ok(nullptr));
    EXPECT_TRUE(keys().registered.empty());
    EXPECT_EQ(registered("Alt+F3"), ok(false));
}

TEST_F(Shortcuts, UnregisterAllReleasesEveryOneEvenPastARefusal) {
    ASSERT_EQ(register_({"Alt+F1", "Alt+F2", "Alt+F3"}), ok(nullptr));
    // Removes it from the fake system only. The group's table still lists Alt+F1, so its release
    // is refused while F2 and F3 are still released.
    keys().registered.erase(id_of("Alt+F1"));  // the system lost it
    EXPECT_EQ(invoke("unregister_all", nlohmann::json::object()),
              err("Failed to unregister hotkey: " + written_out(*parse_hotkey("Alt+F1"))));
    EXPECT_TRUE(keys().registered.empty());
    EXPECT_EQ(registered("Alt+F2"), ok(false));
    // The refused hot key left the table too, so a second call finds nothing to release and
    // succeeds.
    EXPECT_EQ(invoke("unregister_all", nlohmann::json::object()), ok(nullptr));
}

TEST_F(Shortcuts, APressIsOnePressedThenOneReleasedOnTheChannel) {
    ASSERT_EQ(register_({"CmdOrCtrl+Shift+a"}, "__CHANNEL__:7"), ok(nullptr));
    // Expects the channel's script: 7 is the id from the handler, the index counts the channel's
    // messages from 0, and the shortcut is in normal form rather than as the page typed it. The id
    // is 520 * 65536 + 19 (A) = 34078739.
    const auto message = [](int index, const char* state) {
        return "window.__SASH_BRIDGE__.deliver([7, {\"message\": {\"shortcut\":\"shift+control+KeyA\",\"id\":34078739,"
               "\"state\":\"" +
               std::string(state) + "\"}, \"index\": " + std::to_string(index) + "}])";
    };
    // Drops scripts evaluated during setup and registration, so the counts below cover the press
    // alone.
    view->evaluated.clear();
    ASSERT_TRUE(keys().press(34078739));
    EXPECT_THAT(view->evaluated, ElementsAre(message(0, "Pressed")));

    // Held: nothing more until the key is up.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Draining after the wait would bring out any repeated report made meanwhile.
    platform.drain();
    EXPECT_EQ(view->evaluated.size(), 1u);
    // Release is given the virtual key, 0x41 for A, whereas press takes the hot key's id.
    keys().release(0x41);
    // The release is noticed some time after the key goes up, so the test drains until the second
    // message arrives.
    ASSERT_TRUE(drain_until([&] { return view->evaluated.size() == 2; }));
    EXPECT_EQ(view->evaluated[1], message(1, "Released"));

    // Unregistering drops the channel: the page hears its end.
    EXPECT_EQ(invoke("unregister", {{"shortcuts", {"Ctrl+Shift+A"}}}), ok(nullptr));
    EXPECT_THAT(view->evaluated.back(), HasSubstr("deliver([7, {\"end\": true, \"index\": 2}])"));
}

TEST_F(Shortcuts, AKeyHeldAtTheEndIsLeftWithoutAReport) {
    ASSERT_EQ(register_({"Alt+F1"}), ok(nullptr));
    // The key is still down when the application is destroyed below.
    ASSERT_TRUE(keys().press(id_of("Alt+F1")));
    // The watcher of the held key stops with the application (ASan/TSan see to the rest).
    app.reset();
    // The fake belongs to the platform and outlives the application, so it can show that
    // destruction released the hot key.
    EXPECT_TRUE(keys().registered.empty());
}

TEST_F(Shortcuts, FromAnotherThreadTheSystemIsAskedOnTheMainThread) {
    std::optional<Outcome> answer;
    std::atomic<bool> done{false};
    std::thread caller([&] {
        // Passes false because draining is the main thread's job; this thread only waits for its
        // answer.
        answer = invoke("register", {{"shortcuts", {"Alt+F1"}}, {"handler", "__CHANNEL__:7"}}, false);
        done = true;
    });
    // The registration waits for the main thread, which is this one.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The request is pending, yet the system has not been asked, because this thread has not
    // drained.
    EXPECT_TRUE(keys().log.empty());
    while (!done) platform.drain();
    // Joining before answer is read makes the other thread's write complete and visible here.
    caller.join();
    EXPECT_EQ(*answer, ok(nullptr));
    EXPECT_EQ(keys().registered.size(), 1u);

    // Once the loop has ended nothing runs there: the command cannot hear back.
    platform.quit();
    // No drain is needed to get past join: once the loop has quit, the waiting command ends with
    // an error instead of blocking.
    std::thread([&] {
        answer = invoke("register", {{"shortcuts", {"Alt+F2"}}, {"handler", "__CHANNEL__:7"}}, false);
    }).join();
    EXPECT_EQ(*answer, err("receiving on a closed channel"));
}

}  // namespace
