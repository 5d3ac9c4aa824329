#include "bridge/scripts.hpp"

#include <nlohmann/json.hpp>

namespace kelvaro::scripts {
extern const std::string_view _01_context_js;
extern const std::string_view _02_invoke_js;
extern const std::string_view _03_metadata_js;
extern const std::string_view _04_bundle_js;
extern const std::string_view encoder_js;
}  // namespace kelvaro::scripts

namespace kelvaro::bridge {
namespace {

std::string& event_dispatcher() {
    static std::string script;
    return script;
}

std::string quoted(std::string_view text) { return nlohmann::json(text).dump(); }

}  // namespace

std::string fill_placeholders(std::string_view source,
                              std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    std::string out(source);
    for (auto [key, value] : values)
        if (auto at = out.find(key); at != std::string::npos) out.replace(at, key.size(), value);
    return out;
}

std::string_view os_name() {
#ifdef _WIN32
    return "windows";
#else
    return "linux";
#endif
}

void set_event_dispatcher(std::string script) { event_dispatcher() = std::move(script); }

std::vector<std::string> bridge_scripts(std::string_view invoke_key, std::string_view window, std::string_view webview,
                                        bool freeze_prototype) {
    std::string encoder(scripts::encoder_js);
    while (!encoder.empty() && (encoder.back() == '\n' || encoder.back() == ';')) encoder.pop_back();
    return {
        std::string(scripts::_01_context_js),
        fill_placeholders(scripts::_02_invoke_js,
                {{"__INVOKE_KEY__", quoted(invoke_key)}, {"__OS_NAME__", quoted(os_name())}, {"__ENCODER__", encoder}}),
        fill_placeholders(scripts::_03_metadata_js, {{"__WINDOW_LABEL__", quoted(window)}, {"__WEBVIEW_LABEL__", quoted(webview)}}),
        fill_placeholders(scripts::_04_bundle_js,
                {{"__FREEZE_PROTOTYPE__", freeze_prototype ? "Object.freeze(Object.prototype);" : ""},
                 {"__EVENT_DISPATCHER__", event_dispatcher()}}),
    };
}

}  // namespace kelvaro::bridge
