#!/usr/bin/env bash
# Checks a built Debian package of the program: extracted into a scratch root, its files are where
# the desktop looks for them and pass desktop-file-validate and appstreamcli; its program is marked
# as coming from a Debian package; with --lintian, lintian finds no error.
# Usage: scripts/check-deb.sh <package.deb> [--lintian]
set -euo pipefail
root_dir="$(cd "$(dirname "$0")/.." && pwd)"
deb=${1:?the package}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check-deb: $deb: $*" >&2; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = kelvaro ] || fail "the package is not named kelvaro"
dpkg-deb -x "$deb" "$scratch/root"
r="$scratch/root"
id=app.kelvaro.desktop
for f in usr/bin/kelvaro "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
         usr/share/man/man1/kelvaro.1.gz usr/share/doc/kelvaro/copyright usr/share/doc/kelvaro/changelog.Debian.gz; do
  [ -f "$r/$f" ] || fail "$f is missing"
done
[ -x "$r/usr/bin/kelvaro" ] || fail "usr/bin/kelvaro is not executable"
for size in 32 128 256; do
  icon="$r/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$icon" ] || fail "the ${size}x${size} icon is missing"
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  [ "$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')" = "${size}x${size}" ] ||
    fail "the ${size}x${size} icon has other dimensions"
done

entry="$r/usr/share/applications/$id.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the desktop entry"
grep -qx 'MimeType=x-scheme-handler/kelvaro;' "$entry" || fail "the desktop entry does not handle kelvaro links"
grep -qx 'Exec=kelvaro %u' "$entry" || fail "the desktop entry does not pass the link"
appstreamcli validate --no-net --pedantic "$r/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli rejects the metainfo"
appstreamcli validate-tree --no-net "$r" || fail "appstreamcli rejects the installed tree"

python3 "$root_dir/packaging/bundle_kind.py" check "$r/usr/bin/kelvaro" deb

if [ "${2:-}" = --lintian ]; then
  # Runs as root here (CI); lintian then asks to be run as another user, which this check does not need.
  lintian --fail-on error --allow-root --tag-display-limit 0 "$deb" || fail "lintian found errors"
fi
echo "check-deb: $deb is sound"
