#pragma once
// Assembles the application: command groups in registration order and the setup hook.
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "shell/app.hpp"

namespace kelvaro::shell {

class Builder {
public:
    // Makes the per-process invoke key from the OS random source.
    static std::expected<Builder, std::string> create(platform::Platform& platform);

    Builder& group(std::unique_ptr<Group> group);
    Builder& setup(SetupHook hook);
    // The process arguments (program path first, UTF-8) that groups may read.
    Builder& arguments(std::vector<std::string> arguments);
    [[nodiscard]] const std::string& invoke_key() const { return invoke_key_; }

    // Creates the event loop and the manifest's tray icon, then initialises the groups in
    // registration order.
    std::expected<std::unique_ptr<App>, std::string> build(manifest::AppManifest manifest) &&;

private:
    Builder(platform::Platform& platform, std::string invoke_key)
        : platform_(&platform), invoke_key_(std::move(invoke_key)) {}

    platform::Platform* platform_;
    std::string invoke_key_;
    std::vector<std::unique_ptr<Group>> groups_;
    std::vector<std::string> arguments_;
    SetupHook setup_;
};

// 20 characters: the Z85 text of 16 bytes from the OS random source.
std::expected<std::string, std::string> make_invoke_key(platform::Platform& platform);

}  // namespace kelvaro::shell
