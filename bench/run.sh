#!/usr/bin/env bash
# Builds the program in release mode in a build folder of its own, writes
# the benchmark inputs (the same bytes every time), measures the program
# against cp on each of them, and runs the micro-benchmarks.
#
#   bench/run.sh [--runs 5] [--sizes 50,100,200,400] [--main 200]
#                [--parts 5000] [--only mail,base64,uu,text,parts,startup,sweep]
#                [--no-micro]
#
# The table is printed and written, with the plot, to
# build-bench/bench-results/ (PARVONEL_BENCH_BUILD names another build
# folder). The inputs take about 2.5 GB in build-bench/bench-data/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PARVONEL_BENCH_BUILD:-$root/build-bench}"
jobs="${PARVONEL_JOBS:-2}"

micro=1
args=()
for a in "$@"; do
  if [ "$a" = "--no-micro" ]; then micro=0; else args+=("$a"); fi
done

for tool in /usr/bin/time gnuplot; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing; run scripts/setup.sh" >&2; exit 1; }
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DPARVONEL_TESTS=OFF -DPARVONEL_BENCH=ON -DPARVONEL_GUI=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target parvonel parvonel_data parvonel_extract_program parvonel_micro_bench

python3 "$root/bench/gen_inputs.py" "$build/bench-data" "${args[@]}"
python3 "$root/bench/measure.py" --bin "$build/bin" --data "$build/bench-data" \
  --out "$build/bench-results" "${args[@]}"

if [ "$micro" = 1 ]; then
  "$build/bin/parvonel_micro_bench" --benchmark_min_time=0.2 \
    | tee "$build/bench-results/micro.txt"
fi
echo "results: $build/bench-results/ (results.md, performance.png, micro.txt)"
