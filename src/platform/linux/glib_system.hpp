#pragma once
// What the Linux backend reads of the system: the user's folders and language as GLib reports
// them, and the kernel's random source.
#include "platform/system.hpp"

namespace kelvaro::platform::linux_backend {

class GlibSystem final : public System {
public:
    std::string_view os_name() const override { return "linux"; }
    std::optional<std::string> local_app_data_folder() override;
    std::string user_ui_language() override;
    std::optional<std::string> known_folder(KnownFolder folder) override;
    std::expected<void, std::string> fill_random(std::span<std::byte> out) override;
};

// Any thread: the running program's file, as /proc resolves it, or the errno of the failure.
std::expected<std::string, int> program_path();

}  // namespace kelvaro::platform::linux_backend
