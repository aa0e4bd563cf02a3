#!/usr/bin/env bash
# Names in scripts other than the code page's, under Wine:
#   names_test.sh BUILD PROGRAM
# - an input file whose name the code page cannot hold (Korean under code
#   page 932) is processed (through its short name) or refused with a
#   message; it is never handed on under a name that is not its own: the
#   envelope gives its real name in UTF-8 as well, and the shipped decoder
#   writes the file under it;
# - a name the code page holds only with look-alikes (café-naïve.txt) the
#   same;
# - a mail with Japanese names runs to its end under code page 932 and
#   under code page 1252, where the Japanese names cannot be held;
# - a mail with Korean, Japanese and accented names (foreign-names.eml),
#   some of them as raw UTF-8 bytes, under both code pages: the parts the
#   program writes itself keep their real names, and the temporary file
#   gives a name the code page cannot hold in UTF-8 as well, while a name
#   it holds is written as before.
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
decoder=$(dirname "$program")/parvonel-extract.exe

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

# Each input name under each code page, and whether the code page holds it
# (the envelope then names it as before, with no UTF-8 form).
for case in "ja_JP.UTF-8 CP932 한국어.txt %ED%95%9C%EA%B5%AD%EC%96%B4.txt no" \
            "ja_JP.UTF-8 CP932 café-naïve.txt caf%C3%A9-na%C3%AFve.txt no" \
            "C.UTF-8 CP1252 한국어.txt %ED%95%9C%EA%B5%AD%EC%96%B4.txt no" \
            "C.UTF-8 CP1252 café-naïve.txt caf%C3%A9-na%C3%AFve.txt yes"; do
  set -- $case
  locale=$1 cp=$2 name=$3 encoded=$4 held=$5
  rm -f "$work/prog/parvonel.tmp" "$work/$name"
  cp "$root/tests/fixtures/batch/att.txt" "$work/$name"
  run "$locale" "$cp" "$(win "$work/$name")"
  if grep -q '^launch: ' <<<"$out"; then
    # Processed: read (previewed, its encoding found) and handed on.
    grep -q '^Encoding: base64$' <<<"$out" && [ "$status" = 0 ] &&
      ! grep -q '^caption: .*?' <<<"$out"
    report $? "$name under $cp is processed under its own or its short name"
    # Reached through its short name: the envelope gives the real one too,
    # and the shipped decoder writes the file under it.
    tmp=$(tr -d '\r' <"$work/prog/parvonel.tmp" 2>/dev/null)
    if [ "$held" = yes ]; then
      line=$(printf '\t filename="%s"' "$(iconv -f UTF-8 -t "$cp" <<<"$name")")
      LC_ALL=C grep -qxF "$line" <<<"$tmp"
      report $? "the envelope of $name under $cp names it as before"
    else
      grep -q "^	 filename=\".*\"; filename\*=UTF-8''$encoded\$" <<<"$tmp"
      report $? "the envelope of $name under $cp gives its name in UTF-8 as well"
    fi
    rm -rf "$work/out" && mkdir "$work/out"
    PARVONEL_EXTRACT_DIR=$(win "$work/out") LC_ALL=$locale timeout 120 wine "$decoder" \
      "$(win "$work/prog/parvonel.tmp")" >/dev/null 2>&1 </dev/null
    [ "$(ls "$work/out")" = "$name" ] &&
      cmp -s "$work/out/$name" <(tr -d '\r' <"$root/tests/fixtures/batch/att.txt" | base64 -d)
    report $? "under $cp the shipped decoder writes $name under its own name (got: $(ls "$work/out" | tr '\n' ' '))"
  else
    [ "$status" = 1 ] && grep -q "^error: Cannot open file .*code page cannot hold" <<<"$out"
    report $? "$name under $cp is refused with a message"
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
  [ "$listing" = "café-naïve.txt 日本語.txt 중국어.txt 한국어.txt " ] &&
    [ "$(cat "$desktop/parvonel/日本語.txt")" = japanese ] &&
    [ "$(cat "$desktop/parvonel/한국어.txt")" = korean ] &&
    [ "$(cat "$desktop/parvonel/중국어.txt")" = chinese ]
  report $? "under $2 the extracted parts keep their real names (got: $listing)"
  # The same mail again: every name is taken now, and nothing is replaced.
  echo mine >"$desktop/parvonel/한국어.txt"
  run "$1" "$2" /m "$mail"
  listing=$(cd "$desktop/parvonel" 2>/dev/null && ls | LC_ALL=C sort | tr '\n' ' ')
  [ "$listing" = "café-naïve (1).txt café-naïve.txt 日本語 (1).txt 日本語.txt 중국어 (1).txt 중국어.txt 한국어 (1).txt 한국어.txt " ] &&
    [ "$(cat "$desktop/parvonel/한국어.txt")" = mine ] &&
    [ "$(cat "$desktop/parvonel/한국어 (1).txt")" = korean ] &&
    grep -q '^message: A file will be extracted to:.*\\___ (1)\.txt$' <<<"$out"
  report $? "under $2 a second run replaces nothing (got: $listing)"
  tmp=$(tr -d '\r' <"$work/prog/parvonel.tmp" 2>/dev/null)
  # Code page 1252 holds the accented name but no Korean, 932 neither.
  grep -qF "name=\"___.bin\"; name*=UTF-8''%ED%95%9C%EA%B5%AD%EC%96%B4.bin" <<<"$tmp" &&
    grep -qF "filename=\"___.bin\"; filename*=UTF-8''%ED%95%9C%EA%B5%AD%EC%96%B4.bin" <<<"$tmp" &&
    grep -qxF 'Content-Type: application/octet-stream; name="plain.bin"' <<<"$tmp" &&
    grep -qxF 'Content-Disposition: attachment; filename="plain.bin"' <<<"$tmp"
  report $? "under $2 the temporary file names the Korean part in UTF-8 as well, and only it"
  rm -rf "$work/out" && mkdir "$work/out"
  PARVONEL_EXTRACT_DIR=$(win "$work/out") LC_ALL=$1 timeout 120 wine "$decoder" \
    "$(win "$work/prog/parvonel.tmp")" >/dev/null 2>&1 </dev/null
  listing=$(cd "$work/out" && ls | LC_ALL=C sort | tr '\n' ' ')
  [ "$listing" = "plain.bin résumé.bin 한국어.bin " ] && [ "$(cat "$work/out/한국어.bin")" = "binary korean" ] &&
    [ "$(cat "$work/out/résumé.bin")" = "binary latin" ]
  report $? "under $2 the shipped decoder writes the Korean and the raw UTF-8 part under their names (got: $listing)"
  [ "$fail" = 0 ] || { printf '%s\n' "$out" | head -8; printf '%s\n' "$tmp" | grep -i name; }
done
rm -rf "$desktop/parvonel"
exit "$fail"
