#!/usr/bin/env bash
# Tarsel's speed on this machine: installs what is missing, builds the
# benchmark in Release and prints its tables (about twenty minutes).
# Usage: scripts/bench.sh [tarsel_bench options, e.g. --sizes 38,1000 --weights 2]
#        scripts/bench.sh --steps   (instead: check every float misfit angle
#                                    of the four weight functions, a few minutes)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh

build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARSEL_WITH_IP=OFF >/dev/null
cmake --build "$build" -j2 --target tarsel_bench tarsel_steps_check
if [ "${1:-}" = "--steps" ]; then
  exec "$build/bench/tarsel_steps_check"
fi
exec "$build/bench/tarsel_bench" --folder "$build/bench-files" "$@"
