#!/usr/bin/env bash
# Builds the program optimised (as bench/webview/run.sh does, into build/bench-webview) and measures
# its CPU use while a system-wide shortcut is held (see run.mjs; arguments are passed on).
set -euo pipefail
cd "$(dirname "$0")/../.."
bench/build-program.sh
KELVARO_BIN="$PWD/build/bench-webview/kelvaro" exec node bench/hotkey/run.mjs "$@"
