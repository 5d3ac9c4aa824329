#pragma once
// The host's window and web view events, emitted to the page through the event layer, and the
// close guard that leaves a window open while the page listens for its close requests.
namespace kelvaro::bridge {
class Events;
}

namespace kelvaro::shell {

class App;

// Before any window exists.
void install_host_events(App& app, bridge::Events& events);

}  // namespace kelvaro::shell
