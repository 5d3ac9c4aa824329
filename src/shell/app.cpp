/*
 * Runs one application on the platform's event loop and owns its windows, groups, bridge and tray
 * icons. run() enters the loop, on_ready() creates the manifest's windows there and calls the
 * setup hook, and request_exit() or fail_setup() sets the status that run() returns after the
 * clean-up. What a page sends arrives through the callbacks set in create_webview() and goes on to
 * the registered handlers, among them the bridge's. Schemes and init scripts are copied when a web
 * view is created and must be registered before that; message and event handlers are looked up at
 * each call.
 */
#include "shell/app.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bridge/bridge.hpp"
#include "bridge/fixed_names.hpp"
#include "shell/offline_pages.hpp"
#include "shell/page_menus.hpp"
#include "webview/environment.hpp"

namespace kelvaro::shell {
namespace {

// The native window learns of a manifest field only through this copy, so a new window option has
// to be added here as well.
platform::WindowOptions window_options(const manifest::WindowEntry& e) {
    platform::WindowOptions o;
    o.title = e.title;
    o.width = e.width;
    o.height = e.height;
    o.min_width = e.min_width;
    o.min_height = e.min_height;
    o.max_width = e.max_width;
    o.max_height = e.max_height;
    o.x = e.x;
    o.y = e.y;
    o.center = e.center;
    o.resizable = e.resizable;
    o.maximizable = e.maximizable;
    o.minimizable = e.minimizable;
    o.closable = e.closable;
    o.fullscreen = e.fullscreen;
    o.maximized = e.maximized;
    o.focus = e.focus;
    o.visible = e.visible;
    o.decorations = e.decorations;
    o.always_on_top = e.always_on_top;
    o.always_on_bottom = e.always_on_bottom;
    o.skip_taskbar = e.skip_taskbar;
    return o;
}

}  // namespace

// The bridge is built from invoke_key_, manifest_ and platform_, so these members have to be
// declared before bridge_, whatever the order written here. It also receives the App while later
// members do not exist yet, and may keep the reference but not use those members in its
// constructor.
App::App(platform::Platform& platform, manifest::AppManifest manifest, std::string invoke_key,
         bridge::PermissionTable permissions, std::vector<std::unique_ptr<Group>> groups, SetupHook setup)
    : platform_(platform),
      manifest_(std::move(manifest)),
      invoke_key_(std::move(invoke_key)),
      groups_(std::move(groups)),
      bridge_(std::make_unique<bridge::Bridge>(
          *this,
          bridge::HostInfo{invoke_key_, manifest_.page_url, manifest_.security.freeze_prototype,
                           std::string(platform_.system().os_name()), platform_.web_engine().custom_scheme_form()},
          std::move(permissions))),
      page_menus_(std::make_shared<PageMenus>(*this)),
      setup_(std::move(setup)) {
    connect_bridge();
}

App::~App() {
    // After run() this is a second call: bridge_->shutdown() has to bear being repeated, and
    // windows_ is already empty. Without run() it is the only clean-up the bridge gets.
    release_pages();
    // The groups go while the bridge they send through is still there.
    groups_.clear();
}

void App::release_pages() {
    bridge_->shutdown();
    for (const auto& [label, window] : windows_)
        for (const auto& webview : window->webview_labels) bridge_->webview_destroyed(webview);
}

// Stops at the first group that fails; those before it stay initialized. The settings and the
// context are locals of one pass, so a group must not keep a reference to either after
// initialize() returns.
std::expected<void, std::string> App::initialize_groups() {
    for (auto& group : groups_) {
        const std::string name(group->name());
        const nlohmann::json settings = manifest_.group_settings(name);
        GroupContext context(*this, settings);
        if (auto r = group->initialize(context); !r)
            return std::unexpected("failed to initialize plugin `" + name + "`: " + r.error());
    }
    return {};
}

// A window's web view carries the window's own label, so one lookup serves both. The answer is
// null for an unknown label, for a window whose web view is not set, and for one that is no longer
// alive.
platform::WebView* App::find_webview(std::string_view label) {
    auto* w = window(label);
    return w && w->webview && w->webview->is_alive() ? w->webview.get() : nullptr;
}

// An unknown label comes back unchanged, so the caller gets a name in every case.
std::string App::window_of(std::string_view webview) {
    auto* w = window(webview);
    return w ? w->label : std::string(webview);
}

// The group stays owned by groups_; the pointer is good until the App is destroyed. An unknown
// name gives null.
Group* App::group(std::string_view name) const {
    for (const auto& i : groups_)
        if (i->name() == name) return i.get();
    return nullptr;
}

int App::run(std::function<void(RunEvent)> on_event) {
    on_event_ = std::move(on_event);
    platform_.event_loop().run([this] { on_ready(); });
    // Sent after the loop has ended but before the clean-up, so the receiver still finds the
    // windows and groups.
    if (on_event_) on_event_(RunEvent::Exit);
    // Exit clean-up: the workers finish first, while everything they may reach still exists; then
    // the windows (and their page channels' web views) and the tray icons.
    release_pages();
    windows_.clear();
    tray_icons_.clear();
    // Without a recorded status, when the loop ended by some other way than request_exit() or
    // fail_setup(), the result is 0.
    return exit_status_.value_or(0);
}

void App::on_ready() {
    if (on_event_) on_event_(RunEvent::Ready);
    // Goes ahead of the windows, because schemes and init scripts registered later would not reach
    // web views already created.
    install_offline_pages(*this);
    for (const auto& entry : manifest_.windows) {
        if (!entry.create) continue;
        // The first failure ends the start: the remaining windows and the setup hook are skipped,
        // and windows already made stay until run() clears them.
        if (auto w = create_window(entry); !w) return fail_setup(w.error());
    }
    if (setup_) {
        // Runs after the manifest's windows, so the hook can find them by label.
        if (auto r = setup_(*this); !r) return fail_setup("error encountered during setup hook: " + r.error());
    }
}

void App::fail_setup(const std::string& message) {
    std::fprintf(stderr, "Failed to setup app: %s\n", message.c_str());
    // Set before the loop is told to quit, so an exit request still waiting in the queue finds a
    // status, returns early and cannot replace the failure. No ExitRequested is sent on this path.
    exit_status_ = fatal_exit_status;
    platform_.event_loop().quit();
}

// While the loop runs, the work is posted, so the caller finishes first. The first request to be
// carried out wins: after request_exit(3), the request that follows from the last window closing
// leaves the status at 3. Without a running loop there is nothing to post to, and the process ends
// at once, without returning to the caller.
void App::request_exit(std::optional<int> code) {
    if (!platform_.event_loop().is_running()) std::exit(code.value_or(0));
    platform_.event_loop().post([this, code] {
        if (exit_status_) return;  // an earlier request already went through
        // Only a notification: nothing the receiver returns can stop the exit. A request_exit()
        // made from inside it is posted and later finds the status set.
        if (on_event_) on_event_(RunEvent::ExitRequested);
        exit_status_ = code.value_or(0);
        platform_.event_loop().quit();
    });
}

// Each Window lives in its own allocation, so the pointer survives the creation and removal of
// other windows. It must not be kept beyond this window's Destroyed event.
Window* App::window(std::string_view label) {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
}

// Copies of the labels, so a caller may create or close windows while going through them.
std::vector<std::string> App::window_labels() const {
    std::vector<std::string> labels;
    labels.reserve(windows_.size());
    for (const auto& [label, w] : windows_) labels.push_back(label);
    return labels;
}

// Works in the order native window, web view, entry in windows_, handlers. A failure before the
// entry is made returns the error and drops what was built, so windows_ holds no half-made window.
std::expected<Window*, std::string> App::create_window(const manifest::WindowEntry& entry) {
    if (windows_.contains(entry.label))
        return std::unexpected("a window with label `" + entry.label + "` already exists");
    if (!webview_runtime_present_) {
        // Nothing of the window is shown without an engine for its page.
        platform_.web_engine().show_missing_runtime_notice(webview::missing_runtime_notice());
        return std::unexpected(std::string(webview::missing_runtime_error));
    }
    // Copied because the callback below keeps it for as long as the native window sends events,
    // which can be longer than the entry exists. Events sent before the window is stored find no
    // entry under this label.
    auto label = entry.label;
    auto native = platform_.windows().create_window(
        window_options(entry), [this, label](const platform::WindowEvent& e) { on_window_event(label, e); });
    if (!native) return std::unexpected("failed to create window `" + label + "`: " + native.error());
    // The window's one web view gets the same label; find_webview(), window_of() and the Destroyed
    // case depend on that.
    auto w = std::make_unique<Window>(Window{label, std::move(*native), {label}, nullptr});
    auto view = create_webview(*w, entry);
    if (!view) return std::unexpected(view.error());
    w->webview = std::move(*view);
    auto* raw = w.get();
    windows_.emplace(label, std::move(w));
    // Called once the window is in windows_, so a handler can look it up by its label.
    for (const auto& handler : window_created_handlers_) handler(label);
    return raw;
}

std::expected<std::unique_ptr<platform::WebView>, std::string> App::create_webview(Window& window,
                                                                                   const manifest::WindowEntry& entry) {
    auto options = webview::webview_options(platform_, manifest_, entry);
    if (!options) return std::unexpected(options.error());
    const std::string label = entry.label;
    // An assignment: it replaces any scripts already in the options. The scripts from
    // add_init_script() are appended after the provider's.
    if (script_provider_) options->init_scripts = script_provider_(window.label, label);
    options->init_scripts.insert(options->init_scripts.end(), init_scripts_.begin(), init_scripts_.end());
    options->max_request_body = bridge::max_request_body_bytes;
    options->max_message_bytes = bridge::max_posted_message_bytes;
    // Each web view gets its own copy of the handlers, bound to its label. Registering or removing
    // a scheme later changes only web views created afterwards.
    for (const auto& [name, handler] : schemes_)
        options->schemes.emplace_back(name,
                                      [handler, label](platform::HttpRequest request, platform::Responder respond) {
                                          handler(label, std::move(request), std::move(respond));
                                      });
    // Goes through the App at each call, so handlers added after this web view was created are
    // called too; the App therefore has to outlive the web view.
    options->on_message = [this, label](const std::string& message, const std::string& source_url,
                                        const platform::MessageReply& reply) {
        for (const auto& handler : message_handlers_) handler(label, message, source_url, reply);
    };
    options->on_event = [this, label](const platform::WebViewEvent& event) {
        for (const auto& handler : webview_event_handlers_) handler(label, event);
    };
    return platform_.web_engine().create_webview(*window.native, *options);
}

// Registers the bridge through the same public calls that others use. The callbacks hold a plain
// pointer to it, so the bridge must exist for as long as a web view can call them; run() clears
// the windows while it still does.
void App::connect_bridge() {
    auto* b = bridge_.get();
    register_scheme(std::string(bridge::names::ipc_scheme),
                    [b](const std::string& webview, platform::HttpRequest request, platform::Responder respond) {
                        b->handle_scheme_request(webview, std::move(request), std::move(respond));
                    });
    register_scheme(std::string(bridge::names::asset_scheme),
                    [](const std::string&, const platform::HttpRequest& request, const platform::Responder& respond) {
                        bridge::Bridge::handle_asset_request(request, respond);
                    });
    add_message_handler([b](const std::string& webview, const std::string& text, const std::string& url,
                            const platform::MessageReply& reply) { b->handle_message(webview, text, url, reply); });
    set_script_provider(
        [b](const std::string& window, const std::string& webview) { return b->injected_scripts(window, webview); });
    // What the bridge keeps for a web view goes with it, and what a document made with the document.
    bridge_->add_document_ended_handler(
        [menus = page_menus_](const std::string& webview, bool gone) { menus->forget_webview(webview, gone); });
    // A close asked for by script ends the web view for the bridge at once, before the window's
    // Destroyed event; the end of a document leaves the web view registered.
    add_webview_event_handler([b](const std::string& webview, const platform::WebViewEvent& event) {
        if (event.kind == platform::WebViewEventKind::CloseRequestedByScript) b->webview_destroyed(webview);
        if (event.kind == platform::WebViewEventKind::DocumentEnded) b->document_ended(webview);
    });
}

void App::add_init_script(std::string script) { init_scripts_.push_back(std::move(script)); }

// A name has one handler at most: the earlier one is removed first, while `name` still holds its
// text, since the next line moves it away.
void App::register_scheme(std::string name, SchemeHandler handler) {
    unregister_scheme(name);
    schemes_.emplace_back(std::move(name), std::move(handler));
}

void App::unregister_scheme(std::string_view name) {
    std::erase_if(schemes_, [&](const auto& scheme) { return scheme.first == name; });
}

void App::add_message_handler(MessageHandler handler) { message_handlers_.push_back(std::move(handler)); }

void App::add_webview_event_handler(WebViewEventHandler handler) {
    webview_event_handlers_.push_back(std::move(handler));
}

void App::add_close_guard(std::function<bool(const std::string&)> guard) { close_guards_.push_back(std::move(guard)); }

void App::add_window_event_handler(WindowEventHandler handler) { window_event_handlers_.push_back(std::move(handler)); }

void App::add_window_created_handler(std::function<void(const std::string&)> handler) {
    window_created_handlers_.push_back(std::move(handler));
}

// A guard that answers true cancels the close, and the guards after it are not asked. Observers
// are told of the request even when it was cancelled.
void App::on_window_event(const std::string& label, const platform::WindowEvent& event) {
    using Kind = platform::WindowEventKind;
    // The guards decide on a close request before the observers hear of it.
    const bool cancelled = event.kind == Kind::CloseRequested &&
                           std::ranges::any_of(close_guards_, [&](const auto& guard) { return guard(label); });
    for (const auto& handler : window_event_handlers_) handler(label, event);
    switch (event.kind) {
        case Kind::CloseRequested:
            // The window is looked up only now, after the observers ran, in case one of them
            // removed it. destroy() leaves the entry in windows_; it goes when Destroyed arrives.
            if (auto* w = window(label); w && !cancelled) w->native->destroy();
            break;
        case Kind::Destroyed:
            bridge_->webview_destroyed(label);
            // The native object is already gone; drop ours after this handler returns.
            if (auto it = windows_.find(label); it != windows_.end()) {
                // The task does nothing but hold the window, which is freed when the task is
                // discarded. A shared_ptr keeps the lambda copyable, which a captured unique_ptr
                // would not. The entry is erased at once, so window() no longer finds the label
                // and the test for the last window below counts correctly.
                platform_.event_loop().post([w = std::shared_ptr<Window>(std::move(it->second))] {});
                windows_.erase(it);
            }
            if (windows_.empty()) request_exit(std::nullopt);
            break;
        default: break;
    }
}

}  // namespace kelvaro::shell
