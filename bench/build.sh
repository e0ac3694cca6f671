# Sourced by the bench scripts: bench_build TARGET... builds those targets of
# a Release tree without the window or the tests in build-bench/, and sets
# BUILD to that folder.
bench_build() {
  BUILD="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build-bench"
  cmake -S "$(dirname "$BUILD")" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DQUARVEX_GUI=OFF -DQUARVEX_TESTS=OFF >/dev/null
  ninja -C "$BUILD" -j2 "$@" >/dev/null
}
