#!/bin/sh
# Instructions per claim of KVPAY042, counted by callgrind: only the calls of
# KVPAY042 are collected (inclusive of everything they call), and the total
# is divided by the number of claims priced. Counts of instructions do not
# depend on the machine's load, so two runs give the same figures, and the
# targets are checked exactly: built with GCC, a typical claim may take at
# most 1,500 instructions and the heavy claim 3,000; above either the script
# exits with status 1. Another compiler's counts are printed, not checked.
#
#   bench/instructions.sh [BUILD_DIR] [COUNT]
#
# BUILD_DIR defaults to build-bench (the "bench" preset); COUNT, the claims
# priced per set, to 8000.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-bench}
count=${2:-8000}
pricer=$build/bench/kvpay_price_claims

if [ ! -x "$pricer" ]; then
  echo "instructions.sh: $pricer not found; build the bench preset first:" >&2
  echo "  cmake --preset bench && cmake --build --preset bench" >&2
  exit 2
fi
command -v valgrind >/dev/null || { echo "instructions.sh: valgrind not found" >&2; exit 2; }

# The most instructions per claim of a set, with GCC; none for the others.
limit() {
  case $1 in
    typical) echo 1500 ;;
    heavy) echo 3000 ;;
  esac
}
compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER_ID "\(.*\)")$/\1/p' \
  "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake 2>/dev/null | head -n 1)

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

printf '%-10s %8s %14s %18s %8s\n' set claims instructions "instructions/claim" limit
over=0
for set in typical heavy rejected; do
  valgrind --tool=callgrind --toggle-collect=KVPAY042 \
    --callgrind-out-file="$out/$set.out" "$pricer" "$set" "$count" \
    >"$out/$set.stdout" 2>"$out/$set.log" || {
    cat "$out/$set.log" >&2
    exit 1
  }
  total=$(sed -n 's/^summary: //p' "$out/$set.out")
  max=$(limit "$set")
  awk -v s="$set" -v n="$count" -v t="$total" -v max="${max:--}" \
    'BEGIN { printf "%-10s %8d %14d %18.1f %8s\n", s, n, t, t / n, max }'
  if [ -n "$max" ] && [ "$compiler" = GNU ] && [ $((total)) -gt $((max * count)) ]; then
    echo "instructions.sh: $set takes more than $max instructions per claim" >&2
    over=1
  fi
done
if [ "$compiler" != GNU ]; then
  echo "instructions.sh: built with ${compiler:-an unknown compiler}, not GCC: limits not checked" >&2
fi
exit $over
