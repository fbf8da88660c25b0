# A PostgreSQL cluster of one's own, with the kvpay extension installed
# where that server finds it; sourced by run_regress.sh and by
# bench/postgres_throughput.sh (bash).
#
#   cluster_install TMP BUILD PG_BINDIR PG_PKGLIBDIR PG_SHAREDIR
#   cluster_start [CONFIG_LINE...]     initdb and start; cluster_stop on exit
#   as_cluster_user COMMAND...         runs COMMAND as the cluster's user
#   cluster_bin NAME                   the path of a server program (psql, ...)
#
# PostgreSQL 15 looks for extensions only below its own installation, which
# it finds from where its binary is. So cluster_install builds a private
# installation: the server's programs copied into TMP/root<bindir>, the rest
# of its library and share directories linked in beside them, and the
# extension installed into it with `cmake --install --component postgresql`
# and DESTDIR=TMP/root. The server started from that copy loads kvpay.so and
# kvpay.control from there; nothing is written outside TMP.
#
# The cluster: initdb in TMP/cluster by an unprivileged user (when run as
# root, "nobody", which owns TMP: the server refuses to run as root), its
# socket in TMP and no TCP port (listen_addresses = ''). PGHOST, PGPORT and
# PGUSER are exported for psql and pg_regress.

cluster_tmp=
cluster_root=
cluster_bindir=
cluster_running=0
cluster_user=()

cluster_install() {
  cluster_tmp=$1
  local build=$2 bindir=$3 pkglibdir=$4 sharedir=$5 entry b
  cluster_root=$cluster_tmp/root
  cluster_bindir=$cluster_root$bindir
  mkdir -p "$cluster_bindir" "$cluster_root$pkglibdir" "$cluster_root$sharedir/extension"
  for b in postgres initdb pg_ctl psql pg_dump; do cp "$bindir/$b" "$cluster_bindir/"; done
  # (A kvpay installed on the system is left out, so that the install below
  # never writes through a link into it.)
  for entry in "$pkglibdir"/* "$sharedir"/* "$sharedir"/extension/*; do
    case ${entry##*/} in extension | kvpay.so | kvpay.control | kvpay--*.control | kvpay--*.sql) continue ;; esac
    ln -s "$entry" "$cluster_root${entry%/*}/"
  done
  DESTDIR=$cluster_root cmake --install "$build" --component postgresql >/dev/null
  if [[ ! -f $cluster_root$pkglibdir/kvpay.so || ! -f $cluster_root$sharedir/extension/kvpay.control ]]; then
    echo "the install did not place kvpay.so and kvpay.control under $cluster_root" >&2
    return 1
  fi
}

cluster_bin() { echo "$cluster_bindir/$1"; }

as_cluster_user() { "${cluster_user[@]}" "$@"; }

cluster_start() {
  local line
  if ((EUID == 0)); then
    # (-h: the links into the server's own files stay links; nothing they
    # point to changes owner.)
    chown -hR nobody:nogroup "$cluster_tmp"
    cluster_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  fi
  chmod 700 "$cluster_tmp"
  export HOME=$cluster_tmp PGHOST=$cluster_tmp PGPORT=5432 PGUSER=kvpay_test PGDATABASE=postgres
  unset PGPASSWORD PGSERVICE PGOPTIONS PGSSLMODE
  as_cluster_user "$cluster_bindir/initdb" -D "$cluster_tmp/cluster" -U kvpay_test --auth=trust \
    --no-sync --locale=C.UTF-8 --encoding=UTF8 >"$cluster_tmp/initdb.log"
  {
    echo "listen_addresses = ''"
    echo "unix_socket_directories = '$cluster_tmp'"
    echo "max_worker_processes = 16"
    echo "max_parallel_workers = 16"
    echo "fsync = off"
    for line in "$@"; do echo "$line"; done
  } >>"$cluster_tmp/cluster/postgresql.conf"
  cluster_running=1
  # pg_ctl waits until the server accepts connections; its timeout (60 s by
  # default) only bounds a hang, so it is generous for a loaded machine.
  as_cluster_user "$cluster_bindir/pg_ctl" -D "$cluster_tmp/cluster" -l "$cluster_tmp/server.log" \
    -w -t 600 start >/dev/null
}

cluster_stop() {
  if ((cluster_running)); then
    as_cluster_user "$cluster_bindir/pg_ctl" -D "$cluster_tmp/cluster" -m immediate -w -t 600 stop \
      >/dev/null 2>&1 || true
    cluster_running=0
  fi
}
