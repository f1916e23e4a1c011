#!/usr/bin/env bash
# Import benchmark: a simulated 2 MiB image (65,408 records) imported into an
# empty database, against the engine's own floor for the same number of rows (one
# statement inside the engine, one transaction), the re-import of the same image,
# the same against a local server, and a 32 MiB image with its peak memory.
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

runs=${RUNS:-5}
"$cli" simulate "$work/2mib.bin" --serial 777 --days 400 --interval-s 300 --seed 1
floor_sql="$work/floor.sql"
cat >"$floor_sql" <<'SQL'
set term ^;
execute block as
declare i integer = 0;
begin
  while (i < 65408) do begin
    insert into POZYCJE (ID_REJ, DATA, TEMP_OTOCZENIA, P1, P2, P3, P4, TYP1, TYP2, TYP3, TYP4, DRZWI, ALARMY,
                         TYP_REKORDU, FLAGA, DRZWI2, DRZWI3, DRZWI4)
    values (777, dateadd(:i * 300 second to timestamp '2024-01-01 00:00:00'), 20, -4.5, 3.2, -300, 57,
            0, 0, 0, 32768, 0, 0, 1, 0, -1, -1, -1);
    i = i + 1;
  end
end^
set term ;^
commit;
SQL

median() { awk -F, 'NR == 2 { printf "%.3f", $4 }' "$1"; }

# bench NAME DATABASE ISQL_TARGET: prints import, floor, ratio and re-import medians.
bench() {
  local name=$1 db=$2 target=$3
  local fresh="rm -f '${db#localhost:}'; '$cli' --database '$db' init-db >/dev/null 2>&1"
  hyperfine --runs "$runs" --prepare "$fresh" --export-csv "$work/floor.csv" \
    "isql-fb -q $target -i $floor_sql" >/dev/null
  hyperfine --runs "$runs" --prepare "$fresh" --export-csv "$work/import.csv" \
    "$cli --database $db import --register $work/2mib.bin" >/dev/null
  hyperfine --runs "$runs" --export-csv "$work/reimport.csv" \
    "$cli --database $db import $work/2mib.bin" >/dev/null
  local i f r
  i=$(median "$work/import.csv"); f=$(median "$work/floor.csv"); r=$(median "$work/reimport.csv")
  printf '%-9s import %6.3f s   floor %6.3f s   ratio %5.2f   re-import %6.3f s\n' \
    "$name" "$i" "$f" "$(awk -v a="$i" -v b="$f" 'BEGIN { printf "%.2f", a / b }')" "$r"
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
  hyperfine --runs "$runs" --export-csv "$work/floor.csv" \
    --prepare "bash $work/fresh-server.sh" \
    "isql-fb -q -user SYSDBA -password $KRIOTRAKR_PASSWORD $srv -i $floor_sql" >/dev/null
  hyperfine --runs "$runs" --export-csv "$work/import.csv" \
    --prepare "bash $work/fresh-server.sh" \
    "$cli --database $srv import --register $work/2mib.bin" >/dev/null
  hyperfine --runs "$runs" --export-csv "$work/reimport.csv" "$cli --database $srv import $work/2mib.bin" >/dev/null
  i=$(median "$work/import.csv"); f=$(median "$work/floor.csv"); r=$(median "$work/reimport.csv")
  printf '%-9s import %6.3f s   floor %6.3f s   ratio %5.2f   re-import %6.3f s\n' server "$i" "$f" \
    "$(awk -v a="$i" -v b="$f" 'BEGIN { printf "%.2f", a / b }')" "$r"
fi

# 32 MiB: about a million records; time and peak memory of one import.
"$cli" simulate "$work/32mib.bin" --serial 778 --days 4000 --interval-s 300 --size 33554432 --seed 2
rm -f "$work/big.fdb"; "$cli" --database "$work/big.fdb" init-db >/dev/null 2>&1
/usr/bin/time -f '32 MiB    import %e s, peak memory %M KiB' "$cli" --database "$work/big.fdb" import --register "$work/32mib.bin" >/dev/null
/usr/bin/time -f '2 MiB     import peak memory %M KiB (for comparison)' "$cli" --database "$work/bench.fdb" import "$work/2mib.bin" >/dev/null
