#!/usr/bin/env bash
# screenshot_test.sh SOURCE_DIR BUILD_DIR OUT_DIR
#
# The real window on a real X server (Xvfb) of 1280 x 800: starts the built
# program without a file (the help text), with the sample attachment body,
# with a mail whose attachment has a Japanese name, and with a mail that
# has no attachment; waits for its window, checks that the window carries
# the program's icon, fits the screen, and that the decoder started from it
# wrote the decoded sample, that the "No files attached." box stands over
# the window it belongs to, and takes a screenshot of each into OUT_DIR
# (window-help.png, window-sample.png, window-mail-japanese.png,
# window-no-files.png, the last of the whole screen).
# Exits 77 (skipped) when Xvfb or the screenshot tools are missing.
set -euo pipefail
src=$1
build=$2
out=$3

for tool in Xvfb xwininfo xprop import convert uudeview; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing" >&2
    exit 77
  fi
done
fail() { echo "FAIL: $*" >&2; exit 1; }

tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_RUNTIME_DIR=$tmp/run
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$out"
chmod 700 "$XDG_RUNTIME_DIR"

# A copy of the program's folder, so that its settings keep the window open
# after the decoder has started.
prog=$tmp/prog
mkdir -p "$prog"
for f in "$build"/bin/*; do
  case "${f##*/}" in *_test | *_tests | *_bench | parvonel.ini | parvonel.tmp) continue ;; esac
  cp -p "$f" "$prog/"
done
printf '[Program]\r\nAutoClose=0\r\n' >"$prog/parvonel.ini"

# -displayfd picks a free display number and tells it once the server is up.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { cat "$tmp/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=":$(head -n 1 "$tmp/display")"

window_named() {  # TITLE: prints the id of the program's window with that title
  for _ in $(seq 1 150); do
    id=$(LC_ALL=C.UTF-8 xwininfo -root -tree | awk -v t="\"$1\":" 'index($0, t) { print $1; exit }')
    if [ -n "$id" ] && [[ "$(xwininfo -id "$id")" == *"Map State: IsViewable"* ]]; then
      echo "$id"
      return 0
    fi
    sleep 0.2
  done
  xwininfo -root -tree >&2
  fail "no window named \"$1\""
}

shoot() {  # NAME ARGS...: runs the program, prints its window id, saves NAME.png
  local name=$1 title=$2
  shift 2
  "$prog/parvonel" "$@" >"$tmp/$name.log" 2>&1 &
  pids+=($!)
  local id
  id=$(window_named "$title")
  sleep 1  # let the memo finish painting
  [[ "$(xprop -id "$id" _NET_WM_ICON)" == *"Icon (16 x 16)"* ]] ||
    fail "the window of '$name' carries no icon"
  local geometry width height
  geometry=$(xwininfo -id "$id")
  width=$(awk '/^  Width:/ { print $2 }' <<<"$geometry")
  height=$(awk '/^  Height:/ { print $2 }' <<<"$geometry")
  [ "$width" -le 1280 ] && [ "$height" -le 800 ] || fail "the window of '$name' is ${width}x${height}, larger than the screen"
  [ "$width" -ge 800 ] && [ "$height" -ge 480 ] || fail "the window of '$name' is only ${width}x${height}"
  if [ "$name" = window-no-files ]; then
    # The box: a window of its own, over the main window and tied to it.
    local box
    box=$(window_named Parvonel)
    [[ "$(xprop -id "$box" WM_TRANSIENT_FOR)" == *"$id"* ]] || fail "the box is not tied to the main window"
    import -window root "$out/$name.png"
  else
    import -window "$id" "$out/$name.png"
  fi
  # A window that shows something: not one flat colour.
  local spread
  spread=$(convert "$out/$name.png" -colorspace gray -format '%[fx:standard_deviation]' info:)
  awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }' || fail "the screenshot '$name' is blank ($spread)"
  echo "$out/$name.png: $(convert "$out/$name.png" -format '%wx%h' info:)"
}

shoot window-help "Parvonel 説明書  (Read Only)"
cp "$src/samples/hello.txt" "$tmp/hello.txt"
shoot window-sample "Parvonel  hello.txt" "$tmp/hello.txt"
# The decoder started from the window decoded the sample.
for _ in $(seq 1 100); do
  cmp -s "$HOME/parvonel/hello.txt" "$src/samples/hello.expected" && break
  sleep 0.2
done
cmp -s "$HOME/parvonel/hello.txt" "$src/samples/hello.expected" || fail "the sample was not decoded"
cp "$src/tests/fixtures/mail/iso-2022-jp-name.eml" "$tmp/iso-2022-jp-name.eml"
shoot window-mail-japanese "Parvonel  iso-2022-jp-name.eml" /m "$tmp/iso-2022-jp-name.eml"
printf 'From: a@example.org\r\nSubject: no attachment\r\n\r\nJust text.\r\n' >"$tmp/plain.eml"
shoot window-no-files "Parvonel  plain.eml" /m "$tmp/plain.eml"
echo PASS
