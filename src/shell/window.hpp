#pragma once
// A window of the application: its label, the native window and the labels of the web views it holds.
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace kelvaro::shell {

struct Window {
    std::string label;
    std::unique_ptr<platform::Window> native;
    std::vector<std::string> webview_labels;
    std::unique_ptr<platform::WebView> webview;  // labelled like the window; null until created
};

}  // namespace kelvaro::shell
