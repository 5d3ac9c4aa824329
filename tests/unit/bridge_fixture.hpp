/*
 * Derived tests get the whole application built in SetUp and then drive its bridge in one of two
 * ways: call sends a scheme request and returns the response, and message posts a message-channel
 * call and returns the scripts the page was given. Both drain the platform's main-thread tasks
 * before reading the result. post fills in the headers of a well-formed request, so a test can
 * spoil one of them and leave the rest valid.
 */
#pragma once
// A built application on the in-process platform with its main window, and helpers that call its
// bridge as a page would.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge.hpp"
#include "groups/groups.hpp"
#include "platform/double/fake_platform.hpp"
#include "shell/builder.hpp"

namespace kelvaro {

using bridge::LocalOrigin;
using bridge::RemoteOrigin;
using platform::HttpRequest;
using platform::HttpResponse;

class Routing : public testing::Test {
protected:
    void SetUp() override { build(*manifest::build_manifest()); }

    void build(manifest::AppManifest manifest) {
        auto builder = kelvaro::groups::builder(platform);
        app = std::move(*std::move(*builder).build(std::move(manifest)));
        ASSERT_TRUE(app->create_window(app->manifest().windows[0]));
        view = platform.webviews.at(0);
    }

    // Runs main-thread tasks until `done` holds (answers from workers arrive that way).
    template <typename Done>
    bool drain_until(Done done) {
        // The wait is bounded: 5000 rounds with a sleep of 1 ms, so a lost answer fails the test
        // after some seconds instead of hanging it.
        for (int i = 0; i < 5000 && !done(); ++i) {
            platform.drain();
            if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // Sends a request on the "ipc" scheme; nothing when no answer came.
    std::optional<HttpResponse> call(HttpRequest request) {
        std::optional<HttpResponse> answer;
        // The callback writes to a local, so this suits commands answered by the end of the drain
        // below; for worker commands keep the optional in the test and use drain_until.
        app->bridge().handle_scheme_request("main", std::move(request), [&](HttpResponse r) { answer = std::move(r); });
        platform.drain();
        return answer;
    }

    // cmd goes into the URL unchanged, so callers percent-encode it. An empty key means the
    // application's own.
    HttpRequest post(std::string cmd, std::string body = "{}", std::string origin = "http://localhost:9003",
                     std::string key = "") {
        return {"POST",
                "ipc://localhost/" + cmd,
                {{"Content-Type", "application/json"},
                 {"Origin", origin},
                 {"Sash-Invoke-Key", key.empty() ? app->invoke_key() : key},
                 {"Sash-Callback", "11"},
                 {"Sash-Error", "22"},
                 {"Sash-Channel-Id", channel_id}},
                body};
    }

    static std::string header(const HttpResponse& r, std::string_view name) {
        for (const auto& [n, v] : r.headers)
            if (n == name) return v;
        return "<none>";
    }

    // Posts a message-channel call and returns the scripts the page got back.
    std::vector<std::string> message(const std::string& cmd, const std::string& payload, bool blocked = false,
                                     const std::string& url = "http://localhost:9003/chat") {
        view->evaluated.clear();
        nlohmann::json m = {{"cmd", cmd},
                            {"callback", 11},
                            {"error", 22},
                            {"payload", nlohmann::json::parse(payload)},
                            {"options", {{"customProtocolIpcBlocked", blocked}}},
                            {"__sashInvokeKey", app->invoke_key()}};
        app->bridge().handle_message("main", m.dump(), url);
        platform.drain();
        return view->evaluated;
    }

    // Declared before app, so it is destroyed after the application built on it.
    platform::testing::FakePlatform platform;
    std::unique_ptr<shell::App> app;
    platform::testing::FakeWebView* view = nullptr;
    std::string channel_id = "0";
};

}  // namespace kelvaro
