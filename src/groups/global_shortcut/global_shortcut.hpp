#pragma once
// The global-shortcut group: system-wide keyboard shortcuts claimed by the page. The page
// registers shortcut texts with a channel; each press of one brings a "Pressed" message on that
// channel and, once its key is let go, a "Released" one.
#include <memory>
#include <string>
#include <vector>

#include "shell/group.hpp"

namespace kelvaro::groups::global_shortcut {

struct State;  // global_shortcut.cpp

class GlobalShortcut final : public shell::Group {
public:
    // `shortcuts`: registered by the host itself at initialisation, with nobody to tell of their
    // presses (this program passes none).
    explicit GlobalShortcut(std::vector<std::string> shortcuts = {});
    // Main thread: releases the hot keys, stops watching held keys and drops the page channels.
    ~GlobalShortcut() override;
    [[nodiscard]] std::string_view name() const override { return "global-shortcut"; }
    std::expected<void, std::string> initialize(shell::GroupContext& context) override;
    [[nodiscard]] const std::vector<std::string>& host_shortcuts() const { return host_shortcuts_; }

private:
    std::vector<std::string> host_shortcuts_;
    std::shared_ptr<State> state_;
};

}  // namespace kelvaro::groups::global_shortcut
