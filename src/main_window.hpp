#pragma once
// The program's one window, labelled "main", and how the program brings it forward.
#include "shell/app.hpp"

namespace kelvaro {

inline constexpr std::string_view main_label = "main";

// The window holding the web view labelled "main", provided it holds no web view of another label;
// nullptr when there is none. Main thread.
shell::Window* find_main_window(shell::App& app);

// Shows the main window, then gives it the input focus; results are ignored and a minimised window
// stays minimised. Does nothing when there is no main window. Main thread.
void show_main_window(shell::AppHandle app);

// Shows the main window, restores it when minimised and gives it the input focus: what a person's
// click on one of the program's notifications asks for. Results are ignored. Main thread.
void bring_main_window_forward(shell::AppHandle app);

}  // namespace kelvaro
