#!/usr/bin/env bash
# Formats the tracked C++ files with clang-format (the root .clang-format).
#   scripts/format.sh           rewrites every file that is not formatted
#   scripts/format.sh --check   changes nothing; lists the files that are not formatted and
#                               exits non-zero when there are any
set -euo pipefail
cd "$(dirname "$0")/.."

mode=fix
case "${1:-}" in
  "") ;;
  --check) mode=check ;;
  *)
    echo "usage: scripts/format.sh [--check]" >&2
    exit 2
    ;;
esac

clang_format=${CLANG_FORMAT:-clang-format}
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.hpp' '*.cc' '*.inc')

if [ "$mode" = fix ]; then
  printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 16 "$clang_format" -i
  echo "format: ${#files[@]} files formatted"
  exit 0
fi

# --dry-run prints one warning per change, headed by the file's name; only the names are kept.
status=0
report=$(printf '%s\n' "${files[@]}" |
  xargs -P "$(nproc)" -n 16 "$clang_format" --dry-run -Werror 2>&1) || status=$?
pattern='s/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p'
mapfile -t unformatted < <(sed -n "$pattern" <<<"$report" | sort -u)
if ((${#unformatted[@]})); then
  echo "format: ${#unformatted[@]} of ${#files[@]} files are not formatted" \
    "(scripts/format.sh fixes them):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
if ((status)); then
  printf '%s\n' "$report" >&2
  echo "format: $clang_format failed" >&2
  exit 1
fi
echo "format: all ${#files[@]} files are formatted"
