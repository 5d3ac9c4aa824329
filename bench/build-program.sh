#!/usr/bin/env bash
# Builds the program optimised, with the test instruments, into build/bench-webview, for the
# benchmarks that drive the real program (webview/, hotkey/). Run from the repository's root.
set -euo pipefail
scripts/setup.sh
cmake -S . -B build/bench-webview -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARO_DEV_PAGE=ON -DKELVARO_TEST_HOOKS=ON \
  -DKELVARO_TESTS=OFF -DKELVARO_BENCH=OFF >/dev/null
cmake --build build/bench-webview -j2 --target kelvaro
