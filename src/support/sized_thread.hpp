#pragma once
// Runs one function on a new named thread with a given stack size and waits for it.
#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace kelvaro::support {

// Returns the OS's error text when the thread cannot be created; otherwise `fn` has run to its end.
std::expected<void, std::string> run_on_sized_thread(const std::string& name, std::size_t stack_bytes,
                                                     std::function<void()> fn);

}  // namespace kelvaro::support
