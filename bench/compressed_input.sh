#!/bin/bash
# The kvpay tool on compressed claims, side by side in one run with what
# bounds it: the tool on the plain file, and the decompressor alone.
#
#   - input: `kvpay price -o /dev/null` on claims.csv, claims.csv.zst and
#     claims.csv.gz, and `zstd -dc` / `gzip -dc` alone to /dev/null; for each
#     compressed file, the tool's time as a share of the slower of the two
#     that bound it (the tool on the plain file, the decompressor alone):
#     100% is as fast as the slower of them;
#   - output: `kvpay price -o priced.csv.zst` and `-o priced.csv.gz` against
#     the tool writing priced.csv plus `zstd -T0` / `gzip` alone on the same
#     bytes (the plain output, compressed at the same level); the sizes.
# Each time is the best of RUNS runs; the load average before and after is
# printed, since on a shared machine the seconds change with it.
#
#   bench/compressed_input.sh [-b BUILD_DIR] [-n ROWS] [-r RUNS]
#
# Defaults: build (the default preset, a release build), 1000000 rows from
# the tool's generator (tests/tools/gen_claims.py), best of 3 runs. The files
# go to a new directory under $TMPDIR (default /tmp).
set -eu
export LC_ALL=C  # a point in the clock's seconds

here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
rows=1000000
runs=3
while getopts b:n:r: opt; do
  case $opt in
    b) build=$OPTARG ;;
    n) rows=$OPTARG ;;
    r) runs=$OPTARG ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-n ROWS] [-r RUNS]" >&2; exit 2 ;;
  esac
done
tool=$build/tools/kvpay/kvpay
if [ ! -x "$tool" ]; then
  echo "compressed_input.sh: $tool not found; build first: cmake --preset default && cmake --build --preset default" >&2
  exit 2
fi
for program in zstd gzip; do
  command -v "$program" >/dev/null || {
    echo "compressed_input.sh: needs $program (scripts/setup benchmarks)" >&2
    exit 2
  }
done

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
claims=$dir/claims.csv
python3 "$here/../tests/tools/gen_claims.py" --rows "$rows" --seed 1 >"$claims"
zstd -q -T0 -c "$claims" >"$claims.zst"
gzip -c "$claims" >"$claims.gz"

# best_of CMD...: the seconds of the fastest of $runs runs of CMD (standard
# output to /dev/null), by bash's own clock (EPOCHREALTIME).
best_of() {
  local best="" start end
  for _ in $(seq "$runs"); do
    start=$EPOCHREALTIME
    "$@" >/dev/null
    end=$EPOCHREALTIME
    best=$(awk -v a="$start" -v b="$end" -v best="$best" \
      'BEGIN { s = b - a; if (best == "" || s < best) best = s; printf "%.4f", best }')
  done
  echo "$best"
}

# priced_then CMD...: the tool writing priced CSV to a file, then CMD: what
# a run that compresses its output does in two steps.
priced_then() {
  "${price[@]}" -o "$dir/again.csv" "$claims"
  "$@"
}

price=("$tool" price -q)
echo "kvpay price on compressed claims, $rows rows, best of $runs; $(nproc) cores; $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
plain=$(best_of "${price[@]}" -o /dev/null "$claims")
"${price[@]}" -o "$dir/priced.csv" "$claims"
priced=$dir/priced.csv

echo
echo "input, output to /dev/null ($(wc -c <"$claims") bytes of CSV)"
printf '%-34s %10s %12s %12s %10s\n' "" seconds rows/s "file bytes" "of bound"
# row WHAT SECONDS [BYTES] [BOUND]: one line of a table; BOUND, the seconds
# of what it is measured against, gives its share: BOUND / SECONDS.
row() { awk -v what="$1" -v s="$2" -v n="$rows" -v bytes="${3:-}" -v bound="${4:-}" 'BEGIN {
  share = bound == "" ? "" : sprintf("%.0f%%", 100 * bound / s)
  printf "%-34s %10.4f %12.0f %12s %10s\n", what, s, n / s, bytes, share }'; }
row "the tool, plain CSV" "$plain" "$(wc -c <"$claims")"
for kind in zstd gzip; do
  case $kind in zstd) file=$claims.zst ;; gzip) file=$claims.gz ;; esac
  alone=$(best_of "$kind" -dc "$file")
  tool_time=$(best_of "${price[@]}" -o /dev/null "$file")
  bound=$(awk -v a="$plain" -v b="$alone" 'BEGIN { print (a > b ? a : b) }')
  row "$kind -dc alone" "$alone" "$(wc -c <"$file")"
  row "the tool, .csv.${file##*.}" "$tool_time" "$(wc -c <"$file")" "$bound"
done

echo
echo "output ($(wc -c <"$priced") bytes of priced CSV)"
printf '%-34s %10s %12s %12s %10s\n' "" seconds rows/s "file bytes" "of pair"
write_plain=$(best_of "${price[@]}" -o "$dir/again.csv" "$claims")
row "the tool, -o priced.csv" "$write_plain" "$(wc -c <"$priced")"
for kind in zstd gzip; do
  case $kind in
    zstd) suffix=zst label="zstd -T0 -3" alone=(zstd -q -T0 -3 -c "$priced") ;;
    gzip) suffix=gz label="gzip -6" alone=(gzip -6 -c "$priced") ;;
  esac
  alone_time=$(best_of "${alone[@]}")
  "${alone[@]}" >"$dir/alone.$suffix"
  pair=$(best_of priced_then "${alone[@]}")
  tool_time=$(best_of "${price[@]}" -o "$dir/priced.csv.$suffix" "$claims")
  row "$label alone" "$alone_time" "$(wc -c <"$dir/alone.$suffix")"
  row "the tool, -o priced.csv, then $kind" "$pair"
  row "the tool, -o priced.csv.$suffix" "$tool_time" "$(wc -c <"$dir/priced.csv.$suffix")" "$pair"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
