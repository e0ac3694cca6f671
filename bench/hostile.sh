#!/usr/bin/env bash
# Crafted 64 KiB inputs against quarvex-id and file(1): what each costs (CPU
# time per file, peak memory), as a ratio to the median corpus file.
#
# Usage: bench/hostile.sh [QUARVEX_ID [DEFS_QPK]]
#   Without arguments quarvex-id is built in build-bench/. Give another
#   build's quarvex-id (and its package) to measure it on the same inputs, e.g.
#   an older commit's, for a before/after comparison.
# Environment:
#   CORPUS       the labelled corpus (default /work/shared/corpus)
#   SAMPLE       corpus files sampled for the median (default 41)
#   TOP          how many of the slowest repeated-signature and fuzzer inputs
#                join the fixed crafted set (default 6)
#   FUZZ_CORPUS  fuzz_matcher's corpus, its inputs repeated to 64 KiB join the
#                search (default build-fuzz/corpus/fuzz_matcher)
#   LABEL        name of the result table in bench/out/ (default hostile)
#
# The inputs are made by bench/hostile_inputs.py into bench/out/hostile/. The
# slowest repeated signatures and fuzzer inputs are chosen once, with this
# tree's engine, and kept in bench/out/hostile/chosen/, so later runs (with
# another quarvex-id) measure the same files; remove that folder to choose
# again.
#
# Cost per file: a batch of the same file listed R times against a batch of
# it listed once, in CPU time of the process (user + system) so that other
# work on the machine does not count; R grows until the batch takes about
# 0.15 s more than the single one; the least of three tries. Peak memory: the resident peak of the
# single-file batch, from /usr/bin/time.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
CORPUS="$(cd "${CORPUS:-/work/shared/corpus}" && pwd)"
OUT="$ROOT/bench/out"
INPUTS="$OUT/hostile"
mkdir -p "$OUT"

. "$ROOT/bench/build.sh"
bench_build quarvex-id quarvex-bench defs
QID="${1:-$BUILD/bin/quarvex-id}"
DEFS="${2:-$(dirname "$QID")/defs.qpk}"

python3 "$ROOT/bench/hostile_inputs.py" "$INPUTS" "$ROOT/defs/src"

if [ ! -d "$INPUTS/chosen" ]; then
  # The fuzzer's inputs are short: each is repeated to 64 KiB, like the
  # signatures, before it is timed.
  FUZZ="${FUZZ_CORPUS:-$ROOT/build-fuzz/corpus/fuzz_matcher}"
  rm -rf "$INPUTS/fuzz" "$INPUTS/chosen.tmp"
  mkdir -p "$INPUTS/fuzz" "$INPUTS/chosen.tmp"
  if [ -d "$FUZZ" ]; then
    python3 - "$FUZZ" "$INPUTS/fuzz" <<'PY'
import os, sys
src, dst = sys.argv[1], sys.argv[2]
for name in sorted(os.listdir(src)):
    data = open(os.path.join(src, name), "rb").read()
    if len(data) >= 4:
        open(os.path.join(dst, name[:16]), "wb").write((data * (65536 // len(data) + 1))[:65536])
PY
  fi
  find "$INPUTS/signatures" "$INPUTS/fuzz" -type f > "$INPUTS/search.txt"
  "$BUILD/tools-bin/quarvex-bench" --each "$BUILD/bin/defs.qpk" < "$INPUTS/search.txt" |
    sort -rn > "$INPUTS/search-times.txt"
  for kind in signatures fuzz; do
    grep "/$kind/" "$INPUTS/search-times.txt" > "$INPUTS/$kind-times.txt" || true
    head -n "${TOP:-6}" "$INPUTS/$kind-times.txt" | while read -r _ path; do
      cp "$path" "$INPUTS/chosen.tmp/$kind-$(basename "$path")"
    done
  done
  mv "$INPUTS/chosen.tmp" "$INPUTS/chosen"
fi

find "$CORPUS" -type f ! -name manifest.tsv ! -path '*/peers/*' | sort > "$INPUTS/corpus.txt"

python3 - "$QID" "$DEFS" "$INPUTS" "${SAMPLE:-41}" "$OUT/${LABEL:-hostile}.tsv" <<'PY'
import os, subprocess, sys, tempfile

qid, defs, inputs, sample, table = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
tools = {
    "quarvex-id": [qid, "-j", "1", "--defs", defs, "-"],
    "file": ["file", "-f", "-"],
}

def run(cmd, listing):
    """CPU seconds (user and system) and resident peak of one batch over the
    listed paths."""
    with tempfile.TemporaryFile() as f:
        f.write(listing.encode())
        f.seek(0)
        p = subprocess.Popen(cmd, stdin=f, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, _, ru = os.wait4(p.pid, 0)
    return ru.ru_utime + ru.ru_stime, ru.ru_maxrss

def peak(cmd, listing):
    """Peak resident KiB of one batch, as /usr/bin/time sees it (a child of
    this script would start from the script's own size)."""
    with tempfile.NamedTemporaryFile("r") as out:
        run(["/usr/bin/time", "-f", "%M", "-o", out.name] + cmd, listing)
        return int(out.read().split()[-1])

def cost(tool, path):
    """Microseconds of CPU per file and peak KiB for one file."""
    cmd = tools[tool]
    one = (min(run(cmd, path + "\n")[0] for _ in range(3)), peak(cmd, path + "\n"))
    reps, best = 16, None
    while True:
        t = run(cmd, (path + "\n") * reps)[0]
        if t - one[0] > 0.15 or reps >= 20000:
            break
        reps *= 4
    for _ in range(3):
        t = run(cmd, (path + "\n") * reps)[0]
        per = max(t - one[0], 0.0) / (reps - 1) * 1e6
        best = per if best is None else min(best, per)
    return best, one[1]

def median(v):
    v = sorted(v)
    return v[len(v) // 2]

corpus = [l.strip() for l in open(os.path.join(inputs, "corpus.txt")) if l.strip()]
step = max(1, len(corpus) // sample)
picked = corpus[::step][:sample]
base = {}
for tool in tools:
    costs = [cost(tool, p) for p in picked]
    base[tool] = (median(c[0] for c in costs), median(c[1] for c in costs))

names = []
for sub in ("crafted", "chosen"):
    d = os.path.join(inputs, sub)
    names += [(f"{sub}/{n}", os.path.join(d, n)) for n in sorted(os.listdir(d))]
rows = []
for name, path in names:
    r = [name]
    for tool in tools:
        us, kb = cost(tool, path)
        r += [us, us / base[tool][0], kb, kb / base[tool][1]]
    rows.append(r)

hdr = ["input", "qid_us", "qid_x_median", "qid_peak_kib", "qid_peak_x",
       "file_us", "file_x_median", "file_peak_kib", "file_peak_x"]
with open(table, "w") as f:
    f.write("\t".join(hdr) + "\n")
    f.write("\t".join(["median-corpus-file", f"{base['quarvex-id'][0]:.1f}", "1", str(base['quarvex-id'][1]), "1",
                       f"{base['file'][0]:.1f}", "1", str(base['file'][1]), "1"]) + "\n")
    for r in rows:
        f.write("\t".join([r[0]] + [f"{x:.2f}" if isinstance(x, float) else str(x) for x in r[1:]]) + "\n")

print(f"quarvex-id: {qid}")
print(f"median of {len(picked)} corpus files: quarvex-id {base['quarvex-id'][0]:.0f} us, "
      f"{base['quarvex-id'][1] / 1024:.1f} MiB; file {base['file'][0]:.0f} us, {base['file'][1] / 1024:.1f} MiB")
w = max(len(r[0]) for r in rows)
print(f"{'input':{w}}  {'quarvex-id us':>13} {'x med':>7} {'MiB':>6} {'x med':>6}  "
      f"{'file us':>8} {'x med':>7} {'MiB':>6} {'x med':>6}  {'qid/file':>8}")
for r in rows:
    print(f"{r[0]:{w}}  {r[1]:13.0f} {r[2]:7.1f} {r[3] / 1024:6.1f} {r[4]:6.2f}  "
          f"{r[5]:8.0f} {r[6]:7.1f} {r[7] / 1024:6.1f} {r[8]:6.2f}  {r[1] / max(r[5], 1e-9):8.2f}")
print(f"table: {table}")
PY
