#!/usr/bin/env python3
"""A screenshot of two computers' windows side by side: two data folders synced by two real
Syncthing instances, a pee tapped in the left window, and the right window's status line once
it noted the change. Run it on a display of its own:

  xvfb-run -s "-screen 0 1400x800x24" tests/sync/two_windows_screenshot.py \\
      --syncthing /usr/bin/syncthing --cli build/cli/tovikka-cli \\
      --window build/tests/sync/sync_window_driver --out two-windows.png

It needs ImageMagick's `import`; it prints both windows' status lines.
"""
import argparse
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import sync_pair


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--syncthing", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--window", required=True)
    parser.add_argument("--out", required=True)
    arguments = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    root = tempfile.mkdtemp(prefix="tovikka-screenshot-")
    try:
        with sync_pair.Pair(root, arguments.syncthing, arguments.cli, arguments.window) as pair:
            left, right = pair.computers
            # Some history on both computers first, synced, so both windows have a log to show.
            for computer, kind in ((left, "feed"), (right, "pee"), (left, "poop")):
                computer.cli("record", kind)
            pair.wait_in_sync()
            windows = [pair.open_window(c, platform="xcb") for c in pair.computers]
            windows[0].ask("move 0 0")
            windows[1].ask("move 700 0")
            for window in windows:
                window.ask("reload")
            print("left tap:", windows[0].ask("tap pee"))
            deadline = time.monotonic() + 60
            while sync_pair.CHANGED_ON not in windows[1].ask("status") and \
                    time.monotonic() < deadline:
                time.sleep(0.05)
            time.sleep(0.5)  # the repaint of the line
            for name, window in zip(("left", "right"), windows):
                print(name, "status:", window.ask("status"))
                print(name, "labels:", window.ask("labels"))
            subprocess.run(["import", "-window", "root", arguments.out], check=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
