#!/bin/sh
# One NDJSON batch of about a gigabyte (examples/claims.jsonl repeated),
# streamed through POST /v1/price to kvpay serve on loopback: the rows and
# bytes answered, the time, and the server's peak memory, which stays
# bounded by its read-ahead and unsent limits whatever the body's size.
#
#   bench/serve_large_body.sh [-b BUILD_DIR] [-m MIB]
#
# Defaults: build (the default preset), 1024 MiB.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
mib=1024
while getopts b:m: opt; do
  case $opt in
    b) build=$OPTARG ;;
    m) mib=$OPTARG ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-m MIB]" >&2; exit 2 ;;
  esac
done

tool=$build/tools/kvpay/kvpay
[ -x "$tool" ] || { echo "serve_large_body.sh: $tool not found; build first" >&2; exit 2; }
command -v curl >/dev/null || { echo "serve_large_body.sh: needs curl" >&2; exit 2; }

claims=$here/../examples/claims.jsonl
work=$(mktemp -d)
"$tool" serve --listen 127.0.0.1:0 2>"$work/serve.err" &
server=$!
trap 'kill -TERM $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$work"' EXIT
i=0
until grep -q listening "$work/serve.err"; do
  i=$((i + 1))
  [ $i -lt 100 ] || { echo "serve_large_body.sh: the server did not start" >&2; cat "$work/serve.err" >&2; exit 1; }
  sleep 0.1
done
url=$(grep -o 'http://[0-9.:]*' "$work/serve.err" | head -1)

size=$(stat -c %s "$claims")
copies=$((mib * 1048576 / size + 1))
lines=$(wc -l <"$claims")
start=$(date +%s.%N)
# curl -T - streams its standard input as a chunked body instead of reading
# it whole first.
/usr/bin/python3 -c "
import sys
data = open(sys.argv[1], 'rb').read()
for _ in range(int(sys.argv[2])):
    sys.stdout.buffer.write(data)
" "$claims" "$copies" |
  curl -sS -N -X POST -H 'Content-Type: application/x-ndjson' -T - "$url/v1/price" |
  wc -lc >"$work/answer"
end=$(date +%s.%N)
read -r answered_rows answered_bytes <"$work/answer"
peak=$(sed -n 's/^VmHWM:[[:space:]]*//p' /proc/$server/status)
echo "sent $((copies * lines)) rows, $((copies * size)) bytes; answered $answered_rows rows, $answered_bytes bytes"
echo "seconds: $(echo "$end - $start" | bc)"
echo "server peak memory: $peak"
[ "$answered_rows" -eq $((copies * lines)) ] || { echo "serve_large_body.sh: rows missing from the answer" >&2; exit 1; }
