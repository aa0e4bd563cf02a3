#!/usr/bin/env bash
# The installer in a fresh Wine prefix of its own, as a user would meet it:
#   installer_test.sh BUILD SETUP RECORDER MAIL BODY
# BUILD is the Windows build folder (its wine-env.sh), SETUP the installer,
# RECORDER a decoder stand-in that writes its command line into the file
# named by its first argument, MAIL a saved mail and BODY a saved base64
# body.
#
# Silent install; the files, the Start menu entry, "Open with" and Apps &
# features; a type that already had a default (.eml) keeps it; an upgrade
# keeps the user's settings; a mail opened through the installed "Open
# with" command and a body opened as Explorer opens it (the default the
# install took) reach the decoder; the silent uninstall removes every file
# and key it made and keeps the user's parvonel.ini.
set -euo pipefail
build=$1 setup=$2 recorder=$3 mail=$4 body=$5

. "$build/wine-env.sh" 2>/dev/null
work=$build/wine/installer-test
export WINEPREFIX=$work/prefix HOME=$work/home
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
winpath() { winepath -w "$1" 2>>"$log"; }
unixpath() { winepath -u "$1" 2>>"$log"; }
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
  local f
  for key in 'HKEY_CURRENT_USER\Software\Classes' \
             'HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall'; do
    f=$work/files/export.reg
    rm -f "$f"
    w regedit /E "$(winpath "$f")" "$key" >>"$log" || true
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
if [ -f "$(dirname "$setup")/bin/parvonel-extract.exe" ]; then
  check "the shipped decoder installed" test -f "$inst/parvonel-extract.exe"
fi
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

# --- the user's settings, then an upgrade over them: a decoder stand-in of
# the user's own as ShiftProg.
cp "$recorder" "$work/files/recorder.exe"
record="$work/files/record.txt"
printf '[Program]\r\nShiftProg="%s" %s\r\n' "$(winpath "$work/files/recorder.exe")" \
  "$(winpath "$record")" >"$inst/parvonel.ini"
cp "$inst/parvonel.ini" "$work/files/settings-before"
w "$setup" /S
settle
check "an upgrade keeps the settings" cmp -s "$inst/parvonel.ini" "$work/files/settings-before"
check "an upgrade keeps the program" test -f "$inst/parvonel.exe"

# --- opening a file as Explorer would: the command of the file class,
# %1 the file. (Wine's HKEY_CLASSES_ROOT does not show the user's classes,
# so its shell cannot be asked to open the file itself.)
open_with() {  # open_with COMMAND FILE
  local argv
  mapfile -t argv < <(python3 -c 'import shlex, sys; print("\n".join(shlex.split(sys.argv[1].replace("%1", sys.argv[2]))))' "$1" "$(winpath "$2")")
  w "$(unixpath "${argv[0]}")" "${argv[@]:1}" || true
  settle
}
expected_launch="\"$(winpath "$work/files/recorder.exe")\" $(winpath "$record") $inst_win\\parvonel.tmp"

# A mail, through the "Open with" entry that .eml lists.
cp "$mail" "$work/files/saved mail.eml"
open_with "$mail_cmd" "$work/files/saved mail.eml"
check "the mail reached the decoder as the installed folder's temporary file" \
  test "$(tr -d '\r' <"$record" 2>/dev/null)" = "$expected_launch"
check "the temporary file holds the rewritten mail" grep -q 'Content-Transfer-Encoding: base64' "$inst/parvonel.tmp"

# A body, through the default that .b64 took.
rm -f "$record" "$inst/parvonel.tmp"
cp "$body" "$work/files/attachment.b64"
b64_class=$(regval 'HKCU\Software\Classes\.b64' '')
open_with "$(regval "HKCU\\Software\\Classes\\$b64_class\\shell\\open\\command" '')" "$work/files/attachment.b64"
check "a .b64 opened through its default reached the decoder" \
  test "$(tr -d '\r' <"$record" 2>/dev/null)" = "$expected_launch"
check "the temporary file holds the body in its envelope" grep -q 'Content-Transfer-Encoding: base64' "$inst/parvonel.tmp"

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
