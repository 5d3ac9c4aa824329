#!/usr/bin/env bash
# The release packages, made from the release programs the test command has built (nothing is
# rebuilt here) and checked: the Debian package's files, desktop entry, metainfo and lintian; the
# Windows installer made from the release kelvaro.exe; the page client library's npm tarball (from
# the client build the test command made). The end-to-end tests install both for real:
# e2e.package_deb (asan preset) and e2e.windows.installer (windows preset), from the test builds.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/packages
rm -rf "$out"
mkdir -p "$out"
cpack --config build/release/CPackConfig.cmake -B "$out/deb" >/dev/null
scripts/check-deb.sh "$out"/deb/*.deb --lintian
python3 packaging/bundle_kind.py check build/release/kelvaro nsis  # the build's own program is untouched
cmake --preset windows-release >/dev/null
cmake --build --preset windows-release  # a no-op where the test command built it already
scripts/package-nsis.sh "$(scripts/windows-release-exe.sh)" "$out" >/dev/null
scripts/pack-client.sh "$out" >/dev/null
echo "test-packages: $(ls "$out"/deb/*.deb "$out"/*.exe "$out"/*.tgz | tr '\n' ' ')"
