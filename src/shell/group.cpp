/*
 * Gives a group its view of the application: each `GroupContext` method forwards to the `App` or
 * its bridge and keeps nothing itself. `make_group` wraps a name and a function as a `Group`, so a
 * simple group needs no class of its own.
 */
#include "shell/group.hpp"

#include "bridge/bridge.hpp"
#include "shell/app.hpp"

namespace kelvaro::shell {

// The span points into the application's own vector, so replacing the arguments there invalidates
// it.
std::span<const std::string> GroupContext::arguments() const { return app_.arguments(); }
const manifest::AppManifest& GroupContext::manifest() const { return app_.manifest(); }
void GroupContext::add_commands(bridge::Commands group) { app_.bridge().add_commands(std::move(group)); }
void GroupContext::add_page_script(std::string script) { app_.bridge().add_page_script(std::move(script)); }
bridge::Events& GroupContext::events() { return app_.bridge().events(); }
platform::Platform& GroupContext::platform() { return app_.platform(); }
support::TaskRunner& GroupContext::workers() { return app_.bridge().workers(); }
void GroupContext::on_document_ended(std::function<void(const std::string&, bool)> handler) {
    app_.bridge().add_document_ended_handler(std::move(handler));
}

namespace {

// Keeps the setup function after it has run, so whatever it captured lives as long as the group.
class FunctionGroup final : public Group {
public:
    FunctionGroup(std::string name, std::function<std::expected<void, std::string>(GroupContext&)> setup)
        : name_(std::move(name)), setup_(std::move(setup)) {}
    // The view points into `name_` and must not outlive the group.
    [[nodiscard]] std::string_view name() const override { return name_; }
    // An empty `setup_` would throw `std::bad_function_call` here; its error text is returned
    // unchanged.
    std::expected<void, std::string> initialize(GroupContext& context) override { return setup_(context); }

private:
    std::string name_;
    std::function<std::expected<void, std::string>(GroupContext&)> setup_;
};

}  // namespace

std::unique_ptr<Group> make_group(std::string name,
                                  std::function<std::expected<void, std::string>(GroupContext&)> setup) {
    return std::make_unique<FunctionGroup>(std::move(name), std::move(setup));
}

}  // namespace kelvaro::shell
