#pragma once
// The origin of the web view's top document, as the document says it itself. The runtime's message
// channel gives only a message's document URL, which a sandboxed document shares with the page it
// was sent from. So the program's first document script, which the runtime runs in every new top
// document after it has reported the new document's content loading and before any of the page's
// own scripts, posts the document's origin first: `announcement_prefix` and `self.origin`. What
// comes first after a new document is that announcement; nothing the page posts later can be one.
// Main thread only, one object per web view.
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::platform::windows_rules {

inline constexpr std::string_view announcement_prefix = "document-origin ";

class DocumentAnnouncements {
public:
    // A new top document replaces the last (or its process ended): its first message must be its
    // announcement.
    void document_started();

    // What `message`, posted by the top document at `url`, is known as (see source_address), or
    // nothing when it is to be dropped: the announcement itself, a later message that looks like
    // one, and a first message that is not one (the document's origin is then unknown, "null", for
    // all its messages).
    std::optional<std::string> source_of(std::string_view message, std::string_view url);

private:
    bool waiting_ = true;
    std::string origin_ = "null";
};

}  // namespace kelvaro::platform::windows_rules
