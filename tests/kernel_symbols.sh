#!/usr/bin/env bash
# The object files of the wide kernel units (compiled for AVX2 or AVX-512)
# must give the rest of the program, which runs on any x86-64 processor,
# nothing of theirs to run:
# - no weak or unique symbol (W, w, V, v, u): an inline or template function,
#   or an inline variable, left out of line; another unit may emit the same
#   one, and the linker keeps one copy of them all, maybe this unit's;
# - no function, global or local, and no global data outside the unit's own
#   namespace (tarsel::kernel::UNIT, say): a local function outside it is a sign of
#   code shared with the rest of the program, or a static initialiser, which
#   would run at start-up on every processor. The one exception is the
#   sanitizers' module constructor and destructor (local _sub_I_00099_N and
#   _sub_D_00099_N, in sanitizer builds), which register the unit's globals
#   and must not touch a vector register wider than 128 bits.
# Local data (d, b, r: constants of the unit) may be anything. Each unit
# must export its kernels, named after its namespace by commas.
#
# Usage: kernel_symbols.sh NM OBJDUMP NAMESPACE=KERNEL,... OBJECT [NAMESPACE=KERNEL,... OBJECT ...]
set -euo pipefail

nm=$1 objdump=$2
shift 2
status=0
while [ $# -ge 2 ]; do
  unit=${1%%=*} kernels=${1#*=} object=$2
  shift 2
  listing=$("$nm" --defined-only --demangle "$object")
  startup=()
  while read -r address type name; do
    case $type in
    W | w | V | v | u)
      echo "$object: weak or unique symbol ($type) $name"
      status=1
      ;;
    [A-Z] | t | i)
      # The function's own name: without its arguments and, for a
      # template, without the return type the demangler puts before it.
      head=${name//"(anonymous namespace)"/anonymous}
      head=${head%%(*}
      head=${head##* }
      if [[ $head == "$unit::"* ]]; then
        continue
      elif [[ $type == t && $name =~ ^_sub_[ID]_00099_[0-9]+$ ]]; then
        startup+=("$name")
      else
        echo "$object: symbol ($type) outside $unit: $name"
        status=1
      fi
      ;;
    esac
  done <<<"$listing"
  for name in "${startup[@]}"; do
    if "$objdump" -d --no-show-raw-insn --disassemble="$name" "$object" | grep -E '%[yz]mm|%k[0-7]'; then
      echo "$object: $name, which runs at start-up, uses wide registers"
      status=1
    fi
  done
  for kernel in ${kernels//,/ }; do
    if ! grep -q " T $unit::$kernel(" <<<"$listing"; then
      echo "$object: does not define $unit::$kernel"
      status=1
    fi
  done
done
if [ $# -ne 0 ]; then
  echo "usage: kernel_symbols.sh NM OBJDUMP NAMESPACE=KERNEL,... OBJECT [...]" >&2
  exit 2
fi
[ $status -eq 0 ] && echo "kernel units export their own kernels only"
exit $status
