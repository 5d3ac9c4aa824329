#include "groups/event/event_group.hpp"

#include "bridge/bridge.hpp"
#include "bridge/events.hpp"
#include "bridge/scripts.hpp"

namespace kelvaro::scripts {
extern const std::string_view event_dispatcher_js;
extern const std::string_view event_internals_js;
}  // namespace kelvaro::scripts

namespace kelvaro::groups::event {

using namespace bridge;

namespace {

std::expected<std::string, Answer> event_arg(const Invocation& call) {
    auto name = call.arg<std::string>("event");
    if (!name) return std::unexpected(name.error());
    if (!is_valid_event_name(*name)) return std::unexpected(call.invalid("event", invalid_event_name_text));
    return name;
}

std::expected<EventTarget, Answer> target_arg(const Invocation& call) {
    auto value = call.arg<nlohmann::json>("target");
    if (!value) return std::unexpected(value.error());
    auto target = EventTarget::from_json(*value);
    if (!target) return std::unexpected(call.invalid("target", target.error()));
    return std::move(*target);
}

// Absent and null are both the JSON null.
std::expected<nlohmann::json, Answer> payload_arg(const Invocation& call) {
    auto payload = call.optional_arg<nlohmann::json>("payload");
    if (!payload) return std::unexpected(payload.error());
    return payload->value_or(nullptr);
}

Answer emit_answer(const std::expected<void, std::string>& emitted) {
    return emitted ? Answer::json(nullptr) : Answer::error(emitted.error());
}

}  // namespace

CommandGroup event_commands() {
    CommandGroup g("event");
    g.sync("listen", [](Invocation& c) {
        auto event = event_arg(c);
        if (!event) return event.error();
        auto target = target_arg(c);
        if (!target) return target.error();
        auto handler = c.arg<std::uint32_t>("handler");
        if (!handler) return handler.error();
        // Straight into the calling web view, so the page's store has the listener before the
        // answer with its identifier arrives.
        auto evaluate = [&c](const std::string& script) { return c.bridge.evaluate_now(c.webview, script); };
        auto id = c.bridge.events().listen(c.webview, *event, *target, *handler, evaluate);
        if (!id) return Answer::error(id.error());
        return Answer::json(*id);
    });
    g.sync("unlisten", [](Invocation& c) {
        auto event = event_arg(c);
        if (!event) return event.error();
        auto id = c.arg<std::uint32_t>("eventId");
        if (!id) return id.error();
        c.bridge.events().unlisten(*event, *id);
        return Answer::json(nullptr);
    });
    g.sync("emit", [](Invocation& c) {
        auto event = event_arg(c);
        if (!event) return event.error();
        auto payload = payload_arg(c);
        if (!payload) return payload.error();
        return emit_answer(c.bridge.events().emit(*event, *payload));
    });
    g.sync("emit_to", [](Invocation& c) {
        auto target = target_arg(c);
        if (!target) return target.error();
        auto event = event_arg(c);
        if (!event) return event.error();
        auto payload = payload_arg(c);
        if (!payload) return payload.error();
        return emit_answer(c.bridge.events().emit(EmitScope::to(std::move(*target)), *event, *payload));
    });
    return g;
}

std::unique_ptr<shell::Integration> event_group() {
    return shell::make_group("event", [](shell::IntegrationContext& context) -> std::expected<void, std::string> {
        set_event_dispatcher(std::string(scripts::event_dispatcher_js));
        context.add_page_script(std::string(scripts::event_internals_js));
        context.add_command_group(event_commands());
        return {};
    });
}

}  // namespace kelvaro::groups::event
