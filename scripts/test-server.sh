#!/usr/bin/env bash
# Starts or stops the Firebird server the tests use, without systemd.
#   test-server.sh start STATE_DIR   sets a fresh SYSDBA password, starts the server as
#                                    user firebird, waits for 127.0.0.1:3050 and writes
#                                    STATE_DIR/server.env (the tests' variables)
#   test-server.sh stop STATE_DIR    stops the server started by "start"
set -euo pipefail
action=${1:?start or stop}
state=${2:?state folder}
mkdir -p "$state"
state=$(cd "$state" && pwd)
security=/var/lib/firebird/3.0/system/security3.fdb
as_firebird=(env -u FIREBIRD_LOCK setpriv --reuid=firebird --regid=firebird --init-groups --)

port_open() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

case "$action" in
start)
  if port_open; then
    # A server runs already (a system service): the password must be set while it is stopped.
    pkill -x firebird || true
    for _ in $(seq 50); do pgrep -x firebird >/dev/null || break; sleep 0.2; done
    pkill -KILL -x firebird || true  # it may not finish its shutdown with sessions left
    for _ in $(seq 50); do pgrep -x firebird >/dev/null || break; sleep 0.2; done
  fi
  password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  echo "create or alter user SYSDBA password '$password' using plugin Srp; commit;" |
    "${as_firebird[@]}" isql-fb -q -user SYSDBA "$security" >/dev/null
  data=$(mktemp -d /tmp/kriotrakr-server-data.XXXXXX)  # the server's own folder for test databases
  chown firebird:firebird "$data"
  echo "$data" >"$state/server.data"
  "${as_firebird[@]}" /usr/sbin/firebird >"$state/server.log" 2>&1 &
  echo $! >"$state/server.pid"
  for _ in $(seq 100); do port_open && break; sleep 0.1; done
  port_open || { echo "the Firebird server did not start:" >&2; cat "$state/server.log" >&2; exit 1; }
  umask 077
  cat >"$state/server.env" <<ENV
KRIOTRAKR_TEST_SERVER=localhost
KRIOTRAKR_TEST_SERVER_DATA=$data
KRIOTRAKR_TEST_SERVER_PASSWORD=$password
ENV
  echo "Firebird server started (pid $(cat "$state/server.pid"))"
  ;;
stop)
  if [ -f "$state/server.pid" ]; then
    pid=$(cat "$state/server.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    kill -KILL "$pid" 2>/dev/null || true  # it may not finish its shutdown with sessions left
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    [ -f "$state/server.data" ] && rm -rf "$(cat "$state/server.data")"
    rm -f "$state/server.pid" "$state/server.env" "$state/server.data"
  fi
  ;;
*) echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac
