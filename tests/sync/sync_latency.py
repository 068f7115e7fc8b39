#!/usr/bin/env python3
"""How long a record on one computer takes to show on the other, through two real Syncthing
instances (watcher delay 1 s): `tovikka-cli record pee` on the right computer, then the time
until the left computer's tovikka-cli shows one pee more, and until the status line of the
window open on the left computer notes the change. Prints each trial and the medians.

Usage: sync_latency.py --syncthing PATH --cli PATH --window PATH [--trials N] [--keep DIR]
"""
import argparse
import json
import random
import shutil
import signal
import statistics
import sys
import tempfile
import time

import sync_pair


def pees(computer):
    done = computer.cli("history", "pee")
    return len(done.stdout.splitlines()) if done.returncode == 0 else -1


def trial(pair, window):
    left, right = pair.computers
    window.ask("reload")
    before = pees(left)
    done = right.cli("record", "pee")
    if done.returncode != 0:
        raise RuntimeError(done.stderr.decode())
    recorded = time.monotonic()
    shown = noted = None
    # Syncthing needs about a second with its watcher delay at 1 s; 15 s is plenty for either.
    deadline = recorded + 15
    while time.monotonic() < deadline and (shown is None or noted is None):
        now = time.monotonic()
        if shown is None and pees(left) > before:
            shown = now - recorded
        if noted is None and sync_pair.CHANGED_ON in window.ask("status"):
            noted = now - recorded
        time.sleep(0.02)
    return shown, noted, window.ask("status")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--syncthing", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--window", required=True)
    parser.add_argument("--trials", type=int, default=20)
    parser.add_argument("--keep")
    arguments = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    root = arguments.keep or tempfile.mkdtemp(prefix="tovikka-latency-")
    shown, noted = [], []
    try:
        with sync_pair.Pair(root, arguments.syncthing, arguments.cli, arguments.window) as pair:
            left, right = pair.computers
            # Both logs exist on both computers before the first trial.
            for computer in pair.computers:
                computer.cli("record", "poop")
            pair.wait_in_sync()
            window = pair.open_window(left)
            for number in range(arguments.trials):
                time.sleep(random.uniform(1.0, 2.5))
                cli_seconds, line_seconds, status = trial(pair, window)
                print(json.dumps({"trial": number + 1, "tovikka-cli": cli_seconds,
                                  "status line": line_seconds, "status": status}))
                if cli_seconds is not None:
                    shown.append(cli_seconds)
                if line_seconds is not None:
                    noted.append(line_seconds)
    finally:
        if not arguments.keep:
            shutil.rmtree(root, ignore_errors=True)
    print(json.dumps({
        "trials": arguments.trials,
        "median seconds until tovikka-cli shows it": statistics.median(shown) if shown else None,
        "median seconds until the status line notes it":
            statistics.median(noted) if noted else None,
        "shown": len(shown), "noted": len(noted)}))
    return 0 if len(shown) == arguments.trials else 1


if __name__ == "__main__":
    sys.exit(main())
