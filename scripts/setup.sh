#!/usr/bin/env bash
# Installs on a Debian machine, only what is missing, what building and
# running Quarvex need (run, for run.sh) or that and what the tests and checks
# need on top (test, for test.sh; the default).
#   scripts/setup.sh [run|test]
set -euo pipefail

# Building and running: the compiler and libraries, a CJK font for the
# interface, Qt's own Chinese texts for its standard dialogs.
QUARVEX_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev libzip-dev zlib1g-dev
  libcli11-dev
  fonts-noto-cjk qt6-translations-l10n
)

# The tests and checks: unit tests, fuzzers, screenshots under Xvfb, the
# install test's validators, the Debian package's dependency scan.
QUARVEX_TEST_PACKAGES=(
  libgtest-dev googletest zipcmp
  clang libclang-rt-dev
  xvfb xauth
  file python3 libglib2.0-bin
  desktop-file-utils appstream help2man man-db dpkg-dev
  pybind11-dev python3-dev python3-dask python3-distributed
  clang-format valgrind xdotool libx11-6
)

case "${1:-test}" in
  run) wanted=("${QUARVEX_PACKAGES[@]}") ;;
  test) wanted=("${QUARVEX_PACKAGES[@]}" "${QUARVEX_TEST_PACKAGES[@]}") ;;
  *) echo "usage: scripts/setup.sh [run|test]" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
