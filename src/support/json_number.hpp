#pragma once
// Numbers from outside (a page's JSON) as the numbers the program works with. To a page every
// number is a double; each one that becomes an integer is checked here before it is converted, and
// nowhere else. Pure; any thread.
//
// By kind:
// - Counted values (resource and callback ids, indices, counts, image sizes, bytes):
//   read_integer. A whole number within the target type's range, or within a narrower [min, max]
//   the caller gives. Anything else is refused, never rounded or cut short: 1.5, 2^32 for a u32,
//   -1 for an index. A whole number written as a fraction (3.0, 1e2) is that number.
// - Screen coordinates (a point on the desktop or in a window's client area, physical pixels):
//   read_screen_coordinate. Any finite number, clamped to ±max_screen_coordinate and taken down
//   to the pixel it falls in. A point that far out is off every screen either way, and the window
//   system treats it so: a pop-up menu is moved onto the screen, a point on no monitor has none.
// - Plain numbers that stay doubles: read_finite.
// Every kind refuses what is not a number, NaN and the infinities (a value built in C++ may hold
// them; parsed JSON cannot).
#include <concepts>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace kelvaro::support {

// 2^24: a thousand times the width of any desktop. Sums of a few coordinates and window sizes stay
// far inside an int, and a double holds every value exactly.
inline constexpr int max_screen_coordinate = 1 << 24;

namespace detail {

using Wide = __int128;

// The integer a JSON number is, when it is a whole number that fits 64 bits, signed or unsigned.
// None for a fraction, NaN, an infinity, a larger number or a value that is not a number.
std::optional<Wide> whole_number(const nlohmann::json& v);
// "invalid type: string \"1\", expected u32" for a value that is not a number;
// "invalid value: floating point `1.5`, expected an integer from 0 to 4294967295" for a number.
std::string integer_refusal(const nlohmann::json& v, std::string_view type, Wide min, Wide max);

template <std::integral T>
std::string integer_type_name() {
    return (std::is_signed_v<T> ? "i" : "u") + std::to_string(sizeof(T) * 8);
}

}  // namespace detail

// A counted value of type T within [min, max] (by default T's whole range); the error text names
// the accepted range. The caller names the argument.
template <std::integral T>
std::expected<T, std::string> read_integer(const nlohmann::json& v, T min = std::numeric_limits<T>::min(),
                                           T max = std::numeric_limits<T>::max()) {
    static_assert(!std::is_same_v<T, bool>, "a boolean is not read as a number");
    if (auto whole = detail::whole_number(v); whole && *whole >= min && *whole <= max) return static_cast<T>(*whole);
    return std::unexpected(detail::integer_refusal(v, detail::integer_type_name<T>(), min, max));
}

// A finite number: "invalid type: ..., expected f64" for what is not a number,
// "invalid value: floating point `NaN`, expected a finite number" for NaN and the infinities.
std::expected<double, std::string> read_finite(const nlohmann::json& v);

// A screen coordinate: finite, clamped to ±max_screen_coordinate, rounded down to its pixel.
std::expected<int, std::string> read_screen_coordinate(const nlohmann::json& v);

}  // namespace kelvaro::support
