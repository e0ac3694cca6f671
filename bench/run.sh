#!/usr/bin/env bash
# One benchmark run over the corpus file list: quarvex-id against
# `file --mime-type` (files/second and ratio, top-1 accuracy of both), the
# engine's median time per file, package load time and peak memory.
# Raw outputs go to bench/out/.
# Usage: bench/run.sh [CORPUS_DIR]   (default /work/shared/corpus)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
CORPUS="$(cd "${1:-/work/shared/corpus}" && pwd)"
OUT="$ROOT/bench/out"
mkdir -p "$OUT"

. "$ROOT/bench/build.sh"
bench_build quarvex-id quarvex-bench defs
BIN="$BUILD/bin"

tail -n +2 "$CORPUS/manifest.tsv" | cut -f1 > "$OUT/files.txt"
N=$(wc -l < "$OUT/files.txt")

# Each tool over the whole list as one batch process, taking turns, RUNS
# times (page cache warm from a first pass); a single run lasts well under a
# second, so the median of the runs is what the table shows.
RUNS="${RUNS:-7}"
sh "$CORPUS/peers/ours.sh" "$BIN/quarvex-id" "$CORPUS" "$OUT/ours.tsv" 2>/dev/null || true
: > "$OUT/ours.timing"
: > "$OUT/file-mime.timing"
for _ in $(seq "$RUNS"); do
  sh "$CORPUS/peers/ours.sh" "$BIN/quarvex-id" "$CORPUS" "$OUT/ours.tsv" 2>> "$OUT/ours.timing" || true
  python3 "$CORPUS/peers/run_peer.py" file-mime "$CORPUS" "$OUT/file-mime.tsv" 2>> "$OUT/file-mime.timing"
done

# Peak memory of quarvex-id over the whole list.
(cd "$CORPUS" && /usr/bin/time -v "$BIN/quarvex-id" --json -f - < "$OUT/files.txt" > "$OUT/ours.json" 2> "$OUT/ours.time-v") || true
(cd "$CORPUS" && "$BUILD/tools-bin/quarvex-bench" "$BIN/defs.qpk" < "$OUT/files.txt" > "$OUT/engine-bench.txt")

python3 "$CORPUS/score.py" "$CORPUS/manifest.tsv" "$OUT/ours.tsv" --json > "$OUT/ours.score.json"
python3 "$CORPUS/score.py" "$CORPUS/manifest.tsv" "$OUT/file-mime.tsv" --json > "$OUT/file-mime.score.json"

python3 - "$OUT" "$N" <<'PY'
import json, re, sys
out, n = sys.argv[1], int(sys.argv[2])
def timing(name):
    """The run with the median files/second of those recorded."""
    runs = [json.loads(l) for l in open(f"{out}/{name}.timing") if l.strip().startswith("{")]
    runs = sorted((r for r in runs if r.get("files_per_s")), key=lambda r: r["files_per_s"])
    return runs[len(runs) // 2] if runs else {}
ours, peer = timing("ours"), timing("file-mime")
eb = dict(l.split() for l in open(f"{out}/engine-bench.txt") if l.strip())
rss = re.search(r"Maximum resident set size \(kbytes\): (\d+)", open(f"{out}/ours.time-v").read())
def score(name):
    t = json.load(open(f"{out}/{name}.score.json"))["totals"]["ALL"]
    return 100.0 * t["top1_strict"] / t["files"], 100.0 * t["top1_lenient"] / t["files"]
so, sp = score("ours"), score("file-mime")
fo, fp = ours.get("files_per_s") or 0, peer.get("files_per_s") or 0
rows = [
    ("files in list", n, n),
    (f"files/second (median of {len([l for l in open(out + '/ours.timing') if l.startswith('{')])} runs)", f"{fo:.0f}", f"{fp:.0f}"),
    ("speed ratio (ours / file)", f"{fo / fp:.2f}x" if fp else "-", "1.00x"),
    ("strict top-1", f"{so[0]:.1f}%", f"{sp[0]:.1f}%"),
    ("lenient top-1", f"{so[1]:.1f}%", f"{sp[1]:.1f}%"),
    ("engine median per file", f"{float(eb['per_file_ms_median']) * 1000:.0f} us", "-"),
    ("package load (median of 30)", f"{float(eb['load_ms_median']):.2f} ms ({eb['definitions']} defs)", "-"),
    ("first identify (builds index)", f"{float(eb['first_identify_ms_median']):.2f} ms", "-"),
    ("peak memory (quarvex-id, whole list)", f"{int(rss.group(1)) / 1024:.1f} MB" if rss else "-", "-"),
]
w = max(len(r[0]) for r in rows)
print(f"{'':{w}}  {'quarvex-id':>28}  {'file --mime-type':>18}")
for name, a, b in rows:
    print(f"{name:{w}}  {str(a):>28}  {str(b):>18}")
print("targets: >= 5x the files/second of file, load < 10 ms, peak memory < 50 MB")
PY
