#pragma once
// Which of the web engine's navigation error statuses are failures to reach the page at the
// network level: certificates (1-5), an unreachable server, a time-out, a broken answer, a
// connection aborted, reset, lost or refused, a name not found (6-13). Not: an unknown status (0),
// a navigation stopped (14), a failed redirect (15), an unexpected error (16), or credentials asked
// for (17, 18): the server answered.
namespace kelvaro::platform::windows_rules {

constexpr bool is_network_failure(int web_error_status) { return web_error_status >= 1 && web_error_status <= 13; }

}  // namespace kelvaro::platform::windows_rules
