#!/usr/bin/env python3
"""Train the text model (defs/text-model.bin) from source files on disk.

Usage:
    train.py --dump-features FILE
    train.py ROOT... [--out defs/text-model.bin] [--per-class 400] [--features 12000]
             [--holdout 0.2] [--report]

ROOT folders hold unpacked Debian packages (see fetch.sh and packages.txt).
Each file is put in a class by its name (CLASS_RULES below); .gz files are
read unpacked. The tokenizer mirrors engine/text/Tokenizer.h exactly.

The model is multinomial naive Bayes over unigram and bigram token features.
With --holdout, a part of the files is kept out of training and the accuracy
on it is printed, per class, before the final model is trained on all files.
"""
import argparse
import collections
import gzip
import math
import os
import random
import re
import struct
import sys
import zlib

MAX_BYTES = 24 * 1024  # engine/text/TokenModel.cpp scores at most this much
MAX_WORD = 24
PAIRS = {"::", "->", "=>", ":=", "<-", "<<", ">>", "==", "!=", "&&", "||", "++", "--", "+=",
         "-=", "//", "/*", "*/", "#[", "#!", "${", "$(", "@{", "%{", ";;", "#'", "<?", "?>",
         "</", "/>", "<%", "%>", "|>", "..", "**", "$_", "@_", "%%", "!!", "#{", "<=", ">=",
         "~=", "(*"}
PAIRS_B = {p.encode() for p in PAIRS}
M32 = 0xFFFFFFFF


def fnv(data, h=2166136261):
    for b in data:
        h = ((h ^ b) * 16777619) & M32
    return h


def pair_hash(a, b):
    return ((a * 0x9E3779B1) & M32) ^ ((b + 0x7F4A7C15) & M32)


HASH_CARET = fnv(b"^")
HASH_TABMARK = fnv(b"^\t")


def is_word_start(c):
    return 97 <= c <= 122 or 65 <= c <= 90 or c == 95


def is_word_char(c):
    return is_word_start(c) or 48 <= c <= 57


def features(text):
    """Yields feature hashes exactly as forEachFeature in Tokenizer.h."""
    out = []
    prev = None
    line_start = True
    i, n = 0, len(text)

    def emit(h):
        nonlocal prev
        out.append(h)
        if prev is not None:
            out.append(pair_hash(prev, h))
        prev = h

    while i < n:
        c = text[i]
        if c == 10:
            line_start = True
            i += 1
            continue
        if c in (32, 9, 13, 12, 11):
            if line_start and c == 9 and (i == 0 or text[i - 1] == 10):
                out.append(HASH_TABMARK)
            i += 1
            continue
        if c >= 0x80 or c < 0x20:
            i += 1
            continue
        if is_word_start(c):
            j = i + 1
            while j < n and is_word_char(text[j]):
                j += 1
            w = text[i:i + min(j - i, MAX_WORD)]
            if line_start:
                out.append(fnv(w, HASH_CARET))
            emit(fnv(w))
            line_start = False
            i = j
            continue
        if 48 <= c <= 57:
            j = i + 1
            while j < n and (is_word_char(text[j]) or text[j] == 46):
                j += 1
            line_start = False
            i = j
            continue
        ln = 2 if i + 1 < n and text[i:i + 2] in PAIRS_B else 1
        if line_start:
            out.append(fnv(b"^" + text[i:i + 1]))
        emit(fnv(text[i:i + ln]))
        line_start = False
        i += ln
    return out


# (class, regular expression on the path below ROOT). First match wins.
CLASS_RULES = [
    ("c-header", r"\.h$"),
    ("c", r"\.c$"),
    ("cpp", r"\.(cpp|cc|cxx|hpp)$"),
    ("java", r"\.java$"),
    ("typescript", r"\.ts$"),
    ("javascript", r"\.(js|mjs)$"),
    ("python", r"\.py$"),
    ("perl", r"\.(pl|pm)$"),
    ("ruby", r"\.rb$"),
    ("go", r"\.go$"),
    ("rust", r"\.rs$"),
    ("php", r"\.php$"),
    ("lua", r"\.lua$"),
    ("tcl", r"\.tcl$"),
    ("elisp", r"\.el(\.gz)?$"),
    ("lisp", r"\.(lisp|lsp|asd)$"),
    ("scheme", r"\.(scm|ss|sls)$"),
    ("erlang", r"\.(erl|hrl)$"),
    ("r", r"\.[Rr]$"),
    ("shell", r"(\.sh|/bash-completion/completions/[^/.]+)$"),
    ("awk", r"\.awk$"),
    ("asm", r"\.[Ss]$"),
    ("sql", r"\.sql$"),
    ("css", r"\.css$"),
    ("scss", r"\.(scss|less)$"),
    ("tex", r"\.(tex|sty|cls|ltx|dtx)$"),
    ("markdown", r"\.md(\.gz)?$"),
    ("rst", r"\.rst(\.gz)?$"),
    ("text", r"(\.txt|/copyright|/README|/NEWS|/AUTHORS)$"),
]
EXCLUDE = re.compile(r"(\.min\.(js|css)$|/test(s|data)?/.*\.(txt|md)$)")


def read_text(path):
    try:
        if path.endswith(".gz"):
            with gzip.open(path, "rb") as f:
                data = f.read(MAX_BYTES)
        else:
            with open(path, "rb") as f:
                data = f.read(MAX_BYTES)
    except (OSError, EOFError, zlib.error):
        return None
    if b"\0" in data or len(data) < 200:
        return None
    return data


SHEBANG_CLASSES = {"sh": "shell", "bash": "shell", "dash": "shell", "python": "python",
                   "perl": "perl", "ruby": "ruby", "awk": "awk", "gawk": "awk", "tclsh": "tcl",
                   "wish": "tcl", "lua": "lua", "node": "javascript", "Rscript": "r"}


def shebang_class(path):
    """The class of an extension-less script from its #! line."""
    try:
        with open(path, "rb") as f:
            first = f.readline(200)
    except OSError:
        return None
    if not first.startswith(b"#!"):
        return None
    words = first[2:].decode("latin-1").split()
    if not words:
        return None
    prog = words[0].rsplit("/", 1)[-1]
    if prog == "env" and len(words) > 1:
        prog = words[1]
    return SHEBANG_CLASSES.get(prog.rstrip("0123456789.").rstrip("-"))


def collect(roots):
    """Paths per class, then per package (the first folder below a root), so
    sampling can spread over packages."""
    rules = [(c, re.compile(r)) for c, r in CLASS_RULES]
    files = collections.defaultdict(lambda: collections.defaultdict(list))
    for root in roots:
        for dirpath, _, names in os.walk(root):
            rel = os.path.relpath(dirpath, root)
            package = rel.split(os.sep)[0]
            for name in names:
                p = os.path.join(dirpath, name)
                if os.path.islink(p) or EXCLUDE.search(p):
                    continue
                for cls, rx in rules:
                    if rx.search(p):
                        files[cls][package].append(p)
                        break
                else:
                    if "." not in name and "/bin/" in p:
                        cls = shebang_class(p)
                        if cls:
                            files[cls][package].append(p)
    return files


def spread(by_package, rnd):
    """All paths of a class, interleaved across its packages."""
    lists = []
    for package in sorted(by_package):
        paths = sorted(by_package[package])
        rnd.shuffle(paths)
        lists.append(paths)
    out = []
    while lists:
        lists = [l for l in lists if l]
        for l in lists:
            out.append(l.pop())
    return out


def train(samples, classes, n_features):
    counts = {c: collections.Counter() for c in classes}
    docs = collections.Counter()
    for cls, feats in samples:
        # each file counts a feature at most 8 times, so one long file of
        # tables cannot swamp its class
        cnt = collections.Counter(feats)
        counts[cls].update({h: min(v, 8) for h, v in cnt.items()})
        docs[cls] += 1
    # keep the features seen most widely across classes, weighted towards
    # those that tell classes apart
    total = collections.Counter()
    for c in classes:
        n = sum(counts[c].values()) or 1
        for h, v in counts[c].items():
            total[h] = max(total[h], v / n)
    vocab = sorted(h for h, _ in total.most_common(n_features))
    table = []
    for c in classes:
        cnt = counts[c]
        n = sum(cnt[h] for h in vocab)
        denom = n + 0.5 * len(vocab)
        table.append([(cnt[h] + 0.5) / denom for h in vocab])
    return vocab, table, docs


def cost_sums(vocab_index, table, n_classes, feats):
    """Summed feature costs per class and the number of known features."""
    sums = [0] * n_classes
    known = 0
    for h in feats:
        k = vocab_index.get(h)
        if k is None:
            continue
        known += 1
        row = table[k]
        for c in range(n_classes):
            sums[c] += row[c]
    return sums, known


def probabilities(sums, known, temperature):
    """As TokenModel::score: softmax over the mean cost per feature."""
    logits = [-temperature * (x / 10.0) / known for x in sums]
    m = max(logits)
    z = sum(math.exp(x - m) for x in logits)
    return [math.exp(x - m) / z for x in logits]


def quantize(table):
    return [[min(255, int(round(-math.log(p) * 10))) for p in row] for row in table]


def write_model(path, classes, vocab, qtable, temperature):
    out = bytearray(b"QTXM")
    out += struct.pack("<HHIHH", 1, len(classes), len(vocab), int(round(temperature * 100)), 0)
    for c in classes:
        name = c.encode()
        out += struct.pack("<B", len(name)) + name + struct.pack("<hB", 0, 255)
    for h in vocab:
        out += struct.pack("<I", h)
    for k in range(len(vocab)):
        out += bytes(qtable[c][k] for c in range(len(classes)))
    out += struct.pack("<I", zlib.crc32(bytes(out)) & M32)
    with open(path, "wb") as f:
        f.write(out)
    return len(out)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--dump-features":
        # one feature hash a line, for checking against the engine's tokenizer
        with open(sys.argv[2], "rb") as f:
            data = f.read(MAX_BYTES)
        sys.stdout.write("".join("%d\n" % h for h in features(data)))
        return
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[1])
    ap.add_argument("roots", nargs="+")
    ap.add_argument("--out", default="defs/text-model.bin")
    ap.add_argument("--per-class", type=int, default=400)
    ap.add_argument("--features", type=int, default=12000)
    ap.add_argument("--temperature", type=float, default=10.0)
    ap.add_argument("--holdout", type=float, default=0.2)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()

    rnd = random.Random(a.seed)
    files = collect(a.roots)
    classes = [c for c, _ in CLASS_RULES if files.get(c)]
    samples = []
    for c in classes:
        paths = spread(files[c], rnd)
        got = 0
        for p in paths:
            if got >= a.per_class:
                break
            data = read_text(p)
            if data is None:
                continue
            samples.append((c, features(data)))
            got += 1
        print("%-12s %5d files (of %d)" % (c, got, len(paths)), file=sys.stderr)
    rnd.shuffle(samples)

    if a.holdout > 0:
        cut = int(len(samples) * a.holdout)
        test, learn = samples[:cut], samples[cut:]
        vocab, table, _ = train(learn, classes, a.features)
        q = quantize(table)
        rows = [[q[c][k] for c in range(len(classes))] for k in range(len(vocab))]
        index = {h: k for k, h in enumerate(vocab)}
        scored = [(cls, cost_sums(index, rows, len(classes), feats)) for cls, feats in test]
        scored = [(cls, s, n) for cls, (s, n) in scored if n >= 8]
        right = collections.Counter()
        seen = collections.Counter()
        confused = collections.Counter()
        for cls, sums, known in scored:
            best = min(range(len(classes)), key=lambda k: sums[k])
            seen[cls] += 1
            if classes[best] == cls:
                right[cls] += 1
            else:
                confused[(cls, classes[best])] += 1
        print("holdout: %d files, accuracy %.1f%%" %
              (len(scored), 100.0 * sum(right.values()) / len(scored)), file=sys.stderr)
        for c in classes:
            print("  %-12s %3d/%3d" % (c, right[c], seen[c]), file=sys.stderr)
        for (x, y), k in confused.most_common(15):
            print("  %s -> %s: %d" % (x, y, k), file=sys.stderr)
        # How sure the model is at each temperature: of the answers with
        # p >= 0.55 (the classifier's threshold), how many are right.
        for t in (5, 10, 20, 30, 40, 60, 80):
            answered = wrong = 0
            for cls, sums, known in scored:
                pr = probabilities(sums, known, t)
                best = max(range(len(classes)), key=lambda k: pr[k])
                if pr[best] >= 0.55:
                    answered += 1
                    wrong += classes[best] != cls
            print("  temperature %3d: answers %5.1f%%, wrong %4.1f%% of them" %
                  (t, 100.0 * answered / len(scored), 100.0 * wrong / max(answered, 1)),
                  file=sys.stderr)

    vocab, table, _ = train(samples, classes, a.features)
    size = write_model(a.out, classes, vocab, quantize(table), a.temperature)
    print("wrote %s: %d classes, %d features, %d bytes" % (a.out, len(classes), len(vocab), size),
          file=sys.stderr)


if __name__ == "__main__":
    main()
