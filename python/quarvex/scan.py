"""Identifies every file below the given paths on a Dask cluster.

    python3 -m quarvex.scan PATH... [--scheduler ADDRESS | --workers N]

Prints the JSON lines of `quarvex-id --json -r PATH...`, one per file, in the
order the batches finish. Without --scheduler it starts a local cluster of N
worker processes (default: one per core). The files are listed here and read
by the workers, so with a remote cluster every worker must see them under the
same paths. Exit status as quarvex-id's: 0 every file answered, 1 some file or
folder could not be read (named on standard error), 2 usage error or no usable
definitions package.
"""

import argparse
import math
import os
import sys

import quarvex
from quarvex import _batch, _quarvex

EXIT_UNREADABLE = 1
EXIT_USAGE = 2

# Files per task: enough that the scheduler's few milliseconds per task stay
# small against the engine's work, few enough that every worker gets several.
MIN_CHUNK = 32
MAX_CHUNK = 2048
TASKS_PER_WORKER = 8


def parse_args(argv):
    p = argparse.ArgumentParser(
        prog="python3 -m quarvex.scan",
        description="Identify every file below PATH on a Dask cluster; "
        "prints the JSON lines of quarvex-id --json -r.",
    )
    p.add_argument("paths", nargs="+", metavar="PATH", help="files or folders")
    where = p.add_mutually_exclusive_group()
    where.add_argument(
        "--scheduler", metavar="ADDRESS", help="a running scheduler, e.g. tcp://10.0.0.5:8786"
    )
    where.add_argument(
        "--workers", type=int, metavar="N", help="local worker processes (default: one per core)"
    )
    p.add_argument(
        "--chunk-size", type=int, metavar="FILES", help="files per task (default: from the count)"
    )
    p.add_argument("--defs", metavar="PATH", action="append",
                   help="definitions package, may be given several times (a path every worker "
                   "sees; default: defs.qpk beside the module or in the program folder)")
    p.add_argument("--no-user-defs", action="store_true",
                   help="leave out the definitions of the user's folder")
    p.add_argument("-n", type=int, default=quarvex.SHOWN, metavar="N",
                   help="candidates per file (default %(default)s)")
    args = p.parse_args(argv)
    for name in ("workers", "chunk_size"):
        if getattr(args, name) is not None and getattr(args, name) < 1:
            p.error(f"--{name.replace('_', '-')} needs 1 or more")
    if args.n < 0:
        p.error("-n needs 0 or more")
    if "-" in args.paths:
        p.error("standard input cannot be spread over a cluster; name files or folders")
    return args


def chunk_size(files, workers):
    return max(MIN_CHUNK, min(MAX_CHUNK, math.ceil(files / (workers * TASKS_PER_WORKER))))


class Progress:
    """A one-line bar on standard error, drawn only when that is a terminal."""

    def __init__(self, total, stream=sys.stderr):
        self.total, self.done, self.stream = total, 0, stream
        self.shown = stream.isatty() and total > 0

    def advance(self, n):
        self.done += n
        if self.shown:
            width = 30
            filled = width * self.done // self.total
            self.stream.write(
                f"\r[{'#' * filled}{'.' * (width - filled)}] {self.done}/{self.total} files"
            )
            self.stream.flush()

    def close(self):
        if self.shown:
            self.stream.write("\r\033[K")
            self.stream.flush()


def main(argv=None):
    args = parse_args(argv)
    defs = [os.path.abspath(p) for p in args.defs] if args.defs else None
    user_defs = not args.no_user_defs
    try:
        # Definitions that do not load here stop the scan before it starts.
        quarvex._engine_for(defs, user_defs)
    except quarvex.PackageError as e:
        print(f"quarvex.scan: {e}", file=sys.stderr)
        return EXIT_USAGE
    paths, status = [], 0
    for path, error in _quarvex.input_items([os.fsencode(p) for p in args.paths], True):
        if error is None:
            paths.append(path)
        else:  # a folder that could not be read
            print(f"quarvex.scan: {error}", file=sys.stderr)
            status = EXIT_UNREADABLE

    from distributed import Client, LocalCluster

    if args.scheduler:
        with Client(args.scheduler) as client:
            workers = max(1, len(client.scheduler_info()["workers"]))
            return max(status, run(client, paths, workers, args, defs, user_defs))
    workers = args.workers or os.cpu_count() or 1
    with LocalCluster(
        n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None
    ) as cluster, Client(cluster) as client:
        return max(status, run(client, paths, workers, args, defs, user_defs))


def run(client, paths, workers, args, defs, user_defs):
    """Sends the paths out in chunks and writes each chunk's lines as it
    comes back. Returns the exit status."""
    from distributed import as_completed

    size = args.chunk_size or chunk_size(len(paths), workers)
    chunks = [paths[i : i + size] for i in range(0, len(paths), size)]
    futures = client.map(_batch.json_lines, chunks, defs=defs, user_defs=user_defs, limit=args.n,
                         pure=False)
    progress = Progress(len(paths))
    out = sys.stdout.buffer
    status = 0
    try:
        for _, results in as_completed(futures, with_results=True):
            for line, error in results:
                if error is None:
                    out.write(line.encode("utf-8"))
                else:
                    progress.close()
                    print(f"quarvex.scan: {error}", file=sys.stderr)
                    status = EXIT_UNREADABLE
            progress.advance(len(results))
    except quarvex.PackageError as e:  # a worker that has no usable package
        progress.close()
        print(f"quarvex.scan: {e}", file=sys.stderr)
        return EXIT_USAGE
    finally:
        out.flush()
        progress.close()
    return status


if __name__ == "__main__":
    sys.exit(main())
