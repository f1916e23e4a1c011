#!/usr/bin/env bash
# Day page benchmark: the delivery browser opens the page of a day with 20
# deliveries of 1,440 samples each, offscreen, on the embedded engine; the time
# from the click to the first paint (empty cards) and to the last card drawn.
# Goals: the first paint at once, every card drawn within one second.
#   bash bench/daypage.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-/tmp/kriotrakr-firebird-$(id -u)}
mkdir -p "$FIREBIRD_LOCK"
QT_QPA_PLATFORM=offscreen "$root/build/bin/kriotrakr-bench-daypage" "${1:-5}"
