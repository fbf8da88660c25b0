#!/usr/bin/env bash
# Runs the extension's regression tests with pg_regress against a cluster
# of its own, which it starts and always stops again.
#
#   run_regress.sh --build DIR --kvpay PATH --python PATH --pg-bindir DIR
#                  --pg-regress PATH --pg-pkglibdir DIR --pg-sharedir DIR
#                  --version X.Y.Z [--keep]
#
# The cluster: initdb in a temporary directory by an unprivileged user (when
# run as root, "nobody": the server refuses to run as root), its socket in
# that directory and no TCP port (listen_addresses = ''), stopped on exit.
#
# The extension: PostgreSQL 15 looks for extensions only below its own
# installation, which it finds from where its binary is. So the test builds
# a private installation: the server's binaries copied into
# TMP/root<bindir>, everything else of its library and share directories
# linked in beside, and the extension installed into it with
# `cmake --install --component postgresql` and DESTDIR=TMP/root. The server
# started from that copy loads kvpay.so and kvpay.control from there;
# nothing is written outside the temporary directory.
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
    --pg-bindir) pg_bindir=$2; shift 2 ;;
    --pg-regress) pg_regress=$2; shift 2 ;;
    --pg-pkglibdir) pg_pkglibdir=$2; shift 2 ;;
    --pg-sharedir) pg_sharedir=$2; shift 2 ;;
    --version) version=$2; shift 2 ;;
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

tmp=$(mktemp -d /tmp/kvpay-pg.XXXXXX)
root=$tmp/root
data=$tmp/data
cluster=$tmp/cluster
as_user=()
server_started=0

finish() {
  local status=$?
  if ((server_started)); then
    "${as_user[@]}" "$root$pg_bindir/pg_ctl" -D "$cluster" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  if ((status != 0)); then
    [[ -f $tmp/out/regression.diffs ]] && cat "$tmp/out/regression.diffs"
    [[ -f $tmp/server.log ]] && { echo "---- server log"; tail -n 50 "$tmp/server.log"; }
  fi
  if ((keep)); then echo "kept $tmp"; else rm -rf "$tmp"; fi
  exit "$status"
}
trap finish EXIT
trap 'exit 1' INT TERM

# ---- the private installation
mkdir -p "$root$pg_bindir" "$root$pg_pkglibdir" "$root$pg_sharedir/extension"
for b in postgres initdb pg_ctl psql; do cp "$pg_bindir/$b" "$root$pg_bindir/"; done
# (A kvpay installed on the system is left out, so that the install below
# never writes through a link into it.)
for entry in "$pg_pkglibdir"/* "$pg_sharedir"/* "$pg_sharedir"/extension/*; do
  case ${entry##*/} in extension | kvpay.so | kvpay.control | kvpay--*.sql) continue ;; esac
  ln -s "$entry" "$root${entry%/*}/"
done
DESTDIR=$root cmake --install "$build" --component postgresql >/dev/null
[[ -f $root$pg_pkglibdir/kvpay.so && -f $root$pg_sharedir/extension/kvpay.control ]] || {
  echo "run_regress.sh: the install did not place kvpay.so and kvpay.control under $root" >&2
  exit 1
}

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
"$kvpay" explain --json --id outlier-3d "$data/claims.csv" -o "$data/outlier-3d.explain.json"
"$python" "$source_dir/tools/kvpay/gen_claims.py" --rows 100000 --seed 16 >"$data/generated.csv"
"$kvpay" price --quiet "$data/generated.csv" -o "$data/generated.priced.csv"
cp -r "$here/sql" "$here/expected" "$tmp/"

# ---- the cluster, as an unprivileged user
if ((EUID == 0)); then
  chown -R nobody:nogroup "$tmp"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
chmod 700 "$tmp"
export HOME=$tmp PGHOST=$tmp PGPORT=5432 PGUSER=kvpay_test PGDATABASE=postgres
unset PGPASSWORD PGSERVICE PGOPTIONS
"${as_user[@]}" "$root$pg_bindir/initdb" -D "$cluster" -U kvpay_test --auth=trust --no-sync \
  --locale=C.UTF-8 --encoding=UTF8 >"$tmp/initdb.log"
cat >>"$cluster/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$tmp'
max_worker_processes = 8
max_parallel_workers = 8
fsync = off
CONF
server_started=1
"${as_user[@]}" "$root$pg_bindir/pg_ctl" -D "$cluster" -l "$tmp/server.log" -w start >/dev/null

# ---- the regression tests
export KVPAY_TEST_DATA=$data KVPAY_TEST_VERSION=$version
tests=(${KVPAY_TESTS:-catalog price json generated parallel})
(cd "$tmp" && "${as_user[@]}" "$pg_regress" --bindir="$root$pg_bindir" --host="$tmp" --port=5432 \
   --user=kvpay_test --inputdir="$tmp" --outputdir="$tmp/out" --dbname=kvpay_regress "${tests[@]}")

# ---- the README's example, run as it stands by psql
"$python" - "$source_dir/extensions/postgresql/README.md" >"$tmp/readme/example.sql" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
blocks = re.findall(r"```sql\n(.*?)```", text, re.S)
if not blocks:
    sys.exit("no sql example in " + sys.argv[1])
print(blocks[0], end="")
PY
(cd "$tmp/readme" && "${as_user[@]}" "$root$pg_bindir/psql" -X -q -v ON_ERROR_STOP=1 -d postgres \
   -c 'CREATE DATABASE kvpay_readme' >/dev/null &&
 "${as_user[@]}" "$root$pg_bindir/psql" -X -q -v ON_ERROR_STOP=1 -d kvpay_readme \
   -f example.sql >"$tmp/readme/example.out")
# What the example stored is what kvpay.price gives.
check=$("${as_user[@]}" "$root$pg_bindir/psql" -X -At -d kvpay_readme -c "
  SELECT count(*) > 0 AND bool_and(c.payment IS NOT DISTINCT FROM p.total_payment)
    FROM claims c, kvpay.price(c) p")
if [[ $check != t ]]; then
  echo "README example: the stored payments differ from kvpay.price (got '$check')" >&2
  exit 1
fi
echo "README example: ran, and stored each claim's total payment"
