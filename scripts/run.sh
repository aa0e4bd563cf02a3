#!/usr/bin/env bash
# Installs what is missing, builds the program and runs its main job on a
# sample attachment body: in the window when there is a display, in batch
# mode (transcript on standard error, memo on standard output) when not.
# Extra arguments are passed on to the program in place of the sample.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

# One executable serves both modes; it links Qt even when no display is
# there to show the window.
cmake -S . -B build -G Ninja -DPARVONEL_GUI=ON >/dev/null
cmake --build build -j"${PARVONEL_JOBS:-2}" --target parvonel parvonel_data

# A relative path: the command-line switch test takes any first argument
# holding "/m" (as /mnt/... or /media/... do) for the mail switch.
if [ "$#" -eq 0 ]; then set -- samples/hello.txt; fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/parvonel "$@"
else
  exec build/bin/parvonel --batch "$@"
fi
