#pragma once
// The names through which the page's client library and the host meet; the client library must
// hold the same values.
#include <string_view>

namespace kelvaro::bridge::names {

inline constexpr std::string_view internals_object = "__SASH_BRIDGE__";
inline constexpr std::string_view page_context_flag = "isSash";
inline constexpr std::string_view pattern_property = "__SASH_PATTERN__";
inline constexpr std::string_view callback_header = "Sash-Callback";
inline constexpr std::string_view error_header = "Sash-Error";
inline constexpr std::string_view invoke_key_header = "Sash-Invoke-Key";
inline constexpr std::string_view response_header = "Sash-Response";
inline constexpr std::string_view channel_id_header = "Sash-Channel-Id";
inline constexpr std::string_view invoke_key_field = "__sashInvokeKey";
inline constexpr std::string_view to_ipc_method = "__sashToIpc";
inline constexpr std::string_view channel_group = "__sash_channel__";
inline constexpr std::string_view fetch_command = "plugin:__sash_channel__|fetch";
inline constexpr std::string_view drag_region_attribute = "data-sash-drag-region";
inline constexpr std::string_view asset_scheme = "asset";
inline constexpr std::string_view asset_host = "asset.localhost";
inline constexpr std::string_view event_prefix = "sash://";
inline constexpr std::string_view events_object = "__SASH_EVENTS__";
inline constexpr std::string_view ipc_scheme = "ipc";

// The shell layer's version, answered by plugin:app|sash_version.
inline constexpr std::string_view shell_version = "1.0.0";

}  // namespace kelvaro::bridge::names
