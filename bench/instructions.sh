#!/bin/sh
# Instructions per claim of KVPAY042, counted by callgrind: only the calls of
# KVPAY042 are collected (inclusive of everything they call), and the total
# is divided by the number of claims priced. Counts of instructions do not
# depend on the machine's load, so two runs give the same figures, and the
# limits are checked exactly.
#
# The figures that count are those of streams of distinct claims, each
# drawn anew (bench/generated_claims.h: the generated typical, heavy and
# tool's mixes, with a fixed seed), made by kvpay_claim_lines outside
# callgrind and priced once each. Beside them, the sets taken in turn: the
# fixed ones and the first claims of each generated stream. Built with GCC,
# a claim of a distinct stream may take at most its set's limit below (the
# counts of today's code and a small margin; bench/README.md has the
# targets), a typical claim of the sets in turn 1,435 instructions and a
# heavy one 2,930; above any of them the script exits with status 1.
# Another compiler's counts are printed, not checked.
#
#   bench/instructions.sh [BUILD_DIR] [COUNT] [DISTINCT]
#
# BUILD_DIR defaults to build-bench (the "bench" preset); COUNT, the claims
# priced per set in turn, to 8000 (a multiple of every set's size);
# DISTINCT, the length of each distinct stream, to 1000000.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-bench}
count=${2:-8000}
distinct=${3:-1000000}
pricer=$build/bench/kvpay_price_claims
lines=$build/bench/kvpay_claim_lines

for f in "$pricer" "$lines"; do
  if [ ! -x "$f" ]; then
    echo "instructions.sh: $f not found; build the bench preset first:" >&2
    echo "  cmake --preset bench && cmake --build --preset bench" >&2
    exit 2
  fi
done
command -v valgrind >/dev/null || { echo "instructions.sh: valgrind not found" >&2; exit 2; }

# The most instructions per claim of a set (how it is priced, then its
# name), with GCC; none for the others.
limit() {
  case $1/$2 in
    distinct/generated-typical) echo 1385 ;;
    distinct/generated-heavy) echo 2030 ;;
    distinct/generated-tool) echo 1630 ;;
    "in turn"/typical | "in turn"/generated-typical) echo 1435 ;;
    "in turn"/heavy | "in turn"/generated-heavy) echo 2930 ;;
  esac
}
compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER_ID "\(.*\)")$/\1/p' \
  "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake 2>/dev/null | head -n 1)

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

over=0
# measure SET HOW ARG: counts the calls of `kvpay_price_claims SET ARG`
# (ARG "-": the claims of stdin) and prints the line of the table.
measure() {
  log=$out/$1.log
  valgrind --tool=callgrind --toggle-collect=KVPAY042 \
    --callgrind-out-file="$out/$1.out" "$pricer" "$1" "$3" >"$out/$1.stdout" 2>"$log" || {
    cat "$log" >&2
    exit 1
  }
  claims=$(cat "$out/$1.stdout")
  total=$(sed -n 's/^summary: //p' "$out/$1.out")
  # No instruction counted means no call of KVPAY042 was seen (inlined
  # into its caller, or renamed): a count of nothing is no pass.
  if [ -z "$total" ] || [ "$total" -eq 0 ]; then
    echo "instructions.sh: no call of KVPAY042 counted for $1 ($2)" >&2
    exit 1
  fi
  max=$(limit "$2" "$1")
  awk -v s="$1" -v how="$2" -v n="$claims" -v t="$total" -v max="${max:--}" \
    'BEGIN { printf "%-17s %-8s %8d %14d %18.1f %8s\n", s, how, n, t, t / n, max }'
  if [ -n "$max" ] && [ "$compiler" = GNU ] && [ $((total)) -gt $((max * claims)) ]; then
    echo "instructions.sh: $1 ($2) takes more than $max instructions per claim" >&2
    over=1
  fi
}

printf '%-17s %-8s %8s %14s %18s %8s\n' set priced claims instructions "instructions/claim" limit
# A distinct stream goes through a pipe, so that no file of it is kept.
for set in generated-typical generated-heavy generated-tool; do
  mkfifo "$out/$set.pipe"
  "$lines" "$set" "$distinct" >"$out/$set.pipe" &
  measure "$set" distinct - <"$out/$set.pipe"
  wait $! || { echo "instructions.sh: kvpay_claim_lines $set failed" >&2; exit 1; }
done
for set in typical heavy rejected generated-typical generated-heavy generated-tool; do
  measure "$set" "in turn" "$count"
done
if [ "$compiler" != GNU ]; then
  echo "instructions.sh: built with ${compiler:-an unknown compiler}, not GCC: limits not checked" >&2
fi
exit $over
