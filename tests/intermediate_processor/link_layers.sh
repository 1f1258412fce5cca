#!/usr/bin/env bash
# TarselIP stands on the layers up to the figures (common, the figures'
# drawing): its link line names no library of the console program's
# dialogue or command line (tarsel_dialogue, the command line's library, CLI11)
# nor the line editing they bring (libedit and what it stands on).
#
# Usage: link_layers.sh file LINK_TXT           (Makefile generators)
#        link_layers.sh ninja NINJA BUILD_FOLDER (Ninja)
# The line is the one the build tool runs: the Makefiles' link.txt of the
# target, or the last command Ninja runs for it.
set -euo pipefail

case $1 in
file)
  if [ ! -s "$2" ]; then
    echo "link_layers: no link line in $2 (is TarselIP built?)"
    exit 1
  fi
  line=$(tr '\n' ' ' <"$2")
  ;;
ninja)
  line=$("$2" -C "$3" -t commands TarselIP | tail -n 1)
  ;;
*)
  echo "link_layers: unknown source of the link line: $1"
  exit 1
  ;;
esac

# The line read must be TarselIP's, or nothing is checked.
if [[ " $line " != *" -o TarselIP "* && " $line " != *"/TarselIP "* ]] || [[ $line != *libtarsel_ip_core.a* ]]; then
  echo "link_layers: not TarselIP's link line: $line"
  exit 1
fi

status=0
read -r -a words <<<"$line"
for word in "${words[@]}"; do
  name=${word##*/}
  case $word in
  *libtarsel_dialogue.a | *command_line*.a | */command_line/*.a | *libCLI11* | -lCLI11 | *libedit.* | -ledit | \
    *libtermcap.* | -ltermcap)
    echo "TarselIP links $name ($word), a library of the console program's dialogue or command line"
    status=1
    ;;
  esac
done
if [ $status = 0 ]; then
  echo "TarselIP links no library of the dialogue or the command line"
fi
exit $status
