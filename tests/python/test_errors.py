"""Files that cannot be read, packages that cannot be used and content of the
wrong kind raise clear Python exceptions."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import quarvex
import support


class UnreadableFiles(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)

    def test_each_raises_its_oserror_naming_the_file(self):
        plain = os.path.join(self.tmp, "plain")
        with open(plain, "w") as f:
            f.write("text\n")
        cases = [
            (os.path.join(self.tmp, "missing"), FileNotFoundError),
            (os.path.join(plain, "below-a-file"), NotADirectoryError),
            (os.path.join(self.tmp, "x" * 300), OSError),  # name too long
        ]
        for path, error in cases:
            for name, call in [("identify", quarvex.identify), ("_json_line", quarvex._json_line)]:
                with self.subTest(path=path[-40:], call=name):
                    with self.assertRaises(error) as caught:
                        call(path)
                    self.assertEqual(caught.exception.filename, path)
                    self.assertTrue(caught.exception.strerror)

    @unittest.skipIf(os.geteuid() == 0, "root reads every file")
    def test_no_permission(self):
        path = os.path.join(self.tmp, "secret")
        with open(path, "w") as f:
            f.write("text\n")
        os.chmod(path, 0)
        with self.assertRaises(PermissionError):
            quarvex.identify(path)

    def test_a_file_that_cannot_be_read_does_not_spoil_a_batch(self):
        support.need_tools()
        good = os.path.join(self.tmp, "good")
        with open(good, "wb") as f:
            f.write(b"%PDF-1.4\n")
        missing = os.path.join(self.tmp, "missing")
        results = quarvex._engine_for(None)._engine.json_lines(
            [os.fsencode(p) for p in (missing, good, missing)], 5)
        self.assertEqual([r[0] is None for r in results], [True, False, True])
        self.assertEqual(results[0][1], f"{missing}: {os.strerror(2)}")
        rc, lines, _ = support.quarvex_id("--json", good)
        self.assertEqual(results[1][0], lines[0])


class DamagedPackages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        support.need_tools()
        with open(support.PACKAGE, "rb") as f:
            cls.good = f.read()

    def cases(self, tmp):
        """(name, path) of packages that must not load."""
        def write(name, data):
            path = os.path.join(tmp, name)
            with open(path, "wb") as f:
                f.write(data)
            return path

        flipped = bytearray(self.good)
        flipped[len(flipped) // 2] ^= 0x01
        header = bytearray(self.good)
        header[0] ^= 0xFF
        return [
            ("one bit flipped in the records", write("flipped.qpk", flipped)),
            ("wrong magic", write("magic.qpk", header)),
            ("cut short", write("short.qpk", self.good[: len(self.good) // 3])),
            ("empty", write("empty.qpk", b"")),
            ("not a package", write("text.qpk", b"type = PNG\n" * 100)),
            ("missing", os.path.join(tmp, "missing.qpk")),
            ("a folder", tmp),
        ]

    def test_each_raises_package_error_naming_the_package(self):
        with tempfile.TemporaryDirectory() as tmp:
            for name, path in self.cases(tmp):
                with self.subTest(name):
                    for call in (lambda: quarvex.Engine(path),
                                 lambda: quarvex.load(path),
                                 lambda: quarvex.identify(support.PACKAGE, defs=path),
                                 lambda: quarvex.identify_bytes(b"data", defs=path)):
                        with self.assertRaises(quarvex.PackageError) as caught:
                            call()
                        self.assertIn(path, str(caught.exception))
                    # quarvex-id refuses the same package.
                    rc, _, _ = support.quarvex_id("--defs", path, support.PACKAGE)
                    self.assertEqual(rc, 2)
        # A failed load leaves the default as it was.
        self.assertTrue(quarvex.identify_bytes(b"%PDF-1.4\n"))

    def test_no_package_beside_the_module_or_in_the_program_folder(self):
        # A copy of the package folder far from any defs.qpk, then with one beside it.
        package_dir = os.path.dirname(quarvex.__file__)
        with tempfile.TemporaryDirectory() as tmp:
            copy = os.path.join(tmp, "lib", "quarvex")
            shutil.copytree(package_dir, copy, ignore=shutil.ignore_patterns("__pycache__"))
            probe = ("import quarvex\n"
                     "try:\n"
                     "    print(quarvex.identify_bytes(b'%PDF-1.4\\n')[0].mime, quarvex.load().path)\n"
                     "except quarvex.PackageError as e:\n"
                     "    print('PackageError', e)\n")
            env = dict(os.environ, PYTHONPATH=os.path.join(tmp, "lib"))

            def run():
                r = subprocess.run([sys.executable, "-c", probe], env=env, capture_output=True,
                                   text=True, check=True)
                return r.stdout.strip()

            out = run()
            self.assertTrue(out.startswith("PackageError no definitions package"), out)
            self.assertIn(copy, out)
            shutil.copy(support.PACKAGE, copy)
            self.assertEqual(run(), f"application/pdf {os.path.join(copy, 'defs.qpk')}")


class WrongContent(unittest.TestCase):
    def test_what_is_no_contiguous_buffer_is_refused(self):
        for value, error in [
            ("text", TypeError),
            (None, TypeError),
            (12, TypeError),
            (memoryview(b"abcdefgh")[::2], BufferError),
        ]:
            with self.subTest(value=repr(value)):
                with self.assertRaises(error):
                    quarvex.identify_bytes(value)

    def test_limit_must_be_a_count(self):
        for limit, error in [(-1, ValueError), ("5", TypeError), (2.5, TypeError)]:
            with self.subTest(limit=limit):
                with self.assertRaises(error):
                    quarvex.identify_bytes(b"%PDF-1.4\n", limit=limit)


if __name__ == "__main__":
    unittest.main()
