#include "integrations/notification/notification.hpp"

#include <chrono>
#include <thread>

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

// How long a toast's task holds its worker after handing the toast over.
constexpr auto toast_pause = std::chrono::milliseconds(10);

// Builds and shows one toast. Whatever happens is nobody's business any more: the page has its
// answer already.
void show_toast(platform::Notifications& service, const platform::NotificationRecord& record) noexcept {
    try {
        (void)service.show(record, toast_text(record, service.os_major_version()));
    } catch (...) {
    }
    std::this_thread::sleep_for(toast_pause);
}

Answer notify(Invocation& call, const Program& program, platform::Notifications& service,
              support::TaskRunner& workers) {
    auto options = call.arg<nlohmann::json>("options");
    if (!options) return options.error();
    auto data = read_notification_data(*options);
    if (!data) return call.invalid("options", data.error());
    auto record = make_record(*data, program, service.executable_path());
    if (!record) return Answer::error(record.error());
    // Refused only while the program ends, when there is no one left to notify.
    (void)workers.post([&service, record = std::move(*record)] { show_toast(service, record); });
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
    support::TaskRunner& workers = context.workers();

    bridge::CommandGroup group("notification");
    group.async("notify",
                [program, &service, &workers](Invocation& call) { return notify(call, program, service, workers); });
    group.async("request_permission", [](Invocation&) { return Answer::json("granted"); });
    group.async("is_permission_granted", [](Invocation&) { return Answer::json(true); });
    context.add_command_group(std::move(group));
    context.add_page_script(page_script());
    return {};
}

}  // namespace kelvaro::integrations::notification
