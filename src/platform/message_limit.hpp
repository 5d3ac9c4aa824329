#pragma once
// The limit on a message a page posts to the host, checked in the posting frame the same way by
// every backend's injected script. Any thread.
#include <cstddef>
#include <string>

namespace kelvaro::platform {

// JavaScript for the inside of an injected script's function: `overLimit(message)` is true for a
// string over `limit` bytes in UTF-8 (0: no limit), after one console error in the posting frame.
inline std::string message_limit_js(std::size_t limit) {
    return "var limit = " + std::to_string(limit) + R"JS(;
  function utf8Length(s) {
    var n = s.length;
    for (var i = 0; i < s.length; i++) {
      var c = s.charCodeAt(i);
      if (c >= 0x80) n += (c >= 0x800 && (c < 0xd800 || c > 0xdfff)) ? 2 : 1;
    }
    return n;
  }
  function overLimit(message) {
    if (!limit || message.length * 3 <= limit) return false;
    var bytes = message.length > limit ? message.length : utf8Length(message);
    if (bytes <= limit) return false;
    console.error('ipc.postMessage: a message of ' + bytes + ' bytes is over the limit of ' + limit +
      ' bytes and was dropped');
    return true;
  }
)JS";
}

}  // namespace kelvaro::platform
