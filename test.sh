#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the format
# check, the Release build and its tests (end-to-end ones included), a short
# fuzzing run, then the suite under AddressSanitizer+UBSan, the threaded tests
# under ThreadSanitizer and the widget and real-process tests under valgrind.
# Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")"
begin=$SECONDS
trap 'echo "== test.sh: $((SECONDS - begin)) s" >&2' EXIT
bash scripts/setup.sh test
bash scripts/check-format.sh

stage=$SECONDS
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARVEX_TESTS=ON >/dev/null
cmake --build build
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure -j"$(nproc)" -LE e2e "$@")
echo "== release build and tests: $((SECONDS - stage)) s" >&2
bash scripts/e2e.sh build

# A short fuzzing run of the package loader and the matcher (about 30 s each).
stage=$SECONDS
bash fuzz/run.sh 30
echo "== fuzzing: $((SECONDS - stage)) s" >&2

bash scripts/ci-asan.sh
bash scripts/ci-tsan.sh
bash scripts/ci-valgrind.sh
