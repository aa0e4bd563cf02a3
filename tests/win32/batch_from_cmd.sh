#!/usr/bin/env bash
# Batch mode from a cmd.exe script under Wine: "start /wait /b" gives the
# same output and the same exit status in ERRORLEVEL as the program run
# directly.
#   batch_from_cmd.sh BUILD PROGRAM
set -uo pipefail
build=$1 program=$2
. "$build/wine-env.sh" 2>/dev/null
work=$(mktemp -d "$build/wine/batch-from-cmd.XXXXXX")
trap 'rm -rf "$work"' EXIT
script=$(winepath -w "$(dirname "${BASH_SOURCE[0]}")/batch_from_cmd.cmd" 2>/dev/null)
program_win=$(winepath -w "$program" 2>/dev/null)

fail=0
run_case() {  # run_case WANT ARGS...: WANT is "zero" or "nonzero"
  local want=$1
  shift
  timeout 120 wine "$program" "$@" >"$work/direct.out" 2>"$work/direct.err" </dev/null
  local direct=$?
  local line
  line=$(timeout 120 wine cmd /c "$script" "$(winepath -w "$work/cmd.out" 2>/dev/null)" \
    "$(winepath -w "$work/cmd.err" 2>/dev/null)" "$program_win" "$@" 2>/dev/null </dev/null | tr -d '\r')
  local status=${line#status=}
  if [ "$want" = zero ] && [ "$direct" != 0 ]; then
    echo "FAILED: $*: the program itself exited $direct"; fail=1
  elif [ "$want" = nonzero ] && [ "$direct" = 0 ]; then
    echo "FAILED: $*: the program itself exited 0"; fail=1
  elif [ "$status" != "$direct" ]; then
    echo "FAILED: $*: ERRORLEVEL is '$status', the program's status $direct"; fail=1
  elif ! cmp -s "$work/direct.out" "$work/cmd.out" || ! cmp -s "$work/direct.err" "$work/cmd.err"; then
    echo "FAILED: $*: output through start /wait differs:"
    diff "$work/direct.out" "$work/cmd.out"
    diff "$work/direct.err" "$work/cmd.err"
    fail=1
  elif [ ! -s "$work/cmd.out" ] && [ ! -s "$work/cmd.err" ]; then
    echo "FAILED: $*: no output at all"; fail=1
  else
    echo "ok: $* (status $status)"
  fi
}

run_case zero --version
run_case zero --batch --no-launch "$(winepath -w "$(dirname "${BASH_SOURCE[0]}")/../fixtures/batch/att.txt" 2>/dev/null)"
run_case nonzero --batch --no-such-option
exit "$fail"
