#!/usr/bin/env bash
# The layers of the house: each folder's code includes only its own layer's
# headers and those of the layers beneath it, never one above, so that a
# front end can stand on the libraries without pulling in the others:
#   1 common/                 the foundation
#   2 main_processor/         the inversion, and the dialogue over it
#   3 notations/              the notations of fault-slip data
#   4 answer/                 the answer from a ranked grid
#   5 states/                 several stress states in one data set
#   6 kinematics/             P, T and B axes, their averages, right dihedra
#   7 plots/                  the drawing and the figures
#   8 command_line/           Tarsel's command line and entry
#   8 intermediate_processor/ TarselIP, on layers 1 to 7 only
#   9 testing/                fixtures for the tests and benchmarks
# The dialogue's units of main_processor/ (dialogue_units) stand on its
# inversion's, never the other way round; above them only the command line
# includes them (the other layers link the inversion alone).
# An include is found as the compiler finds it: beside the including file,
# from the project's root, or in the folders whose headers are included by
# their bare names (main_processor/, intermediate_processor/).
#
# Usage: layers.sh SOURCE_DIR
set -euo pipefail
cd "$1"

dialogue_units="console.h driver.h fatal_error.h weight_menu.h"

is_dialogue_unit() {
  case " $dialogue_units " in
    *" $1 "*) return 0 ;;
  esac
  return 1
}

layer_of() {
  case $1 in
    common) echo 1 ;;
    main_processor) echo 2 ;;
    notations) echo 3 ;;
    answer) echo 4 ;;
    states) echo 5 ;;
    kinematics) echo 6 ;;
    plots) echo 7 ;;
    command_line | intermediate_processor) echo 8 ;;
    testing) echo 9 ;;
    *) echo "" ;;
  esac
}

# The folder of the header an include names from file, or nothing for a
# header of the system or a library.
folder_of_include() {
  local file=$1 name=$2 place
  for place in "$(dirname "$file")/$name" "$name" "main_processor/$name" "intermediate_processor/$name"; do
    if [ -f "$place" ]; then
      place=$(realpath --relative-to=. "$place")
      echo "${place%%/*}"
      return
    fi
  done
}

status=0
for folder in common main_processor notations answer states kinematics plots command_line intermediate_processor testing; do
  [ -d "$folder" ] || continue
  own=$(layer_of "$folder")
  while IFS= read -r -d '' file; do
    while IFS= read -r name; do
      target=$(folder_of_include "$file" "$name")
      [ -n "$target" ] || continue
      theirs=$(layer_of "$target")
      [ -n "$theirs" ] || continue
      upward=false
      what="$target/, layer $theirs"
      [ "$theirs" -gt "$own" ] && upward=true
      # The two front ends stand side by side: neither includes the other.
      [ "$target" != "$folder" ] && [ "$theirs" -eq "$own" ] && upward=true
      if [ "$target" = main_processor ] && is_dialogue_unit "$(basename "$name")" && [ "$folder" != command_line ]; then
        # From main_processor/, only the dialogue's own units may.
        if [ "$folder" != main_processor ] || ! is_dialogue_unit "$(basename "${file%.*}").h"; then
          upward=true
          what="a unit of the dialogue over the inversion"
        fi
      fi
      if $upward; then
        echo "$file includes \"$name\" ($what) from layer $own ($folder/)"
        status=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done < <(find "$folder" \( -name '*.cpp' -o -name '*.h' \) -print0)
done
exit $status
