/*
 * Reads the integration's settings once at initialisation and keeps them; a failed read is
 * returned as the error.
 */
#include "integrations/deep_link/deep_link.hpp"

namespace kelvaro::integrations::deep_link {

std::expected<void, std::string> DeepLink::initialize(shell::IntegrationContext& context) {
    auto read = read_settings(context.settings());
    if (!read) return std::unexpected(read.error());
    settings_ = std::move(*read);
    return {};
}

}  // namespace kelvaro::integrations::deep_link
