#!/usr/bin/env bash
# Browser benchmark, on the embedded engine, run from anywhere after a build.
#   bash bench/browser.sh            RUNS=N sets the runs per measurement (default 5)
# Calendars: one database of 10 years x 5 deliveries a day of 4 recorders (18,265
# deliveries, made inside the engine); the year view's and the month view's
# filling by the program's grouped reading against the day-by-day walk (one count
# query per day through the same database layer, and for the month view also one
# delivery query per day), each with its ratio to the walk. Goal: at most 0.100.
# Day page: the delivery browser opens a day of 20 deliveries of 1,440 samples
# each (20 recorders, one sample a minute); from the click to the first paint
# with the cards empty (goal: at once) and to the last card's chart drawn (goal:
# within one second).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
work=$(mktemp -d /tmp/kriotrakr-browser-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-/tmp/kriotrakr-firebird-$(id -u)}
runs=${RUNS:-5}
status=0

echo "== calendars: year view and month view"
mkdir -p "$work/calendars"
"$bin/kriotrakr-browser-bench" "$work/calendars" "$runs" || status=1

echo "== day page: 20 deliveries of 1,440 samples each, offscreen"
QT_QPA_PLATFORM=offscreen "$bin/kriotrakr-bench-daypage" "$runs" || status=1

exit $status
