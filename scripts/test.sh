#!/usr/bin/env bash
# Sets up, builds and runs every test: the format check and clang-tidy, unit tests and the program's
# end-to-end tests under AddressSanitizer and UndefinedBehaviorSanitizer, the unit tests again under
# ThreadSanitizer, the release program's check, the fuzz targets over their seeds, the page client
# library's checks, URL conformance, the packages, and the Windows build's tests under Wine; it also
# builds the release kelvaro.exe. Every build treats a warning as an error (the presets say so).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
started=$SECONDS
source scripts/step.sh

# The Windows builds (MinGW-w64): the Wine prefix and the test build, then the release kelvaro.exe.
# The test build takes one compile at a time beside the steps below, from the start, so that its
# tests (which mostly wait on Wine) run beside theirs; the release build then takes the processor
# at the lowest priority: what the steps leave idle (linking, the tests' waits) is its.
windows_builds() {
  scripts/wine-prefix.sh
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j1
  touch build/windows-test-build.done
  renice -n 19 -p "$BASHPID" >/dev/null
  cmake --preset windows-release >/dev/null
  cmake --build --preset windows-release -j"$jobs"
}
# The formatting first: it takes seconds.
step "format check" scripts/format.sh --check

mkdir -p build
rm -f build/windows-test-build.done
set -m  # in a process group of its own, so that a failure below stops them all
windows_builds >build/windows-builds.log 2>&1 &
windows_pid=$!
set +m
tidy_pid=""
trap 'kill -- "-$windows_pid" ${tidy_pid:+"-$tidy_pid"} 2>/dev/null || true' EXIT

# The unit tests under ThreadSanitizer: commands answered on worker threads, emitters, page
# channels, shortcuts asked from other threads.
tsan() {
  cmake --preset tsan >/dev/null &&
    cmake --build --preset tsan -j"$jobs" --target unit_tests &&
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/tsan/tests/unit_tests --gtest_brief=1
}
step "ThreadSanitizer" tsan

# What ships: the release program, checked for test instruments.
release() {
  cmake --preset release >/dev/null &&
    cmake --build --preset release -j"$jobs" &&
    scripts/check-release.sh build/release/kelvaro
}
step "release program" release

# The fuzz targets over their seeds and a fixed set of inputs beyond (scripts/fuzz-smoke.sh alone
# runs longer and explores anew).
step "fuzzing" env FUZZ_RUNS=4000 scripts/fuzz-smoke.sh

# The page client library: build, type check, unit tests. The end-to-end tests serve its build.
step "client library" scripts/build-client.sh

# Everything else on the sanitizers' build: the unit tests, the benchmarks (built only), the
# program; then its tests, four at a time (the end-to-end ones mostly wait on their desktops, each
# in a network of its own).
asan_build() {
  cmake --preset asan >/dev/null && cmake --build --preset asan -j"$jobs"
}
step "sanitizers' build" asan_build
# clang-tidy over the Linux sources (the sanitizers' and the fuzz build's databases), beside the
# sanitizers' tests, whose end-to-end half mostly waits on the desktop. (Started at the lowest
# priority from the beginning instead, it got so little of the processor that it ended 164 s
# after those tests.)
set -m
scripts/tidy.sh >build/tidy.log 2>&1 &
tidy_pid=$!
set +m
# The Windows tests under Wine, once the test build is there: unit tests, URL conformance, the
# backend's tests, the program's end-to-end tests.
windows_wait() {  # until the Windows builds end; a failure ends the run with their log
  if ! wait "$windows_pid"; then
    tail -n 100 build/windows-builds.log
    echo "test.sh: the Windows builds failed (build/windows-builds.log)" >&2
    exit 1
  fi
  trap - EXIT
}
windows_test_build_wait() {
  while [ ! -e build/windows-test-build.done ]; do
    kill -0 "$windows_pid" 2>/dev/null || windows_wait  # ended before it: failed, or it is there now
    sleep 1
  done
}
windows_tests() {
  step "the rest of the Windows test build" windows_test_build_wait &&
    step "Windows tests" "${isolated[@]}" ctest --preset windows
}

# The Windows tests too, where the machine gives them a network of their own: their pages use the
# port of the Linux tests that run on the machine's own network.
isolated=()
windows_beside=""
if tests/e2e/own_network.sh true 2>/dev/null; then
  isolated=(tests/e2e/own_network.sh)
  windows_beside=1
  windows_tests >build/windows-tests.log 2>&1 &
  windows_tests_pid=$!
fi
asan_status=0
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
step "sanitizers' tests" ctest --preset asan -j4 || asan_status=$?
tidy_status=0
step "the rest of clang-tidy" wait "$tidy_pid" || tidy_status=$?
tail -n 50 build/tidy.log

windows_status=0
if [ -n "$windows_beside" ]; then
  step "the rest of the Windows tests" wait "$windows_tests_pid" || windows_status=$?
  cat build/windows-tests.log
else
  windows_tests || windows_status=$?
fi
step "the rest of the Windows release build" windows_wait
echo "test.sh: the release kelvaro.exe is $(stat -c %s "$(scripts/windows-release-exe.sh)") bytes"

# The release packages, made from the two release programs and checked.
step "release packages" scripts/test-packages.sh

echo "test.sh: done in $((SECONDS - started)) s"
[ "$asan_status" -eq 0 ] && [ "$windows_status" -eq 0 ] && [ "$tidy_status" -eq 0 ]
