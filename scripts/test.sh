#!/usr/bin/env bash
# Installs what is missing, checks that includes follow the layers of
# ARCHITECTURE.md, builds everything (the window included), runs the whole
# test suite and the micro-benchmarks once on small inputs; then builds
# everything but the window and the benchmarks again with AddressSanitizer
# and UndefinedBehaviorSanitizer and runs all of its tests (unit, backend,
# end-to-end); then runs each libFuzzer target of fuzz/ for a bounded time
# from its seed corpus (scripts/fuzz.sh; PARVONEL_FUZZ_SECONDS per target,
# 30 by default); last, builds the Windows version with MinGW-w64 and runs
# its tests under Wine.
# Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${PARVONEL_JOBS:-2}"

bash scripts/setup.sh

# The layers of ARCHITECTURE.md: no include goes the wrong way.
python3 scripts/check-layers.py

cmake -S . -B build -G Ninja -DPARVONEL_GUI=ON
cmake --build build -j"$jobs"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")

# The micro-benchmarks, once on small inputs: they must build and run
# without error; their timings decide nothing here (bench/run.sh measures).
build/bin/parvonel_micro_bench --small --benchmark_min_time=0.01
# And the whole benchmark (release build, generated inputs, the table
# against cp, the plot) once on inputs of 1 and 2 MiB, so that it cannot rot.
bash bench/run.sh --runs 1 --sizes 1,2 --main 2 --parts 50 --no-micro >/dev/null

cmake -S . -B build-asan -G Ninja -DPARVONEL_SANITIZE=ON -DPARVONEL_GUI=OFF -DPARVONEL_BENCH=OFF
cmake --build build-asan -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j"$jobs")

# The fuzzers: a clang build of their own, then each target in turn.
bash scripts/fuzz.sh -t "${PARVONEL_FUZZ_SECONDS:-30}"

# The Windows build and its tests under Wine (scripts/build-windows.sh).
bash scripts/build-windows.sh --test
