/*
 * Starts a pthread with the requested stack size, hands it the name and the function through a
 * struct on the caller's stack, and joins it before returning.
 */
#include "support/sized_thread.hpp"

#include <pthread.h>

#include <cerrno>
#include <cstring>

namespace kelvaro::support {
namespace {

struct Start {
    std::string name;
    std::function<void()> fn;
};

void* trampoline(void* arg) {
    auto* start = static_cast<Start*>(arg);
    // Thread names are limited to 15 bytes on Linux.
    pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
    start->fn();
    return nullptr;
}

std::string os_error(int code) { return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"; }

}  // namespace

std::expected<void, std::string> run_on_sized_thread(const std::string& name, std::size_t stack_bytes,
                                                     std::function<void()> fn) {
    pthread_attr_t attr;
    if (int rc = pthread_attr_init(&attr)) return std::unexpected(os_error(rc));
    Start start{name, std::move(fn)};
    pthread_t thread;
    // A size the system refuses skips the creation, yet the attributes are still destroyed before
    // the error is returned.
    int rc = pthread_attr_setstacksize(&attr, stack_bytes);
    // The new thread reads `start` from this stack frame, so the frame must outlive it; the join
    // below ensures that.
    if (rc == 0) rc = pthread_create(&thread, &attr, trampoline, &start);
    pthread_attr_destroy(&attr);
    if (rc) return std::unexpected(os_error(rc));
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace kelvaro::support
