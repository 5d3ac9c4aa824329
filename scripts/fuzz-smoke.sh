#!/usr/bin/env bash
# Builds the fuzz targets and runs each over its seeds, then fuzzes it briefly with its dictionary
# (fuzz/dict/<name>.dict, when there is one), so their invariants stay in step with the code. The
# targets run side by side, one per core (with FUZZ_SECONDS=3, the ten of them take about half a
# minute on two cores once built). Seeds are not changed: new inputs go to a scratch corpus.
# FUZZ_RUNS=N runs N inputs from a fixed random seed instead: the same inputs on every machine and
# at any load, as a gate needs; the timed runs explore anew each time.
set -euo pipefail
cd "$(dirname "$0")/.."
export FUZZ_SECONDS=${FUZZ_SECONDS:-12}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export scratch

# One target: its seeds, then new inputs until the time is up. Prints its last line, or its log's
# end on failure.
fuzz_one() {
  local target=$1 name
  name=$(basename "$target" _fuzz)
  mkdir -p "$scratch/$name"
  local seeds=() dict=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  [ -f "fuzz/dict/$name.dict" ] && dict=("-dict=fuzz/dict/$name.dict")
  local budget=("-max_total_time=$FUZZ_SECONDS")
  [ -n "${FUZZ_RUNS:-}" ] && budget=("-runs=$FUZZ_RUNS" -seed=1)
  if ! "$target" "${budget[@]}" -max_len=16384 "${dict[@]}" "$scratch/$name" "${seeds[@]}" \
    >"$scratch/$name.log" 2>&1; then
    tail -40 "$scratch/$name.log" >&2
    echo "fuzz-smoke: $name failed" >&2
    return 1
  fi
  echo "fuzz-smoke: $name: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$scratch/$name.log" | tail -1)"
}
export -f fuzz_one
printf '%s\n' build/fuzz/fuzz/*_fuzz | xargs -P "$(nproc)" -I{} bash -c 'fuzz_one "$1"' _ {}
