// The entry of the page-bridge fuzz targets: builds the program on the in-process platform the
// way the program assembles itself, and runs libFuzzer from inside its running event loop, after
// the main window and the tray exist, so that every command meets the program as a page does.
#include <cstdint>
#include <variant>

#include "bridge_app.hpp"
#include "groups/groups.hpp"
#include "lib.hpp"
#include "manifest/app_manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv, int (*callback)(const std::uint8_t*, std::size_t));

namespace fuzzing {

BridgeApp& BridgeApp::instance() {
    static BridgeApp* made = new BridgeApp;  // lives until the process ends
    return *made;
}

namespace {

// A desktop with something to report: two monitors, every known folder, a cursor.
void furnish(platform::testing::FakePlatform& p) {
    p.monitor_list = {{"DP-1", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1040}}, 1.0, true},
                      {"HDMI-1", {{1920, -200}, {2560, 1440}}, {{1920, -200}, {2560, 1440}}, 1.5, false}};
    for (int f = 0; f <= int(platform::KnownFolder::ProgramFolder); ++f)
        p.folders[platform::KnownFolder(f)] = "/home/hoc/folder" + std::to_string(f);
    p.cursor = {640, 400};
}

bridge::Commands echo_group() {
    bridge::Commands fuzz("fuzz");
    fuzz.sync("echo", [](bridge::Invocation& c) {
        if (auto* bytes = std::get_if<bridge::Bytes>(&c.request.body)) return bridge::Answer::bytes(bytes->data);
        return bridge::Answer::json(std::get<nlohmann::json>(c.request.body));
    });
    return fuzz;
}

}  // namespace
}  // namespace fuzzing

int main(int argc, char** argv) {
    using namespace fuzzing;
    BridgeApp& b = BridgeApp::instance();
    furnish(b.platform);
    auto builder = kelvaro::groups::builder(b.platform);
    if (!builder) BridgeApp::fail(builder.error());
    kelvaro::assemble(*builder).arguments({"kelvaro"});
    auto manifest = kelvaro::manifest::build_manifest();
    if (!manifest) BridgeApp::fail(manifest.error());
    kelvaro::manifest::grant_group(manifest->permissions, "fuzz", {"echo"});
    auto app = std::move(*builder).build(std::move(*manifest));
    if (!app) BridgeApp::fail(app.error());
    b.app = app->get();
    b.app->bridge().add_commands(echo_group());
    int status = 1;
    b.platform.while_running = [&](platform::testing::FakePlatform& p) {
        if (p.webviews.empty() || p.tray_icons.size() < 2) BridgeApp::fail("the program did not set up");
        b.webview = p.webviews.front();
        status = LLVMFuzzerRunDriver(&argc, &argv, LLVMFuzzerTestOneInput);
    };
    (*app)->run([](kelvaro::shell::RunEvent) {});
    return status;
}
