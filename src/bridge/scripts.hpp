#pragma once
// The bridge's scripts injected into every document, assembled from the embedded sources.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvaro::bridge {

// `source` with every occurrence of each placeholder replaced by its value, in one pass over the
// source: text that a value brings in is never read for placeholders.
std::string fill_placeholders(std::string_view source,
                              std::initializer_list<std::pair<std::string_view, std::string_view>> values);

// In order: context flag and internals object, invoke script, metadata, bundle. `os_name` is the
// name the page's bridge builds custom-scheme addresses for.
std::vector<std::string> bridge_scripts(std::string_view invoke_key, std::string_view os_name, std::string_view window,
                                        std::string_view webview, bool freeze_prototype);

// Where the event group's dispatcher goes into the bundle; set once, before any web view exists.
void set_event_dispatcher(std::string script);

}  // namespace kelvaro::bridge
