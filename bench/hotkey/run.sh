#!/usr/bin/env bash
# Builds the program optimised (as bench/webview/run.sh does, into build/bench-webview) and measures
# its CPU use while a system-wide shortcut is held (see run.mjs; arguments are passed on).
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup.sh
cmake -S . -B build/bench-webview -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARO_DEV_PAGE=ON -DKELVARO_TEST_HOOKS=ON \
  -DKELVARO_TESTS=OFF -DKELVARO_BENCH=OFF >/dev/null
cmake --build build/bench-webview -j2 --target kelvaro
KELVARO_BIN="$PWD/build/bench-webview/kelvaro" exec node bench/hotkey/run.mjs "$@"
