#pragma once
// What the program asks of the web engine for a window entry: the data folder, the browser
// arguments, the language, the page address, and the notice for a missing engine.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "manifest/app_manifest.hpp"
#include "platform/platform.hpp"

namespace kelvaro::webview {

inline constexpr std::string_view missing_runtime_error =
    "Could not find the webview runtime, make sure it is installed";
inline constexpr std::string_view runtime_download_page = "https://developer.microsoft.com/microsoft-edge/webview2/";

platform::MissingRuntimeNotice missing_runtime_notice();
// The notice's whole content as one text, the link written as its address.
std::string notice_content(const platform::MissingRuntimeNotice& notice);

struct BrowserArguments {
    std::string text;
    std::optional<platform::ProxyServer> proxy;
};
// The engine's command line for an entry; fails with "Invalid proxy url" for a proxy of another
// scheme than http or socks5.
std::expected<BrowserArguments, std::string> browser_arguments(const manifest::WindowEntry& entry,
                                                               bool autoplay_without_gesture = true);

// "vi_VN.UTF-8", "vi_VN@euro", "vi-VN", "vi" -> "vi-VN" / "vi"; "C", "POSIX" or nothing -> "en-US".
std::string language_tag(std::string_view os_language);

// <base>/<identifier>, created with its parents; empty when there is no base folder. Fails with the
// file system's error.
std::expected<std::string, std::string> prepare_user_data_folder(const std::optional<std::string>& base,
                                                                 std::string_view identifier);

// The address a window entry opens: "index.html" is the page address itself, another relative
// path is joined to it, an absolute URL stands as it is.
std::expected<std::string, std::string> entry_page_url(const support::url::Url& page, std::string_view entry_url);

// Everything but the bridge's scripts, schemes and handlers.
std::expected<platform::WebViewOptions, std::string> webview_options(platform::Platform& platform,
                                                                     const manifest::AppManifest& manifest,
                                                                     const manifest::WindowEntry& entry);

}  // namespace kelvaro::webview
