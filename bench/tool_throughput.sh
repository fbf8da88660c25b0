#!/bin/sh
# The kvpay tool end to end, CSV to CSV: rows per second with one worker
# thread and with one per core (and the counts in between given with -j),
# the speed-up over one thread, and the peak memory. The claims are a CSV of
# one million rows from the tool's own generator (tests/tools/gen_claims.py),
# made once and kept in the build directory.
#
# A second table shows what the machine itself gives in parallel: as many
# copies of a pure computation (kvpay_price_claims, no input or output) as
# threads, each doing the same work, so that the tool's scaling can be read
# against the machine's (shared or throttled cores scale less than linearly
# whatever the program).
#
#   bench/tool_throughput.sh [-b BUILD_DIR] [-n ROWS] [-r RUNS] [-j "1 2 4 ..."]
#
# Defaults: build-bench, 1000000 rows, best of 3 runs, threads "1 <nproc>".
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build-bench
rows=1000000
runs=3
cores=$(nproc)
threads="1 $cores"
while getopts b:n:r:j: opt; do
  case $opt in
    b) build=$OPTARG ;;
    n) rows=$OPTARG ;;
    r) runs=$OPTARG ;;
    j) threads=$OPTARG ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-n ROWS] [-r RUNS] [-j \"THREADS...\"]" >&2; exit 2 ;;
  esac
done

tool=$build/tools/kvpay/kvpay
pricer=$build/bench/kvpay_price_claims
generator=$here/../tests/tools/gen_claims.py
for f in "$tool" "$pricer"; do
  if [ ! -x "$f" ]; then
    echo "tool_throughput.sh: $f not found; build the bench preset first:" >&2
    echo "  cmake --preset bench && cmake --build --preset bench" >&2
    exit 2
  fi
done
[ -x /usr/bin/time ] || { echo "tool_throughput.sh: needs GNU time (/usr/bin/time)" >&2; exit 2; }

claims=$build/bench/claims-$rows.csv
if [ ! -s "$claims" ]; then
  echo "generating $claims ..." >&2
  python3 "$generator" --rows "$rows" --seed 1 >"$claims.tmp"
  mv "$claims.tmp" "$claims"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# best_of CMD...: runs CMD $runs times; prints "seconds maxrss_kb" of the fastest.
# The output of the run before is removed first, outside the time taken:
# truncating a file of a quarter of a gigabyte is the kernel's work (about
# 0.1 s here, all of it before the tool starts), not the tool's.
best_of() {
  best=""
  for _ in $(seq "$runs"); do
    rm -f "$out/priced.csv"
    /usr/bin/time -f "%e %M" -o "$out/time" "$@" >/dev/null
    line=$(tail -n 1 "$out/time")
    best=$(printf '%s\n%s\n' "$line" "$best" | awk 'NF { print }' | sort -n | head -n 1)
  done
  echo "$best"
}

echo "kvpay price, CSV to CSV, $rows rows, best of $runs; $cores cores; $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%8s %10s %12s %9s %11s %10s\n' threads seconds rows/s speed-up "of linear" "peak MB"
base=""
for j in $threads; do
  set -- $(best_of "$tool" price -q --jobs "$j" -o "$out/priced.csv" "$claims")
  seconds=$1 rss=$2
  [ -n "$base" ] || base=$seconds
  awk -v j="$j" -v s="$seconds" -v n="$rows" -v b="$base" -v m="$rss" 'BEGIN {
    printf "%8d %10.2f %12.0f %8.2fx %10.0f%% %10.1f\n", j, s, n / s, b / s, 100 * b / s / j, m / 1024 }'
done

echo
echo "the machine alone: copies of kvpay_price_claims (typical claims, no I/O), one per thread"
printf '%8s %10s %9s %11s\n' copies seconds speed-up "of linear"
work=4000000
# copies J: the seconds J simultaneous copies take, the best of $runs.
copies() {
  best=""
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    i=0
    while [ $i -lt "$1" ]; do
      "$pricer" typical "$work" >/dev/null &
      i=$((i + 1))
    done
    wait
    end=$(date +%s.%N)
    s=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    best=$(printf '%s\n%s\n' "$s" "$best" | awk 'NF { print }' | sort -n | head -n 1)
  done
  echo "$best"
}
mbase=""
for j in $threads; do
  seconds=$(copies "$j")
  [ -n "$mbase" ] || mbase=$seconds
  # j copies do j times the work: the speed-up is j * base / seconds.
  awk -v j="$j" -v s="$seconds" -v b="$mbase" 'BEGIN {
    printf "%8d %10.2f %8.2fx %10.0f%%\n", j, s, j * b / s, 100 * b / s }'
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
