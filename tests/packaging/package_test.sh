#!/usr/bin/env bash
# Builds the Debian package from the build tree (cpack, into a folder of its own) and
# checks it with dpkg-deb: its name and version, exactly the files it should hold (no
# test, benchmark or screenshots program), the dependencies computed from the binaries
# and those loaded at run time, stripped programs, a 256-pixel icon, the manual pages
# as written, and a desktop entry and metainfo that validate as installed.
#   package_test.sh BUILD_DIR VERSION MAN_PAGE...
# Exit status 77 (skipped) without dpkg-deb or dpkg-shlibdeps (dpkg-dev).
set -uo pipefail
build=${1:?usage: package_test.sh BUILD_DIR VERSION MAN_PAGE...}
version=${2:?usage: package_test.sh BUILD_DIR VERSION MAN_PAGE...}
man_pages=("${@:3}")
[ "${#man_pages[@]}" -gt 0 ] || { echo "usage: package_test.sh BUILD_DIR VERSION MAN_PAGE..."; exit 2; }
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/install-deps.sh package)"; exit 77; }
done

work=$(mktemp -d /tmp/kriotrakr-package-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
check() { # DESCRIPTION COMMAND...: one assertion
  if "${@:2}"; then echo "ok    $1"; else echo "FAIL  $1"; failures=$((failures + 1)); fi
}

if ! (cd "$build" && cpack --config CPackConfig.cmake -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL  cpack did not build the package"
  exit 1
fi
deb=$work/out/kriotrakr_${version}_$(dpkg --print-architecture).deb
check "the package is named kriotrakr_VERSION_ARCH.deb" test -f "$deb" || { ls "$work/out"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
check "package kriotrakr" test "$(field Package)" = kriotrakr
check "version $version" test "$(field Version)" = "$version"
for f in Maintainer Description Section Homepage; do
  check "field $f filled" test -n "$(field "$f")"
done

expected="./usr/bin/kriotrakr
./usr/bin/kriotrakr-cli
./usr/share/applications/kriotrakr.desktop
./usr/share/doc/kriotrakr/changelog.gz
./usr/share/doc/kriotrakr/copyright
./usr/share/icons/hicolor/256x256/apps/kriotrakr.png
./usr/share/icons/hicolor/scalable/apps/kriotrakr.svg
./usr/share/man/man1/kriotrakr-cli.1.gz
./usr/share/man/man1/kriotrakr.1.gz
./usr/share/metainfo/org.kriotrakr.KriotrakR.metainfo.xml"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
check "the files are exactly the programs, desktop entry, icons, manual pages, metainfo and documentation" test "$files" = "$expected" ||
  diff <(echo "$expected") <(echo "$files")

# Depends: "a, b (>= 1), c" -> one package name a line.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for p in firebird3.0-server-core qt6-translations-l10n fonts-liberation2 \
  libfbclient2 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libqt6printsupport6 libqcustomplot2.1-qt6 libc6; do
  check "depends on $p" grep -qx -- "$p" <<<"$depends"
done
# The Qt 5 build of QCustomPlot links but aborts at start.
check "no dependency on Qt 5" bash -c '! grep -q "qt5\|libqcustomplot2.1$" <<<"$1"' _ "$depends"

dpkg-deb -x "$deb" "$work/root"
for program in kriotrakr kriotrakr-cli; do
  check "$program is stripped" bash -c 'file -b "$1" | grep -q ", stripped"' _ "$work/root/usr/bin/$program"
done
check "the PNG icon is 256 x 256" bash -c 'file -b "$1" | grep -q "256 x 256"' _ \
  "$work/root/usr/share/icons/hicolor/256x256/apps/kriotrakr.png"
for page in "${man_pages[@]}"; do
  name=$(basename "$page")
  check "the manual page $name is the one written beside the program's options" \
    cmp -s <(gzip -dc "$work/root/usr/share/man/man1/$name.gz") "$page"
done
check "the changelog names the package's version" \
  bash -c 'gzip -dc "$1" | head -n 1 | grep -q "^kriotrakr ($2)"' _ "$work/root/usr/share/doc/kriotrakr/changelog.gz" "$version"
if command -v desktop-file-validate >/dev/null; then
  check "the installed desktop entry validates" desktop-file-validate "$work/root/usr/share/applications/kriotrakr.desktop"
fi
if command -v appstreamcli >/dev/null; then
  # The whole tree: the metainfo together with the desktop entry it launches.
  check "the installed metainfo and desktop entry validate together" \
    appstreamcli validate-tree --no-net --no-color "$work/root"
fi
check "the metainfo names the package's version" \
  grep -q "<release version=\"$version\"" "$work/root/usr/share/metainfo/org.kriotrakr.KriotrakR.metainfo.xml"

[ "$failures" -eq 0 ]
