#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them, then prints the summary: first the timing
# binary (our code over the shipped winport, each operation beside its peer), then the counting
# binary (the system calls of the package's commit and of the page save, through the test seam's
# winport). Extra arguments go to
# both binaries (for instance --benchmark_filter=path/); a binary none of whose benchmarks they
# select is not run. The full results are kept in build/bench/results.json and
# build/bench/counts.json.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench >/dev/null
cmake --build --preset bench

ran=0
# run BINARY RESULTS ARGS...: runs the binary when ARGS select any of its benchmarks.
run() {
  local binary=build/bench/bench/$1 results=$2
  shift 2
  if [[ -n "$("$binary" --benchmark_list_tests "$@" 2>/dev/null)" ]]; then
    "$binary" --benchmark_out="$results" "$@"
    ran=1
  fi
}

run vellum_bench build/bench/results.json \
  --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true "$@"
run vellum_bench_counts build/bench/counts.json "$@"
if [[ $ran == 0 ]]; then
  echo "bench.sh: the arguments select no benchmark" >&2
  exit 1
fi
