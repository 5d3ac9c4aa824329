/*
 * Reads a JSON object into a WindowEntry by walking a fixed table of key names, each paired with a
 * function that checks the value and stores it in one field. Small factories make those functions
 * from member pointers, so a new key normally needs just one table line. The table holds
 * camel-case names, and the hyphenated spelling of each is derived and accepted as well. Keys
 * absent from the object keep the entry's defaults, and the first bad value ends the read with a
 * message naming its key.
 */
#include "manifest/window_entry.hpp"

#include <functional>
#include <string_view>
#include <vector>

#include "support/ascii.hpp"

namespace kelvaro::manifest {
namespace {

using json = nlohmann::json;
using Reader = std::function<std::expected<void, std::string>(WindowEntry&, const json&, const std::string& key)>;

// "minWidth" becomes "min-width", while a name without capitals comes back unchanged, which
// read_window_entry relies on. Only A to Z are treated as capitals.
std::string hyphenated(std::string_view camel) {
    std::string out;
    for (char c : camel) {
        if (c >= 'A' && c <= 'Z') {
            out += '-';
            out += support::ascii_lower(c);
        } else {
            out += c;
        }
    }
    return out;
}

std::unexpected<std::string> type_error(const std::string& key, std::string_view expected, const json& v) {
    return std::unexpected("invalid type: " + std::string(v.type_name()) + ", expected " + std::string(expected) +
                           " for window key `" + key + "`");
}

// Checks the JSON type before converting, so a mismatch is reported as false and leaves out
// untouched. Nothing is coerced: true is not a number and "5" is not one either, but a whole
// number such as 1280 is accepted for a double.
template <typename T>
bool read_as(const json& v, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) return false;
    } else if constexpr (std::is_same_v<T, double>) {
        if (!v.is_number()) return false;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) return false;
    }
    out = v.get<T>();
    return true;
}

// Wording for type_error, kept in step with the types read_as checks; a type other than bool or
// double is described as a string.
template <typename T>
constexpr std::string_view type_name() {
    if constexpr (std::is_same_v<T, bool>) return "a boolean";
    if constexpr (std::is_same_v<T, double>) return "a number";
    return "a string";
}

// Makes the reader for a field that always has a value. JSON null is a type error here; to keep
// the default, the key must be left out.
template <typename T>
Reader field(T WindowEntry::*member) {
    return [member](WindowEntry& e, const json& v, const std::string& key) -> std::expected<void, std::string> {
        if (!read_as(v, e.*member)) return type_error(key, type_name<T>(), v);
        return {};
    };
}

// Like field, except that null is accepted and clears the value, the same state as a key that was
// never given if the default is empty.
template <typename T>
Reader optional_field(std::optional<T> WindowEntry::*member) {
    return [member](WindowEntry& e, const json& v, const std::string& key) -> std::expected<void, std::string> {
        // The comma expression clears the member first and then yields the success value to
        // return.
        if (v.is_null()) return (e.*member).reset(), std::expected<void, std::string>{};
        T value;
        if (!read_as(v, value)) return type_error(key, type_name<T>(), v);
        e.*member = std::move(value);
        return {};
    };
}

// Accepts null or one of the listed strings. The comparison is exact and case-sensitive, so with
// "Light" and "Dark" allowed, "light" is refused.
Reader one_of(std::optional<std::string> WindowEntry::*member, std::vector<std::string> allowed) {
    return [member, allowed = std::move(allowed)](WindowEntry& e, const json& v,
                                                  const std::string& key) -> std::expected<void, std::string> {
        if (v.is_null()) return (e.*member).reset(), std::expected<void, std::string>{};
        if (v.is_string())
            for (const auto& a : allowed)
                if (v.get_ref<const std::string&>() == a) return e.*member = a, std::expected<void, std::string>{};
        return std::unexpected("invalid value " + v.dump() + " for window key `" + key + "`");
    };
}

// The variant for a field that must hold a value: null falls through to the error along with other
// non-strings and unlisted strings.
Reader one_of(std::string WindowEntry::*member, std::vector<std::string> allowed) {
    return [member, allowed = std::move(allowed)](WindowEntry& e, const json& v,
                                                  const std::string& key) -> std::expected<void, std::string> {
        if (v.is_string())
            for (const auto& a : allowed)
                if (v.get_ref<const std::string&>() == a) return e.*member = a, std::expected<void, std::string>{};
        return std::unexpected("invalid value " + v.dump() + " for window key `" + key + "`");
    };
}

// Keeps the value as JSON without looking at its shape, so whoever uses the field has to check it.
Reader raw(std::optional<json> WindowEntry::*member) {
    return [member](WindowEntry& e, const json& v, const std::string&) -> std::expected<void, std::string> {
        // Handled apart so that null leaves the optional empty instead of holding a JSON null.
        if (v.is_null()) e.*member = std::nullopt;
        else e.*member = v;
        return {};
    };
}

std::expected<void, std::string> read_store_id(WindowEntry& e, const json& v, const std::string& key) {
    if (v.is_null()) return e.data_store_identifier.reset(), std::expected<void, std::string>{};
    if (!v.is_array()) return type_error(key, "an array of 16 bytes", v);
    if (v.size() != 16)
        return std::unexpected("invalid length " + std::to_string(v.size()) +
                               ", expected an array of length 16 for window key `" + key + "`");
    // Filled locally and assigned only after all 16 bytes pass, so a bad element leaves the
    // entry's field as it was.
    std::array<std::uint8_t, 16> id{};
    for (std::size_t i = 0; i < 16; ++i) {
        // Reads the full 64-bit value before narrowing, so 300 is refused rather than wrapped to
        // 44. Parsed negatives and fractions such as -1 or 1.5 are not unsigned and fail the first
        // test.
        if (!v[i].is_number_unsigned() || v[i].get<std::uint64_t>() > 255) return type_error(key, "a byte", v[i]);
        id[i] = v[i].get<std::uint8_t>();
    }
    e.data_store_identifier = id;
    return {};
}

// Built once, on the first call, and shared afterwards. Its order also decides which error is
// reported when an object has several, because reading stops at the first.
const std::vector<std::pair<std::string, Reader>>& readers() {
    static const std::vector<std::pair<std::string, Reader>> table = {
        {"label", field(&WindowEntry::label)},
        {"create", field(&WindowEntry::create)},
        {"url", field(&WindowEntry::url)},
        {"title", field(&WindowEntry::title)},
        {"width", field(&WindowEntry::width)},
        {"height", field(&WindowEntry::height)},
        {"minWidth", optional_field(&WindowEntry::min_width)},
        {"minHeight", optional_field(&WindowEntry::min_height)},
        {"maxWidth", optional_field(&WindowEntry::max_width)},
        {"maxHeight", optional_field(&WindowEntry::max_height)},
        {"x", optional_field(&WindowEntry::x)},
        {"y", optional_field(&WindowEntry::y)},
        {"center", field(&WindowEntry::center)},
        {"resizable", field(&WindowEntry::resizable)},
        {"maximizable", field(&WindowEntry::maximizable)},
        {"minimizable", field(&WindowEntry::minimizable)},
        {"closable", field(&WindowEntry::closable)},
        {"fullscreen", field(&WindowEntry::fullscreen)},
        {"maximized", field(&WindowEntry::maximized)},
        {"focus", field(&WindowEntry::focus)},
        {"focusable", field(&WindowEntry::focusable)},
        {"visible", field(&WindowEntry::visible)},
        {"decorations", field(&WindowEntry::decorations)},
        {"shadow", field(&WindowEntry::shadow)},
        {"transparent", field(&WindowEntry::transparent)},
        {"alwaysOnTop", field(&WindowEntry::always_on_top)},
        {"alwaysOnBottom", field(&WindowEntry::always_on_bottom)},
        {"visibleOnAllWorkspaces", field(&WindowEntry::visible_on_all_workspaces)},
        {"contentProtected", field(&WindowEntry::content_protected)},
        {"skipTaskbar", field(&WindowEntry::skip_taskbar)},
        {"dragDropEnabled", field(&WindowEntry::drag_drop_enabled)},
        {"allowLinkPreview", field(&WindowEntry::allow_link_preview)},
        {"zoomHotkeysEnabled", field(&WindowEntry::zoom_hotkeys_enabled)},
        {"incognito", field(&WindowEntry::incognito)},
        {"useHttpsScheme", field(&WindowEntry::use_https_scheme)},
        {"javascriptDisabled", field(&WindowEntry::javascript_disabled)},
        {"browserExtensionsEnabled", field(&WindowEntry::browser_extensions_enabled)},
        {"devtools", optional_field(&WindowEntry::devtools)},
        {"userAgent", optional_field(&WindowEntry::user_agent)},
        {"additionalBrowserArgs", optional_field(&WindowEntry::additional_browser_args)},
        {"proxyUrl", optional_field(&WindowEntry::proxy_url)},
        {"dataDirectory", optional_field(&WindowEntry::data_directory)},
        {"dataStoreIdentifier", read_store_id},
        {"windowClassname", optional_field(&WindowEntry::window_classname)},
        {"parent", optional_field(&WindowEntry::parent)},
        {"backgroundColor", raw(&WindowEntry::background_color)},
        {"theme", one_of(&WindowEntry::theme, {"Light", "Dark"})},
        {"backgroundThrottling", one_of(&WindowEntry::background_throttling, {"disabled", "suspend", "throttle"})},
        {"preventOverflow", raw(&WindowEntry::prevent_overflow)},
        {"windowEffects", raw(&WindowEntry::window_effects)},
        {"titleBarStyle", one_of(&WindowEntry::title_bar_style, {"Visible", "Transparent", "Overlay"})},
        {"hiddenTitle", field(&WindowEntry::hidden_title)},
        {"trafficLightPosition", raw(&WindowEntry::traffic_light_position)},
        {"acceptFirstMouse", field(&WindowEntry::accept_first_mouse)},
        {"tabbingIdentifier", optional_field(&WindowEntry::tabbing_identifier)},
        {"disableInputAccessoryView", field(&WindowEntry::disable_input_accessory_view)},
        {"scrollBarStyle", one_of(&WindowEntry::scroll_bar_style, {"Default", "FluentOverlay"})},
    };
    return table;
}

}  // namespace

std::expected<WindowEntry, std::string> read_window_entry(const json& value, const std::string& default_title) {
    if (!value.is_object())
        return std::unexpected("invalid type: " + std::string(value.type_name()) + ", expected a window entry object");
    WindowEntry entry;
    // Set before the loop so that a title in the object overrides it.
    entry.title = default_title;
    for (const auto& [camel, read] : readers()) {
        const std::string hyphen = hyphenated(camel);
        auto a = value.find(camel);
        // For a name such as "label" both spellings are equal, so the second search is skipped;
        // otherwise the one key would be found twice and reported as a duplicate.
        auto b = hyphen == camel ? value.end() : value.find(hyphen);
        // With "minWidth" and "min-width" both present there is no rule for which one wins, so the
        // entry is refused even if the values agree.
        if (a != value.end() && b != value.end()) return std::unexpected("duplicate window key `" + camel + "`");
        auto it = a != value.end() ? a : b;
        // The loop runs over the table, not the object, so keys the table does not know are
        // ignored without an error.
        if (it == value.end()) continue;
        // Passes the key as found in the object, so the message shows the spelling that was
        // actually used.
        if (auto r = read(entry, *it, it.key()); !r) return std::unexpected(r.error());
    }
    return entry;
}

}  // namespace kelvaro::manifest
