#!/usr/bin/env bash
# Builds the toolkit and runs the test suite, without the long measurements
# of the label validation (ctest --test-dir build -L validation runs them).
# Usage: scripts/test.sh [--sanitize]   (--sanitize: a separate build with
# the address and undefined-behaviour sanitizers, failing on any report).
# Warnings are errors here, as in CI.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh

build=build
flags=(-DCMAKE_BUILD_TYPE=Release -DTARSEL_WITH_IP=ON -DTARSEL_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARSEL_SANITIZE=ON -DTARSEL_WITH_BENCH=OFF -DTARSEL_WITH_IP=ON
         -DTARSEL_WERROR=ON)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
fi
cmake -S . -B "$build" "${flags[@]}" >/dev/null
cmake --build "$build" -j2
ctest --test-dir "$build" --output-on-failure -j2 -LE validation
