#pragma once
// The Linux backend: GTK 3 on X11.
#include <atomic>

#include "platform/platform.hpp"

namespace kelvaro::platform::linux_backend {

class LinuxPlatform final : public Platform {
public:
    std::expected<void, std::string> init_event_loop() override;
    void run(Task on_ready) override;
    void quit() override;
    void post(Task task) override;
    bool is_running() const override { return running_; }
    std::expected<std::unique_ptr<Window>, std::string> create_window(const WindowOptions& options,
                                                                      WindowEventHandler on_event) override;
    std::expected<void, std::string> fill_random(std::span<std::byte> out) override;

private:
    std::atomic<bool> running_{false};
    std::atomic<bool> quitting_{false};
};

}  // namespace kelvaro::platform::linux_backend
