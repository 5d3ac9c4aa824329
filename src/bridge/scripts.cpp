/*
 * Builds the list of scripts injected into a document by filling placeholders in embedded
 * JavaScript sources. Text values pass through `quoted` first and so arrive as JavaScript string
 * literals, while the encoder, the freeze statement and the dispatcher go in as raw code. The
 * dispatcher is the one piece of state: `set_event_dispatcher` stores it, and `bridge_scripts`
 * reads it again on each call, so a later change reaches only scripts built afterwards.
 */
#include "bridge/scripts.hpp"

#include <nlohmann/json.hpp>

namespace kelvaro::scripts {
// `extern` is needed: a const at namespace scope otherwise has internal linkage, and each line
// would define its own empty view here.
extern const std::string_view _01_context_js;
extern const std::string_view _02_invoke_js;
extern const std::string_view _03_metadata_js;
extern const std::string_view _04_bundle_js;
extern const std::string_view encoder_js;
}  // namespace kelvaro::scripts

namespace kelvaro::bridge {
namespace {

// No lock guards this string, so it must be set before another thread can build scripts.
std::string& event_dispatcher() {
    static std::string script;
    return script;
}

// The result includes the surrounding quotes, with inner ones escaped: a"b becomes "a\"b". `dump`
// throws on text that is not valid UTF-8.
std::string quoted(std::string_view text) { return nlohmann::json(text).dump(); }

}  // namespace

std::string fill_placeholders(std::string_view source,
                              std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    constexpr auto none = std::string_view::npos;
    const auto* entries = values.begin();
    // Each key's next occurrence at or after `done`.
    std::vector<std::size_t> next;
    // An empty key is never searched for: it would match without advancing `done`, and the loop
    // would not end.
    for (const auto& [key, value] : values) next.push_back(key.empty() ? none : source.find(key));
    std::string out;
    out.reserve(source.size());
    std::size_t done = 0;  // source consumed so far
    for (;;) {
        // The earliest placeholder; the longest key where two start at the same place.
        std::size_t at = none, best = 0;
        for (std::size_t i = 0; i < next.size(); ++i)
            if (next[i] < at || (next[i] == at && at != none && entries[i].first.size() > entries[best].first.size()))
                at = next[i], best = i;
        if (at == none) break;
        // With keys AB and ABC and source xABCy, both are found at 1 and ABC wins by length; x and
        // its value are appended, `done` becomes 4, and y follows after the loop.
        out.append(source.substr(done, at - done));
        out.append(entries[best].second);
        done = at + entries[best].first.size();
        // Only matches that began inside the replaced text are looked up again; later ones are
        // still right.
        for (std::size_t i = 0; i < next.size(); ++i)
            if (next[i] != none && next[i] < done) next[i] = source.find(entries[i].first, done);
    }
    out.append(source.substr(done));
    return out;
}

void set_event_dispatcher(std::string script) { event_dispatcher() = std::move(script); }

std::vector<std::string> bridge_scripts(std::string_view invoke_key, std::string_view os_name, std::string_view window,
                                        std::string_view webview, bool freeze_prototype) {
    std::string encoder(scripts::encoder_js);
    while (!encoder.empty() && (encoder.back() == '\n' || encoder.back() == ';')) encoder.pop_back();
    // The temporaries from `quoted` live until each `fill_placeholders` call has returned, which
    // is long enough for the views on them.
    return {
        std::string(scripts::_01_context_js),
        fill_placeholders(
            scripts::_02_invoke_js,
            {{"__INVOKE_KEY__", quoted(invoke_key)}, {"__OS_NAME__", quoted(os_name)}, {"__ENCODER__", encoder}}),
        fill_placeholders(scripts::_03_metadata_js,
                          {{"__WINDOW_LABEL__", quoted(window)}, {"__WEBVIEW_LABEL__", quoted(webview)}}),
        fill_placeholders(scripts::_04_bundle_js,
                          {{"__FREEZE_PROTOTYPE__", freeze_prototype ? "Object.freeze(Object.prototype);" : ""},
                           {"__EVENT_DISPATCHER__", event_dispatcher()}}),
    };
}

}  // namespace kelvaro::bridge
