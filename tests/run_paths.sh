#!/usr/bin/env bash
# No program or module of the project may have the dynamic loader look for
# its libraries in the folder it is started from: every entry of its
# RUNPATH or RPATH is an absolute folder or one from the file's own
# ($ORIGIN). An empty entry stands for the working folder and a relative one
# is taken from it, so a libcairo.so.2 left in a data folder would be loaded
# and run.
#
# Usage: run_paths.sh READELF FILE...
#        run_paths.sh READELF --install CMAKE BUILD_FOLDER DATA_FILE
# The second form installs the build into a scratch prefix, checks every ELF
# file installed and runs the installed programs on the fault-slip data file
# from another folder.
set -euo pipefail

readelf=$1
shift
status=0

# Checks the run paths of one file; false when one entry is unsafe.
check_file() {
  local file=$1 dynamic line kind list entry
  if ! dynamic=$("$readelf" -d -W "$file" 2>&1); then
    echo "$file: not an ELF file: $dynamic"
    return 1
  fi
  local ok=0
  while IFS= read -r line; do
    [[ $line =~ \((RUNPATH|RPATH)\).*\[(.*)\] ]] || continue
    kind=${BASH_REMATCH[1]} list=${BASH_REMATCH[2]}
    # One separator more, so that read keeps a trailing empty entry.
    IFS=: read -r -a entries <<<"$list:"
    for entry in "${entries[@]}"; do
      case $entry in
      /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
      '')
        echo "$file: $kind [$list] has an empty entry (the working folder)"
        ok=1
        break
        ;;
      *)
        echo "$file: $kind [$list] has the relative entry $entry (taken from the working folder)"
        ok=1
        break
        ;;
      esac
    done
  done <<<"$dynamic"
  return $ok
}

if [ "${1-}" = --install ]; then
  cmake=$2 build=$3 data=$4
  prefix=$(mktemp -d)
  trap 'rm -rf "$prefix"' EXIT
  "$cmake" --install "$build" --prefix "$prefix/usr" >/dev/null
  count=0
  while IFS= read -r -d '' file; do
    if [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ]; then
      check_file "$file" || status=1
      count=$((count + 1))
    fi
  done < <(find "$prefix" -type f -print0)
  if [ $count -eq 0 ]; then
    echo "the install put no program in $prefix"
    exit 1
  fi
  # The installed programs work from a folder that is not theirs: Tarsel
  # inverts the data file and draws its figures with the module in its
  # library folder, TarselIP draws the result with the templates beside it.
  work=$prefix/work
  mkdir "$work"
  cp "$data" "$work/data.fdt"
  if ! (cd "$work" && "$prefix/usr/bin/Tarsel" -q --bootstrap 0 --plots figures data.fdt </dev/null >/dev/null 2>"$prefix/err") ||
    [ ! -s "$work/figures/data_net.png" ]; then
    echo "the installed Tarsel did not invert data.fdt and draw its figures: $(cat "$prefix/err")"
    status=1
  fi
  if [ -e "$prefix/usr/bin/TarselIP" ] &&
    ! (cd "$work" && "$prefix/usr/bin/TarselIP" --batch data.cdm </dev/null >/dev/null 2>"$prefix/err"); then
    echo "the installed TarselIP did not draw data.cdm: $(cat "$prefix/err")"
    status=1
  fi
  [ $status -eq 0 ] && echo "the $count installed programs and modules look for their libraries in fixed folders only"
  exit $status
fi

if [ $# -eq 0 ]; then
  echo "usage: run_paths.sh READELF FILE... | READELF --install CMAKE BUILD_FOLDER DATA_FILE" >&2
  exit 2
fi
for file in "$@"; do
  check_file "$file" || status=1
done
[ $status -eq 0 ] && echo "the $# programs and modules look for their libraries in fixed folders only"
exit $status
