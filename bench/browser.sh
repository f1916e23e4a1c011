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
# within one second). Ends with a verdict per goal; exits 1 when one is missed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
work=$(mktemp -d /tmp/kriotrakr-browser-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-/tmp/kriotrakr-firebird-$(id -u)}
runs=${RUNS:-5}
# The worst exit status: 1 a goal missed, 2 a failure.
status=0
worst() { [ "$1" -le "$status" ] || status=$1; }

echo "== calendars: year view and month view"
mkdir -p "$work/calendars"
"$bin/kriotrakr-browser-bench" "$work/calendars" "$runs" || worst $?

echo "== day page: 20 deliveries of 1,440 samples each, offscreen"
QT_QPA_PLATFORM=offscreen "$bin/kriotrakr-bench-daypage" "$runs" || worst $?

exit $status
