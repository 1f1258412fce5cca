#!/usr/bin/env bash
# Installs the Debian packages the toolkit needs to build, test and run
# (with --fuzz, also clang 14 and its libFuzzer for scripts/fuzz.sh).
# Only what is missing is installed, so a prepared machine is not touched.
set -euo pipefail

packages=(cmake g++ make libgtest-dev libgmock-dev
          qt6-base-dev libedit-dev libbsd-dev libmd-dev libncurses-dev xvfb xauth fonts-liberation2
          clang-format libcli11-dev nlohmann-json3-dev libcairo2-dev fonts-dejavu-core
          libminizip-dev libexpat1-dev)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
