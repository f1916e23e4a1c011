#!/usr/bin/env bash
# The layer check itself: on a small tree of its own it names each breach by file
# and line, lets allowed includes, comments and plain words pass, and passes a
# clean tree. Touches nothing but its own temporary folder.
#   check_includes_test.sh
set -euo pipefail
check="$(dirname "$0")/check_includes.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

put() { # put PATH LINE...: writes the lines to $tree/src/PATH
  mkdir -p "$(dirname "$tree/src/$1")"
  local path=$1
  shift
  printf '%s\n' "$@" >"$tree/src/$path"
}

put_test() { # put_test PATH LINE...: writes the lines to $tree/tests/PATH
  mkdir -p "$(dirname "$tree/tests/$1")"
  local path=$1
  shift
  printf '%s\n' "$@" >"$tree/tests/$path"
}

# A clean tree: every layer including what it may.
put core/text.h '#pragma once' '#include <QString>'
put platform/volumes.cpp '#include "platform/volumes.h"' '#include "core/text.h"'
put recorder/image.cpp '#include "recorder/image.h"' '#include "platform/volumes.h"'
put db/fb.cpp '#include "db/fb.h"' '#include <firebird/Interface.h>' '#include <ibase.h>' \
  'const char *q = "select * from POZYCJE";'
put import/import.cpp '#include "db/fb.h"' '#include "recorder/image.h"'
put ui/window.cpp '#include "import/import.h"' '#include "ui/window.h"' '#include <QtWidgets/QWidget>' \
  '// "select NAZWA from REJESTRATORY" runs in db/recorders.cpp' \
  'button(QStringLiteral("delete"), QStringLiteral("Usuń"));' 'label("Selected: %1");'
put cli/main.cpp '#include "cli/commands.h"' '#include "import/readout.h"'
put app/main.cpp '#include "ui/window.h"' '#include "ui/mainwindow.h"'
put ui/mainwindow.cpp '#include "ui/mainwindow.h"' '#include "ui/window.h"'
put_test recorder/image_test.cpp '#include "recorder/image.h"' '#include "support/testsupport.h"' \
  '#include "../chart/fixture.h"'
put_test support/testsupport.h '#include "import/import.h"'
out=$(bash "$check" "$tree/src" "$tree/tests") || { echo "a clean tree failed:"; echo "$out"; exit 1; }
[[ -z $out ]] || { echo "a clean tree printed: $out"; exit 1; }

# Planted breaches, one of each kind.
put core/bad.h '#pragma once' '#include "core/text.h"' '#include "db/fb.h"'
put recorder/bad.cpp '' '#include <ibase.h>'
put import/bad.cpp '#include "ui/window.h"' '  #  include "firebird/Interface.h"'
put ui/tile.cpp '#include "ui/mainwindow.h"'
put ui/bad.cpp 'void f()' '{' '    q.setSql(QStringLiteral("SELECT NR_REJ from REJESTRATORY"));' \
  '    q.setSql(u"  insert into POZYCJE (ID_REJ) values (1)"_qs);' '    run("execute block as begin end");' '}'
put cli/bad.cpp '#include "ui/window.h"' '#include "app/x.h"'
put app/bad.cpp '#include "cli/commands.h"'
put reports/page.cpp '#include "import/import.h"' '#include "reports/page.h"'
put reports/bad.cpp '#include "ui/window.h"'
put scripts/page.cpp '#include "core/text.h"'
put_test platform/volumes_test.cpp '#include "platform/volumes.h"' '#include "import/import.h"'
set +e
out=$(bash "$check" "$tree/src" "$tree/tests")
status=$?
set -e
expected="$tree/src/app/bad.cpp:1: app may not include from cli
$tree/src/cli/bad.cpp:1: cli may not include from ui
$tree/src/cli/bad.cpp:2: cli may not include from app
$tree/src/core/bad.h:3: core may not include from db
$tree/src/import/bad.cpp:1: import may not include from ui
$tree/src/import/bad.cpp:2: a Firebird header outside src/db
$tree/src/recorder/bad.cpp:2: a Firebird header outside src/db
$tree/src/reports/bad.cpp:1: reports may not include from ui
$tree/src/scripts: no layer rule for this folder (add it to tests/layers/check_includes.sh and docs/architecture.md)
$tree/src/ui/bad.cpp:3: SQL text outside src/db
$tree/src/ui/bad.cpp:4: SQL text outside src/db
$tree/src/ui/bad.cpp:5: SQL text outside src/db
$tree/src/ui/tile.cpp:1: only the main window includes ui/mainwindow.h; ask it by a signal
$tree/tests/platform/volumes_test.cpp:2: a test of platform may not include from import; it belongs beside that layer
14 breach(es) of the layer rules (docs/architecture.md)"
if [[ $status -ne 1 || $out != "$expected" ]]; then
  echo "status $status, expected 1; output:"
  echo "$out"
  echo "expected:"
  echo "$expected"
  exit 1
fi
echo "the layer check names every planted breach and passes a clean tree"
