#!/usr/bin/env bash
# The layer rules of docs/architecture.md, checked on the sources:
#  - a file of src/X includes project headers ("Y/...") only from the layers X may use;
#  - no file outside src/db includes a Firebird header (firebird/..., ibase.h);
#  - no SQL text outside src/db: no string literal that starts with select, insert,
#    update, delete, alter, execute block or create table (any case);
#  - no window of src/ui includes the main window: they ask it for things by signals;
#  - the tests of a layer (TESTS_DIR/X for a folder X of src) include project headers
#    only from the layers X may use, so that they live beside the layer they test.
# Prints one line per breach, "file:line: what", and exits 1 when there is any.
#   check_includes.sh SRC_DIR [TESTS_DIR]
set -euo pipefail
src=${1:?usage: check_includes.sh SRC_DIR [TESTS_DIR]}
tests=${2:-}
[[ -z $tests ]] || tests=$(cd "$tests" && pwd)
cd "$src"

# What each folder of src may include, itself included.
declare -A allowed=(
  [core]="core"
  [platform]="core platform"
  [recorder]="core platform recorder"
  [db]="core platform recorder db"
  [import]="core platform recorder db import"
  [reports]="core platform recorder db import reports"
  [chart]="core platform recorder db import chart"
  [ui]="core platform recorder db import reports chart ui"
  [cli]="core platform recorder db import reports chart cli"
  [app]="core platform recorder db import reports chart ui app"
)

breaches=0
breach() {
  echo "$src/$1"
  breaches=$((breaches + 1))
}

for dir in */; do
  layer=${dir%/}
  if [[ -z ${allowed[$layer]+set} ]]; then
    breach "$layer: no layer rule for this folder (add it to tests/layers/check_includes.sh and docs/architecture.md)"
    continue
  fi
  while IFS= read -r -d '' file; do
    # Project includes: "Y/..." or <Y/...> where Y is a folder of src.
    while IFS=: read -r line target; do
      [[ -d $target ]] || continue
      [[ " ${allowed[$layer]} " == *" $target "* ]] ||
        breach "$file:$line: $layer may not include from $target"
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][A-Za-z0-9_]+/' "$file" |
               sed -E 's/^([0-9]+):[^"<]*["<]([A-Za-z0-9_]+)\/.*/\1:\2/')
    if [[ $layer == ui && $file != ui/mainwindow.* ]]; then
      while IFS=: read -r line _; do
        breach "$file:$line: only the main window includes ui/mainwindow.h; ask it by a signal"
      done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]ui/mainwindow\.h' "$file" || true)
    fi
    [[ $layer == db ]] && continue
    while IFS=: read -r line _; do
      breach "$file:$line: a Firebird header outside src/db"
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<](firebird/|ibase\.h)' "$file" || true)
    # A literal that starts with an SQL statement, outside comment lines.
    while IFS=: read -r line _; do
      breach "$file:$line: SQL text outside src/db"
    done < <(grep -niE '"[[:space:]]*(select|insert|update|delete|alter|execute[[:space:]]+block|create[[:space:]]+table)([[:space:]]|$)' "$file" |
               grep -vE '^[0-9]+:[[:space:]]*(//|/\*|\*)' || true)
  done < <(find "$dir" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) -print0 | sort -z)
done

# The tests of each layer: their project includes only.
if [[ -n $tests ]]; then
  for dir in "$tests"/*/; do
    layer=$(basename "$dir")
    [[ -n ${allowed[$layer]+set} ]] || continue
    while IFS= read -r -d '' file; do
      while IFS=: read -r line target; do
        [[ -d $target ]] || continue
        if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
          echo "$file:$line: a test of $layer may not include from $target; it belongs beside that layer"
          breaches=$((breaches + 1))
        fi
      done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][A-Za-z0-9_]+/' "$file" |
                 sed -E 's/^([0-9]+):[^"<]*["<]([A-Za-z0-9_]+)\/.*/\1:\2/')
    done < <(find "$dir" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
  done
fi

if ((breaches > 0)); then
  echo "$breaches breach(es) of the layer rules (docs/architecture.md)"
  exit 1
fi
