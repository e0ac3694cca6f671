#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ and runs the whole test suite there. Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
trap 'echo "== asan+ubsan stage: $((SECONDS - start)) s" >&2' EXIT

# -O1 keeps the suite quick under the sanitizers; the stacks stay readable.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARVEX_SANITIZE=address,undefined \
  -DCMAKE_C_FLAGS="-O1 -fno-sanitize-recover=undefined" \
  -DCMAKE_CXX_FLAGS="-O1 -fno-sanitize-recover=undefined" >/dev/null
cmake --build build-asan

export QT_QPA_PLATFORM=offscreen
# Leaks are reported too; the suite needs no suppressions.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
(cd build-asan && ctest --output-on-failure -j"$(nproc)" "$@")
