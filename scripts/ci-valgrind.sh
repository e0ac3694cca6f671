#!/usr/bin/env bash
# Runs the widget and real-process tests of the Release build (build/) once
# under valgrind's memcheck: the test programs settings_tests, digest_job_tests
# and app_tests themselves, and the end-to-end cases with every start of the
# real program under memcheck. Any memcheck error fails the run.
# Needs a configured and built build/ (test.sh does that first).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
trap 'echo "== valgrind stage: $((SECONDS - start)) s" >&2' EXIT

logs="$PWD/build/valgrind"
rm -rf "$logs" && mkdir -p "$logs"
memcheck=(valgrind --tool=memcheck --error-exitcode=1 --num-callers=40
  --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite
  --suppressions="$PWD/tests/sanitizers/valgrind.supp" --gen-suppressions=all)

# Qt's regular expressions run JIT-compiled code that memcheck cannot follow;
# the interpreter gives the same answers. No GL: the windows need none.
export QT_ENABLE_REGEXP_JIT=0 QT_XCB_GL_INTEGRATION=none QT_QPA_PLATFORM=offscreen

status=0
# The test programs. The program copies that app_tests starts run natively
# here, since its hand-off tests wait on them with fixed limits; the
# end-to-end cases below run the real program under memcheck instead.
run_one() {
  local name=$1 t0=$SECONDS
  if "${memcheck[@]}" --log-file="$logs/$name.%p.log" "build/tests-bin/$name" \
      >"$logs/$name.out" 2>&1; then
    echo "valgrind: $name passed in $((SECONDS - t0)) s" >&2
  else
    echo "valgrind: $name FAILED in $((SECONDS - t0)) s" >&2
    tail -30 "$logs/$name.out" >&2
    return 1
  fi
}
# Two at a time: memcheck runs each program on one core.
pids=()
for name in settings_tests digest_job_tests; do
  run_one "$name" & pids+=($!)
done
run_one app_tests || status=1
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

# The end-to-end cases: every start of the real program under memcheck. A
# start that is killed never prints its summary, so every log is read below.
t0=$SECONDS
export QUARVEX_E2E_WRAPPER="${memcheck[*]} --log-file=$logs/quarvex.%p.log"
if ! (cd build && ctest --output-on-failure -j2 -R '^E2E\.'); then
  status=1
fi
echo "valgrind: end-to-end cases took $((SECONDS - t0)) s" >&2

# Errors anywhere, including processes that were killed before their summary.
for log in "$logs"/*.log; do
  if grep -qE '== (Invalid|Conditional jump|Use of uninitialised|Syscall param|Mismatched|Source and destination overlap|Argument .* of function|[0-9,]+ bytes in [0-9,]+ blocks are definitely lost|Process terminating with default action of signal (4|6|7|8|11))' "$log"; then
    echo "valgrind: errors in $log:" >&2
    sed -n '1,200p' "$log" >&2
    status=1
  fi
done
exit $status
