#pragma once
// Which freedesktop sound theme name a notification asks the server for. Kept apart from the GTK
// backend so that every platform's unit tests check the table. Safe from any thread.
#include "platform/notifications.hpp"

namespace kelvaro::platform::linux_rules {

// The freedesktop sound name for a sound of the host's table, or none (silent, or the server's
// default): the call sounds ring as an incoming call, the alarm sounds as an alarm.
[[nodiscard]] const char* freedesktop_sound_name(const NotificationSound& sound);

}  // namespace kelvaro::platform::linux_rules
