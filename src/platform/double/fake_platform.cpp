/*
 * Acts as the whole platform within one process: windows and web views are objects that enter
 * themselves in the platform's lists, and the event loop is a locked queue of tasks. Any thread
 * may post, while run and drain take the tasks out one by one in posting order until the queue is
 * empty or quit is called. Requests that can be made to fail are logged first, so the log holds
 * failed ones too.
 */
#include "platform/double/fake_platform.hpp"
#include "platform/main_thread.hpp"

#include <algorithm>

namespace kelvaro::platform::testing {

FakeWindow::FakeWindow(FakePlatform& p, WindowOptions o, WindowEventHandler h)
    : platform(p), options(std::move(o)), on_event(std::move(h)), visible(options.visible) {
    // The list holds a plain pointer that the destructor removes, so the platform must outlive its
    // windows.
    platform.open_windows.push_back(this);
}

FakeWindow::~FakeWindow() {
    expect_main_thread();
    std::erase(platform.open_windows, this);
}

std::expected<void, std::string> FakeWindow::show() {
    expect_main_thread();
    platform.log.push_back("show " + options.title);
    if (fail_show) return std::unexpected("show failed");
    visible = true;
    return {};
}

std::expected<void, std::string> FakeWindow::focus() {
    expect_main_thread();
    platform.log.push_back("focus " + options.title);
    if (fail_focus) return std::unexpected("focus failed");
    // Focusing a minimized window succeeds but leaves it unfocused; unminimize has to come first
    // for the focus to take.
    focused = !minimized;
    return {};
}

std::expected<void, std::string> FakeWindow::unminimize() {
    expect_main_thread();
    platform.log.push_back("unminimize " + options.title);
    minimized = false;
    return {};
}

void FakeWindow::destroy() {
    expect_main_thread();
    if (destroyed) return;
    platform.log.push_back("destroy " + options.title);
    destroyed = true;
    // The handler may delete this window, and on_event with it, so a local copy is called and no
    // member is touched afterwards. Setting destroyed beforehand makes a nested destroy return at
    // once.
    auto handler = on_event;
    handler({WindowEventKind::Destroyed});
}

std::expected<WindowInfo, std::string> FakeWindow::info() const {
    expect_main_thread();
    if (destroyed) return std::unexpected("the window is destroyed");
    // The four flags below overwrite whatever a test put in state for them; the rest is passed on
    // as set.
    WindowInfo info = state;
    info.visible = visible;
    info.focused = focused;
    info.minimized = minimized;
    info.maximized = maximized;
    return info;
}

FakeWebView::FakeWebView(FakePlatform& p, WebViewOptions o) : platform(p), options(std::move(o)) {
    platform.webviews.push_back(this);
}

FakeWebView::~FakeWebView() {
    expect_main_thread();
    std::erase(platform.webviews, this);
}

std::expected<Bounds, std::string> FakeWebView::bounds() const {
    expect_main_thread();
    if (!alive) return std::unexpected("the web view is gone");
    return area;
}

void FakeWebView::evaluate_script(const std::string& script) {
    expect_main_thread();
    evaluated.push_back(script);
}

void FakePlatform::show_missing_runtime_notice(const MissingRuntimeNotice& notice) {
    log.push_back("notice " + notice.title);
}

std::expected<std::unique_ptr<WebView>, std::string> FakePlatform::create_webview(Window&,
                                                                                  const WebViewOptions& options) {
    expect_main_thread();
    log.push_back("create webview " + options.label + " " + options.url);
    return std::make_unique<FakeWebView>(*this, options);
}

std::expected<void, std::string> FakePlatform::init_event_loop() {
    expect_main_thread();
    log.push_back("init event loop");
    if (!fail_event_loop.empty()) return std::unexpected(fail_event_loop);
    return {};
}

void FakePlatform::run(Task on_ready) {
    expect_main_thread();
    log.push_back("run");
    running = true;
    // Queued rather than called, so it runs through drain like other tasks; if quit came before
    // run, post drops it and nothing runs.
    post(std::move(on_ready));
    drain();
    // Skipped when a task of the first drain has quit. The second drain runs what while_running
    // posted, unless it quit.
    if (while_running && !quit_) {
        while_running(*this);
        drain();
    }
    running = false;
    log.push_back("loop ended");
}

void FakePlatform::drain() {
    // Checked before each task, so a task that quits is the last to run and those behind it stay
    // in the queue.
    while (!quit_) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return;
            // Taken out under the lock but run after it is released, since a task may itself post
            // or quit, which lock the same mutex.
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

void FakePlatform::quit() {
    expect_main_thread();
    log.push_back("quit");
    std::lock_guard lock(mutex_);
    quit_ = true;
    posted_.notify_all();
}

void FakePlatform::post(Task task) {
    std::lock_guard lock(mutex_);
    if (!quit_) queue_.push_back(std::move(task));
    posted_.notify_all();
}

bool FakePlatform::wait_posted(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // True means a task is waiting or the loop is quitting; nothing is run here, so the caller
    // still has to drain.
    return posted_.wait_for(lock, limit, [this] { return quit_ || !queue_.empty(); });
}

bool FakePlatform::quitting() const {
    std::lock_guard lock(mutex_);
    return quit_;
}

std::expected<std::unique_ptr<Window>, std::string> FakePlatform::create_window(const WindowOptions& options,
                                                                                WindowEventHandler on_event) {
    expect_main_thread();
    log.push_back("create window " + options.title);
    if (!fail_window.empty()) return std::unexpected(fail_window);
    return std::make_unique<FakeWindow>(*this, options, std::move(on_event));
}

// With the seed 0x5a, byte 0 is 0x5a, byte 1 is 0x5a ^ 37 = 0x7f and byte 2 is 0x5a ^ 74 = 0x10.
// As 37 is odd, the first 256 bytes all differ, and the sequence repeats from byte 256. Each call
// starts again at byte 0, so equal seeds give equal output.
std::expected<void, std::string> FakePlatform::fill_random(std::span<std::byte> out) {
    // Deterministic, distinct bytes: tests need repeatability, not secrecy.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = std::byte(random_seed ^ i * 37);
    return {};
}

std::optional<std::string> FakePlatform::known_folder(KnownFolder folder) {
    auto it = folders.find(folder);
    if (it == folders.end()) return std::nullopt;
    return it->second;
}

// With equal titles the window created first wins. A window stays findable after destroy until its
// object is deleted, because only the destructor takes it off the list.
FakeWindow* FakePlatform::window_titled(const std::string& title) const {
    auto it =
        std::find_if(open_windows.begin(), open_windows.end(), [&](auto* w) { return w->options.title == title; });
    return it == open_windows.end() ? nullptr : *it;
}

}  // namespace kelvaro::platform::testing
