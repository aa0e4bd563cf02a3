#!/usr/bin/env bash
# Names in scripts other than the code page's, under Wine:
#   names_test.sh BUILD PROGRAM
# - an input file whose name the code page cannot hold (Korean under code
#   page 932) is processed (through its short name) or refused with a
#   message; it is never handed on under a name that is not its own;
# - a name the code page holds only with look-alikes (café-naïve.txt) the
#   same;
# - a mail with Japanese names runs to its end under code page 932 and
#   under code page 1252, where the Japanese names cannot be held;
# - a mail with Korean and accented names (foreign-names.eml), under both
#   code pages: the parts the program writes itself keep their real names,
#   and the temporary file gives a name the code page cannot hold in UTF-8
#   as well, while a name it holds is written as before.
set -uo pipefail
build=$1 program=$2
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$build/wine-env.sh" 2>/dev/null
work=$(mktemp -d "$build/wine/names-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A program folder of its own, whose settings name a decoder (never started:
# --no-launch) so that the run goes as far as the launch.
mkdir "$work/prog"
cp "$program" "$work/prog/parvonel.exe"
printf '[Program]\r\nShiftProg=c:\\decoder.exe\r\n' >"$work/prog/parvonel.ini"
win() { winepath -w "$1" 2>/dev/null; }

fail=0
report() {  # report OK WHAT
  if [ "$1" = 0 ]; then echo "ok: $2"; else echo "FAILED: $2"; fail=1; fi
}
# Runs batch mode; the transcript and memo (in code page CP) as UTF-8 in
# $out, the exit status in $status.
run() {  # run LOCALE CP ARGS...
  local locale=$1 cp=$2
  shift 2
  LC_ALL=$locale timeout 120 wine "$work/prog/parvonel.exe" --batch --no-launch "$@" \
    >"$work/raw" 2>&1 </dev/null
  status=$?
  out=$(iconv -f "$cp" -t UTF-8 -c <"$work/raw" | tr -d '\r')
}

for name in 한국어.txt café-naïve.txt; do
  cp "$root/tests/fixtures/batch/att.txt" "$work/$name"
  run ja_JP.UTF-8 CP932 "$(win "$work/$name")"
  if grep -q '^launch: ' <<<"$out"; then
    # Processed: read (previewed, its encoding found) and handed on.
    grep -q '^Encoding: base64$' <<<"$out" && [ "$status" = 0 ] &&
      ! grep -q '^caption: .*?' <<<"$out"
    report $? "$name is processed under its own or its short name"
  else
    [ "$status" = 1 ] && grep -q "^error: Cannot open file .*code page cannot hold" <<<"$out"
    report $? "$name is refused with a message"
  fi
  [ "$fail" = 0 ] || printf '%s\n' "$out" | head -5
done

desktop=$(winepath -u "$(LC_ALL=C timeout 60 wine cmd /c 'echo %USERPROFILE%\Desktop' 2>/dev/null | tr -d '\r')" 2>/dev/null)
mail=$(win "$root/tests/fixtures/mail/japanese-names.eml")
for case in "ja_JP.UTF-8 CP932" "C.UTF-8 CP1252"; do
  set -- $case
  rm -rf "$desktop/parvonel"
  run "$1" "$2" /m "$mail"
  extracted=$(grep -c '^message: A file will be extracted to:' <<<"$out")
  [ "$status" = 0 ] && ! grep -q '^error:' <<<"$out" && [ "$extracted" = 2 ] &&
    grep -q '^launch: ' <<<"$out" && [ "$(ls "$desktop/parvonel" | wc -l)" = 2 ]
  report $? "the Japanese mail under $2: two parts extracted, the rest handed on"
  [ "$fail" = 0 ] || printf '%s\n' "$out" | head -5
  if [ "$2" = CP932 ]; then
    [ -f "$desktop/parvonel/テソ.txt" ] && [ -f "$desktop/parvonel/ソス.txt" ]
    report $? "under CP932 the parts keep their Japanese names"
  else
    # The name in an ISO-2022-JP word is known for Japanese; the raw
    # Shift_JIS one is taken as the code page's own bytes, as any raw name.
    [ -f "$desktop/parvonel/テソ.txt" ]
    report $? "under CP1252 the part named in an ISO-2022-JP word keeps its name"
  fi
done

mail=$(win "$root/tests/win32/foreign-names.eml")
for case in "ja_JP.UTF-8 CP932" "C.UTF-8 CP1252"; do
  set -- $case
  rm -rf "$desktop/parvonel" "$work/prog/parvonel.tmp"
  run "$1" "$2" /m "$mail"
  [ "$status" = 0 ] && ! grep -q '^error:' <<<"$out" && grep -q '^launch: ' <<<"$out"
  report $? "the mail with foreign names under $2 runs to the launch"
  listing=$(cd "$desktop/parvonel" 2>/dev/null && ls | LC_ALL=C sort | tr '\n' ' ')
  [ "$listing" = "café-naïve.txt 중국어.txt 한국어.txt " ] &&
    [ "$(cat "$desktop/parvonel/한국어.txt")" = korean ] &&
    [ "$(cat "$desktop/parvonel/중국어.txt")" = chinese ]
  report $? "under $2 the extracted parts keep their real names (got: $listing)"
  tmp=$(tr -d '\r' <"$work/prog/parvonel.tmp" 2>/dev/null)
  # Code page 1252 holds the accented name but no Korean, 932 neither.
  grep -qF "name=\"___.bin\"; name*=UTF-8''%ED%95%9C%EA%B5%AD%EC%96%B4.bin" <<<"$tmp" &&
    grep -qF "filename=\"___.bin\"; filename*=UTF-8''%ED%95%9C%EA%B5%AD%EC%96%B4.bin" <<<"$tmp" &&
    grep -qxF 'Content-Type: application/octet-stream; name="plain.bin"' <<<"$tmp" &&
    grep -qxF 'Content-Disposition: attachment; filename="plain.bin"' <<<"$tmp"
  report $? "under $2 the temporary file names the Korean part in UTF-8 as well, and only it"
  [ "$fail" = 0 ] || { printf '%s\n' "$out" | head -8; printf '%s\n' "$tmp" | grep -i name; }
done
rm -rf "$desktop/parvonel"
exit "$fail"
