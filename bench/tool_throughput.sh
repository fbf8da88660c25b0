#!/bin/bash
# The kvpay tool end to end, CSV to CSV (or JSON Lines to JSON Lines, or
# records to records, with -f), read against the machine's own limits
# measured in the same run. The claims are one million rows from the tool's
# own generator (tests/tools/gen_claims.py), made once and kept in the build
# directory.
#
# For each thread count J (1 and one per core, or those given with -j):
#   - the machine's scaling: J threads in one process, each pricing records
#     in memory with no input or output (kvpay_price_threads), J times the
#     work of one thread: speed-up J * seconds(1) / seconds(J);
#   - the tool with its output thrown away (-o /dev/null): rows per second,
#     its speed-up over one thread, and that speed-up as a share of the
#     machine's at the same J;
#   - the tool writing a file: rows per second, output bytes per second, and
#     those as a share of a plain write of the same number of bytes to the
#     same filesystem (dd from /dev/zero, measured once), and the peak memory;
#   - the machine writing that file: J threads each filling batches of the
#     size of the tool's (the output of one block of input) afresh and
#     writing them at their places, with no pricing (kvpay_write_threads),
#     and the tool's writing as a share of it;
#   - with -c OTHER, another build's tool (say the one before a change) on
#     the same runs, its seconds beside the tool's.
# Each time is the best of RUNS runs (the peak memory is that of one more
# run); the load average before and after is printed, since on a shared
# machine the seconds change with it.
#
#   bench/tool_throughput.sh [-b BUILD_DIR] [-n ROWS] [-r RUNS] [-j "1 2 4 ..."] [-f csv|jsonl|records]
#                            [-c OTHER_KVPAY]
#
# Defaults: build-bench, 1000000 rows, best of 3 runs, threads "1 <nproc>",
# CSV. The input and the output are in the format given.
# The output file goes to a new directory under $TMPDIR (default /tmp).
set -eu
export LC_ALL=C  # a point in the clock's seconds

here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build-bench
rows=1000000
runs=3
cores=$(nproc)
threads="1 $cores"
format=csv
other=""
while getopts b:n:r:j:f:c: opt; do
  case $opt in
    b) build=$OPTARG ;;
    n) rows=$OPTARG ;;
    r) runs=$OPTARG ;;
    j) threads=$OPTARG ;;
    f) format=$OPTARG ;;
    c) other=$OPTARG ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-n ROWS] [-r RUNS] [-j \"THREADS...\"] [-f csv|jsonl|records] [-c OTHER_KVPAY]" >&2; exit 2 ;;
  esac
done
case $format in
  csv) extension=csv name="CSV to CSV" ;;
  jsonl) extension=jsonl name="JSON Lines to JSON Lines" ;;
  records) extension=dat name="records to records" ;;
  *) echo "tool_throughput.sh: -f takes csv, jsonl or records, not '$format'" >&2; exit 2 ;;
esac

tool=$build/tools/kvpay/kvpay
pricer=$build/bench/kvpay_price_threads
writer=$build/bench/kvpay_write_threads
generator=$here/../tests/tools/gen_claims.py
for f in "$tool" "$pricer" "$writer" ${other:+"$other"}; do
  if [ ! -x "$f" ]; then
    echo "tool_throughput.sh: $f not found; build the bench preset first:" >&2
    echo "  cmake --preset bench && cmake --build --preset bench" >&2
    exit 2
  fi
done
[ -x /usr/bin/time ] || { echo "tool_throughput.sh: needs GNU time (/usr/bin/time)" >&2; exit 2; }

claims=$build/bench/claims-$rows.$extension
if [ ! -s "$claims" ]; then
  echo "generating $claims ..." >&2
  python3 "$generator" --rows "$rows" --seed 1 --format "$format" >"$claims.tmp"
  mv "$claims.tmp" "$claims"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# best_of CMD...: runs CMD $runs times; prints the seconds of the fastest.
# The clock is bash's own (EPOCHREALTIME), read without starting a process:
# a `date` for each end and a `time` around each run would add some 2 ms of
# their own starts to every figure, 4% of a run of 50 ms.
# The output of the run before is removed first, outside the time taken:
# truncating a file of a quarter of a gigabyte is the kernel's work (about
# 0.1 s here, all of it before the tool starts), not the tool's.
best_of() {
  best=""
  for _ in $(seq "$runs"); do
    rm -f "$out/priced.$extension" "$out/plain"
    start=$EPOCHREALTIME
    "$@" >/dev/null
    end=$EPOCHREALTIME
    line=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    best=$(printf '%s\n%s\n' "$line" "$best" | awk 'NF { print }' | sort -n | head -n 1)
  done
  echo "$best"
}

# peak_kb CMD...: the peak memory of one more run of CMD, in KB, from GNU
# time (in a run of its own, since it starts a process of its own).
peak_kb() {
  rm -f "$out/priced.$extension"
  /usr/bin/time -f "%M" -o "$out/time" "$@" >/dev/null
  tail -n 1 "$out/time"
}

# machine J: the seconds of J threads pricing in memory, the best of $runs.
work=2000000
machine() {
  best=""
  for _ in $(seq "$runs"); do
    s=$("$pricer" "$1" "$work")
    best=$(printf '%s\n%s\n' "$s" "$best" | awk 'NF { print }' | sort -n | head -n 1)
  done
  echo "$best"
}

echo "kvpay price, $name, $rows rows, best of $runs; $cores cores; $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "output to $out ($(stat -f -c %T "$out") filesystem)"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
results=$out/results
: >"$results"
bytes=""
for j in $threads; do
  m=$(machine "$j")
  null=$(best_of "$tool" price -q --jobs "$j" -o /dev/null "$claims")
  file=$(best_of "$tool" price -q --jobs "$j" -o "$out/priced.$extension" "$claims")
  rss=$(peak_kb "$tool" price -q --jobs "$j" -o "$out/priced.$extension" "$claims")
  [ -n "$bytes" ] || bytes=$(wc -c <"$out/priced.$extension")
  # A batch of output is what one block of input gives: 64 blocks of 128 to
  # 512 KiB (block_bytes_for in tools/kvpay/input/block_framer.h).
  input_bytes=$(wc -c <"$claims")
  block=$((input_bytes / 64 < 131072 ? 131072 : input_bytes / 64 > 524288 ? 524288 : input_bytes / 64))
  blocks=$(((input_bytes + block - 1) / block))
  written=$(best_of "$writer" "$j" "$out/plain" "$bytes" $((bytes / blocks)))
  if [ -n "$other" ]; then
    other_null=$(best_of "$other" price -q --jobs "$j" -o /dev/null "$claims")
    other_file=$(best_of "$other" price -q --jobs "$j" -o "$out/priced.$extension" "$claims")
  else
    other_null=- other_file=-
  fi
  echo "$j $m $null $file $rss $written $other_null $other_file" >>"$results"
done
plain=$(best_of dd if=/dev/zero of="$out/plain" bs=1M count="$bytes" iflag=count_bytes status=none)

echo
echo "with output to /dev/null, against the machine (J threads pricing in memory, no I/O)"
printf '%8s %10s %12s %9s %16s %11s\n' threads seconds rows/s speed-up "machine speed-up" "of machine"
awk -v n="$rows" 'NR == 1 { m1 = $2; t1 = $3 }
  { ms = $1 * m1 / $2; ts = t1 / $3
    printf "%8d %10.4f %12.0f %8.2fx %15.2fx %10.0f%%\n", $1, $3, n / $3, ts, ms, 100 * ts / ms }' "$results"

echo
echo "writing a file of $bytes bytes, against a plain write of as many bytes to the same filesystem"
awk -v b="$bytes" -v p="$plain" 'BEGIN { printf "plain write: %.4f s, %.0f MB/s\n", p, b / p / 1e6 }'
echo "writing threads: as many threads filling and writing batches of the tool's size, no pricing"
printf '%8s %10s %12s %10s %14s %10s %16s %17s\n' threads seconds rows/s "MB/s" "of plain write" "peak MB" \
  "writing threads" "of writing threads"
awk -v n="$rows" -v b="$bytes" -v p="$plain" '{
    printf "%8d %10.4f %12.0f %10.0f %13.0f%% %10.1f %15.4fs %17.0f%%\n", $1, $4, n / $4, b / $4 / 1e6,
      100 * p / $4, $5 / 1024, $6, 100 * $6 / $4 }' "$results"
if [ -n "$other" ]; then
  echo
  echo "beside $other, the same runs (seconds; ratio: other / this tool)"
  printf '%8s %12s %12s %8s %12s %12s %8s\n' threads "/dev/null" "other" ratio file other ratio
  awk '{ printf "%8d %12.4f %12.4f %7.2fx %12.4f %12.4f %7.2fx\n", $1, $3, $7, $7 / $3, $4, $8, $8 / $4 }' "$results"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
