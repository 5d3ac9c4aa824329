#pragma once
// The compiled-in images, generated at build time from icons/256x256.png and icons/32x32.png.
#include "support/rgba_image.hpp"

namespace kelvaro::manifest {

extern const support::RgbaImage default_window_icon;  // 256 x 256
extern const support::RgbaImage tray_image;           // 32 x 32

}  // namespace kelvaro::manifest
