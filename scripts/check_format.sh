#!/usr/bin/env bash
# Checks that every C++ source file of the repository is laid out as the
# pinned .clang-format says, with clang-format 14 (Debian 12's): another
# version may lay out the same file differently.
# Usage: scripts/check_format.sh [--fix]   (--fix: rewrite the files instead)
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "check_format: clang-format 14 is not installed (scripts/install_deps.sh installs it)" >&2
  exit 1
fi
version=$("$format" --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
if [ "$version" != 14 ]; then
  echo "check_format: $format is version $version; the layout is pinned to clang-format 14" >&2
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
if [ "${1:-}" = "--fix" ]; then
  "$format" -i "${files[@]}"
else
  "$format" --dry-run --Werror "${files[@]}"
fi
