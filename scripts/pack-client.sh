#!/usr/bin/env bash
# Packs the page client library (built by scripts/build-client.sh) with `npm pack` into the folder
# given, and checks the tarball: the package's version is the program's, and it holds the modules,
# their types and the README.
set -euo pipefail
out=$(realpath -m "${1:?usage: pack-client.sh OUT_DIR}")
cd "$(dirname "$0")/.."
mkdir -p "$out"
program=$(sed -n 's/^project(kelvaro VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -f client/dist/index.js ] || { echo "pack-client: client/dist is missing: run scripts/build-client.sh" >&2; exit 1; }
tarball=$(cd client && npm pack --silent --pack-destination "$out")
tarball="$out/$tarball"
[ "$(basename "$tarball")" = "kelvaro-desktop-$program.tgz" ] \
  || { echo "pack-client: $tarball is not version $program" >&2; exit 1; }
listing=$(tar -tzf "$tarball")
for f in package/package.json package/README.md package/dist/index.js package/dist/index.d.ts \
  package/dist/notification.js package/dist/global-shortcut.js package/dist/deep-link.js; do
  grep -qx "$f" <<<"$listing" || { echo "pack-client: $tarball lacks $f" >&2; exit 1; }
done
echo "$tarball"
