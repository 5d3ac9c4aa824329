#!/usr/bin/env bash
# Builds the program optimised, with the test instruments, into build/bench-webview and measures
# bridge round trips in the real web view (see run.mjs; arguments are passed on). Not part of ctest.
set -euo pipefail
cd "$(dirname "$0")/../.."
bench/build-program.sh
KELVARO_BIN="$PWD/build/bench-webview/kelvaro" exec node bench/webview/run.mjs "$@"
