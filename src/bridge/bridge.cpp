#include "bridge/bridge.hpp"

#include <cstdio>
#include <exception>

#include "bridge/fixed_names.hpp"
#include "bridge/scripts.hpp"
#include "platform/request_body.hpp"
#include "support/json_reader.hpp"

namespace kelvaro::bridge {
namespace {

platform::HttpResponse text_response(int status, std::string body) {
    return {status, {{"Content-Type", "text/plain"}}, std::move(body)};
}

void add_access_headers(platform::HttpResponse& response) {
    response.headers.emplace_back("Access-Control-Allow-Origin", "*");
    response.headers.emplace_back("Access-Control-Expose-Headers", std::string(names::response_header));
}

// The text of the exception being handled.
std::string current_failure() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

// Runs a command; whatever it throws becomes its error result.
Answer run_fenced(const Command& command, Invocation& invocation) noexcept {
    try {
        return command.run(invocation);
    } catch (...) {
        try {
            return Answer::error(current_failure());
        } catch (...) {
            return Answer{Answer::Kind::Error, {}};
        }
    }
}

std::string console_error(std::string_view text) { return "console.error(" + nlohmann::json(text).dump() + ")"; }

}  // namespace

Bridge::Bridge(Host& host, HostInfo info, PermissionTable table)
    : host_(host),
      info_(std::move(info)),
      checker_(std::move(table)),
      events_([this](const std::string& webview, std::string script) -> std::expected<void, std::string> {
          // Cannot fail here: a web view gone by the time the script runs is skipped.
          evaluate(webview, std::move(script));
          return {};
      }) {}

Bridge::~Bridge() { shutdown(); }

void Bridge::shutdown() { workers_.stop(); }

void Bridge::add_commands(Commands commands) {
    auto name = commands.name();
    groups_.insert_or_assign(std::move(name), std::move(commands));
}

void Bridge::add_page_script(std::string script) { page_scripts_.push_back(std::move(script)); }

std::vector<std::string> Bridge::injected_scripts(const std::string& window, const std::string& webview) const {
    auto scripts = bridge_scripts(info_.invoke_key, info_.os_name, window, webview, info_.freeze_prototype);
    scripts.insert(scripts.end(), page_scripts_.begin(), page_scripts_.end());
    return scripts;
}

OriginClass Bridge::origin_class(std::string_view url_text) const {
    auto url = support::url::parse(url_text);
    if (!url) return RemoteOrigin{std::string(url_text)};
    // The built-in asset origin, only in the exact form this backend serves it (handle_asset_request):
    // on any other port or scheme, https among them, the same name is just another web server.
    bool asset = false;
    if (!url->port_number()) {
        if (info_.scheme_form == platform::CustomSchemeForm::OwnScheme)
            asset = url->scheme() == names::asset_scheme && url->hostname() == "localhost";
        else asset = url->scheme() == "http" && url->hostname() == names::asset_host;
    }
    if (asset || support::url::same_scheme_host_port(*url, info_.page_url)) return LocalOrigin{};
    return RemoteOrigin{url->href()};
}

void Bridge::handle_asset_request(const platform::HttpRequest&, const platform::Responder& respond) {
    respond(text_response(404, "not found: this program serves no assets"));
}

void Bridge::handle_scheme_request(const std::string& webview, platform::HttpRequest http,
                                   platform::Responder respond) {
    auto send = [respond = std::move(respond)](platform::HttpResponse response) {
        add_access_headers(response);
        respond(std::move(response));
    };
    try {
        if (http.method == "OPTIONS") return send({200, {{"Access-Control-Allow-Headers", "*"}}, ""});
        if (http.method != "POST") return send(text_response(405, "only POST and OPTIONS are allowed"));
        if (http.body_over_limit || platform::body_over_limit(max_request_body_bytes, http.body.size()))
            return send(text_response(
                413, "the request body is over the limit of " + std::to_string(max_request_body_bytes) + " bytes"));
        if (!host_.find_webview(webview)) return send(text_response(500, "failed to acquire webview reference"));
        auto request = parse_scheme_request(std::move(http));
        if (!request) return send(text_response(500, request.error()));
        route(webview, std::move(*request), [send](Answer answer) {
            platform::HttpResponse response{200, {}, std::move(answer.data)};
            response.headers.emplace_back(
                "Content-Type", answer.kind == Answer::Kind::Bytes ? "application/octet-stream" : "application/json");
            response.headers.emplace_back(std::string(names::response_header), answer.is_error() ? "error" : "ok");
            send(std::move(response));
        });
    } catch (...) {
        // Reached only before routing answers (routing fences its commands): the call is answered once.
        send(text_response(500, current_failure()));
    }
}

void Bridge::handle_message(const std::string& webview, const std::string& text, const std::string& source_url,
                            const platform::MessageReply& reply) {
    try {
        if (text.size() > max_posted_message_bytes)
            return evaluate(webview, console_error("a posted message of " + std::to_string(text.size()) +
                                                   " bytes is over the limit and was dropped"));
        auto call = parse_posted_message(text, source_url);
        if (!call) return evaluate(webview, console_error(call.error()));
        // The answer needs only where to go; the request itself (payload included) moves on to routing.
        const ReplyTo to{call->request.callback, call->request.error,
                         call->request.cmd != names::fetch_command && !call->custom_protocol_blocked};
        route(webview, std::move(call->request),
              [this, webview, to, reply](Answer answer) { answer_message(webview, to, std::move(answer), reply); });
    } catch (...) {
        evaluate(webview, console_error(current_failure()));
    }
}

std::string Bridge::channel_or_error(const std::string& webview, const ReplyTo& to, Body body) {
    auto script = callback_channel_script(webview, to.callback, std::move(body));
    return script ? std::move(*script) : callback_value_script(to.error, nlohmann::json(script.error()).dump());
}

void Bridge::answer_message(const std::string& webview, const ReplyTo& to, Answer answer,
                            const platform::MessageReply& reply) {
    std::string script;
    // A JSON value for the page goes back through the reply where there is one, else as a script.
    // A large one goes as a script all the same: the reply's way copies it more often (the host's
    // text, the engine's string, its message to the page) where the script's way copies it less.
    const auto value_to = [&](std::uint32_t id) {
        if (!reply || answer.data.size() >= direct_json_limit) return callback_value_script(id, std::move(answer.data));
        reply(callback_value_reply(id, std::move(answer.data)));
        return std::string();
    };
    try {
        switch (answer.kind) {
            case Answer::Kind::Error: script = value_to(to.error); break;
            case Answer::Kind::Json:
                if (to.channel_allowed && !answer.data.empty() &&
                    (answer.data.front() == '{' || answer.data.front() == '['))
                    script = channel_or_error(webview, to, Body::json(std::move(answer.data)));
                else script = value_to(to.callback);
                break;
            case Answer::Kind::Bytes:
                if (to.channel_allowed) {
                    script = channel_or_error(webview, to, Body::bytes(std::move(answer.data)));
                } else {
                    script = callback_byte_array_script(to.callback, std::move(answer.data));
                }
                break;
        }
    } catch (...) {
        // Writing the value failed: the page hears why, on the error callback.
        script = run_callback_script(to.error, nlohmann::json(current_failure()).dump());
    }
    if (!script.empty()) evaluate(webview, std::move(script));
}

void Bridge::route(const std::string& webview, InvokeRequest request, Reply reply) {
    // Calls come from a handful of documents: the class of the last one is kept, not re-parsed.
    if (!origin_memo_ || origin_memo_->first != request.url)
        origin_memo_.emplace(request.url, origin_class(request.url));
    const OriginClass origin = origin_memo_->second;
    if (request.invoke_key != info_.invoke_key) {
        // The name as a JSON string: whatever the page sent, the report stays on one line.
        std::fprintf(stderr, "dropped a page call to %s: its invoke key does not match this process's key\n",
                     nlohmann::json(request.cmd).dump().c_str());
        return;
    }
    const std::string window_label = host_.window_of(webview);
    const bool has_prefix = request.cmd.starts_with("plugin:");
    if (request.cmd == names::fetch_command) return reply(fetch(webview, origin, request));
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

    auto invocation =
        std::make_shared<Invocation>(Invocation{*this, window_label, webview, command, origin, std::move(request)});
    if (!found->async) return reply(run_fenced(*found, *invocation));
    const bool posted = workers_.post([command = *found, invocation, reply = std::move(reply), this] {
        Answer answer = run_fenced(command, *invocation);
        // Answers are handed back to the main thread here, and only here.
        host_.post_to_main([reply, answer = std::move(answer)]() mutable { reply(std::move(answer)); });
    });
    if (!posted)
        std::fprintf(stderr, "dropped a page call to %s: the program is ending\n",
                     nlohmann::json(command).dump().c_str());
}

Answer Bridge::fetch(const std::string& webview, const OriginClass& origin, const InvokeRequest& request) const {
    std::uint32_t id = 0;
    const std::string* header = request.header(names::channel_id_header);
    if (!header || !support::parse_u32(*header, id)) return Answer::error("missing channel id header");
    // A body goes only to the web view it was made for, and only to the application's own content
    // there: a frame of another origin learns nothing, not even whether the id exists.
    auto body = std::holds_alternative<LocalOrigin>(origin) ? ChannelCache::instance().take(webview, id) : std::nullopt;
    if (!body) return Answer::error("data not found");
    return body->is_bytes ? Answer::bytes(std::move(body->data)) : Answer::json_text(std::move(body->data));
}

void Bridge::end_document(const std::string& webview, bool webview_gone) {
    ChannelCache::instance().drop(webview);
    events_.forget_webview(webview);
    // Released here, on the main thread, once the table's lock is free.
    auto released = resources_.take_all(webview);
    for (const auto& handler : document_ended_handlers_) handler(webview, webview_gone);
}

void Bridge::add_document_ended_handler(DocumentEndedHandler handler) {
    document_ended_handlers_.push_back(std::move(handler));
}

void Bridge::evaluate(const std::string& webview, std::string script) {
    {
        std::unique_lock lock(scripts_mutex_);
        if (std::this_thread::get_id() != main_thread_ || !scripts_.empty()) {
            // Behind what is queued; one main-thread task runs the queue.
            scripts_.emplace_back(webview, std::move(script));
            if (scripts_posted_) return;
            scripts_posted_ = true;
            lock.unlock();
            host_.post_to_main([this] { run_queued_scripts(); });
            return;
        }
    }
    (void)evaluate_now(webview, script);
}

void Bridge::run_queued_scripts() {
    std::unique_lock lock(scripts_mutex_);
    scripts_posted_ = false;
    while (!scripts_.empty()) {
        auto [webview, script] = std::move(scripts_.front());
        scripts_.pop_front();
        lock.unlock();
        (void)evaluate_now(webview, script);  // a web view gone meanwhile is skipped
        lock.lock();
    }
}

std::expected<void, std::string> Bridge::evaluate_now(const std::string& webview, const std::string& script) {
    auto* view = host_.find_webview(webview);
    if (!view) return std::unexpected("failed to acquire webview reference");
    view->evaluate_script(script);
    return {};
}

std::shared_ptr<PageChannel> Bridge::page_channel(const std::string& webview, std::uint32_t id) {
    return std::make_shared<PageChannel>(webview, id,
                                         [this, webview](std::string script) { evaluate(webview, std::move(script)); });
}

}  // namespace kelvaro::bridge
