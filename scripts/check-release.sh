#!/usr/bin/env bash
# Checks that the release program is what users get: it reads no test environment variable and
# carries none of the test instruments (their command group, schemes and page globals).
# Usage: scripts/check-release.sh build/release/kelvaro
set -euo pipefail
program=${1:?the release program}
found=$(strings -n 4 "$program" | grep -E 'KELVARO_TEST|kelvaro-test|__kelvaroTest|bench-ping|noop://|echo://' || true)
if [ -n "$found" ]; then
  echo "check-release: $program carries test instruments:" >&2
  echo "$found" | sort -u | head -20 >&2
  exit 1
fi
echo "check-release: $program reads no test variable and carries no test instrument"
