#!/usr/bin/env bash
# Runs every benchmark of bench/ one after another with a short setting (3 runs a
# measurement, one run of the 32 MiB import, a PDF of 20,000 samples, the embedded
# engine only) and prints one table of their verdicts: benchmark, holds / missed /
# info, goal and figure. Each benchmark's whole output goes to OUT/NAME.log (OUT: a
# new folder in /tmp unless given). Exits 1 when a goal was missed, 2 when a
# benchmark failed without a verdict. Run from anywhere after a full build.
#   bash bench/all.sh [OUT]          FULL=1 runs each with its own defaults
#   BENCHMARKS="report chart" bash bench/all.sh    a choice of them
#   BENCH_DIR=DIR                                   runs DIR/NAME.sh instead (for its test)
set -uo pipefail
bench=${BENCH_DIR:-$(cd "$(dirname "$0")" && pwd)}
out=${1:-$(mktemp -d /tmp/kriotrakr-bench-all.XXXXXX)}
mkdir -p "$out"
if [ -z "${FULL:-}" ]; then
  export RUNS=${RUNS:-3} BIG_RUNS=${BIG_RUNS:-1} PDF_SAMPLES=${PDF_SAMPLES:-20000}
  export ENGINES=${ENGINES:-embedded} NO_SERVER=${NO_SERVER:-1}
fi
status=0
table=$out/verdicts.txt
: >"$table"
for name in ${BENCHMARKS:-import report summary chart browser fleet}; do
  start=$(date +%s)
  echo "== $name ($bench/$name.sh, output in $out/$name.log)"
  rc=0
  bash "$bench/$name.sh" >"$out/$name.log" 2>&1 || rc=$?
  seconds=$(($(date +%s) - start))
  if ! grep -q '^verdict ' "$out/$name.log"; then
    printf '%-8s %-7s %s\n' "$name" failed "no verdict (exit status $rc, ${seconds} s): see $out/$name.log" >>"$table"
    status=2
    continue
  fi
  sed -n "s/^verdict  \([a-z]*\) *  /$name \1 /p" "$out/$name.log" |
    awk '{ state = $2; $1 = $2 = ""; sub(/^  /, ""); printf "%-8s %-7s %s\n", n, state, $0 }' n="$name" >>"$table"
  if [ "$rc" -eq 1 ] && [ "$status" -eq 0 ]; then status=1; fi
  if [ "$rc" -gt 1 ]; then status=2; fi
  echo "   exit status $rc after $seconds s"
done
echo
printf '%-8s %-7s %s\n' benchmark verdict "goal: figure"
cat "$table"
exit $status
