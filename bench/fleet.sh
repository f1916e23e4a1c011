#!/usr/bin/env bash
# Fleet benchmark, run from anywhere after a build.
#   bash bench/fleet.sh      RUNS=N sets the runs per measurement (default 5);
#                            ENGINES="embedded server" (the default) chooses where it runs
# On each engine it makes a fleet's database (1,000 recorders x 10 years: 2 million
# deliveries, each recorder's last one open, a year of one-minute samples of three
# recorders, a day of 20 deliveries of one recorder) and the browser benchmark's small one (4 recorders,
# 18,265 deliveries, the same year of samples of one recorder and the same day),
# both inside the engine, then prints the year view, month view, day queries, the
# day page of 20 deliveries, the tree, a period report's first page and a year
# chart's opening on each, side by side, with the fleet's figures before its
# indexes were made; then the import of a new 2 MiB image (a recorder not yet
# registered) into each. Goal: the fleet within 2x the small database, on every
# row but those over all recorders: the fleet holds 110 times the deliveries there,
# so those rows are shown for information. Then the excursions of a month of the
# fleet (the window, the data layer and kriotrakr-cli, once the summaries are kept;
# goal at most 1 s each) and the import of new images with their summaries against
# without (goal: at most 5 % slower). Ends with a verdict per goal; exits 1 when
# one is missed.
# "server" is a private Firebird server started by scripts/test-server.sh on a free
# port, stopped at the end. Takes about three minutes an engine and 1 GiB of /tmp.
# To run the excursions' goals again on a fleet's database made before:
#   build/bin/kriotrakr-fleet-bench --excursions FLEET.fdb [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
work=$(mktemp -d /tmp/kriotrakr-fleet-bench.XXXXXX)
chmod 755 "$work"
cleanup() {
  [ ! -f "$work/server/server.pid" ] || bash "$root/scripts/test-server.sh" stop "$work/server" >/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-/tmp/kriotrakr-firebird-$(id -u)}
runs=${RUNS:-5}
. "$root/bench/verdict.sh"

"$bin/kriotrakr-cli" simulate "$work/2mib.bin" --serial 4242 --days 400 --interval-s 300 --seed 1 >/dev/null

import_time() {
  local t0 t1
  t0=$(date +%s.%N)
  "$bin/kriotrakr-cli" --database "$1" import --register "$work/2mib.bin" >/dev/null
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }'
}

# excursions_cli FLEET: the tool's excursions of a month of the fleet, once the
# benchmark program has kept the month's summaries: median of $runs runs, with a
# verdict line (goal: at most 1 s, the tool's start and connection included).
excursions_cli() {
  local times=() t0 t1 median
  for _ in $(seq "$runs"); do
    t0=$(date +%s.%N)
    "$bin/kriotrakr-cli" --database "$1" excursions --from "2024-03-01 00:00:00" --to "2024-03-31 23:59:59" >/dev/null
    t1=$(date +%s.%N)
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')")
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  verdict "kriotrakr-cli excursions of a fleet's month at most 1 s" "$median s" "$(at_most "$median" 1.0)"
}

# bench SMALL FLEET: the whole benchmark on two connection strings.
bench() {
  local start small fleet ratio verdict rc=0
  start=$(date +%s)
  # (without the offscreen platform's note on every window shown)
  QT_QPA_PLATFORM=offscreen "$bin/kriotrakr-fleet-bench" "$1" "$2" "$runs" 2> >(grep -v propagateSizeHints >&2) || rc=$?
  [ "$rc" -le 1 ] || return "$rc" # no databases
  [ "$rc" -eq 0 ] || verdict_status=1
  # The import: one run on each (it changes the database).
  small=$(import_time "$1")
  fleet=$(import_time "$2")
  ratio=$(awk -v a="$small" -v b="$fleet" 'BEGIN { printf "%.2f", b / a }')
  printf '%-46s %10s %10s %8s\n' "import of a new 2 MiB image (one run)" "$small" "$fleet" "$ratio"
  verdict "fleet within 2x the small database, import of a new 2 MiB image ($3)" \
    "${ratio}x ($fleet s against $small s)" "$(at_most "$ratio" 2.0)"
  excursions_cli "$2"
  echo "whole run: $(($(date +%s) - start)) s"
}

for engine in ${ENGINES:-embedded server}; do
  case $engine in
  embedded)
    echo "== embedded engine"
    bench "$work/small.fdb" "$work/fleet.fdb" embedded
    rm -f "$work/small.fdb" "$work/fleet.fdb"
    ;;
  server)
    echo "== private Firebird server"
    rc=0
    bash "$root/scripts/test-server.sh" start "$work/server" || rc=$?
    if [ "$rc" -eq 3 ]; then
      echo "no Firebird server installed: skipped"
      continue
    fi
    [ "$rc" -eq 0 ] || exit "$rc"
    (
      set -a
      . "$work/server/server.env"
      set +a
      export KRIOTRAKR_PASSWORD=$KRIOTRAKR_TEST_SERVER_PASSWORD
      at=$KRIOTRAKR_TEST_SERVER:$KRIOTRAKR_TEST_SERVER_DATA
      bench "$at/small.fdb" "$at/fleet.fdb" server
      exit $verdict_status
    ) || verdict_status=1
    bash "$root/scripts/test-server.sh" stop "$work/server" >/dev/null
    ;;
  *)
    echo "unknown engine $engine (embedded or server)" >&2
    exit 2
    ;;
  esac
done
exit $verdict_status
