#!/usr/bin/env bash
# Chart benchmark, on the embedded engine, offscreen, run from anywhere after a build.
#   bash bench/chart.sh            RUNS=N sets the runs per measurement (default 5)
# One database holding a year of one-minute samples of one recorder (525,600 rows
# of four probes, made inside the engine). In the same run: the sample query
# through the database layer alone, and the chart window from the same query to
# its first frame (goal: at most 1.25 times the query); zoom and pan repaints and
# the read-out at the pointer (goal: each at most 20 ms, median); the peak memory
# against the samples' own size plus the plot's copy.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-/tmp/kriotrakr-firebird-$(id -u)}
QT_QPA_PLATFORM=offscreen "$bin/kriotrakr-chart-bench" "${RUNS:-5}"
