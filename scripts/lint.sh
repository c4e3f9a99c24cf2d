#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy, with the changes of tests/.clang-tidy and bench/.clang-tidy in
# those folders) and cppcheck (.cppcheck-suppressions) over every first-party source: io/ (the
# library, its string and the platform seam), examples, bench, fuzz and tests. Exits non-zero
# on any finding, after listing the findings and the files they are in.
#
#   scripts/lint.sh [WINDOWS_BUILD_DIR]
#
# With a Windows build tree (a configured one, with its compile_commands.json; also taken from
# VELLUM_LINT_WINDOWS_BUILD), clang-tidy checks io/ and examples/ once more as they build for
# Windows, where winport maps to the SDK; the tests, benchmarks and fuzz targets are checked as
# they build here. clang-tidy checks a source again only when something it reads has changed
# (build/lint/tidy-passes keeps what passed). VELLUM_LINT_JOBS sets how many checks run at
# once (default: one per processor). Needs clang, clang-tidy and cppcheck
# (scripts/bootstrap.sh clang clang-tidy cppcheck).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=build/lint
windows_build=${1:-${VELLUM_LINT_WINDOWS_BUILD:-}}
jobs=${VELLUM_LINT_JOBS:-$(nproc)}

# The sources under folders $2 (a regular expression) that build tree $1 compiles, largest
# first, so that the long checks start early.
sources_of() {
  grep -o '"file": "[^"]*"' "$1/compile_commands.json" | sed 's/^"file": "\(.*\)"$/\1/' |
    grep -E "^$root/($2)/" | sort -u | xargs -r ls -S
}

# clang-tidy on source $2 of build tree $1, skipped when an earlier pass checked the same text.
# The key of a pass is the hash of the clang-tidy version and configurations ($tidy_salt), the
# compile command and the source as preprocessed with its comments and macro definitions kept,
# which is all that the checks read; only passes are kept, as empty files in $tidy_cache.
tidy_one() {
  local tree=$1 source=$2 entry directory command key
  set -o pipefail
  entry=$(grep -m 1 -F -B 2 "\"file\": \"$source\"" "$tree/compile_commands.json")
  directory=$(sed -n 's/^ *"directory": "\(.*\)",$/\1/p' <<<"$entry")
  command=$(sed -n 's/^ *"command": "\(.*\)",$/\1/p' <<<"$entry" |
    sed -e 's/\\\\/\x01/g' -e 's/\\"/"/g' -e 's/\x01/\\/g' -e 's/ -o [^ ]*/ /' -e 's/ -c / /')
  if key=$(cd "$directory" &&
    { echo "$tidy_salt$command" && eval "$command -E -C -dD -o - 2>/dev/null"; } | sha256sum); then
    key=$tidy_cache/${key%% *}
    [ -e "$key" ] && return 0
  else
    key=
  fi
  clang-tidy -p "$tree" --quiet "$source" || return
  [ -z "$key" ] || : >"$key"
}
export -f tidy_one

# clang-tidy over the sources under folders $3 that build tree $1 compiles, called $2 in the
# messages.
tidy() {
  local tree=$1 name=$2 folders=$3 log=$build/clang-tidy-$2.log status=0
  mapfile -t sources < <(sources_of "$tree" "$folders")
  if ((${#sources[@]} == 0)); then
    echo "lint: $tree compiles no sources of $root" >&2
    exit 2
  fi
  echo "lint: clang-tidy on ${#sources[@]} $name sources"
  printf '%s\n' "${sources[@]}" |
    xargs -P "$jobs" -I {} bash -c 'tidy_one "$1" "$2"' tidy_one "$tree" {} >"$log" 2>&1 ||
    status=$?
  if ((status)); then
    grep -v -E '^[0-9]+ (warning|error)s? (and [0-9]+ errors? )?generated\.$' "$log" >&2 || true
    echo "lint: clang-tidy found problems in these $name sources (above):" >&2
    grep -o -E "^$root/[^:]+:[0-9]+:[0-9]+: error:" "$log" |
      sed -E "s|^$root/([^:]+):.*|  \\1|" | sort -u >&2
    exit 1
  fi
}

# A copy of Windows build tree $1's compile commands, in $2, that clang-tidy can read: the tree
# compiles with mingw-w64's g++, so the copy names clang for the same target, with g++'s own C++
# headers, and leaves out the flags that clang does not know (and -Werror: the Windows build
# holds its own warnings).
clang_commands() {
  local tree=$1 out=$2 compiler triple cxx
  compiler=$(sed -n '/^ *"command": "/{s/^ *"command": "\([^ ]*\) .*/\1/p;q}' \
    "$tree/compile_commands.json")
  triple=$(basename "$compiler" | sed -E 's/-g\+\+[^/]*$//')
  cxx="clang++ --target=$triple"
  while read -r dir; do
    cxx+=" -isystem $dir"
  done < <("$compiler" -E -x c++ -v - </dev/null 2>&1 |
    sed -n 's|^ \(/.*/include/c++.*\)$|\1|p')
  mkdir -p "$out"
  sed -e "s|\"command\": \"$compiler |\"command\": \"$cxx |" \
    -e 's/ -fno-keep-inline-dllexport / /g' -e 's/ -Werror / /g' \
    "$tree/compile_commands.json" >"$out/compile_commands.json"
}

tidy_cache=$root/$build/tidy-passes
tidy_salt=$(clang-tidy --version && git ls-files -- '*.clang-tidy' | xargs cat)
mkdir -p "$tidy_cache"
export tidy_cache tidy_salt

CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELLUM_BUILD_TESTS=ON \
  -DVELLUM_BUILD_EXAMPLES=ON -DVELLUM_BUILD_BENCHMARKS=ON -DVELLUM_BUILD_FUZZERS=ON >/dev/null
# The benchmarks include a table that the build generates.
cmake --build "$build" --target bench/perfectNameHash.inc >/dev/null

tidy "$build" posix 'io|examples|bench|fuzz|tests'
if [ -n "$windows_build" ]; then
  if [ ! -f "$windows_build/compile_commands.json" ]; then
    echo "lint: $windows_build is not a configured build tree (no compile_commands.json)" >&2
    exit 2
  fi
  clang_commands "$windows_build" "$build/windows"
  tidy "$build/windows" windows 'io|examples'
fi

echo "lint: cppcheck"
cppcheck --project="$build/compile_commands.json" --file-filter='io/*' --file-filter='examples/*' \
  --file-filter='bench/*' --file-filter='fuzz/*' \
  --enable=warning,style,performance,portability --inline-suppr \
  --suppressions-list=.cppcheck-suppressions --std=c++17 --library=posix \
  --error-exitcode=1 --quiet -j "$jobs" --cppcheck-build-dir="$build"

echo "lint: clean"
