#!/usr/bin/env bash
# Rebuilds the screenshots in this folder from the real windows under Xvfb:
# the main window after analysing a PNG (collapsed and expanded), the About
# box, the settings dialog's two pages, the open dialog and two message
# boxes. Usage: docs/screenshots/take.sh [BUILD-FOLDER]   (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
ninja -C "$build" -j2 quarvex_screenshots tridlib defs
# A fresh program folder's defaults: no config.ini of an earlier run.
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$build/tools-bin/quarvex_screenshots" "$here"
