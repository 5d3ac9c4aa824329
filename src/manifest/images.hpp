#pragma once
// The compiled-in images, generated at build time from icons/256x256.png and icons/32x32@2x.png.
#include "support/rgba_image.hpp"

namespace kelvaro::manifest {

extern const support::RgbaImage default_window_icon;  // 256 x 256
// 64 x 64: the tray icon's image at twice its usual size, so that it is drawn sharp on a display
// scaled 2x (and from more than enough pixels at 1x).
extern const support::RgbaImage tray_image;

}  // namespace kelvaro::manifest
