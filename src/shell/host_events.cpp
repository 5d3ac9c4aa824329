/*
 * Passes window and web view events on to the page under host event names. install_host_events
 * hooks lambdas into the application; they hand each event to a translator here, which picks the
 * name and payload and emits it to the label it came from. The lambdas hold `events` by reference,
 * so it must outlive them.
 */
#include "shell/host_events.hpp"

#include <nlohmann/json.hpp>

#include "bridge/events.hpp"
#include "shell/app.hpp"

namespace kelvaro::shell {
namespace {

using bridge::EmitScope;
using bridge::host_event;
using nlohmann::json;

json position(int x, int y) { return {{"x", x}, {"y", y}}; }
json size(int width, int height) { return {{"width", width}, {"height", height}}; }

void on_window_event(bridge::Events& events, const std::string& label, const platform::WindowEvent& e) {
    using Kind = platform::WindowEventKind;
    // The emit result is dropped, since a handler returning void has nobody to report it to.
    auto emit = [&](std::string_view suffix, const json& payload) {
        (void)events.emit(EmitScope::to_window(label), host_event(suffix), payload);
    };
    switch (e.kind) {
        case Kind::Resized: return emit("resize", size(e.width, e.height));
        case Kind::Moved: return emit("move", position(e.x, e.y));
        case Kind::CloseRequested: return emit("close-requested", nullptr);
        case Kind::Destroyed: return emit("destroyed", nullptr);
        case Kind::Focused: return emit("focus", nullptr);
        case Kind::Unfocused: return emit("blur", nullptr);
        case Kind::ScaleFactorChanged:
            // The new size travels with the factor, so a listener gets both from one event.
            return emit("scale-change", {{"scaleFactor", e.scale_factor}, {"size", size(e.width, e.height)}});
        case Kind::ThemeChanged: return emit("theme-changed", e.dark ? "dark" : "light");
    }
}

void on_webview_event(bridge::Events& events, const std::string& label, const platform::WebViewEvent& e) {
    using Kind = platform::WebViewEventKind;
    auto emit = [&](std::string_view suffix, const json& payload) {
        (void)events.emit(EmitScope::to_webview(label), host_event(suffix), payload);
    };
    switch (e.kind) {
        case Kind::DragEnter: return emit("drag-enter", {{"paths", e.paths}, {"position", position(e.x, e.y)}});
        // Carries no paths: a listener that needs them here keeps those from the enter event.
        case Kind::DragOver: return emit("drag-over", {{"position", position(e.x, e.y)}});
        case Kind::DragDrop: return emit("drag-drop", {{"paths", e.paths}, {"position", position(e.x, e.y)}});
        case Kind::DragLeave: return emit("drag-leave", nullptr);
        // Other web view events are not passed to the page.
        default: return;
    }
}

}  // namespace

void install_host_events(App& app, bridge::Events& events) {
    // The name must be the one on_window_event emits, or the guard would ask about an event nobody
    // listens for. It is built once and kept in the lambda.
    app.add_close_guard([&events, name = host_event("close-requested")](const std::string& label) {
        return events.has_window_listener(name, label);
    });
    app.add_window_event_handler([&events](const std::string& label, const platform::WindowEvent& event) {
        on_window_event(events, label, event);
    });
    app.add_webview_event_handler([&events](const std::string& label, const platform::WebViewEvent& event) {
        on_webview_event(events, label, event);
    });
    // Both events go out without a scope, unlike those above, and the window's comes first.
    app.add_window_created_handler([&events](const std::string& label) {
        (void)events.emit(host_event("window-created"), {{"label", label}});
        (void)events.emit(host_event("webview-created"), {{"label", label}});
    });
}

}  // namespace kelvaro::shell
