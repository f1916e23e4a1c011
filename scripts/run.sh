#!/usr/bin/env bash
# Installs what is missing, builds the programs (not the tests or benchmarks), and
# starts the program on its direct-mode database in the program folder (build/bin),
# creating it when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh program
exec build/bin/kriotrakr "$@"
