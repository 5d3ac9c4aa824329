// Host-side cost of one page call without the web engine, on the in-process platform: read the
// request, classify the origin, check the permission, route to the command, build the answer.
// `scheme_*` go through the "ipc" scheme handler up to the HTTP response; `message_*` through the
// message handler up to the evaluated answer script. `parse_*` time the readers alone.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bridge/bridge.hpp"
#include "bridge/fixed_names.hpp"
#include "bridge/request.hpp"
#include "groups/groups.hpp"
#include "manifest/app_manifest.hpp"
#include "platform/double/fake_platform.hpp"
#include "shell/builder.hpp"

namespace {

using namespace kelvaro;
namespace names = bridge::names;

[[noreturn]] void fail(const std::string& why) {
    std::cerr << why << '\n';
    std::abort();
}

// The program's application with its main window, plus a group "bench" whose "echo" answers the
// payload, permitted like the program's own commands.
struct HostApp {
    platform::testing::FakePlatform platform;
    std::unique_ptr<shell::App> app;
    platform::testing::FakeWebView* webview = nullptr;

    HostApp() {
        auto manifest = manifest::build_manifest();
        if (!manifest) fail(manifest.error());
        manifest::grant_group(manifest->permissions, "bench", {"echo"});
        auto builder = kelvaro::groups::builder(platform);
        if (!builder) fail(builder.error());
        auto built = std::move(*builder).build(std::move(*manifest));
        if (!built) fail(built.error());
        app = std::move(*built);
        bridge::Commands bench("bench");
        bench.sync("echo", [](bridge::Invocation& c) {
            if (auto* bytes = std::get_if<bridge::Bytes>(&c.request.body)) return bridge::Answer::bytes(bytes->data);
            return bridge::Answer::json(std::get<nlohmann::json>(c.request.body));
        });
        app->bridge().add_commands(std::move(bench));
        if (auto w = app->create_window(app->manifest().windows.at(0)); !w) fail(w.error());
        webview = platform.webviews.at(0);
    }
};

HostApp& host() {
    static HostApp* instance = new HostApp;
    return *instance;
}

platform::HttpRequest scheme_request(std::string_view command, std::string body) {
    std::string path = "ipc://localhost/";
    for (char c : command) {
        if (c == ':') path += "%3A";
        else if (c == '|') path += "%7C";
        else path += c;
    }
    // The headers the engine hands over for a call of the page's transport.
    return {"POST",
            path,
            {{"Content-Type", "application/json"},
             {"Origin", host().app->manifest().page_url.origin()},
             {"Referer", host().app->manifest().page_url.href()},
             {"Accept", "*/*"},
             {"User-Agent",
              "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15"},
             {std::string(names::callback_header), "3512876012"},
             {std::string(names::error_header), "1184398571"},
             {std::string(names::invoke_key_header), host().app->invoke_key()}},
            std::move(body)};
}

std::string posted_message(std::string_view command, std::string_view payload) {
    return R"({"cmd":")" + std::string(command) + R"(","callback":3512876012,"error":1184398571,)" +
           R"("options":{"customProtocolIpcBlocked":true},"payload":)" + std::string(payload) + R"(,")" +
           std::string(names::invoke_key_field) + R"(":")" + host().app->invoke_key() + R"("})";
}

constexpr std::string_view small_payload = R"({"n":4711})";

void scheme_call(benchmark::State& state, const char* command, std::string_view payload, bool expect_ok) {
    auto& b = host();
    const auto request = scheme_request(command, std::string(payload));
    platform::HttpResponse response;
    for (auto _ : state) {
        b.app->bridge().handle_scheme_request("main", request,
                                              [&](platform::HttpResponse r) { response = std::move(r); });
        benchmark::DoNotOptimize(response);
    }
    const bool ok = response.status == 200 &&
                    std::find(response.headers.begin(), response.headers.end(),
                              platform::Headers::value_type(names::response_header, "ok")) != response.headers.end();
    if (ok != expect_ok)
        state.SkipWithError(("answered " + std::to_string(response.status) + ": " + response.body).c_str());
}

void message_call(benchmark::State& state, const char* command, std::string_view payload) {
    auto& b = host();
    const std::string text = posted_message(command, payload);
    const std::string url = b.app->manifest().page_url.href();
    for (auto _ : state) {
        b.app->bridge().handle_message("main", text, url);
        b.platform.drain();  // the answer script is evaluated from the main-thread queue
        b.webview->evaluated.clear();
    }
    b.app->bridge().handle_message("main", text, url);
    b.platform.drain();
    if (b.webview->evaluated.size() != 1 || b.webview->evaluated[0].find(".deliver([3512876012, ") == std::string::npos)
        state.SkipWithError("no answer script");
    b.webview->evaluated.clear();
}

void parse_scheme(benchmark::State& state) {
    const auto request = scheme_request("plugin:bench|echo", std::string(small_payload));
    for (auto _ : state) {
        auto parsed = bridge::parse_scheme_request(request);
        benchmark::DoNotOptimize(parsed);
    }
}

void parse_message(benchmark::State& state) {
    const std::string text = posted_message("plugin:bench|echo", small_payload);
    const std::string url = host().app->manifest().page_url.href();
    for (auto _ : state) {
        auto parsed = bridge::parse_posted_message(text, url);
        benchmark::DoNotOptimize(parsed);
    }
}

// A posted message with a key that is not this process's: read, then dropped (one line on
// standard error). What any message that is not a bridge call costs on the bridge's side.
void message_dropped(benchmark::State& state) {
    auto& b = host();
    const std::string text = R"({"cmd":"bench-ping","callback":1,"error":0,"payload":null,")" +
                             std::string(names::invoke_key_field) + R"(":"bench-ping"})";
    // Its line on standard error goes nowhere here.
    std::fflush(stderr);
    const int saved = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    const std::string url = b.app->manifest().page_url.href();
    for (auto _ : state) b.app->bridge().handle_message("main", text, url);
    std::fflush(stderr);
    dup2(saved, 2);
    close(null);
    close(saved);
    b.platform.drain();
}

BENCHMARK_CAPTURE(scheme_call, echo_small, "plugin:bench|echo", small_payload, true);
BENCHMARK_CAPTURE(scheme_call, app_version, "plugin:app|version", "{}", true);
BENCHMARK_CAPTURE(scheme_call, refused_start_dragging, "plugin:window|start_dragging", "{}", false);
BENCHMARK_CAPTURE(message_call, echo_small, "plugin:bench|echo", small_payload);
BENCHMARK_CAPTURE(message_call, app_version, "plugin:app|version", "{}");
BENCHMARK(parse_scheme);
BENCHMARK(parse_message);
BENCHMARK(message_dropped);

}  // namespace
