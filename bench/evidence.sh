#!/usr/bin/env bash
# Evidence benchmark: the check of a year of one-minute samples of one recorder
# against its original memory (kriotrakr-cli verify) next to the import of the
# same image, side by side on the embedded engine; and the bytes the kept images
# take per sample and per weekly read-out, for a fleet's yearly cost.
# Goal: verify within 2x the import of its image.
# Needs: hyperfine; run from anywhere after a build.
#   bash bench/evidence.sh          RUNS=N sets the runs per measurement (3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=$root/build/bin/kriotrakr-cli
work=$(mktemp -d /tmp/kriotrakr-bench-evidence.XXXXXX)
trap 'rm -rf "$work"' EXIT
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-/tmp/kriotrakr-firebird-$(id -u)}
runs=${RUNS:-3}

median() { awk -F, 'NR == 2 { printf "%.3f", $4 }' "$1"; }
# stored IMAGE: imports it into a fresh database and prints "samples stored-bytes image-bytes".
stored() {
  local db=$work/size.fdb
  rm -f "$db"
  "$cli" --database "$db" init-db >/dev/null 2>&1
  "$cli" --database "$db" import --register "$1" >/dev/null
  "$cli" --database "$db" journal | awk -F'\t' '$3 == "import" {
    n = split($9, f, "; ");
    for (i = 1; i <= n; i++) { split(f[i], kv, "="); v[kv[1]] = kv[2] }
    print v["SAMPLES_ADDED"], v["IMAGE_STORED"], v["IMAGE_SIZE"] }'
}

# A year of one-minute samples: 527,040 records in a 32 MiB memory.
"$cli" simulate "$work/year.bin" --serial 778 --days 366 --interval-s 60 --size 33554432 --seed 1
db=$work/bench.fdb
fresh="rm -f '$db'; '$cli' --database '$db' init-db >/dev/null 2>&1"
hyperfine --runs "$runs" --prepare "$fresh" --export-csv "$work/import.csv" \
  "$cli --database $db import --register $work/year.bin" >/dev/null
# The database of the last import run stays for the check.
hyperfine --runs "$runs" --export-csv "$work/verify.csv" "$cli --database $db verify --recorder 778" >/dev/null
i=$(median "$work/import.csv"); v=$(median "$work/verify.csv")
ratio=$(awk -v a="$v" -v b="$i" 'BEGIN { printf "%.2f", a / b }')
echo "median of $runs runs, a year of one-minute samples (32 MiB image), embedded engine"
printf 'import %7.3f s   verify %7.3f s   ratio %5.2f (goal: at most 2.00)\n' "$i" "$v" "$ratio"

# size LABEL IMAGE: prints the image's samples, size and stored bytes; sets $stored_bytes.
size() {
  local s b i
  read -r s b i < <(stored "$2")
  stored_bytes=$b
  printf '  %-26s %8d samples  image %9d B  stored %9d B  %6.2f B/sample\n' \
    "$1" "$s" "$i" "$b" "$(awk -v b="$b" -v s="$s" 'BEGIN { printf "%.2f", b / s }')"
}
echo "stored bytes of the kept images (zlib):"
size "year of 1-minute samples:" "$work/year.bin"
"$cli" simulate "$work/week.bin" --serial 779 --days 7 --interval-s 300 --seed 2
size "week of 5-minute samples:" "$work/week.bin"; wb=$stored_bytes
"$cli" simulate "$work/week1.bin" --serial 780 --days 7 --interval-s 60 --seed 3
size "week of 1-minute samples:" "$work/week1.bin"; mb=$stored_bytes
# A recorder whose memory is not cleared at a read-out gives a full image every week.
"$cli" simulate "$work/full.bin" --serial 781 --days 400 --interval-s 300 --seed 4
size "full 2 MiB memory, 5-min:" "$work/full.bin"; fb=$stored_bytes
awk -v w="$wb" -v m="$mb" -v f="$fb" 'BEGIN {
  printf "fleet of 1,000 recorders read out weekly, a year (52 images each): %.2f GB (a week of 5-minute samples an image), %.2f GB (1-minute), %.2f GB (a full 2 MiB memory every week)\n",
         1000 * 52 * w / 1e9, 1000 * 52 * m / 1e9, 1000 * 52 * f / 1e9 }'

if awk -v r="$ratio" 'BEGIN { exit !(r <= 2.0) }'; then
  echo "verdict: verify within 2x the import: met ($ratio)"
else
  echo "verdict: verify within 2x the import: MISSED ($ratio)"
  exit 1
fi
