/*
 * Computes menu plans and icon pixels without touching the system. `plan_menu` runs a `Planner`
 * depth first over the entries, so submenus at every depth share one run of command numbers;
 * labels come from `literal_menu_text` and `accelerator_text`. The first error ends the whole walk
 * and no partial plan is returned. `bgra_pixels` stands apart from this and resizes an icon by
 * averaging blocks of source pixels.
 */
#include "platform/windows_rules/menu_plan.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace kelvaro::platform::windows_rules {
namespace {

// Matching is exact and case-sensitive: "Escape" gives "Esc" and "A" stays "A", but "a" is
// unknown.
std::optional<std::string> key_text(const std::string& key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> named{{{"Space", "Space"},
                                                                                          {"Enter", "Enter"},
                                                                                          {"Tab", "Tab"},
                                                                                          {"Escape", "Esc"},
                                                                                          {"Backspace", "Backspace"},
                                                                                          {"Delete", "Del"},
                                                                                          {"Insert", "Ins"},
                                                                                          {"Home", "Home"},
                                                                                          {"End", "End"},
                                                                                          {"PageUp", "PgUp"},
                                                                                          {"PageDown", "PgDn"},
                                                                                          {"Up", "Up"},
                                                                                          {"Down", "Down"},
                                                                                          {"Left", "Left"},
                                                                                          {"Right", "Right"},
                                                                                          {"Plus", "+"},
                                                                                          {"Minus", "-"}}};
    for (const auto& [name, text] : named)
        if (key == name) return std::string(text);
    if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9'))) return key;
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' && key[1] >= '1' && key[1] <= '9') {
        // Accepts F1 to F24. "F12" gives 1 * 10 + 2 = 12; "F25" is out of range, and a non-digit
        // at the end, as in "F1x", gives 0 and is refused too. "F05" has already failed on its
        // leading zero.
        const int n = key.size() == 2                  ? key[1] - '0'
                      : key[2] >= '0' && key[2] <= '9' ? (key[1] - '0') * 10 + key[2] - '0'
                                                       : 0;
        if (n >= 1 && n <= 24) return key;
    }
    return std::nullopt;
}

// Holds the state that the recursive `items` calls share: `ids` and `checks` grow across all
// levels, while each call returns its own level's items.
struct Planner {
    MenuPlan plan;

    std::expected<std::vector<MenuPlanItem>, std::string> items(const std::vector<MenuItemOptions>& entries) {
        std::vector<MenuPlanItem> out;
        out.reserve(entries.size());
        for (const auto& e : entries) {
            MenuPlanItem item;
            item.enabled = e.enabled;
            // A separator leaves early, so it has no label and uses up no command number.
            if (e.kind == MenuItemKind::Separator) {
                item.kind = MenuPlanKind::Separator;
                out.push_back(std::move(item));
                continue;
            }
            // The text is made literal before the accelerator is added, so the tab below is the
            // only one in the label.
            item.label = literal_menu_text(e.text);
            if (e.accelerator) {
                auto text = accelerator_text(*e.accelerator);
                if (!text)
                    return std::unexpected("the key `" + e.accelerator->key + "` of menu item `" + e.id +
                                           "` is unknown");
                item.label += '\t' + *text;
            }
            if (e.icon) {
                // The icon is checked whatever the entry's kind, but only an Icon entry carries it
                // into the plan. The pointer refers to the caller's entry, not to a copy.
                if (icon_image_error(*e.icon))
                    return std::unexpected("the icon of menu item `" + e.id + "` does not fit its size");
                if (e.kind == MenuItemKind::Icon) item.icon = &*e.icon;
            }
            if (e.kind == MenuItemKind::Submenu) {
                item.kind = MenuPlanKind::Submenu;
                // A submenu's entries are numbered before its later siblings: for A, a submenu of
                // B and C, then D, the numbers are 1, 2, 3 and 4. The submenu itself keeps command
                // 0.
                auto children = items(e.children);
                if (!children) return std::unexpected(std::move(children.error()));
                item.children = std::move(*children);
            } else {
                // Tested before adding, so the highest number given out is 65535, the last that
                // fits in 16 bits.
                if (plan.ids.size() == max_menu_commands)
                    return std::unexpected("the menu has more than " + std::to_string(max_menu_commands) + " entries");
                item.kind = e.kind == MenuItemKind::Check ? MenuPlanKind::Check : MenuPlanKind::Command;
                item.checked = e.kind == MenuItemKind::Check && e.checked;
                plan.ids.push_back(e.id);
                // Added in step with `ids`, since both are looked up by command - 1.
                plan.checks.push_back(item.kind == MenuPlanKind::Check);
                // Read after the entry was added, so numbering starts at 1 and 0 stays free.
                item.command = unsigned(plan.ids.size());
            }
            out.push_back(std::move(item));
        }
        return out;
    }
};

}  // namespace

// Modifiers appear in this fixed order. An unknown key gives nothing at all, not the modifiers
// alone.
std::optional<std::string> accelerator_text(const MenuAccelerator& a) {
    auto key = key_text(a.key);
    if (!key) return std::nullopt;
    std::string text;
    if (a.control) text += "Ctrl+";
    if (a.alt) text += "Alt+";
    if (a.shift) text += "Shift+";
    if (a.super) text += "Win+";
    return text + *key;
}

std::string literal_menu_text(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // "Save & exit" becomes "Save && exit", which a menu draws with a single ampersand.
        if (c == '&') out += "&&";
        else if (c == '\t') out += ' ';
        else out += c;
    }
    return out;
}

std::expected<MenuPlan, std::string> plan_menu(const std::vector<MenuItemOptions>& entries) {
    Planner planner;
    auto items = planner.items(entries);
    if (!items) return std::unexpected(std::move(items.error()));
    planner.plan.items = std::move(*items);
    // The icon pointers survive this move, as they point into `entries` and not into the plan.
    return std::move(planner.plan);
}

std::vector<std::uint8_t> bgra_pixels(const IconImage& image, std::uint32_t width, std::uint32_t height,
                                      bool premultiply) {
    // Widened before multiplying, so the size is not computed in 32 bits. The bytes start at zero,
    // which fully transparent pixels rely on below, and a zero width or height gives an empty
    // result.
    std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        // The source rows and columns this pixel covers (at least one of each).
        const std::uint32_t y0 = std::uint32_t(std::uint64_t{y} * image.height / height);
        // Shrinking 5 rows to 2 makes the ranges 0 to 1 and 2 to 4, without gap or overlap.
        // Enlarging 2 rows to 4 would leave some ranges empty; the lower bound of y0 + 1 makes
        // them repeat a source row instead.
        const std::uint32_t y1 = std::max(y0 + 1, std::uint32_t(std::uint64_t{y + 1} * image.height / height));
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t x0 = std::uint32_t(std::uint64_t{x} * image.width / width);
            const std::uint32_t x1 = std::max(x0 + 1, std::uint32_t(std::uint64_t{x + 1} * image.width / width));
            std::uint64_t r = 0, g = 0, b = 0, a = 0, n = 0;
            for (std::uint32_t sy = y0; sy < y1; ++sy)
                for (std::uint32_t sx = x0; sx < x1; ++sx) {
                    const unsigned char* p = &image.rgba()[(std::size_t{sy} * image.width + sx) * 4];
                    // Weighting by alpha keeps the hidden colour of transparent pixels from
                    // tinting the edges.
                    r += std::uint64_t{p[0]} * p[3], g += std::uint64_t{p[1]} * p[3], b += std::uint64_t{p[2]} * p[3];
                    a += p[3], ++n;
                }
            std::uint8_t* q = &out[(std::size_t{y} * width + x) * 4];
            // r, g, b are sums of colour x alpha: divided by the pixel count they are premultiplied,
            // by the alpha sum they are straight.
            const std::uint64_t divisor = premultiply ? n * 255 : a;
            // Zero only for straight colours when all the covered pixels are transparent; the
            // colour bytes then stay 0.
            if (divisor != 0) {
                // Adding half the divisor rounds to nearest. For one opaque red pixel and one
                // transparent one, r is 65025, a is 255 and n is 2: premultiplied red is (65025 +
                // 255) / 510 = 128, straight red (65025 + 127) / 255 = 255.
                q[0] = std::uint8_t((b + divisor / 2) / divisor);
                q[1] = std::uint8_t((g + divisor / 2) / divisor);
                q[2] = std::uint8_t((r + divisor / 2) / divisor);
            }
            // The plain mean over all covered pixels, 128 in that example. n is at least 1,
            // because each range holds at least one row and one column.
            q[3] = std::uint8_t((a + n / 2) / n);
        }
    }
    return out;
}

}  // namespace kelvaro::platform::windows_rules
