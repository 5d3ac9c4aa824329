#include "platform/linux/linux_platform.hpp"

#include "platform/linux/gtk_webview.hpp"
#include "platform/linux/gtk_window.hpp"
#include "platform/main_thread.hpp"
#include "support/path.hpp"
#include "support/url/utf8.hpp"

#include <gtk/gtk.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kelvaro::platform {

std::unique_ptr<Platform> create_native_platform() { return std::make_unique<linux_backend::LinuxPlatform>(); }

std::vector<std::string> process_arguments(int argc, char** argv) {
    // Arguments arrive as the bytes the caller passed; the desktop hands over UTF-8.
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) support::url::detail::append_valid_utf8(args.emplace_back(), argv[i] ? argv[i] : "");
    return args;
}

namespace linux_backend {
namespace {

gboolean run_task(gpointer data) {
    (*static_cast<Task*>(data))();
    return G_SOURCE_REMOVE;
}

void free_task(gpointer data) { delete static_cast<Task*>(data); }

}  // namespace

std::expected<void, std::string> LinuxPlatform::init_event_loop() {
    expect_main_thread();
    g_set_prgname("kelvaro");
    if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");
    return {};
}

void LinuxPlatform::run(Task on_ready) {
    expect_main_thread();
    running_ = true;
    post(std::move(on_ready));
    if (!quitting_) gtk_main();
    running_ = false;
}

void LinuxPlatform::quit() {
    expect_main_thread();
    if (quitting_.exchange(true)) return;
    if (gtk_main_level() > 0) gtk_main_quit();
}

void LinuxPlatform::post(Task task) {
    if (quitting_) return;
    g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new Task(std::move(task)), free_task);
}

void LinuxPlatform::post_after(std::chrono::milliseconds delay, Task task) {
    if (quitting_) return;
    const auto ms = static_cast<guint>(std::clamp<std::chrono::milliseconds::rep>(delay.count(), 0, G_MAXUINT));
    g_timeout_add_full(G_PRIORITY_DEFAULT, ms, run_task, new Task(std::move(task)), free_task);
}

LinuxPlatform::~LinuxPlatform() {
    if (network_signal_) g_signal_handler_disconnect(g_network_monitor_get_default(), network_signal_);
}

void LinuxPlatform::watch_network(Task on_available) {
    expect_main_thread();
    network_back_ = std::move(on_available);
    if (network_signal_) return;
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    network_available_ = g_network_monitor_get_network_available(monitor);
    network_signal_ = g_signal_connect(monitor, "network-changed",
                                       G_CALLBACK(+[](GNetworkMonitor*, gboolean available, gpointer data) {
                                           auto* self = static_cast<LinuxPlatform*>(data);
                                           // Only the step from none to some: the monitor reports every change of the
                                           // routes.
                                           const bool back = available && !self->network_available_;
                                           self->network_available_ = available;
                                           if (back && self->network_back_) self->network_back_();
                                       }),
                                       this);
}

std::expected<std::string, int> program_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::unexpected(error.value());
    return support::path_to_utf8(path);
}

std::optional<std::string> LinuxPlatform::local_app_data_folder() {
    // $XDG_DATA_HOME, else ~/.local/share
    const char* dir = g_get_user_data_dir();
    if (!dir || !*dir) return std::nullopt;
    return std::string(dir);
}

std::string LinuxPlatform::user_ui_language() {
    const gchar* const* names = g_get_language_names();
    return names && names[0] ? names[0] : "";
}

std::expected<std::unique_ptr<WebView>, std::string> LinuxPlatform::create_webview(Window& parent,
                                                                                   const WebViewOptions& options) {
    expect_main_thread();
    auto* window = dynamic_cast<GtkWindowImpl*>(&parent);
    if (!window || !window->widget()) return std::unexpected("the window is destroyed");
    return std::make_unique<GtkWebViewImpl>(window->widget(), web_context_for(options), options);
}

std::expected<void, std::string> LinuxPlatform::fill_random(std::span<std::byte> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(std::string(std::strerror(errno)));
        }
        done += std::size_t(n);
    }
    return {};
}

}  // namespace linux_backend
}  // namespace kelvaro::platform
