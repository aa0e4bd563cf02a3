#!/usr/bin/env bash
# Builds the Windows program on this Linux machine: build-windows/bin/
# parvonel.exe (statically linked, runs on any 64-bit Windows) and its help
# file parvonel.txt in Shift_JIS, and the installer that puts them on a
# Windows machine, build-windows/parvonel-setup-VERSION.exe. Installs what
# is missing first (MinGW-w64, Wine, NSIS) from Debian's packages.
#
#   scripts/build-windows.sh          build the program
#   scripts/build-windows.sh --test   build everything and run the Windows
#                                     tests under Wine
#
# The tests run in a throwaway Wine prefix inside build-windows/, with
# Wine's null graphics driver: no display is needed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${PARVONEL_JOBS:-2}"
build=build-windows

bash scripts/setup.sh --windows

# A release build: optimised, and the program stripped.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ "${1:-}" != "--test" ]; then
  cmake --build "$build" -j"$jobs" --target parvonel parvonel_data parvonel_setup
  echo "Built $build/bin/parvonel.exe, $build/bin/parvonel.txt and $build/parvonel-setup-*.exe"
  exit 0
fi

cmake --build "$build" -j"$jobs"
cmake --build "$build" -j"$jobs" --target parvonel_setup
bash scripts/wine-prefix.sh "$build" prepare null
# Wine's background processes must not hold CTest's pipes: the server is
# started here, with its output in the build folder, and ended after.
bash scripts/wine-prefix.sh "$build" start
trap 'bash scripts/wine-prefix.sh "$build" stop' EXIT
(cd "$build" && ctest --output-on-failure -j"$jobs")
