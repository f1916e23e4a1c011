#!/usr/bin/env bash
# Installs the Debian package on this machine (apt install ./kriotrakr_*.deb), starts
# both programs from /usr/bin as an ordinary user (uid 65534, a fresh home folder, no
# FIREBIRD_LOCK, no server, the program on the offscreen platform), checks that the
# first start creates the database in the user's data folder through the embedded
# engine and that kriotrakr-cli works on the same one, then removes the package.
#   install_test.sh BUILD_DIR VERSION
# Runs only as root, when the package is not installed already and installing it
# brings in no other package; otherwise exit status 77 (skipped) with the reason.
set -uo pipefail
build=${1:?usage: install_test.sh BUILD_DIR VERSION}
version=${2:?usage: install_test.sh BUILD_DIR VERSION}
skip() { echo "SKIP: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "installing the package needs root"
for tool in apt-get dpkg-query cpack dpkg-shlibdeps setpriv; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done
status=$(dpkg-query -W -f='${db:Status-Status}' kriotrakr 2>/dev/null)
[ -z "$status" ] || [ "$status" = not-installed ] ||
  skip "the package kriotrakr is on this machine already ($status): it is left as it is"

user=65534  # the unprivileged "nobody"; no user is created
work=$(mktemp -d /tmp/kriotrakr-install-test.XXXXXX)
installed=0
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  if [ "$installed" -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 kriotrakr >/dev/null ||
      echo "FAIL  the package could not be removed again"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
check() { # DESCRIPTION COMMAND...: one assertion
  if "${@:2}"; then echo "ok    $1"; else echo "FAIL  $1"; failures=$((failures + 1)); return 1; fi
}

(cd "$build" && cpack --config CPackConfig.cmake -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL  cpack did not build the package"; exit 1; }
deb=$work/out/kriotrakr_${version}_$(dpkg --print-architecture).deb
chmod 755 "$work" "$work/out"
chmod 644 "$deb"  # apt reads a local package as its own sandbox user

# Only the package itself: no dependency is fetched or installed on the machine's behalf.
plan=$(apt-get install -s -o Debug::NoLocking=1 "$deb" 2>&1)
others=$(sed -n 's/^Inst \([^ ]*\).*/\1/p' <<<"$plan" | grep -vx kriotrakr)
[ -z "$others" ] || skip "installing the package would also install: $(tr '\n' ' ' <<<"$others")"

DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=300 "$deb" \
  >"$work/apt.log" 2>&1
status=$(dpkg-query -W -f='${db:Status-Status}' kriotrakr 2>/dev/null)
# Whatever apt left behind, even half installed, is removed again.
[ -z "$status" ] || [ "$status" = not-installed ] || installed=1
check "apt installs the package" test "$status" = installed || { cat "$work/apt.log"; exit 1; }
for f in /usr/bin/kriotrakr /usr/bin/kriotrakr-cli /usr/share/applications/kriotrakr.desktop \
  /usr/share/icons/hicolor/scalable/apps/kriotrakr.svg; do
  check "$f installed" test -e "$f"
done

home=$work/home
mkdir -m 700 "$home" "$work/runtime"
chown "$user:$user" "$home" "$work/runtime"
# The embedded engine's lock folder that the programs choose for the user; removed
# afterwards unless it was there before.
user_lock=/tmp/kriotrakr-firebird-$user
[ -e "$user_lock" ] || trap 'cleanup; rm -rf "$user_lock"' EXIT
# An ordinary user's session: its own home and runtime folder, none of the test
# run's variables (FIREBIRD_LOCK among them).
user_session=(setpriv --reuid=$user --regid=$user --clear-groups --inh-caps=-all
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen)
as_user() { "${user_session[@]}" "$@"; }
data=$home/.local/share/kriotrakr

# The program's first start, from the menu's command line: no --data-dir.
(cd / && exec "${user_session[@]}" /usr/bin/kriotrakr >"$work/app.log" 2>&1) &
app=$!
for _ in $(seq 1 60); do
  [ -s "$data/KRIOTRAKR.GDB" ] && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.5
done
sleep 1  # let it finish the schema upgrade it runs after creating the file
check "the first start creates the database in the user's data folder" test -s "$data/KRIOTRAKR.GDB"
check "the program is still running" kill -0 "$app" 2>/dev/null
kill -TERM "$app" 2>/dev/null
wait "$app"
rc=$?
app=
check "the program ends cleanly when asked to (status $rc)" test "$rc" -eq 0 || cat "$work/app.log"
check "the database belongs to the user" test "$(stat -c %u "$data/KRIOTRAKR.GDB")" -eq "$user"

# The tool works on the same folder and database as the program.
out=$(cd / && as_user /usr/bin/kriotrakr-cli simulate "$home/image.bin" --days 2 2>&1 &&
  as_user /usr/bin/kriotrakr-cli import --register "$home/image.bin" 2>&1 &&
  as_user /usr/bin/kriotrakr-cli deliveries 2>&1)
check "kriotrakr-cli imports into the program's database and lists its deliveries" \
  grep -q "^1	12345	" <<<"$out" || echo "$out"
check "no second database beside the program's" \
  test "$(find "$home" -name KRIOTRAKR.GDB | wc -l)" -eq 1
out=$(cd / && as_user /usr/bin/kriotrakr-cli --data-dir "$home/other" init-db 2>&1)
check "kriotrakr-cli --data-dir creates a database there" test -s "$home/other/KRIOTRAKR.GDB" || echo "$out"

# Root may write to /usr/bin, yet the installed tool keeps root's data in root's folder.
mkdir "$work/root-home"
out=$(cd / && env -i PATH=/usr/bin:/bin HOME="$work/root-home" LANG=C.UTF-8 FIREBIRD_LOCK="$work/root-lock" \
  /usr/bin/kriotrakr-cli init-db 2>&1)
check "root's kriotrakr-cli creates its database in root's data folder" \
  test -s "$work/root-home/.local/share/kriotrakr/KRIOTRAKR.GDB" || echo "$out"
check "nothing is written to /usr/bin" test ! -e /usr/bin/KRIOTRAKR.GDB -a ! -e /usr/bin/kriotrakR.ini

[ "$failures" -eq 0 ]
