#!/usr/bin/env bash
# Files per second of `python3 -m quarvex.scan` with two local worker
# processes against `quarvex-id -j 2 --json -r` on the same tree, as a ratio.
# The tree is the corpus hard-linked COPIES times (default 40), so it costs no
# disk space. Each way runs RUNS times (default 3), taking turns, after one
# warm-up pass; the table shows the median. Two scan figures: with the local
# cluster started by the scan itself, and against a scheduler and two workers
# that are already running (what a long-lived cluster pays per scan). A scan
# of one file on the running cluster gives the fixed cost of a scan (starting
# Python, importing dask, connecting), and the last row leaves it out.
# Raw timings go to bench/out/python-scan.*.
# Usage: bench/python-scan.sh [CORPUS_DIR]   (default /work/shared/corpus)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
CORPUS="$(cd "${1:-/work/shared/corpus}" && pwd)"
OUT="$ROOT/bench/out"
PY=/usr/bin/python3
COPIES="${COPIES:-40}"
RUNS="${RUNS:-3}"
mkdir -p "$OUT"

. "$ROOT/bench/build.sh"
bench_build quarvex-id defs quarvex_python
export PYTHONPATH="$BUILD/python"

TREE="$(mktemp -d "$OUT/python-scan-tree.XXXXXX")"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$TREE"
}
trap cleanup EXIT
for i in $(seq "$COPIES"); do
  cp -al "$CORPUS" "$TREE/copy$i" 2>/dev/null || cp -as "$CORPUS" "$TREE/copy$i"
done

# A running cluster: a scheduler on a free local port and two worker processes.
PORT=$("$PY" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
ADDRESS="tcp://127.0.0.1:$PORT"
"$PY" -m distributed.cli.dask_scheduler --host 127.0.0.1 --port "$PORT" --no-dashboard >/dev/null 2>&1 &
PIDS+=($!)
"$PY" -m distributed.cli.dask_worker "$ADDRESS" --nworkers 2 --nthreads 1 --no-dashboard >/dev/null 2>&1 &
PIDS+=($!)
"$PY" - "$ADDRESS" <<'PY'
import sys, warnings
warnings.simplefilter("ignore")
from distributed import Client
with Client(sys.argv[1], timeout=120) as c:
    c.wait_for_workers(2, timeout=120)
PY

ID=("$BUILD/bin/quarvex-id" --no-user-defs -j 2 --json -r "$TREE")
LOCAL=("$PY" -m quarvex.scan --no-user-defs --workers 2 "$TREE")
REMOTE=("$PY" -m quarvex.scan --no-user-defs --scheduler "$ADDRESS" "$TREE")
ONE=("$PY" -m quarvex.scan --no-user-defs --scheduler "$ADDRESS" "$CORPUS/manifest.tsv")

# The warm-up pass also checks that the three print the same lines.
"${ID[@]}" | sort > "$OUT/python-scan.id.txt"
"${LOCAL[@]}" 2>/dev/null | sort > "$OUT/python-scan.local.txt"
"${REMOTE[@]}" 2>/dev/null | sort > "$OUT/python-scan.remote.txt"
cmp -s "$OUT/python-scan.id.txt" "$OUT/python-scan.local.txt" || { echo "local scan differs from quarvex-id" >&2; exit 1; }
cmp -s "$OUT/python-scan.id.txt" "$OUT/python-scan.remote.txt" || { echo "scheduler scan differs from quarvex-id" >&2; exit 1; }
N=$(wc -l < "$OUT/python-scan.id.txt")

seconds() { # prints the wall time of a command in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
: > "$OUT/python-scan.timing"
for _ in $(seq "$RUNS"); do
  echo "id $(seconds "${ID[@]}")" >> "$OUT/python-scan.timing"
  echo "local $(seconds "${LOCAL[@]}")" >> "$OUT/python-scan.timing"
  echo "remote $(seconds "${REMOTE[@]}")" >> "$OUT/python-scan.timing"
  echo "one $(seconds "${ONE[@]}")" >> "$OUT/python-scan.timing"
done

"$PY" - "$OUT/python-scan.timing" "$N" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    way, s = line.split()
    runs.setdefault(way, []).append(float(s))
n = int(sys.argv[2])
med = {way: statistics.median(v) for way, v in runs.items()}
fps = {way: n / s for way, s in med.items()}
rows = [
    ("quarvex-id -j 2 --json -r", "id"),
    ("quarvex.scan --workers 2 (starts its cluster)", "local"),
    ("quarvex.scan --scheduler (2 running workers)", "remote"),
]
load = open("/proc/loadavg").read().split()[:3]
print(f"{n} files, median of {len(runs['id'])} runs each; load average at the end {' '.join(load)}")
print(f"| {'way':47} | seconds | files/s | ratio to quarvex-id |")
print(f"|{'-' * 49}|---------|---------|---------------------|")
for label, way in rows:
    print(f"| {label:47} | {med[way]:7.2f} | {fps[way]:7.0f} | {fps[way] / fps['id']:19.2f} |")
steady = n / max(med["remote"] - med["one"], 1e-9)
print(f"| {'  the same without the fixed cost of a scan':47} | {med['remote'] - med['one']:7.2f} "
      f"| {steady:7.0f} | {steady / fps['id']:19.2f} |")
print(f"fixed cost of a scan (one file, running cluster): {med['one']:.2f} s")
PY
