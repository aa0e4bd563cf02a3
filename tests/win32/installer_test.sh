#!/usr/bin/env bash
# The installer in a fresh Wine prefix of its own, as a user would meet it:
#   installer_test.sh BUILD SETUP RECORDER SOURCE
# BUILD is the Windows build folder (its wine-env.sh), SETUP the installer,
# RECORDER a decoder stand-in that writes its command line into the file
# named by its first argument, SOURCE the source tree (its samples and
# fixtures).
#
# Silent install; the files, the Start menu entry, "Open with" and Apps &
# features; a type that already had a default (.eml) keeps it. Out of the
# box, with no archiver registered and no settings file: a mail opened
# through the installed "Open with" command, a body opened as Explorer
# opens it (the default the install took), samples/hello.txt given to the
# program, and mails with Japanese file names are decoded by the shipped
# decoder into the extraction folder, byte for byte under their names, and
# no temporary file is left. Then the user's own decoder in the settings:
# an upgrade keeps the settings, and a mail reaches that decoder. The
# silent uninstall removes every file and key it made and keeps the user's
# parvonel.ini.
set -euo pipefail
build=$1 setup=$2 recorder=$3 src=$4
mail=$src/tests/fixtures/mail/base64.eml
body=$src/tests/fixtures/batch/att.txt

. "$build/wine-env.sh" 2>/dev/null
work=$build/wine/installer-test
export WINEPREFIX=$work/prefix HOME=$work/home
# The shipped decoder would open Explorer on the extraction folder: here it
# says so on standard error instead (nobody looks at the screen).
export PARVONEL_EXTRACT_UNATTENDED=1
wineserver -k 2>/dev/null || true
rm -rf "$work"
mkdir -p "$HOME/Desktop" "$work/files"
log=$work/wine.log

fail=0
check() {  # check WHAT COMMAND...: runs COMMAND, reports WHAT
  if "${@:2}"; then
    echo "ok: $1"
  else
    echo "FAILED: $1"
    fail=1
  fi
}
# A program that shows a box no one answers would hang the test: time out.
w() { timeout 300 wine "$@" 2>>"$log" </dev/null; }
settle() { timeout 300 wineserver -w; }
# winepath prints nothing at all when it fails. An empty answer stops the
# test here, saying so, instead of becoming a wrong path further on: an
# empty program path, for one, makes Wine say only that it cannot start
# "the specified file". Use them in assignments, where set -e sees them.
winpath() { convert_path -w "$1"; }
unixpath() { convert_path -u "$1"; }
convert_path() {
  local out
  out=$(winepath "$1" "$2" 2>>"$log") || true
  if [ -z "$out" ]; then
    echo "FAILED: winepath $1 gave no path for '$2'" | tee -a "$log" >&2
    return 1
  fi
  printf '%s\n' "$out"
}
# The data of one registry value ("" when the value or key is missing).
regval() {
  local out
  if [ "$2" = "" ]; then
    out=$(w reg query "$1" /ve 2>/dev/null) || return 0
  else
    out=$(w reg query "$1" /v "$2" 2>/dev/null) || return 0
  fi
  printf '%s\n' "$out" | tr -d '\r' | LC_ALL=C sed -n 's/^ *[^ ].*  *REG_[A-Z_]*  *//p' | head -1
}
hasvalue() { w reg query "$1" /v "$2" >/dev/null 2>&1; }
# HKCU\Software\Classes and the uninstall keys as text, for before/after.
snapshot() {
  local f=$work/files/export.reg f_win
  f_win=$(winpath "$f") || return 1
  for key in 'HKEY_CURRENT_USER\Software\Classes' \
             'HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall'; do
    rm -f "$f"
    w regedit /E "$f_win" "$key" >>"$log" || true
    if [ -f "$f" ]; then iconv -f UTF-16 -t UTF-8 "$f" | tr -d '\r'; fi
  done
}

DISPLAY= w wineboot --init
settle
w reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
# A mail reader that already owns .eml for this user.
w reg add 'HKCU\Software\Classes\.eml' /ve /d 'OtherMail.eml' /f >/dev/null
w reg add 'HKCU\Software\Classes\OtherMail.eml\shell\open\command' /ve /d 'othermail.exe "%1"' /f >/dev/null
settle
before=$(snapshot)

# --- silent install
w "$setup" /S
settle
local_app=$(unixpath "$(w cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')")
programs=$(unixpath "$(w cmd /c 'echo %APPDATA%' | tr -d '\r')")/Microsoft/Windows/Start\ Menu/Programs
inst=$local_app/Programs/Parvonel
inst_win=$(winpath "$inst")
check "installed into %LOCALAPPDATA%\\Programs\\Parvonel" test -f "$inst/parvonel.exe"
for f in parvonel.txt uninstall.exe; do check "$f installed" test -f "$inst/$f"; done
check "the shipped decoder installed" test -f "$inst/parvonel-extract.exe"
check "no settings file shipped" test ! -e "$inst/parvonel.ini"
check "Start menu entry" test -f "$programs/Parvonel.lnk"

exe_win="$inst_win\\parvonel.exe"
mail_cmd=$(regval 'HKCU\Software\Classes\Parvonel.Mail\shell\open\command' '')
body_cmd=$(regval 'HKCU\Software\Classes\Parvonel.Body\shell\open\command' '')
check "mails open with /m" test "$mail_cmd" = "\"$exe_win\" /m \"%1\""
check "bodies open without it" test "$body_cmd" = "\"$exe_win\" \"%1\""
check ".eml offers Parvonel" hasvalue 'HKCU\Software\Classes\.eml\OpenWithProgids' Parvonel.Mail
check ".eml keeps its default" test "$(regval 'HKCU\Software\Classes\.eml' '')" = OtherMail.eml
for ext in .b64 .uue .hqx .bhx; do
  check "$ext offers Parvonel" hasvalue "HKCU\\Software\\Classes\\$ext\\OpenWithProgids" Parvonel.Body
  check "$ext had no default and takes Parvonel" test "$(regval "HKCU\\Software\\Classes\\$ext" '')" = Parvonel.Body
done
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Parvonel'
check "Apps & features names it" test "$(regval "$uninstall_key" DisplayName)" = Parvonel
check "Apps & features gives the version" test -n "$(regval "$uninstall_key" DisplayVersion)"
check "Apps & features uninstalls silently" \
  test "$(regval "$uninstall_key" QuietUninstallString)" = "\"$inst_win\\uninstall.exe\" /S"

# --- opening a file as Explorer would: the command of the file class,
# %1 the file. (Wine's HKEY_CLASSES_ROOT does not show the user's classes,
# so its shell cannot be asked to open the file itself.) The program runs
# with its window, which closes by itself once the decoder is started;
# settling waits for the decoder too. The files to open are in one folder
# whose Windows path is known from here on, and the command must name the
# installed program, whose Linux path is known: nothing is asked of Wine
# between the last case settling and the program starting, and the log
# says what was run. The program says nothing when its decoder cannot be
# started: for its run the log also gets Wine's own errors and its
# process messages, the only account of such a failure.
files_win=$(winpath "$work/files")
open_with() {  # open_with COMMAND NAME: NAME in $work/files
  local argv
  mapfile -t argv < <(python3 -c 'import shlex, sys; print("\n".join(shlex.split(sys.argv[1].replace("%1", sys.argv[2]))))' "$1" "$files_win\\$2")
  if [ "${argv[0]:-}" != "$inst_win\\parvonel.exe" ]; then
    echo "FAILED: the command '$1' does not start the installed program"
    fail=1
    return
  fi
  printf 'open with: %s\n' "${argv[*]}" >>"$log"
  WINEDEBUG=err+all,warn+process timeout 120 wine "$inst/parvonel.exe" "${argv[@]:1}" >>"$log" 2>&1 </dev/null || true
  settle
}
desktop=$(unixpath "$(w cmd /c 'echo %USERPROFILE%\Desktop' | tr -d '\r')")
extracted=$desktop/parvonel
settle
# decoded WHAT EXPECTED-FOLDER: every file of EXPECTED-FOLDER is in the
# extraction folder under its name with the same bytes, nothing else is,
# and the run left no temporary file beside the program.
decoded() {
  local what=$1 expected=$2 ok=0 f
  for f in "$expected"/*; do
    cmp -s "$f" "$extracted/$(basename "$f")" || ok=1
  done
  [ "$(ls -A "$extracted" 2>/dev/null | wc -l)" = "$(ls -A "$expected" | wc -l)" ] || ok=1
  if [ "$ok" = 0 ]; then
    echo "ok: $what"
  else
    echo "FAILED: $what; the extraction folder holds:"
    { ls -la "$extracted" 2>&1 || true; } | sed 's/^/  /'
    echo "  the program's folder holds:"
    { ls -la "$inst" 2>&1 || true; } | sed 's/^/  /'
    echo "  what the programs wrote last:"
    { grep -av 'fixme:' "$log" || true; } | tail -n 15 | sed 's/^/  /'
    fail=1
  fi
  check "$what: no temporary file left" \
    test -z "$(cd "$inst" && ls -A | grep -E '\.tmp$|\.part$' || true)"
  rm -rf "$extracted"
}

# --- out of the box: no archiver is registered in this prefix and there is
# no settings file, so the decoder shipped beside the program is the one.
rm -rf "$extracted"
cp "$mail" "$work/files/saved mail.eml"
open_with "$mail_cmd" "saved mail.eml"
decoded "a mail opened with the installed \"Open with\" command is decoded by the shipped decoder" \
  "$src/tests/fixtures/mail/base64.expected"

cp "$src/tests/fixtures/mail/iso-2022-jp-name.eml" "$work/files/日本語の名前.eml"
open_with "$mail_cmd" "日本語の名前.eml"
decoded "a mail with a Japanese file name, opened the same way, gives テスト.bin" \
  "$src/tests/fixtures/mail/iso-2022-jp-name.expected"

# A body, through the default that .b64 took (Parvonel.Body, whose command
# is the one checked above): the attachment is named for the body without
# its encoding's extension.
cp "$body" "$work/files/attachment.b64"
open_with "$body_cmd" attachment.b64
mkdir -p "$work/files/attachment.expected"
python3 -c 'import base64, sys; sys.stdout.buffer.write(base64.b64decode(open(sys.argv[1], "rb").read()))' \
  "$body" >"$work/files/attachment.expected/attachment"
decoded "a .b64 opened through its default is decoded as \"attachment\"" "$work/files/attachment.expected"

# The sample, given to the program as Explorer gives a file dropped on it.
cp "$src/samples/hello.txt" "$work/files/hello.txt"
timeout 120 wine "$inst/parvonel.exe" "$files_win\\hello.txt" >>"$log" 2>&1 </dev/null || true
settle
mkdir -p "$work/files/hello.expected"
cp "$src/samples/hello.expected" "$work/files/hello.expected/hello.txt"
decoded "samples/hello.txt is decoded into hello.txt" "$work/files/hello.expected"

# A mail with Japanese names, some parts of which the program writes
# itself, in batch mode from the installed folder. The program opens the
# folder of the parts it wrote in Explorer, which under Wine stays running
# with no one to close it: once the decoder is done, the prefix's
# processes are ended.
cp "$src/tests/fixtures/mail/japanese-names.eml" "$work/files/"
timeout 120 wine "$inst/parvonel.exe" --batch /m "$files_win\\japanese-names.eml" \
  >"$work/files/batch.out" 2>&1 </dev/null || true
for _ in $(seq 1 120); do
  [ "$(ls -A "$extracted" 2>/dev/null | wc -l)" -ge 3 ] &&
    [ -z "$(cd "$inst" && ls -A | grep -E '\.tmp$|\.part$' || true)" ] && break
  sleep 0.5
done
check "batch mode opened the folder of the parts it wrote" grep -aq '^open-folder: ' "$work/files/batch.out"
wineserver -k 2>/dev/null || true
settle
decoded "a mail with Japanese names in batch mode: the program's parts and the decoder's" \
  "$src/tests/fixtures/mail/japanese-names.expected"

# --- the user's settings, then an upgrade over them: a decoder stand-in of
# the user's own as ShiftProg.
cp "$recorder" "$work/files/recorder.exe"
record="$work/files/record.txt"
printf '[Program]\r\nShiftProg="%s" %s\r\n' "$files_win\\recorder.exe" "$files_win\\record.txt" \
  >"$inst/parvonel.ini"
cp "$inst/parvonel.ini" "$work/files/settings-before"
w "$setup" /S
settle
check "an upgrade keeps the settings" cmp -s "$inst/parvonel.ini" "$work/files/settings-before"
check "an upgrade keeps the program" test -f "$inst/parvonel.exe"

# The user's own decoder keeps its place before the shipped one.
expected_launch="\"$files_win\\recorder.exe\" $files_win\\record.txt $inst_win\\parvonel.tmp"
open_with "$mail_cmd" "saved mail.eml"
check "with a decoder of the user's own, the mail reaches that decoder" \
  test "$(tr -d '\r' <"$record" 2>/dev/null)" = "$expected_launch"
check "the temporary file holds the rewritten mail" grep -q 'Content-Transfer-Encoding: base64' "$inst/parvonel.tmp"

# --- silent uninstall: the temporary files and %LOCALAPPDATA%\Parvonel go,
# the user's parvonel.ini stays
printf x >"$inst/parvonel-2.tmp"
mkdir -p "$local_app/Parvonel/sub"
printf x >"$local_app/Parvonel/sub/left"
w "$inst/uninstall.exe" /S
settle
# The uninstaller runs from a copy of itself; wait until it is done.
for _ in $(seq 1 100); do
  [ -f "$inst/uninstall.exe" ] || break
  sleep 0.2
done
settle
check "only the user's settings are left in the folder" \
  test "$(cd "$inst" 2>/dev/null && ls -A)" = parvonel.ini
check "the settings are untouched" cmp -s "$inst/parvonel.ini" "$work/files/settings-before"
check "%LOCALAPPDATA%\\Parvonel removed" test ! -e "$local_app/Parvonel"
check "Start menu entry removed" test ! -e "$programs/Parvonel.lnk"
after=$(snapshot)
if [ "$before" = "$after" ]; then
  echo "ok: the registry is as before the install"
else
  echo "FAILED: the registry differs from before the install:"
  diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") || true
  fail=1
fi

# Once the settings file is gone too, nothing of the program is left.
rm "$inst/parvonel.ini"
rmdir "$inst"
check "nothing else in the program folder" test ! -e "$inst"
wineserver -k 2>/dev/null || true
exit "$fail"
