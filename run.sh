#!/usr/bin/env bash
# Installs what is missing, builds Quarvex (Release) and starts it on FILE.
# Without a display it runs the command-line identifier on FILE instead.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/quarvex "$@"
fi
if [ $# -eq 0 ]; then
  echo "run.sh: no display; give a FILE to identify with quarvex-id" >&2
  exec build/bin/quarvex-id --help
fi
exec build/bin/quarvex-id "$@"
