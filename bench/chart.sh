#!/usr/bin/env bash
# Chart benchmark, on the embedded engine, offscreen on a 1920x1080 screen, run from
# anywhere after a build.
#   bash bench/chart.sh            RUNS=N sets the runs per measurement (default 5)
# One database holding a year of one-minute samples of one recorder (525,600 rows
# of four probes, made inside the engine). In the same run: the sample query
# through the database layer alone, and the chart window from the same query to
# its first frame (goal: at most 1.25 times the query); zoom and pan repaints, the
# whole range's frame and the read-out at the pointer (goal: each at most 20 ms,
# median); the summary after a zoom with the year in view (goal: 5 ms); the print
# preview's opening (goal: 1 s) and its slowest zoom step (goal: 0.3 s); the peak
# memory's rise (goal: 80 MB). Ends with a verdict per goal; exits 1 when one is
# missed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
work=$(mktemp -d /tmp/kriotrakr-chart-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-/tmp/kriotrakr-firebird-$(id -u)}
cat >"$work/screen.json" <<'JSON'
{ "screens": [ { "name": "s1", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "dpr": 1 } ] }
JSON
QT_QPA_PLATFORM=offscreen:configfile=$work/screen.json "$bin/kriotrakr-chart-bench" "${RUNS:-5}"
