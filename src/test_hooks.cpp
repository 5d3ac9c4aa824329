/*
 * Plants chosen faults in the manifest and the built application, and fits the application with
 * commands, schemes and handlers that end-to-end tests drive and observe. has_fault compares the
 * one fault name from the environment with those that the two apply overloads and
 * install_instruments act on. The commands of test_group need two steps: apply grants their names
 * in the manifest and install_instruments adds them to the bridge, both under
 * KELVARO_TEST_INSTRUMENTS. Results reach a test in the page or as JSON lines on standard output.
 * Without KELVARO_TEST_HOOKS, fault is empty and install_instruments does nothing.
 */
#include "test_hooks.hpp"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "bridge/bridge.hpp"
#include "bridge/fixed_names.hpp"
#include "groups/deep_link/deep_link.hpp"
#include "support/json_reader.hpp"

namespace kelvaro::test_hooks {

std::string_view fault() {
#ifdef KELVARO_TEST_HOOKS
    const char* value = std::getenv("KELVARO_TEST_FAULT");
    return value ? value : "";
#else
    return "";
#endif
}

// An empty name would otherwise match whenever no fault is set.
bool has_fault(std::string_view name) { return !name.empty() && fault() == name; }

void apply(manifest::AppManifest& manifest) {
    if (has_fault("deep-link-settings")) manifest.plugins["deep-link"] = {{"desktop", 42}};
    if (has_fault("tray-image")) manifest.tray.image = {nullptr, 0, 0};
    if (has_fault("window-icon")) manifest.default_window_icon = {nullptr, 0, 0};
#ifdef KELVARO_TEST_HOOKS
    // The page address and the grants below are tied to the instruments, so KELVARO_TEST_PAGE_URL
    // has no effect on its own.
    if (!std::getenv("KELVARO_TEST_INSTRUMENTS")) return;
    // Another address for the windows' pages (a server of the test's own, a TLS one).
    if (const char* url = std::getenv("KELVARO_TEST_PAGE_URL"))
        for (auto& window : manifest.windows) window.url = url;
    // These names must match the commands test_group registers: a new command there needs its name
    // here too, or pages are not permitted to call it.
    manifest::grant_group(
        manifest.permissions, "kelvaro-test",
        {"echo", "async_echo", "sized", "stream", "need", "throw", "async_throw", "park", "cached", "deep_link"});
#endif
}

void apply(shell::App& app) {
    if (has_fault("missing-runtime")) app.set_webview_runtime_present(false);
    // Without its scheme every bridge call fails over to the message channel.
    if (has_fault("ipc-scheme-down")) app.unregister_scheme("ipc");
}

#ifdef KELVARO_TEST_HOOKS
namespace {

const char* event_name(platform::WebViewEventKind kind) {
    switch (kind) {
        case platform::WebViewEventKind::PageLoadStarted: return "load-started";
        case platform::WebViewEventKind::PageLoadFinished: return "load-finished";
        case platform::WebViewEventKind::DocumentEnded: return "document-ended";
        case platform::WebViewEventKind::PageLoadFailed: return "load-failed";
        case platform::WebViewEventKind::CloseRequestedByScript: return "close-by-script";
        case platform::WebViewEventKind::DragEnter: return "drag-enter";
        case platform::WebViewEventKind::DragOver: return "drag-over";
        case platform::WebViewEventKind::DragDrop: return "drag-drop";
        case platform::WebViewEventKind::DragLeave: return "drag-leave";
    }
    return "?";
}

void print_line(const nlohmann::json& line) {
    std::printf("%s\n", line.dump().c_str());
    // Standard output to a pipe is buffered in blocks, so without the flush a test waiting for a
    // line might not see it yet.
    std::fflush(stdout);
}

}  // namespace

namespace {

// In this and the next argument structs, members ties the name a page sends to the field it fills,
// so the strings are part of the calls that test pages make.
struct Sized {
    std::string kind;
    std::uint32_t size = 0;
    static constexpr auto members =
        std::tuple{bridge::argument("kind", &Sized::kind), bridge::argument("size", &Sized::size)};
};

struct Stream {
    std::shared_ptr<bridge::PageChannel> channel;
    std::uint32_t count = 0;
    static constexpr auto members =
        std::tuple{bridge::argument("channel", &Stream::channel), bridge::argument("count", &Stream::count)};
};

struct Park {
    std::uint32_t size = 0;
    // Absent is not the same as 0: without a value the usual cache_expiry applies, while 0 asks
    // for a zero lifetime.
    std::optional<std::uint32_t> expires_ms;
    static constexpr auto members =
        std::tuple{bridge::argument("size", &Park::size), bridge::argument("expires_ms", &Park::expires_ms)};
};

struct Need {
    std::uint32_t value = 0;
    static constexpr auto members = std::tuple{bridge::argument("value", &Need::value)};
};

struct DeepLinkCommand {
    std::string command;
    static constexpr auto members = std::tuple{bridge::argument("command", &DeepLinkCommand::command)};
};

// The returned commands hold app by reference, through deep_link, so app must outlive them.
bridge::Commands test_group(shell::App& app) {
    using bridge::Answer;
    using bridge::Invocation;
    bridge::Commands g("kelvaro-test");
    auto echo = [](Invocation& c) {
        if (auto* bytes = std::get_if<bridge::Bytes>(&c.request.body)) return Answer::bytes(bytes->data);
        return Answer::json(std::get<nlohmann::json>(c.request.body));
    };
    g.sync("echo", echo);
    g.async("async_echo", echo);
    g.sync<Sized>("sized", [](Invocation&, const Sized& a) {
        if (a.kind == "bytes") {
            std::string bytes(a.size, '\0');
            for (std::uint32_t i = 0; i < a.size; ++i) bytes[i] = char(i % 251);
            return Answer::bytes(std::move(bytes));
        }
        // The size counts the JSON text with its punctuation: two quotes here, the eight
        // characters of {"a":""} below, so size 10 gives eight s or two o. The lower bounds keep
        // the unsigned subtraction from wrapping, and smaller sizes get the error.
        if (a.kind == "string" && a.size >= 2) return Answer::json_text("\"" + std::string(a.size - 2, 's') + "\"");
        if (a.kind == "object" && a.size >= 8)
            return Answer::json_text("{\"a\":\"" + std::string(a.size - 8, 'o') + "\"}");
        return Answer::error("bad size request");
    });
    g.async<Stream>("stream", [](Invocation&, const Stream& a) {
        // The messages are sent one after another from this call, in rising order, before the
        // answer is returned; a count of 0 gives the answer alone.
        for (std::uint32_t i = 0; i < a.count; ++i) a.channel->send(bridge::Body::json(std::to_string(i)));
        return Answer::json(nullptr);
    });
    auto fail = [](Invocation&) -> Answer { throw std::runtime_error("the test command failed on purpose"); };
    g.sync("throw", fail);
    g.async("async_throw", fail);
    g.sync<Park>("park", [](Invocation& c, const Park& a) {
        // The cast brings the milliseconds to the clock's own duration type, which both arms
        // share.
        const auto expiry = a.expires_ms ? std::chrono::duration_cast<bridge::ChannelCache::Clock::duration>(
                                               std::chrono::milliseconds(*a.expires_ms))
                                         : bridge::ChannelCache::Clock::duration(bridge::cache_expiry);
        // The entry is JSON text, two bytes longer than size: size 3 stores "ppp" with its quotes,
        // five bytes.
        auto id = bridge::ChannelCache::instance().store(
            c.webview, bridge::Body::json(nlohmann::json(std::string(a.size, 'p')).dump()), expiry);
        return id ? Answer::json(*id) : Answer::error(id.error());
    });
    g.sync("cached", [](Invocation&) {
        auto& cache = bridge::ChannelCache::instance();
        return Answer::json({{"entries", cache.size()}, {"bytes", cache.bytes()}});
    });
    g.sync<Need>("need", [](Invocation&, const Need& a) { return Answer::json(a.value); });
    // The deep-link group's own commands, past the permission check that keeps pages from them.
    g.async<DeepLinkCommand>("deep_link", [&app](Invocation& c, const DeepLinkCommand& a) {
        const std::string& command = a.command;
        // The cast gives null both for a missing group and for one of another type. Together with
        // the checks on commands() and find, each of these misses ends in the one error below.
        auto* deep_link = dynamic_cast<groups::deep_link::DeepLink*>(app.group("deep-link"));
        const bridge::Command* run =
            deep_link && deep_link->commands() ? deep_link->commands()->find(command) : nullptr;
        if (!run) return Answer::error("the deep-link group has no command " + command);
        // The target sees the caller's bridge, window, web view and origin, but its own name as
        // the command and in request.cmd, for example plugin:deep-link|register. Its answer goes
        // back unchanged.
        Invocation inner{c.bridge, c.window, c.webview, command, c.origin, c.request};
        inner.request.cmd = "plugin:deep-link|" + command;
        return run->run(inner);
    });
    return g;
}

}  // namespace
#endif

void install_instruments(shell::App& app) {
#ifdef KELVARO_TEST_HOOKS
    if (!std::getenv("KELVARO_TEST_INSTRUMENTS")) return;
    app.bridge().add_commands(test_group(app));
    // A count above 1 means that the script ran more than once in the same document.
    app.add_init_script("window.__kelvaroTestInjected = (window.__kelvaroTestInjected || 0) + 1;");
    // Lets test pages post calls of their own through the message channel, and forge wrong keys.
    app.add_init_script("window.__kelvaroTestInvokeKey = " + nlohmann::json(app.invoke_key()).dump() + ";");
    if (has_fault("ipc-scheme-down")) app.add_init_script("window.__kelvaroTestSchemeDown = true;");
    // In the program's page for an unreachable one: what a bridge call from it gets, told through the
    // message channel (printed below).
    app.add_init_script(R"(if (location.href === 'about:blank') addEventListener('DOMContentLoaded', function () {
  if (!document.getElementById('retry')) return;
  window.__SASH_BRIDGE__.invoke('plugin:window|title').then(
    function (v) { ipc.postMessage('offline-probe granted ' + JSON.stringify(v)); },
    function (e) { ipc.postMessage('offline-probe refused ' + String(e)); });
});)");
    app.register_scheme("echo",
                        [](const std::string& label, platform::HttpRequest request, platform::Responder respond) {
                            // The thread can outlive this call, so it owns a copy of label and
                            // takes over the request and the responder. It is detached, and
                            // nothing here waits for it.
                            std::thread([label, request = std::move(request), respond = std::move(respond)] {
                                // Starting from an object makes a request without headers give {}
                                // instead of null. A name that comes twice keeps its last value.
                                nlohmann::json headers = nlohmann::json::object();
                                for (const auto& [name, value] : request.headers) headers[name] = value;
                                nlohmann::json body = {{"webview", label},
                                                       {"method", request.method},
                                                       {"url", request.url},
                                                       {"headers", headers},
                                                       {"body", request.body}};
                                // A script of another origin can read X-Echo only because the
                                // expose header names it.
                                respond({201,
                                         {{"Content-Type", "application/json"},
                                          {"Access-Control-Allow-Origin", "*"},
                                          {"Access-Control-Expose-Headers", "X-Echo"},
                                          {"X-Echo", "echoed"}},
                                         body.dump()});
                            }).detach();
                        });
    // Read once here, so changing the variable later has no effect. It silences the posted
    // messages alone; window and event lines are still printed.
    const bool quiet = std::getenv("KELVARO_TEST_QUIET") != nullptr;
    app.add_message_handler([&app, quiet](const std::string& label, const std::string& message, const std::string& url,
                                          const platform::MessageReply&) {
        if (!quiet) print_line({{"message", message}, {"webview", label}, {"url", url}});
        if (message != "eval-order") return;
        // Each number is an evaluation of its own, and the first to run creates the array, so its
        // contents show the order they ran in: 1,2,3,4,5 when that is the order of these calls.
        if (auto* w = app.window(label); w && w->webview)
            for (int i = 1; i <= 5; ++i)
                w->webview->evaluate_script("(window.__evalOrder = window.__evalOrder || []).push(" +
                                            std::to_string(i) + ");");
    });
    app.add_window_created_handler([&app](const std::string& label) {
        print_line({{"window-created", label}});
        // What the window says of itself when it is made (the window group's view of it).
        auto* w = app.window(label);
        // Starting as an error lets a window that cannot be found and a failing info() be reported
        // by the same line.
        std::expected<platform::WindowInfo, std::string> info = std::unexpected(std::string("no such window"));
        if (w) info = w->native->info();
        if (!info) return print_line({{"window-info", label}, {"error", info.error()}});
        print_line({{"window-info", label},
                    {"inner", {info->inner.size.width, info->inner.size.height}},
                    {"scale", info->scale_factor},
                    {"maximized", info->maximized},
                    {"minimized", info->minimized},
                    {"visible", info->visible}});
    });
    app.add_webview_event_handler([](const std::string& label, const platform::WebViewEvent& event) {
        print_line({{"event", event_name(event.kind)},
                    {"webview", label},
                    {"url", event.url},
                    {"paths", event.paths},
                    {"x", event.x},
                    {"y", event.y}});
    });
    // The bare mechanisms the web-view benchmark sets the bridge beside: a scheme answered at once
    // with nothing, and a posted ping answered by one evaluated script.
    app.register_scheme(
        "noop", [](const std::string&, platform::HttpRequest request, const platform::Responder& respond) {
            // noop://localhost/body answers with the request's own body and the headers of the bridge's
            // answer: the bridge's answer to an echo, without the bridge.
            if (request.url.ends_with("/body")) {
                // The handler has its request by value, so the body can be moved into the answer
                // without a copy. The test above looks at the end of the whole URL, so a query
                // after /body leads to the empty answer instead.
                respond({200,
                         {{"Content-Type", "application/json"},
                          {"Access-Control-Allow-Origin", "*"},
                          {"Access-Control-Expose-Headers", std::string(bridge::names::response_header)},
                          {std::string(bridge::names::response_header), "ok"}},
                         std::move(request.body)});
                return;
            }
            respond({200, {{"Access-Control-Allow-Origin", "*"}}, {}});
        });
    app.add_message_handler([&app](const std::string& label, const std::string& message, const std::string&,
                                   const platform::MessageReply&) {
        // The match is on the text and not on parsed JSON, so cmd and callback must come first and
        // without spaces. When the prefix is followed by 7,"x":1} the part up to the comma is 7,
        // and the page gets __kelvaroBenchPong(7).
        constexpr std::string_view ping = R"({"cmd":"bench-ping","callback":)";
        std::uint32_t id = 0;
        if (!message.starts_with(ping)) return;
        const std::string_view rest = std::string_view(message).substr(ping.size());
        if (!support::parse_u32(rest.substr(0, rest.find(',')), id)) return;
        if (auto* w = app.window(label); w && w->webview)
            w->webview->evaluate_script("window.__kelvaroBenchPong(" + std::to_string(id) + ")");
    });
#else
    (void)app;
#endif
}

}  // namespace kelvaro::test_hooks
