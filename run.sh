#!/usr/bin/env bash
# Installs what running needs, builds Quarvex (Release) and starts it on FILE.
# Without a display it runs the command-line identifier on FILE instead.
# FILE is taken against the caller's working folder. Set-up and build report
# on standard error, so standard output is the program's own:
#   ./run.sh --json FILE | jq
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
build="$root/build"
bash "$root/scripts/setup.sh" run >&2
# Tests stay configured where their packages are (after ./test.sh), so the two
# commands share one build folder without reconfiguring it back and forth.
tests=OFF
dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q "install ok installed" && tests=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARVEX_TESTS=$tests >&2
cmake --build "$build" --target quarvex quarvex-id quarvex-defs defs >&2

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/bin/quarvex" "$@"
fi
if [ $# -eq 0 ]; then
  echo "run.sh: no display; give a FILE to identify with quarvex-id" >&2
  exec "$build/bin/quarvex-id" --help
fi
exec "$build/bin/quarvex-id" "$@"
