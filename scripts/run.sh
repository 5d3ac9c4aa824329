#!/usr/bin/env bash
# Sets up, builds the development variant and runs it on the bundled demo page.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$(nproc)"
scripts/build-client.sh --build-only

node dev/server.mjs &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  (exec 3<>/dev/tcp/127.0.0.1/9003) 2>/dev/null && break
  sleep 0.1
done

if [ -n "${DISPLAY:-}" ]; then
  build/dev/kelvaro
else
  echo "run: no display; starting the program under xvfb-run"
  xvfb-run -a -s "-noreset -screen 0 1600x1000x24" build/dev/kelvaro
fi
