// Numbers from a page as the program's integers: accepted, refused with the accepted range, or
// clamped, for each kind the reader knows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/json_number.hpp"

using namespace kelvaro;
using nlohmann::json;

namespace {

// The value read, in decimal, or the refusal's text.
template <typename T>
std::string outcome(const std::expected<T, std::string>& read) {
    if (!read) return read.error();
    // Printed through JSON so that a double keeps its shortest form, such as 3.0 or 1e+300, where
    // to_string would give six decimals. In the other branch the unary plus widens a one-byte
    // integer before it is printed.
    if constexpr (std::is_floating_point_v<T>) return json(*read).dump();
    else return std::to_string(+*read);
}

// Each number is read five ways. The three integer readers take a whole value in range and refuse
// the rest; the coordinate reader rounds down and clamps; the last keeps the double and refuses
// only what is not finite or not a number.
TEST(JsonNumbers, CountedValuesAreWholeAndInRangeAndCoordinatesAreClamped) {
    // JSON text cannot spell these, so they are put into the value directly as doubles.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // The ends of the refusals. Integer readers name their type's full range even for NaN, while
    // the coordinate and double readers ask only for a finite number.
    const std::string u32 = ", expected an integer from 0 to 4294967295",
                      i32 = ", expected an integer from -2147483648 to 2147483647",
                      u64 = ", expected an integer from 0 to 18446744073709551615",
                      finite = ", expected a finite number";
    // Builds a whole refusal: "integer `-1`" with the u32 ending gives "invalid value: integer
    // `-1`, expected an integer from 0 to 4294967295".
    const auto value = [](const std::string& described, const std::string& range) {
        return "invalid value: " + described + range;
    };
    struct Case {
        json number;
        std::string as_u32, as_i32, as_u64, as_coordinate, as_double;
    };
    // A whole floating point number counts as an integer, so 3.0 reads as 3 and 1e2 as 100. The
    // text -0 parses as the integer 0 and loses its sign, while the double -0.0 keeps it in the
    // last column. Refusals say which form the page sent: 2^53 appears once as an integer and once
    // as floating point, with different texts. Strings, null, booleans and arrays are refused by
    // type, so "1" is not converted.
    for (const auto& c : std::vector<Case>{
             {0, "0", "0", "0", "0", "0.0"},
             {json::parse("-0"), "0", "0", "0", "0", "0.0"},
             {-0.0, "0", "0", "0", "0", "-0.0"},
             {3.0, "3", "3", "3", "3", "3.0"},
             {json::parse("1e2"), "100", "100", "100", "100", "100.0"},
             {1.5, value("floating point `1.5`", u32), value("floating point `1.5`", i32),
              value("floating point `1.5`", u64), "1", "1.5"},
             {-1.5, value("floating point `-1.5`", u32), value("floating point `-1.5`", i32),
              value("floating point `-1.5`", u64), "-2", "-1.5"},
             {-1, value("integer `-1`", u32), "-1", value("integer `-1`", u64), "-1", "-1.0"},
             {2147483647, "2147483647", "2147483647", "2147483647", "16777216", "2147483647.0"},
             {2147483648u, "2147483648", value("integer `2147483648`", i32), "2147483648", "16777216", "2147483648.0"},
             {-2147483648LL, value("integer `-2147483648`", u32), "-2147483648", value("integer `-2147483648`", u64),
              "-16777216", "-2147483648.0"},
             {-2147483649LL, value("integer `-2147483649`", u32), value("integer `-2147483649`", i32),
              value("integer `-2147483649`", u64), "-16777216", "-2147483649.0"},
             {4294967296u, value("integer `4294967296`", u32), value("integer `4294967296`", i32), "4294967296",
              "16777216", "4294967296.0"},
             {9007199254740992u, value("integer `9007199254740992`", u32), value("integer `9007199254740992`", i32),
              "9007199254740992", "16777216", "9.007199254740992e+15"},
             {9007199254740992.0, value("floating point `9.007199254740992e+15`", u32),
              value("floating point `9.007199254740992e+15`", i32), "9007199254740992", "16777216",
              "9.007199254740992e+15"},
             {18446744073709551615u, value("integer `18446744073709551615`", u32),
              value("integer `18446744073709551615`", i32), "18446744073709551615", "16777216",
              "1.8446744073709552e+19"},
             // 2^64 is the first double past u64; 2^63 fits it but not i64.
             {18446744073709551616.0, value("floating point `1.8446744073709552e+19`", u32),
              value("floating point `1.8446744073709552e+19`", i32),
              value("floating point `1.8446744073709552e+19`", u64), "16777216", "1.8446744073709552e+19"},
             {9223372036854775808.0, value("floating point `9.223372036854776e+18`", u32),
              value("floating point `9.223372036854776e+18`", i32), "9223372036854775808", "16777216",
              "9.223372036854776e+18"},
             {1e300, value("floating point `1e+300`", u32), value("floating point `1e+300`", i32),
              value("floating point `1e+300`", u64), "16777216", "1e+300"},
             {-1e300, value("floating point `-1e+300`", u32), value("floating point `-1e+300`", i32),
              value("floating point `-1e+300`", u64), "-16777216", "-1e+300"},
             {16777216.9, value("floating point `16777216.9`", u32), value("floating point `16777216.9`", i32),
              value("floating point `16777216.9`", u64), "16777216", "16777216.9"},
             {nan, value("floating point `NaN`", u32), value("floating point `NaN`", i32),
              value("floating point `NaN`", u64), value("floating point `NaN`", finite),
              value("floating point `NaN`", finite)},
             {inf, value("floating point `inf`", u32), value("floating point `inf`", i32),
              value("floating point `inf`", u64), value("floating point `inf`", finite),
              value("floating point `inf`", finite)},
             {-inf, value("floating point `-inf`", u32), value("floating point `-inf`", i32),
              value("floating point `-inf`", u64), value("floating point `-inf`", finite),
              value("floating point `-inf`", finite)},
             {"1", "invalid type: string \"1\", expected u32", "invalid type: string \"1\", expected i32",
              "invalid type: string \"1\", expected u64", "invalid type: string \"1\", expected f64",
              "invalid type: string \"1\", expected f64"},
             {nullptr, "invalid type: null, expected u32", "invalid type: null, expected i32",
              "invalid type: null, expected u64", "invalid type: null, expected f64",
              "invalid type: null, expected f64"},
             {true, "invalid type: boolean `true`, expected u32", "invalid type: boolean `true`, expected i32",
              "invalid type: boolean `true`, expected u64", "invalid type: boolean `true`, expected f64",
              "invalid type: boolean `true`, expected f64"},
             {json::array({1}), "invalid type: sequence, expected u32", "invalid type: sequence, expected i32",
              "invalid type: sequence, expected u64", "invalid type: sequence, expected f64",
              "invalid type: sequence, expected f64"},
         }) {
        // Only labels a failure; NaN and the infinities are dumped as null, so those three rows
        // look alike here.
        const auto shown = c.number.dump();
        EXPECT_EQ(outcome(support::read_integer<std::uint32_t>(c.number)), c.as_u32) << shown;
        EXPECT_EQ(outcome(support::read_integer<std::int32_t>(c.number)), c.as_i32) << shown;
        // The largest u64 is accepted as an integer, but as a double it rounds up to 2^64, one
        // past the range. The check must therefore not compare after converting to double, or 2^64
        // would slip in.
        EXPECT_EQ(outcome(support::read_integer<std::uint64_t>(c.number)), c.as_u64) << shown;
        // Rounds down, not toward zero: 1.5 gives 1 and -1.5 gives -2. The limits are 16777216
        // either way, so 1e300 is clamped, but infinity is refused rather than clamped.
        EXPECT_EQ(outcome(support::read_screen_coordinate(c.number)), c.as_coordinate) << shown;
        // Integers are accepted and become the nearest double: 18446744073709551615 reads as
        // 1.8446744073709552e+19.
        EXPECT_EQ(outcome(support::read_finite(c.number)), c.as_double) << shown;
    }
}

// Explicit bounds replace the type's own, both in the check and in the message, so a caller's
// limit is what the page gets told.
TEST(JsonNumbers, ANarrowerRangeIsTheOneNamed) {
    struct Case {
        json number;
        std::string read;
    };
    // Both bounds are inclusive: 1 and 16.0 pass, and 0 and 17 are the nearest integers refused.
    for (const auto& c : std::vector<Case>{
             {1, "1"},
             {16.0, "16"},
             {0, "invalid value: integer `0`, expected an integer from 1 to 16"},
             {17, "invalid value: integer `17`, expected an integer from 1 to 16"},
             {-1e300, "invalid value: floating point `-1e+300`, expected an integer from 1 to 16"},
         }) {
        EXPECT_EQ(outcome(support::read_integer<std::uint8_t>(c.number, 1, 16)), c.read) << c.number;
    }
    // Without bounds the type's own range applies. 256 is one past it and must be refused, not
    // wrapped to 0.
    EXPECT_EQ(outcome(support::read_integer<std::uint8_t>(json(256))),
              "invalid value: integer `256`, expected an integer from 0 to 255");
    // -2^63 is exactly representable as a double and is the smallest int64_t, so the lower bound
    // itself has to be accepted.
    EXPECT_EQ(outcome(support::read_integer<std::int64_t>(json(-9223372036854775808.0))), "-9223372036854775808");
}

}  // namespace
