#pragma once
// The run sequence: assemble, build and run the application.
#include "platform/platform.hpp"

namespace kelvaro {

inline constexpr std::size_t context_thread_stack_bytes = 8 * 1024 * 1024;

// Runs the whole sequence on `platform` and returns the process exit status: 0 after a normal
// exit, 101 after a fatal failure (its message is on standard error).
int run_with(platform::Platform& platform);

// The program: runs on the native platform and ends the process.
[[noreturn]] void run();

}  // namespace kelvaro
