#!/usr/bin/env python3
"""tovikka-cli's CSV and JSON read back by Python's own csv and json parsers.

Usage: cli_formats_test.py PATH_OF_TOVIKKA_CLI
"""
import csv
import io
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest

CLI = None
INT32_MIN = -2**31
INT32_MAX = 2**31 - 1

# Europe/Berlin, around the change to summer time on 29 March 2026 (02:00 CET -> 03:00 CEST).
BEFORE_CHANGE = 1774745999  # 01:59:59+01:00
AFTER_CHANGE = 1774746000   # 03:00:00+02:00


def le32(values):
    return struct.pack("<%di" % len(values), *values)


class FormatsTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.tmp.name, "data")
        os.mkdir(self.data)
        feeds = [AFTER_CHANGE, BEFORE_CHANGE, INT32_MAX]
        self.write("DFeed.rvk", le32([len(feeds)] + feeds))
        self.write("TFeed.rvk", le32([1530, 0, 120]))   # 25 min; no end; 2 min
        self.write("BFeed.rvk", le32([2, 0, 77]))        # left; (none); an unknown code
        self.write("DPees.rvk", le32([1, INT32_MIN]))
        self.write("DPoop.rvk", le32([0]))
        # The archive, oldest first, with one damaged line.
        self.write("tovikka-archive.tsv",
                   b"pee\t1000\t\t\nnot a line\nfeed\t2000\t60\tboth\npoop\t3000\t\t\n")

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, data):
        with open(os.path.join(self.data, name), "wb") as f:
            f.write(data)

    def run_cli(self, *args):
        env = {"TZ": "Europe/Berlin", "HOME": self.tmp.name,
               "TOVIKKA_DOCUMENTS_DIR": self.tmp.name}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        done = subprocess.run([CLI, "--data-dir", self.data] + list(args), env=env,
                              capture_output=True, check=False)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.decode("utf-8"), done.stderr.decode("utf-8")

    def test_csv_of_every_kind_with_the_archive(self):
        out, err = self.run_cli("export", "all", "-", "--format", "csv", "--all")
        self.assertIn("skipped 1 damaged line of the archive", err)
        self.assertNotIn("\r", out)
        rows = list(csv.reader(io.StringIO(out, newline=""), strict=True))
        self.assertEqual(rows[0], ["kind", "time", "seconds", "duration_minutes", "breast"])
        self.assertEqual(rows[1:], [
            ["feed", "2026-03-29T03:00:00+02:00", str(AFTER_CHANGE), "25", "left"],
            ["feed", "2026-03-29T01:59:59+01:00", str(BEFORE_CHANGE), "", ""],
            ["feed", "2038-01-19T04:14:07+01:00", str(INT32_MAX), "2", "77"],
            ["feed", "1970-01-01T01:33:20+01:00", "2000", "1", "both"],
            ["pee", "1901-12-13T21:45:52+01:00", str(INT32_MIN), "", ""],
            ["pee", "1970-01-01T01:16:40+01:00", "1000", "", ""],
            ["poop", "1970-01-01T01:50:00+01:00", "3000", "", ""],
        ])
        # Without --all the archive is not read.
        out, err = self.run_cli("export", "all", "-", "--format", "csv")
        self.assertEqual(err, "")
        self.assertEqual(len(list(csv.reader(io.StringIO(out, newline="")))), 1 + 4)

    def test_json_export_matches_the_csv(self):
        out, _ = self.run_cli("export", "all", "-", "--format", "json", "--all")
        rows = json.loads(out)
        self.assertEqual(len(rows), 7)
        for row in rows:
            self.assertEqual(sorted(row), sorted(
                ["kind", "time", "seconds", "duration_minutes", "breast", "text"]))
        self.assertEqual(rows[0]["duration_minutes"], 25)
        self.assertIsNone(rows[1]["duration_minutes"])
        self.assertIsNone(rows[1]["breast"])
        self.assertEqual(rows[1]["time"], "2026-03-29T01:59:59+01:00")
        self.assertEqual(rows[4]["seconds"], INT32_MIN)
        self.assertTrue(rows[0]["text"].startswith("Feed at 3:00 Mar 29, 2026 from left breast"))
        # The text is the sentence of history --all, line by line.
        history, _ = self.run_cli("history", "feed", "--all")
        self.assertEqual([r["text"] for r in rows if r["kind"] == "feed"],
                         history.split("\n")[:-1])

    def test_every_json_document_parses(self):
        for args in (["status", "--json"], ["history", "pee", "--json"],
                     ["--json", "history", "feed", "--all"], ["series", "feed", "90", "--json"],
                     ["summary", "pee", "--json"], ["report", "--json", "--days", "90"]):
            out, _ = self.run_cli(*args)
            json.loads(out)
        status = json.loads(self.run_cli("status", "--json")[0])
        self.assertEqual(sorted(status), ["feed", "pee", "poop"])
        self.assertIsNone(status["poop"]["last"])
        self.assertEqual(status["feed"]["last"], "2026-03-29T03:00:00+02:00")
        report = json.loads(self.run_cli("report", "--json", "--days", "90")[0])
        self.assertEqual(len(report["days"]), 90)
        self.assertNotIn("date", report["totals"])
        self.assertNotIn("date", report["means"])


if __name__ == "__main__":
    CLI = sys.argv.pop(1)
    unittest.main()
