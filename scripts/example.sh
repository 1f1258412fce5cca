#!/usr/bin/env bash
# The toolkit's main job on the bundled example: from the fault-slip data
# file to the CDM result file and the two pictures of it.
# Usage: scripts/example.sh [weight function number 1-4, default 2]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTARSEL_WITH_IP=ON >/dev/null
cmake --build build -j2

mkdir -p build/example
data="$PWD/examples/TYM_angelier1990.fdt"
result="$PWD/build/example/TYM.cdm"
rm -f "$result"
# The replies to Tarsel's questions: data file, result file, weight function.
printf '%s\n%s\n%s\n' "$data" "$result" "${1:-2}" | build/main_processor/Tarsel
echo "Result file: $result ($(wc -l < "$result") lines)"

# The two pictures of the result, beside it: TYM_hue.bmp and TYM_sat.bmp.
build/intermediate_processor/TarselIP --batch "$result"
