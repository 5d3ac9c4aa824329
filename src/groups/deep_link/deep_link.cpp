/*
 * Turns a link in the process arguments into the current link and offers commands to read it and
 * to manage scheme registration. `initialize` reads the settings first, since their schemes decide
 * which link is accepted, then stores and announces the link, and adds the commands last. The
 * command handlers share the `CurrentLinks` object with the group but can only read it.
 */
#include "groups/deep_link/deep_link.hpp"

#include "groups/deep_link/registration.hpp"
#include "support/json_reader.hpp"
#include "support/url/url.hpp"

namespace kelvaro::groups::deep_link {
namespace {

constexpr std::string_view not_a_scheme =
    "expected a URL scheme name: a letter followed by letters, digits, `+`, `-` or `.`";

// A scheme name, checked before anything is touched.
struct SchemeName {
    std::string value;
    // A value that is not a string and a string that is no scheme name give different errors; the
    // text is kept exactly as sent, without changing its case.
    static std::expected<SchemeName, std::string> from_json(const nlohmann::json& v) {
        if (!v.is_string()) return std::unexpected(support::type_mismatch(v, "a string"));
        if (!is_scheme_name(v.get_ref<const std::string&>())) return std::unexpected(std::string(not_a_scheme));
        return SchemeName{v.get<std::string>()};
    }
};

// The commands that name a scheme.
struct Protocol {
    SchemeName protocol;
    static constexpr auto members = std::tuple{bridge::argument("protocol", &Protocol::protocol)};
};

}  // namespace

std::optional<std::string> link_from_arguments(std::span<const std::string> arguments,
                                               const std::vector<std::string>& schemes) {
    // The program path counts as one of the two, so a start with further options is not taken as a
    // link.
    if (arguments.size() != 2) return std::nullopt;
    auto url = support::url::parse(arguments[1]);
    if (!url) return std::nullopt;
    for (const auto& scheme : schemes)
        if (url->scheme() == scheme) return url->href();
    return std::nullopt;
}

bool CurrentLinks::set(std::vector<std::string> links) {
    std::lock_guard lock(mutex_);
    // An empty list counts as set too, because the test is on the optional and not on its content.
    if (links_) return false;
    links_ = std::move(links);
    return true;
}

std::optional<std::vector<std::string>> CurrentLinks::get() const {
    std::lock_guard lock(mutex_);
    return links_;
}

bridge::Commands command_group(std::shared_ptr<const CurrentLinks> links, platform::SchemeRegistry& registry,
                               std::string identifier) {
    using bridge::Answer;
    using bridge::Invocation;
    bridge::Commands group("deep-link");
    group.async("get_current", [links = std::move(links)](Invocation&) {
        // Null tells the page that no link was ever set, as distinct from a list.
        auto current = links->get();
        return current ? Answer::json(*current) : Answer::json(nullptr);
    });
    // The handlers keep this plain pointer, so the registry must outlive the command group.
    auto* reg = &registry;
    group.async<Protocol>("register", [reg, identifier = std::move(identifier)](Invocation&, const Protocol& a) {
        auto done = register_scheme(*reg, identifier, a.protocol.value);
        return done ? Answer::json(nullptr) : Answer::error(done.error());
    });
    group.async<Protocol>("unregister", [reg](Invocation&, const Protocol& a) {
        auto done = unregister_scheme(*reg, a.protocol.value);
        return done ? Answer::json(nullptr) : Answer::error(done.error());
    });
    group.async<Protocol>("is_registered", [reg](Invocation&, const Protocol& a) {
        auto registered = is_scheme_registered(*reg, a.protocol.value);
        return registered ? Answer::json(*registered) : Answer::error(registered.error());
    });
    return group;
}

std::expected<void, std::string> DeepLink::initialize(shell::GroupContext& context) {
    auto read = read_settings(context.settings());
    // Failing here leaves the group without commands, and `commands()` still returns null.
    if (!read) return std::unexpected(read.error());
    settings_ = std::move(*read);

    // No entry in the manifest: no schemes, so no link (the commands still answer).
    if (auto link = link_from_arguments(context.arguments(), settings_.schemes)) {
        std::vector<std::string> links{std::move(*link)};
        // `set` receives a copy, so `links` is still intact for the event below.
        if (links_->set(links)) {
            // Before any page exists: only host listeners can hear it. A failure changes nothing.
            (void)context.events().emit(new_url_event, links);
        }
    }

    group_ = command_group(links_, context.platform().scheme_registry(), context.manifest().identifier);
    context.add_commands(*group_);
    return {};
}

}  // namespace kelvaro::groups::deep_link
