#!/usr/bin/env bash
# Makes a release: the Linux program and its Debian package, the Windows program and its
# installer, and the page client library's npm tarball, each checked, into dist/. Arguments go to both configure steps, for example
#   scripts/release.sh -DKELVARO_SERVICE_HOST=hoc.kelvaro.app
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

cmake --preset release "$@" >/dev/null
cmake --build --preset release -j"$jobs"
scripts/check-release.sh build/release/kelvaro
cmake --preset windows-release "$@" >/dev/null
cmake --build --preset windows-release -j"$jobs"

rm -rf dist
mkdir -p dist
cpack --config build/release/CPackConfig.cmake -B build/release/package >/dev/null
mv build/release/package/*.deb dist/
scripts/check-deb.sh dist/*.deb --lintian
scripts/package-nsis.sh "$(scripts/windows-release-exe.sh)" dist >/dev/null
scripts/build-client.sh --build-only
scripts/pack-client.sh dist >/dev/null
ls -l dist
