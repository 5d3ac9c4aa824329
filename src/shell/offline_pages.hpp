#pragma once
// The built-in page in place of one that cannot be reached, and the tries to load it again
// (webview/offline.hpp has the rules). Main thread.
namespace kelvaro::shell {

class App;

// Before the first web view is created: every web view of `app` shows the built-in page when its
// page fails to load at the network level, and loads that page again by itself.
void install_offline_pages(App& app);

}  // namespace kelvaro::shell
