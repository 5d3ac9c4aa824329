#pragma once
// The monitors and the mouse pointer, as the OS reports them now. Main thread only.
#include <expected>
#include <string>
#include <vector>

#include "platform/geometry.hpp"

namespace kelvaro::platform {

class Screens {
public:
    virtual ~Screens() = default;
    // The monitors in the OS's order, with the primary one marked; empty when the OS reports none.
    virtual std::vector<Monitor> monitors() = 0;
    // The mouse pointer's position on the screen.
    virtual std::expected<Point, std::string> cursor_position() = 0;
};

}  // namespace kelvaro::platform
