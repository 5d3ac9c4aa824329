#!/usr/bin/env bash
# Prints the path of the built Windows release program (build/windows-release).
set -euo pipefail
dir="$(cd "$(dirname "$0")/.." && pwd)/build/windows-release"
for exe in "$dir/kelvaro.exe" "$dir/src/kelvaro.exe"; do
  [ -f "$exe" ] && { echo "$exe"; exit 0; }
done
echo "windows-release-exe: no kelvaro.exe under $dir (cmake --build --preset windows-release)" >&2
exit 1
