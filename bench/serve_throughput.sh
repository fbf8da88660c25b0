#!/bin/sh
# kvpay serve on loopback, keep-alive, measured with wrk in the same run:
#   1. GET /healthz at the peak: requests per second, latency percentiles
#   2. POST /v1/price (one claim per request, bench/serve_price.lua) at the peak
#   3. POST /v1/price held near half of its peak rate (a pause per request on
#      enough connections): the rate reached and its latency percentiles
#   4. POST /v1/price over TLS (a certificate made for the run) at the peak,
#      beside plain
#   5. an NDJSON batch through POST /v1/price, sent by curl -T and by Python's
#      http.client (which sends the whole body before it reads the answer),
#      beside `kvpay price` on the same file: claims per second each, best of
#      the runs
# The server and wrk share the machine; the server gets --threads (default:
# half the cores), wrk the rest.
#
#   bench/serve_throughput.sh [-b BUILD_DIR] [-d SECONDS] [-c CONNECTIONS] [-n ROWS] [-r RUNS]
#
# Defaults: build (the default preset), 10 s per wrk run, 64 connections,
# 200000 batch rows, best of 3 batch runs.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
seconds=10
connections=64
rows=200000
runs=3
while getopts b:d:c:n:r: opt; do
  case $opt in
    b) build=$OPTARG ;;
    d) seconds=$OPTARG ;;
    c) connections=$OPTARG ;;
    n) rows=$OPTARG ;;
    r) runs=$OPTARG ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-d SECONDS] [-c CONNECTIONS] [-n ROWS] [-r RUNS]" >&2; exit 2 ;;
  esac
done

tool=$build/tools/kvpay/kvpay
[ -x "$tool" ] || { echo "serve_throughput.sh: $tool not found; build first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "serve_throughput.sh: needs GNU time (/usr/bin/time)" >&2; exit 2; }
for need in wrk curl python3 openssl; do
  command -v $need >/dev/null || { echo "serve_throughput.sh: needs $need" >&2; exit 2; }
done
cores=$(nproc)
server_threads=$(( cores > 1 ? cores / 2 : 1 ))
wrk_threads=$(( cores - server_threads > 0 ? cores - server_threads : 1 ))
[ "$wrk_threads" -le "$connections" ] || wrk_threads=$connections

work=$(mktemp -d)
servers=
cleanup() {
  for pid in $servers; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# start_server SCHEME [OPTION...]: kvpay serve on a free port, its URL in url.
start_server() {
  scheme=$1
  shift
  "$tool" serve --listen 127.0.0.1:0 --threads "$server_threads" "$@" 2>"$work/serve-$scheme.err" &
  servers="$servers $!"
  port=
  for _ in $(seq 100); do
    port=$(sed -n "s/^kvpay serve: listening on $scheme:\/\/127\.0\.0\.1:\([0-9]*\)\$/\1/p" "$work/serve-$scheme.err")
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "serve_throughput.sh: the server did not start" >&2; cat "$work/serve-$scheme.err" >&2; exit 2; }
  url=$scheme://127.0.0.1:$port
}

# The same service over TLS, with a certificate made for the run.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 \
    -keyout "$work/tls.key" -out "$work/tls.crt" -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 2>/dev/null
start_server https --tls-cert "$work/tls.crt" --tls-key "$work/tls.key"
tls_url=$url
start_server http
sed -n 2p "$here/../examples/claims.jsonl" >"$work/claim.json"

# Requests per second and the latency percentiles of one wrk run.
summary() {
  awk '/Requests\/sec/ {rps=$2} /^ +50%/ {p50=$2} /^ +90%/ {p90=$2} /^ +99%/ {p99=$2}
       END {printf "%10.0f req/s   p50 %-9s p90 %-9s p99 %s\n", rps, p50, p90, p99}' "$1"
}

echo "kvpay serve, $server_threads server threads, wrk $wrk_threads threads, ${seconds}s per run, $(nproc) cores"
wrk -t "$wrk_threads" -c "$connections" -d "${seconds}s" --latency "$url/healthz" >"$work/healthz.txt"
printf '%-34s' "GET /healthz ($connections conn)"; summary "$work/healthz.txt"
wrk -t "$wrk_threads" -c "$connections" -d "${seconds}s" --latency -s "$here/serve_price.lua" "$url" \
    -- "$work/claim.json" >"$work/price.txt"
printf '%-34s' "POST /v1/price ($connections conn)"; summary "$work/price.txt"
peak=$(awk '/Requests\/sec/ {printf "%d", $2}' "$work/price.txt")
# Half the peak: each connection pauses 10 ms between requests, so
# peak/2 x 10 ms connections ask for about half of it.
half_connections=$(( peak / 200 > wrk_threads ? peak / 200 : wrk_threads ))
wrk -t "$wrk_threads" -c "$half_connections" -d "${seconds}s" --latency -s "$here/serve_price.lua" "$url" \
    -- "$work/claim.json" 10 >"$work/half.txt"
printf '%-34s' "POST /v1/price ~half ($half_connections conn)"; summary "$work/half.txt"
awk -v h="$(awk '/Requests\/sec/ {print $2}' "$work/healthz.txt")" -v p="$peak" \
    'BEGIN {printf "/v1/price at %.0f%% of /healthz\n", 100 * p / h}'
wrk -t "$wrk_threads" -c "$connections" -d "${seconds}s" --latency -s "$here/serve_price.lua" "$tls_url" \
    -- "$work/claim.json" >"$work/tls.txt"
printf '%-34s' "POST /v1/price TLS ($connections conn)"; summary "$work/tls.txt"
awk -v t="$(awk '/Requests\/sec/ {print $2}' "$work/tls.txt")" -v p="$peak" \
    'BEGIN {printf "/v1/price over TLS at %.0f%% of plain\n", 100 * t / p}'

echo "generating $rows claims ..." >&2
python3 "$here/../tests/tools/gen_claims.py" --rows "$rows" --seed 1 --format jsonl >"$work/claims.jsonl"
best() {  # best wall time in seconds of RUNS runs of the command; "failed" if one fails
  b=
  for _ in $(seq "$runs"); do
    /usr/bin/time -f %e -o "$work/time" "$@" >/dev/null 2>&1 || { echo failed; return; }
    t=$(tail -1 "$work/time")
    b=$(awk -v a="$t" -v b="$b" 'BEGIN {print (b == "" || a < b) ? a : b}')
  done
  echo "$b"
}
tool_s=$(best "$tool" price --quiet "$work/claims.jsonl")
# curl -T streams the file (with its length) instead of reading all of it
# into memory before it connects, which --data-binary @FILE does and which
# would be timed as the server's.
serve_s=$(best curl -sf -X POST -H 'Content-Type: application/x-ndjson' -T "$work/claims.jsonl" \
               -o /dev/null "$url/v1/price")
# http.client sends the whole body, then reads the answer; a server that
# only answers a client reading as it sends would hang it, so the client
# gives up after 600 s and the run is reported as failed.
client_s=$(best /usr/bin/python3 "$here/serve_batch_client.py" "$url/v1/price" "$work/claims.jsonl")
# The same with 1 MiB blocks: http.client's own 8 KiB ones cost the client
# more than the service takes on a large body.
large_s=$(best /usr/bin/python3 "$here/serve_batch_client.py" "$url/v1/price" "$work/claims.jsonl" 1048576)
awk -v n="$rows" -v t="$tool_s" -v s="$serve_s" -v c="$client_s" -v l="$large_s" '
function line(what, s) {
  if (s == "failed") printf "%-34s    failed\n", what
  else printf "%-34s%10.0f claims/s  (%.2f s, %.0f%% of kvpay price)\n", what, n / s, s, 100 * t / s
}
BEGIN {
  printf "kvpay price (all cores)           %10.0f claims/s  (%.2f s)\n", n / t, t
  line("POST /v1/price batch, curl -T", s)
  line("POST /v1/price batch, http.client", c)
  line("  the same, 1 MiB blocks", l)
}'
