#!/usr/bin/env bash
# Report benchmark: a period report of a year of one-minute samples (525,600) on the
# embedded engine, shown in the preview (offscreen): page 1, the background fetch of
# the rest (its longest pass of the event loop, its CPU against the sample query's
# own, in turn in each run), pages drawn on demand, and the PDF of the first 100,000
# samples timed with their fetch and layout. Medians of RUNS runs (default 3); ends
# with a verdict per goal and exits 1 when one is missed.
# Needs isql-fb (firebird3.0-utils); run from anywhere after a build.
#   bash bench/report.sh          SAMPLES=N and PDF_SAMPLES=N for other sizes
#   BENCH_WRAPPER="perf record -o perf.data" bash bench/report.sh   to profile the program
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=$root/build/bin/kriotrakr-cli
bench=$root/build/bin/kriotrakr-report-bench
work=$(mktemp -d /tmp/kriotrakr-report-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-$work/lock}
mkdir -p "$FIREBIRD_LOCK"
samples=${SAMPLES:-525600}
pdf_samples=${PDF_SAMPLES:-100000}
[ "$pdf_samples" -le "$samples" ] || pdf_samples=$samples
db=$work/bench.fdb

"$cli" --database "$db" init-db >/dev/null 2>&1
isql-fb -q -user SYSDBA "$db" <<SQL
insert into REJESTRATORY (NR_REJ, NAZWA, NAZWAK1, NAZWAK2, NAZWAK3, NAZWAK4)
  values (777, 'Truck 777', 'Chamber 1', 'Chamber 2', 'Outside', 'Probe 4');
insert into WYDRUKI (NR, NAGLOWEK) values (1, 'Cold Transport Ltd' || ascii_char(13) || ascii_char(10));
commit;
set term ^;
execute block as
declare i integer = 0;
begin
  while (i < $samples) do begin
    insert into POZYCJE (ID_REJ, DATA, TEMP_OTOCZENIA, P1, P2, P3, P4, TYP1, TYP2, TYP3, TYP4, DRZWI, ALARMY,
                         TYP_REKORDU, FLAGA, DRZWI2, DRZWI3, DRZWI4)
    values (777, dateadd(:i minute to timestamp '2024-01-01 00:00:00'), 20, -18.25 + mod(:i, 50) / 10.0,
            3.2, -300, 5, 0, 0, 0, 0, mod(:i, 3), mod(:i, 7), 1, 0, 8, -1, 0);
    i = i + 1;
  end
end^
set term ;^
commit;
SQL
pdf_to=$(date -u -d "2024-01-01 00:00:00 UTC + $((pdf_samples - 1)) minutes" '+%F %T')
${BENCH_WRAPPER:-} env QT_QPA_PLATFORM=offscreen BENCH_PDF="$work/report.pdf" "$bench" "$db" 777 \
  "2024-01-01 00:00:00" "2030-01-01 00:00:00" "${RUNS:-3}" "$pdf_to"
