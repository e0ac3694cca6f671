"""python3 -m quarvex.scan prints the lines of quarvex-id --json -r, on a
local cluster of worker processes and on a running scheduler."""

import os
import pty
import socket
import subprocess
import sys
import tempfile
import threading
import unittest
import warnings

import support


def scan(*args, stderr=subprocess.PIPE):
    """Runs quarvex.scan; returns (exit status, output lines, standard error)."""
    r = subprocess.run([sys.executable, "-m", "quarvex.scan", *args], stdout=subprocess.PIPE,
                       stderr=stderr, stdin=subprocess.DEVNULL, timeout=300)
    err = r.stderr.decode(errors="replace") if r.stderr is not None else ""
    return r.returncode, r.stdout.decode().splitlines(keepends=True), err


def odd_tree(root):
    """A folder with what a walk meets besides plain files."""
    os.makedirs(os.path.join(root, "sub", "deeper"))
    files = {
        "a.pdf": b"%PDF-1.4\n",
        "empty": b"",
        "new\nline.txt": b"a name with a line break\n",
        "sub/deeper/image": b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR",
        "sub/data.gz": b"\x1f\x8b\x08\0\0\0\0\0\0\x03",
    }
    for name, data in files.items():
        with open(os.path.join(root, name), "wb") as f:
            f.write(data)
    with open(os.path.join(os.fsencode(root), b"not-utf8-\xff"), "wb") as f:
        f.write(b"GIF89a")
    os.mkfifo(os.path.join(root, "pipe"))
    os.symlink("sub", os.path.join(root, "link-to-folder"))
    os.symlink("nowhere", os.path.join(root, "dangling"))


class Refusals(unittest.TestCase):
    """What stops a scan before any cluster starts, with quarvex-id's status 2."""

    def test_usage_errors_and_unusable_packages(self):
        with tempfile.TemporaryDirectory() as tmp:
            damaged = os.path.join(tmp, "damaged.qpk")
            with open(damaged, "wb") as f:
                f.write(b"QVXPKG" + bytes(100))
            for args, message in [
                ((), "PATH"),
                (("-",), "standard input"),
                (("--workers", "0", tmp), "--workers"),
                (("--chunk-size", "0", tmp), "--chunk-size"),
                (("--workers", "2", "--scheduler", "tcp://127.0.0.1:1", tmp), "not allowed"),
                (("--defs", damaged, tmp), damaged),
            ]:
                with self.subTest(args=args):
                    rc, lines, err = scan(*args)
                    self.assertEqual((rc, lines), (2, []))
                    self.assertIn(message, err)


class LocalCluster(unittest.TestCase):
    def test_two_worker_processes_print_quarvex_ids_lines_for_the_corpus(self):
        support.need_tools()
        support.need_corpus()
        rc_id, want, _ = support.quarvex_id("--json", "-r", support.CORPUS)
        rc, got, err = scan("--workers", "2", "--chunk-size", "50", support.CORPUS)
        self.assertEqual((rc, rc_id), (0, 0), err)
        self.assertEqual(len(got), len(want))
        self.assertEqual(sorted(got), sorted(want))
        self.assertNotIn("\r", err, "a progress bar on standard error that is no terminal")


class RunningScheduler(unittest.TestCase):
    """A scheduler and two worker processes on 127.0.0.1, as a cluster is run."""

    @classmethod
    def setUpClass(cls):
        support.need_tools()
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        cls.address = f"tcp://127.0.0.1:{port}"
        cls.processes = []
        quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        cls.processes.append(subprocess.Popen(
            [sys.executable, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1",
             "--port", str(port), "--no-dashboard"], **quiet))
        cls.processes.append(subprocess.Popen(
            [sys.executable, "-m", "distributed.cli.dask_worker", cls.address, "--nworkers", "2",
             "--nthreads", "1", "--no-dashboard"], **quiet))
        from distributed import Client
        warnings.filterwarnings("ignore", category=DeprecationWarning, module="tornado")
        try:
            with Client(cls.address, timeout=120) as client:
                client.wait_for_workers(2, timeout=120)
        except Exception:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        for p in reversed(cls.processes):
            p.terminate()
        for p in cls.processes:
            try:
                p.wait(timeout=30)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()

    def test_odd_files_and_failures_as_quarvex_id_reports_them(self):
        with tempfile.TemporaryDirectory() as tmp:
            tree = os.path.join(tmp, "tree")
            odd_tree(tree)
            missing = os.path.join(tmp, "missing")
            for args in [(), ("-n", "1")]:
                with self.subTest(args=args):
                    rc_id, want, _ = support.quarvex_id("--json", "-r", *args, tree, missing)
                    rc, got, err = scan("--scheduler", self.address, "--chunk-size", "2", *args,
                                        tree, missing)
                    self.assertEqual((rc, rc_id), (1, 1), err)
                    self.assertEqual(sorted(got), sorted(want))
                    self.assertEqual(len(got), 7)  # the dangling link is the error
                    for name in (missing, os.path.join(tree, "dangling")):
                        self.assertIn(f"quarvex.scan: {name}: No such file or directory", err)

    def test_progress_bar_on_a_terminal(self):
        support.need_corpus()
        master, slave = pty.openpty()
        shown = []

        def read():
            while True:
                try:
                    data = os.read(master, 4096)
                except OSError:  # the terminal's other end was closed
                    break
                if not data:
                    break
                shown.append(data)

        reader = threading.Thread(target=read)
        reader.start()
        try:
            rc, lines, _ = scan("--scheduler", self.address, support.CORPUS, stderr=slave)
        finally:
            os.close(slave)
            reader.join(timeout=30)
            os.close(master)
        self.assertEqual(rc, 0)
        text = b"".join(shown).decode()
        self.assertIn(f"{len(lines)}/{len(lines)} files", text)
        self.assertIn("\r", text)


if __name__ == "__main__":
    unittest.main()
