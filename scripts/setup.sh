#!/usr/bin/env bash
# Installs what Parvonel needs to build, test and run on Debian 12, from
# Debian's own packages. Safe to run again: apt skips what is present.
# With --windows, also what the Windows build needs (scripts/build-windows.sh):
# the MinGW-w64 cross compiler, Wine to run its tests, and the Japanese
# locale under which Wine names files in UTF-8 and runs in code page 932.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  fonts-ipafont-gothic fonts-ipafont-mincho
  uudeview unar
  xvfb xauth xdg-utils
  desktop-file-utils shared-mime-info libglib2.0-bin procps
  x11-utils imagemagick
  python3 zip man-db
  clang libclang-rt-14-dev util-linux
  libbenchmark-dev time gnuplot-nox
  mpack ripmime libnotify-bin
)
# With --minimal, only what building and running the program needs
# (scripts/install.sh): no tools of the tests, benchmarks, fuzzers or the
# Windows build. parvonel-extract runs unar for archives and notify-send
# for its notification, and xdg-open opens folders; the desktop tools
# register the install. (uudeview is only compared against in the tests.)
if [ "${1:-}" = "--minimal" ]; then
  packages=(
    build-essential cmake ninja-build
    qt6-base-dev libgl-dev fonts-ipafont-gothic
    unar xdg-utils libnotify-bin
    desktop-file-utils shared-mime-info
  )
fi
windows=0
if [ "${1:-}" = "--windows" ]; then
  windows=1
  packages+=(g++-mingw-w64-x86-64-posix wine wine64 locales)
  # The installer (makensis) and the icon built from the PNGs (icotool).
  packages+=(nsis icoutils)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Wine takes its code page from the locale's name alone, but without the
# locale itself it maps Unix file names as ASCII and garbles Japanese ones.
if [ "$windows" = 1 ] && ! locale -a 2>/dev/null | grep -qx 'ja_JP.utf8'; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
