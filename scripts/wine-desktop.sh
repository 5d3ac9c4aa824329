#!/usr/bin/env bash
# Binds the prepared Wine prefix to the X display in $DISPLAY: Wine's desktop (its size, its
# monitors) belongs to the first program of a wineserver session, so the session is restarted
# here with a program on this display, and kept running (outside the caller's output pipes, which
# a server that inherits them would keep open).
set -euo pipefail
. "$(dirname "$0")/wine-env.sh"
export WINEDEBUG=-all
[ -n "${DISPLAY:-}" ] || { echo "wine-desktop.sh: no DISPLAY" >&2; exit 2; }
[ -f "$WINEPREFIX/.kelvaro-ready" ] || "$root/scripts/wine-prefix.sh"
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p 120 </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
