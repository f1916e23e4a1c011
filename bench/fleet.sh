#!/usr/bin/env bash
# Fleet benchmark, on the embedded engine, run from anywhere after a build.
#   bash bench/fleet.sh            RUNS=N sets the runs per measurement (default 5)
# Makes a fleet's database (1,000 recorders x 10 years: 2 million deliveries, and a
# year of one-minute samples of three recorders) and the browser benchmark's small
# one (4 recorders, 18,265 deliveries, a year of samples of one recorder), both
# inside the engine, then prints the year view, month view, day page, tree and a
# period report's first page on each, side by side, and the fleet's figures before
# its indexes were made; then the import of a new 2 MiB image (a recorder not yet
# registered) into each. Goal: the fleet within 2x the small database.
# Takes a few minutes and about 1 GiB in a temporary folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
work=$(mktemp -d /tmp/kriotrakr-fleet-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-/tmp/kriotrakr-firebird-$(id -u)}
runs=${RUNS:-5}
status=0

start=$(date +%s)
QT_QPA_PLATFORM=offscreen "$bin/kriotrakr-fleet-bench" "$work" "$runs" || status=$?
[ "$status" -le 1 ] || exit "$status"  # no databases

# The import: one run on each (it changes the database).
"$bin/kriotrakr-cli" simulate "$work/2mib.bin" --serial 4242 --days 400 --interval-s 300 --seed 1 >/dev/null
import_time() {
  local t0 t1
  t0=$(date +%s.%N)
  "$bin/kriotrakr-cli" --database "$1" import --register "$work/2mib.bin" >/dev/null
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }'
}
small=$(import_time "$work/small.fdb")
fleet=$(import_time "$work/fleet.fdb")
ratio=$(awk -v a="$small" -v b="$fleet" 'BEGIN { printf "%.2f", b / a }')
verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 2.0 ? "ok" : "over 2x") }')
printf '%-44s %10s %10s %8s %14s %s\n' "import of a new 2 MiB image (one run)" "$small" "$fleet" "$ratio" "" "$verdict"
[ "$verdict" = ok ] || status=1
echo "whole run: $(( $(date +%s) - start )) s"
exit $status
