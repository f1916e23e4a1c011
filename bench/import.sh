#!/usr/bin/env bash
# Import benchmark: a simulated image imported into an empty database against the
# engine's own floor for the same number of rows (one statement inside the engine,
# one transaction), the two in one hyperfine run, medians of RUNS runs (default 5):
#   - a 2 MiB image (65,408 records) on the embedded engine, its re-import, and the
#     same against a private server (for information);
#   - a 32 MiB image (about a million records) on the embedded engine (goal: within
#     1.5 times the floor in wall time), with its peak memory; the floor and the import
#     alternate, BIG_RUNS runs each (default 5).
# Ends with a verdict per goal; exits 1 when one is missed.
# Needs: hyperfine, isql-fb and gbak (firebird3.0-utils); run from anywhere after a build.
#   bash bench/import.sh            embedded engine and a private server this script starts
#                                   (scripts/test-server.sh: its own port on 127.0.0.1)
#   NO_SERVER=1 bash bench/import.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=$root/build/bin/kriotrakr-cli
work=$(mktemp -d /tmp/kriotrakr-bench.XXXXXX)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-/tmp/kriotrakr-firebird-$(id -u)}
. "$root/bench/verdict.sh"

runs=${RUNS:-5}
"$cli" simulate "$work/2mib.bin" --serial 777 --days 400 --interval-s 300 --seed 1 >/dev/null

# floor_sql FILE SERIAL ROWS: the floor, ROWS samples of the recorder in one block.
floor_sql() {
  cat >"$1" <<SQL
set term ^;
execute block as
declare i integer = 0;
begin
  while (i < $3) do begin
    insert into POZYCJE (ID_REJ, DATA, TEMP_OTOCZENIA, P1, P2, P3, P4, TYP1, TYP2, TYP3, TYP4, DRZWI, ALARMY,
                         TYP_REKORDU, FLAGA, DRZWI2, DRZWI3, DRZWI4)
    values ($2, dateadd(:i * 300 second to timestamp '2024-01-01 00:00:00'), 20, -4.5, 3.2, -300, 57,
            0, 0, 0, 32768, 0, 0, 1, 0, -1, -1, -1);
    i = i + 1;
  end
end^
set term ;^
commit;
SQL
}
floor_sql "$work/floor.sql" 777 65408

# The median of a hyperfine CSV's row (1: the first command, 2: the second).
median() { awk -F, -v row="$(($2 + 1))" 'NR == row { printf "%.3f", $4 }' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# side_by_side CSV RUNS PREPARE FLOOR IMPORT: both commands in one hyperfine run, each
# on a fresh database.
side_by_side() {
  hyperfine --runs "$2" --prepare "$3" --export-csv "$1" "$4" "$5" >/dev/null
}

# bench NAME DATABASE ISQL_TARGET: prints import, floor, ratio and re-import medians.
bench() {
  local name=$1 db=$2 target=$3
  local fresh="rm -f '${db#localhost:}'; '$cli' --database '$db' init-db >/dev/null 2>&1"
  side_by_side "$work/2mib.csv" "$runs" "$fresh" "isql-fb -q $target -i $work/floor.sql" \
    "$cli --database $db import --register $work/2mib.bin"
  hyperfine --runs "$runs" --export-csv "$work/reimport.csv" "$cli --database $db import $work/2mib.bin" >/dev/null
  local i f r
  f=$(median "$work/2mib.csv" 1); i=$(median "$work/2mib.csv" 2); r=$(median "$work/reimport.csv" 1)
  printf '%-9s import %6.3f s   floor %6.3f s   ratio %5.2f   re-import %6.3f s\n' \
    "$name" "$i" "$f" "$(ratio "$i" "$f")" "$r"
  inform "import of a 2 MiB image against the engine's floor, $name" "$(ratio "$i" "$f")x ($i s against $f s)"
}

echo "median of $runs runs, 2 MiB image, 65,408 records"
bench embedded "$work/bench.fdb" "-user SYSDBA $work/bench.fdb"

# The server: a private instance of scripts/test-server.sh on a port of its own.
state=$work/server
server_started() {
  [ -z "${NO_SERVER:-}" ] || return 1
  trap 'bash "$root/scripts/test-server.sh" stop "$state"; rm -rf "$work"' EXIT
  local out
  if ! out=$(bash "$root/scripts/test-server.sh" start "$state" 2>&1); then
    echo "no private Firebird server: server part skipped ($(grep -v '^note:' <<<"$out" | head -n 1))"
    return 1
  fi
}
if server_started; then
  set -a; . "$state/server.env"; set +a
  export KRIOTRAKR_PASSWORD=$KRIOTRAKR_TEST_SERVER_PASSWORD
  # The server owns its folder; the database file is recreated through it, restored from
  # one the CLI made (it creates a missing database only for a file of its own or
  # behind "localhost:", not on a server named with a port).
  srv=$KRIOTRAKR_TEST_SERVER:$KRIOTRAKR_TEST_SERVER_DATA/bench.fdb
  "$cli" --database "$work/template.fdb" init-db >/dev/null 2>&1
  gbak -b -user SYSDBA "$work/template.fdb" "$work/template.fbk"
  cat >"$work/fresh-server.sh" <<SH
echo "drop database;" | isql-fb -q -user SYSDBA -password "\$KRIOTRAKR_PASSWORD" "$srv" 2>/dev/null
gbak -c -user SYSDBA -password "\$KRIOTRAKR_PASSWORD" "$work/template.fbk" "$srv"
SH
  side_by_side "$work/2mib.csv" "$runs" "bash $work/fresh-server.sh" \
    "isql-fb -q -user SYSDBA -password $KRIOTRAKR_PASSWORD $srv -i $work/floor.sql" \
    "$cli --database $srv import --register $work/2mib.bin"
  hyperfine --runs "$runs" --export-csv "$work/reimport.csv" "$cli --database $srv import $work/2mib.bin" >/dev/null
  f=$(median "$work/2mib.csv" 1); i=$(median "$work/2mib.csv" 2); r=$(median "$work/reimport.csv" 1)
  printf '%-9s import %6.3f s   floor %6.3f s   ratio %5.2f   re-import %6.3f s\n' server "$i" "$f" \
    "$(ratio "$i" "$f")" "$r"
  inform "import of a 2 MiB image against the engine's floor, server" "$(ratio "$i" "$f")x ($i s against $f s)"
fi

# 32 MiB: about a million records, against the floor of as many rows.
big_runs=${BIG_RUNS:-5}
"$cli" simulate "$work/32mib.bin" --serial 778 --days 4000 --interval-s 300 --size 33554432 --seed 2 >/dev/null
rm -f "$work/big.fdb"; "$cli" --database "$work/big.fdb" init-db >/dev/null 2>&1
/usr/bin/time -f '%M' -o "$work/peak" "$cli" --database "$work/big.fdb" import --register "$work/32mib.bin" >/dev/null
rows=$(echo "select count(*) from POZYCJE;" | isql-fb -q -user SYSDBA "$work/big.fdb" | awk 'NF == 1 && $1 ~ /^[0-9]+$/ { print $1 }')
floor_sql "$work/floor32.sql" 778 "$rows"
# The floor and the import alternate (floor, import, import, floor, floor, ...), each
# on a fresh database: a run takes seconds, and the machine's pace drifts over the
# minutes all of them take, which would otherwise fall on one of the two alone.
# wall_ms FILE COMMAND...: runs COMMAND, adds its wall time in milliseconds to FILE.
wall_ms() {
  local file=$1 t0
  shift
  t0=$(date +%s%N)
  "$@" >/dev/null
  echo $((($(date +%s%N) - t0) / 1000000)) >>"$file"
}
median_s() { sort -n "$1" | awk '{ v[NR] = $1 } END { printf "%.3f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1000 }'; }
: >"$work/floor32.ms"
: >"$work/import32.ms"
for ((run = 0; run < big_runs; ++run)); do
  order="floor import"
  if ((run % 2)); then order="import floor"; fi
  for which in $order; do
    rm -f "$work/big.fdb"
    "$cli" --database "$work/big.fdb" init-db >/dev/null 2>&1
    if [ "$which" = floor ]; then
      wall_ms "$work/floor32.ms" isql-fb -q -user SYSDBA "$work/big.fdb" -i "$work/floor32.sql"
    else
      wall_ms "$work/import32.ms" "$cli" --database "$work/big.fdb" import --register "$work/32mib.bin"
    fi
  done
done
echo "32 MiB runs, floor: $(sort -n "$work/floor32.ms" | tr '\n' ' ')ms; import: $(sort -n "$work/import32.ms" | tr '\n' ' ')ms"
f=$(median_s "$work/floor32.ms"); i=$(median_s "$work/import32.ms")
printf '32 MiB    import %6.3f s   floor %6.3f s   ratio %5.2f   (%s samples, median of %s runs), peak memory %s KiB\n' \
  "$i" "$f" "$(ratio "$i" "$f")" "$rows" "$big_runs" "$(cat "$work/peak")"
verdict "import of a 32 MiB image within 1.5x the engine's floor (embedded, wall time)" \
  "$(ratio "$i" "$f")x ($i s against $f s)" "$(at_most "$(ratio "$i" "$f")" 1.5)"
inform "import of a 32 MiB image, peak memory" "$(cat "$work/peak") KiB"
exit $verdict_status
