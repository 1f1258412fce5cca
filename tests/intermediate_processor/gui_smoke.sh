#!/usr/bin/env bash
# The real TarselIP in a real X server (Xvfb): a result file opened through
# File > Open (the menu's own action, the open dialog answered by the
# program's scripted-run hook), with Schmidt nets and then with Wulff nets,
# and once as the file named on the command line. Each time both pictures must
# equal those of the batch mode byte for byte, and the windows are saved as a
# PNG screenshot into SHOT_FOLDER (tarselip-window.png is the README's).
#
# Usage: gui_smoke.sh TARSELIP SHOT_FOLDER
# Exit status 77 (skipped) when Xvfb is not installed.
set -euo pipefail

program=$1
shots=$2

source "$(dirname "$0")/xvfb_session.sh"

# A result file shaped as Tarsel writes it: 59400 fixed-width lines ended by
# CR LF, axes spread over the hemisphere, all eleven stress ratios, fitness
# rising from 0.
awk 'BEGIN {
  for (k = 0; k < 59400; k++)
    printf "%3d%3d%4d%3d%3d%8d\r\n", (k * 37) % 361, (k * 7) % 91, (k * 53 + 90) % 361, (k * 11 + 45) % 91,
           k % 11, int(k / 3)
}' >"$work/run.cdm"

# Reference pictures from the batch mode, which needs no display.
for projection in schmidt wulff; do
  mkdir "$work/batch-$projection"
  cp "$work/run.cdm" "$work/batch-$projection/"
  flag=()
  [ "$projection" = wulff ] && flag=(--wulff)
  (cd "$work/batch-$projection" && "$program" --batch "${flag[@]}" run.cdm >/dev/null) ||
    fail "the batch mode did not draw the $projection pictures"
done

start_xvfb 1280x1024 fail
mkdir -p "$shots"

# run_window NAME SCREENSHOT ACTIONS [ARGUMENT]: TarselIP in the folder NAME
# holding a copy of run.cdm; ACTIONS are the menu actions it triggers.
run_window() {
  local name=$1 shot=$2 actions=$3
  shift 3
  mkdir "$work/$name"
  cp "$work/run.cdm" "$work/$name/"
  rm -f "$shot"
  (cd "$work/$name" &&
    DISPLAY=$display XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb \
      TARSEL_IP_TEST_SCREENSHOT=$shot TARSEL_IP_TEST_ACTIONS=$actions \
      TARSEL_IP_TEST_OPEN=$work/$name/run.cdm \
      timeout 300 "$program" "$@") || fail "TarselIP ($name) ended with status $?"
  [ -s "$shot" ] || fail "no screenshot from $name"
}

# compare NAME PROJECTION: the window's pictures against the batch mode's.
compare() {
  local name=$1 projection=$2 picture
  for picture in run_hue.bmp run_sat.bmp; do
    [ -f "$work/$name/$picture" ] || fail "$name: $picture was not written"
    cmp -s "$work/$name/$picture" "$work/batch-$projection/$picture" ||
      fail "$name: $picture differs from the batch mode's ($projection nets)"
  done
}

# check_png FILE: a PNG at least as large as the picture window, and not a
# blank screen (which would pack into far fewer bytes).
check_png() {
  local file=$1 width height
  [ "$(head -c 4 "$file" | tail -c 3)" = PNG ] || fail "$file is not a PNG"
  read -r width height < <(od -An -tu1 -j16 -N8 "$file" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
  [ "$width" -ge 773 ] && [ "$height" -ge 480 ] || fail "$file is only $width x $height pixels"
  [ "$(stat -c %s "$file")" -gt 20000 ] || fail "$file looks blank"
}

run_window menu-schmidt "$shots/tarselip-window.png" Action_Open
compare menu-schmidt schmidt
check_png "$shots/tarselip-window.png"

run_window menu-wulff "$shots/tarselip-window-wulff.png" MenuWulff,Action_Open
compare menu-wulff wulff
check_png "$shots/tarselip-window-wulff.png"

run_window argument "$shots/tarselip-file-argument.png" "" run.cdm
compare argument schmidt
check_png "$shots/tarselip-file-argument.png"

echo "TarselIP drew the same pictures in its window as in batch mode; screenshots in $shots"
