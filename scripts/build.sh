#!/usr/bin/env bash
# Configures and builds into build/; programs land in build/bin/.
#   build.sh           everything: the programs, the tests and the benchmarks
#   build.sh program   the two programs and what the package installs, no tests or
#                      benchmarks (CMake's BUILD_TESTING off); what an earlier full build
#                      made stays in build/, so switching back rebuilds nothing unchanged
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-all}" in
all) extras=ON ;;
program) extras=OFF ;;
*) echo "usage: build.sh [program]" >&2; exit 2 ;;
esac
launcher=()
# ccache, when the machine has it, keeps rebuilds of other checkouts short.
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DBUILD_TESTING=$extras -DKRIOTRAKR_BENCHMARKS=$extras >/dev/null
cmake --build build
