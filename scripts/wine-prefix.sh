#!/usr/bin/env bash
# Prepares the Wine prefix the windows build's tests run in (made once under build/, then reused):
# Windows 10 as the reported version, no crash dialog (a crash must end the test, not wait for a
# click), and a wineserver kept running so that each test program starts in a fraction of a second.
set -euo pipefail
. "$(dirname "$0")/wine-env.sh"
export WINEDEBUG=-all
# Nothing here needs a display; a window of Wine's own set-up must not find one either.
unset DISPLAY

if [ ! -f "$WINEPREFIX/.kelvaro-ready" ]; then
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d win10 /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.kelvaro-ready"
fi
# A warm server, started outside any test runner's output pipes (a server that inherits them keeps
# the runner waiting for it), and without a display (scripts/wine-desktop.sh binds one).
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p 300 </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
