#!/usr/bin/env bash
# Builds the program optimised, with the test instruments, into build/bench-webview and measures
# bridge round trips in the real web view (see run.mjs; arguments are passed on). Not part of ctest.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup.sh
cmake -S . -B build/bench-webview -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARO_DEV_PAGE=ON -DKELVARO_TEST_HOOKS=ON \
  -DKELVARO_TESTS=OFF -DKELVARO_BENCH=OFF >/dev/null
cmake --build build/bench-webview -j2 --target kelvaro
KELVARO_BIN="$PWD/build/bench-webview/kelvaro" exec node bench/webview/run.mjs "$@"
