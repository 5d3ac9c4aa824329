/*
 * Maps a notification's sound kind, then its name, to a static theme name or null.
 */
#include "platform/linux_rules/freedesktop_sound.hpp"

namespace kelvaro::platform::linux_rules {

const char* freedesktop_sound_name(const NotificationSound& sound) {
    using Kind = NotificationSound::Kind;
    switch (sound.kind) {
        case Kind::Silent:
        case Kind::Default: return nullptr;
        case Kind::Event:
            if (sound.name == "Mail") return "message-new-email";
            if (sound.name == "Reminder") return "dialog-information";
            return "message-new-instant";  // IM, SMS
        // The prefix test takes "Call" and "Call10" alike; any other looping name counts as an
        // alarm.
        case Kind::Looping: return sound.name.starts_with("Call") ? "phone-incoming-call" : "alarm-clock-elapsed";
    }
    return nullptr;
}

}  // namespace kelvaro::platform::linux_rules
