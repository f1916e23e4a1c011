#!/usr/bin/env bash
# Installs what is missing, builds, starts the Firebird server the tests need,
# runs every test (embedded engine and server) and stops the server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh test
bash scripts/build.sh
state=$root/build/test-server
bash scripts/test-server.sh start "$state"
trap 'bash "$root/scripts/test-server.sh" stop "$state"' EXIT
set -a
. "$state/server.env"
set +a
cd build
ctest --output-on-failure -j2 "$@"
