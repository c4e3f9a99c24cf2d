#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) and cppcheck (.cppcheck-suppressions) over the library
# sources, io/vellum. Exits non-zero on any finding. Needs clang-tidy and cppcheck
# (scripts/bootstrap.sh clang-tidy cppcheck installs them).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/lint
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELLUM_BUILD_TESTS=OFF -DVELLUM_BUILD_EXAMPLES=OFF >/dev/null

mapfile -t sources < <(find io/vellum -name '*.cpp' | sort)

echo "lint: clang-tidy on ${#sources[@]} sources"
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>/dev/null

echo "lint: cppcheck"
cppcheck --project="$build/compile_commands.json" --file-filter='io/vellum/*' \
  --enable=warning,style,performance,portability --inline-suppr \
  --suppressions-list=.cppcheck-suppressions --std=c++17 --library=posix \
  --error-exitcode=1 --quiet -j "$(nproc)" --cppcheck-build-dir="$build"

echo "lint: clean"
