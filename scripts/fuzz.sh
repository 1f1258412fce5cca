#!/usr/bin/env bash
# Runs every libFuzzer harness (fuzz/) for SECONDS each (default 30), built
# with clang 14 and the address and undefined-behaviour sanitizers in
# build-fuzz/. Each starts from its seed corpus in fuzz/corpus/NAME (the
# examples, the test fixtures and every input that ever found a fault) and
# adds what it finds to build-fuzz/corpus/NAME, not to the repository.
# A crash stops the run with the failing input in build-fuzz/crashes/; add
# it to the seed corpus and make it a regression test.
# Usage: scripts/fuzz.sh [SECONDS] [HARNESS ...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh --fuzz

seconds=${1:-30}
shift || true
build=build-fuzz
CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARSEL_FUZZ=ON \
  -DTARSEL_WITH_GUI=OFF -DTARSEL_WITH_TESTS=OFF -DTARSEL_WITH_BENCH=OFF >/dev/null
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  mapfile -t harnesses < <(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
fi
cmake --build "$build" -j2 --target "${harnesses[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
rm -rf "$build/crashes"
mkdir -p "$build/crashes"
for h in "${harnesses[@]}"; do
  corpus="$build/corpus/$h"
  mkdir -p "$corpus"
  echo "== $h: $seconds s"
  log="$build/$h.log"
  status=0
  "$build/fuzz/$h" -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
    -artifact_prefix="$build/crashes/$h-" -print_final_stats=1 "$corpus" "fuzz/corpus/$h" >"$log" 2>&1 || status=$?
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^#[0-9]+.*DONE' "$log" || true
  if [ $status -ne 0 ] || ls "$build/crashes/$h-"* >/dev/null 2>&1; then
    tail -n 60 "$log" >&2
    echo "$h found a fault (status $status): $(ls "$build/crashes/" | grep "^$h-" || true)" >&2
    exit 1
  fi
done
