#pragma once
// The main thread: the one that made the platform (the Platform constructor binds it). Every
// main-thread-only entry point of a backend and of the unit-test double begins with
// `expect_main_thread()`. Where assertions are compiled in (debug and sanitizer builds), a call from
// any other thread ends the process at once, naming the call, so the test that makes it fails;
// release builds (NDEBUG) compile the check out.
//
// Any thread may call both functions.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <source_location>
#include <thread>

namespace kelvaro::platform {

namespace detail {
inline std::atomic<std::thread::id> main_thread{};
}

// Makes the calling thread the main thread.
inline void bind_main_thread() { detail::main_thread.store(std::this_thread::get_id(), std::memory_order_relaxed); }

// Whether the calling thread is the main thread (true while none is bound).
[[nodiscard]] inline bool on_main_thread() {
    const std::thread::id main = detail::main_thread.load(std::memory_order_relaxed);
    return main == std::thread::id() || main == std::this_thread::get_id();
}

inline void expect_main_thread([[maybe_unused]] std::source_location where = std::source_location::current()) {
#ifndef NDEBUG
    if (on_main_thread()) return;
    std::fprintf(stderr, "%s:%u: %s is main-thread only, and was called from another thread\n", where.file_name(),
                 unsigned(where.line()), where.function_name());
    std::fflush(stderr);
    std::abort();
#endif
}

}  // namespace kelvaro::platform
