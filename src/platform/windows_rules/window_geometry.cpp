/*
 * Plain arithmetic for placing windows, without state or system calls.
 */
#include "platform/windows_rules/window_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace kelvaro::platform::windows_rules {

// Computed in floating point, with halves rounded away from zero: 1 unit at 144 dpi is 1.5 and
// becomes 2 pixels.
int to_physical(double logical, unsigned dpi) { return int(std::lround(logical * dpi / base_dpi)); }

// A width of 800 in a work area from 1920 to 3840 gives left = 1920 + 560 = 2480.
PixelRect centred(const PixelRect& work, int width, int height) {
    const int left = work.left + std::max(0, (work.width() - width) / 2);
    const int top = work.top + std::max(0, (work.height() - height) / 2);
    return {left, top, left + width, top + height};
}

}  // namespace kelvaro::platform::windows_rules
