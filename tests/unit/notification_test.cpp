/*
 * Follows a notification from the options a page sends to the toast text and the answer the page
 * gets back. The first tests call the steps directly: NotificationData::from_json() reads the
 * options, make_record() adds what the program knows about itself, and toast_text() writes the
 * XML. The NotificationCommands tests then run the same path through the bridge of a built
 * application, over the custom scheme and over posted messages, and look at what the in-process
 * platform recorded. Expected texts are mostly compared whole, so a changed space or word in an
 * error or a toast fails here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge_fixture.hpp"
#include "groups/groups.hpp"
#include "groups/notification/notification.hpp"
#include "groups/notification/notification_data.hpp"
#include "groups/notification/toast.hpp"
#include "platform/linux_rules/freedesktop_sound.hpp"

using namespace kelvaro;
using namespace kelvaro::groups::notification;
using testing::HasSubstr;

namespace {

// The name doubles as the title of a notification without one, the identifier becomes the record's
// identity, and the separator is the one used to split the executable's path.
const Program kelvaro_program{"Kelvaro", "app.kelvaro.desktop", '/'};

// Runs options through reading, record and text in turn. The executable's path lies outside any
// build folder, and the toast text does not depend on an icon being given.
std::string toast_for(const std::string& options, unsigned major_version = 10) {
    auto data = NotificationData::from_json(nlohmann::json::parse(options));
    // The streamed error() is evaluated only when the expectation fails, which is when the result
    // holds an error.
    EXPECT_TRUE(data) << options << ": " << data.error();
    auto record = make_record(*data, kelvaro_program, std::string("/opt/kelvaro/kelvaro"));
    EXPECT_TRUE(record) << record.error();
    return toast_text(*record, major_version);
}

// The frame shared by the expected toasts, down to the space before the first ">", as the
// comparison is of whole strings. An empty `audio` means that no audio element is written at all,
// which differs from a silent one.
std::string toast(std::string_view texts, std::string_view audio, std::string_view layout = "ToastGeneric") {
    return "<toast duration=\"short\" ><visual><binding template=\"" + std::string(layout) + "\">" +
           std::string(texts) + "</binding></visual>" + std::string(audio) + "</toast>";
}

// Covers the title's fallback, escaping and the choice of sound. A missing or null title becomes
// the program's name, and text 2 is present but empty throughout.
TEST(Toast, TextForEachKindOfNotification) {
    const std::string silent = "<audio silent=\"true\" />";
    struct Case {
        std::string options;
        std::string text;
        // Version 10 gives the "ToastGeneric" layout; the last case sets 6 and must get
        // "ToastText04" with the same three texts.
        unsigned major_version = 10;
    };
    // Sound has three outcomes: "Default" leaves the audio element out, a known name gives its
    // event source, and no name or an unknown one gives explicit silence. Names are matched
    // exactly: "alarm2" differs in case, and "Alarm1" and "Alarm11" lie outside the numbers 2 to
    // 10, so these three are silent.
    for (const auto& c : std::vector<Case>{
             {R"({"title":"Xin chào"})",
              toast(R"(<text id="1">Xin chào</text><text id="2"></text><text id="3"></text>)", silent)},
             {R"({"title":"Hallo","body":"Bài 5","sound":"Default"})",
              toast(R"(<text id="1">Hallo</text><text id="2"></text><text id="3">Bài 5</text>)", "")},
             {R"({"body":"b"})",
              toast(R"(<text id="1">Kelvaro</text><text id="2"></text><text id="3">b</text>)", silent)},
             {R"({"title":null,"body":null})",
              toast(R"(<text id="1">Kelvaro</text><text id="2"></text><text id="3"></text>)", silent)},
             {R"({"title":"<a & 'b'>","body":"\"q\"\nline"})",
              toast("<text id=\"1\">&lt;a &amp; &apos;b&apos;&gt;</text><text id=\"2\"></text><text "
                    "id=\"3\">&quot;q&quot;\nline</text>",
                    silent)},
             {R"({"title":"t","sound":"Alarm2"})",
              toast(R"(<text id="1">t</text><text id="2"></text><text id="3"></text>)",
                    R"(<audio src="ms-winsoundevent:Notification.Looping.Alarm2" />)")},
             {R"({"title":"t","sound":"Call10"})",
              toast(R"(<text id="1">t</text><text id="2"></text><text id="3"></text>)",
                    R"(<audio src="ms-winsoundevent:Notification.Looping.Call10" />)")},
             {R"({"title":"t","sound":"Mail"})",
              toast(R"(<text id="1">t</text><text id="2"></text><text id="3"></text>)",
                    R"(<audio src="ms-winsoundevent:Notification.Mail" />)")},
             {R"({"title":"t","sound":"alarm2"})",
              toast(R"(<text id="1">t</text><text id="2"></text><text id="3"></text>)", silent)},
             {R"({"title":"t","sound":"Alarm11"})",
              toast(R"(<text id="1">t</text><text id="2"></text><text id="3"></text>)", silent)},
             {R"({"title":"t","sound":"Alarm1"})",
              toast(R"(<text id="1">t</text><text id="2"></text><text id="3"></text>)", silent)},
             {R"({"title":"t"})",
              toast(R"(<text id="1">t</text><text id="2"></text><text id="3"></text>)", silent, "ToastText04"), 6},
         }) {
        EXPECT_EQ(toast_for(c.options, c.major_version), c.text) << c.options;
    }
}

TEST(Toast, FreedesktopSoundNameOfEverySoundThePageCanName) {
    // A null hint means that no sound name is passed on, and it is the expected result both for
    // "Default" and for silence or an unknown name.
    std::vector<std::pair<std::optional<std::string>, const char*>> cases = {
        {std::nullopt, nullptr},       {"Default", nullptr},
        {"Silent", nullptr},           {"call2", nullptr},
        {"Call11", nullptr},           {"Alarm1", nullptr},
        {"IM", "message-new-instant"}, {"SMS", "message-new-instant"},
        {"Mail", "message-new-email"}, {"Reminder", "dialog-information"},
    };
    // The empty suffix stands for plain "Call" and "Alarm"; 1 is left out because the numbered
    // names start at 2. Ten suffixes for two families add 20 cases to the 10 above.
    for (const std::string n : {"", "2", "3", "4", "5", "6", "7", "8", "9", "10"}) {
        cases.emplace_back("Call" + n, "phone-incoming-call");
        cases.emplace_back("Alarm" + n, "alarm-clock-elapsed");
    }
    for (const auto& [name, hint] : cases) {
        // EXPECT_STREQ takes two null pointers as equal and a null against a text as different, so
        // it serves for both kinds of case.
        EXPECT_STREQ(platform::linux_rules::freedesktop_sound_name(sound_for(name)), hint) << name.value_or("(none)");
    }
}

// A program run straight from a "target/debug" or "target/release" folder gets no identity;
// anywhere else it gets the identifier it was given.
TEST(Toast, IdentityByTheExecutablesFolder) {
    struct Case {
        std::string path;
        char separator;
        bool has_identity;
    };
    // Folder names must match whole and be the last two before the file name: "mytarget",
    // "debugger" and a further "bin" each break the match. Only the given separator splits the
    // path, so "C:/src/target/debug/kelvaro.exe" with a backslash has no folders to recognise and
    // keeps its identity.
    for (const auto& c : std::vector<Case>{
             {"/home/an/kelvaro/target/debug/kelvaro", '/', false},
             {"/home/an/kelvaro/target/release/kelvaro", '/', false},
             {"C:\\src\\kelvaro\\target\\debug\\kelvaro.exe", '\\', false},
             {"/opt/kelvaro/kelvaro", '/', true},
             {"/home/an/mytarget/debug/kelvaro", '/', true},
             {"/home/an/target/debugger/kelvaro", '/', true},
             {"/home/an/target/debug/bin/kelvaro", '/', true},
             {"/home/an/target/debug", '/', true},  // a program named "debug" in target/
             {"C:/src/target/debug/kelvaro.exe", '\\', true},
         }) {
        auto identity = identity_for(c.path, c.separator, "app.kelvaro.desktop");
        EXPECT_EQ(identity.has_value(), c.has_identity) << c.path;
        if (identity) {
            EXPECT_EQ(*identity, "app.kelvaro.desktop");
        }
    }
}

TEST(Toast, RecordOfANotification) {
    auto data = NotificationData::from_json(nlohmann::json::parse(R"({"title":"t","sound":"IM"})"));
    // A build folder takes away the identity only; the rest of the record is still filled in.
    auto record = make_record(*data, kelvaro_program, std::string("/home/an/target/debug/kelvaro"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->application_name, "Kelvaro");
    EXPECT_EQ(record->identity, std::nullopt);
    EXPECT_EQ(record->icon, "kelvaro");  // the executable's file name when the page gives no icon
    // The page's own word is kept next to the sound it was resolved to, so both have to agree
    // here.
    EXPECT_EQ(record->sound_name, "IM");
    EXPECT_EQ(record->sound, (platform::NotificationSound{platform::NotificationSound::Kind::Event, "IM"}));
    EXPECT_FALSE(record->long_duration);

    data = NotificationData::from_json(nlohmann::json::parse(R"({"icon":"bell.png"})"));
    record = make_record(*data, kelvaro_program, std::string("/opt/kelvaro/kelvaro"));
    EXPECT_EQ(record->icon, "bell.png");
    EXPECT_EQ(record->identity, "app.kelvaro.desktop");

    // The options still carry "bell.png", so the path is not needed for the icon, yet an unknown
    // path fails the record, and its error text is passed on unchanged.
    auto unknown = make_record(*data, kelvaro_program, std::unexpected(std::string("no such file")));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "no such file");
}

// Every member with a value of its type, in member order.
const char* all_members =
    R"({"id":-7,"channelId":"c","title":"t","body":"b","schedule":{"every":{"interval":"day","count":1}},"largeBody":"l",)"
    R"("summary":"s","actionTypeId":"a","group":"g","groupSummary":true,"sound":"SMS","inboxLines":["x","y"],"icon":"i",)"
    R"("largeIcon":"li","iconColor":"#fff","attachments":[{"id":"p","url":"https://kelvaro.app/p.png"},["q","file:///q.png"]],)"
    R"("extra":{"k":[1,{"n":null}]},"ongoing":true,"autoCancel":true,"silent":true})";

// The options may come as an object or as an array of values in member order; both must give the
// same data.
TEST(NotificationData, ReadsEveryMemberInBothForms) {
    auto object = NotificationData::from_json(nlohmann::json::parse(all_members));
    ASSERT_TRUE(object) << object.error();
    nlohmann::json values = nlohmann::json::array();
    // nlohmann::json sorts an object's keys, which would put the values in alphabetical order.
    // Since the array form goes by position, the text is parsed as ordered_json to keep the
    // written order, and each value is turned back into plain json through its text.
    const auto ordered = nlohmann::ordered_json::parse(all_members);
    for (const auto& [name, value] : ordered.items()) values.push_back(nlohmann::json::parse(value.dump()));
    auto array = NotificationData::from_json(values);
    ASSERT_TRUE(array) << array.error();
    for (const auto* d : {&*object, &*array}) {
        EXPECT_EQ(d->id, -7);
        EXPECT_EQ(d->title, "t");
        EXPECT_EQ(d->sound, "SMS");
        EXPECT_EQ(d->inbox_lines, (std::vector<std::string>{"x", "y"}));
        ASSERT_EQ(d->attachments.size(), 2u);
        EXPECT_EQ(d->attachments[1].url, "file:///q.png");
        EXPECT_TRUE(d->group_summary && d->ongoing && d->auto_cancel && d->silent);
    }
}

// Null is accepted for the optional members but refused for the booleans, the id and the lists,
// while unknown members such as "tag" are ignored. The id is tried at both ends of the 32-bit
// range and one past the upper end, 2147483648.
TEST(NotificationData, AcceptsAndRejects) {
    struct Case {
        std::string options;
        std::string error;  // empty: accepted
    };
    // The array form: an id, then every other member null or empty.
    const std::string twenty_nulls =
        "[0,null,null,null,null,null,null,null,null,false,null,[],null,null,null,[],{},false,false,false]";
    // Two cases are cut from twenty_nulls: dropping its final "]" and adding ",1]" gives 21
    // elements, one too many, and replacing the leading "[0" by "[null" puts a null where the id
    // belongs. Two elements or none are refused as well, so the array form has no optional tail.
    for (const auto& c : std::vector<Case>{
             {R"({})", ""},
             {R"({"title":"t","tag":"ignored","renotify":true})", ""},
             {R"({"title":null,"body":null,"sound":null,"schedule":null,"icon":null,"channelId":null})", ""},
             {R"({"schedule":{"at":{"date":"2026-01-01T00:00:00Z"}}})", ""},
             {R"({"id":2147483647})", ""},
             {R"({"id":-2147483648})", ""},
             {twenty_nulls, ""},
             {R"({"silent":null})", "invalid type: null, expected a boolean"},
             {R"({"groupSummary":"yes"})", "invalid type: string \"yes\", expected a boolean"},
             {R"({"id":null})", "invalid type: null, expected i32"},
             {R"({"id":"1"})", "invalid type: string \"1\", expected i32"},
             {R"({"id":1.5})",
              "invalid value: floating point `1.5`, expected an integer from -2147483648 to 2147483647"},
             {R"({"id":2147483648})",
              "invalid value: integer `2147483648`, expected an integer from -2147483648 to 2147483647"},
             {R"({"title":5})", "invalid type: integer `5`, expected a string"},
             {R"({"body":["b"]})", "invalid type: sequence, expected a string"},
             {R"({"inboxLines":null})", "invalid type: null, expected a sequence"},
             {R"({"inboxLines":["a",1]})", "invalid type: integer `1`, expected a string"},
             {R"({"attachments":[{"id":"a"}]})", "missing field `url`"},
             {R"({"attachments":[{"id":"a","url":"p.png"}]})", "relative URL without a base"},
             {R"({"attachments":[{"id":1,"url":"https://x/"}]})", "invalid type: integer `1`, expected a string"},
             {R"({"extra":[]})", "invalid type: sequence, expected a map"},
             {R"({"schedule":{}})", "invalid type: map, expected map with a single key"},
             {R"({"schedule":{"at":{},"every":{}}})", "invalid type: map, expected map with a single key"},
             {R"({"schedule":{"soon":{}}})", "unknown variant `soon`, expected one of `at`, `interval`, `every`"},
             {R"({"schedule":"soon"})", "invalid type: string \"soon\", expected enum Schedule"},
             {R"(["t","b"])", "invalid length 2, expected struct NotificationData with 20 elements"},
             {R"([])", "invalid length 0, expected struct NotificationData with 20 elements"},
             {twenty_nulls.substr(0, twenty_nulls.size() - 1) + ",1]",
              "invalid length 21, expected fewer elements in array"},
             {"[null" + twenty_nulls.substr(2), "invalid type: null, expected i32"},
             {R"("Xin chào")", "invalid type: string \"Xin chào\", expected struct NotificationData"},
             {R"(null)", "invalid type: null, expected struct NotificationData"},
         }) {
        auto r = NotificationData::from_json(nlohmann::json::parse(c.options));
        if (c.error.empty()) {
            EXPECT_TRUE(r) << c.options << ": " << r.error();
        } else {
            // Fatal, because error() may not be read from a result that holds a value; the cases
            // after a failing one are then not run.
            ASSERT_FALSE(r) << c.options;
            EXPECT_EQ(r.error(), c.error) << c.options;
        }
    }
}

// The application with the notification group, on the in-process platform.
class NotificationCommands : public Routing {
protected:
    // The order matters: the group has to be in the builder before build() consumes it, and the
    // window has to exist before the platform has a web view for `view` to point to.
    void SetUp() override {
        auto builder = kelvaro::groups::builder(platform);
        builder->group(std::make_unique<Notification>());
        app = std::move(*std::move(*builder).build(*manifest::build_manifest()));
        ASSERT_TRUE(app->create_window(app->manifest().windows[0]));
        view = platform.webviews.at(0);
    }

    // Calls `cmd` on the scheme with `body` and waits for the answer: {response header, body}.
    std::pair<std::string, std::string> scheme(const std::string& cmd, const std::string& body) {
        // Stays empty until the callback runs, which may be after handle_scheme_request() has
        // returned, so the helper drains until it is filled.
        std::optional<HttpResponse> answer;
        app->bridge().handle_scheme_request("main", post(cmd, body), [&](HttpResponse r) { answer = std::move(r); });
        EXPECT_TRUE(drain_until([&] { return answer.has_value(); })) << cmd;
        if (!answer) return {};
        // A rejected command also comes with status 200; success and failure are told apart by the
        // response header, which is why that is returned with the body.
        EXPECT_EQ(answer->status, 200) << answer->body;
        return {header(*answer, "Sash-Response"), answer->body};
    }

    // Posts `cmd` with the payload text `payload` and waits for the script that answers it.
    std::string posted(const std::string& cmd, const std::string& payload) {
        // Scripts from earlier calls are removed first, so that the front one is the answer to
        // this call.
        view->evaluated.clear();
        // The payload is spliced in as text and not built as JSON, so that a key written twice
        // reaches the bridge twice. 11 and 22 are the callback ids for success and failure, and
        // the application's own invoke key goes with the message.
        app->bridge().handle_message("main",
                                     R"({"cmd":")" + cmd + R"(","callback":11,"error":22,"payload":)" + payload +
                                         R"(,"__sashInvokeKey":")" + app->invoke_key() + "\"}",
                                     "http://localhost:9003/chat");
        EXPECT_TRUE(drain_until([&] { return !view->evaluated.empty(); })) << cmd;
        return view->evaluated.empty() ? "" : view->evaluated.front();
    }

    // Waits until at least `count` notifications have arrived, then demands exactly that many. The
    // count runs from the start of the test, not from the last call.
    bool shown(std::size_t count) {
        return drain_until([&] { return platform.notices.shown().size() >= count; }) &&
               platform.notices.shown().size() == count;
    }
};

// The percent-encoded form of "plugin:notification|notify", as the scheme takes the command in its
// address; posted messages use the plain name.
const std::string notify = "plugin%3Anotification%7Cnotify";

// What the scheme answered: the response header and the body.
using Reply = std::pair<std::string, std::string>;
Reply ok(std::string json) { return {"ok", std::move(json)}; }
// An error's body is a JSON string, so dump() adds the quotes and escapes that texts such as
// `expected "x"` need.
Reply rejected(const std::string& text) { return {"error", nlohmann::json(text).dump()}; }

// The page's call is answered apart from the showing, so each showing has to be waited for with
// shown().
TEST_F(NotificationCommands, NotifyHandsTheNotificationOverAndAnswersNull) {
    EXPECT_EQ(scheme(notify, R"({"options":{"title":"Xin chào","body":"Bài 5","sound":"Default"}})"), ok("null"));
    ASSERT_TRUE(shown(1));
    const auto first = platform.notices.shown()[0];
    EXPECT_EQ(first.record.title, "Xin chào");
    EXPECT_EQ(first.record.body, "Bài 5");
    EXPECT_EQ(first.record.identity, "app.kelvaro.desktop");
    EXPECT_EQ(first.record.icon, "kelvaro");
    EXPECT_EQ(first.toast, toast(R"(<text id="1">Xin chào</text><text id="2"></text><text id="3">Bài 5</text>)", ""));

    // The answer is null whatever becomes of the notification.
    platform.notices.fail_show = true;
    // Empty options are enough for a notification. The answer goes to callback 11, the success
    // one, although the platform has been told to fail the showing; the failed attempt still
    // counts as the second notice.
    EXPECT_THAT(posted("plugin:notification|notify", R"({"options":{}})"), HasSubstr("([11, null])"));
    EXPECT_TRUE(shown(2));
}

TEST_F(NotificationCommands, BadOptionsAreRefusedOnBothTransportsAndShowNothing) {
    const std::string prefix = "invalid args `options` for command `notify`: ";
    struct Case {
        std::string payload, error;
    };
    // Repeated keys are looked for at each depth tried: beside `options`, directly in it and
    // inside its free-form `extra`. A parsed JSON value would no longer show them, as it keeps one
    // value for a key.
    for (const auto& c : std::vector<Case>{
             {R"({"options":{"title":"a","title":"b"}})", prefix + "duplicate field `title`"},
             {R"({"options":{"extra":{"k":1,"k":2}}})", prefix + "duplicate field `k`"},
             {R"({"options":{"title":"a"},"options":{"title":"b"}})", prefix + "duplicate field `options`"},
             {R"({"options":["t","b"]})",
              prefix + "invalid length 2, expected struct NotificationData with 20 elements"},
             {R"({"options":{"silent":null}})", prefix + "invalid type: null, expected a boolean"},
             {R"({"options":null})", prefix + "invalid type: null, expected struct NotificationData"},
             {R"({})", "command notify missing required key options"},
         }) {
        EXPECT_EQ(scheme(notify, c.payload), rejected(c.error)) << c.payload;
        EXPECT_THAT(posted("plugin:notification|notify", c.payload), HasSubstr(nlohmann::json(c.error).dump()))
            << c.payload;
    }
    // A member named twice elsewhere in the payload is none of the command's business.
    EXPECT_EQ(scheme(notify, R"({"x":1,"x":2,"options":{}})").first, "ok");
    // Seven refused payloads over two transports make 14 calls without a notice; the one counted
    // comes from the accepted call just above.
    EXPECT_TRUE(shown(1));
}

// Unlike a failed showing, an unknown path is noticed before the notification is handed over, so
// the page gets the error and nothing is shown.
TEST_F(NotificationCommands, AnUnknownProgramPathFailsTheCall) {
    platform.notices.path = std::unexpected(std::string("the program's path is unknown"));
    EXPECT_EQ(scheme(notify, R"({"options":{"title":"t"}})"), rejected("the program's path is unknown"));
    EXPECT_TRUE(shown(0));
}

// The two permission commands answer in different types: requesting gives the string "granted",
// asking gives the boolean true.
TEST_F(NotificationCommands, PermissionAnswersAndCommandsThisDesktopLacks) {
    EXPECT_EQ(scheme("plugin%3Anotification%7Crequest_permission", "{}"), ok("\"granted\""));
    EXPECT_EQ(scheme("plugin%3Anotification%7Cis_permission_granted", "{}"), ok("true"));
    for (std::string command : {"batch", "cancel", "check_permissions", "show", "register_listener"})
        EXPECT_EQ(scheme("plugin%3Anotification%7C" + command, "{}"), rejected("Command " + command + " not found"));
}

// The page script must be the last one injected, and its "__IS_WINDOWS__" placeholder must have
// been replaced by a literal before it reaches the page.
TEST_F(NotificationCommands, PageScriptComesLastWithTheWindowsFlagSet) {
    const auto scripts = app->bridge().injected_scripts("main", "main");
    ASSERT_FALSE(scripts.empty());
    EXPECT_EQ(scripts.back(), page_script());
    EXPECT_THAT(scripts.back(), HasSubstr("var isWindows = true;"));
    EXPECT_THAT(scripts.back(), testing::Not(HasSubstr("__IS_WINDOWS__")));
}

}  // namespace
