#!/usr/bin/env bash
# Builds the fuzz targets and runs each over its seeds, then fuzzes it briefly, so their invariants
# stay in step with the code (about a minute in all). Seeds are not changed: new inputs go to a
# scratch corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-12}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in build/fuzz/fuzz/*_fuzz; do
  name=$(basename "$target" _fuzz)
  mkdir -p "$scratch/$name"
  seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  if ! "$target" -max_total_time="$seconds" -max_len=16384 "$scratch/$name" "${seeds[@]}" >"$scratch/$name.log" 2>&1; then
    tail -40 "$scratch/$name.log" >&2
    echo "fuzz-smoke: $name failed" >&2
    exit 1
  fi
  echo "fuzz-smoke: $name: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$scratch/$name.log" | tail -1)"
done
