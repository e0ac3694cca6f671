#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, only what is
# missing. Sourced by run.sh and test.sh.
set -euo pipefail

QUARVEX_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev libzip-dev zipcmp zlib1g-dev
  libgtest-dev googletest
  clang libclang-rt-dev
  xvfb xauth fonts-noto-cjk
  file python3
  clang-format valgrind xdotool libx11-6
)

missing=()
for pkg in "${QUARVEX_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
