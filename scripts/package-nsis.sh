#!/usr/bin/env bash
# Makes the Windows installer from a built kelvaro.exe, after checking that the program carries the
# NSIS package-kind mark exactly once (the installer ships it as built).
# Usage: scripts/package-nsis.sh <kelvaro.exe> <output folder>   (prints the installer's path)
# KELVARO_NSIS_COMPRESSOR=zlib packs faster than the release's solid LZMA (for tests).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exe=${1:?the built kelvaro.exe}
out=${2:?the output folder}
version=$(sed -n 's/^project(kelvaro VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "package-nsis: no version in CMakeLists.txt" >&2; exit 1; }
python3 "$root/packaging/bundle_kind.py" check "$exe" nsis
mkdir -p "$out"
installer="$(cd "$out" && pwd)/kelvaro-$version-win64.exe"
compressor=()
[ -z "${KELVARO_NSIS_COMPRESSOR:-}" ] || compressor=(-DKELVARO_COMPRESSOR="$KELVARO_NSIS_COMPRESSOR")
makensis -V2 -WX "${compressor[@]}" -DKELVARO_EXE="$(realpath "$exe")" -DKELVARO_VERSION="$version" \
  -DKELVARO_ICON="$root/icons/icon.ico" -DKELVARO_OUT="$installer" "$root/packaging/windows/kelvaro.nsi" >&2
echo "$installer"
