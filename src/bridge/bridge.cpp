#include "bridge/bridge.hpp"

#include <cstdio>

#include "bridge/fixed_names.hpp"
#include "bridge/scripts.hpp"
#include "support/json_reader.hpp"
#include "shell/app.hpp"

namespace kelvaro::bridge {
namespace {

platform::HttpResponse text_response(int status, std::string body) {
    return {status, {{"Content-Type", "text/plain"}}, std::move(body)};
}

void add_access_headers(platform::HttpResponse& response) {
    response.headers.emplace_back("Access-Control-Allow-Origin", "*");
    response.headers.emplace_back("Access-Control-Expose-Headers", std::string(names::response_header));
}

}  // namespace

Bridge::Bridge(shell::App& app, PermissionTable table)
    : app_(app),
      checker_(std::move(table)),
      events_([this](const std::string& webview, std::string script) -> std::expected<void, std::string> {
          // Cannot fail here: a web view gone by the time the script runs is skipped.
          evaluate(webview, std::move(script));
          return {};
      }) {}

Bridge::~Bridge() = default;

void Bridge::install() {
    app_.register_scheme(std::string(names::ipc_scheme),
                         [this](const std::string& webview, platform::HttpRequest request, platform::Responder respond) {
                             handle_scheme_request(webview, std::move(request), std::move(respond));
                         });
    app_.add_message_handler([this](const std::string& webview, const std::string& text, const std::string& url) {
        handle_message(webview, text, url);
    });
    app_.set_script_provider([this](const std::string& window, const std::string& webview) {
        return injected_scripts(window, webview);
    });
}

void Bridge::add_group(CommandGroup group) {
    auto name = group.name();
    groups_.insert_or_assign(std::move(name), std::move(group));
}

void Bridge::add_page_script(std::string script) { page_scripts_.push_back(std::move(script)); }

std::vector<std::string> Bridge::injected_scripts(const std::string& window, const std::string& webview) const {
    auto scripts = bridge_scripts(app_.invoke_key(), window, webview, app_.manifest().security.freeze_prototype);
    scripts.insert(scripts.end(), page_scripts_.begin(), page_scripts_.end());
    return scripts;
}

OriginClass Bridge::origin_class(std::string_view url_text) const {
    auto url = support::url::parse(url_text);
    if (!url) return RemoteOrigin{std::string(url_text)};
    // The built-in asset origin, as pages reach it on either platform.
    const bool asset = (url->hostname() == names::asset_host && (url->scheme() == "http" || url->scheme() == "https")) ||
                       (url->scheme() == names::asset_scheme && url->hostname() == "localhost");
    if (asset || support::url::same_scheme_host_port(*url, app_.manifest().page_url)) return LocalOrigin{};
    return RemoteOrigin{url->href()};
}

void Bridge::handle_scheme_request(const std::string& webview, platform::HttpRequest http, platform::Responder respond) {
    auto send = [respond](platform::HttpResponse response) {
        add_access_headers(response);
        respond(std::move(response));
    };
    if (http.method == "OPTIONS") {
        send({200, {{"Access-Control-Allow-Headers", "*"}}, ""});
        return;
    }
    if (http.method != "POST") return send(text_response(405, "only POST and OPTIONS are allowed"));
    auto* window = app_.window(webview);
    if (!window || !window->webview || !window->webview->is_alive())
        return send(text_response(500, "failed to acquire webview reference"));
    auto request = parse_scheme_request(std::move(http));
    if (!request) return send(text_response(500, request.error()));
    route(webview, std::move(*request), [send](Answer answer) {
        platform::HttpResponse response{200, {}, std::move(answer.data)};
        response.headers.emplace_back("Content-Type",
                                      answer.kind == Answer::Kind::Bytes ? "application/octet-stream" : "application/json");
        response.headers.emplace_back(std::string(names::response_header), answer.is_error() ? "error" : "ok");
        send(std::move(response));
    });
}

void Bridge::handle_message(const std::string& webview, const std::string& text, const std::string& source_url) {
    auto call = parse_posted_message(text, source_url);
    if (!call) {
        evaluate(webview, "console.error(" + nlohmann::json(call.error()).dump() + ")");
        return;
    }
    // The answer needs only where to go; the request itself (payload included) moves on to routing.
    const ReplyTo to{call->request.callback, call->request.error,
                     call->request.cmd != names::fetch_command && !call->custom_protocol_blocked};
    route(webview, std::move(call->request), [this, webview, to](Answer answer) {
        answer_message(webview, to, std::move(answer));
    });
}

void Bridge::answer_message(const std::string& webview, const ReplyTo& to, Answer answer) {
    const bool channel_allowed = to.channel_allowed;
    std::string script;
    switch (answer.kind) {
        case Answer::Kind::Error:
            script = run_callback_script(to.error, write_value(answer.data));
            break;
        case Answer::Kind::Json:
            if (channel_allowed && !answer.data.empty() && (answer.data.front() == '{' || answer.data.front() == '['))
                script = callback_channel_script(to.callback, Body::json(std::move(answer.data)));
            else
                script = run_callback_script(to.callback, write_value(answer.data));
            break;
        case Answer::Kind::Bytes:
            if (channel_allowed) {
                script = callback_channel_script(to.callback, Body::bytes(std::move(answer.data)));
            } else {
                nlohmann::json numbers = nlohmann::json::array();
                for (unsigned char c : answer.data) numbers.push_back(c);
                script = run_callback_script(to.callback, numbers.dump());
            }
            break;
    }
    evaluate(webview, std::move(script));
}

void Bridge::route(const std::string& webview, InvokeRequest request, Reply reply) {
    // Calls come from a handful of documents: the class of the last one is kept, not re-parsed.
    if (!origin_memo_ || origin_memo_->first != request.url) origin_memo_.emplace(request.url, origin_class(request.url));
    const OriginClass origin = origin_memo_->second;
    if (request.invoke_key != app_.invoke_key()) {
        // The name as a JSON string: whatever the page sent, the report stays on one line.
        std::fprintf(stderr, "dropped a page call to %s: its invoke key does not match this process's key\n",
                     nlohmann::json(request.cmd).dump().c_str());
        return;
    }
    auto* window = app_.window(webview);
    const std::string window_label = window ? window->label : webview;
    const bool has_prefix = request.cmd.starts_with("plugin:");
    const bool is_fetch = request.cmd == names::fetch_command;
    if (is_fetch) return reply(fetch(request));
    if (has_prefix && !checker_.check_command(request.cmd, window_label, webview, origin))
        return reply(Answer::error("Command " + request.cmd + " not allowed by ACL"));
    if (!has_prefix) return reply(Answer::error("Command " + request.cmd + " not found"));

    const std::string_view rest = std::string_view(request.cmd).substr(7);
    const auto bar = rest.find('|');
    const std::string group_name(rest.substr(0, bar));
    std::string command;
    if (bar != std::string_view::npos) {
        auto after = rest.substr(bar + 1);
        command = std::string(after.substr(0, after.find('|')));
    }
    auto group = groups_.find(group_name);
    if (group == groups_.end()) return reply(Answer::error("plugin " + group_name + " not found"));
    const Command* found = group->second.find(command);
    if (!found) return reply(Answer::error("Command " + command + " not found"));

    auto invocation = std::make_shared<Invocation>(Invocation{app_, *this, window_label, webview, command, std::move(request)});
    if (!found->async) return reply(found->run(*invocation));
    workers_.post([run = found->run, invocation, reply = std::move(reply), this] {
        Answer answer = run(*invocation);
        // Answers are handed back to the main thread here, and only here.
        app_.platform().post([reply, answer = std::move(answer)]() mutable { reply(std::move(answer)); });
    });
}

Answer Bridge::fetch(const InvokeRequest& request) const {
    std::uint32_t id = 0;
    const std::string* header = request.header(names::channel_id_header);
    if (!header || !support::parse_u32(*header, id)) return Answer::error("missing channel id header");
    auto body = ChannelCache::instance().take(id);
    if (!body) return Answer::error("data not found");
    return body->is_bytes ? Answer::bytes(std::move(body->data)) : Answer::json_text(std::move(body->data));
}

void Bridge::evaluate(const std::string& webview, std::string script) {
    auto run = [this, webview, script = std::move(script)] {
        if (auto* w = app_.window(webview); w && w->webview) w->webview->evaluate_script(script);
    };
    if (std::this_thread::get_id() == main_thread_) run();
    else app_.platform().post(std::move(run));
}

std::shared_ptr<PageChannel> Bridge::page_channel(const std::string& webview, std::uint32_t id) {
    return std::make_shared<PageChannel>(id, [this, webview](std::string script) { evaluate(webview, std::move(script)); });
}

}  // namespace kelvaro::bridge
