// What a top document's messages are known as: by its URL only when its own first message said an
// origin that the URL is of; a sandboxed document at the page's address is "null".
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/document_origin.hpp"
#include "platform/windows_rules/document_announcement.hpp"

using kelvaro::platform::source_address;
using kelvaro::platform::windows_rules::DocumentAnnouncements;

namespace {

constexpr const char* page = "http://localhost:9003/chat";

TEST(SourceAddress, TheUrlOnlyWhenItIsOfTheDocumentsOwnOrigin) {
    const struct {
        const char* origin;
        const char* url;
        const char* known_as;
    } cases[] = {
        {"http://localhost:9003", page, page},
        {"http://localhost:9003", "http://localhost:9003", "http://localhost:9003"},
        {"null", page, "null"},                                  // sandboxed
        {"http://localhost:900", page, "http://localhost:900"},  // a prefix of the URL's origin
        {"http://evil.example", page, "http://evil.example"},    // another origin than the URL's
        {"http://localhost:9003", "http://localhost:9003.evil.example/", "http://localhost:9003"},
    };
    for (const auto& c : cases) EXPECT_EQ(source_address(c.origin, c.url), c.known_as) << c.origin << " " << c.url;
}

TEST(DocumentAnnouncements, EachDocumentIsKnownByWhatItsFirstMessageSaid) {
    using Known = std::optional<std::string>;
    const std::string announce = "document-origin ";
    const struct {
        const char* name;
        std::vector<std::string> messages;  // "|" starts a new document
        std::vector<Known> known_as;        // one per message that is not "|"
    } cases[] = {
        {"the page", {announce + "http://localhost:9003", "{}"}, {std::nullopt, page}},
        {"a sandboxed document at the page's address", {announce + "null", "{}"}, {std::nullopt, "null"}},
        {"a later announcement is dropped and changes nothing",
         {announce + "null", announce + "http://localhost:9003", "{}"},
         {std::nullopt, std::nullopt, "null"}},
        {"a first message that is no announcement is dropped; the document stays unknown",
         {"{}", announce + "http://localhost:9003", "{}"},
         {std::nullopt, std::nullopt, "null"}},
        {"an announcement that is no origin", {announce + "http://localhost:9003/chat", "{}"}, {std::nullopt, "null"}},
        {"an empty one", {announce, "{}"}, {std::nullopt, "null"}},
        {"each new document says its own",
         {announce + "null", "{}", "|", announce + "http://localhost:9003", "{}", "|", "{}", "{}"},
         {std::nullopt, "null", std::nullopt, page, std::nullopt, "null"}},
    };
    for (const auto& c : cases) {
        DocumentAnnouncements gate;
        std::vector<Known> got;
        for (const auto& m : c.messages) {
            if (m == "|") gate.document_started();
            else got.push_back(gate.source_of(m, page));
        }
        EXPECT_EQ(got, c.known_as) << c.name;
    }
}

}  // namespace
