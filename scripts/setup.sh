#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: apt-get runs only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  nlohmann-json3-dev libicu-dev libpng-dev unicode-data unicode-idna
  libgtest-dev libgmock-dev libbenchmark-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev
  clang libclang-rt-14-dev clang-format-14 clang-tidy-22 clang-19 libclang-rt-19-dev
  xvfb xauth xdotool x11-utils wmctrl imagemagick trayer openbox weston
  x11-xserver-utils
  dbus dbus-bin dbus-x11 libglib2.0-bin python3 python3-gi gir1.2-gtk-3.0
  xdg-utils desktop-file-utils iproute2
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 lld googletest wine64 wine
  dpkg-dev lintian appstream nsis
)
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# MinGW's GCC runs the linker at a path fixed when it was built and takes -fuse-ld=lld only as that
# path with ".lld" appended: the Windows test build links with lld through it (see CMakeLists.txt).
mingw_lld=/usr/bin/x86_64-w64-mingw32-ld.lld
[ -e "$mingw_lld" ] || $sudo ln -s ld.lld "$mingw_lld"
