#!/usr/bin/env bash
# The extension in PostgreSQL: rows per second of
#   SELECT sum(p.total_payment) FROM claims c, kvpay.price(c) p
# over one million generated claims in a table, with 0, 2, 4 and 8 parallel
# workers; beside it a query of the same shape over a trivial function of
# the row (jsonb_populate_record(c, NULL) gives the row back as it is: what
# PostgreSQL itself costs per row: the scan, the whole-row value, the
# function call in FROM, the sum), and `kvpay price` on the same rows as CSV
# with as many threads as the query has processes pricing (the workers; the
# leader only gathers). Then, in the same run, the time of a row, per
# process pricing, of each way to price it: kvpay.price, kvpay.total_payment,
# kvpay.price_json and kvpay.explain of the row as JSON (a table of
# to_jsonb(c)), and the trivial function; all over the same tenth of the
# rows, whose tables stay in shared buffers (the JSON rows take three
# times the room of the typed ones: over all of them, reading pages would
# be part of the figure).
# Every sum is checked against the tool's output. Not a test: the figures
# depend on the machine and its load.
#
#   bench/postgres_throughput.sh [-b BUILD_DIR] [-n ROWS] [-r RUNS] [-w "0 2 4 8"]
#
# Defaults: build-bench, 1000000 rows, best of 3 runs. The cluster is one
# of its own (extensions/postgresql/test/private_cluster.sh): initdb in a
# temporary directory by an unprivileged user, a Unix socket only, stopped
# at the end.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build-bench
rows=1000000
runs=3
workers="0 2 4 8"
while getopts b:n:r:w: opt; do
  case $opt in
    b) build=$OPTARG ;;
    n) rows=$OPTARG ;;
    r) runs=$OPTARG ;;
    w) workers=$OPTARG ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-n ROWS] [-r RUNS] [-w \"WORKERS...\"]" >&2; exit 2 ;;
  esac
done
build=$(cd "$build" && pwd)
tool=$build/tools/kvpay/kvpay
pg_config=$(command -v pg_config || echo /usr/lib/postgresql/15/bin/pg_config)
if [[ ! -x $tool || ! -f $build/extensions/postgresql/kvpay.so ]]; then
  echo "postgres_throughput.sh: the tool or kvpay.so is missing in $build; build it first:" >&2
  echo "  cmake --preset bench && cmake --build --preset bench" >&2
  exit 2
fi
[[ -x $pg_config ]] || { echo "postgres_throughput.sh: pg_config not found" >&2; exit 2; }

source "$here/../extensions/postgresql/test/private_cluster.sh"
tmp=$(mktemp -d /tmp/kvpay-pg-bench.XXXXXX)
trap 'cluster_stop; rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM
cluster_install "$tmp" "$build" "$($pg_config --bindir)" "$($pg_config --pkglibdir)" \
  "$($pg_config --sharedir)"

claims=$build/bench/claims-$rows.csv
if [[ ! -s $claims ]]; then
  echo "generating $claims ..." >&2
  mkdir -p "$build/bench"
  python3 "$here/../tests/tools/gen_claims.py" --rows "$rows" --seed 1 >"$claims.tmp"
  mv "$claims.tmp" "$claims"
fi
mkdir -p "$tmp/data"
cp "$claims" "$tmp/data/claims.csv"
sample=$((rows / 10))
head -n $((sample + 1)) "$claims" >"$tmp/data/sample.csv"
"$tool" price --quiet "$claims" -o "$tmp/data/priced.csv"
# The tool's sum of total_payment over the first FIRST rows of its output
# (all when absent), in exact decimal arithmetic.
tool_sum() {
  python3 - "$tmp/data/priced.csv" "$@" <<'PY'
import csv, decimal, itertools, sys
with open(sys.argv[1], newline="") as f:
    rows = csv.DictReader(f)
    if len(sys.argv) > 2:
        rows = itertools.islice(rows, int(sys.argv[2]))
    print(sum((decimal.Decimal(r["total_payment"]) for r in rows if r["total_payment"]),
              decimal.Decimal("0.00")))
PY
}
tool_sum=$(tool_sum)
sample_sum=$(tool_sum "$sample")

cluster_start "shared_buffers = 1GB" "max_parallel_workers_per_gather = 8" "jit = off"
psql() { as_cluster_user "$(cluster_bin psql)" -X -q -v ON_ERROR_STOP=1 -d postgres "$@"; }
psql <<SQL >/dev/null
CREATE EXTENSION kvpay;
CREATE TABLE claims (
  id text, claim_date date, status_code text, age integer, group_code text, day_count integer,
  outlier_indicator text, first_day_code text, treatment_count integer, charges numeric,
  codes text, second_codes text, provider_effective_date date, region_code text,
  exclusion_indicator text, first_day_indicator text, blend_indicator text,
  facility_rate numeric, region_factor numeric, facility_ratio numeric, cost_ratio numeric,
  site_code text, wage_index_effective_date date, area_index numeric);
COPY claims FROM '$tmp/data/claims.csv' WITH (FORMAT csv, HEADER true);
CREATE TABLE claims_sample (LIKE claims);
COPY claims_sample FROM '$tmp/data/sample.csv' WITH (FORMAT csv, HEADER true);
CREATE TABLE claims_json AS SELECT to_jsonb(c) AS claim FROM claims_sample c;
VACUUM ANALYZE claims, claims_sample, claims_json;
SQL

# seconds WORKERS QUERY: the best of $runs runs of QUERY with that many
# workers (0: none), as "seconds result launched".
seconds() {
  local n=$1 query=$2 best="" line table
  for _ in $(seq "$runs"); do
    line=$(psql -At <<SQL
SET max_parallel_workers_per_gather = $n;
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
SET min_parallel_table_scan_size = 0;
SET parallel_leader_participation = off;
ALTER TABLE claims SET (parallel_workers = $n);
ALTER TABLE claims_sample SET (parallel_workers = $n);
ALTER TABLE claims_json SET (parallel_workers = $n);
SELECT extract(epoch FROM clock_timestamp()) AS start \gset
SELECT ($query) AS result \gset
SELECT format('%s %s', round((extract(epoch FROM clock_timestamp()) - :start)::numeric, 3), :'result');
SQL
)
    best=$(printf '%s\n%s\n' "$line" "$best" | awk 'NF' | sort -n | head -n 1)
  done
  launched=$(psql -At <<SQL | grep -o '"Workers Launched": [0-9]*' | grep -o '[0-9]*$' | head -n 1
SET max_parallel_workers_per_gather = $n;
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
SET min_parallel_table_scan_size = 0;
SET parallel_leader_participation = off;
EXPLAIN (ANALYZE, FORMAT JSON, TIMING OFF) $query;
SQL
)
  echo "$best ${launched:-0}"
}

price='SELECT sum(p.total_payment) FROM claims c, kvpay.price(c) p'
trivial='SELECT count(p.id) FROM claims c, jsonb_populate_record(c, NULL) p'
# The ways to price a row, over the sample; each sum but the trivial
# function's is the tool's.
way_price='SELECT sum(p.total_payment) FROM claims_sample c, kvpay.price(c) p'
way_total_payment='SELECT sum(kvpay.total_payment(c)) FROM claims_sample c'
way_price_json="SELECT sum((kvpay.price_json(j.claim) ->> 'total_payment')::numeric) FROM claims_json j"
way_explain="SELECT sum((kvpay.explain(j.claim) -> 'result' ->> 'total_payment')::numeric)
               FROM claims_json j"
way_trivial='SELECT count(p.id) FROM claims_sample c, jsonb_populate_record(c, NULL) p'

echo "kvpay.price in PostgreSQL $($pg_config --version | awk '{print $2}'), $rows rows, best of $runs; $(nproc) cores; $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%8s %9s %10s %12s %9s %10s %14s %14s\n' workers launched seconds rows/s speed-up "of linear" \
  "trivial rows/s" "tool rows/s"
base=""
for n in $workers; do
  read -r s result launched <<<"$(seconds "$n" "$price")"
  if [[ $result != "$tool_sum" ]]; then
    echo "postgres_throughput.sh: the sum with $n workers is $result, the tool's $tool_sum" >&2
    exit 1
  fi
  read -r ts _ _ <<<"$(seconds "$n" "$trivial")"
  jobs=$((n > 0 ? n : 1))
  best=""
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    "$tool" price --quiet --jobs "$jobs" -o "$tmp/out.csv" "$claims"
    end=$(date +%s.%N)
    best=$(printf '%s\n%s\n' "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')" "$best" |
      awk 'NF' | sort -n | head -n 1)
    rm -f "$tmp/out.csv"
  done
  [[ -n $base ]] || base=$s
  awk -v n="$n" -v l="$launched" -v s="$s" -v r="$rows" -v b="$base" -v t="$ts" -v k="$best" 'BEGIN {
    p = n > 0 ? n : 1
    printf "%8d %9d %10.2f %12.0f %8.2fx %9.0f%% %14.0f %14.0f\n", n, l, s, r / s, b / s, 100 * b / s / p, r / t, r / k }'
done
echo
echo "microseconds a row, per process pricing (0 workers: the leader), best of $runs;"
echo "over the same $sample rows (the first of the $rows)"
printf '%8s %10s %14s %11s %9s %9s %14s %15s\n' workers price total_payment price_json explain trivial \
  "price_json/price" "total/price"
for n in $workers; do
  declare -A us=()
  for way in price total_payment price_json explain trivial; do
    query=way_$way
    read -r s result _ <<<"$(seconds "$n" "${!query}")"
    if [[ $way != trivial && $result != "$sample_sum" ]]; then
      echo "postgres_throughput.sh: $way's sum with $n workers is $result, the tool's $sample_sum" >&2
      exit 1
    fi
    us[$way]=$(awk -v s="$s" -v r="$sample" -v n="$n" 'BEGIN { printf "%.2f", s * 1e6 * (n > 0 ? n : 1) / r }')
  done
  awk -v n="$n" -v p="${us[price]}" -v t="${us[total_payment]}" -v j="${us[price_json]}" \
    -v e="${us[explain]}" -v z="${us[trivial]}" 'BEGIN {
    printf "%8d %10.2f %14.2f %11.2f %9.2f %9.2f %15.2fx %14.2fx\n", n, p, t, j, e, z, j / p, t / p }'
  unset us
done
echo "every sum equal to the tool's: $tool_sum, over the sample $sample_sum"
echo "(0 workers: the leader alone, one process; n workers: n processes, the leader only"
echo " gathering (parallel_leader_participation off), so 'of linear' is the speed-up over n;"
echo " the tool runs with as many threads as processes price)"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
