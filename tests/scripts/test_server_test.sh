#!/usr/bin/env bash
# scripts/test-server.sh: the private server starts beside whatever holds 127.0.0.1:3050 (a
# stand-in listener when nothing does), serves real databases with its fresh SYSDBA password,
# a second instance runs beside it on a port of its own, and "stop" ends only the server it
# started and removes its folders; the stand-in, the packaged security database and the
# caller's FIREBIRD_LOCK stay untouched.
#   test_server_test.sh [DB_LAYER_TEST]   with the database layer's test program: its server
#                                         cases too, against the private server
# Exit status 77 (skipped) without a Firebird server package, or for a user other than root
# whose system does not let the server start.
set -uo pipefail
script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/test-server.sh
layer_test=${1:-}
packaged_security=/var/lib/firebird/3.0/system/security3.fdb

failures=0
check() { # DESCRIPTION COMMAND...: one assertion
  if "${@:2}"; then echo "ok    $1"; else echo "FAIL  $1"; failures=$((failures + 1)); return 1; fi
}
skip() { echo "SKIP: $*"; exit 77; }
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# alive PID ROOT: PID is still the Firebird server whose configuration root is ROOT.
alive() {
  [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = /usr/sbin/firebird ] &&
    { tr '\0' '\n' <"/proc/$1/environ"; } 2>/dev/null | grep -qxF "FIREBIRD=$2"
}
gone() { ! alive "$@"; }
# env_of PID NAME: the value of NAME in the environment of PID.
env_of() { { tr '\0' '\n' <"/proc/$1/environ"; } 2>/dev/null | sed -n "s/^$2=//p"; }
# refused FILE: the last isql output refused the database FILE, which does not exist.
refused() { grep -q 'not allowed by server configuration' <<<"$out" && [ ! -e "$1" ]; }
# isql_on ENV_FILE SQL...: runs SQL through the server of ENV_FILE with its password.
isql_on() {
  # shellcheck disable=SC1090
  (set -a; . "$1"; set +a
   printf '%s\n' "${@:2}" | isql-fb -q -user SYSDBA -password "$KRIOTRAKR_TEST_SERVER_PASSWORD" 2>&1)
}

{ [ -x /usr/sbin/firebird ] && command -v isql-fb >/dev/null; } || skip "no Firebird server installed"

work=$(mktemp -d /tmp/kriotrakr-server-test.XXXXXX)
chmod 755 "$work"
standin=""
cleanup() {
  bash "$script" stop "$work/a" >/dev/null 2>&1
  bash "$script" stop "$work/b" >/dev/null 2>&1
  [ -z "$standin" ] || kill "$standin" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# 127.0.0.1:3050 taken, as by a system server: by a stand-in of ours when nothing holds it.
# It resets every connection at once, so a client that tries it gives up at once, and it
# leaves no closed connection waiting on the port (that would keep a server from binding it).
if ! port_open 3050; then
  python=$(command -v /usr/bin/python3 python3 | head -n 1)
  # It ends with this script, should the script be killed before its clean-up.
  setpriv --pdeathsig KILL -- "$python" -c 'import socket, struct
s = socket.socket(); s.bind(("127.0.0.1", 3050)); s.listen(16)
while True:
    c = s.accept()[0]
    c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    c.close()' &
  standin=$!
  for _ in $(seq 100); do port_open 3050 && break; kill -0 "$standin" 2>/dev/null || break; sleep 0.1; done
fi
check "127.0.0.1:3050 is taken before the start" port_open 3050
# The packaged security database, unless a real server holds 3050: logins there change it.
security_before=""
[ -z "$standin" ] || [ ! -r "$packaged_security" ] || security_before=$(sha256sum <"$packaged_security")

# The caller's own lock folder must not reach the server.
caller_lock=$work/caller-lock
start_out=$(FIREBIRD_LOCK=$caller_lock bash "$script" start "$work/a" 2>&1)
rc=$?
echo "$start_out"
if [ "$rc" -ne 0 ]; then
  [ "$rc" -ne 3 ] || skip "$start_out"
  [ "$(id -u)" -eq 0 ] || skip "no private server for this user: $start_out"
  echo "FAIL  the private server starts (status $rc)"
  exit 1
fi

env_a=$work/a/server.env
pid_a=$(cat "$work/a/server.pid")
inst_a=$(cat "$work/a/server.instance")
server_a=$(sed -n 's/^KRIOTRAKR_TEST_SERVER=//p' "$env_a")
data_a=$(sed -n 's/^KRIOTRAKR_TEST_SERVER_DATA=//p' "$env_a")
port_a=${server_a#localhost/}
check "server.env names localhost/PORT, the data folder and a password" \
  grep -qE '^KRIOTRAKR_TEST_SERVER_PASSWORD=.{12,}$' "$env_a"
not_3050() { [[ $1 =~ ^[0-9]+$ ]] && [ "$1" != 3050 ]; }
check "the port ($server_a) is a number other than 3050" not_3050 "$port_a"
check "the data folder lies in the instance folder" test -d "$data_a" -a "${data_a#"$inst_a"/}" != "$data_a"
check "server.env is for its owner only" test "$(stat -c %a "$env_a")" = 600
check "the recorded pid is the server, with its own configuration root" alive "$pid_a" "$inst_a/root"
check "its lock folder is its own, not the caller's" \
  test "$(env_of "$pid_a" FIREBIRD_LOCK)" = "$inst_a/lock" -a ! -e "$caller_lock"
if [ "$(id -u)" -eq 0 ]; then
  check "it runs as user firebird" test "$(stat -c %U "/proc/$pid_a")" = firebird
fi
port_hex=$(printf '%04X' "$port_a")
loopback_listener() { grep -q " 0100007F:$port_hex 00000000:0000 0A " /proc/net/tcp; }
other_listener() {
  grep -E " [0-9A-F]+:$port_hex [0-9A-F:]+ 0A " /proc/net/tcp /proc/net/tcp6 | grep -vq " 0100007F:$port_hex "
}
gone_listener() { ! loopback_listener; }
only_loopback() { loopback_listener && ! other_listener; }
check "it listens on 127.0.0.1 only" only_loopback

# A real database through the server, in the connection form the tests build.
db=$server_a:$data_a/x.fdb
out=$(isql_on "$env_a" "create database '$db' default character set WIN1251;" \
  "create table T (A integer, S varchar(8));" "insert into T values (42, 'Mleko');" "commit;" \
  "select A, S, MON\$REMOTE_PROTOCOL, MON\$AUTH_METHOD from T cross join MON\$ATTACHMENTS where MON\$ATTACHMENT_ID = current_connection;" \
  "drop database;")
check "a WIN1251 database is created, filled, read and dropped through $server_a" \
  grep -qE '^ +42 Mleko +TCPv4 +Srp' <<<"$out" || echo "$out"
check "the dropped database file is gone" test ! -e "$data_a/x.fdb"
out=$(cd "$work" && echo "connect '$db';" | isql-fb -q -user SYSDBA -password wrong 2>&1)
check "a wrong password is refused" grep -q 'user name and password are not defined' <<<"$out"
out=$(isql_on "$env_a" "create database '$server_a:$work/outside.fdb';")
check "a database outside the data folder is refused" refused "$work/outside.fdb"
out=$(isql_on "$env_a" "connect '$server_a:$packaged_security';")
check "the packaged security database is out of its reach" grep -q 'not allowed by server configuration' <<<"$out"

if [ -n "$layer_test" ] && [ -x "$layer_test" ]; then
  # shellcheck disable=SC1090
  out=$(set -a; . "$env_a"; set +a; cd "$work" && "$layer_test" --gtest_filter='*/Server' 2>&1)
  rc=$?
  ran_and_passed() { [ "$rc" -eq 0 ] && grep -q PASSED <<<"$out" && ! grep -q SKIPPED <<<"$out"; }
  check "the database layer's server cases pass against it" ran_and_passed || echo "$out" | tail -n 40
fi

# A second instance beside it; stopping it leaves the first one serving.
FIREBIRD_LOCK=$caller_lock bash "$script" start "$work/b" >/dev/null 2>&1
pid_b=$(cat "$work/b/server.pid" 2>/dev/null)
inst_b=$(cat "$work/b/server.instance" 2>/dev/null)
server_b=$(sed -n 's/^KRIOTRAKR_TEST_SERVER=//p' "$work/b/server.env" 2>/dev/null)
check "a second instance starts on another port ($server_b)" \
  test -n "$server_b" -a "$server_b" != "$server_a" -a "$pid_b" != "$pid_a"
out=$(isql_on "$work/b/server.env" "create database '$server_b:$data_a/y.fdb';")
check "the second instance may not open the first one's data folder" refused "$data_a/y.fdb"
bash "$script" stop "$work/b"
check "stopping the second one ends its server" gone "$pid_b" "$inst_b/root"
check "the first one still runs" alive "$pid_a" "$inst_a/root"
out=$(isql_on "$env_a" "create database '$db';" "select 7 from RDB\$DATABASE;" "drop database;")
check "the first one still serves databases" grep -qE '^ +7 *$' <<<"$out"

bash "$script" stop "$work/a"
check "stop ends the server it started" gone "$pid_a" "$inst_a/root"
check "stop removes the folders start made" test ! -e "$work/a" -a ! -e "$inst_a" -a ! -e "$inst_b"
check "nothing listens on its port any more" gone_listener
check "127.0.0.1:3050 still answers" port_open 3050
[ -z "$standin" ] || check "the stand-in on 3050 still runs" kill -0 "$standin"
if [ -n "$security_before" ]; then
  check "the packaged security database is unchanged" test "$(sha256sum <"$packaged_security")" = "$security_before"
fi
check "stop again, with nothing started, is harmless" bash "$script" stop "$work/a"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
