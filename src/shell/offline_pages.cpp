/*
 * Keeps one reconnect state per web view label and drives it from web view events, timers and the
 * network watch. A failed load queues two tasks, one showing the built-in page and one trying
 * again after a delay, both tagged with the generation current at that failure, so a task whose
 * number no longer matches does nothing. The web view event handler owns the shared state; the
 * other callbacks hold it weakly and end quietly once it is gone.
 */
#include "shell/offline_pages.hpp"

#include <map>
#include <memory>

#include "shell/app.hpp"
#include "webview/offline.hpp"

namespace kelvaro::shell {
namespace {

struct Pages {
    explicit Pages(App& a) : app(a) {}
    App& app;
    std::map<std::string, webview::Reconnect, std::less<>> views;  // by web view label

    // Loads the failed page of `label` again, unless a load or a later failure came first.
    void retry(const std::string& label, unsigned generation) {
        auto it = views.find(label);
        if (it == views.end() || !it->second.offline() || it->second.generation() != generation) return;
        if (auto* view = app.find_webview(label); view && view->is_alive()) view->load_url(it->second.address());
    }

    // Hands retry each state's own current generation, so that check passes and the page loads
    // without waiting for its delay.
    void retry_all_now() {
        for (auto& [label, state] : views)
            if (state.offline()) retry(label, state.generation());
    }
};

}  // namespace

void install_offline_pages(App& app) {
    auto pages = std::make_shared<Pages>(app);
    std::weak_ptr<Pages> weak = pages;
    app.platform().event_loop().watch_network([weak] {
        if (auto p = weak.lock()) p->retry_all_now();
    });
    app.add_webview_event_handler([pages](const std::string& label, const platform::WebViewEvent& event) {
        using Kind = platform::WebViewEventKind;
        if (event.kind == Kind::CloseRequestedByScript) {
            pages->views.erase(label);
        } else if (event.kind == Kind::PageLoadFinished && event.url != webview::offline_address) {
            // The built-in page's own finish is kept out by the address test; counted here, it
            // would pass for the failed page having loaded.
            if (auto it = pages->views.find(label); it != pages->views.end()) it->second.loaded();
        } else if (event.kind == Kind::PageLoadFailed) {
            // The first failure of a label creates its state. The generation is read after
            // failed(), so both tasks carry the number as this failure left it.
            auto& state = pages->views[label];
            const auto delay = state.failed(event.url);
            const unsigned generation = state.generation();
            std::weak_ptr<Pages> weak = pages;
            // Shown once the failed load has ended: a load started within its report would race it.
            pages->app.platform().event_loop().post([weak, label, generation] {
                auto p = weak.lock();
                if (!p) return;
                auto it = p->views.find(label);
                if (it == p->views.end() || it->second.generation() != generation) return;
                if (auto* view = p->app.find_webview(label); view && view->is_alive())
                    view->show_builtin_page(webview::offline_page(it->second.address()));
            });
            pages->app.platform().event_loop().post_after(delay, [weak, label, generation] {
                if (auto p = weak.lock()) p->retry(label, generation);
            });
        }
    });
}

}  // namespace kelvaro::shell
