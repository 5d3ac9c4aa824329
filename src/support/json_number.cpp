/*
 * Checks JSON numbers before they become C++ ones. Integers are widened to 128 bits so that signed
 * and unsigned 64-bit values compare in one type, and refusals are worded here; screen coordinates
 * build on the finite check.
 */
#include "support/json_number.hpp"

#include <algorithm>
#include <cmath>

#include "support/json_reader.hpp"

namespace kelvaro::support {
namespace detail {
namespace {

std::string decimal(Wide n) {
    // Bounds come from 64-bit types, so one of these holds each of them.
    if (n < 0) return std::to_string(static_cast<std::int64_t>(n));
    return std::to_string(static_cast<std::uint64_t>(n));
}

}  // namespace

std::optional<Wide> whole_number(const nlohmann::json& v) {
    // Must come first: is_number_integer() is also true for unsigned values, and 2^64-1 read as
    // signed would turn into -1.
    if (v.is_number_unsigned()) return Wide(v.get<std::uint64_t>());
    if (v.is_number_integer()) return Wide(v.get<std::int64_t>());
    if (!v.is_number_float()) return std::nullopt;
    const double d = v.get<double>();
    // A whole double in [-2^63, 2^64) converts exactly; NaN fails the first test.
    if (!(d >= -0x1p63 && d < 0x1p64) || d != std::trunc(d)) return std::nullopt;
    return static_cast<Wide>(d);
}

std::string integer_refusal(const nlohmann::json& v, std::string_view type, Wide min, Wide max) {
    if (!v.is_number()) return type_mismatch(v, type);
    return "invalid value: " + describe_json(v) + ", expected an integer from " + decimal(min) + " to " + decimal(max);
}

}  // namespace detail

std::expected<double, std::string> read_finite(const nlohmann::json& v) {
    if (!v.is_number()) return std::unexpected(type_mismatch(v, "f64"));
    // Integers pass too; beyond 2^53 they may be rounded to a nearby double.
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::unexpected("invalid value: " + describe_json(v) + ", expected a finite number");
    return d;
}

std::expected<int, std::string> read_screen_coordinate(const nlohmann::json& v) {
    auto d = read_finite(v);
    if (!d) return std::unexpected(std::move(d.error()));
    constexpr double limit = max_screen_coordinate;
    // Clamping precedes the cast because converting 1e300 to int is undefined; it gives 16777216
    // instead. floor takes -0.5 to -1, where a bare cast would give 0.
    return static_cast<int>(std::floor(std::clamp(*d, -limit, limit)));
}

}  // namespace kelvaro::support
