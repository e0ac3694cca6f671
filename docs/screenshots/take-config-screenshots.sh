#!/usr/bin/env bash
# Takes config-general.png and config-log.png: both pages of the settings
# dialog with their default values, rendered by the real dialog code on an
# Xvfb screen at 96 dpi. Usage: take-config-screenshots.sh [build folder]
# (the build folder must be configured; default: build).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target config_screenshots -j2
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
    "$build/tests/settings/config_screenshots" "$here"
