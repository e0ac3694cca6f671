#!/usr/bin/env bash
# Builds the threaded parts with ThreadSanitizer in build-tsan/ and runs their
# tests: the digest core and job, the single-instance channel and hand-off
# between real processes, the analysis job, quarvex-id's batches over several
# threads, the engine shared by threads, and the end-to-end cases. Any race
# report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
trap 'echo "== tsan stage: $((SECONDS - start)) s" >&2' EXIT

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARVEX_SANITIZE=thread \
  -DCMAKE_C_FLAGS="-O1" -DCMAKE_CXX_FLAGS="-O1" >/dev/null
ninja -C build-tsan digest_core_tests digest_job_tests app_tests tools_tests engine_tests \
  quarvex quarvex-id quarvex-defs defs

# Qt is not built with the sanitizer: its locks and queues are futexes the
# sanitizer cannot see, so memory that Qt allocates or frees on one thread and
# hands to another looks raced. Accesses from Qt's own code are therefore not
# judged (ignore_noninstrumented_modules); ours are. The suppressions file
# names the one hand-off that still needs it. A report makes the process end
# with 66 once it is done.
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="suppressions=$PWD/tests/digest/tsan.supp halt_on_error=0 exitcode=66 ignore_noninstrumented_modules=1 second_deadlock_stack=1"
threaded='^(Md5Core|FileMD5Digest|DigestJobTest|InstanceChannelTest|HandOffTest|AnalyzeTest|QuarvexId|CoreDefinitions\.Concurrent|E2E)\.'
(cd build-tsan && ctest --output-on-failure -j"$(nproc)" -R "$threaded" "$@")
