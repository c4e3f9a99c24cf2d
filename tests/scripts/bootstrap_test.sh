#!/usr/bin/env bash
# scripts/bootstrap.sh on a machine without dpkg: PATH holds only stand-ins for the tools that
# each case offers, and the script must go on when the build tools are there and otherwise
# name what is missing and stop.
set -uo pipefail
bootstrap=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# make_path DIR TOOL...: DIR holds a stand-in for each TOOL; "cmake=3.20.0" sets its version.
make_path() {
  local dir=$1
  shift
  mkdir -p "$dir"
  for tool in "$@"; do
    local name=${tool%%=*} version=3.25.1
    [[ $tool == *=* ]] && version=${tool#*=}
    printf '#!%s\necho "%s version %s"\n' "$BASH" "$name" "$version" >"$dir/$name"
    chmod +x "$dir/$name"
  done
}

failures=0
# expect NAME STATUS PATTERN ARGS -- TOOL...: bootstrap ARGS with only TOOLs on PATH exits
# with STATUS and prints a line matching PATTERN.
expect() {
  local name=$1 status=$2 pattern=$3
  shift 3
  local args=()
  while [[ $1 != -- ]]; do
    args+=("$1")
    shift
  done
  shift
  local dir=$scratch/$name
  make_path "$dir" "$@"
  local output actual
  output=$(PATH=$dir "$BASH" "$bootstrap" "${args[@]}" 2>&1)
  actual=$?
  if [[ $actual != "$status" ]] || ! grep -qE -- "$pattern" <<<"$output"; then
    echo "FAIL $name: exit $actual (expected $status), output:"
    echo "$output"
    failures=$((failures + 1))
  fi
}

expect all-tools 0 "no dpkg here" -- cmake ninja g++
expect clang-only 0 "no dpkg here" -- cmake ninja clang++
expect extras-unchecked 0 "cannot check 'libclang-rt-14-dev'" clang libclang-rt-14-dev -- \
  cmake ninja g++ clang
expect no-ninja 1 "missing: ninja" -- cmake g++
expect no-cmake 1 "missing: cmake" -- ninja g++
expect old-cmake 1 "cmake 3.25 or later \(found: 3.20.0\)" -- cmake=3.20.0 ninja g++
expect new-major-cmake 0 "no dpkg here" -- cmake=4.0.2 ninja g++
expect no-compiler 1 "missing: a C\+\+17 compiler" -- cmake ninja
expect nothing 1 "missing: ninja" --

((failures == 0)) && echo "bootstrap without dpkg: ok"
exit $((failures != 0))
