#pragma once
// When a page cannot be reached: the program's own page in its place, and trying again.
//
// A web view whose top document failed to load at the network level (no network, a name not
// found, a connection refused or reset, a time-out, a TLS failure) shows the built-in page, which
// has no address of the service's (so the bridge grants it nothing), and loads the address that
// failed again: after a back-off that doubles from `first_retry` up to `longest_retry`, and at once
// when the system reports the network back. Once a page loads, the back-off starts afresh. An
// answer of the service's own (an error or a maintenance page) is a page like any other.
#include <chrono>
#include <string>
#include <string_view>

namespace kelvaro::webview {

inline constexpr std::chrono::milliseconds first_retry{1000};
inline constexpr std::chrono::milliseconds longest_retry{30000};

// The built-in page, in Vietnamese; its "Thử lại" button loads `address` again.
std::string offline_page(std::string_view address);

// The wait before try number `attempt` (from 1): first_retry, doubled each time, at most longest_retry.
std::chrono::milliseconds retry_delay(unsigned attempt);

// One web view's state. Main thread.
class Reconnect {
public:
    // A load of `address` failed at the network level: the wait before the next try. A failure of
    // the built-in page's own address counts for the address before it.
    std::chrono::milliseconds failed(std::string address);
    // A page other than the built-in one loaded.
    void loaded();
    [[nodiscard]] bool offline() const { return offline_; }
    // The address to try again.
    [[nodiscard]] const std::string& address() const { return address_; }
    // Changes with every failure and every load: a try scheduled for an earlier one is stale.
    [[nodiscard]] unsigned generation() const { return generation_; }

private:
    bool offline_ = false;
    unsigned attempts_ = 0;
    unsigned generation_ = 0;
    std::string address_;
};

// The address the built-in page is shown at.
inline constexpr std::string_view offline_address = "about:blank";

}  // namespace kelvaro::webview
