#pragma once
// Window sizes under per-monitor DPI: logical units (96 per inch) to the physical pixels of a
// monitor, and the centred place of a window. Kept apart from the Win32 backend so that every
// platform can test the arithmetic. Safe from any thread.
namespace kelvaro::platform::windows_rules {

inline constexpr unsigned base_dpi = 96;

// `logical` units on a monitor of `dpi` dots per inch, rounded to the nearest pixel.
[[nodiscard]] int to_physical(double logical, unsigned dpi);

struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Where a window of `outer_width` x `outer_height` goes to sit centred in `work_area`; a window
// larger than the work area keeps its top left corner inside it.
[[nodiscard]] PixelRect centred(const PixelRect& work_area, int outer_width, int outer_height);

}  // namespace kelvaro::platform::windows_rules
