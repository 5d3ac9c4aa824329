// The program's page for an unreachable one, its back-off, and which engine failures count.
#include <gtest/gtest.h>

#include "platform/windows_rules/navigation_failure.hpp"
#include "webview/offline.hpp"

using namespace kelvaro;
using namespace std::chrono_literals;

TEST(OfflinePage, BacksOffByDoublingUpToItsLongestWait) {
    const std::vector<std::pair<unsigned, std::chrono::milliseconds>> cases = {
        {1, 1s}, {2, 2s}, {3, 4s}, {5, 16s}, {6, 30s}, {7, 30s}, {1000, 30s}, {4000000000U, 30s},
    };
    for (const auto& [attempt, delay] : cases) EXPECT_EQ(webview::retry_delay(attempt), delay) << attempt;
}

TEST(OfflinePage, RemembersTheFailedAddressUntilAPageLoads) {
    webview::Reconnect state;
    EXPECT_FALSE(state.offline());
    EXPECT_EQ(state.failed("http://127.0.0.1:9003/chat?lesson=5"), 1s);
    const unsigned first = state.generation();
    // The built-in page's own failure keeps the address it stands for.
    EXPECT_EQ(state.failed(std::string(webview::offline_address)), 2s);
    EXPECT_EQ(state.address(), "http://127.0.0.1:9003/chat?lesson=5");
    EXPECT_NE(state.generation(), first) << "a try scheduled for the first failure is stale";
    EXPECT_TRUE(state.offline());
    state.loaded();
    EXPECT_FALSE(state.offline());
    EXPECT_EQ(state.failed("https://kelvaro.example/chat"), 1s) << "the back-off starts afresh";
}

TEST(OfflinePage, SaysWhatHappenedInVietnameseAndRetriesTheAddressAsText) {
    const auto page = webview::offline_page("https://kelvaro.example/chat?a='</script><b>\"");
    for (const char* text : {"Không thể kết nối tới Kelvaro", "Thử lại", "<html lang=\"vi\">"})
        EXPECT_NE(page.find(text), std::string::npos) << text;
    // The address is a script string that no text of its own can end.
    EXPECT_NE(page.find(R"("https://kelvaro.example/chat?a='\u003c/script>\u003cb>\"")"), std::string::npos) << page;
    EXPECT_EQ(page.find("</script><b>"), std::string::npos);
}

TEST(OfflinePage, EngineStatusesThatAreNetworkFailures) {
    // The engine's navigation error statuses, by number.
    for (int status = 0; status <= 19; ++status)
        EXPECT_EQ(platform::windows_rules::is_network_failure(status), status >= 1 && status <= 13) << status;
}
