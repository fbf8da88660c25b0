#!/usr/bin/env bash
# Runs the extension's regression tests with pg_regress against a cluster
# of its own, which it starts and always stops again.
#
#   run_regress.sh --build DIR --kvpay PATH --python PATH --generator PATH --pg-bindir DIR
#                  --pg-regress PATH --pg-pkglibdir DIR --pg-sharedir DIR
#                  --version X.Y.Z --extension-version X.Y.Z [--keep]
#
# The cluster and the extension's install: see private_cluster.sh (initdb
# by an unprivileged user in a temporary directory, its socket there and no
# TCP port, a private installation of the server that holds the extension).
#
# --version is the library's, --extension-version that of the extension's
# SQL objects.
#
# KVPAY_TESTS, when set, names the tests to run (all by default, in order:
# each test after catalog uses the extension it creates; figures, claim_type
# and check use price's tables; altered, json and generated take the shape
# of price's typed table; parallel uses generated's;
# roles, update and schema make databases and roles of their own).
#
# Exit status: 0 when every test passed, 77 (skipped) when PostgreSQL's
# server files are not installed, else 1.
set -euo pipefail

keep=0
while (($#)); do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --kvpay) kvpay=$2; shift 2 ;;
    --python) python=$2; shift 2 ;;
    --generator) generator=$2; shift 2 ;;
    --pg-bindir) pg_bindir=$2; shift 2 ;;
    --pg-regress) pg_regress=$2; shift 2 ;;
    --pg-pkglibdir) pg_pkglibdir=$2; shift 2 ;;
    --pg-sharedir) pg_sharedir=$2; shift 2 ;;
    --version) version=$2; shift 2 ;;
    --extension-version) extension_version=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "run_regress.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../../.." && pwd)

for f in "$pg_bindir/postgres" "$pg_bindir/initdb" "$pg_bindir/pg_ctl" "$pg_bindir/psql" "$pg_regress"; do
  if [[ ! -x $f ]]; then
    echo "skipped: PostgreSQL's server files are not installed ($f is missing)"
    exit 77
  fi
done

source "$here/private_cluster.sh"
tmp=$(mktemp -d /tmp/kvpay-pg.XXXXXX)
data=$tmp/data

finish() {
  local status=$?
  cluster_stop
  if ((status != 0)); then
    [[ -f $tmp/out/regression.diffs ]] && cat "$tmp/out/regression.diffs"
    [[ -f $tmp/server.log ]] && { echo "---- server log"; tail -n 50 "$tmp/server.log"; }
  fi
  if ((keep)); then echo "kept $tmp"; else rm -rf "$tmp"; fi
  exit "$status"
}
trap finish EXIT
trap 'exit 1' INT TERM

cluster_install "$tmp" "$build" "$pg_bindir" "$pg_pkglibdir" "$pg_sharedir"

# ---- the data the tests read, and the tool's output for the same claims
mkdir -p "$data" "$tmp/out" "$tmp/readme/examples"
cp "$source_dir/examples/claims.csv" "$source_dir/examples/claims.jsonl" "$data/"
cp "$source_dir/examples/claims.csv" "$tmp/readme/examples/"
cp "$here/data/bad_claims.csv" "$data/"
"$kvpay" price --quiet "$data/claims.csv" -o "$data/claims.priced.csv"
# Rows that cannot be read make the tool exit with 1, having priced the rest.
"$kvpay" price --quiet "$data/bad_claims.csv" -o "$data/bad_claims.priced.csv" 2>/dev/null ||
  (($? == 1))
"$kvpay" price --quiet "$data/claims.jsonl" -o "$data/claims.priced.jsonl"
# (factors-25d: a document longer than the extension's first buffer.)
for id in outlier-3d factors-25d; do
  "$kvpay" explain --json --id "$id" "$data/claims.csv" -o "$data/$id.explain.json"
done
# Every claim of claims.jsonl explained, as one array in their order.
"$kvpay" explain --json $(awk '{ printf " --row %d", NR }' "$data/claims.jsonl") \
  "$data/claims.jsonl" -o "$data/claims.explain.json"
"$python" "$generator" --rows 100000 --seed 16 >"$data/generated.csv"
"$kvpay" price --quiet "$data/generated.csv" -o "$data/generated.priced.csv"
cp -r "$here/sql" "$here/expected" "$tmp/"

# ---- the regression tests, against a cluster of their own
cluster_start
export KVPAY_TEST_DATA=$data KVPAY_TEST_VERSION=$version KVPAY_TEST_EXTENSION_VERSION=$extension_version
export KVPAY_TEST_PG_BINDIR=$(dirname "$(cluster_bin psql)")
tests=(${KVPAY_TESTS:-catalog roles update schema price figures claim_type check altered json generated parallel})
(cd "$tmp" && as_cluster_user "$pg_regress" --bindir="$(dirname "$(cluster_bin psql)")" \
   --host="$tmp" --port=5432 \
   --user=kvpay_test --inputdir="$tmp" --outputdir="$tmp/out" --dbname=kvpay_regress "${tests[@]}")

# ---- the README's sessions (its sql blocks, in turn), run as they stand by psql
"$python" - "$source_dir/extensions/postgresql/README.md" >"$tmp/readme/example.sql" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
blocks = re.findall(r"```sql\n(.*?)```", text, re.S)
if not blocks:
    sys.exit("no sql example in " + sys.argv[1])
print("\n".join(blocks), end="")
PY
psql=$(cluster_bin psql)
(cd "$tmp/readme" && as_cluster_user "$psql" -X -q -v ON_ERROR_STOP=1 -d postgres \
   -c 'CREATE DATABASE kvpay_readme' >/dev/null &&
 as_cluster_user "$psql" -X -q -v ON_ERROR_STOP=1 -d kvpay_readme \
   -f example.sql >"$tmp/readme/example.out")
# What the example stored is what kvpay.price gives.
check=$(as_cluster_user "$psql" -X -At -d kvpay_readme -c "
  SELECT count(*) > 0 AND bool_and(c.payment IS NOT DISTINCT FROM p.total_payment)
    FROM claims c, kvpay.price(c) p")
if [[ $check != t ]]; then
  echo "README example: the stored payments differ from kvpay.price (got '$check')" >&2
  exit 1
fi
# Its parallel query, on the example's small table, is planned with workers.
if ! grep -q 'Workers Planned: 4' "$tmp/readme/example.out"; then
  echo "README example: the parallel query was planned without four workers:" >&2
  grep -A12 'QUERY PLAN' "$tmp/readme/example.out" >&2
  exit 1
fi
echo "README example: ran, stored each claim's total payment, and planned four workers"
