#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "webview/environment.hpp"

using namespace kelvaro;
using kelvaro::manifest::WindowEntry;

namespace {

TEST(BrowserArguments, ComposedFromTheEntry) {
    struct Case {
        std::optional<std::string> proxy, extra;
        bool autoplay;
        std::string expected;
    };
    const std::string base = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
    for (const auto& c : std::initializer_list<Case>{
             {{}, {}, true, base + " --autoplay-policy=no-user-gesture-required"},
             {{}, {}, false, base},
             {"http://proxy.local:3128", {}, true, base + " --autoplay-policy=no-user-gesture-required --proxy-server=http://proxy.local:3128"},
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
    for (const char* proxy : {"https://proxy.local:443", "ftp://x:21", "not a url", "socks5://host-without-port", "http://"}) {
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
    EXPECT_EQ(webview::notice_content(n),
              "Could not find the WebView2 Runtime.\n\nMake sure it is installed or download it from "
              "https://developer.microsoft.com/microsoft-edge/webview2/\n\nYou may have it installed on another user "
              "account, but it is not available for this one.\n");
    EXPECT_EQ(webview::missing_runtime_error, "Could not find the webview runtime, make sure it is installed");
}

TEST(Language, OsNamesBecomeLanguageTags) {
    for (auto [os, tag] : std::initializer_list<std::pair<const char*, const char*>>{
             {"vi_VN.UTF-8", "vi-VN"}, {"vi_VN", "vi-VN"}, {"de_DE@euro", "de-DE"}, {"vi-VN", "vi-VN"}, {"vi", "vi"},
             {"C", "en-US"}, {"POSIX", "en-US"}, {"C.UTF-8", "en-US"}, {"", "en-US"}}) {
        EXPECT_EQ(webview::language_tag(os), tag) << os;
    }
}

TEST(UserDataFolder, CreatedWithItsParentsOrAClearError) {
    const auto root = std::filesystem::temp_directory_path() / ("kelvaro-udf-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    auto folder = webview::prepare_user_data_folder((root / "a" / "b").string(), "app.kelvaro.desktop");
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, (root / "a" / "b" / "app.kelvaro.desktop").string());
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
    EXPECT_TRUE(webview::prepare_user_data_folder((root / "a" / "b").string(), "app.kelvaro.desktop"));  // again

    std::ofstream(root / "file") << "x";
    auto blocked = webview::prepare_user_data_folder((root / "file").string(), "app.kelvaro.desktop");
    ASSERT_FALSE(blocked);
    EXPECT_NE(blocked.error().find("app.kelvaro.desktop"), std::string::npos);
    EXPECT_EQ(*webview::prepare_user_data_folder(std::nullopt, "app.kelvaro.desktop"), "");
    std::filesystem::remove_all(root);
}

TEST(EntryPageUrl, IndexHtmlIsThePageAddressItself) {
    auto page = *support::url::parse("https://hoc.example/chat");
    EXPECT_EQ(*webview::entry_page_url(page, "index.html"), "https://hoc.example/chat");
    EXPECT_EQ(*webview::entry_page_url(page, "lesson/1"), "https://hoc.example/lesson/1");
    EXPECT_EQ(*webview::entry_page_url(page, "https://other.example/x"), "https://other.example/x");
    EXPECT_FALSE(webview::entry_page_url(page, "http://[::1"));
}

}  // namespace
