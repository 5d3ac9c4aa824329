#!/usr/bin/env bash
# Builds the program optimised with the test instruments and the bare engine host into
# build/bench-webview, then runs run.mjs (arguments are passed on; --short for a quick check).
# Not part of ctest.
set -euo pipefail
cd "$(dirname "$0")/../.."
bench/build-program.sh
g++ -std=c++2b -O2 -Wall -Wextra bench/engine/bare_host.cpp -o build/bench-webview/bare_host \
  $(pkg-config --cflags --libs webkit2gtk-4.1)
exec node bench/engine/run.mjs "$@"
