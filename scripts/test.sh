#!/usr/bin/env bash
# Installs what is missing, builds, starts a private Firebird server for the tests
# (scripts/test-server.sh), runs every test (embedded engine and server) and stops it.
# Without a server package, or when a user other than root cannot start the server, the
# server cases are skipped; as root (CI) a server that does not start fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh test
bash scripts/build.sh
state=$root/build/test-server
# The embedded cases keep their lock files to themselves as well, out of the folder a
# system server shares with every engine on the machine.
lock=$(mktemp -d /tmp/kriotrakr-test-lock.XXXXXX)
trap 'bash "$root/scripts/test-server.sh" stop "$state"; rm -rf "$lock"' EXIT
export FIREBIRD_LOCK=$lock
rc=0
out=$(bash scripts/test-server.sh start "$state" 2>&1) || rc=$?
if [ "$rc" -eq 0 ]; then
  echo "$out"
  set -a
  . "$state/server.env"
  set +a
elif [ "$rc" -eq 3 ] || [ "$(id -u)" -ne 0 ]; then
  echo "no private Firebird server: server cases skipped ($(grep -v '^note:' <<<"$out" | head -n 1))"
  unset KRIOTRAKR_TEST_SERVER KRIOTRAKR_TEST_SERVER_DATA KRIOTRAKR_TEST_SERVER_PASSWORD
else
  echo "$out" >&2
  echo "the private Firebird server did not start" >&2
  exit 1
fi
cd build
ctest --output-on-failure -j2 "$@"
