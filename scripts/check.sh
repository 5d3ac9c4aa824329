#!/usr/bin/env bash
# The quick check for the working loop (a few minutes on a warm build): the format check, the
# sanitizers' build, clang-tidy on the C++ files changed (see "What changed" below), the unit tests and URL
# conformance, and the end-to-end tests of the rooms
# the change touches. The test command (scripts/test.sh) stays the gate: it runs everything, the
# Windows builds and tests among it.
#
#   scripts/check.sh                      the end-to-end tests chosen from the changed files
#   scripts/check.sh e2e.events e2e.tray  these end-to-end tests instead (ctest's names)
#   scripts/check.sh --no-e2e             none
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
source scripts/step.sh

# What changed: commits since the branch left main, and what is not committed yet. On main itself,
# the commits since the last run of this check that chose its end-to-end tests itself and passed
# (build/check-passed), so that what was committed before the check ran is still checked.
base=$(git merge-base HEAD main 2>/dev/null || git rev-parse HEAD)
passed=build/check-passed
if [ "$base" = "$(git rev-parse HEAD)" ] && [ -s "$passed" ] &&
  git merge-base --is-ancestor "$(cat "$passed")" HEAD 2>/dev/null; then
  base=$(cat "$passed")
fi
mapfile -t changed < <({ git diff --name-only "$base"; git ls-files --others --exclude-standard; } | sort -u)

# The end-to-end tests of a changed file's room.
e2e_of() {
  case $1 in
    tests/e2e/windows/*) ;;  # Wine: the test command runs them
    tests/e2e/harness.mjs | tests/e2e/*.py | dev/* | CMakeLists.txt | src/CMakeLists.txt | src/main.cpp | src/lib.*)
      echo all ;;
    tests/e2e/*.test.mjs) basename "$1" .test.mjs | sed 's/^/e2e./' ;;
    tests/e2e/desktop_services.mjs | tests/e2e/pages/desktop_session.html) echo e2e.sni_tray e2e.portal_shortcut e2e.wayland ;;
    tests/e2e/pages/shortcut.html) echo e2e.global_shortcut ;;
    tests/e2e/pages/*) basename "$1" .html | sed 's/^/e2e./' ;;
    src/bridge/*) echo e2e.bridge e2e.trust e2e.events e2e.core_groups e2e.documents ;;
    src/manifest/*) echo e2e.trust e2e.core_groups e2e.menu_tray ;;
    src/webview/*) echo e2e.webview e2e.bridge ;;
    src/shell/* | src/groups/*.* | src/groups/app/* | src/groups/window/* | src/groups/webview/* | src/groups/image/* | src/groups/resources/* | src/groups/path/* | src/groups/menu/* | src/groups/tray/* | src/groups/event/*)
      echo e2e.core_groups e2e.menu_tray e2e.events e2e.main_window e2e.documents ;;
    src/groups/deep_link/*) echo e2e.deep_link ;;
    src/groups/notification/*) echo e2e.notification ;;
    src/groups/global_shortcut/*) echo e2e.global_shortcut ;;
    src/tray.* | src/main_window.*) echo e2e.tray e2e.main_window e2e.demo ;;
    src/test_hooks.* | src/run_native.*) echo e2e.webview e2e.main_window ;;
    src/platform/linux/gtk_tray.* | src/platform/linux/gtk_menu.* | src/platform/linux/gtk_menus.*)
      echo e2e.tray e2e.menu_tray ;;
    src/platform/linux/x11_hotkeys.* | src/platform/linux/x11_keysyms.*) echo e2e.global_shortcut e2e.portal_shortcut ;;
    src/platform/linux/sni_tray.* | src/platform/linux/dbus_menu.*) echo e2e.sni_tray e2e.wayland ;;
    src/platform/linux/portal_hotkeys.*) echo e2e.portal_shortcut e2e.wayland ;;
    src/platform/linux/session_tray.*) echo e2e.tray e2e.sni_tray e2e.wayland ;;
    src/platform/linux/session_bus.*) echo e2e.tray e2e.sni_tray e2e.global_shortcut e2e.portal_shortcut e2e.wayland ;;
    src/platform/linux/linux_platform.*)  # the aggregate, and the choice of hot keys
      echo e2e.main_window e2e.webview e2e.events e2e.core_groups e2e.global_shortcut e2e.portal_shortcut e2e.wayland ;;
    src/platform/linux/dbus_notifications.*) echo e2e.notification ;;
    src/platform/linux/xdg_scheme_registry.*) echo e2e.deep_link ;;
    src/platform/linux/* | src/platform/*.hpp) echo e2e.main_window e2e.webview e2e.events e2e.core_groups ;;
    client/*) echo e2e.demo ;;
    packaging/*) echo e2e.package_deb ;;
  esac
}

e2e=()
no_e2e=false
if (($#)); then
  for arg in "$@"; do
    if [ "$arg" = --no-e2e ]; then no_e2e=true; else e2e+=("$arg"); fi
  done
else
  mapfile -t e2e < <(for file in "${changed[@]}"; do e2e_of "$file"; done | tr ' ' '\n' | sort -u)
fi
$no_e2e && e2e=()

step "format" scripts/format.sh --check

build() {
  cmake --preset asan >/dev/null && cmake --build --preset asan -j"$(nproc)"
}
step "sanitizers' build" build
step "clang-tidy (files changed since $(git rev-parse --short "$base"))" scripts/tidy.sh --changed "$base"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
step "unit tests" ctest --preset asan -j"$(nproc)" -R '^(unit_tests|url_conformance\.)'

# The client library's tests run the host's page scripts and read its fixed names: a change to
# either, or to the library, runs them; else the end-to-end tests need only its build.
if printf '%s\n' "${changed[@]}" | grep -qE '^(client/|src/bridge/scripts/|src/groups/[^/]+/scripts/|src/bridge/fixed_names\.hpp$|CMakeLists\.txt$)'; then
  step "client library" scripts/build-client.sh
elif ((${#e2e[@]})); then
  step "client library" scripts/build-client.sh --build-only
fi
if printf '%s\n' "${e2e[@]}" | grep -qx all; then
  step "end-to-end tests (all)" ctest --preset asan -j4 -L e2e -E '^e2e\.package_deb$'
elif ((${#e2e[@]})); then
  pattern="^($(IFS='|'; echo "${e2e[*]}" | sed 's/\./\\./g'))\$"
  # A name that matches no test is a mistake, not a pass.
  step "end-to-end tests (${e2e[*]})" ctest --preset asan -j4 -L e2e -R "$pattern" --no-tests=error
fi
if (($# == 0)); then
  mkdir -p build
  git rev-parse HEAD >"$passed"
fi
echo "check.sh: done in $((SECONDS - started)) s"
