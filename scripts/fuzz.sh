#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (in build-fuzz/) and
# runs each for a while, starting from its seed corpus in fuzz/corpus/.
#
#   scripts/fuzz.sh [-t SECONDS] [-m] [TARGET...]
#
#   -t SECONDS  how long each target runs (default 40, as CI runs them)
#   -m          afterwards, minimize the grown corpus of each target back
#               into fuzz/corpus/TARGET (kept small: a fewest set of units
#               up to 4 KiB that reach the same coverage; files not named
#               by their SHA-1, the seeds and the inputs of findings, are
#               kept as they are)
#   TARGET      settings reg_format command japanese dispatch mail extract (default all)
#
# New corpus units collect in build-fuzz/corpus/TARGET between runs, so
# repeated runs go on where the last one stopped. A finding is written to
# build-fuzz/findings/ and the script exits non-zero; turn each into a
# regression test with its input.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
seconds=40
minimize=0
while getopts "t:m" opt; do
  case "$opt" in
    t) seconds="$OPTARG" ;;
    m) minimize=1 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(settings reg_format command japanese dispatch mail extract)

jobs="${PARVONEL_JOBS:-2}"
CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DPARVONEL_FUZZ=ON -DPARVONEL_GUI=OFF \
  -DPARVONEL_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$jobs" --target $(printf 'fuzz_%s ' "${targets[@]}")

mkdir -p build-fuzz/findings
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
for t in "${targets[@]}"; do
  work="build-fuzz/corpus/$t"
  mkdir -p "$work"
  echo "== fuzz_$t for ${seconds}s"
  if ! build-fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$t-" \
      "$work" "fuzz/corpus/$t" 2> "build-fuzz/fuzz_$t.log"; then
    status=1
    echo "fuzz_$t found something: see build-fuzz/fuzz_$t.log and build-fuzz/findings/"
  fi
  # The last status line gives the executions and the coverage reached.
  grep -E '^#[0-9]+' "build-fuzz/fuzz_$t.log" | tail -1 || true
  if [ "$minimize" = 1 ]; then
    fresh="$(mktemp -d)"
    build-fuzz/fuzz/fuzz_"$t" -set_cover_merge=1 -max_len=4096 "$fresh" "fuzz/corpus/$t" "$work" \
      2>> "build-fuzz/fuzz_$t.log" >/dev/null
    # Seeds and regression inputs keep their names (a merged copy of one
    # is named by its SHA-1 and goes).
    for f in "fuzz/corpus/$t"/*; do
      name="$(basename "$f")"
      [[ "$name" =~ ^[0-9a-f]{40}$ ]] && continue
      cp "$f" "$fresh/$name"
      rm -f "$fresh/$(sha1sum < "$f" | cut -c1-40)"
    done
    rm -rf "fuzz/corpus/$t"
    mv "$fresh" "fuzz/corpus/$t"
    echo "fuzz/corpus/$t: $(ls "fuzz/corpus/$t" | wc -l) units, $(du -sh "fuzz/corpus/$t" | cut -f1)"
  fi
done
exit "$status"
