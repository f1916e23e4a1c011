#!/usr/bin/env bash
# Installs the Debian 12 packages that building and running need; with "package",
# also what building the Debian package needs; with "test", also what the tests and
# benchmarks need (the Firebird server and the package's checks among them).
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqcustomplot-dev qt6-svg-dev qtkeychain-qt6-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  googletest libgtest-dev
  qt6-translations-l10n qt6-tools-dev qt6-l10n-tools
  fonts-liberation2 librsvg2-bin
)
if [ "${1:-}" = package ] || [ "${1:-}" = test ]; then
  packages+=(dpkg-dev file)
fi
if [ "${1:-}" = test ]; then
  packages+=(firebird3.0-server xvfb xauth hyperfine)
  packages+=(poppler-utils desktop-file-utils appstream)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
