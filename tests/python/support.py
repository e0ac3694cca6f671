"""What the Python tests share: where the tools and the corpus are, and
quarvex-id's answers to compare with."""

import json
import os
import subprocess
import unittest

QUARVEX_ID = os.environ.get("QUARVEX_ID", "")
BIN = os.path.dirname(QUARVEX_ID)
QUARVEX_DEFS = os.path.join(BIN, "quarvex-defs")
PACKAGE = os.path.join(BIN, "defs.qpk")
CORPUS = os.environ.get("QUARVEX_CORPUS", "")


def need_tools():
    if not os.path.isfile(QUARVEX_ID):
        raise unittest.SkipTest("QUARVEX_ID does not name the built quarvex-id")


def need_corpus():
    if not os.path.isdir(CORPUS):
        raise unittest.SkipTest(f"no corpus at {CORPUS!r}")


def quarvex_id(*args, env=None):
    """Runs quarvex-id; returns (exit status, output lines, standard error)."""
    r = subprocess.run([QUARVEX_ID, *args], capture_output=True, stdin=subprocess.DEVNULL, env=env)
    return r.returncode, r.stdout.decode().splitlines(keepends=True), r.stderr.decode()


def by_path(lines):
    """quarvex-id --json lines as {path: [(share, ext, type, mime, points), ...]}."""
    out = {}
    for line in lines:
        record = json.loads(line)
        out[record["path"]] = [
            (c["share"], c["ext"], c["type"], c["mime"], c["points"])
            for c in record["candidates"]
        ]
    return out


def shown(candidates):
    """The fields quarvex-id --json prints, from quarvex.Candidate values."""
    return [(c.share, c.ext, c.type, c.mime, c.points) for c in candidates]


def build_package(folder, source):
    """Compiles one .qdef source into folder/defs.qpk with quarvex-defs."""
    src = os.path.join(folder, "src")
    os.makedirs(src, exist_ok=True)
    with open(os.path.join(src, "test.qdef"), "w") as f:
        f.write(source)
    out = os.path.join(folder, "defs.qpk")
    subprocess.run([QUARVEX_DEFS, "build", "--src", src, "--out", out], check=True,
                   capture_output=True)
    return out
