/*
 * Composes the built-in offline page and keeps the retry state of a web view. offline_page sets
 * the address, as a script string, between the two halves of the page; Reconnect counts failures
 * in a row and retry_delay turns that count into a wait. Nothing here starts a timer or loads a
 * page: that is left to the caller.
 */
#include "webview/offline.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace kelvaro::webview {
namespace {

// Ends inside the click handler, right after "location.href = ", so the text that follows must be
// one complete script expression.
constexpr std::string_view page_before = R"(<!doctype html>
<html lang="vi"><head><meta charset="utf-8"><title>Không thể kết nối tới Kelvaro</title>
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>
  body { font-family: sans-serif; background: #f6f7fb; color: #1f2430; margin: 0; display: flex;
         min-height: 100vh; align-items: center; justify-content: center; }
  main { max-width: 34em; padding: 2em; background: #fff; border-radius: 12px;
         box-shadow: 0 2px 12px rgba(0, 0, 0, .08); }
  h1 { font-size: 1.4em; margin-top: 0; }
  li { margin: .3em 0; }
  button { font-size: 1em; padding: .6em 1.6em; border: 0; border-radius: 8px; background: #2f6fdf;
           color: #fff; cursor: pointer; }
  p.note { color: #5b6170; font-size: .9em; }
</style></head>
<body><main>
<h1>Không thể kết nối tới Kelvaro</h1>
<p>Chương trình chưa tải được trang khoá học. Bạn hãy kiểm tra:</p>
<ul>
  <li>Máy tính đã kết nối mạng (Wi-Fi hoặc cáp mạng) chưa.</li>
  <li>Các trang web khác có mở được không.</li>
  <li>Tường lửa, phần mềm diệt virus hoặc proxy có chặn Kelvaro không.</li>
  <li>Ngày giờ của máy tính có đúng không.</li>
</ul>
<p><button id="retry" type="button">Thử lại</button></p>
<p class="note">Kelvaro sẽ tự thử lại và mở trang ngay khi có mạng.</p>
</main>
<script>
  document.getElementById('retry').addEventListener('click', function () { location.href = )";
constexpr std::string_view page_after = R"(; });
</script>
</body></html>
)";

}  // namespace

std::string offline_page(std::string_view address) {
    // The address as a script string; "<" written as an escape so that no text ends the script.
    std::string literal =
        nlohmann::json(std::string(address)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    std::string safe;
    // JSON's own syntax has no "<", so each one found here comes from the address and stands
    // inside the quotes, where the escape is valid.
    for (char c : literal) {
        if (c == '<') safe += "\\u003c";
        else safe += c;
    }
    return std::string(page_before) + safe + std::string(page_after);
}

std::chrono::milliseconds retry_delay(unsigned attempt) {
    auto delay = first_retry;
    // Doubling stops at the limit, so a large attempt cannot overflow. Attempt 5 gives 16000 ms;
    // attempt 6 reaches 32000 and is cut to 30000; attempts 0 and 1 both give 1000.
    for (unsigned i = 1; i < attempt && delay < longest_retry; ++i) delay *= 2;
    return std::min(delay, longest_retry);
}

std::chrono::milliseconds Reconnect::failed(std::string address) {
    if (address != offline_address) address_ = std::move(address);
    offline_ = true;
    ++generation_;
    // Counted up first, so the first failure asks for attempt 1.
    return retry_delay(++attempts_);
}

void Reconnect::loaded() {
    offline_ = false;
    attempts_ = 0;
    ++generation_;
}

}  // namespace kelvaro::webview
