#!/usr/bin/env bash
# Summary benchmark: a year of one-minute samples (525,600 rows) on the embedded
# engine; the summary's time next to the same rows fetched alone, in turn in one
# run, medians of RUNS runs (default 5), and a verdict on the goal (at most 25 % on
# top of the query); exits 1 when it is missed.
# Needs isql-fb (firebird3.0-utils); run from anywhere after a build.
#   bash bench/summary.sh          SAMPLES=100000 bash bench/summary.sh for fewer rows
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=$root/build/bin/kriotrakr-cli
bench=$root/build/bin/kriotrakr-summary-bench
work=$(mktemp -d /tmp/kriotrakr-summary-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-$work/lock}
mkdir -p "$FIREBIRD_LOCK"
samples=${SAMPLES:-525600}
db=$work/bench.fdb

"$cli" --database "$db" init-db >/dev/null 2>&1
# Values that move, alarm bits and door states that change, a gap of an hour
# every 1,000 samples.
isql-fb -q -user SYSDBA "$db" <<SQL
insert into REJESTRATORY (NR_REJ, NAZWA, NAZWAK1, NAZWAK2, NAZWAK3, NAZWAK4)
  values (777, 'Truck 777', 'Chamber 1', 'Chamber 2', 'Outside', 'Probe 4');
commit;
set term ^;
execute block as
declare i integer = 0;
begin
  while (i < $samples) do begin
    insert into POZYCJE (ID_REJ, DATA, TEMP_OTOCZENIA, P1, P2, P3, P4, TYP1, TYP2, TYP3, TYP4, DRZWI, ALARMY,
                         TYP_REKORDU, FLAGA, DRZWI2, DRZWI3, DRZWI4)
    values (777, dateadd(:i + 60 * (:i / 1000) minute to timestamp '2024-01-01 00:00:00'), 20,
            -18.25 + mod(:i, 50) / 10.0, 3.2, -300, 5, 0, 0, 0, 0, mod(:i, 3), mod(:i, 7), 1, 0, 8, -1, 0);
    i = i + 1;
  end
end^
set term ;^
commit;
SQL
"$bench" "$db" 777 "2020-01-01 00:00:00" "2030-01-01 00:00:00" "${RUNS:-5}"
