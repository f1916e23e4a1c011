#!/usr/bin/env bash
# Builds the programs without the tests or benchmarks (scripts/build.sh program) and
# the Debian package; prints the package's path (build/kriotrakr_VERSION_amd64.deb). Install it with
#   sudo apt install ./build/kriotrakr_VERSION_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh package
bash scripts/build.sh program
cd build
# CPack prints the package it wrote as "CPack: - package: PATH generated."
log=$(cpack --config CPackConfig.cmake -G DEB 2>&1) || { echo "$log" >&2; exit 1; }
deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' <<<"$log")
[ -f "$deb" ] || { echo "$log" >&2; echo "cpack wrote no package" >&2; exit 1; }
echo "$deb"
