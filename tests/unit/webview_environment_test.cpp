/*
 * Checks what is prepared before a web view is made: the browser argument text, the notice for an
 * absent runtime, the language tag, the user data folder and the address of the entry page. Most
 * tests pass in plain values and compare the resulting text. The folder tests touch the disk, so
 * they share a fixture that gives each one a folder of its own. Functions that can fail return
 * either a value or an error text, and the tests check which one they have before reading it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "portable.hpp"
#include "support/path.hpp"
#include "webview/environment.hpp"

using namespace kelvaro;
using kelvaro::manifest::WindowEntry;

namespace {

// The arguments of the entry itself replace the composed text entirely: with "--lang=vi" neither
// the base flags nor the autoplay flag remain, although autoplay is on. Otherwise the order is
// base, autoplay, proxy.
TEST(BrowserArguments, ComposedFromTheEntry) {
    struct Case {
        std::optional<std::string> proxy, extra;
        bool autoplay;
        std::string expected;
    };
    const std::string base = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
    // The proxy is written again from its parts and not copied. A trailing slash goes away, and an
    // http proxy without a port gets ":80" written out.
    for (const auto& c : std::initializer_list<Case>{
             {{}, {}, true, base + " --autoplay-policy=no-user-gesture-required"},
             {{}, {}, false, base},
             {"http://proxy.local:3128",
              {},
              true,
              base + " --autoplay-policy=no-user-gesture-required --proxy-server=http://proxy.local:3128"},
             {"socks5://10.0.0.1:1080/", {}, false, base + " --proxy-server=socks5://10.0.0.1:1080"},
             {"http://proxy.local", {}, false, base + " --proxy-server=http://proxy.local:80"},
             {{}, "--lang=vi", true, "--lang=vi"},
         }) {
        WindowEntry e;
        e.proxy_url = c.proxy;
        e.additional_browser_args = c.extra;
        auto args = webview::browser_arguments(e, c.autoplay);
        ASSERT_TRUE(args) << args.error();
        EXPECT_EQ(args->text, c.expected);
    }
}

TEST(BrowserArguments, ProxyOfAnotherSchemeIsRefused) {
    // A socks5 address must name its port, unlike an http one, which falls back to 80. Another
    // scheme, text that is no address and an absent host all give the same error.
    for (const char* proxy :
         {"https://proxy.local:443", "ftp://x:21", "not a url", "socks5://host-without-port", "http://"}) {
        WindowEntry e;
        e.proxy_url = proxy;
        auto args = webview::browser_arguments(e);
        ASSERT_FALSE(args) << proxy;
        EXPECT_EQ(args.error(), "Invalid proxy url");
    }
}

TEST(MissingRuntimeNotice, TitleAndContent) {
    auto n = webview::missing_runtime_notice();
    EXPECT_EQ(n.title, "Error");
    // The content is compared whole, with its blank lines and final line break, so any change of
    // wording shows up here.
    EXPECT_EQ(webview::notice_content(n),
              "Could not find the WebView2 Runtime.\n\nMake sure it is installed or download it from "
              "https://developer.microsoft.com/microsoft-edge/webview2/\n\nYou may have it installed on another user "
              "account, but it is not available for this one.\n");
    EXPECT_EQ(webview::missing_runtime_error, "Could not find the webview runtime, make sure it is installed");
}

// The encoding after "." and the variant after "@" are dropped, and "_" becomes "-". The neutral
// locales C and POSIX name no language, so they give en-US, as does an empty name, and "C.UTF-8"
// counts as C.
TEST(Language, OsNamesBecomeLanguageTags) {
    for (auto [os, tag] : std::initializer_list<std::pair<const char*, const char*>>{{"vi_VN.UTF-8", "vi-VN"},
                                                                                     {"vi_VN", "vi-VN"},
                                                                                     {"de_DE@euro", "de-DE"},
                                                                                     {"vi-VN", "vi-VN"},
                                                                                     {"vi", "vi"},
                                                                                     {"C", "en-US"},
                                                                                     {"POSIX", "en-US"},
                                                                                     {"C.UTF-8", "en-US"},
                                                                                     {"", "en-US"}}) {
        EXPECT_EQ(webview::language_tag(os), tag) << os;
    }
}

// A folder of the test's own below the temporary folder, removed again at the end.
class UserDataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id keep tests that run at the same time out of each other's
        // folders.
        root = std::filesystem::temp_directory_path() /
               support::path_from_utf8(std::string("kelvaro-udf-") + info->name() + "-" +
                                       std::to_string(kelvaro::testing::process_id()));
        // Process ids are used again, so an earlier run that was cut short may have left this
        // folder. It is only removed and not created, so each test starts with no root at all.
        std::filesystem::remove_all(root);
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // Goes through the UTF-8 helpers both ways, since a path built directly from narrow text would
    // be read in the system code page on Windows.
    std::string under_root(std::string_view relative) const {
        return support::path_to_utf8(root / support::path_from_utf8(relative));
    }
    std::filesystem::path root;
};

TEST_F(UserDataFolder, CreatedWithItsParentsOrAClearError) {
    // Neither the root nor a/b exists yet, so success means that the whole chain was created.
    const std::string base = under_root("a/b");
    auto folder = webview::prepare_user_data_folder(base, "app.kelvaro.desktop");
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, support::path_to_utf8(support::path_from_utf8(base) / "app.kelvaro.desktop"));
    EXPECT_TRUE(std::filesystem::is_directory(support::path_from_utf8(*folder)));
    // A folder that is already there is no error, as happens at every start after the first.
    EXPECT_TRUE(webview::prepare_user_data_folder(base, "app.kelvaro.desktop"));  // again

    std::filesystem::create_directories(root);
    // A plain file stands where the parent folder should be, so nothing can be created below it.
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the call.
    std::ofstream(root / "file") << "x";
    auto blocked = webview::prepare_user_data_folder(under_root("file"), "app.kelvaro.desktop");
    ASSERT_FALSE(blocked);
    EXPECT_NE(blocked.error().find("app.kelvaro.desktop"), std::string::npos);
    // Without a base the call succeeds with an empty text, which is different from an error.
    EXPECT_EQ(*webview::prepare_user_data_folder(std::nullopt, "app.kelvaro.desktop"), "");
}

// A user named in Vietnamese: the folders on disk carry the same letters, and the folder named
// back is the same text (on Windows a path made from narrow text garbles both).
TEST_F(UserDataFolder, VietnameseFolderNamesKeepTheirLetters) {
    const std::string base = under_root("Người dùng/Đức Nguyễn");
    auto folder = webview::prepare_user_data_folder(base, "app.kelvaro.desktop");
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, support::path_to_utf8(support::path_from_utf8(base) / "app.kelvaro.desktop"));

    // Reads the names back from the disk, so garbling that cancels out in the returned text is
    // still seen. The order of a directory listing is unspecified, which does not matter here
    // because each folder should hold one entry.
    auto names_in = [](const std::filesystem::path& dir) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.push_back(support::path_to_utf8(entry.path().filename()));
        return names;
    };
    EXPECT_EQ(names_in(root), std::vector<std::string>{"Người dùng"});
    EXPECT_EQ(names_in(root / support::path_from_utf8("Người dùng")), std::vector<std::string>{"Đức Nguyễn"});
    EXPECT_TRUE(std::filesystem::is_directory(support::path_from_utf8(*folder)));
}

// The name index.html stands for the page itself and is not resolved, which would have given
// /index.html. Other values follow the usual rules: "lesson/1" replaces the last segment "chat", a
// full address replaces everything, and one that does not parse is an error.
TEST(EntryPageUrl, IndexHtmlIsThePageAddressItself) {
    auto page = *support::url::parse("https://hoc.example/chat");
    EXPECT_EQ(*webview::entry_page_url(page, "index.html"), "https://hoc.example/chat");
    EXPECT_EQ(*webview::entry_page_url(page, "lesson/1"), "https://hoc.example/lesson/1");
    EXPECT_EQ(*webview::entry_page_url(page, "https://other.example/x"), "https://other.example/x");
    EXPECT_FALSE(webview::entry_page_url(page, "http://[::1"));
}

}  // namespace
