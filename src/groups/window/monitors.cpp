/*
 * Picks a monitor out of a list by point, by largest overlap or by its primary flag, and turns the
 * result into JSON. The searches return a copy, or none when nothing matches, and monitor_json
 * writes none as null, so a caller can chain the two without a test. Nothing is kept between
 * calls.
 */
#include "groups/window/monitors.hpp"

#include <algorithm>
#include <cstdint>

#include "shell/group_support.hpp"

namespace kelvaro::groups::window {

using platform::Monitor;
using shell::to_json;

// The first match in list order wins. The far edges are added in double, which avoids int
// overflow. With one monitor at 0 and 1920 wide, x = 1919.5 is inside and x = 1920 is not.
std::optional<Monitor> monitor_at(const std::vector<Monitor>& monitors, double x, double y) {
    for (const auto& m : monitors) {
        const auto& b = m.bounds;
        if (x >= b.position.x && x < double(b.position.x) + b.size.width && y >= b.position.y &&
            y < double(b.position.y) + b.size.height)
            return m;
    }
    return std::nullopt;
}

std::optional<Monitor> monitor_of(const std::vector<Monitor>& monitors, const platform::Bounds& area) {
    // In 64 bits: coordinates and sizes near the int limits must not overflow.
    auto overlap = [](std::int64_t a, std::int64_t a_len, std::int64_t b, std::int64_t b_len) {
        // Spans that do not meet give a negative length, cut to 0 here. Otherwise two negative
        // lengths would multiply into a positive area.
        return std::max<std::int64_t>(0, std::min(a + a_len, b + b_len) - std::max(a, b));
    };
    std::optional<Monitor> best;
    std::int64_t best_area = 0;
    for (const auto& m : monitors) {
        const auto& b = m.bounds;
        const std::int64_t shown = overlap(area.position.x, area.size.width, b.position.x, b.size.width) *
                                   overlap(area.position.y, area.size.height, b.position.y, b.size.height);
        // Strictly greater, so a tie keeps the earlier monitor and an area of 0 is never chosen. A
        // window at x = 1800, 400 wide, over monitors at 0 and 1920, each 1920 wide, shows 120 and
        // 280 columns: the second wins.
        if (shown > best_area) best = m, best_area = shown;
    }
    return best;
}

std::optional<Monitor> primary_monitor(const std::vector<Monitor>& monitors) {
    // The first monitor flagged primary, if there is one.
    auto it = std::ranges::find_if(monitors, &Monitor::primary);
    if (it == monitors.end()) return std::nullopt;
    return *it;
}

nlohmann::json monitor_json(const std::optional<Monitor>& m) {
    if (!m) return nullptr;
    nlohmann::json j;
    // A monitor without a name keeps the member, as null.
    j["name"] = m->name ? nlohmann::json(*m->name) : nlohmann::json(nullptr);
    j["size"] = to_json(m->bounds.size);
    j["position"] = to_json(m->bounds.position);
    j["workArea"] = {{"position", to_json(m->work_area.position)}, {"size", to_json(m->work_area.size)}};
    j["scaleFactor"] = m->scale_factor;
    return j;
}

}  // namespace kelvaro::groups::window
