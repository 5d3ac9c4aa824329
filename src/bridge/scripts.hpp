#pragma once
// The bridge's scripts injected into every document, assembled from the embedded sources.
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::bridge {

// The OS name the page's bridge builds custom-scheme addresses for.
std::string_view os_name();

// In order: context flag and internals object, invoke script, metadata, bundle.
std::vector<std::string> bridge_scripts(std::string_view invoke_key, std::string_view window, std::string_view webview,
                                        bool freeze_prototype);

// Where the event group's dispatcher goes into the bundle; set once, before any web view exists.
void set_event_dispatcher(std::string script);

}  // namespace kelvaro::bridge
