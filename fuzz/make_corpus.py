#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: data folders with empty, short, full and absurd
files, save journals whole and cut short, and command lines of tovikka-cli.

    fuzz/make_corpus.py OUT_DIR      (writes OUT_DIR/load and OUT_DIR/cli_arguments)
"""
import os
import struct
import sys

MISSING = 0xFFFF
NOW = 1_078_000_000  # a Tuesday in March 2004
MAGIC = b"TVKJ"


def le(*values):
    return b"".join(struct.pack("<i", v) for v in values)


def times(count, start=NOW, step=-1800):
    return [start + i * step for i in range(count)]


def fnv64(data):
    h = 0xCBF29CE484222325
    for b in data:
        h ^= b
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def journal(files):
    payload = b"".join(
        struct.pack("<I", len(n)) + n.encode() + struct.pack("<I", len(c)) + c for n, c in files)
    return MAGIC + struct.pack("<IQ", len(payload), fnv64(payload)) + payload


def case(files, now=NOW):
    """files: six byte strings or None (missing): DFeed, TFeed, BFeed, DPees, DPoop, journal."""
    header = struct.pack("<i", now)
    body = b""
    for f in files:
        if f is None:
            header += struct.pack("<H", MISSING)
        else:
            assert len(f) < MISSING
            header += struct.pack("<H", len(f))
            body += f
    return header + body


def list_file(count, values=None):
    values = times(min(max(count, 0), 2000)) if values is None else values
    return le(count, *values)


def load_cases():
    full = times(2000)
    yield "empty-input", b""
    yield "all-missing", case([None] * 6)
    yield "all-empty", case([b""] * 5 + [None])
    yield "one-of-each", case([list_file(1), le(1200), le(1), list_file(1), list_file(1), None])
    yield "full", case([le(2000, *full), le(*[600] * 2000), le(*[2] * 2000), le(2000, *full),
                        le(2000, *full), None])
    for count in (-1, 0, 1, 2, 2000, 2001, 2**31 - 1, -(2**31)):
        yield f"count-{count}", case([list_file(count), le(*[60] * 3), le(0, 1, 2),
                                      list_file(count), list_file(count), None])
    yield "short-times", case([le(5, NOW, NOW - 60), b"\x01\x02", b"\xff", le(3, NOW), b"\x07",
                               None])
    yield "cut-in-count", case([b"\x03\x00", b"", b"", b"\x02", b"", None])
    yield "stale-tail", case([le(2, NOW, NOW - 60, 99, 98, 97), le(10, 20, 30, 40),
                              le(0, 1, 2, -1), le(1, NOW, 5, 6), le(0, 7, 8), None])
    yield "clock-set-back", case([list_file(4, [NOW - 3600, NOW, NOW - 7200, NOW + 86400 * 400]),
                                  le(-5, 0, 2**31 - 1, 60), le(7, -1, 0, 1),
                                  list_file(3, [NOW, NOW + 60, NOW - 60]),
                                  list_file(3, [0, -(2**31), 2**31 - 1]), None])
    yield "extreme-times", case([list_file(3, [2**31 - 1, 0, -(2**31)]), le(1, 2, 3), le(0, 1, 2),
                                 list_file(2, [-(2**31), 2**31 - 1]), list_file(1, [0]), None],
                                now=2**31 - 1)
    yield "now-before-entries", case([list_file(2), le(0, 0), le(0, 0), list_file(2),
                                      list_file(2), None], now=-(2**31))
    dst = [1_080_435_600 + i * 900 for i in range(0, -40, -1)]  # around 2004-03-28 in Berlin
    yield "dst-change", case([list_file(40, dst), b"", b"", list_file(40, dst), b"", None])
    feeds = [("DFeed.rvk", le(2, NOW, NOW - 60)), ("TFeed.rvk", le(300, 0)),
             ("BFeed.rvk", le(1, 0))]
    whole = journal(feeds)
    yield "journal-feeds", case([list_file(1), le(5), le(2), b"", b"", whole])
    yield "journal-pees", case([b"", b"", b"", list_file(3),
                                None, journal([("DPees.rvk", le(1, NOW))])])
    yield "journal-cut", case([list_file(1), b"", b"", b"", b"", whole[:-3]])
    yield "journal-bad-hash", case([list_file(1), b"", b"", b"", b"",
                                    whole[:20] + bytes([whole[20] ^ 1]) + whole[21:]])
    yield "journal-stale-tail", case([b"", b"", b"", b"", b"", whole + b"old journal tail"])
    yield "journal-wrong-layout", case([b"", b"", b"", b"", b"",
                                        journal([("DPees.rvk", le(3, NOW))])])
    yield "journal-empty", case([b"", b"", b"", b"", b"", b""])


def cli_cases():
    lines = [
        ["status"], ["--help"], ["--data-dir", "/d", "status"], ["history", "pee"],
        ["series", "feed", "1"], ["series", "poop", "90"], ["series", "pee", "91"],
        ["series", "pee", "0"], ["series", "pee", "-1"], ["series", "pee", "2147483648"],
        ["summary", "poop"], ["record", "feed"], ["record", "cat"], ["end-feed"],
        ["end-feed", "left"], ["end-feed", "middle"], ["delete", "pee", "0"],
        ["delete", "feed", "1999"], ["delete", "feed", "2000"], ["delete", "feed", "+1"],
        ["export", "poop"], ["export", "feed", "out.txt"], ["clear", "--yes"], ["clear"],
        ["--data-dir"], [], ["status", "extra"], ["delete", "pee", "007"],
    ]
    for i, args in enumerate(lines):
        yield f"line-{i:02d}", b"\0".join(a.encode() for a in args)


def main():
    out = sys.argv[1]
    for target, cases in (("load", load_cases()), ("cli_arguments", cli_cases())):
        folder = os.path.join(out, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in cases:
            with open(os.path.join(folder, "seed-" + name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
