#!/bin/bash
# Peak memory and time of pairing priced rows: `kvpay diff` and
# `kvpay compare`, by key (--key id) and by position, on ROWS rows. The
# claims come from the tool's own generator (tests/tools/gen_claims.py) and
# are priced by the tool (OLD); NEW is OLD with its rows in reverse order
# and total_payment raised by 0.01 in one row of every thousand, so that
# pairing by key finds every partner far from its place.
#
# Per run: seconds, peak resident memory (GNU time -v), and for a run by
# key the bytes a row that its peak has above the same command's by
# position on the same files (which holds no row: what pairing by key costs).
#
#   bench/diff_memory.sh [-b BUILD_DIR] [-n ROWS] [-j THREADS]
#
# Defaults: build (the default preset, a Release build), 5000000 rows, one
# thread per core. The files are made once, in BUILD_DIR/bench.
set -eu
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
rows=5000000
jobs=$(nproc)
while getopts b:n:j: opt; do
  case $opt in
    b) build=$OPTARG ;;
    n) rows=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-n ROWS] [-j THREADS]" >&2; exit 2 ;;
  esac
done
tool=$build/tools/kvpay/kvpay
[ -x "$tool" ] || { echo "diff_memory.sh: $tool not found; build first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "diff_memory.sh: needs GNU time (/usr/bin/time)" >&2; exit 2; }

dir=$build/bench
mkdir -p "$dir"
# make_files N: claims-N.csv, old-N.csv (priced) and new-N.csv.
make_files() {
  local n=$1
  local claims=$dir/claims-$n.csv old=$dir/old-$n.csv new=$dir/new-$n.csv
  if [ ! -s "$claims" ]; then
    echo "generating $claims ..." >&2
    python3 "$here/../tests/tools/gen_claims.py" --rows "$n" --seed 1 >"$claims.tmp"
    mv "$claims.tmp" "$claims"
  fi
  [ -s "$old" ] || "$tool" price -q "$claims" -o "$old"
  if [ ! -s "$new" ]; then
    # total_payment is a plain decimal with two places in every priced row
    # of the generator's claims that has one; no field is quoted.
    awk -F, -v OFS=, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "total_payment") c = i; print; next }
      { if (NR % 1000 == 0 && $c != "") { split($c, p, "."); v = p[1] * 100 + p[2] + 1;
          $c = sprintf("%d.%02d", int(v / 100), v % 100) } rows[NR] = $0 }
      END { for (i = NR; i > 1; i--) print rows[i] }' "$old" >"$new.tmp"
    mv "$new.tmp" "$new"
  fi
}
make_files "$rows"

# measure ARGS...: "seconds peak_kib" of one run of kvpay ARGS.
measure() {
  local log
  log=$(mktemp)
  /usr/bin/time -v "$tool" "$@" -q --jobs "$jobs" -o /dev/null 2>"$log" || true
  local seconds peak
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
    for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$log")
  peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$log")
  rm -f "$log"
  echo "$seconds $peak"
}

echo "$rows rows, $jobs threads, $(nproc) cores; load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-34s %10s %12s %16s\n' "run" "seconds" "peak (MiB)" "by key, B a row"
# run LABEL ARGS...: one line; a run by key after the same run by position.
position_kib=0
run() {
  local label=$1
  shift
  local seconds kib extra=""
  read -r seconds kib <<<"$(measure "$@")"
  case " $* " in
    *" --key "*) extra=$(echo "($kib - $position_kib) * 1024 / $rows" | bc -l) ;;
    *) position_kib=$kib ;;
  esac
  printf '%-34s %10s %12.1f %16s\n' "$label" "$seconds" "$(echo "$kib / 1024" | bc -l)" \
    "${extra:+$(printf '%.1f' "$extra")}"
}
run "diff OLD NEW (by position)" diff "$dir/old-$rows.csv" "$dir/new-$rows.csv"
run "diff --key id OLD NEW" diff --key id "$dir/old-$rows.csv" "$dir/new-$rows.csv"
run "compare CLAIMS NEW (by position)" compare "$dir/claims-$rows.csv" "$dir/new-$rows.csv"
run "compare --key id CLAIMS NEW" compare --key id "$dir/claims-$rows.csv" "$dir/new-$rows.csv"
echo "load average after $(cut -d' ' -f1-3 /proc/loadavg)"
