#!/usr/bin/env bash
# man_test.sh SOURCE_DIR BUILD_DIR
#
# The manual pages format without a single warning (man --warnings), and
# the program's page names every option and menu command that the
# program's own --help names, so that neither drifts from the other.
set -euo pipefail
src=$1
build=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v man >/dev/null || fail "man is missing (Debian: man-db)"

for page in "$src"/data/man/*.1; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "${page##*/}: $warnings"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS"; do
    grep -qx "$section" <<<"$text" || fail "${page##*/} has no $section section"
  done
done

page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$src/data/man/parvonel.1" 2>/dev/null)
usage=$("$build/bin/parvonel" --help)
for word in $(grep -oE -- '--[a-z][a-z-]*' <<<"$usage" | sort -u); do
  grep -qF -- "$word" <<<"$page" || fail "parvonel.1 does not name $word"
done
menus=$(sed -n '/^  --menu NAME/,/^  --[a-z]/p' <<<"$usage" | grep -oE '[A-Z][A-Za-z0-9]+' | grep -vx NAME)
[ -n "$menus" ] || fail "no menu commands found in --help"
for name in $menus; do
  grep -qw -- "$name" <<<"$page" || fail "parvonel.1 does not name the menu command $name"
done
# parvonel-extract.1 names every variable the decoder reads, every program
# it starts, and every exit status it returns.
main_src="$src/extract/program/posix_main.cpp"
page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$src/data/man/parvonel-extract.1" 2>/dev/null)
for var in $(grep -oE 'getenv\("[A-Z_]+"\)' "$main_src" | grep -oE '"[A-Z_]+"' | tr -d '"' | sort -u); do
  grep -qF -- "$var" <<<"$page" || fail "parvonel-extract.1 does not name $var"
done
for tool in $(grep -oE 'OnPath\("[a-z-]+"\)' "$main_src" | grep -oE '"[a-z-]+"' | tr -d '"' | sort -u); do
  grep -qF -- "$tool" <<<"$page" || fail "parvonel-extract.1 does not name $tool"
done
statuses=$(sed -n '/^EXIT STATUS$/,/^[A-Z]/p' <<<"$page")
for status in $(grep -oE 'return [0-9]+;' "$main_src" | grep -oE '[0-9]+' | sort -u) 0; do
  grep -qE "^ +$status( |$)" <<<"$statuses" || fail "parvonel-extract.1 does not give the exit status $status"
done
echo PASS
