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
echo PASS
