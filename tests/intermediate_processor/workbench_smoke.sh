#!/usr/bin/env bash
# The workbench of the real TarselIP in a real X server (Xvfb): the bundled
# example opened through File > Open Data... (the dialog answered by the
# program's scripted-run hook), run, and each tab of figures saved as a PNG
# screenshot into SHOT_FOLDER (workbench-net.png and the like; the README's
# docs/workbench-*.png are these). With TARSEL_IP_TEST_STATES=auto in the
# environment the data are separated and the states' tab is saved too
# (docs/workbench-states.png is that of examples/MELE_apsg.fdt).
#
# Usage: workbench_smoke.sh TARSELIP DATA_FILE SHOT_FOLDER
# Exit status 77 (skipped) when Xvfb is not installed or does not start.
set -euo pipefail

program=$1
data=$2
shots=$3

source "$(dirname "$0")/xvfb_session.sh"

start_xvfb 1400x1000 skip
mkdir -p "$shots"
rm -f "$shots"/workbench-*.png

# The settings in a folder of the test's own, never the user's.
(cd "$work" &&
  DISPLAY=$display XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb \
    TARSEL_IP_TEST_OPEN_DATA=$data TARSEL_IP_TEST_SCREENSHOT=$shots \
    timeout 300 "$program") || fail "TarselIP ended with status $?"

for tab in net poles mohr misfit pt dihedra pictures; do
  shot="$shots/workbench-$tab.png"
  [ -s "$shot" ] || fail "no screenshot of the $tab tab"
  [ "$(head -c 4 "$shot" | tail -c 3)" = PNG ] || fail "$shot is not a PNG"
  [ "$(stat -c %s "$shot")" -gt 30000 ] || fail "$shot looks blank"
done
cmp -s "$shots/workbench-net.png" "$shots/workbench-mohr.png" && fail "the net and the Mohr tabs show the same"
echo "The workbench ran the example; screenshots in $shots"
