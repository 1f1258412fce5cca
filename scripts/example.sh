#!/usr/bin/env bash
# The toolkit's main job on the bundled example: from the fault-slip data
# file to the CDM result file, the answer (the report on the screen, as JSON
# and as a CSV row per datum, and its figures) and the pictures of the
# result file.
# Usage: scripts/example.sh [weight function number 1-4, default 2]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTARSEL_WITH_IP=ON >/dev/null
cmake --build build -j2

out=build/example
mkdir -p "$out"
# Tarsel from its command line: the same result file the dialogue writes,
# the answer, and its figures (PNG).
build/command_line/Tarsel --force --weight "${1:-2}" --output "$out/TYM.cdm" \
  --json "$out/TYM.json" --faults "$out/TYM.csv" --plots "$out" examples/TYM_angelier1990.fdt
echo "Result file: $out/TYM.cdm ($(wc -l < "$out/TYM.cdm") lines); the answer in $out/TYM.json and $out/TYM.csv"
echo "Figures: $out/TYM_angelier1990_net.png, _poles.png, _mohr.png, _misfit.png, _pt.png and _dihedra.png"

# The pictures of the result, beside it: TYM_hue.bmp, TYM_sat.bmp and the
# two combined, TYM_hsv.png.
build/intermediate_processor/TarselIP --batch "$out/TYM.cdm"
