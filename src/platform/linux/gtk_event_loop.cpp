/*
 * Runs GTK's main loop and feeds it tasks as GLib sources. A posted task is moved to the heap, run
 * once by its source and deleted when the source goes. Initialisation must succeed before the loop
 * is run. Once quitting is set it stays set, and later posts are dropped.
 */
#include "platform/linux/gtk_event_loop.hpp"

#include <gtk/gtk.h>

#include <algorithm>

#include "platform/main_thread.hpp"

namespace kelvaro::platform::linux_backend {
namespace {

gboolean run_task(gpointer data) {
    (*static_cast<Task*>(data))();
    // Removing the source makes the task run once, and also triggers `free_task`; the task must
    // not be deleted here as well.
    return G_SOURCE_REMOVE;
}

void free_task(gpointer data) { delete static_cast<Task*>(data); }

}  // namespace

GtkEventLoop::~GtkEventLoop() {
    // The signal handler holds a bare pointer to this object, and the monitor is shared and
    // outlives it. A zero id means nothing was connected.
    if (network_signal_) g_signal_handler_disconnect(g_network_monitor_get_default(), network_signal_);
}

std::expected<void, std::string> GtkEventLoop::init_event_loop() {
    expect_main_thread();
    g_set_prgname("kelvaro");
    if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");
    return {};
}

void GtkEventLoop::run(Task on_ready) {
    expect_main_thread();
    running_ = true;
    // Queued before the loop starts, so `on_ready` runs inside it. If quit came first, the post is
    // dropped and the loop is never entered.
    post(std::move(on_ready));
    if (!quitting_) gtk_main();
    running_ = false;
}

void GtkEventLoop::quit() {
    expect_main_thread();
    // The exchange lets only the first call through. Before the loop runs the level is 0, and the
    // flag alone is enough to stop `run`.
    if (quitting_.exchange(true)) return;
    if (gtk_main_level() > 0) gtk_main_quit();
}

void GtkEventLoop::post(Task task) {
    if (quitting_) return;
    g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new Task(std::move(task)), free_task);
}

void GtkEventLoop::post_after(std::chrono::milliseconds delay, Task task) {
    if (quitting_) return;
    // Clamped before the cast, which would otherwise wrap: -5 ms becomes 0, not a wait of weeks.
    const auto ms = static_cast<guint>(std::clamp<std::chrono::milliseconds::rep>(delay.count(), 0, G_MAXUINT));
    g_timeout_add_full(G_PRIORITY_DEFAULT, ms, run_task, new Task(std::move(task)), free_task);
}

void GtkEventLoop::watch_network(Task on_available) {
    expect_main_thread();
    network_back_ = std::move(on_available);
    // A second call replaces the task but keeps the one connection, so a return of the network is
    // not reported twice.
    if (network_signal_) return;
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    // The starting state is read from the monitor, so that the first signal is compared with what
    // was really so.
    network_available_ = g_network_monitor_get_network_available(monitor);
    network_signal_ = g_signal_connect(monitor, "network-changed",
                                       G_CALLBACK(+[](GNetworkMonitor*, gboolean available, gpointer data) {
                                           auto* self = static_cast<GtkEventLoop*>(data);
                                           // Only the step from none to some: the monitor reports every change of the
                                           // routes.
                                           const bool back = available && !self->network_available_;
                                           self->network_available_ = available;
                                           if (back && self->network_back_) self->network_back_();
                                       }),
                                       this);
}

}  // namespace kelvaro::platform::linux_backend
