"""Tells what a file is from its content, with the Quarvex engine.

    >>> import quarvex
    >>> quarvex.identify("photo.png")[0]
    Candidate(share=100.0, ext='PNG', type='Portable Network Graphics', points=232, mime='image/png')
    >>> quarvex.identify_bytes(b"%PDF-1.7\\n...")

Candidates come best first, at most ``limit`` of them (quarvex-id's default
of 5; None for all); ``share`` is each one's percentage of the returned
candidates' points, as quarvex-id shows it. The engine works without the
interpreter lock, so threads identify in parallel.

The definitions package is the defs.qpk beside this module, else the one in
the program folder; ``load(path)`` makes another the default, and every call
takes ``defs=`` (a path or an ``Engine``) as well. A package that cannot be
used raises ``PackageError``; a file that cannot be read raises the fitting
``OSError`` (``FileNotFoundError``, ``PermissionError``, ...).

``python3 -m quarvex.scan`` identifies folders on a Dask cluster.
"""

import os
import threading
from typing import NamedTuple

from . import _location, _quarvex

__all__ = ["Candidate", "Engine", "PackageError", "identify", "identify_bytes", "load"]

PackageError = _quarvex.PackageError
PackageError.__module__ = __name__
PackageError.__doc__ = "The definitions package is missing, unreadable or damaged."

# quarvex-id shows this many candidates per file unless told otherwise.
SHOWN = 5


class Candidate(NamedTuple):
    share: float  # percent of the returned candidates' points, one decimal
    ext: str  # usual extension, without the dot; may be empty
    type: str
    points: int
    mime: str


def _limit(limit):
    if limit is not None and limit < 0:
        raise ValueError("limit must be 0 or more, or None")
    return limit


class Engine:
    """A loaded definitions package. Immutable: share it between threads."""

    def __init__(self, path):
        self.path = os.path.abspath(os.fspath(path))
        self._engine = _quarvex.Engine(os.fsencode(self.path))

    @property
    def definition_count(self):
        return self._engine.definition_count

    def identify(self, path, limit=SHOWN):
        found = self._engine.identify(os.fsencode(path), _limit(limit))
        return [Candidate(*c) for c in found]

    def identify_bytes(self, data, limit=SHOWN):
        found = self._engine.identify_bytes(data, _limit(limit))
        return [Candidate(*c) for c in found]

    def __repr__(self):
        return f"<quarvex.Engine {self.path!r}: {self.definition_count} definitions>"


def default_package_path():
    """The defs.qpk beside this module, else the program folder's."""
    here = os.path.dirname(os.path.abspath(__file__))
    folders = [here, os.path.normpath(os.path.join(here, _location.PROGRAM_FOLDER))]
    for folder in folders:
        candidate = os.path.join(folder, "defs.qpk")
        if os.path.isfile(candidate):
            return candidate
    raise PackageError("no definitions package (defs.qpk) in " + " or ".join(folders))


_lock = threading.Lock()
_default = None
_by_path = {}


def load(path=None):
    """Loads a package (the default one without path), makes it the default
    for this module's functions and returns it."""
    global _default
    engine = Engine(path if path is not None else default_package_path())
    with _lock:
        _default = _by_path[os.path.realpath(engine.path)] = engine
    return engine


def _engine_for(defs):
    """The engine for a defs= argument; packages are loaded once per process."""
    global _default
    if isinstance(defs, Engine):
        return defs
    with _lock:
        if defs is None:
            if _default is None:
                _default = Engine(default_package_path())
            return _default
        key = os.path.realpath(defs)
        engine = _by_path.get(key)
        if engine is None:
            engine = _by_path[key] = Engine(defs)
        return engine


def identify(path, *, defs=None, limit=SHOWN):
    """The ranked candidates for the file at path (str, bytes or PathLike)."""
    return _engine_for(defs).identify(path, limit)


def identify_bytes(data, *, defs=None, limit=SHOWN):
    """The ranked candidates for content in memory (bytes, bytearray,
    memoryview or any contiguous buffer), as if it were a file's."""
    return _engine_for(defs).identify_bytes(data, limit)


def _json_line(path, *, defs=None, limit=SHOWN):
    """quarvex-id --json's line for the file at path, newline included."""
    return _engine_for(defs)._engine.json_line(os.fsencode(path), limit)
