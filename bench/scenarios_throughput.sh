#!/bin/bash
# What-if runs (kvpay price --scenarios) against plain pricing of the same
# file, side by side in one run: price's rows per second on the claims, and
# --scenarios' claims x scenarios per second (each claim priced and written
# once per scenario) for files of S scenarios, with the second as a share of
# the first (the target: at least 90%). Also --set, one change to every row,
# which is priced as one scenario without a scenario column.
#
# The claims are rows from the tool's own generator (tests/tools/gen_claims.py),
# CSV, made once and kept in the build directory. Each run writes its CSV
# output to a file in a new directory under $TMPDIR (default /tmp); each time
# is the best of RUNS runs, and the peak memory is that of one more run.
#
#   bench/scenarios_throughput.sh [-b BUILD_DIR] [-n ROWS] [-r RUNS] [-s "1 4 16"] [-j JOBS]
#
# Defaults: build-bench, 500000 rows, best of 3 runs, scenarios "1 4 16",
# one thread per core.
set -eu
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build-bench
rows=500000
runs=3
counts="1 4 16"
jobs=$(nproc)
while getopts b:n:r:s:j: opt; do
  case $opt in
    b) build=$OPTARG ;;
    n) rows=$OPTARG ;;
    r) runs=$OPTARG ;;
    s) counts=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-n ROWS] [-r RUNS] [-s \"SCENARIOS...\"] [-j JOBS]" >&2; exit 2 ;;
  esac
done

tool=$build/tools/kvpay/kvpay
generator=$here/../tests/tools/gen_claims.py
if [ ! -x "$tool" ]; then
  echo "scenarios_throughput.sh: $tool not found; build the bench preset first:" >&2
  echo "  cmake --preset bench && cmake --build --preset bench" >&2
  exit 2
fi
[ -x /usr/bin/time ] || { echo "scenarios_throughput.sh: needs GNU time (/usr/bin/time)" >&2; exit 2; }

claims=$build/bench/claims-$rows.csv
if [ ! -s "$claims" ]; then
  echo "generating $claims ..." >&2
  mkdir -p "$build/bench"
  python3 "$generator" --rows "$rows" --seed 1 --format csv >"$claims.tmp"
  mv "$claims.tmp" "$claims"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# scenarios_file S: a file of S scenarios, the first the claims as they are,
# the others each changing age, day count or charges.
scenarios_file() {
  local file=$out/scenarios-$1.csv
  echo "scenario,age,day_count,charges" >"$file"
  echo "base,,," >>"$file"
  for i in $(seq 2 "$1"); do
    case $((i % 3)) in
      0) echo "age-$i,$((20 + i)),," ;;
      1) echo "days-$i,,$i," ;;
      2) echo "charges-$i,,,$((1000 * i)).00" ;;
    esac >>"$file"
  done
  echo "$file"
}

# best_of CMD...: the seconds of the fastest of $runs runs of CMD (bash's own
# clock, read without starting a process), the output of the run before
# removed first, outside the time taken.
best_of() {
  local best="" start end line
  for _ in $(seq "$runs"); do
    rm -f "$out/priced.csv"
    start=$EPOCHREALTIME
    "$@" >/dev/null
    end=$EPOCHREALTIME
    line=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    best=$(printf '%s\n%s\n' "$line" "$best" | awk 'NF { print }' | sort -n | head -n 1)
  done
  echo "$best"
}

# price ARGS...: the tool on the claims with these options, to a file.
price() { "$tool" price --quiet -j "$jobs" "$@" -o "$out/priced.csv" "$claims"; }

# peak_kb ARGS...: the peak memory of one more run of price ARGS, in KB.
peak_kb() {
  rm -f "$out/priced.csv"
  /usr/bin/time -f "%M" -o "$out/time" "$tool" price --quiet -j "$jobs" "$@" \
    -o "$out/priced.csv" "$claims" >/dev/null
  tail -n 1 "$out/time"
}

echo "price --scenarios against plain price, CSV to a CSV file, $rows claims, $jobs thread(s)," \
  "best of $runs; $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "output to $out ($(stat -f -c %T "$out") filesystem)"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
plain=$(best_of price)
plain_rate=$(awk -v n="$rows" -v s="$plain" 'BEGIN { printf "%.0f", n / s }')
printf '%-22s %10s %14s %16s %10s %9s\n' run scenarios "rows written" "rows/s" "of price" "peak MB"
printf '%-22s %10s %14s %16s %10s %9d\n' price - "$rows" "$plain_rate" 100% \
  $(($(peak_kb) / 1024))
row() {  # row NAME SCENARIOS SECONDS ARGS...: a line of the table
  local name=$1 n=$2 seconds=$3
  shift 3
  local written=$((rows * n))
  local rate
  rate=$(awk -v n="$written" -v s="$seconds" 'BEGIN { printf "%.0f", n / s }')
  printf '%-22s %10s %14s %16s %9s%% %9d\n' "$name" "$n" "$written" "$rate" \
    "$(awk -v a="$rate" -v b="$plain_rate" 'BEGIN { printf "%.0f", 100 * a / b }')" \
    $(($(peak_kb "$@") / 1024))
}
row "price --set age=70" 1 "$(best_of price --set age=70)" --set age=70
for n in $counts; do
  file=$(scenarios_file "$n")
  row "price --scenarios" "$n" "$(best_of price --scenarios "$file")" --scenarios "$file"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
