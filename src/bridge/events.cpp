/*
 * Keeps a registry of page and host listeners for named events and turns each emit into scripts
 * and handler calls. A page listener is filed under its web view and event name once the script
 * that adds it to the page has started. An emit checks the name, writes the payload as JSON text
 * once, sends one script to each web view that has listeners of that name, and then runs the
 * matching host handlers. scope_matches decides who hears it in both cases. One mutex guards the
 * listener maps, the counts and the host list.
 */
#include "bridge/events.hpp"

#include <algorithm>
#include <atomic>
#include <utility>

#include "bridge/delivery.hpp"
#include "bridge/fixed_names.hpp"
#include "bridge/scripts.hpp"
#include "support/json_reader.hpp"
#include "support/unicode/character.hpp"
#include "support/url/utf8.hpp"

namespace kelvaro::scripts {
extern const std::string_view event_listen_js;
}

namespace kelvaro::bridge {
namespace {

using Kind = EventTarget::Kind;

// Read in both directions: from_json looks up a name, to_json looks up a kind and uses the row it
// finds unchecked. A new Kind therefore needs a row here, and its name in from_json's error text.
constexpr std::pair<std::string_view, Kind> kind_names[] = {
    {"Any", Kind::Any},       {"AnyLabel", Kind::AnyLabel}, {"App", Kind::App},
    {"Window", Kind::Window}, {"Webview", Kind::Webview},   {"WebviewWindow", Kind::WebviewWindow},
};

bool has_label(Kind kind) { return kind != Kind::Any && kind != Kind::App; }

// Host data reaches the page as JSON only; text that is not UTF-8 (a file name) is repaired.
std::string to_json_text(const nlohmann::json& value) {
    // The arguments give compact output on one line with non-ASCII characters left as they are.
    // With the library's default handler, invalid UTF-8 would throw instead of becoming U+FFFD.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// delivery_script writes the name between single quotes without escaping it, so admitting a quote,
// a backslash or a line break here would break that script. An empty name passes, since the loop
// has nothing to refuse.
bool is_valid_event_name(std::string_view name) {
    if (!support::url::detail::is_valid_utf8(name)) return false;
    for (std::size_t i = 0; i < name.size();) {
        // The loop header has no step of its own; decoding moves `i` past the character, which may
        // take several bytes.
        const char32_t c = support::url::detail::next_code_point(name, i);
        if (c == '-' || c == '/' || c == ':' || c == '_' || support::unicode::is_letter_or_digit(c)) continue;
        return false;
    }
    return true;
}

std::expected<EventName, std::string> EventName::from_json(const nlohmann::json& value) {
    if (!value.is_string()) return std::unexpected(support::type_mismatch(value, "a string"));
    // get_ref borrows the string without a copy and throws on another type, so the is_string test
    // has to come first.
    if (!is_valid_event_name(value.get_ref<const std::string&>()))
        return std::unexpected(std::string(invalid_event_name_text));
    return EventName{value.get<std::string>()};
}

std::string host_event(std::string_view suffix) { return std::string(names::event_prefix) + std::string(suffix); }

// Page and host listeners draw from this same counter, so their identifiers don't collide until it
// wraps after 2^32 calls. The first is 0, so 0 can't stand for "no listener".
std::uint32_t next_event_id() {
    static std::atomic<std::uint32_t> counter{0};
    return counter.fetch_add(1);
}

std::expected<EventTarget, std::string> EventTarget::from_json(const nlohmann::json& value) {
    if (!value.is_object()) return std::unexpected(support::type_mismatch(value, "an event target"));
    auto kind = value.find("kind");
    if (kind == value.end()) return std::unexpected("missing field `kind`");
    if (!kind->is_string()) return std::unexpected(support::type_mismatch(*kind, "a string"));
    const auto& name = kind->get_ref<const std::string&>();
    // The match is exact, case included: "Window" is found, "window" is refused as an unknown
    // variant.
    auto known =
        std::find_if(std::begin(kind_names), std::end(kind_names), [&](const auto& k) { return k.first == name; });
    if (known == std::end(kind_names))
        return std::unexpected("unknown variant `" + name +
                               "`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`");
    EventTarget target{known->second, {}};
    // A label sent along with Any or App is ignored: {"kind":"App","label":"main"} gives an empty
    // label, so it compares equal to a plain App target.
    if (!has_label(target.kind)) return target;
    auto label = value.find("label");
    if (label == value.end()) return std::unexpected("missing field `label`");
    if (!label->is_string()) return std::unexpected(support::type_mismatch(*label, "a string"));
    target.label = label->get<std::string>();
    return target;
}

nlohmann::json EventTarget::to_json() const {
    auto name =
        std::find_if(std::begin(kind_names), std::end(kind_names), [&](const auto& k) { return k.second == kind; });
    // The outer braces hold one pair whose first item is a string, which the library reads as an
    // object rather than an array.
    nlohmann::json out = {{"kind", name->first}};
    if (has_label(kind)) out["label"] = label;
    return out;
}

// The host's filters and a page's target differ in reach. ToWindow "main" reaches Window and
// WebviewWindow listeners labelled "main" but not AnyLabel ones; a Window "main" target reaches
// Window and AnyLabel listeners but not WebviewWindow ones. A listener of kind Any hears both.
bool scope_matches(const EmitScope& scope, const EventTarget& listener) {
    if (listener.kind == Kind::Any) return true;
    auto labelled = [&](std::string_view label, std::initializer_list<Kind> kinds) {
        return listener.label == label && std::find(kinds.begin(), kinds.end(), listener.kind) != kinds.end();
    };
    switch (scope.kind) {
        case EmitScope::Kind::Everyone: return true;
        case EmitScope::Kind::ToWindow: return labelled(scope.label, {Kind::Window, Kind::WebviewWindow});
        case EmitScope::Kind::ToWebview: return labelled(scope.label, {Kind::Webview, Kind::WebviewWindow});
        case EmitScope::Kind::Target: break;
    }
    const auto& t = scope.target;
    switch (t.kind) {
        case Kind::Any: return true;
        case Kind::App: return listener.kind == Kind::App;
        case Kind::AnyLabel:
            return labelled(t.label, {Kind::AnyLabel, Kind::Window, Kind::Webview, Kind::WebviewWindow});
        case Kind::Window:
        case Kind::Webview:
        case Kind::WebviewWindow: return labelled(t.label, {Kind::AnyLabel, t.kind});
    }
    return false;
}

// `payload` must already be JSON text, as it becomes part of the script's code. Identifiers 3 and
// 7 give the list [3,7], and none give []. The `fn &&` test makes the script do nothing on a page
// that has no dispatcher.
std::string Events::delivery_script(std::string_view event, std::string_view payload,
                                    const std::vector<std::uint32_t>& ids) {
    std::string list = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) list += ',';
        list += std::to_string(ids[i]);
    }
    list += "]";
    return "(function () { const fn = window['" + std::string(listeners_function) + "']; fn && fn({event: '" +
           std::string(event) + "', payload: " + write_value(payload) + "}, " + list + ") })()";
}

std::string Events::listen_script(std::string_view event, std::uint32_t id, const EventTarget& target,
                                  std::uint32_t handler) {
    // Passing the name and target through JSON yields quoted, escaped literals, so the template
    // must not put quotes around those placeholders.
    const std::string name = to_json_text(event), id_text = std::to_string(id),
                      target_text = to_json_text(target.to_json()), handler_text = std::to_string(handler);
    return fill_placeholders(scripts::event_listen_js, {{"__EVENT_NAME__", name},
                                                        {"__EVENT_ID__", id_text},
                                                        {"__EVENT_TARGET__", target_text},
                                                        {"__HANDLER_ID__", handler_text}});
}

std::optional<std::string> listener_over_budget(std::size_t count, std::size_t text_bytes) {
    // `count` excludes the listener being added: with 9,999 held one more fits, with 10,000 it is
    // refused. The text limit is inclusive, so exactly 4,096 bytes pass.
    if (count >= max_document_listeners)
        return "a page may hold at most " + std::to_string(max_document_listeners) + " listeners";
    if (text_bytes > max_listener_text)
        return "a listener's event name and target label may hold at most " + std::to_string(max_listener_text) +
               " bytes together";
    return std::nullopt;
}

std::expected<std::uint32_t, std::string> Events::listen(const std::string& webview, const std::string& event,
                                                         const EventTarget& target, std::uint32_t handler,
                                                         const Evaluate& evaluate) {
    {
        std::lock_guard lock(mutex_);
        auto held = counts_.find(webview);
        if (auto over =
                listener_over_budget(held == counts_.end() ? 0 : held->second, event.size() + target.label.size()))
            return std::unexpected(std::move(*over));
    }
    // The lock is released before `evaluate` runs, because the mutex is not recursive and a call
    // back into this object would deadlock. If the script can't be started, the identifier is used
    // up but nothing is recorded.
    const std::uint32_t id = next_event_id();
    if (auto started = evaluate(listen_script(event, id, target, handler)); !started)
        return std::unexpected(started.error());
    std::lock_guard lock(mutex_);
    // page_ and counts_ change together under one lock, so a web view's count stays the number of
    // its records across all event names.
    page_[webview][event].push_back({id, target});
    ++counts_[webview];
    return id;
}

void Events::forget_webview(std::string_view webview) {
    std::lock_guard lock(mutex_);
    if (auto it = page_.find(webview); it != page_.end()) page_.erase(it);
    if (auto it = counts_.find(webview); it != counts_.end()) counts_.erase(it);
}

void Events::unlisten(std::string_view event, std::uint32_t id) {
    std::lock_guard lock(mutex_);
    // The caller names no web view, so all of them are searched.
    for (auto& [webview, names] : page_) {
        auto found = names.find(event);
        if (found == names.end()) continue;
        const std::size_t removed = std::erase_if(found->second, [id](const Record& r) { return r.id == id; });
        // Removing the emptied name stops later emits from sending this web view a script for it.
        // `found` is invalid afterwards, which is why `removed` is taken first.
        if (found->second.empty()) names.erase(found);
        if (removed == 0) continue;
        auto count = counts_.find(webview);
        if (count == counts_.end()) continue;
        // The count is unsigned; the min keeps it from wrapping below zero.
        count->second -= std::min(count->second, removed);
        if (count->second == 0) counts_.erase(count);
    }
}

std::size_t Events::listener_count(std::string_view webview) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(webview);
    return it == counts_.end() ? 0 : it->second;
}

std::uint32_t Events::listen_host(std::string event, EventTarget target, HostHandler handler) {
    const std::uint32_t id = next_event_id();
    std::lock_guard lock(mutex_);
    host_.push_back({id, std::move(event), std::move(target), std::move(handler)});
    return id;
}

// An emit that has already copied the handler still runs it after this returns, so whatever the
// handler captures must stay alive that long.
void Events::unlisten_host(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(host_, [id](const HostListener& l) { return l.id == id; });
}

std::expected<void, std::string> Events::emit(const EmitScope& scope, std::string_view event,
                                              const nlohmann::json& payload) {
    if (!is_valid_event_name(event)) return std::unexpected(std::string(invalid_event_name_text));
    const std::string text = to_json_text(payload);
    // Handlers are copied under the lock and run after it is released, so they may listen,
    // unlisten or emit themselves.
    std::vector<HostHandler> heard;
    {
        // Held across the deliveries, so scripts reach each web view in the order emits collected them.
        std::lock_guard lock(mutex_);
        for (const auto& [webview, names] : page_) {
            auto found = names.find(event);
            if (found == names.end()) continue;
            std::vector<std::uint32_t> ids;
            for (const auto& record : found->second)
                if (scope_matches(scope, record.target)) ids.push_back(record.id);
            // A failure here returns before any host handler has run; web views earlier in label
            // order have already been sent their script.
            if (auto started = deliver_(webview, delivery_script(event, text, ids)); !started)
                return std::unexpected(started.error());
        }
        for (const auto& listener : host_)
            if (listener.event == event && scope_matches(scope, listener.target)) heard.push_back(listener.handler);
    }
    const std::string name(event);
    for (const auto& handler : heard) handler(name, text);
    return {};
}

// Narrower than scope_matches: a listener of kind Any or AnyLabel doesn't count here, even though
// an Any listener hears events aimed at the window.
bool Events::has_window_listener(std::string_view event, std::string_view label) const {
    std::lock_guard lock(mutex_);
    for (const auto& [webview, names] : page_) {
        auto found = names.find(event);
        if (found == names.end()) continue;
        for (const auto& record : found->second)
            if (record.target.label == label &&
                (record.target.kind == Kind::Window || record.target.kind == Kind::WebviewWindow))
                return true;
    }
    return false;
}

}  // namespace kelvaro::bridge
