"""Tells what a file is from its content, with the Quarvex engine.

    >>> import quarvex
    >>> quarvex.identify("photo.png")[0]
    Candidate(share=100.0, ext='PNG', type='Portable Network Graphics', points=232, mime='image/png')
    >>> quarvex.identify_bytes(b"%PDF-1.7\\n...")

Candidates come best first, at most ``limit`` of them (quarvex-id's default
of 5; None for all). ``share`` is each one's percentage of the points of all
the file's candidates, as quarvex-id shows it, so it does not change with
``limit``. The engine works without the interpreter lock, so threads
identify in parallel.

The definitions are those quarvex-id uses: the defs.qpk beside this module,
else the one in the program folder, and the user's own from
$XDG_DATA_HOME/quarvex/defs (``user_defs=False`` leaves those out).
``load(path)`` makes another package the default, and every call takes
``defs=`` (a path, a list of paths or an ``Engine``) as well. A package that
cannot be used raises ``PackageError``; a file that cannot be read raises the
fitting ``OSError`` (``FileNotFoundError``, ``PermissionError``, ...).

``python3 -m quarvex.scan`` identifies folders on a Dask cluster.
"""

import os
import threading
import warnings
from typing import NamedTuple

from . import _location, _quarvex

__all__ = ["Candidate", "Engine", "PackageError", "identify", "identify_bytes", "load"]

PackageError = _quarvex.PackageError
PackageError.__module__ = __name__
PackageError.__doc__ = "The definitions package is missing, unreadable or damaged."

# quarvex-id shows this many candidates per file unless told otherwise.
SHOWN = 5


class Candidate(NamedTuple):
    share: float  # percent of all the file's candidates' points, one decimal
    ext: str  # usual extension, without the dot; may be empty
    type: str
    points: int
    mime: str


def _limit(limit):
    if limit is not None and limit < 0:
        raise ValueError("limit must be 0 or more, or None")
    return limit


def _package_list(path):
    """One path or several, as absolute str paths; None for the default."""
    if path is None:
        path = default_package_path()
    paths = [path] if isinstance(path, (str, bytes, os.PathLike)) else list(path)
    if not paths:
        raise PackageError("no definitions package named")
    return [os.path.abspath(os.fsdecode(p)) for p in paths]


class Engine:
    """Loaded definitions: one package or several (in that order), then the
    user's own unless user_defs is false. Immutable: share it between threads.
    Faulty user sources are left out with a warning, as quarvex-id does."""

    def __init__(self, path=None, *, user_defs=True):
        self.paths = _package_list(path)
        self.path = self.paths[0]
        self._engine = _quarvex.Engine([os.fsencode(p) for p in self.paths], user_defs)
        for text in self._engine.warnings:
            warnings.warn(f"quarvex: {text}", stacklevel=2)

    @property
    def definition_count(self):
        return self._engine.definition_count

    @property
    def user_definitions(self):
        """How many of the definitions came from the user's folder."""
        return self._engine.user_definitions

    def identify(self, path, limit=SHOWN):
        found = self._engine.identify(os.fsencode(path), _limit(limit))
        return [Candidate(*c) for c in found]

    def identify_bytes(self, data, limit=SHOWN):
        found = self._engine.identify_bytes(data, _limit(limit))
        return [Candidate(*c) for c in found]

    def __repr__(self):
        return f"<quarvex.Engine {self.paths!r}: {self.definition_count} definitions>"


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
_loaded = {}


def load(path=None, *, user_defs=True):
    """Loads definitions as Engine does, makes them the default for this
    module's functions and returns them."""
    global _default
    engine = Engine(path, user_defs=user_defs)
    with _lock:
        _default = engine
        _loaded[_key(engine.paths, user_defs)] = engine
    return engine


def _key(paths, user_defs):
    return tuple(os.path.realpath(p) for p in paths), bool(user_defs)


def _engine_for(defs, user_defs=True):
    """The engine for a defs= argument; each set of packages is loaded once
    per process."""
    global _default
    if isinstance(defs, Engine):
        return defs
    with _lock:
        if defs is None and user_defs:
            if _default is None:
                _default = Engine()
            return _default
        paths = _package_list(defs)
        key = _key(paths, user_defs)
        engine = _loaded.get(key)
        if engine is None:
            engine = _loaded[key] = Engine(paths, user_defs=user_defs)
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
    return _engine_for(defs)._engine.json_line(os.fsencode(path), _limit(limit))
