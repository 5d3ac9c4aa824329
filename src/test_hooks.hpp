#pragma once
// Failure paths the end-to-end tests reach on purpose. Compiled in only with KELVARO_TEST_HOOKS
// (development and sanitizer builds); release builds have none and read no environment.
#include <string_view>

#include "manifest/app_manifest.hpp"
#include "shell/app.hpp"

namespace kelvaro::test_hooks {

// The fault named by KELVARO_TEST_FAULT, or empty. Known faults:
//   "context"            creating the manifest fails
//   "deep-link-settings" the deep-link group gets settings it cannot read
//   "setup-hook"         the setup hook fails after the main window exists
//   "tray-image"         the manifest's tray entry has no image, so its icon cannot be made
//   "window-icon"        there is no default window icon, so the program's tray icon cannot be made
//   "missing-runtime"    the web engine probe answers that there is no engine
//   "ipc-scheme-down"    the bridge's "ipc" scheme is not served, so pages fall back to the message channel
std::string_view fault();
bool has_fault(std::string_view name);

// Applies the faults that alter the manifest.
void apply(manifest::AppManifest& manifest);
// Applies the faults that alter the built application.
void apply(shell::App& app);

// With KELVARO_TEST_INSTRUMENTS set, adds the command group "kelvaro-test" (permitted for the main
// window's local content) for what the real groups do not offer the tests:
//   echo {any}                  answers the payload (bytes payloads as bytes); async_echo the same
//                               from the worker pool
//   sized {kind, size}          a JSON object, JSON string or byte answer of exactly `size` bytes
//   stream {channel, count}     sends `count` messages 0..count-1 on the page channel, then drops it
//   need {value: u32}           answers `value`, to show the argument errors
//   throw, async_throw          throw an exception (on the main thread, on a worker)
//   park {size: u32, expires_ms?: u32}
//                               caches a JSON string of `size` bytes for the calling web view,
//                               as a large answer would be (expiring as one does, or after
//                               `expires_ms`), and answers its data identifier
//   cached                      the cache's {entries, bytes}, expired ones dropped first
//   deep_link {command, ...}    runs the deep-link group's `command` with this payload (register
//                               and unregister, which the permission table keeps from pages)
// and gives every web view what the end-to-end tests observe: the invoke key as
// `__kelvaroTestInvokeKey`;
// an injected global `__kelvaroTestInjected` (a count of runs per document); the scheme "echo",
// which answers each request from another thread with its method, URL, headers and body as JSON;
// and lines on standard output for every window made, posted message and web view event. A posted
// "eval-order" makes the host evaluate five scripts that append 1 to 5 to `window.__evalOrder`.
// For the web-view benchmark: the scheme "noop", which answers every request at once with status
// 200 and an empty body; a posted `{"cmd":"bench-ping","callback":<u32>,...}` (which the bridge
// drops for its key) is answered by evaluating `window.__kelvaroBenchPong(<u32>)`; and with
// KELVARO_TEST_QUIET set, posted messages are not written to standard output.
void install_instruments(shell::App& app);

}  // namespace kelvaro::test_hooks
