#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz/ and runs each for SECONDS
# (default 30). Exits non-zero when a target finds a crash or fails to build.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-30}"
SAN="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUARVEX_FUZZ=ON -DQUARVEX_GUI=OFF -DQUARVEX_TESTS=OFF \
  -DCMAKE_C_FLAGS="$SAN" -DCMAKE_CXX_FLAGS="$SAN" >/dev/null
ninja -C build-fuzz -j2 fuzz_package fuzz_matcher quarvex-defs
# The real package, when the sources build; fuzz_matcher compiles them itself otherwise.
ninja -C build-fuzz -j2 defs >/dev/null 2>&1 || echo "run.sh: defs.qpk not built; fuzz_matcher reads the sources" >&2

# Seed the package fuzzer with a small real package.
seed=build-fuzz/corpus/fuzz_package
mkdir -p "$seed" build-fuzz/seed-src
cp defs/src/core-image.qdef build-fuzz/seed-src/
build-fuzz/bin/quarvex-defs build --src build-fuzz/seed-src --out "$seed/core-image.qpk" >/dev/null

status=0
for target in fuzz_package fuzz_matcher; do
  corpus="build-fuzz/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target for ${SECONDS_EACH}s" >&2
  if ! build-fuzz/fuzz-bin/$target "$corpus" -max_total_time="$SECONDS_EACH" -max_len=70000 \
       -print_final_stats=1 -artifact_prefix="build-fuzz/$target-" 2> "build-fuzz/$target.log"; then
    status=1
    tail -40 "build-fuzz/$target.log" >&2
  fi
  grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "build-fuzz/$target.log" >&2 || true
done
exit $status
