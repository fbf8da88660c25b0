#!/usr/bin/env bash
# Runs the whole default test preset several times in a row, on this machine
# as it is, under a CPU hog on every core, and on one core, to show that no
# test depends on how fast the machine is. Prints a table of the runs and
# exits 1 if any run failed.
#
#   tests/reliability/repeat.sh [--modes MODE,...] [--count N] [--jobs N]
#                               [-- CTEST_ARGUMENT...]
#
#   --modes    which modes, in order (default: plain,loaded,one-core):
#                plain     ctest as it is
#                loaded    ctest while `stress-ng --cpu 0` keeps every core busy
#                one-core  ctest under `taskset -c 0`, every test on one core
#   --count    runs of each mode (default: 5)
#   --jobs     ctest's -j (default: nproc, in every mode)
#   --         what follows goes to ctest (e.g. -R serve_ or -E tool_cli)
#
# Build the default preset first. Each run's output is kept in
# build/repeat/MODE-RUN.log. The hog is started for the loaded runs and
# stopped when they end or the script does, even killed outright.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root" || exit 2

usage() {
  sed -n '2,20s/^# \{0,1\}//p' "$0"
}

fail_usage() {
  echo "repeat.sh: $1 (see --help)" >&2
  exit 2
}

modes=plain,loaded,one-core
count=5
jobs=$(nproc)
ctest_args=()
while (($#)); do
  case $1 in
    -h | --help) usage; exit 0 ;;
    --modes) (($# >= 2)) || fail_usage "--modes needs a value"; modes=$2; shift 2 ;;
    --count) (($# >= 2)) || fail_usage "--count needs a value"; count=$2; shift 2 ;;
    --jobs) (($# >= 2)) || fail_usage "--jobs needs a value"; jobs=$2; shift 2 ;;
    --) shift; ctest_args=("$@"); break ;;
    *) fail_usage "unknown argument $1" ;;
  esac
done
[[ $count =~ ^[1-9][0-9]*$ ]] || fail_usage "--count must be a positive whole number, not '$count'"
[[ $jobs =~ ^[1-9][0-9]*$ ]] || fail_usage "--jobs must be a positive whole number, not '$jobs'"
IFS=, read -r -a chosen <<<"$modes"
((${#chosen[@]})) || fail_usage "--modes names no mode"
for mode in "${chosen[@]}"; do
  case $mode in
    plain | one-core) ;;
    loaded) command -v stress-ng >/dev/null ||
      { echo "repeat.sh: stress-ng is missing; run scripts/setup reliability" >&2; exit 2; } ;;
    *) fail_usage "unknown mode '$mode'; the modes are plain, loaded, one-core" ;;
  esac
done
if [[ ! -f build/CTestTestfile.cmake ]]; then
  echo "repeat.sh: no build in $root/build; first run:" >&2
  echo "  cmake --preset default && cmake --build --preset default -j\"\$(nproc)\"" >&2
  exit 2
fi

logs=$root/build/repeat
mkdir -p "$logs"

# The CPU hog: its own process group, so that it and its workers stop
# together; told to stop when this script ends, whatever way (the
# parent's death signal), and never running longer than a day.
hog=
stop_hog() {
  [[ -n $hog ]] || return 0
  kill -TERM -- "-$hog" 2>/dev/null
  wait "$hog" 2>/dev/null
  hog=
}
start_hog() {
  setsid setpriv --pdeathsig TERM stress-ng --cpu 0 --timeout 1d --quiet 2>"$logs/stress-ng.log" &
  hog=$!
  # The runs begin once a worker runs on every core.
  local cores deadline=$((SECONDS + 60))
  cores=$(getconf _NPROCESSORS_ONLN)
  until (($(pgrep -c -P "$hog") >= cores)); do
    if ! kill -0 "$hog" 2>/dev/null || ((SECONDS > deadline)); then
      echo "repeat.sh: stress-ng did not start its $cores workers" >&2
      stop_hog
      return 1
    fi
    sleep 0.1
  done
}
trap stop_hog EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# run_ctest MODE: the default preset once, in the mode given.
run_ctest() {
  local run=(ctest --preset default -j"$jobs" "${ctest_args[@]}")
  case $1 in
    one-core) taskset -c 0 "${run[@]}" ;;
    *) "${run[@]}" ;;
  esac
}

# row MODE RUN RESULT SECONDS [FAILED]: a line of the table.
row() {
  printf '%-9s %4s  %-7s %8s%s\n' "$1" "$2" "$3" "$4" "${5:+  $5}"
}

rows=()
failures=0
for mode in "${chosen[@]}"; do
  if [[ $mode == loaded ]] && ! start_hog; then
    rows+=("$(row "$mode" - failed - "stress-ng did not start")")
    failures=$((failures + 1))
    continue
  fi
  for ((run = 1; run <= count; run++)); do
    log=$logs/$mode-$run.log
    echo "repeat.sh: $mode, run $run of $count (log $log)"
    started=$SECONDS
    if run_ctest "$mode" >"$log" 2>&1; then
      result=passed
      failed=
    else
      result=failed
      failures=$((failures + 1))
      # ctest's closing list: "	295 - tool_cli (Failed)".
      failed=$(sed -n '/^The following tests FAILED:/,$s/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p' "$log" |
        paste -sd ' ')
      [[ -n $failed ]] || failed="see the log"
    fi
    grep -E '^[0-9]+% tests passed|^No tests were found' "$log" | sed 's/^/  /'
    rows+=("$(row "$mode" "$run" "$result" $((SECONDS - started)) "$failed")")
  done
  [[ $mode == loaded ]] && stop_hog
done

echo
row mode run result seconds "failed tests"
printf '%s\n' "${rows[@]}"
((failures == 0))
