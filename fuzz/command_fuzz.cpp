// Every command the page may call, as the page calls it: each input is a short series of calls,
// each naming a command of the compiled permission table and carrying a payload made from the
// input's bytes (objects with the command's member names and values of every type, huge numbers,
// deep nesting, long strings, escapes that are no UTF-8, members named twice, raw byte bodies),
// sent over the "ipc" scheme and then over the message channel. After each input the document
// ends, as a reload ends it. Checks that every call is answered exactly once, with a value or an
// error text; that nothing ends the program; that what a document holds stays within its budgets
// while it lives and goes with it; and that the host's memory does not grow from input to input.
#include <sanitizer/allocator_interface.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/delivery.hpp"
#include "bridge/events.hpp"
#include "bridge/fixed_names.hpp"
#include "bridge/permission_table.hpp"
#include "bridge/request.hpp"
#include "bridge/resources.hpp"
#include "bridge_app.hpp"
#include "manifest/app_manifest.hpp"
#include "support/json_reader.hpp"

namespace {

using namespace fuzzing;
using nlohmann::json;
namespace names = kelvaro::bridge::names;

// The payload members of each command (group|command); a command not listed takes none.
const std::map<std::string, std::vector<std::string>, std::less<>> command_members = {
    {"app|register_listener", {"event", "handler"}},
    {"app|remove_listener", {"event", "channelId"}},
    {"event|listen", {"event", "target", "handler"}},
    {"event|unlisten", {"event", "eventId"}},
    {"event|emit", {"event", "payload"}},
    {"event|emit_to", {"target", "event", "payload"}},
    {"global-shortcut|register", {"shortcuts", "handler"}},
    {"global-shortcut|unregister", {"shortcuts"}},
    {"global-shortcut|is_registered", {"shortcut"}},
    {"image|new", {"rgba", "width", "height"}},
    {"image|rgba", {"rid"}},
    {"image|size", {"rid"}},
    {"image|from_bytes", {"bytes"}},
    {"image|from_path", {"path"}},
    {"menu|new", {"kind", "id", "text", "enabled", "accelerator", "checked", "icon", "item", "items", "handler"}},
    {"menu|create_default", {"handler"}},
    {"menu|append", {"rid", "items"}},
    {"menu|prepend", {"rid", "items"}},
    {"menu|insert", {"rid", "items", "position"}},
    {"menu|remove", {"rid", "item"}},
    {"menu|remove_at", {"rid", "position"}},
    {"menu|items", {"rid"}},
    {"menu|get", {"rid", "id"}},
    {"menu|text", {"rid"}},
    {"menu|set_text", {"rid", "text"}},
    {"menu|is_enabled", {"rid"}},
    {"menu|set_enabled", {"rid", "enabled"}},
    {"menu|is_checked", {"rid"}},
    {"menu|set_checked", {"rid", "checked"}},
    {"menu|set_accelerator", {"rid", "accelerator"}},
    {"menu|set_icon", {"rid", "icon"}},
    {"menu|popup", {"rid", "label", "at"}},
    {"menu|set_as_app_menu", {"rid"}},
    {"menu|set_as_window_menu", {"rid", "label"}},
    {"notification|notify", {"options"}},
    {"path|resolve_directory", {"directory", "path"}},
    {"path|resolve", {"paths"}},
    {"path|join", {"paths"}},
    {"path|normalize", {"path"}},
    {"path|dirname", {"path"}},
    {"path|extname", {"path"}},
    {"path|basename", {"path", "ext"}},
    {"path|is_absolute", {"path"}},
    {"resources|close", {"rid"}},
    {"tray|new",
     {"id", "icon", "menu", "tooltip", "title", "showMenuOnLeftClick", "iconAsTemplate", "tempDirPath", "handler"}},
    {"tray|get_by_id", {"id"}},
    {"tray|remove_by_id", {"id"}},
    {"tray|set_icon", {"rid", "icon"}},
    {"tray|set_menu", {"rid", "menu"}},
    {"tray|set_tooltip", {"rid", "tooltip"}},
    {"tray|set_title", {"rid", "title"}},
    {"tray|set_visible", {"rid", "visible"}},
    {"tray|set_show_menu_on_left_click", {"rid", "onLeft"}},
    {"tray|set_icon_as_template", {"rid", "asTemplate"}},
    {"tray|set_temp_dir_path", {"rid", "path"}},
    {"webview|webview_position", {"label"}},
    {"webview|webview_size", {"label"}},
    {"window|monitor_from_point", {"x", "y", "label"}},
};

// Members of the notification options and of the other nested objects.
const std::vector<std::string> nested_members = {
    "id",    "channelId",    "title",      "body",       "schedule", "largeBody", "summary",   "actionTypeId",
    "group", "groupSummary", "sound",      "inboxLines", "icon",     "largeIcon", "iconColor", "attachments",
    "extra", "ongoing",      "autoCancel", "silent",     "url",      "kind",      "label",     "x",
    "y",     "at",           "interval",   "every",
};

// Texts the commands know, so that inputs reach past their first checks.
const std::vector<std::string> known_texts = {"main",
                                              "Main",
                                              "",
                                              "Menu",
                                              "MenuItem",
                                              "Check",
                                              "Icon",
                                              "Predefined",
                                              "Submenu",
                                              "Separator",
                                              "Copy",
                                              "Cut",
                                              "Paste",
                                              "SelectAll",
                                              "Undo",
                                              "Redo",
                                              "Maximize",
                                              "Quit",
                                              "Any",
                                              "AnyLabel",
                                              "App",
                                              "Window",
                                              "Webview",
                                              "WebviewWindow",
                                              "CmdOrCtrl+Shift+K",
                                              "Alt+F4",
                                              "Ctrl+Plus",
                                              "Control+Alt+KeyA",
                                              "Super+Digit1",
                                              "Shift+Space",
                                              "F13",
                                              "KeyA",
                                              "ctrl + alt + F24",
                                              "tauri://x",
                                              "sash://resize",
                                              "deep-link://new-url",
                                              "a/b:c-d_e",
                                              "ä日本",
                                              "/home/hoc/a/../b/./c.txt",
                                              "C:\\\\Users\\\\a\\\\b.tar.gz",
                                              "\\\\\\\\?\\\\C:\\\\x",
                                              "..",
                                              ".",
                                              "/",
                                              "a.b.",
                                              "kelvaro",
                                              "https://hoc.kelvaro.app/chat",
                                              "__CHANNEL__:7",
                                              "__CHANNEL__:4294967295",
                                              "__CHANNEL__:-1",
                                              "__CHANNEL__:",
                                              "\\u0000",
                                              "\\ud800",
                                              "\\udc00\\ud800",
                                              "\\u00e4\\u0301",
                                              "__proto__",
                                              "\\\"",
                                              "quit",
                                              "show"};

const std::vector<std::string> edge_numbers = {"0",
                                               "-0",
                                               "-1",
                                               "1",
                                               "2",
                                               "255",
                                               "256",
                                               "65535",
                                               "4294967295",
                                               "4294967296",
                                               "9007199254740991",
                                               "9007199254740992",
                                               "18446744073709551615",
                                               "18446744073709551616",
                                               "-9223372036854775808",
                                               "1e400",
                                               "-1e400",
                                               "1e-400",
                                               "0.5",
                                               "-0.0",
                                               "1E2",
                                               "16777216",
                                               "16777217",
                                               "123456789012345678901234567890",
                                               "1.7976931348623157e308"};

// An element of `list` (not empty).
template <typename T>
const T& pick(FuzzedDataProvider& in, const std::vector<T>& list) {
    return list[in.ConsumeIntegralInRange<std::size_t>(0, list.size() - 1)];
}

// Whatever the program answered that looks like an identifier: offered again as arguments.
std::vector<std::uint64_t> known_ids;

void collect_ids(const json& value, int depth = 0) {
    if (depth > 4 || known_ids.size() >= 64) return;
    if (value.is_number_unsigned()) known_ids.push_back(value.get<std::uint64_t>());
    else if (value.is_object() || value.is_array())
        for (const auto& v : value) collect_ids(v, depth + 1);
}

std::string raw_string(std::string_view raw) {
    // Raw bytes between quotes: control characters escaped, the rest (invalid UTF-8 too) as is.
    std::string out = "\"";
    for (unsigned char c : raw) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// Writes JSON text (and now and then text that is not quite JSON) from the input.
class Maker {
public:
    explicit Maker(FuzzedDataProvider& in) : in_(in) {}

    std::string value(int depth) {
        if (depth > 6) return "null";
        switch (in_.ConsumeIntegralInRange(0, 23)) {
            case 0: return "null";
            case 1: return in_.ConsumeBool() ? "true" : "false";
            case 2: return std::to_string(in_.ConsumeIntegralInRange(-3, 300));
            case 3: return pick(in_, edge_numbers);
            case 4:
                if (!known_ids.empty()) return std::to_string(pick(in_, known_ids));
                return std::to_string(in_.ConsumeIntegralInRange(1, 8));
            case 5: return "\"" + pick(in_, known_texts) + "\"";
            case 6: return raw_string(in_.ConsumeRandomLengthString(64));
            case 7: {  // a long string: past every text limit
                const std::size_t n = in_.ConsumeIntegralInRange(0, 15) == 15 ? 65537 : 4097;
                return "\"" + std::string(n, in_.ConsumeBool() ? 'a' : '/') + "\"";
            }
            case 8: {
                std::string out = "[";
                for (int i = in_.ConsumeIntegralInRange(0, 6); i > 0; --i) out += value(depth + 1) + (i > 1 ? "," : "");
                return out + "]";
            }
            case 9: return object(nested_members, depth + 1);
            case 10: {  // deep nesting: past the reader's depth limit
                const int n = in_.ConsumeIntegralInRange(1, 300);
                const bool arrays = in_.ConsumeBool();
                return std::string(std::size_t(n), arrays ? '[' : '{') +
                       (arrays ? std::string(std::size_t(n), ']') : std::string());
            }
            case 11: {  // bytes: RGBA data, a byte body sent as numbers
                const std::size_t n = std::size_t(in_.ConsumeIntegralInRange(0, 256)) * 4;
                std::string out = "[";
                for (std::size_t i = 0; i < n; ++i) out += std::to_string(i * 37 % 256) + (i + 1 < n ? "," : "");
                return out + "]";
            }
            case 12: return "\"__CHANNEL__:" + std::to_string(in_.ConsumeIntegralInRange(0, 999)) + "\"";
            case 13: return "{\"kind\":\"" + pick(in_, known_texts) + "\",\"label\":" + value(depth + 1) + "}";
            case 14: return "{\"x\":" + value(depth + 1) + ",\"y\":" + value(depth + 1) + "}";
            case 15: return std::to_string(in_.ConsumeFloatingPoint<double>());
            case 16:
            case 17:
            case 18: return "\"" + pick(in_, known_texts) + "\"";
            default:
                if (!known_ids.empty()) return std::to_string(pick(in_, known_ids));
                return std::to_string(in_.ConsumeIntegralInRange(0, 8));
        }
    }

    // An object of some of `names`, a member now and then named twice.
    std::string object(const std::vector<std::string>& names, int depth) {
        std::string out = "{";
        bool first = true;
        for (const auto& name : names) {
            const int how = in_.ConsumeIntegralInRange(0, 7);
            if (how == 0) continue;
            for (int times = how == 7 ? 2 : 1; times > 0; --times) {
                if (!first) out += ",";
                first = false;
                out += "\"" + name + "\":" + value(depth);
            }
        }
        return out + "}";
    }

    // A payload for `command`: mostly an object of its members; sometimes anything else.
    std::string payload(std::string_view command) {
        auto found = command_members.find(command);
        static const std::vector<std::string> none;
        const auto& names = found == command_members.end() ? none : found->second;
        switch (in_.ConsumeIntegralInRange(0, 11)) {
            case 8: return object(nested_members, 0);
            case 9: return value(0);
            case 10: return in_.ConsumeRandomLengthString(256);  // maybe not JSON at all
            case 11: return "";                                  // the empty body: an empty object
            default: return object(names, 0);
        }
    }

private:
    FuzzedDataProvider& in_;
};

// The commands the compiled table permits, as full names.
const std::vector<std::string>& permitted() {
    static const std::vector<std::string> list = [] {
        auto manifest = kelvaro::manifest::build_manifest();
        if (!manifest) BridgeApp::fail(manifest.error());
        auto table = kelvaro::bridge::resolve_permission_table(manifest->permissions);
        if (!table) BridgeApp::fail(table.error());
        std::vector<std::string> names;
        for (const auto& [name, grants] : table->allowed) names.push_back(name);
        return names;
    }();
    return list;
}

const std::string bridge_object = "window." + std::string(names::internals_object) + ".";
const std::string fetch_prefix = bridge_object + "invoke('" + std::string(names::fetch_command) +
                                 "', null, {headers: {'" + std::string(names::channel_id_header) + "': '";

// Whether `script` is an answer for callback `id`: "deliver([id, " or "deliverBytes([id, " at its
// start, or a fetch of a cached body that ends in delivering it. Only the script's own frame counts:
// a value may hold any text, those words too.
bool answers(std::string_view script, std::uint32_t id) {
    const std::string deliver = bridge_object + "deliver([" + std::to_string(id) + ", ";
    if (script.starts_with(deliver) || script.starts_with(bridge_object + "deliverBytes([" + std::to_string(id) + ", "))
        return true;
    return script.starts_with(fetch_prefix) && script.ends_with(deliver + "response]) }).catch(console.error)");
}

// Takes the body a fetch script names, as the page would fetch it: it is there, once, for "main".
void fetch_cached(const std::string& script) {
    if (!script.starts_with(fetch_prefix)) return;
    std::uint32_t id = 0;
    const auto digits =
        script.substr(fetch_prefix.size(), script.find('\'', fetch_prefix.size()) - fetch_prefix.size());
    require(kelvaro::support::parse_u32(digits, id), "a data id in the fetch script", script);
    auto& cache = kelvaro::bridge::ChannelCache::instance();
    require(cache.take("main", id).has_value(), "the cached body is there for the web view it was made for", script);
}

class Session {
public:
    explicit Session(BridgeApp& b)
        : b_(b), origin_(b.app->manifest().page_url.origin()), page_(b.app->manifest().page_url.href()) {}

    // One call over the "ipc" scheme.
    void over_scheme(const std::string& cmd, const std::string& body, bool bytes) {
        const std::uint32_t id = next_id();
        std::string path;
        for (unsigned char c : cmd) {
            static constexpr char hex[] = "0123456789ABCDEF";
            if (std::isalnum(c) || c == '_' || c == '-') path += char(c);
            else path += {'%', hex[c >> 4], hex[c & 15]};
        }
        platform::HttpRequest http;
        http.method = "POST";
        http.url = "ipc://localhost/" + path;
        http.headers = {{"Content-Type", bytes ? "application/octet-stream" : "application/json"},
                        {std::string(names::invoke_key_header), b_.app->invoke_key()},
                        {"Origin", origin_},
                        {std::string(names::callback_header), std::to_string(id)},
                        {std::string(names::error_header), std::to_string(id + 1)}};
        http.body = body;
        const platform::HttpRequest sent = http;
        int count = 0;
        platform::HttpResponse response;
        b_.app->bridge().handle_scheme_request("main", std::move(http), [&](platform::HttpResponse r) {
            ++count;
            response = std::move(r);
        });
        require(b_.settle([&] { return count > 0; }), "a scheme call is answered", cmd);
        b_.platform.drain();
        require(count == 1, "a scheme call is answered once", cmd);
        if (response.status == 500) {
            require(!kelvaro::bridge::parse_scheme_request(sent), "only a malformed request gets status 500", cmd);
            scan_scripts();
            return;
        }
        require(response.status == 200, "a well-formed call gets status 200", cmd + ": " + response.body);
        const auto* kind = find(response.headers, names::response_header);
        const auto* type = find(response.headers, "Content-Type");
        require(kind && (*kind == "ok" || *kind == "error") && type, "the response and content type headers", cmd);
        if (*type == "application/json") {
            const json value = json::parse(response.body, nullptr, false);
            require(!value.is_discarded(), "a JSON answer parses", response.body);
            if (*kind == "error") require(value.is_string(), "an error is a text", cmd + ": " + response.body);
            else collect_ids(value);
        } else {
            require(*kind == "ok" && *type == "application/octet-stream", "bytes are an answer, never an error", cmd);
        }
        require(scan_scripts() == 0, "a scheme call is never answered on the console", cmd);
    }

    // The same call through the message channel.
    // With `with_reply`, the call goes with a reply, as the engines that carry one post it.
    void over_message(const std::string& cmd, const std::string& payload, bool blocked, bool with_reply) {
        const std::uint32_t id = next_id();
        const std::string text = "{\"cmd\":" + json(cmd).dump() + ",\"callback\":" + std::to_string(id) +
                                 ",\"error\":" + std::to_string(id + 1) +
                                 ",\"payload\":" + (payload.empty() ? "{}" : payload) +
                                 ",\"options\":{\"customProtocolIpcBlocked\":" + (blocked ? "true" : "false") + "},\"" +
                                 std::string(names::invoke_key_field) + "\":" + json(b_.app->invoke_key()).dump() + "}";
        // A refused message is reported on the page's console at once: that is its answer.
        auto& count = pending_[id];
        kelvaro::platform::MessageReply reply;
        if (with_reply) reply = [this](const std::string& answer) { take_reply(answer); };
        b_.app->bridge().handle_message("main", text, page_, reply);
        reply = nullptr;  // the bridge holds its own copy while the call runs
        count += scan_scripts();
        require(b_.settle([&] {
            scan_scripts();
            return count > 0;
        }),
                "a posted call is answered", text.substr(0, 500));
    }

    // What a call's answer must have done by the end of the input.
    void finish() {
        b_.platform.drain();
        scan_scripts();
        for (const auto& [id, count] : pending_)
            require(count == 1, "a posted call is answered exactly once",
                    std::to_string(id) + ": " + std::to_string(count));
    }

    void check_budgets() {
        auto& bridge = b_.app->bridge();
        require(!b_.platform.quitting(), "no page call ends the program");
        require(b_.app->window("main") && !b_.platform.webviews.empty(), "the main window stays");
        require(bridge.resources().size() <= kelvaro::bridge::max_document_resources, "resources within the budget");
        require(bridge.resources().pixels("main")->used() <= kelvaro::bridge::max_document_pixels,
                "pixels within the budget");
        require(kelvaro::bridge::ChannelCache::instance().bytes() <= kelvaro::bridge::max_cached_bytes,
                "cached bytes within the budget");
        require(b_.platform.tray_icons.size() <= 2 + 16, "tray icons within the budget");
        require(bridge.events().listener_count("main") <= kelvaro::bridge::max_document_listeners,
                "listeners within the budget");
    }

private:
    static const std::string* find(const platform::Headers& headers, std::string_view name) {
        for (const auto& [n, v] : headers)
            if (n == name) return &v;
        return nullptr;
    }

    std::uint32_t next_id() {
        const std::uint32_t id = next_;
        next_ += 2;
        return id;
    }

    // A reply is the page's [id, value] in JSON: it answers the call of that id.
    void take_reply(const std::string& text) {
        const auto value = json::parse(text, nullptr, false);
        require(value.is_array() && value.size() == 2 && value[0].is_number_unsigned(), "a reply is [id, value]",
                text.substr(0, 500));
        const auto id = value[0].get<std::uint32_t>();
        for (auto& [call, count] : pending_)
            if (id == call || id == call + 1) ++count;
    }

    // Counts the answers among the scripts evaluated so far and lets go of them; returns the
    // number of console reports among them.
    int scan_scripts() {
        auto scripts = std::move(b_.webview->evaluated);
        b_.webview->evaluated.clear();
        int reports = 0;
        for (const auto& script : scripts) {
            if (script.starts_with("console.error(")) {
                ++reports;
                continue;
            }
            fetch_cached(script);
            for (auto& [id, count] : pending_)
                if (answers(script, id) || answers(script, id + 1)) ++count;
        }
        return reports;
    }

    BridgeApp& b_;
    std::string origin_, page_;
    std::uint32_t next_ = 0xF0000000u;  // above every channel id the inputs name
    std::map<std::uint32_t, int> pending_;
};

std::int64_t retained = 0;  // the host's memory kept from input to input, in bytes
constexpr std::int64_t retained_bound = std::int64_t(64) << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BridgeApp& b = BridgeApp::instance();
    const auto before = std::int64_t(__sanitizer_get_current_allocated_bytes());
    known_ids.clear();
    {
        FuzzedDataProvider in(data, size);
        Maker maker(in);
        Session session(b);
        const auto& commands = permitted();
        for (int calls = in.ConsumeIntegralInRange(1, 3); calls > 0 && in.remaining_bytes() > 0; --calls) {
            const std::string cmd = pick(in, commands);
            const std::string short_name = cmd.substr(7);  // after "plugin:"
            const bool bytes = in.ConsumeIntegralInRange(0, 15) == 0;
            const std::string body = bytes ? in.ConsumeRandomLengthString(2048) : maker.payload(short_name);
            session.over_scheme(cmd, body, bytes);
            session.check_budgets();
            // A bytes payload reaches the message channel as the page sends it: an array of numbers.
            std::string payload = body;
            if (bytes) {
                payload = "[";
                for (std::size_t i = 0; i < body.size(); ++i)
                    payload += std::to_string(static_cast<unsigned char>(body[i])) + (i + 1 < body.size() ? "," : "");
                payload += "]";
            }
            const int mode = in.ConsumeIntegralInRange(0, 7);
            session.over_message(cmd, payload, mode == 0, mode >= 4);
            session.check_budgets();
        }
        session.finish();
        // The document ends, as a reload ends it: what it held goes.
        b.app->bridge().document_ended("main");
        b.platform.drain();
        require(b.app->bridge().resources().size() == 0, "no resource outlives its document");
        require(kelvaro::bridge::ChannelCache::instance().size() == 0, "no cached body outlives its document");
        require(b.platform.tray_icons.size() == 2, "no page tray icon outlives its document");
        require(b.app->bridge().events().listener_count("main") == 0, "no listener outlives its document");
    }
    // The double's own records are no part of the host.
    b.webview->evaluated.clear();
    b.platform.log.clear();
    b.platform.popups.clear();
    b.platform.hot_keys.log.clear();
    b.platform.notices.forget_shown();
    known_ids.clear();
    known_ids.shrink_to_fit();
    retained += std::int64_t(__sanitizer_get_current_allocated_bytes()) - before;
    require(retained <= retained_bound, "the host's memory stays within its bound from input to input",
            std::to_string(retained));
    return 0;
}
