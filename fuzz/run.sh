#!/usr/bin/env bash
# Runs every fuzz target for a fixed time and fails on any finding.
#
#   fuzz/run.sh [SECONDS [WORKERS [NAME...]]]
#
# Defaults: 30 seconds, 1 worker, every target (one after the other).
# Build first: cmake --preset fuzz && cmake --build --preset fuzz
# Each target fuzz/corpus/NAME/ has its binary build-fuzz/fuzz/kvpay_fuzz_NAME.
# New inputs go to fuzz/corpus-work/NAME/ (not kept in git; copy the ones
# worth keeping into fuzz/corpus/NAME/); a finding is written to
# build-fuzz/findings/ and its log printed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
workers=${2:-1}
shift $(($# < 2 ? $# : 2))
names=("$@")
bin=${KVPAY_FUZZ_BIN:-$root/build-fuzz/fuzz}
findings=$root/build-fuzz/findings
mkdir -p "$findings"
# The binaries run from a copy, so that a rebuild during a long run does not
# swap them under the fuzzer's worker processes.
copies=$(mktemp -d)
trap 'rm -rf "$copies"' EXIT

status=0
if ((${#names[@]} == 0)); then
  for corpus in "$root"/fuzz/corpus/*/; do names+=("$(basename "$corpus")"); done
fi
for name in "${names[@]}"; do
  corpus=$root/fuzz/corpus/$name
  exe=$bin/kvpay_fuzz_$name
  if [[ ! -x $exe ]]; then
    echo "fuzz: $exe is missing (build with the fuzz preset)" >&2
    status=1
    continue
  fi
  cp "$exe" "$copies/"
  work=$root/fuzz/corpus-work/$name
  mkdir -p "$work"
  log=$findings/$name.log
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$findings/$name-")
  if ((workers > 1)); then args+=(-fork="$workers"); fi
  [[ -f $root/fuzz/$name.dict ]] && args+=(-dict="$root/fuzz/$name.dict")
  echo "fuzz: $name for ${seconds}s"
  if "$copies/kvpay_fuzz_$name" "${args[@]}" "$work" "$corpus" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done|^INFO: fuzzed for' "$log" | sed "s/^/fuzz: $name: /" || true
  else
    echo "fuzz: $name FOUND A PROBLEM; log $log:" >&2
    tail -n 60 "$log" >&2
    status=1
  fi
done
exit $status
