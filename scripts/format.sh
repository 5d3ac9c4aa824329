#!/usr/bin/env bash
# The tree's C++ formatting, by the repository's .clang-format and clang-format 14.
#   scripts/format.sh          reformats every tracked C++ file in place
#   scripts/format.sh --check  changes nothing; shows each place that differs, and fails if one does
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=clang-format-14
mapfile -t files < <(git ls-files -- '*.cpp' '*.hpp' '*.h')
if [ "${1:-}" != --check ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 "$clang_format" -i --style=file
  exit 0
fi
# One process for the lot: every place that differs is reported as a warning, and the run fails.
if ! "$clang_format" --style=file --dry-run -Werror "${files[@]}"; then
  echo "format: these files differ from .clang-format; scripts/format.sh reformats them" >&2
  exit 1
fi
echo "format: ${#files[@]} files as .clang-format has them"
