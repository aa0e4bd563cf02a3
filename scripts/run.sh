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

if [ "$#" -gt 0 ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/bin/parvonel "$@"
  fi
  exec build/bin/parvonel --batch "$@"
fi

# The sample: a bare base64 body. The decoder that the program starts writes
# the decoded file into the extraction folder: parvonel/ in the Desktop
# folder, or in the home folder where there is no Desktop.
marker="$(mktemp)"
trap 'rm -f "$marker"' EXIT
sleep 1  # the decoded file must be newer than the marker
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  build/bin/parvonel "$root/samples/hello.txt"
else
  build/bin/parvonel --batch "$root/samples/hello.txt"
fi

desktop="$(xdg-user-dir DESKTOP 2>/dev/null || true)"
for _ in $(seq 1 100); do
  for dir in "$desktop" "$HOME/Desktop" "$HOME"; do
    out="$dir/parvonel/hello.txt"
    if [ -n "$dir" ] && [ -f "$out" ] && [ "$out" -nt "$marker" ] &&
       cmp -s "$out" samples/hello.expected; then
      echo "Decoded by the decoder into $out:"
      cat "$out"
      exit 0
    fi
  done
  sleep 0.2
done
echo "The decoded sample did not appear in the extraction folder." >&2
exit 1
