/*
 * Turns a window entry of the manifest into the options a web view is created with, and words the
 * notice for a missing engine. webview_options joins the rest: it resolves the page address,
 * creates the data folder, composes the browser arguments and takes the language from the system,
 * and it stops at the first of these steps that fails. The helpers keep no state between calls.
 */
#include "webview/environment.hpp"

#include <filesystem>
#include <system_error>

#include "support/path.hpp"
#include "support/url/url.hpp"

namespace kelvaro::webview {

namespace url = support::url;

platform::MissingRuntimeNotice missing_runtime_notice() {
    return {
        "Error",
        "Could not find the WebView2 Runtime.\n\nMake sure it is installed or download it from ",
        std::string(runtime_download_page),
        "\n\nYou may have it installed on another user account, but it is not available for this one.\n",
    };
}

std::string notice_content(const platform::MissingRuntimeNotice& n) { return n.before_link + n.link + n.after_link; }

std::expected<BrowserArguments, std::string> browser_arguments(const manifest::WindowEntry& entry,
                                                               bool autoplay_without_gesture) {
    BrowserArguments args;
    if (entry.proxy_url) {
        auto proxy = url::parse(*entry.proxy_url);
        // An address can parse and still have no host, so the host is checked apart from the
        // scheme.
        if (!proxy || (proxy->scheme() != "http" && proxy->scheme() != "socks5") || proxy->hostname().empty())
            return std::unexpected("Invalid proxy url");
        // A port written in the address wins over the scheme's default. Where default_port knows
        // none for the scheme, the address has to name one.
        auto port = proxy->port_number() ? proxy->port_number() : url::default_port(proxy->scheme());
        if (!port) return std::unexpected("Invalid proxy url");
        args.proxy = platform::ProxyServer{std::string(proxy->scheme()), std::string(proxy->hostname()), *port};
    }
    // The entry's own arguments replace the whole default text: the disabled features and the
    // autoplay and proxy switches below are not added. args.proxy stays set, so the caller still
    // receives the proxy apart from the text.
    if (entry.additional_browser_args) {
        args.text = *entry.additional_browser_args;
        return args;
    }
    args.text = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
    if (autoplay_without_gesture) args.text += " --autoplay-policy=no-user-gesture-required";
    if (args.proxy)
        args.text +=
            " --proxy-server=" + args.proxy->scheme + "://" + args.proxy->host + ":" + std::to_string(args.proxy->port);
    return args;
}

std::string language_tag(std::string_view os) {
    // With no suffix find_first_of gives npos, and substr then keeps the whole text.
    os = os.substr(0, os.find_first_of(".@:"));
    if (os.empty() || os == "C" || os == "POSIX") return "en-US";
    std::string tag(os);
    for (auto& c : tag)
        if (c == '_') c = '-';
    return tag;
}

std::expected<std::string, std::string> prepare_user_data_folder(const std::optional<std::string>& base,
                                                                 std::string_view identifier) {
    // An empty base counts as none; otherwise the folder would be created relative to the working
    // directory.
    if (!base || base->empty()) return std::string();
    const auto folder = support::path_from_utf8(*base) / support::path_from_utf8(identifier);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // A folder that already exists is no error for create_directories, so later starts pass here
    // too.
    if (ec) return std::unexpected(ec.message() + " (" + support::path_to_utf8(folder) + ")");
    return support::path_to_utf8(folder);
}

std::expected<std::string, std::string> entry_page_url(const url::Url& page, std::string_view entry_url) {
    // Only this exact text stands for the page itself; "./index.html" or "index.html?x" goes
    // through the parser below.
    if (entry_url == "index.html") return page.href();
    auto resolved = url::parse(entry_url, &page);
    if (!resolved)
        return std::unexpected("invalid window url `" + std::string(entry_url) +
                               "`: " + std::string(url::message(resolved.error())));
    return resolved->href();
}

std::expected<platform::WebViewOptions, std::string> webview_options(platform::Platform& platform,
                                                                     const manifest::AppManifest& manifest,
                                                                     const manifest::WindowEntry& entry) {
    platform::WebViewOptions o;
    o.label = entry.label;
    auto page = entry_page_url(manifest.page_url, entry.url);
    if (!page) return std::unexpected(page.error());
    o.url = std::move(*page);
    // An entry's own data directory is used as it stands, since an empty identifier adds no folder
    // level. Otherwise the identifier keeps this program's data apart under the user's local
    // folder.
    auto folder = entry.data_directory
                      ? prepare_user_data_folder(entry.data_directory, "")
                      : prepare_user_data_folder(platform.system().local_app_data_folder(), manifest.identifier);
    if (!folder) return std::unexpected(folder.error());
    o.data_directory = std::move(*folder);
    auto args = browser_arguments(entry);
    if (!args) return std::unexpected(args.error());
    o.browser_arguments = std::move(args->text);
    o.proxy = std::move(args->proxy);
    o.language = language_tag(platform.system().user_ui_language());
    o.autoplay_without_gesture = true;
    o.zoom_hotkeys = entry.zoom_hotkeys_enabled;
    o.devtools = entry.devtools.value_or(false);
    o.javascript = !entry.javascript_disabled;
    o.drag_drop = entry.drag_drop_enabled;
    o.user_agent = entry.user_agent;
    return o;
}

}  // namespace kelvaro::webview
