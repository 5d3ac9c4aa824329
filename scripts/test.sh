#!/usr/bin/env bash
# Sets up, builds and runs every test: unit tests (also under AddressSanitizer and
# UndefinedBehaviorSanitizer, the threaded ones under ThreadSanitizer), the release program's
# check, the Windows build's tests under Wine, a short fuzzing run, the page client library's checks,
# URL conformance, end-to-end tests on a private desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

# The logic under the sanitizers (the unit tests need no display).
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs" --target unit_tests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 build/asan/tests/unit_tests --gtest_brief=1

# What worker threads do (answer, emit, send on page channels) under ThreadSanitizer.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$jobs" --target thread_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/tsan/tests/thread_tests --gtest_brief=1 --gtest_filter='Threads.*'

# What ships: the release program, checked for test instruments.
cmake --preset release >/dev/null
cmake --build --preset release -j"$jobs"
scripts/check-release.sh build/release/kelvaro

# The fuzz targets over their seeds and briefly beyond.
scripts/fuzz-smoke.sh

# The page client library: build, type check, unit tests. The end-to-end tests serve its build.
scripts/build-client.sh

# Everything, on the development build.
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$jobs"

# The Windows build (MinGW-w64) compiles at low priority while the development build's tests run
# (its end-to-end tests mostly wait on their desktop). Its tests then run under Wine in a prepared
# prefix: unit tests, URL conformance, the backend's tests, the program's end-to-end tests.
scripts/wine-prefix.sh
cmake --preset windows >/dev/null
nice -n 15 cmake --build --preset windows -j"$jobs" >build/windows-build.log 2>&1 &
windows_build=$!
trap 'kill "$windows_build" 2>/dev/null || true' EXIT
dev_status=0
ctest --preset dev || dev_status=$?
if ! wait "$windows_build"; then
  tail -n 100 build/windows-build.log
  echo "the Windows build failed (build/windows-build.log)" >&2
  exit 1
fi
trap - EXIT
ctest --preset windows

# The release packages, made from the release programs and checked.
scripts/test-packages.sh
exit "$dev_status"
