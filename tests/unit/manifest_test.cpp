/*
 * Pins the values of the manifest built into the program: its identity, page addresses, single
 * window, tray, images, and security and group settings. The tests share one manifest, made on
 * first use and never changed, so they can run in any order. A deliberate change to the manifest
 * has to be made in the expected values here too.
 */
#include <gtest/gtest.h>

#include "manifest/app_manifest.hpp"

using kelvaro::manifest::AppManifest;
using kelvaro::manifest::build_manifest;

namespace {

// The static is built on the first call and kept until the process ends, so references into it
// stay valid in every test.
const AppManifest& manifest() {
    static const AppManifest m = *build_manifest();
    return m;
}

TEST(Manifest, IdentityAndPackageInfo) {
    const auto& m = manifest();
    EXPECT_EQ(m.product_name, "Kelvaro");
    EXPECT_EQ(m.version_text, "0.2.0");
    EXPECT_EQ(m.version.to_string(), "0.2.0");
    // No pre-release or build part, which is why the text is just the three numbers.
    EXPECT_TRUE(m.version.pre.empty() && m.version.build.empty());
    EXPECT_EQ(m.identifier, "app.kelvaro.desktop");
    auto info = m.package_info();
    EXPECT_EQ(info.product_name, "Kelvaro");
    EXPECT_EQ(info.package_name, "app");
    EXPECT_EQ(info.authors, "Kelvaro Team");
    EXPECT_EQ(info.description, "Kelvaro - Học tiếng Đức Desktop App");
    EXPECT_EQ((std::tuple{info.version.major, info.version.minor, info.version.patch}), (std::tuple{0u, 2u, 0u}));
}

TEST(Manifest, PageAddresses) {
    const auto& m = manifest();
    EXPECT_EQ(m.development_page_url.href(), "http://localhost:9003/chat");
    EXPECT_EQ(m.development_page_url.port_number(), 9003);
    EXPECT_EQ(m.production_page_url.scheme(), "https");
    EXPECT_EQ(m.production_page_url.pathname(), "/chat");
    // The host is a string literal supplied by the build and joined to its neighbours at compile
    // time.
    EXPECT_EQ(m.production_page_url.href(), "https://" KELVARO_SERVICE_HOST "/chat");
#ifdef KELVARO_TEST_HOOKS
    // Holds only in builds with the test hooks, where the page loaded is the development one.
    EXPECT_EQ(m.page_url, m.development_page_url);
#endif
}

TEST(Manifest, MainWindowEntry) {
    const auto& m = manifest();
    ASSERT_EQ(m.windows.size(), 1u);
    const auto& w = m.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_TRUE(w.create);
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.title, "Kelvaro - Học tiếng Đức");
    EXPECT_EQ(w.width, 1280);
    EXPECT_EQ(w.height, 860);
    EXPECT_EQ(w.min_width, 900);
    EXPECT_EQ(w.min_height, 600);
    EXPECT_FALSE(w.max_width || w.max_height || w.x || w.y);
    EXPECT_TRUE(w.center && w.visible && w.focus && w.resizable && w.closable && w.decorations);
    EXPECT_FALSE(w.zoom_hotkeys_enabled || w.incognito || w.transparent || w.always_on_top);
    EXPECT_TRUE(w.drag_drop_enabled);
    EXPECT_FALSE(w.devtools || w.user_agent || w.additional_browser_args || w.proxy_url || w.data_directory);
}

TEST(Manifest, TrayEntryIconsAndImages) {
    const auto& m = manifest();
    EXPECT_EQ(m.tray.icon_path, "icons/32x32.png");
    // False means that no value is set.
    EXPECT_FALSE(m.tray.id || m.tray.title || m.tray.tooltip);
    EXPECT_TRUE(m.tray.icon_as_template && m.tray.menu_on_left_click && m.tray.show_menu_on_left_click);
    EXPECT_EQ(m.tray.image.width, 64u);  // drawn at twice the path's size, for scaled displays
    EXPECT_EQ(m.tray.image.height, 64u);
    // Four bytes a pixel: 64 * 64 * 4 = 16384. The window icon below works out the same way, 256 *
    // 256 * 4 = 262144.
    EXPECT_EQ(m.tray.image.size_bytes(), 16384u);
    EXPECT_EQ(m.default_window_icon.width, 256u);
    EXPECT_EQ(m.default_window_icon.size_bytes(), 262144u);
    // The artwork is opaque in its middle and transparent in its rounded corner.
    const auto* px = m.default_window_icon.pixels;
    // Row 128, column 128, four bytes a pixel, and the fourth byte is alpha: (128 * 256 + 128) * 4
    // + 3 = 131587.
    EXPECT_EQ(px[(128 * 256 + 128) * 4 + 3], 255);
    // The alpha of the very first pixel, which lies in a corner.
    EXPECT_EQ(px[3], 0);
    EXPECT_EQ(m.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                                 "icons/icon.icns", "icons/icon.ico"}));
    EXPECT_FALSE(m.webview_fixed_runtime_path);
}

TEST(Manifest, SecurityAndIntegrationSettings) {
    const auto& m = manifest();
    EXPECT_FALSE(m.security.csp || m.security.dev_csp);
    EXPECT_FALSE(m.security.freeze_prototype);
    EXPECT_EQ(m.security.pattern, "brownfield");
    // Compared as parsed JSON, so the order of members and the spacing do not matter.
    EXPECT_EQ(m.group_settings("deep-link"), nlohmann::json::parse(R"({"desktop":{"schemes":["kelvaro"]}})"));
    EXPECT_EQ(m.group_settings("updater"), nlohmann::json::parse(R"({"endpoints":[],"pubkey":""})"));
    // A group without settings gives null instead of an error.
    EXPECT_TRUE(m.group_settings("notification").is_null());
    EXPECT_TRUE(m.group_settings("global-shortcut").is_null());
}

}  // namespace
