/*
 * Gives an integration its reach into the application: each context call goes straight on to the
 * application or its bridge. make_group wraps a name and a setup function in an object whose
 * initialize runs that function with such a context.
 */
#include "shell/integration.hpp"

#include "bridge/bridge.hpp"
#include "shell/app.hpp"

namespace kelvaro::shell {

// The span owns nothing: the strings must stay in place while it is read.
std::span<const std::string> IntegrationContext::arguments() const { return app_.arguments(); }
const manifest::AppManifest& IntegrationContext::manifest() const { return app_.manifest(); }
void IntegrationContext::add_command_group(bridge::CommandGroup group) { app_.bridge().add_group(std::move(group)); }
void IntegrationContext::add_page_script(std::string script) { app_.bridge().add_page_script(std::move(script)); }
bridge::Events& IntegrationContext::events() { return app_.bridge().events(); }
platform::Platform& IntegrationContext::platform() { return app_.platform(); }
support::TaskRunner& IntegrationContext::workers() { return app_.bridge().workers(); }
void IntegrationContext::on_document_ended(std::function<void(const std::string&, bool)> handler) {
    app_.bridge().add_document_ended_handler(std::move(handler));
}

namespace {

// Keeps the setup function after it has run, so its captures live as long as the group.
class FunctionGroup final : public Integration {
public:
    FunctionGroup(std::string name, std::function<std::expected<void, std::string>(IntegrationContext&)> setup)
        : name_(std::move(name)), setup_(std::move(setup)) {}
    // The view points into `name_` and is valid only while the group lives.
    [[nodiscard]] std::string_view name() const override { return name_; }
    // An error from the setup function is returned unchanged.
    std::expected<void, std::string> initialize(IntegrationContext& context) override { return setup_(context); }

private:
    std::string name_;
    std::function<std::expected<void, std::string>(IntegrationContext&)> setup_;
};

}  // namespace

std::unique_ptr<Integration> make_group(std::string name,
                                        std::function<std::expected<void, std::string>(IntegrationContext&)> setup) {
    return std::make_unique<FunctionGroup>(std::move(name), std::move(setup));
}

}  // namespace kelvaro::shell
