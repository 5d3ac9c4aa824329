#pragma once
// The notification part of the platform layer: shows one desktop notification at a time, and tells
// the notification code what it needs to know of the running program and system.
// Every member is safe from any thread. `show` may block its caller, but never beyond the backend's
// own time limit (a few seconds); from `stop` on, at once where the backend can end its calls.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::platform {

// What a notification sounds like, as the host decided from the page's sound name.
struct NotificationSound {
    enum class Kind {
        Silent,   // no sound at all
        Default,  // the system's default notification sound
        Event,    // a notification sound of its own: "IM", "Mail", "Reminder", "SMS"
        Looping,  // a looping alarm or call sound, played once: "Alarm", "Alarm2".."Alarm10", "Call".."Call10"
    };
    Kind kind = Kind::Silent;
    std::string name;  // Event and Looping: which one
    friend bool operator==(const NotificationSound&, const NotificationSound&) = default;
};

// One notification, as the host hands it over.
struct NotificationRecord {
    std::string application_name;         // what the desktop lists the sender as
    std::optional<std::string> identity;  // the application identity; none: a development build
    std::string title;
    std::string subtitle;
    std::string body;
    std::string icon;                       // kept with the notification, not shown
    std::optional<std::string> sound_name;  // as the page named it
    NotificationSound sound;
    bool long_duration = false;
    // The host's number for this notification, told back with what the person does with it; 0: none.
    std::uint64_t key = 0;
    friend bool operator==(const NotificationRecord&, const NotificationRecord&) = default;
};

// What a person did with a notification on screen.
enum class NotificationEventKind {
    Clicked,  // its body: the desktop's default action
    Closed,   // dismissed, or gone from the screen for another reason
};

struct NotificationEvent {
    std::uint64_t key = 0;  // the record's
    NotificationEventKind kind = NotificationEventKind::Closed;
};

using NotificationEventHandler = std::function<void(const NotificationEvent&)>;

class Notifications {
public:
    virtual ~Notifications() = default;
    // The full path of the running program's executable, or why it is unknown.
    virtual std::expected<std::string, std::string> executable_path() = 0;
    // The major version of the system release whose toast layout applies.
    virtual unsigned os_major_version() = 0;
    // Shows `record`; `toast` is the same notification as the system's toast document. Fails with
    // the cause when the system refused it or nothing could show it.
    virtual std::expected<void, std::string> show(const NotificationRecord& record, std::string_view toast) = 0;
    // The program is ending: a show in progress ends as soon as the backend can end it, and later
    // ones fail at once. For a backend whose calls cannot be interrupted, nothing.
    virtual void stop() {}
    // Where the events of notifications shown with a key go (none: nowhere). The handler runs on
    // any thread, one event at a time, and must not call back into this object; a backend that
    // learns nothing of its notifications never calls it. From stop() on, it is not called.
    virtual void set_event_handler(NotificationEventHandler handler) = 0;
};

}  // namespace kelvaro::platform
