# Sourced by the Wine scripts: the project's prefix, and no inherited descriptors above standard
# error. Wine's server and services outlive the script that starts them, so a descriptor they
# inherit (a caller's pipe, a lock the caller holds) would stay open for as long as they run.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${KELVARO_WINEPREFIX:-$root/build/wine-prefix}" WINEARCH=win64
for fd in /proc/$$/fd/*; do
  fd=${fd##*/}
  if [ "$fd" -gt 2 ]; then eval "exec $fd>&-" 2>/dev/null || true; fi
done
