/*
 * Runs the program from assembly to exit status. The builder gets its groups and arguments first,
 * the manifest is built on a thread of its own, and both are then moved into the finished app,
 * whose run result is returned. Each stage needs the one before it, so a failure prints one
 * message and ends the sequence.
 */
#include "lib.hpp"
#include "groups/groups.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "groups/deep_link/deep_link.hpp"
#include "groups/global_shortcut/global_shortcut.hpp"
#include "groups/notification/notification.hpp"
#include "main_window.hpp"
#include "shell/builder.hpp"
#include "support/sized_thread.hpp"
#include "test_hooks.hpp"
#include "tray.hpp"

namespace kelvaro {
namespace {

// Returns the status instead of ending the process, so the caller's locals are still destroyed on
// the way out.
int fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    return shell::App::fatal_exit_status;
}

}  // namespace

shell::Builder& assemble(shell::Builder& builder) {
    return builder.group(std::make_unique<groups::global_shortcut::GlobalShortcut>())
        .group(std::make_unique<groups::notification::Notification>(bring_main_window_forward))
        .group(std::make_unique<groups::deep_link::DeepLink>())
        .setup([](shell::App& app) { return setup_tray(app); });
}

int run_with(platform::Platform& platform, std::vector<std::string> arguments) {
    auto builder = groups::builder(platform);
    if (!builder) return fatal("failed to run the application: " + builder.error());
    assemble(*builder).arguments(std::move(arguments));

    // Two layers: the outer optional is empty while the thread body has stored nothing, the inner
    // expected holds the manifest or its error. Both are checked before use.
    std::optional<std::expected<manifest::AppManifest, std::string>> context;
    auto thread = support::run_on_sized_thread("kelvaro-context", context_thread_stack_bytes, [&] {
        context = test_hooks::has_fault("context")
                      ? std::expected<manifest::AppManifest, std::string>(std::unexpected("injected test fault"))
                      : manifest::build_manifest();
    });
    if (!thread) return fatal("unable to create thread with 8MiB stack: " + thread.error());
    if (!context || !*context)
        return fatal("the generated application context failed during creation: " +
                     (context ? context->error() : std::string("no value")));
    // Has to come before build, which moves the manifest away.
    test_hooks::apply(**context);

    auto app = std::move(*builder).build(std::move(**context));
    if (!app) return fatal("failed to run the application: " + app.error());
    test_hooks::apply(**app);
    test_hooks::install_instruments(**app);
    return (*app)->run([](shell::RunEvent) {});
}

}  // namespace kelvaro
