#!/usr/bin/env bash
# Takes docs/windows-help.png: the Windows build's window under Wine on a
# virtual display (Xvfb), showing the Japanese part of the help text in
# the IPA Gothic font that the setup installs. Needs a built
# build-windows/ (scripts/build-windows.sh); installs xdotool and
# ImageMagick from Debian's packages when they are missing.
#
#   scripts/screenshot-windows.sh [OUT [DPI]]
# DPI (96 by default, 192 for 200%) is the scale Wine gives the display for
# this picture; the prefix is set back to 96 after it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build=build-windows
out="${1:-docs/windows-help.png}"
dpi="${2:-96}"
scale() { echo $(( ($1 * dpi + 48) / 96 )); }

for p in xvfb xdotool imagemagick; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p" >/dev/null
done

# Drawn on a display, in frames that Wine draws itself (there is no window
# manager on Xvfb).
bash scripts/wine-prefix.sh "$build" prepare x11
. "$build/wine-env.sh" 2>/dev/null
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$build/wine/wine.log" 2>&1
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >>"$build/wine/wine.log" 2>&1

display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 "$(scale 1024)x$(scale 640)x24" >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >>"$build/wine/wine.log" 2>&1 || true
  bash scripts/wine-prefix.sh "$build" prepare null
}
trap cleanup EXIT
export DISPLAY="$display"
sleep 2

(cd "$build/bin" && wine parvonel.exe >>"../wine/wine.log" 2>&1 </dev/null &)
id=""
for _ in $(seq 1 90); do
  id="$(xdotool search --name '^Parvonel' 2>/dev/null | head -1 || true)"
  [ -n "$id" ] && break
  sleep 1
done
[ -n "$id" ] || { echo "The window did not appear." >&2; exit 1; }
sleep 2
# The Japanese half of the help text starts at its line 60: move the caret
# there so that it heads the memo, then redraw the window whole.
xdotool key --window "$id" ctrl+Home
for _ in $(seq 1 73); do xdotool key --window "$id" Down; done
xdotool windowunmap "$id"
sleep 0.5
xdotool windowmap "$id"
sleep 2
mkdir -p "$(dirname "$out")"
import -window root -crop "$(scale 636)x$(scale 388)+$(scale 82)+$(scale 108)" +repage "$out"
echo "Wrote $out"
