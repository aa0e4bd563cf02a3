#!/usr/bin/env bash
# install_test.sh SOURCE_DIR BUILD_DIR
#
# The per-user install end to end, in a throwaway home folder: installs with
# scripts/install.sh from the build, checks what the desktop then knows
# (entries valid, the file types and their defaults, the .b64 type), opens
# a saved mail and a saved base64 body through the desktop's default
# handler, which must run the whole-mail path for the one and the body path
# for the other, then uninstalls and checks that nothing of the install is
# left. Then, in two more homes, a mail reader that opens saved mails
# keeps them. The window runs on Qt's offscreen platform.
set -euo pipefail
src=$1
build=$2
fixtures=$src/tests/fixtures

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate update-desktop-database update-mime-database xdg-mime gio uudeview; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

tmp=$(mktemp -d)
prog=$tmp/home/.local/opt/parvonel
cleanup() {
  # A window the test opened and a failure left open.
  for pid in $(pgrep -f "^$prog/parvonel" || true); do kill "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
export HOME=$tmp/home
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$tmp/cache
export XDG_DATA_DIRS=$tmp/system:/usr/share XDG_CONFIG_DIRS=/etc/xdg XDG_RUNTIME_DIR=$tmp/run
export QT_QPA_PLATFORM=offscreen
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION DISPLAY WAYLAND_DISPLAY DESTDIR
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$tmp/system/applications" "$XDG_CONFIG_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
# Another program that the user chose for uuencoded files: the install
# must leave that choice alone, and the uninstall the user's list as it was.
cat >"$tmp/system/applications/other.desktop" <<'ENTRY'
[Desktop Entry]
Type=Application
Name=Other
Exec=true %f
MimeType=text/x-uuencode;
ENTRY
printf '[Default Applications]\ntext/x-uuencode=other.desktop\n\n[Added Associations]\nimage/png=other.desktop;\n' \
  >"$XDG_CONFIG_HOME/mimeapps.list"
cp "$XDG_CONFIG_HOME/mimeapps.list" "$tmp/mimeapps.before"

bash "$src/scripts/install.sh" --build-dir "$build" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log" >&2; fail "install.sh failed"; }

apps=$XDG_DATA_HOME/applications
record=$prog/installed-files
[ -f "$record" ] || fail "no record of the install"

# Every file the build puts beside the program is installed, the program's
# parts loaded at run time included; tests and run-time files are not.
for f in "$build"/bin/*; do
  name=${f##*/}
  case "$name" in *_test | *_tests | *_bench | parvonel.ini | parvonel.tmp) continue ;; esac
  [ -e "$prog/$name" ] || fail "$name is beside the built program but not installed"
done
[ "$(readlink -f "$HOME/.local/bin/parvonel")" = "$prog/parvonel" ] || fail "bin/parvonel does not lead to the program"
"$HOME/.local/bin/parvonel" --version >/dev/null || fail "the program does not start through its link"

for entry in parvonel.desktop parvonel-mail.desktop; do
  desktop-file-validate "$apps/$entry" || fail "$entry is not a valid desktop entry"
done

# What the desktop now knows.
check_default() {  # TYPE ENTRY
  local got
  got=$(xdg-mime query default "$1")
  [ "$got" = "$2" ] || fail "xdg-mime names '$got' for $1, not $2"
  got=$(gio mime "$1")
  grep -q "^Default application for .*$1.*: $2\$" <<<"$got" || fail "gio names no $2 for $1: $got"
}
check_default message/rfc822 parvonel-mail.desktop
check_default text/x-uuencode other.desktop
[[ "$(gio mime text/x-uuencode)" == *parvonel.desktop* ]] || fail "uuencoded files do not offer Parvonel"
check_default application/mac-binhex40 parvonel.desktop
check_default text/x-base64 parvonel.desktop
work=$HOME/saved
mkdir -p "$work"
cp "$src/samples/hello.txt" "$work/hello.b64"
[ "$(gio info -a standard::content-type "$work/hello.b64" | sed -n 's/.*content-type: //p')" = text/x-base64 ] ||
  fail ".b64 files are not recognised as text/x-base64"

# Opening through the desktop: the program is started from the entry, the
# shipped decoder parvonel-extract writes into ~/parvonel/, as
# there is no Desktop folder.
wait_for() {  # FILE EXPECTED
  for _ in $(seq 1 100); do
    if [ -f "$1" ] && cmp -s "$1" "$2"; then return 0; fi
    sleep 0.2
  done
  fail "$1 did not appear with the expected content"
}
# The settings keep the window open, so that its command line can be read:
# /m before the file is what makes the program take it as a whole mail.
printf '[Program]\r\nAutoClose=0\r\n' >"$prog/parvonel.ini"
opened_with() {  # ARGS...: the running program's arguments must be these
  local pid want got
  pid=$(pgrep -f "^$prog/parvonel" | awk '{ print; exit }')
  [ -n "$pid" ] || fail "the program is not running"
  want=$(printf '%s\n' "$prog/parvonel" "$@")
  got=$(tr '\0' '\n' <"/proc/$pid/cmdline")
  kill "$pid"
  while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  [ "$got" = "$want" ] || fail "the desktop started: $got"
}
mail="$work/保存したメール 1.eml"
cp "$fixtures/mail/base64.eml" "$mail"
gio open "$mail"
wait_for "$HOME/parvonel/data.bin" "$fixtures/mail/base64.expected/data.bin"
opened_with /m "$mail"

gio open "$work/hello.b64"
wait_for "$HOME/parvonel/hello" "$src/samples/hello.expected"
opened_with "$work/hello.b64"

# The uninstall removes what the record lists, the defaults it set and the
# temporary file; the settings file stays.
cp "$record" "$tmp/record"
bash "$src/scripts/install.sh" --uninstall >"$tmp/uninstall.log" 2>&1 ||
  { cat "$tmp/uninstall.log" >&2; fail "the uninstall failed"; }
while read -r kind path; do
  case "$kind" in
    file) [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path is left after the uninstall" ;;
  esac
done <"$tmp/record"
[ -f "$prog/parvonel.ini" ] || fail "the uninstall removed the settings file"
[ ! -e "$prog/parvonel.tmp" ] || fail "the uninstall left the temporary file"
rm "$prog/parvonel.ini"
rmdir "$prog"
[ -z "$(xdg-mime query default message/rfc822)" ] || fail "message/rfc822 still has a default"
cmp -s "$XDG_CONFIG_HOME/mimeapps.list" "$tmp/mimeapps.before" || fail "the uninstall changed mimeapps.list"
left=$(cd "$HOME" && find . -path ./saved -prune -o -path ./parvonel -prune -o -print | sort | tr '\n' ' ')
# What is left of the home folder: only the folders that the uninstall
# could not remove because they were not empty.
echo "left in the home folder: $left"
[ "$left" = ". ./.config ./.config/mimeapps.list ./.local ./.local/opt " ] || fail "the uninstall left $left"

# A mail reader already opens saved mails: in one home because it is the
# only program that takes them (nobody chose it), in another because the
# user chose it in mimeapps.list. Either way it keeps them after the
# install, Parvonel is offered beside it, and the uninstall leaves the home
# as it found it.
mailers=$tmp/mailers
mkdir -p "$mailers/applications"
cat >"$mailers/applications/mailer.desktop" <<'ENTRY'
[Desktop Entry]
Type=Application
Name=Mailer
Exec=true %u
Categories=Network;Email;
MimeType=message/rfc822;x-scheme-handler/mailto;
ENTRY
update-desktop-database -q "$mailers/applications"
export XDG_DATA_DIRS=$mailers:$tmp/system:/usr/share
for chosen in implicit explicit; do
  export HOME=$tmp/home-$chosen
  export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config
  mkdir -p "$HOME"
  if [ "$chosen" = explicit ]; then
    mkdir -p "$XDG_CONFIG_HOME"
    printf '[Default Applications]\nmessage/rfc822=mailer.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"
  fi
  (cd "$HOME" && find . | sort) >"$tmp/home.before"
  rm -f "$tmp/mimeapps.before"
  [ ! -f "$XDG_CONFIG_HOME/mimeapps.list" ] || cp "$XDG_CONFIG_HOME/mimeapps.list" "$tmp/mimeapps.before"
  [ "$(xdg-mime query default message/rfc822)" = mailer.desktop ] || fail "$chosen: the mail reader is not the default to begin with"
  bash "$src/scripts/install.sh" --build-dir "$build" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log" >&2; fail "$chosen: install.sh failed"; }
  check_default message/rfc822 mailer.desktop
  [[ "$(gio mime message/rfc822)" == *parvonel-mail.desktop* ]] || fail "$chosen: saved mails do not offer Parvonel"
  # Types that no other program takes are Parvonel's.
  check_default text/x-base64 parvonel.desktop
  bash "$src/scripts/install.sh" --uninstall >"$tmp/uninstall.log" 2>&1 ||
    { cat "$tmp/uninstall.log" >&2; fail "$chosen: the uninstall failed"; }
  rm -f "$HOME/.local/opt/parvonel/parvonel.ini"
  rmdir "$HOME/.local/opt/parvonel" 2>/dev/null || true
  if [ -f "$tmp/mimeapps.before" ]; then
    cmp -s "$XDG_CONFIG_HOME/mimeapps.list" "$tmp/mimeapps.before" || fail "$chosen: the uninstall changed mimeapps.list"
    rm "$tmp/mimeapps.before"
  fi
  # Only folders the uninstall could not know were empty before remain.
  left=$(cd "$HOME" && find . | sort | comm -13 "$tmp/home.before" - | tr '\n' ' ')
  [ -z "$left" ] || [ "$left" = "./.local ./.local/opt " ] || fail "$chosen: the uninstall left $left"
  [ "$(xdg-mime query default message/rfc822)" = mailer.desktop ] || fail "$chosen: the mail reader lost saved mails after the uninstall"
done
echo "PASS"
