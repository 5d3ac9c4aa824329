/*
 * Finds the main window by its web view label and shows it in two ways: one leaves a minimised
 * window minimised, the other restores it first.
 */
#include "main_window.hpp"

#include <algorithm>

namespace kelvaro {

shell::Window* find_main_window(shell::App& app) {
    for (const auto& label : app.window_labels()) {
        auto* w = app.window(label);
        const auto& views = w->webview_labels;
        if (std::find(views.begin(), views.end(), main_label) == views.end()) continue;
        // The first window holding the label decides: with views "main" and "other" the answer is
        // nullptr, and no further window is tried.
        const bool only_main = std::all_of(views.begin(), views.end(), [](const auto& l) { return l == main_label; });
        return only_main ? w : nullptr;
    }
    return nullptr;
}

void show_main_window(shell::AppHandle app) {
    auto* w = find_main_window(app.app());
    if (!w) return;
    (void)w->native->show();
    (void)w->native->focus();
}

void bring_main_window_forward(shell::AppHandle app) {
    auto* w = find_main_window(app.app());
    if (!w) return;
    (void)w->native->show();
    if (w->native->is_minimized()) (void)w->native->unminimize();
    // Where restoring is left to the OS, the window is brought forward with it.
    if (!w->native->is_minimized()) (void)w->native->focus();
}

}  // namespace kelvaro
