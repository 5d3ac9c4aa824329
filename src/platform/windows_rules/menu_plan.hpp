#pragma once
// What a Win32 menu is made of, worked out from menu entries without calling Windows: the text each
// entry shows (its accelerator after a tab), the command number a choice reports, and the pixels
// of icons. Safe from any thread.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/tray.hpp"

namespace kelvaro::platform::windows_rules {

// Menu command numbers travel in 16 bits (WM_COMMAND's low word) and 0 means "nothing chosen".
inline constexpr std::size_t max_menu_commands = 0xFFFF;

enum class MenuPlanKind { Command, Check, Separator, Submenu };

struct MenuPlanItem {
    MenuPlanKind kind = MenuPlanKind::Command;
    unsigned command = 0;  // Command and Check: 1.., distinct in one plan
    std::string label;     // UTF-8: the text, then a tab and the accelerator's text if it has one
    bool enabled = true;
    bool checked = false;
    const IconImage* icon = nullptr;  // Icon entries: points into the entries the plan was made from
    std::vector<MenuPlanItem> children;
};

struct MenuPlan {
    std::vector<MenuPlanItem> items;
    std::vector<std::string> ids;  // ids[command - 1]: the entry a command number stands for
    std::vector<bool> checks;      // checks[command - 1]: whether that entry is a Check entry
    // The entry id of `command`, or nothing for a number this plan did not give out.
    [[nodiscard]] const std::string* id_of(unsigned command) const {
        return command >= 1 && command <= ids.size() ? &ids[command - 1] : nullptr;
    }
    [[nodiscard]] bool is_check(unsigned command) const {
        return command >= 1 && command <= checks.size() && checks[command - 1];
    }
};

// Fails for an icon whose bytes do not fit its size, an accelerator key it does not know, or more
// entries than command numbers. The plan points into `entries`: keep them alive with it.
[[nodiscard]] std::expected<MenuPlan, std::string> plan_menu(const std::vector<MenuItemOptions>& entries);

// The text Windows programs show for a key combination ("Ctrl+Shift+F5"), or nothing for a key
// name menus do not know.
[[nodiscard]] std::optional<std::string> accelerator_text(const MenuAccelerator& accelerator);

// An entry's text as a menu shows it literally: "&" would mark a mnemonic and a tab would start
// the accelerator column.
[[nodiscard]] std::string literal_menu_text(const std::string& text);

// `image` scaled to `width` x `height` (each output pixel the alpha-weighted mean of the source
// pixels it covers) as 32-bit BGRA rows top to bottom, the colours multiplied by alpha when
// `premultiply` (menu bitmaps) or straight (icons). `image` must fit its size.
[[nodiscard]] std::vector<std::uint8_t> bgra_pixels(const IconImage& image, std::uint32_t width, std::uint32_t height,
                                                    bool premultiply);

}  // namespace kelvaro::platform::windows_rules
