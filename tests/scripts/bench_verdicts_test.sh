#!/usr/bin/env bash
# The benchmarks' verdicts: the lines and exit status of bench/verdict.sh, and
# bench/all.sh's table and exit status over stand-in benchmarks (one whose goals
# hold, one that misses a goal, one that fails without a verdict).
#   bench_verdicts_test.sh BENCH_FOLDER
set -uo pipefail
bench=${1:?usage: bench_verdicts_test.sh BENCH_FOLDER}
work=$(mktemp -d /tmp/kriotrakr-verdicts-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
check() { # DESCRIPTION COMMAND...: one assertion
  if "${@:2}"; then echo "ok    $1"; else echo "FAIL  $1"; failures=$((failures + 1)); fi
}
has_line() { grep -qxF -- "$2" "$1"; }

# verdict.sh: one line per goal, the status set by a miss only.
(
  . "$bench/verdict.sh"
  verdict "goal one" "1.49x" "$(at_most 1.49 1.5)"
  inform "shown only" "110x"
  echo "status $verdict_status"
  verdict "goal two" "1.51x" "$(at_most 1.51 1.5)"
  echo "status $verdict_status"
) >"$work/lines"
check "a goal that holds" has_line "$work/lines" "verdict  holds   goal one: 1.49x"
check "a row for information" has_line "$work/lines" "verdict  info    shown only: 110x"
check "no miss, status 0" has_line "$work/lines" "status 0"
check "a missed goal" has_line "$work/lines" "verdict  missed  goal two: 1.51x"
check "a miss sets status 1" has_line "$work/lines" "status 1"

# Stand-in benchmarks for all.sh.
mkdir "$work/bench"
cat >"$work/bench/good.sh" <<'SH'
echo "some figures"
echo "verdict  holds   page within 50 ms: 3.2 ms"
echo "verdict  info    all recorders: 110x"
SH
cat >"$work/bench/missed.sh" <<'SH'
echo "verdict  holds   first goal: 1 ms"
echo "verdict  missed  second goal: 2.4x"
exit 1
SH
cat >"$work/bench/broken.sh" <<'SH'
echo "no database" >&2
exit 2
SH
all() { # OUT BENCHMARKS: runs all.sh, prints its exit status
  BENCH_DIR=$work/bench BENCHMARKS=$2 bash "$bench/all.sh" "$1" >"$1.out" 2>&1
  echo $?
}
check "goals that hold: exit status 0" test "$(all "$work/a" good)" = 0
check "the table names the benchmark, verdict, goal and figure" \
  grep -qE '^good +holds +page within 50 ms: 3.2 ms$' "$work/a.out"
check "a row for information is marked so" grep -qE '^good +info +all recorders: 110x$' "$work/a.out"
check "a benchmark's whole output is kept" has_line "$work/a/good.log" "some figures"
check "a missed goal: exit status 1" test "$(all "$work/b" "good missed")" = 1
check "the missed goal is in the table" grep -qE '^missed +missed +second goal: 2.4x$' "$work/b.out"
check "a benchmark without a verdict: exit status 2" test "$(all "$work/c" "good broken missed")" = 2
check "it is named as failed" grep -qE '^broken +failed +no verdict \(exit status 2' "$work/c.out"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
