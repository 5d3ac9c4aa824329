#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's prepared prefix (scripts/wine-prefix.sh makes
# it, with a wineserver kept warm). ctest uses this for every test program of the windows build.
set -euo pipefail
. "$(dirname "$0")/wine-env.sh"
export WINEDEBUG="${WINEDEBUG:--all}"
[ -f "$WINEPREFIX/system.reg" ] || "$root/scripts/wine-prefix.sh" >&2
exec wine "$@"
