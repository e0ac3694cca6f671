#!/usr/bin/env python3
"""Writes crafted 64 KiB inputs that make an identifier work hard.

Usage: hostile_inputs.py OUTDIR [DEFS_SRC]

OUTDIR/crafted/   a fixed set, by name:
  zip-local-hugename   a ZIP local-header signature every 7 bytes, each name
                       length reaching to the end of the block
  zip-central-hugename the same with central-directory records every 11 bytes
                       behind a ZIP start
  zip-local-plain      "PK\\3\\4" back to back (its own bytes as name lengths)
  zip-central-plain    "PK\\1\\2" back to back
  zip-end-plain        "PK\\5\\6" back to back
  zip-telling-streamed 64 streamed members named "mimetype", deflated, each
                       an endless run of empty stored blocks
  zip-telling-many     members named "mimetype" back to back, each a few bytes
                       that inflate to 8 KiB
  gzip-plain           a gzip header back to back
  gzip-empty-blocks    one gzip member of empty stored blocks to the end
  ole2-plain           the OLE2 compound-file signature back to back
  text-*               text that the format rules and the model read whole
  random, zeros        plain 64 KiB of noise and of zeros, for scale
OUTDIR/signatures/  with DEFS_SRC: every distinct pattern that definitions
                    require at offset 0, repeated back to back (wildcards as
                    zero bytes), to find further costly inputs.
"""
import os
import random
import re
import struct
import sys
import zlib

SIZE = 64 * 1024


def repeated(unit: bytes) -> bytes:
    return (unit * (SIZE // len(unit) + 1))[:SIZE]


def every(stride: int, header: bytes, length_at: int, header_size: int, start: int = 0) -> bytes:
    b = bytearray(SIZE)
    for p in range(start, SIZE - len(header) + 1, stride):
        b[p:p + len(header)] = header
    for p in range(start, SIZE - header_size + 1, stride):
        b[p + length_at:p + length_at + 2] = struct.pack("<H", min(SIZE - p - header_size, 0xFFFF))
    return bytes(b)


def telling_streamed() -> bytes:
    # Local headers with the streaming flag, deflate, no sizes, name
    # "mimetype", then data made of empty stored deflate blocks.
    out = bytearray()
    empty_stored = b"\x00\x00\x00\xff\xff"  # BFINAL=0, stored, LEN=0, NLEN=0xFFFF
    name = b"mimetype"
    per_member = SIZE // 64
    while len(out) + 30 + len(name) < SIZE:
        out += b"PK\x03\x04" + struct.pack("<HHHHHIIIHH", 20, 8, 8, 0, 0, 0, 0, 0, len(name), 0)
        out += name
        room = per_member - 30 - len(name)
        out += empty_stored * (room // len(empty_stored))
    return bytes(out[:SIZE])


def telling_many() -> bytes:
    # Members named "mimetype" with sizes, each a few bytes of deflate data
    # that inflate to far more than is looked at.
    packed = zlib.compress(b"a" * 8192, 9)[2:-4]  # raw deflate
    name = b"mimetype"
    out = bytearray()
    while len(out) + 30 + len(name) + len(packed) <= SIZE:
        out += b"PK\x03\x04" + struct.pack("<HHHHHIIIHH", 20, 0, 8, 0, 0, 0, len(packed), 8192,
                                            len(name), 0)
        out += name + packed
    return bytes(out).ljust(SIZE, b"\x00")


def gzip_empty_blocks() -> bytes:
    head = b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03"
    body = b"\x00\x00\x00\xff\xff" * ((SIZE - len(head)) // 5)
    return (head + body).ljust(SIZE, b"\x00")


def text_inputs():
    rng = random.Random(1)
    words = ["alpha", "beta", "gamma", "delta", "return", "def", "if", "for", "int", "x"]
    prose = " ".join(rng.choice(words) for _ in range(SIZE // 4))
    yield "text-brackets", repeated(b"[")
    yield "text-braces", repeated(b"{")
    yield "text-json-keys", repeated(b'{"a":')
    yield "text-tags", repeated(b"<a ")
    yield "text-comments", repeated(b"<!--")
    yield "text-one-line", repeated(b"x")
    yield "text-newlines", repeated(b"\n")
    yield "text-csv", repeated(b"a,b,c\n")
    yield "text-quotes", repeated(b'"')
    yield "text-prose", prose.encode()[:SIZE]
    yield "text-base64", __import__("base64").encodebytes(
        bytes(rng.getrandbits(8) for _ in range(SIZE))).replace(b"\n", b"\n")[:SIZE]


def crafted():
    yield "zip-local-hugename", every(7, b"PK\x03\x04", 26, 30)
    yield "zip-central-hugename", b"PK\x03\x04" + every(11, b"PK\x01\x02", 28, 46, start=4)[4:]
    yield "zip-local-plain", repeated(b"PK\x03\x04")
    yield "zip-central-plain", repeated(b"PK\x01\x02")
    yield "zip-end-plain", repeated(b"PK\x05\x06")
    yield "zip-telling-streamed", telling_streamed()
    yield "zip-telling-many", telling_many()
    yield "gzip-plain", repeated(b"\x1f\x8b\x08\x00")
    yield "gzip-empty-blocks", gzip_empty_blocks()
    yield "ole2-plain", repeated(bytes.fromhex("D0CF11E0A1B11AE1"))
    yield from text_inputs()
    yield "random", random.Random(2).randbytes(SIZE)
    yield "zeros", bytes(SIZE)


def pattern_bytes(src: str):
    """The bytes of a definition pattern (`4D 5A ?? "text" i"text"`), or None."""
    out = bytearray()
    i = 0
    while i < len(src):
        c = src[i]
        if c in " \t":
            i += 1
            continue
        if c == '"' or (c in "iI" and src[i + 1:i + 2] == '"'):
            i += 2 if c != '"' else 1
            while i < len(src) and src[i] != '"':
                if src[i] == "\\":
                    e = src[i + 1]
                    if e == "x":
                        out.append(int(src[i + 2:i + 4], 16))
                        i += 4
                        continue
                    out.append({"n": 10, "r": 13, "t": 9, "0": 0}.get(e, ord(e)))
                    i += 2
                    continue
                out += src[i].encode()
                i += 1
            i += 1
            continue
        tok = re.match(r"\S+", src[i:]).group(0)
        out.append(0 if tok == "??" else int(tok, 16))
        i += len(tok)
    return bytes(out) if out else None


def signatures(defs_src: str):
    seen = set()
    for name in sorted(os.listdir(defs_src)):
        if not name.endswith(".qdef"):
            continue
        for line in open(os.path.join(defs_src, name), encoding="utf-8"):
            m = re.match(r"\s*at\s+0\s*=\s*(.*)$", line)
            if not m:
                continue
            try:
                sig = pattern_bytes(m.group(1).strip())
            except (ValueError, IndexError, AttributeError):
                continue
            if sig and sig not in seen:
                seen.add(sig)
                yield f"{name[:-5]}-{len(seen):04d}", repeated(sig)


def write(path: str, data: bytes):
    # Unchanged inputs are left alone: another run may be reading them.
    if os.path.exists(path) and open(path, "rb").read() == data:
        return
    with open(path, "wb") as f:
        f.write(data)


def main():
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "crafted"), exist_ok=True)
    for name, data in crafted():
        assert len(data) == SIZE, name
        write(os.path.join(out, "crafted", name), data)
    if len(sys.argv) > 2:
        os.makedirs(os.path.join(out, "signatures"), exist_ok=True)
        for name, data in signatures(sys.argv[2]):
            write(os.path.join(out, "signatures", name), data)


if __name__ == "__main__":
    main()
