#pragma once
// The run sequence: assemble, build and run the application.
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "shell/builder.hpp"

namespace kelvaro {

inline constexpr std::size_t context_thread_stack_bytes = std::size_t{8} * 1024 * 1024;

// Registers the program's own groups (beside the core ones) on `builder`, in their order, and its setup hook (the
// tray): what the program is made of beside the core groups the builder brings. Main thread.
shell::Builder& assemble(shell::Builder& builder);

// Runs the whole sequence on `platform` and returns the process exit status: 0 after a normal
// exit, 101 after a fatal failure (its message is on standard error).
// `arguments`: the process arguments, program path first, as UTF-8.
int run_with(platform::Platform& platform, std::vector<std::string> arguments = {});

// The program: runs on the native platform with the process arguments and ends the process.
[[noreturn]] void run(int argc, char** argv);

}  // namespace kelvaro
