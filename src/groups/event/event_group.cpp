/*
 * Carries the page's event commands to the bridge's event store and its outcomes back as answers.
 * Each command has an argument struct whose `members` tuple ties the JSON names to the fields, and
 * a handler that passes the decoded values to `c.bridge.events()`. The callback in event_group
 * installs the dispatcher, adds the page script and then adds the commands.
 */
#include "groups/event/event_group.hpp"

#include "bridge/bridge.hpp"
#include "bridge/events.hpp"
#include "bridge/scripts.hpp"
#include "support/json_reader.hpp"

namespace kelvaro::scripts {
// `extern` matters here: without it these const views would be local to this file and empty,
// instead of naming the texts defined under the same names elsewhere.
extern const std::string_view event_dispatcher_js;
extern const std::string_view event_internals_js;
}  // namespace kelvaro::scripts

namespace kelvaro::groups::event {

using namespace bridge;

namespace {

struct Listen {
    EventName event;
    EventTarget target;
    std::uint32_t handler = 0;
    static constexpr auto members = std::tuple{argument("event", &Listen::event), argument("target", &Listen::target),
                                               argument("handler", &Listen::handler)};
};

struct Unlisten {
    EventName event;
    std::uint32_t event_id = 0;
    // The JSON name is "eventId" although the field is event_id; the page's spelling is the one in
    // the tuple.
    static constexpr auto members =
        std::tuple{argument("event", &Unlisten::event), argument("eventId", &Unlisten::event_id)};
};

// An absent payload is the JSON null, as a null one is.
struct Emit {
    EventName event;
    std::optional<nlohmann::json> payload;
    static constexpr auto members = std::tuple{argument("event", &Emit::event), argument("payload", &Emit::payload)};
};

struct EmitTo {
    EventTarget target;
    EventName event;
    std::optional<nlohmann::json> payload;
    static constexpr auto members = std::tuple{argument("target", &EmitTo::target), argument("event", &EmitTo::event),
                                               argument("payload", &EmitTo::payload)};
};

Answer emit_answer(const std::expected<void, std::string>& emitted) {
    // A successful emit has no value to give, so the page gets null; a failure passes its text on
    // unchanged.
    return emitted ? Answer::json(nullptr) : Answer::error(emitted.error());
}

}  // namespace

Commands event_commands() {
    Commands g("event");
    g.sync<Listen>("listen", [](Invocation& c, const Listen& a) {
        // Straight into the calling web view, so the page's store has the listener before the
        // answer with its identifier arrives.
        auto evaluate = [&c](const std::string& script) { return c.bridge.evaluate_now(c.webview, script); };
        // `evaluate` holds `c` by reference, so it must not be used once that invocation has
        // ended.
        auto id = c.bridge.events().listen(c.webview, a.event.value, a.target, a.handler, evaluate);
        if (!id) return Answer::error(id.error());
        return Answer::json(*id);
    });
    g.sync<Unlisten>("unlisten", [](Invocation& c, const Unlisten& a) {
        // No outcome is taken from unlisten: the page gets null whatever identifier it sent.
        c.bridge.events().unlisten(a.event.value, a.event_id);
        return Answer::json(nullptr);
    });
    g.sync<Emit>("emit", [](Invocation& c, const Emit& a) {
        return emit_answer(c.bridge.events().emit(a.event.value, a.payload.value_or(nullptr)));
    });
    g.sync<EmitTo>("emit_to", [](Invocation& c, const EmitTo& a) {
        // Differs from "emit" only in the scope built from the target, which comes first in the
        // call.
        return emit_answer(c.bridge.events().emit(EmitScope::to(a.target), a.event.value, a.payload.value_or(nullptr)));
    });
    return g;
}

std::unique_ptr<shell::Group> event_group() {
    return shell::make_group("event", [](shell::GroupContext& context) -> std::expected<void, std::string> {
        set_event_dispatcher(std::string(scripts::event_dispatcher_js));
        context.add_page_script(std::string(scripts::event_internals_js));
        context.add_commands(event_commands());
        return {};
    });
}

}  // namespace kelvaro::groups::event
