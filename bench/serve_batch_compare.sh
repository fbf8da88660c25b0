#!/bin/sh
# Two builds of `kvpay serve` side by side on one NDJSON batch: both servers
# run at once, and each round times, in turn, `kvpay price` on the file and
# the batch through each server from curl -T and from Python's http.client
# (its own 8 KiB blocks, and 1 MiB ones), so that the machine's other work
# weighs on both builds alike. Prints the least and the median wall time of
# each, in seconds, and the median's share of `kvpay price`'s median.
#
#   bench/serve_batch_compare.sh BEFORE_BUILD AFTER_BUILD [-n ROWS] [-r ROUNDS]
#
# Defaults: 1000000 rows, 5 rounds. `kvpay price` is AFTER_BUILD's.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 2 ] || { echo "usage: $0 BEFORE_BUILD AFTER_BUILD [-n ROWS] [-r ROUNDS]" >&2; exit 2; }
before=$1/tools/kvpay/kvpay
after=$2/tools/kvpay/kvpay
shift 2
rows=1000000
rounds=5
while getopts n:r: opt; do
  case $opt in
    n) rows=$OPTARG ;;
    r) rounds=$OPTARG ;;
    *) echo "usage: $0 BEFORE_BUILD AFTER_BUILD [-n ROWS] [-r ROUNDS]" >&2; exit 2 ;;
  esac
done
for tool in "$before" "$after"; do
  [ -x "$tool" ] || { echo "serve_batch_compare.sh: $tool not found; build first" >&2; exit 2; }
done
for need in curl python3; do
  command -v $need >/dev/null || { echo "serve_batch_compare.sh: needs $need" >&2; exit 2; }
done

work=$(mktemp -d)
pids=
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Starts a server of the build given as NAME; sets port_NAME.
serve() {
  : >"$work/$2.err"  # there before the server's shell opens it, for the first look
  "$1" serve --listen 127.0.0.1:0 --threads "$(( $(nproc) > 1 ? $(nproc) / 2 : 1 ))" \
      >"$work/$2.out" 2>"$work/$2.err" &
  pids="$pids $!"
  for _ in $(seq 100); do
    port=$(sed -n 's/^kvpay serve: listening on http:\/\/127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/$2.err")
    [ -n "$port" ] && { eval "port_$2=$port"; return; }
    sleep 0.1
  done
  echo "serve_batch_compare.sh: the server of $1 did not start" >&2
  exit 2
}
serve "$before" before
serve "$after" after

echo "generating $rows claims ..." >&2
claims=$work/claims.jsonl
python3 "$here/../tests/tools/gen_claims.py" --rows "$rows" --seed 1 --format jsonl >"$claims"

# Appends "NAME SECONDS" for one run of the command; fails the script if it fails.
timed() {
  name=$1
  shift
  start=$(date +%s.%N)
  "$@" >"$work/answer" 2>"$work/run.err" || { echo "serve_batch_compare.sh: $name failed" >&2; cat "$work/run.err" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v n="$name" -v s="$start" -v e="$end" 'BEGIN {printf "%s %.3f\n", n, e - s}' >>"$work/times"
}
client=$here/serve_batch_client.py
for _ in $(seq "$rounds"); do
  timed "kvpay-price" "$after" price --quiet "$claims"
  for build in before after; do
    eval port=\$port_$build
    url=http://127.0.0.1:$port/v1/price
    timed "$build curl-T" curl -sf -X POST -H 'Content-Type: application/x-ndjson' -T "$claims" "$url"
    timed "$build http.client" /usr/bin/python3 "$client" "$url" "$claims"
    timed "$build http.client-1MiB" /usr/bin/python3 "$client" "$url" "$claims" 1048576
  done
done

echo "$rows claims, $rounds rounds, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
awk '
{ k = NF == 3 ? $1 " " $2 : $1; v[k] = v[k] " " $NF }
function sorted(list, a,   n, i, j, t) {
  n = split(list, a, " ")
  for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
  return n
}
END {
  n = sorted(v["kvpay-price"], p)
  price = p[int((n + 1) / 2)]
  printf "%-28s least %.2f s  median %.2f s\n", "kvpay price", p[1], price
  split("curl-T http.client http.client-1MiB", what, " ")
  for (w = 1; w <= 3; w++) for (b = 1; b <= 2; b++) {
    k = (b == 1 ? "before " : "after ") what[w]
    n = sorted(v[k], a)
    m = a[int((n + 1) / 2)]
    printf "%-28s least %.2f s  median %.2f s  (%.0f%% of kvpay price)\n", k, a[1], m, 100 * price / m
  }
}' "$work/times"
