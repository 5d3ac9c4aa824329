#include "integrations/notification/notification.hpp"

#include "bridge/scripts.hpp"
#include "integrations/notification/notification_data.hpp"
#include "integrations/notification/toast.hpp"

namespace kelvaro::scripts {
extern const std::string_view notification_js;
}  // namespace kelvaro::scripts

namespace kelvaro::integrations::notification {
namespace {

using bridge::Answer;
using bridge::Invocation;

Answer notify(Invocation& call, const Program& program, platform::Notifications& service, NotificationQueue& queue) {
    auto options = call.arg<nlohmann::json>("options");
    if (!options) return options.error();
    auto data = read_notification_data(*options);
    if (!data) return call.invalid("options", data.error());
    auto record = make_record(*data, program, service.executable_path());
    if (!record) return Answer::error(record.error());
    // Refused only while the program ends, when there is no one left to notify.
    (void)queue.push(std::move(*record));
    return Answer::json(nullptr);
}

}  // namespace

std::string page_script() {
    // The page behaves the same on every desktop: as it does on Windows.
    return bridge::fill_placeholders(scripts::notification_js, {{"__IS_WINDOWS__", "true"}});
}

std::expected<void, std::string> Notification::initialize(shell::IntegrationContext& context) {
    const auto& manifest = context.manifest();
    const Program program{manifest.product_name, manifest.identifier,
                          context.platform().os_name() == "windows" ? '\\' : '/'};
    platform::Notifications& service = context.platform().notifications();
    queue_ = std::make_unique<NotificationQueue>(service, NotificationQueue::Limits{});
    NotificationQueue& queue = *queue_;

    bridge::CommandGroup group("notification");
    group.async("notify",
                [program, &service, &queue](Invocation& call) { return notify(call, program, service, queue); });
    group.async("request_permission", [](Invocation&) { return Answer::json("granted"); });
    group.async("is_permission_granted", [](Invocation&) { return Answer::json(true); });
    context.add_command_group(std::move(group));
    context.add_page_script(page_script());
    return {};
}

}  // namespace kelvaro::integrations::notification
