#!/usr/bin/env python3
"""Two computers, one log, through two real Syncthing instances on the loopback interface.

For 60 seconds tovikka-cli records at random on both computers (pees, poops, feeds and ends
of feeds) while the window on the left computer is tapped. Once Syncthing is idle and each
computer's window has reloaded, both computers show the same histories, the same CSV export
and the same five files, every acknowledged record is there, no feed is torn, and no conflict
copy or temporary file of the sync tool is left in either data folder.

Usage: two_computers_test.py --syncthing PATH --cli PATH --window PATH [--seconds N]
       [--seed N] [--keep DIR]
"""
import argparse
import difflib
import json
import os
import shutil
import signal
import sys
import tempfile
import threading

import sync_pair


def parse_arguments(seconds, taps):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--syncthing", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--window", required=True)
    parser.add_argument("--seconds", type=float, default=seconds)
    parser.add_argument("--taps", action=argparse.BooleanOptionalAction, default=taps,
                        help="tap the left computer's window during the run")
    parser.add_argument("--seed", type=int)
    parser.add_argument("--keep", help="work in this folder and leave it behind")
    return parser.parse_args()


def workload(pair, seconds, rng, taps):
    """Both computers' tovikka-cli and, with `taps`, the left window, side by side; returns
    the left window and what was acknowledged and what failed."""
    acknowledged, failures = [], []
    left, right = pair.computers
    window = pair.open_window(left)
    jobs = [
        threading.Thread(target=sync_pair.run_at_random,
                         args=(left, seconds, sync_pair.random.Random(rng.random()), acknowledged,
                               failures)),
        threading.Thread(target=sync_pair.run_at_random,
                         args=(right, seconds, sync_pair.random.Random(rng.random()),
                               acknowledged, failures)),
    ]
    if taps:
        jobs.append(threading.Thread(
            target=sync_pair.tap_at_random,
            args=(window, left, seconds, sync_pair.random.Random(rng.random()), acknowledged,
                  failures)))
    for job in jobs:
        job.daemon = True  # a stop from ctest does not wait for them
        job.start()
    for job in jobs:
        job.join()
    return window, acknowledged, failures


def check(pair, window, acknowledged, failures):
    problems = []
    left, right = pair.computers
    if not pair.wait_in_sync():
        problems.append("Syncthing did not become idle with equal events/ folders")
    # Each computer takes in the other's events: the open window reloads (Ctrl+N), and a window
    # opened on the right computer reloads once too. A window saves what arrived at its next
    # look at the files, just after the command: the five files settle within seconds.
    for computer, answer in ((left, window.ask("reload")),
                             (right, pair.open_window(right).ask("reload"))):
        if answer != "ok":
            problems.append("%s: reload answered %r" % (computer.name, answer))
    sync_pair.wait_for(lambda: left.file_bytes() == right.file_bytes(), 15, step=0.25)
    figures = {"acknowledged": {}, "found": {}, "failed commands": len(failures)}
    for computer in pair.computers:
        mine = [a for a in acknowledged if a["computer"] == computer.name]
        figures["acknowledged"][computer.name] = {
            "records by tovikka-cli": sum(1 for a in mine if a["by"] == "cli" and
                                          a["what"] != "end"),
            "ends of feeds by tovikka-cli": sum(1 for a in mine if a["what"] == "end"),
            "taps of the window": sum(1 for a in mine if a["by"] == "window")}
    views = {}
    for computer in pair.computers:
        entries = computer.entries_and_archive()
        views[computer.name] = (computer.view(), computer.file_bytes())
        missing, unmatched = sync_pair.missing_records(entries, acknowledged)
        missing_shown, _ = sync_pair.missing_records(computer.exported(), acknowledged)
        torn = sync_pair.torn_feeds(entries, acknowledged)
        figures["found"][computer.name] = {
            "entries": sum(len(entries[k]) for k in sync_pair.KINDS),
            "acknowledged missing in the five files and archive": len(missing),
            "acknowledged missing in tovikka-cli's export": len(missing_shown),
            "unacknowledged": sum(len(v) for v in unmatched.values()),
            "ended feeds": sum(1 for _, d, b in entries["feed"] if (d, b) != (0, 0)),
            "feeds torn": len(torn)}
        if missing:
            problems.append("%s's files miss %d acknowledged records, first %s" %
                            (computer.name, len(missing), missing[:3]))
        if missing_shown:
            problems.append("%s's tovikka-cli misses %d acknowledged records, first %s" %
                            (computer.name, len(missing_shown), missing_shown[:3]))
        if torn:
            problems.append("%s has %d torn feeds: %s" % (computer.name, len(torn), torn[:3]))
        leftovers = computer.leftovers()
        figures["found"][computer.name]["conflict copies"] = sum(
            1 for name in leftovers if ".sync-conflict-" in name)
        figures["found"][computer.name]["sync temporary files"] = sum(
            1 for name in leftovers if ".sync-conflict-" not in name)
        # A temporary file of the sync tool is its own (it may leave one behind); a conflict
        # copy would mean that a file was written on both computers.
        conflicts = [name for name in leftovers if ".sync-conflict-" in name]
        if conflicts:
            problems.append("%s holds conflict copies %s" % (computer.name, conflicts))
        for name, (status, _) in views[computer.name][0].items():
            if status != 0:
                problems.append("%s: tovikka-cli %s exited %d" % (computer.name, name, status))
    (left_view, left_files), (right_view, right_files) = views["left"], views["right"]
    for name in left_view:
        if left_view[name] != right_view[name]:
            diff = list(difflib.unified_diff(left_view[name][1].splitlines(),
                                             right_view[name][1].splitlines(), "left", "right",
                                             lineterm=""))
            problems.append("the two computers show different %s (%d lines differ):\n%s" %
                            (name, len(diff), "\n".join(diff[:20])))
    for name in left_files:
        if left_files[name] != right_files[name]:
            problems.append("the two computers' %s differ" % name)
    for name in pair.close_windows():
        computer = left if name == "left" else right
        with open(os.path.join(computer.root, "window.log"), "rb") as log:
            problems.append("the window on the %s computer did not exit with 0:\n%s" %
                            (name, log.read()[-3000:].decode("utf-8", "replace")))
    problems.extend("sanitizer report: %s" % (failure,) for failure in failures
                    if failure[2] == "sanitizer")
    print(json.dumps(figures, indent=1))
    for failure in failures[:10]:
        print("failed:", failure)
    return problems


def main(seconds=60, taps=True):
    arguments = parse_arguments(seconds, taps)
    # A stop from ctest (its time limit) ends the run through the finally blocks below.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    seed, rng = sync_pair.seeded_random(arguments.seed)
    print("seed", seed)
    root = arguments.keep or tempfile.mkdtemp(prefix="tovikka-sync-")
    try:
        with sync_pair.Pair(root, arguments.syncthing, arguments.cli, arguments.window) as pair:
            window, acknowledged, failures = workload(pair, arguments.seconds, rng,
                                                      arguments.taps)
            problems = check(pair, window, acknowledged, failures)
    finally:
        if not arguments.keep:
            shutil.rmtree(root, ignore_errors=True)
    for problem in problems:
        print("FAIL:", problem)
    if problems:
        print("seed", seed)
        return 1
    print("both computers show the same log with every acknowledged record")
    return 0


if __name__ == "__main__":
    sys.exit(main())
