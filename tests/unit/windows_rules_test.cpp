// The Windows backend's rules that need no Windows: command lines, window sizes under DPI (the web
// view runtime's lookup: windows_runtime_test.cpp). Run on every platform.
#include <gtest/gtest.h>

#include <tuple>

#include "platform/windows_rules/command_line.hpp"
#include "platform/windows_rules/window_geometry.hpp"

using namespace kelvaro::platform::windows_rules;

namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, SplitByTheRulesOfWindowsPrograms) {
    const struct {
        std::u16string line;
        Args args;
    } cases[] = {
        {u"", {}},
        {u"kelvaro.exe", {"kelvaro.exe"}},
        {u"kelvaro.exe kelvaro://lesson/5", {"kelvaro.exe", "kelvaro://lesson/5"}},
        {uR"("C:\Program Files\Kelvaro\kelvaro.exe" "kelvaro://a b")",
         {R"(C:\Program Files\Kelvaro\kelvaro.exe)", "kelvaro://a b"}},
        // The program name: quotes only group, backslashes are plain, even before a quote.
        {uR"(C:\a\"b c"\k.exe x)", {R"(C:\a\b c\k.exe)", "x"}},
        {uR"("C:\dir\\" x)", {R"(C:\dir\\)", "x"}},
        // Blanks: spaces and tabs, any number, leading and trailing ones included.
        {u"k.exe \t a\t\tb  ", {"k.exe", "a", "b"}},
        {u"k.exe \"\"", {"k.exe", ""}},
        {u"k.exe a\"b c\"d", {"k.exe", "ab cd"}},
        // Backslashes: doubled before a quote, literal elsewhere.
        {uR"(k.exe a\\\"b)", {"k.exe", R"(a\"b)"}},
        {uR"(k.exe a\\"b c")", {"k.exe", R"(a\b c)"}},
        {uR"(k.exe a\"b)", {"k.exe", R"(a"b)"}},
        {uR"(k.exe C:\dir\ x)", {"k.exe", R"(C:\dir\)", "x"}},
        {uR"(k.exe "C:\dir\\")", {"k.exe", R"(C:\dir\)"}},
        // Two quotes inside a quoted part: one literal quote, still quoted.
        {uR"(k.exe "a""b c")", {"k.exe", R"(a"b c)"}},
        // An unclosed quote runs to the end.
        {uR"(k.exe "a b)", {"k.exe", "a b"}},
        // Text: UTF-16 in, UTF-8 out; a lone surrogate becomes U+FFFD.
        {u"k.exe Đức 😀", {"k.exe", "Đức", "😀"}},
        {std::u16string(u"k.exe a") + char16_t(0xD800) + u"b",
         {"k.exe",
          "a\xEF\xBF\xBD"
          "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split_command_line(c.line), c.args) << std::string(c.line.begin(), c.line.end());
}

TEST(WindowGeometry, LogicalSizesScaleWithTheMonitor) {
    for (const auto& [logical, dpi, physical] :
         std::initializer_list<std::tuple<double, unsigned, int>>{{1280, 96, 1280},
                                                                  {860, 96, 860},
                                                                  {1280, 144, 1920},
                                                                  {860, 120, 1075},
                                                                  {900, 168, 1575},
                                                                  {601, 120, 751}}) {
        EXPECT_EQ(to_physical(logical, dpi), physical) << logical << " at " << dpi;
    }
}

TEST(WindowGeometry, CentredInTheWorkArea) {
    // A work area that does not start at the origin (a taskbar on the left, a second monitor).
    EXPECT_EQ(centred({0, 0, 1920, 1040}, 1296, 899), (PixelRect{312, 70, 1608, 969}));
    EXPECT_EQ(centred({-1920, 40, 0, 1080}, 1000, 600), (PixelRect{-1460, 260, -460, 860}));
    // Larger than the work area: the top left corner stays on the screen.
    EXPECT_EQ(centred({0, 0, 1024, 728}, 1296, 899), (PixelRect{0, 0, 1296, 899}));
}

}  // namespace
