#!/usr/bin/env bash
# Backup benchmark: a year of one-minute samples (525,600 rows) on the embedded
# engine, backed up by `kriotrakr-cli backup` and restored into a new database by
# `kriotrakr-cli restore --to`, next to the time the tool takes to read the same
# samples (`kriotrakr-cli summary` over the year), all measured by hyperfine in
# one run. Goal: backup and restore together within 3 times the reading.
# Needs hyperfine and isql-fb (firebird3.0-utils); run from anywhere after a build.
#   bash bench/backup.sh          SAMPLES=100000 RUNS=5 bash bench/backup.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=$root/build/bin/kriotrakr-cli
work=$(mktemp -d /tmp/kriotrakr-backup-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-$work/lock}
mkdir -p "$FIREBIRD_LOCK"
samples=${SAMPLES:-525600}
runs=${RUNS:-3}
db=$work/bench.fdb

"$cli" --database "$db" init-db >/dev/null 2>&1
isql-fb -q -user SYSDBA "$db" <<SQL
insert into REJESTRATORY (NR_REJ, NAZWA, NAZWAK1, NAZWAK2, NAZWAK3, NAZWAK4)
  values (777, 'Truck 777', 'Chamber 1', 'Chamber 2', 'Outside', 'Probe 4');
insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC, NR_DOSTAWY_DRUK)
  values (1, 777, timestamp '2024-01-01 00:00:00', timestamp '2025-01-01 00:00:00', 1);
commit;
set term ^;
execute block as
declare i integer = 0;
begin
  while (i < $samples) do begin
    insert into POZYCJE (ID_REJ, DATA, TEMP_OTOCZENIA, P1, P2, P3, P4, TYP1, TYP2, TYP3, TYP4, DRZWI, ALARMY,
                         TYP_REKORDU, FLAGA, DRZWI2, DRZWI3, DRZWI4)
    values (777, dateadd(:i minute to timestamp '2024-01-01 00:00:00'), 20,
            -18.25 + mod(:i, 50) / 10.0, 3.2, -300, 5, 0, 0, 0, 0, mod(:i, 3), mod(:i, 7), 1, 0, 8, -1, 0);
    i = i + 1;
  end
end^
set term ;^
commit;
SQL

median() { jq -r '.results[0].median' "$1"; }
read_cmd="$cli --database $db summary --recorder 777 --from '2024-01-01 00:00:00' --to '2025-01-01 00:00:00'"
backup_cmd="$cli --database $db backup $work/year.fbk"
restore_cmd="$cli --database $db restore $work/year.fbk --to $work/restored.fdb"

# A warm-up read, then the three measured side by side.
eval "$read_cmd" >/dev/null || { echo "a measured command failed" >&2; exit 1; }
hyperfine --runs "$runs" --export-json "$work/read.json" "$read_cmd" >/dev/null || { echo "a measured command failed" >&2; exit 1; }
hyperfine --runs "$runs" --prepare "rm -f $work/year.fbk" --export-json "$work/backup.json" "$backup_cmd" >/dev/null || { echo "a measured command failed" >&2; exit 1; }
hyperfine --runs "$runs" --prepare "rm -f $work/restored.fdb" --export-json "$work/restore.json" "$restore_cmd" >/dev/null || { echo "a measured command failed" >&2; exit 1; }

r=$(median "$work/read.json"); b=$(median "$work/backup.json"); s=$(median "$work/restore.json")
echo "median of $runs runs, $samples one-minute samples, embedded engine"
echo "database $(stat -c %s "$db") bytes, backup file $(stat -c %s "$work/year.fbk") bytes"
awk -v r="$r" -v b="$b" -v s="$s" 'BEGIN {
  printf "read the samples (summary)   %7.3f s\n", r
  printf "backup                       %7.3f s   %5.2f x the reading\n", b, b / r
  printf "restore into a new database  %7.3f s   %5.2f x the reading\n", s, s / r
  ratio = (b + s) / r
  verdict = ratio <= 3 ? "met" : "MISSED"
  printf "verdict: backup and restore %.2f x the reading (goal at most 3 x): %s\n", ratio, verdict
  exit ratio <= 3 ? 0 : 1
}'
