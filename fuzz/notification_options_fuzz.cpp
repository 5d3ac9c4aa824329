// The options of a page's notification, as JSON text (the object form or the array of 20 values),
// read as the notification group reads them and made into the record and toast the system gets.
// Checks the texts' limits, that the object and array forms read alike, and that the toast
// document carries no markup from the page.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "groups/notification/notification_data.hpp"
#include "groups/notification/toast.hpp"
#include "require.hpp"
#include "support/url/utf8.hpp"

namespace {

using fuzzing::require;

namespace note = kelvaro::groups::notification;
using nlohmann::json;

// The members in the order of the array form.
constexpr const char* member_names[] = {"id",          "channelId",  "title",        "body",       "schedule",
                                        "largeBody",   "summary",    "actionTypeId", "group",      "groupSummary",
                                        "sound",       "inboxLines", "icon",         "largeIcon",  "iconColor",
                                        "attachments", "extra",      "ongoing",      "autoCancel", "silent"};

void check_text(const std::optional<std::string>& text, std::size_t limit, std::string_view input) {
    if (!text) return;
    require(text->size() <= limit, "a text within its limit", input);
    require(kelvaro::support::url::detail::is_valid_utf8(*text), "a cut text is still UTF-8", input);
}

bool same(const note::NotificationData& a, const note::NotificationData& b) {
    return a.id == b.id && a.channel_id == b.channel_id && a.title == b.title && a.body == b.body &&
           a.schedule == b.schedule && a.large_body == b.large_body && a.summary == b.summary &&
           a.action_type_id == b.action_type_id && a.group == b.group && a.group_summary == b.group_summary &&
           a.sound == b.sound && a.inbox_lines == b.inbox_lines && a.icon == b.icon && a.large_icon == b.large_icon &&
           a.icon_color == b.icon_color && a.attachments.size() == b.attachments.size() && a.extra == b.extra &&
           a.ongoing == b.ongoing && a.auto_cancel == b.auto_cancel && a.silent == b.silent;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const json value = json::parse(input, nullptr, false);
    if (value.is_discarded()) return 0;
    auto read = note::NotificationData::from_json(value);
    if (!read) {
        require(!read.error().empty(), "a refusal has a text", input);
        return 0;
    }
    check_text(read->title, note::title_limit, input);
    check_text(read->body, note::body_limit, input);
    check_text(read->icon, note::icon_limit, input);
    check_text(read->sound, note::sound_limit, input);
    // The array form, written as the object form, reads the same (and so the other way round).
    if (value.is_array()) {
        json object = json::object();
        for (std::size_t i = 0; i < value.size(); ++i) object[member_names[i]] = value[i];
        auto again = note::NotificationData::from_json(object);
        require(again.has_value() && same(*read, *again), "the array and object forms read alike", input);
    }
    const note::Program program{"Kelvaro", "app.kelvaro.desktop", '/'};
    auto record = note::make_record(*read, program, std::string("/opt/kelvaro/kelvaro"));
    if (!record) return 0;
    for (unsigned version : {7u, 10u}) {
        const std::string toast = note::toast_text(*record, version);
        // Only the document's own markup: every '<' starts one of its few tags.
        for (std::size_t at = toast.find('<'); at != std::string::npos; at = toast.find('<', at + 1)) {
            const std::string_view tag = std::string_view(toast).substr(at + 1, 12);
            bool known = false;
            for (std::string_view own : {"toast", "/toast", "visual", "/visual", "binding", "/binding", "text", "/text",
                                         "image", "/image", "audio", "/audio", "?xml"})
                known = known || tag.starts_with(own);
            require(known, "no markup from the page in the toast", toast);
        }
    }
    return 0;
}
