#!/usr/bin/env bash
# Runs the end-to-end cases of the real program (tests/e2e) from a built
# folder, build/ unless named, each on an X server of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
trap 'echo "== end-to-end: $((SECONDS - start)) s" >&2' EXIT
dir="${1:-build}"
(cd "$dir" && ctest --output-on-failure -j"$(nproc)" -L e2e)
