#!/usr/bin/env bash
# Starts or stops a private Firebird 3 server for the tests, without systemd. It leaves any
# other Firebird server alone: its own configuration, security database, lock and temporary
# folders, a free port on 127.0.0.1 only, and it stops no process but the one it started.
#   test-server.sh start STATE_DIR   starts the instance and writes STATE_DIR/server.env
#                                    (the tests' variables); exit status 3 when no Firebird
#                                    server is installed, 1 when it could not start
#   test-server.sh stop STATE_DIR    stops the server "start" started and removes its folders
#
# The instance lives in STATE_DIR/firebird (in a folder of /tmp when the server's user cannot
# reach STATE_DIR):
#   root/      the configuration root, given in FIREBIRD. The packaged server reads from it
#              firebird.conf, databases.conf, plugins.conf (a link to the packaged one),
#              intl/libfbintl.so and lib/libib_util.so (copies); plugins, firebird.msg and
#              intl/fbintl.conf come from fixed packaged paths, the security database from
#              the path firebird.conf names, and the log goes to /var/log/firebird.
#   security/  security3.fdb: a copy of the packaged one when readable (else a new one), with
#              a random SYSDBA password; the packaged one is only read
#   data/      the test databases
#   lock/ tmp/ FIREBIRD_LOCK and FIREBIRD_TMP
#   log/       the server's firebird3.0.log, mounted over /var/log/firebird in a mount
#              namespace of the server's own where the system allows one
# The server runs as user firebird when started by root, else as the calling user.
set -euo pipefail
action=${1:?start or stop}
state=${2:?state folder}

server=/usr/sbin/firebird
packaged=/usr/lib/x86_64-linux-gnu/firebird/3.0
packaged_security=/var/lib/firebird/3.0/system/security3.fdb
packaged_log=/var/log/firebird
first_port=3051 # 3050 stays for a system server, running now or later
last_port=3250

# listeners PORT: inodes of the sockets listening on PORT (any address).
listeners() {
  local hex
  hex=$(printf '%04X' "$1")
  awk -v p=":$hex" '$4 == "0A" && substr($2, length($2) - 4) == p { print $10 }' \
    /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

port_free() {
  [ -z "$(listeners "$1")" ] && ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# listens PID PORT: the process PID holds a socket listening on PORT.
listens() {
  local inode fds
  fds=$(ls -l "/proc/$1/fd" 2>/dev/null) || return 1
  for inode in $(listeners "$2"); do
    grep -q "socket:\[$inode\]" <<<"$fds" && return 0
  done
  return 1
}

# ours PID ROOT: PID is a Firebird server whose configuration root is ROOT (a pid reused
# by another process since is never signalled).
ours() {
  [ -n "$1" ] && [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = "$server" ] &&
    { tr '\0' '\n' <"/proc/$1/environ"; } 2>/dev/null | grep -qxF "FIREBIRD=$2"
}

case "$action" in
start)
  if [ ! -x "$server" ] || ! command -v isql-fb >/dev/null; then
    echo "no Firebird server installed ($server, isql-fb; package firebird3.0-server)" >&2
    exit 3
  fi
  if [ -f "$state/server.instance" ]; then
    pid=$(cat "$state/server.pid" 2>/dev/null || true)
    if ours "$pid" "$(cat "$state/server.instance")/root"; then
      echo "the server started in $state runs (pid $pid): stop it first" >&2
      exit 1
    fi
    bash "$0" stop "$state" # what a run ended without "stop" left
  fi
  [ -d "$state" ] || { mkdir -p "$state"; touch "$state/.made-by-test-server"; }
  state=$(cd "$state" && pwd)

  if [ "$(id -u)" -eq 0 ]; then
    id firebird >/dev/null 2>&1 || { echo "no user firebird to run the server as" >&2; exit 1; }
    as_user=(setpriv --reuid=firebird --regid=firebird --init-groups --)
    owner=firebird:firebird
  else
    as_user=()
    owner=""
  fi

  # The instance folder: every folder above it must be open to the server's user.
  inst=$state/firebird
  if ! "${as_user[@]}" test -x "$state"; then
    inst=$(mktemp -d /tmp/kriotrakr-firebird.XXXXXX)
    chmod 755 "$inst"
  fi
  echo "$inst" >"$state/server.instance"
  root=$inst/root security=$inst/security/security3.fdb data=$inst/data
  mkdir -p "$root/intl" "$root/lib" "$inst/security" "$data" "$inst/lock" "$inst/tmp" "$inst/log"
  # Copies, not links: the engine knows the character sets of a module only at the path
  # fbintl.conf names ($(root)/intl/fbintl), not at the one a link resolves to.
  cp -L "$packaged/intl/libfbintl.so" "$root/intl/libfbintl.so"
  cp -L "$packaged/lib/libib_util.so" "$root/lib/libib_util.so"
  ln -s "$packaged/plugins.conf" "$root/plugins.conf"
  cat >"$root/databases.conf" <<CONF
security.db = $security
{
	RemoteAccess = false
}
CONF
  chmod 700 "$inst/security" "$data" "$inst/lock" "$inst/tmp" "$inst/log"
  [ -z "$owner" ] || chown "$owner" "$inst/security" "$data" "$inst/lock" "$inst/tmp" "$inst/log"

  # The server sees none of the caller's Firebird variables (FIREBIRD_LOCK among them).
  server_env=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin FIREBIRD="$root"
              FIREBIRD_LOCK="$inst/lock" FIREBIRD_TMP="$inst/tmp")
  for v in TZ LANG LC_ALL; do [ -z "${!v:-}" ] || server_env+=("$v=${!v}"); done
  # Its log goes to log/ in a mount namespace of its own, where the system allows one (as
  # root; another user's server cannot write the packaged log folder anyway).
  private=()
  if [ -n "$owner" ] && [ -d "$packaged_log" ]; then
    namespace=(unshare --mount --propagation private --)
    if "${namespace[@]}" mount --bind "$inst/log" "$packaged_log" 2>/dev/null; then
      # shellcheck disable=SC2016 # the inner shell expands them
      private=("${namespace[@]}" bash -c 'mount --bind "$0" "$1" && exec "${@:2}"' "$inst/log" "$packaged_log")
    else
      echo "note: no mount namespace here, the server's log lines go to $packaged_log" >&2
    fi
  fi
  # run_private COMMAND...: runs COMMAND as the server's user in the instance's environment.
  run_private() { "${server_env[@]}" "${private[@]}" "${as_user[@]}" "$@"; }

  fail() {
    echo "$1" >&2
    [ ! -s "$inst/log/server.out" ] || cat "$inst/log/server.out" >&2
    [ ! -s "$inst/log/firebird3.0.log" ] || cat "$inst/log/firebird3.0.log" >&2
    bash "$0" stop "$state" >/dev/null 2>&1 || true
    exit 1
  }

  # write_config PORT
  write_config() {
    cat >"$root/firebird.conf" <<CONF
RemoteServicePort = $1
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $security
DatabaseAccess = Restrict $data
UdfAccess = None
CONF
  }

  if [ -r "$packaged_security" ]; then
    cat "$packaged_security" >"$security"
    [ -z "$owner" ] || chown "$owner" "$security"
  else
    write_config "$first_port"
    echo "create database '$security';" | run_private isql-fb -q >/dev/null 2>"$inst/log/server.out" ||
      fail "the security database could not be created:"
  fi
  chmod 600 "$security"
  password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  write_config "$first_port"
  echo "create or alter user SYSDBA password '$password' using plugin Srp; commit;" |
    run_private isql-fb -q -user SYSDBA "$security" >/dev/null 2>"$inst/log/server.out" ||
    fail "the SYSDBA password could not be set in $security:"

  # A free port; another instance starting at the same time may take it first: then the next.
  port=$first_port pid=""
  for _ in 1 2 3 4 5; do
    while [ "$port" -le "$last_port" ] && ! port_free "$port"; do port=$((port + 1)); done
    [ "$port" -le "$last_port" ] || fail "no free port in $first_port-$last_port"
    write_config "$port"
    (cd "$inst/tmp" && exec "${server_env[@]}" "${private[@]}" "${as_user[@]}" "$server") \
      </dev/null >"$inst/log/server.out" 2>&1 &
    pid=$!
    echo "$pid" >"$state/server.pid"
    # Ready when it listens; lost when another process listens there first (it would wait
    # for the port a long time) or when it ended.
    for _ in $(seq 100); do
      others=$(listeners "$port")
      listens "$pid" "$port" && break
      [ -z "$others" ] || break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    listens "$pid" "$port" && break
    bash "$0" stop-server "$state"
    pid="" port=$((port + 1))
  done
  [ -n "$pid" ] || fail "the Firebird server did not start:"
  echo "$port" >"$state/server.port"

  umask 077
  cat >"$state/server.env" <<ENV
KRIOTRAKR_TEST_SERVER=localhost/$port
KRIOTRAKR_TEST_SERVER_DATA=$data
KRIOTRAKR_TEST_SERVER_PASSWORD=$password
ENV
  echo "private Firebird server started (pid $pid, 127.0.0.1 port $port)"
  ;;
stop-server | stop) # stop-server: the server only, for another try of start
  [ -d "$state" ] || exit 0
  state=$(cd "$state" && pwd)
  inst=$(cat "$state/server.instance" 2>/dev/null || true)
  case "$inst" in # only a folder "start" makes
  "$state/firebird" | /tmp/kriotrakr-firebird.??????) ;;
  *) inst="" ;;
  esac
  pid=$(cat "$state/server.pid" 2>/dev/null || true)
  if [ -n "$inst" ] && ours "$pid" "$inst/root"; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do ours "$pid" "$inst/root" || break; sleep 0.1; done
    # It may not finish its shutdown, with sessions left or none ever opened.
    ! ours "$pid" "$inst/root" || kill -KILL "$pid" 2>/dev/null || true
    for _ in $(seq 50); do ours "$pid" "$inst/root" || break; sleep 0.1; done
  fi
  rm -f "$state/server.pid"
  [ "$action" = stop ] || exit 0
  if [ -n "$inst" ] && [ -d "$inst" ]; then
    rm -rf "$inst"
  fi
  rm -f "$state/server.instance" "$state/server.port" "$state/server.env"
  if [ -f "$state/.made-by-test-server" ]; then
    rm -f "$state/.made-by-test-server"
    rmdir "$state" 2>/dev/null || true
  fi
  ;;
*) echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac
