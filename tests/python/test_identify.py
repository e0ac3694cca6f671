"""quarvex.identify and identify_bytes: the same candidates as quarvex-id,
MIME types from the definitions, the package chosen, and the interpreter
lock left to other threads while the engine works."""

import glob
import gzip
import os
import random
import re
import struct
import sys
import tempfile
import threading
import time
import unittest
import zipfile
import zlib

import quarvex
import support

SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "defs", "src")


def png():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    ihdr = struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(b"\0\0"))
            + chunk(b"IEND", b""))


def zip_of(members):
    path = tempfile.mktemp(suffix=".zip")
    try:
        with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
            for name, data in members:
                z.writestr(name, data)
        with open(path, "rb") as f:
            return f.read()
    finally:
        os.unlink(path)


def far_manifest_jar():
    """A JAR whose manifest shows only in the central directory: its local
    header lies past the first 64 KiB and its directory record more than
    4 KiB before the end."""
    noise = random.Random(7).randbytes(200 * 1024)
    names = [(f"org/example/generated/package{i:04d}/SomeRatherLongClassName.class", b"\xca\xfe\xba\xbe")
             for i in range(120)]
    return zip_of([("data.bin", noise), ("META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\n")] + names)


# Content, and the MIME type of the candidate that must come first.
FIXTURES = [
    ("png", png, "image/png"),
    ("pdf", lambda: b"%PDF-1.7\n1 0 obj\n<< >>\nendobj\ntrailer\n<< >>\n%%EOF\n", "application/pdf"),
    ("gzip", lambda: gzip.compress(b"quarvex " * 500), "application/gzip"),
    ("zip", lambda: zip_of([("readme.txt", b"hello\n")]), "application/zip"),
    ("jar, manifest in the central directory only", far_manifest_jar, "application/java-archive"),
]


def definition_mimes():
    """{type: mime} from the definition sources."""
    mimes, current = {}, None
    for path in glob.glob(os.path.join(SOURCES, "*.qdef")):
        with open(path, encoding="utf-8") as f:
            for line in f:
                m = re.match(r"\s*(type|mime)\s*=\s*(.*?)\s*$", line)
                if m and m[1] == "type":
                    current = m[2]
                elif m and current is not None:
                    mimes[current] = m[2]
    return mimes


class CorpusAgreement(unittest.TestCase):
    """Every file of the labelled corpus, against one quarvex-id run."""

    @classmethod
    def setUpClass(cls):
        support.need_tools()
        support.need_corpus()
        rc, cls.lines, err = support.quarvex_id("--json", "-r", support.CORPUS)
        assert rc == 0, err
        cls.expected = support.by_path(cls.lines)
        assert len(cls.expected) > 100, "the corpus looks empty"

    def disagreements(self, answer):
        wrong = []
        for path, want in self.expected.items():
            got = answer(path)
            if got != want:
                wrong.append((path, got, want))
        return wrong

    def test_identify_gives_quarvex_ids_candidates(self):
        wrong = self.disagreements(lambda p: support.shown(quarvex.identify(p)))
        self.assertEqual(wrong[:3], [], f"{len(wrong)} files differ")

    def test_identify_bytes_gives_the_files_candidates(self):
        def from_bytes(path):
            with open(path, "rb") as f:
                return support.shown(quarvex.identify_bytes(f.read()))

        wrong = self.disagreements(from_bytes)
        self.assertEqual(wrong[:3], [], f"{len(wrong)} files differ")

    def test_json_line_is_quarvex_ids_line(self):
        got = [quarvex._json_line(json_path) for json_path in self.expected]
        self.assertEqual(sorted(got), sorted(self.lines))

    def test_all_candidates_carry_their_definitions_mime(self):
        mimes = definition_mimes()
        self.assertGreater(len(mimes), 100)
        wrong = []
        for path in self.expected:
            for c in quarvex.identify(path, limit=None):
                if mimes.get(c.type) != c.mime:
                    wrong.append((path, c.type, c.mime, mimes.get(c.type)))
        self.assertEqual(wrong[:3], [], f"{len(wrong)} candidates with another MIME type")


class Fixtures(unittest.TestCase):
    def test_file_and_bytes_agree_and_rank_the_expected_type_first(self):
        with tempfile.TemporaryDirectory() as tmp:
            for name, make, mime in FIXTURES:
                with self.subTest(name):
                    data = make()
                    path = os.path.join(tmp, "sample")
                    with open(path, "wb") as f:
                        f.write(data)
                    from_file = quarvex.identify(path, limit=None)
                    self.assertEqual(quarvex.identify_bytes(data, limit=None), from_file)
                    self.assertEqual(quarvex.identify_bytes(bytearray(data), limit=None), from_file)
                    self.assertEqual(quarvex.identify_bytes(memoryview(data), limit=None), from_file)
                    self.assertTrue(from_file, "no candidate")
                    self.assertEqual(from_file[0].mime, mime)

    def test_limit_cuts_the_list_and_leaves_the_shares(self):
        data = FIXTURES[1][1]()  # a PDF is also text: several candidates
        everything = quarvex.identify_bytes(data, limit=None)
        self.assertGreater(len(everything), 2)
        self.assertEqual([c.points for c in everything],
                         sorted((c.points for c in everything), reverse=True))
        self.assertAlmostEqual(sum(c.share for c in everything), 100.0, delta=0.1 * len(everything))
        for limit in (0, 1, 2):
            self.assertEqual(quarvex.identify_bytes(data, limit=limit), everything[:limit])
        with self.assertRaises(ValueError):
            quarvex.identify_bytes(data, limit=-1)

    def test_empty_content_and_folders(self):
        with tempfile.TemporaryDirectory() as tmp:
            empty = os.path.join(tmp, "empty")
            open(empty, "wb").close()
            self.assertEqual(quarvex.identify(empty), [])
            self.assertEqual(quarvex.identify_bytes(b""), [])
            rc, lines, _ = support.quarvex_id("--json", tmp)
            self.assertEqual(rc, 0)
            self.assertEqual(support.by_path(lines)[tmp], support.shown(quarvex.identify(tmp)))
            self.assertEqual(quarvex.identify(tmp)[0].mime, "inode/directory")

    def test_paths_as_str_bytes_and_pathlike(self):
        import pathlib
        with tempfile.TemporaryDirectory() as tmp:
            # A name that is no valid UTF-8 reaches the engine byte for byte.
            raw = os.path.join(os.fsencode(tmp), b"name-\xff.png")
            with open(raw, "wb") as f:
                f.write(png())
            want = quarvex.identify_bytes(png())
            self.assertEqual(quarvex.identify(raw), want)
            self.assertEqual(quarvex.identify(os.fsdecode(raw)), want)
            self.assertEqual(quarvex.identify(pathlib.Path(os.fsdecode(raw))), want)


class Packages(unittest.TestCase):
    SOURCE = ("type = Quarvex test record\next = QTR\nmime = application/x-quarvex-test\n"
              'at 0 = "QTR1"\n')

    def test_defs_argument_and_load_choose_the_package(self):
        support.need_tools()
        data = b"QTR1 and then some"
        with tempfile.TemporaryDirectory() as tmp:
            small = support.build_package(tmp, self.SOURCE)
            own = [("Quarvex test record", "application/x-quarvex-test")]
            by_default = [(c.type, c.mime) for c in quarvex.identify_bytes(data)]
            self.assertNotEqual(by_default, own)
            self.assertEqual([(c.type, c.mime) for c in quarvex.identify_bytes(data, defs=small)], own)
            engine = quarvex.Engine(small)
            self.assertEqual(engine.definition_count, 1)
            self.assertEqual([(c.type, c.mime) for c in quarvex.identify_bytes(data, defs=engine)], own)
            try:
                self.assertEqual(quarvex.load(small).path, small)
                self.assertEqual([(c.type, c.mime) for c in quarvex.identify_bytes(data)], own)
            finally:
                quarvex.load()
            self.assertEqual([(c.type, c.mime) for c in quarvex.identify_bytes(data)], by_default)

    def test_users_definitions_count_as_for_quarvex_id(self):
        support.need_tools()
        with tempfile.TemporaryDirectory() as tmp:
            folder = os.path.join(tmp, "quarvex", "defs")
            os.makedirs(folder)
            with open(os.path.join(folder, "mine.qdef"), "w") as f:
                f.write(self.SOURCE)
            with open(os.path.join(folder, "broken.qdef"), "w") as f:
                f.write("type = Broken\next = BRK\nmime = a/broken\nat 0 = ZZ\n")
            sample = os.path.join(tmp, "sample")
            with open(sample, "wb") as f:
                f.write(b"QTR1 and then some")
            old = os.environ.get("XDG_DATA_HOME")
            os.environ["XDG_DATA_HOME"] = tmp
            try:
                with self.assertWarns(UserWarning) as caught:
                    engine = quarvex.Engine()
                self.assertIn("broken.qdef", str(caught.warning))
                self.assertEqual(engine.user_definitions, 1)
                self.assertEqual(engine.identify(sample)[0].type, "Quarvex test record")
                without = quarvex.Engine(user_defs=False)
                self.assertEqual(without.user_definitions, 0)
                self.assertNotIn("Quarvex test record",
                                 [c.type for c in without.identify(sample, limit=None)])
                for args, chosen in [((), engine), (("--no-user-defs",), without)]:
                    rc, lines, _ = support.quarvex_id("--json", *args, sample, env=dict(os.environ))
                    self.assertEqual(rc, 0)
                    self.assertEqual(chosen._engine.json_line(os.fsencode(sample), 5), lines[0])
            finally:
                if old is None:
                    del os.environ["XDG_DATA_HOME"]
                else:
                    os.environ["XDG_DATA_HOME"] = old

    def test_several_packages_are_used_together(self):
        support.need_tools()
        with tempfile.TemporaryDirectory() as tmp:
            small = support.build_package(tmp, self.SOURCE)
            both = quarvex.Engine([support.PACKAGE, small])
            self.assertEqual(both.definition_count, quarvex.Engine(support.PACKAGE).definition_count + 1)
            self.assertEqual(both.identify_bytes(b"QTR1 and then some")[0].type, "Quarvex test record")
            self.assertEqual(both.identify_bytes(b"%PDF-1.4\n"), quarvex.identify_bytes(b"%PDF-1.4\n"))

    def test_default_package_is_the_program_folders(self):
        support.need_tools()
        self.assertEqual(os.path.realpath(quarvex.default_package_path()),
                         os.path.realpath(support.PACKAGE))


class InterpreterLock(unittest.TestCase):
    """With a switch interval far longer than the test, a thread that waits for
    the lock gets it only when the calling thread gives it up of its own accord,
    so it counts how often the engine let go of the lock."""

    def releases_during(self, work):
        count, stop = [0], [False]

        def waiter():
            while not stop[0]:
                count[0] += 1
                time.sleep(0)  # gives the lock back at once

        old = sys.getswitchinterval()
        sys.setswitchinterval(100)
        thread = threading.Thread(target=waiter)
        try:
            thread.start()
            time.sleep(0.01)
            before = count[0]
            work()
            after = count[0]
        finally:
            stop[0] = True
            thread.join()
            sys.setswitchinterval(old)
        return after - before

    def test_engine_calls_release_the_lock(self):
        data = FIXTURES[1][1]() * 200
        path = tempfile.mktemp()
        with open(path, "wb") as f:
            f.write(data)
        engine = quarvex.load()
        try:
            for name, call in [
                ("identify", lambda: [engine.identify(path) for _ in range(300)]),
                ("identify_bytes", lambda: [engine.identify_bytes(data) for _ in range(300)]),
                ("json lines", lambda: engine._engine.json_lines([os.fsencode(path)] * 300, 5)),
            ]:
                with self.subTest(name):
                    self.assertGreater(self.releases_during(call), 0)
        finally:
            os.unlink(path)

    def test_the_count_stays_still_while_the_lock_is_held(self):
        # The measure itself: pure Python work never lets the waiter in.
        self.assertEqual(self.releases_during(lambda: sum(i * i for i in range(300000))), 0)


if __name__ == "__main__":
    unittest.main()
