#!/usr/bin/env bash
# Installs Parvonel for the current user, or removes it again:
#
#   scripts/install.sh [--prefix DIR] [--build-dir DIR]
#   scripts/install.sh --uninstall [--prefix DIR]
#
# The program's folder goes to DIR/opt/parvonel (the program, whatever it
# loads, its help text, registry defaults and decoder script), a link to the
# program to DIR/bin/parvonel, and the desktop entries, icon and .b64 file
# type under DIR/share, registered with the desktop. DIR is ~/.local unless
# given. The release build (the program alone: no tests, no benchmarks)
# happens in build-install/ after scripts/setup.sh --minimal has installed
# what building and running need; --build-dir installs from a build
# folder that is already configured instead. --uninstall removes exactly
# what the install put down (and the program's temporary file), keeping
# your settings file parvonel.ini.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

prefix="$HOME/.local"
build=""
uninstall=0
while [ "$#" -gt 0 ]; do
  case "$1" in
    --prefix) prefix="$2"; shift 2 ;;
    --build-dir) build="$2"; shift 2 ;;
    --uninstall) uninstall=1; shift ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
case "$prefix" in
  /*) ;;
  *) prefix="$PWD/$prefix" ;;
esac

if [ "$uninstall" = 1 ]; then
  remover="$prefix/opt/parvonel/parvonel-uninstall"
  if [ ! -x "$remover" ]; then
    echo "install.sh: no Parvonel installed under $prefix ($remover is missing)" >&2
    exit 1
  fi
  exec "$remover"
fi

if [ -z "$build" ]; then
  bash "$root/scripts/setup.sh" --minimal
  build="$root/build-install"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DPARVONEL_GUI=ON -DPARVONEL_TESTS=OFF -DPARVONEL_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j"${PARVONEL_JOBS:-2}"
cmake --install "$build" --prefix "$prefix"

data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
if [ "${data_home%/}" != "$prefix/share" ]; then
  echo "Note: the desktop looks for entries in $data_home/applications, not in $prefix/share." >&2
fi
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "Note: $prefix/bin is not on PATH; start the program as $prefix/opt/parvonel/parvonel." >&2 ;;
esac
how="$0 --uninstall"
[ "$prefix" = "$HOME/.local" ] || how="$how --prefix $prefix"
echo "Parvonel is installed in $prefix/opt/parvonel; $how removes it."
