#!/usr/bin/env bash
# Sets up, builds and runs every test: unit tests and the program's end-to-end tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the threaded ones under ThreadSanitizer, the
# release program's check, a short fuzzing run, the page client library's checks, URL conformance,
# the packages, and the Windows build's tests under Wine; it also builds the release kelvaro.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
started=$SECONDS
# Prints how long each step took, so that the run's time can be kept in view.
step() {
  local name=$1 from=$SECONDS
  shift
  "$@"
  echo "test.sh: $name took $((SECONDS - from)) s (at $((SECONDS - started)) s)"
}

# What worker threads do (answer, emit, send on page channels) under ThreadSanitizer.
tsan() {
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan -j"$jobs" --target thread_tests
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/tsan/tests/thread_tests --gtest_brief=1 --gtest_filter='Threads.*'
}
step "ThreadSanitizer" tsan

# What ships: the release program, checked for test instruments.
release() {
  cmake --preset release >/dev/null
  cmake --build --preset release -j"$jobs"
  scripts/check-release.sh build/release/kelvaro
}
step "release program" release

# The fuzz targets over their seeds and briefly beyond.
step "fuzzing" scripts/fuzz-smoke.sh

# The page client library: build, type check, unit tests. The end-to-end tests serve its build.
step "client library" scripts/build-client.sh

# Everything else on the sanitizers' build: the unit tests, the benchmarks (built only), the program.
asan_build() {
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j"$jobs"
}
step "sanitizers' build" asan_build

# The Windows build (MinGW-w64) compiles at low priority while the sanitizers' tests run (the
# end-to-end ones mostly wait on their desktop). Its tests then run under Wine in a prepared prefix
# (unit tests, URL conformance, the backend's tests, the program's end-to-end tests) while the
# release kelvaro.exe compiles.
scripts/wine-prefix.sh
background() {  # name, log, command...: runs the command niced in the background
  local log=$2
  shift 2
  nice -n 15 "$@" >"$log" 2>&1 &
  pending=$!
  trap 'kill "$pending" 2>/dev/null || true' EXIT
}
await() {  # name, log: waits for the background command, shows its log's end if it failed
  if ! wait "$pending"; then
    tail -n 100 "$2"
    echo "test.sh: $1 failed ($2)" >&2
    exit 1
  fi
  trap - EXIT
}
cmake --preset windows >/dev/null
background "the Windows build" build/windows-build.log cmake --build --preset windows -j"$jobs"
asan_status=0
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
step "sanitizers' tests" ctest --preset asan || asan_status=$?
step "the rest of the Windows build" await "the Windows build" build/windows-build.log

cmake --preset windows-release >/dev/null
background "the Windows release build" build/windows-release-build.log cmake --build --preset windows-release -j"$jobs"
windows_status=0
step "Windows tests" ctest --preset windows || windows_status=$?
step "the rest of the Windows release build" await "the Windows release build" build/windows-release-build.log
echo "test.sh: build/windows-release/src/kelvaro.exe is $(stat -c %s build/windows-release/src/kelvaro.exe) bytes"

# The release packages, made from the two release programs and checked.
step "release packages" scripts/test-packages.sh

echo "test.sh: done in $((SECONDS - started)) s"
[ "$asan_status" -eq 0 ] && [ "$windows_status" -eq 0 ]
