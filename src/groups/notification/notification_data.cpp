/*
 * Turns the JSON options of a page's notification into a NotificationData, or stops at the first
 * value that does not fit and returns its message. A table pairs each member name with a function
 * that calls the right reader for its field; the array form walks the table by position and the
 * object form by name, so both go through the same checks. Readers write straight into the result
 * and can leave it half filled on failure, which the caller never sees because `from_json` then
 * returns only the error.
 */
#include "groups/notification/notification_data.hpp"

#include <array>
#include <random>

#include "support/json_number.hpp"
#include "support/json_reader.hpp"
#include "support/url/url.hpp"

namespace kelvaro::groups::notification {
namespace {

using nlohmann::json;
using support::type_mismatch;
using Result = std::expected<void, std::string>;

// Null and a missing member end alike, as an empty optional; an empty string stays a present
// value.
Result read(const json& v, std::optional<std::string>& out) {
    if (v.is_null()) {
        out.reset();
        return {};
    }
    if (!v.is_string()) return std::unexpected(type_mismatch(v, "a string"));
    out = v.get<std::string>();
    return {};
}

// A text member kept to at most `limit` bytes: the page's string is not copied beyond them.
Result read_cut(const json& v, std::optional<std::string>& out, std::size_t limit) {
    if (v.is_null()) {
        out.reset();
        return {};
    }
    if (!v.is_string()) return std::unexpected(type_mismatch(v, "a string"));
    // `get_ref` reads the string in place; `get` would copy a text of any length before the cut.
    out = cut_text(v.get_ref<const std::string&>(), limit);
    return {};
}

// Null is an error here, unlike for the optional texts: a page that wants the default must leave
// the member out.
Result read(const json& v, bool& out) {
    if (!v.is_boolean()) return std::unexpected(type_mismatch(v, "a boolean"));
    out = v.get<bool>();
    return {};
}

Result read(const json& v, std::int32_t& out) {
    auto n = support::read_integer<std::int32_t>(v);
    if (!n) return std::unexpected(std::move(n.error()));
    out = *n;
    return {};
}

Result read(const json& v, std::vector<std::string>& out) {
    if (!v.is_array()) return std::unexpected(type_mismatch(v, "a sequence"));
    out.clear();
    for (const auto& e : v) {
        if (!e.is_string()) return std::unexpected(type_mismatch(e, "a string"));
        out.push_back(e.get<std::string>());
    }
    return {};
}

Result read_url(const json& v, std::string& out) {
    if (!v.is_string()) return std::unexpected(type_mismatch(v, "a string"));
    auto url = support::url::parse(v.get<std::string>());
    if (!url) return std::unexpected(std::string(support::url::message(url.error())));
    // The parsed URL's own spelling is kept, not the text the page sent.
    out = url->href();
    return {};
}

// Takes either a pair, [id, url], or an object with both names, in which other members are
// ignored. In both forms the id is checked before the url, so with two bad values the id's error
// is the one reported.
Result read(const json& v, Attachment& out) {
    const auto id = [&](const json& e) -> Result {
        if (!e.is_string()) return std::unexpected(type_mismatch(e, "a string"));
        out.id = e.get<std::string>();
        return {};
    };
    if (v.is_array()) {
        if (v.size() != 2)
            return std::unexpected("invalid length " + std::to_string(v.size()) +
                                   ", expected struct Attachment with 2 elements");
        if (auto r = id(v[0]); !r) return r;
        return read_url(v[1], out.url);
    }
    if (!v.is_object()) return std::unexpected(type_mismatch(v, "struct Attachment"));
    // Must come before the lookups below: `[]` on a const JSON object requires that the key
    // exists.
    for (const char* name : {"id", "url"})
        if (!v.contains(name)) return std::unexpected("missing field `" + std::string(name) + "`");
    if (auto r = id(v["id"]); !r) return r;
    return read_url(v["url"], out.url);
}

Result read(const json& v, std::vector<Attachment>& out) {
    if (!v.is_array()) return std::unexpected(type_mismatch(v, "a sequence"));
    out.clear();
    // The new element is filled in place, so a failing attachment stays behind in `out`, half
    // read.
    for (const auto& e : v)
        if (auto r = read(e, out.emplace_back()); !r) return r;
    return {};
}

// {"at": {...}} or {"interval": {...}} or {"every": {...}}: the variant is checked, its inner
// members are not (nothing here schedules).
Result read_schedule(const json& v, std::optional<json>& out) {
    if (v.is_null()) {
        out.reset();
        return {};
    }
    if (!v.is_object()) return std::unexpected(type_mismatch(v, "enum Schedule"));
    // Refuses {} as well as two variants at once, and so guarantees that `begin()` below points at
    // an entry.
    if (v.size() != 1) return std::unexpected("invalid type: map, expected map with a single key");
    const std::string& variant = v.begin().key();
    const json& inner = v.begin().value();
    if (variant != "at" && variant != "interval" && variant != "every")
        return std::unexpected("unknown variant `" + variant + "`, expected one of `at`, `interval`, `every`");
    if (!inner.is_object()) return std::unexpected(type_mismatch(inner, "struct variant Schedule::" + variant));
    // The whole object is kept, variant name included: {"at": {...}} stays as it came.
    out = v;
    return {};
}

Result read_extra(const json& v, json& out) {
    if (!v.is_object()) return std::unexpected(type_mismatch(v, "a map"));
    out = v;
    return {};
}

// One row of the table below. The reader is a plain function pointer, which works because the
// lambdas there capture nothing.
struct Member {
    const char* name;
    Result (*read)(const json&, NotificationData&);
};

// Has to equal the number of rows in the table: with fewer rows the rest would hold null readers,
// and more would not compile. The error text in `from_json` spells the number out and has to
// change with it.
constexpr std::size_t member_count = 20;

// In the order of the array form.
const std::array<Member, member_count> members{{
    {"id", [](const json& v, NotificationData& d) { return read(v, d.id); }},
    {"channelId", [](const json& v, NotificationData& d) { return read(v, d.channel_id); }},
    {"title", [](const json& v, NotificationData& d) { return read_cut(v, d.title, title_limit); }},
    {"body", [](const json& v, NotificationData& d) { return read_cut(v, d.body, body_limit); }},
    {"schedule", [](const json& v, NotificationData& d) { return read_schedule(v, d.schedule); }},
    {"largeBody", [](const json& v, NotificationData& d) { return read(v, d.large_body); }},
    {"summary", [](const json& v, NotificationData& d) { return read(v, d.summary); }},
    {"actionTypeId", [](const json& v, NotificationData& d) { return read(v, d.action_type_id); }},
    {"group", [](const json& v, NotificationData& d) { return read(v, d.group); }},
    {"groupSummary", [](const json& v, NotificationData& d) { return read(v, d.group_summary); }},
    {"sound", [](const json& v, NotificationData& d) { return read_cut(v, d.sound, sound_limit); }},
    {"inboxLines", [](const json& v, NotificationData& d) { return read(v, d.inbox_lines); }},
    {"icon", [](const json& v, NotificationData& d) { return read_cut(v, d.icon, icon_limit); }},
    {"largeIcon", [](const json& v, NotificationData& d) { return read(v, d.large_icon); }},
    {"iconColor", [](const json& v, NotificationData& d) { return read(v, d.icon_color); }},
    {"attachments", [](const json& v, NotificationData& d) { return read(v, d.attachments); }},
    {"extra", [](const json& v, NotificationData& d) { return read_extra(v, d.extra); }},
    {"ongoing", [](const json& v, NotificationData& d) { return read(v, d.ongoing); }},
    {"autoCancel", [](const json& v, NotificationData& d) { return read(v, d.auto_cancel); }},
    {"silent", [](const json& v, NotificationData& d) { return read(v, d.silent); }},
}};

// Each thread has its own generator, so workers can draw at the same time without a lock. The 32
// bits are reinterpreted as signed, so the id may be negative: 4294967295 becomes -1.
std::int32_t random_id() {
    thread_local std::mt19937 generator{std::random_device{}()};
    return std::int32_t(generator());
}

}  // namespace

std::string cut_text(std::string_view text, std::size_t limit) {
    constexpr std::string_view ellipsis = "\xE2\x80\xA6";  // …
    if (text.size() <= limit) return std::string(text);
    // With limit 10, the 12 bytes of "abcdeféghij" first get end 7, as the ellipsis takes 3. Byte
    // 7 is the second half of "é", so the loop steps back to 6 and the result is "abcdef…", 9
    // bytes. A limit of 3 leaves the ellipsis alone.
    std::size_t end = limit > ellipsis.size() ? limit - ellipsis.size() : 0;
    // Back to the start of the character the cut would split (continuation bytes are 10xxxxxx).
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    std::string out;
    out.reserve(end + ellipsis.size());
    out.append(text.substr(0, end)).append(ellipsis);
    return out;
}

std::expected<NotificationData, std::string> NotificationData::from_json(const json& value) {
    NotificationData data;
    if (value.is_array()) {
        if (value.size() < member_count)
            return std::unexpected("invalid length " + std::to_string(value.size()) +
                                   ", expected struct NotificationData with 20 elements");
        if (value.size() > member_count)
            return std::unexpected("invalid length " + std::to_string(value.size()) +
                                   ", expected fewer elements in array");
        // In this form every position needs a value of its type; an id of null fails and gets no
        // random number.
        for (std::size_t i = 0; i < member_count; ++i)
            if (auto r = members[i].read(value[i], data); !r) return std::unexpected(r.error());
        return data;
    }
    if (!value.is_object()) return std::unexpected(type_mismatch(value, "struct NotificationData"));
    bool has_id = false;
    // The loop follows the table and not the page's object, so unknown members are never looked
    // at, and of several bad values the first in table order is reported.
    for (const auto& member : members) {
        auto it = value.find(member.name);
        if (it == value.end()) continue;
        has_id = has_id || it.key() == "id";
        if (auto r = member.read(*it, data); !r) return std::unexpected(r.error());
    }
    // Only a missing id is replaced. An explicit 0 is kept, and {} gives the defaults with a
    // random id.
    if (!has_id) data.id = random_id();
    return data;
}

}  // namespace kelvaro::groups::notification
