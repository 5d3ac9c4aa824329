#pragma once
// Which monitor a point or a window is on, and a monitor as the page reads it. Pure; any thread.
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/geometry.hpp"

namespace kelvaro::groups::window {

// The monitor whose bounds hold the point (right and bottom edges excluded).
std::optional<platform::Monitor> monitor_at(const std::vector<platform::Monitor>& monitors, double x, double y);
// The monitor that shows the largest part of `area`; none when no monitor shows any of it.
std::optional<platform::Monitor> monitor_of(const std::vector<platform::Monitor>& monitors,
                                            const platform::Bounds& area);
std::optional<platform::Monitor> primary_monitor(const std::vector<platform::Monitor>& monitors);
// {name, size, position, workArea: {position, size}, scaleFactor}, or null.
nlohmann::json monitor_json(const std::optional<platform::Monitor>& monitor);

}  // namespace kelvaro::groups::window
