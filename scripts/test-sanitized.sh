#!/usr/bin/env bash
# Builds the programs and the tests with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ and runs every test that needs no Firebird server: the embedded
# engine's cases (the server's are skipped), the windows offscreen, the tool. A finding
# (a bad address, a use after free, undefined behaviour) ends the program that met it
# and fails its test. Arguments go to ctest (for example -R ui_browser).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh test
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRIOTRAKR_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-asan
lock=$(mktemp -d /tmp/kriotrakr-test-lock.XXXXXX)
trap 'rm -rf "$lock"' EXIT
export FIREBIRD_LOCK=$lock
unset KRIOTRAKR_TEST_SERVER KRIOTRAKR_TEST_SERVER_DATA KRIOTRAKR_TEST_SERVER_PASSWORD
# Leaks are not looked for: the client library and Qt keep objects until the process
# ends by design. Everything else stops the program with a report on stderr.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-asan
# Not here: the package's tests (they build and install the package) and the tests
# that start a server of their own.
ctest --output-on-failure -j2 -E '^(packaging|scripts\.test_server|db_lostserver_test)' "$@"
