#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on its direct-mode
# database in the program folder (build/bin), creating it when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -x build/bin/kriotrakr ]; then
  exec build/bin/kriotrakr "$@"
fi
# Until the windowed program exists: create and upgrade the database.
build/bin/kriotrakr-cli "$@" init-db
echo "The database is ready: build/bin/KRIOTRAKR.GDB"
