#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them all, each beside its peer, then prints the
# summary table. Extra arguments go to the benchmark binary (for instance
# --benchmark_filter=path/). The full results are kept in build/bench/results.json.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench >/dev/null
cmake --build --preset bench
build/bench/bench/vellum_bench \
  --benchmark_repetitions=7 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out=build/bench/results.json \
  "$@"
