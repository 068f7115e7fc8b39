"""Two computers on one machine: two data folders, and two real Syncthing instances sharing the
events/ folder of each over the loopback interface.

Each instance has its own home, listens on 127.0.0.1 only (its GUI and REST API too), knows the
other at tcp://127.0.0.1:PORT, and has global and local discovery, relays, NAT traversal, usage
and crash reporting and upgrades switched off. The shared folder's watcher delay is 1 s. Every
process started here is stopped by its process id when the pair is closed, and is also sent
SIGTERM by the kernel should this script die first.

Used by two_computers_test.py (ctest) and by the longer runs in this folder.
"""
import csv
import ctypes
import io
import json
import os
import random
import signal
import socket
import struct
import subprocess
import threading
import time
import urllib.request
import xml.etree.ElementTree as ET

FOLDER_ID = "tovikka-events"
KINDS = ("feed", "pee", "poop")
FIVE_FILES = ("DFeed.rvk", "TFeed.rvk", "BFeed.rvk", "DPees.rvk", "DPoop.rvk")
TIMES_FILE = {"feed": "DFeed.rvk", "pee": "DPees.rvk", "poop": "DPoop.rvk"}
BREAST_CODE = {"both": 0, "right": 1, "left": 2}
SANITIZER_REPORT = b"Sanitizer"
# The status line's note when another computer's events arrived.
CHANGED_ON = "Changed on "
_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # Runs in the child before exec: the kernel sends SIGTERM should this script end first, so
    # no server outlives a killed test.
    ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


def free_loopback_ports(count):
    sockets = []
    for _ in range(count):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind(("127.0.0.1", 0))
        sockets.append(s)
    ports = [s.getsockname()[1] for s in sockets]
    for s in sockets:
        s.close()
    return ports


def sanitizer_environment():
    return {name: os.environ[name] for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")
            if name in os.environ}


class Computer:
    """One computer: a data folder of its own, its settings and documents folders, and the
    programs run on it."""

    def __init__(self, root, name, cli, window=None):
        self.name = name
        self.root = os.path.join(root, name)
        self.data = os.path.join(self.root, "data")
        self.events = os.path.join(self.data, "events")
        self.cli_path = cli
        self.window_path = window
        for folder in (self.data, self.events, os.path.join(self.events, ".stfolder"),
                       os.path.join(self.root, "home"), os.path.join(self.root, "config"),
                       os.path.join(self.root, "quiet")):
            os.makedirs(folder, exist_ok=True)

    def environment(self):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC", "LANG": "C.UTF-8",
               "HOME": os.path.join(self.root, "home"),
               "XDG_CONFIG_HOME": os.path.join(self.root, "config"),
               "TOVIKKA_DOCUMENTS_DIR": os.path.join(self.root, "home"),
               "TOVIKKA_SHARE_DIR": os.path.join(self.root, "quiet"),
               "TOVIKKA_DATA_DIR": self.data}
        for name in ("QT_QPA_PLATFORM", "DISPLAY", "XAUTHORITY"):
            if name in os.environ:
                env[name] = os.environ[name]
        env.update(sanitizer_environment())
        return env

    def cli(self, *args, timeout=60):
        return subprocess.run([self.cli_path, "--data-dir", self.data] + list(args),
                              env=self.environment(), capture_output=True, timeout=timeout,
                              check=False)

    def open_window(self, platform=None):
        return Window(self, platform)

    def file_bytes(self):
        files = {}
        for name in FIVE_FILES:
            try:
                with open(os.path.join(self.data, name), "rb") as f:
                    files[name] = f.read()
            except FileNotFoundError:
                files[name] = None
        return files

    def entries(self):
        """The five files decoded: kind -> the list's entries, newest first; a feed as
        (seconds, duration, breast code), a pee or poop as seconds."""
        files = self.file_bytes()

        def values(name):
            data = files[name] or b""
            return list(struct.unpack("<%di" % (len(data) // 4), data[:len(data) // 4 * 4]))

        found = {}
        for kind in KINDS:
            times = values(TIMES_FILE[kind])
            count = max(0, min(times[0], len(times) - 1)) if times else 0
            found[kind] = times[1:1 + count]
        durations, breasts = values("TFeed.rvk"), values("BFeed.rvk")
        found["feed"] = [(s, durations[i] if i < len(durations) else None,
                          breasts[i] if i < len(breasts) else None)
                         for i, s in enumerate(found["feed"])]
        return found

    def archived(self):
        """The archive's entries, in the form of entries()."""
        found = {kind: [] for kind in KINDS}
        try:
            with open(os.path.join(self.data, "tovikka-archive.tsv"), "rb") as f:
                lines = f.read().decode("utf-8", "replace").splitlines()
        except FileNotFoundError:
            return found
        for line in lines:
            fields = line.split("\t")
            if len(fields) != 4 or fields[0] not in found:
                continue
            seconds = int(fields[1])
            if fields[0] == "feed":
                duration = int(fields[2]) if fields[2] else 0
                found["feed"].append((seconds, duration, BREAST_CODE.get(fields[3], 0)))
            else:
                found[fields[0]].append(seconds)
        return found

    def entries_and_archive(self):
        listed, archived = self.entries(), self.archived()
        return {kind: listed[kind] + archived[kind] for kind in KINDS}

    def view(self):
        """What this computer shows: every kind's history with the archive, and the CSV export
        of every kind (seconds, durations and breasts), both built by tovikka-cli's reading
        commands."""
        shown = {}
        for kind in KINDS:
            done = self.cli("history", kind, "--all")
            shown["history " + kind] = (done.returncode, done.stdout.decode("utf-8", "replace"))
        done = self.cli("export", "all", "-", "--format", "csv", "--all")
        shown["csv"] = (done.returncode, done.stdout.decode("utf-8", "replace"))
        return shown

    def exported(self):
        """The entries of tovikka-cli's CSV export of every kind with the archive (the view a
        reading command builds from the events), in the form of entries() with the feeds'
        durations in whole minutes."""
        done = self.cli("export", "all", "-", "--format", "csv", "--all")
        found = {kind: [] for kind in KINDS}
        for row in csv.DictReader(io.StringIO(done.stdout.decode("utf-8", "replace"))):
            seconds = int(row["seconds"])
            if row["kind"] == "feed":
                found["feed"].append((seconds, row["duration_minutes"], row["breast"]))
            elif row["kind"] in found:
                found[row["kind"]].append(seconds)
        return found

    def leftovers(self):
        """Conflict copies and sync temporary files anywhere in the data folder."""
        found = []
        for folder, _, names in os.walk(self.data):
            for name in names:
                if ".sync-conflict-" in name or name.startswith(".syncthing."):
                    found.append(os.path.relpath(os.path.join(folder, name), self.data))
        return sorted(found)

    def published(self):
        """The logs in events/, by name, as bytes (the folder marker and temporary files left
        out)."""
        logs = {}
        for name in sorted(os.listdir(self.events)):
            path = os.path.join(self.events, name)
            if name.startswith(".") or not os.path.isfile(path):
                continue
            try:
                with open(path, "rb") as f:
                    logs[name] = f.read()
            except FileNotFoundError:
                pass  # replaced by the sync tool just now
        return logs


class Window:
    """The real main window over one computer's data folder (sync_window_driver), driven one
    command at a time."""

    def __init__(self, computer, platform=None):
        env = computer.environment()
        if platform:
            env["QT_QPA_PLATFORM"] = platform
        env.setdefault("QT_QPA_PLATFORM", "offscreen")
        # What the window writes to stderr (a sanitizer's report) is kept beside its folder.
        self.log_path = os.path.join(computer.root, "window.log")
        with open(self.log_path, "ab") as log:
            self.process = subprocess.Popen([computer.window_path], env=env,
                                            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                            stderr=log, preexec_fn=_die_with_parent)
        self.computer = computer
        self.lock = threading.Lock()
        if self._line() != "ready":
            raise RuntimeError("the window did not start on " + computer.data)

    def _line(self):
        return self.process.stdout.readline().decode("utf-8", "replace").rstrip("\n")

    def ask(self, command):
        with self.lock:
            self.process.stdin.write((command + "\n").encode())
            self.process.stdin.flush()
            return self._line()

    def close(self):
        """Quits the window; returns its exit status (a sanitizer's report makes it non-zero)."""
        if self.process.poll() is None:
            try:
                self.ask("quit")
                self.process.wait(timeout=30)
            except (OSError, ValueError, subprocess.TimeoutExpired):
                pass
        stop_process(self.process)
        return self.process.returncode


def stop_process(process):
    if process.poll() is not None:
        return
    os.kill(process.pid, signal.SIGTERM)
    try:
        process.wait(timeout=15)
    except subprocess.TimeoutExpired:
        os.kill(process.pid, signal.SIGKILL)
        process.wait()


class Syncthing:
    """One Syncthing instance with its own home, sharing one computer's events/."""

    def __init__(self, binary, computer, name):
        self.binary = binary
        self.computer = computer
        self.name = name
        self.home = os.path.join(computer.root, "syncthing")
        self.process = None
        self.log = None
        done = subprocess.run([binary, "generate", "--home=" + self.home, "--no-default-folder",
                               "--skip-port-probing"], env=self.environment(),
                              capture_output=True, check=False, timeout=60)
        if done.returncode != 0:
            raise RuntimeError("syncthing generate: " + done.stderr.decode())
        self.config_path = os.path.join(self.home, "config.xml")
        self.tree = ET.parse(self.config_path)
        config = self.tree.getroot()
        self.device_id = config.find("device").get("id")
        self.api_key = config.find("gui/apikey").text

    def environment(self):
        # STMONITORED: Syncthing runs as the one process started here, without the monitor
        # process that would otherwise start it again as a child, so its process id is the one
        # to stop (and the one the kernel stops should this script die).
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                "HOME": os.path.join(self.computer.root, "home"),
                "STNOUPGRADE": "1", "STNODEFAULTFOLDER": "1", "STNORESTART": "1",
                "STMONITORED": "yes"}

    def configure(self, gui_port, sync_port, other, other_sync_port):
        config = self.tree.getroot()
        config.find("device").set("name", self.name)
        config.find("gui/address").text = "127.0.0.1:%d" % gui_port
        options = config.find("options")
        settings = {
            "listenAddress": "tcp://127.0.0.1:%d" % sync_port,
            "globalAnnounceEnabled": "false", "localAnnounceEnabled": "false",
            "relaysEnabled": "false", "natEnabled": "false", "urAccepted": "-1",
            "urSeen": "3", "crashReportingEnabled": "false", "autoUpgradeIntervalH": "0",
            "startBrowser": "false", "announceLANAddresses": "false",
            "stunKeepaliveStartS": "0", "stunKeepaliveMinS": "0",
        }
        for key, value in settings.items():
            element = options.find(key)
            if element is None:
                element = ET.SubElement(options, key)
            element.text = value
        # The other computer, from the defaults' device, at its fixed loopback address.
        peer = _copy(config.find("defaults/device"))
        peer.set("id", other.device_id)
        peer.set("name", other.name)
        peer.find("address").text = "tcp://127.0.0.1:%d" % other_sync_port
        _insert_after_devices(config, peer)
        # The shared folder, from the defaults' folder: this computer's events/.
        folder = _copy(config.find("defaults/folder"))
        folder.set("id", FOLDER_ID)
        folder.set("label", "Tovikka events")
        folder.set("path", self.computer.events)
        folder.set("fsWatcherEnabled", "true")
        folder.set("fsWatcherDelayS", "1")
        folder.set("rescanIntervalS", "3600")
        for device in folder.findall("device"):
            folder.remove(device)
        for position, device_id in enumerate((self.device_id, other.device_id)):
            member = ET.Element("device", {"id": device_id, "introducedBy": ""})
            ET.SubElement(member, "encryptionPassword")
            folder.insert(1 + position, member)
        config.insert(0, folder)
        self.tree.write(self.config_path)
        self.gui = "http://127.0.0.1:%d" % gui_port
        self.other = other

    def start(self):
        self.log = open(os.path.join(self.home, "serve.log"), "wb")
        self.process = subprocess.Popen(
            [self.binary, "serve", "--home=" + self.home, "--no-browser", "--no-restart",
             "--no-upgrade", "--logflags=3"],
            env=self.environment(), stdout=self.log, stderr=subprocess.STDOUT,
            preexec_fn=_die_with_parent)

    def stop(self):
        if self.process is not None:
            stop_process(self.process)
        if self.log is not None:
            self.log.close()

    def rest(self, path, method="GET"):
        request = urllib.request.Request(self.gui + path, method=method,
                                         headers={"X-API-Key": self.api_key})
        with urllib.request.urlopen(request, timeout=10) as answer:
            body = answer.read()
        return json.loads(body) if body else None

    def try_rest(self, path):
        try:
            return self.rest(path)
        except (OSError, ValueError):
            return None

    def ready(self):
        ping = self.try_rest("/rest/system/ping")
        return ping is not None and ping.get("ping") == "pong"

    def connected(self):
        connections = self.try_rest("/rest/system/connections")
        if connections is None:
            return False
        return connections.get("connections", {}).get(self.other.device_id, {}).get("connected")

    def idle(self):
        status = self.try_rest("/rest/db/status?folder=" + FOLDER_ID)
        completion = self.try_rest("/rest/db/completion?folder=%s&device=%s" %
                                   (FOLDER_ID, self.other.device_id))
        if status is None or completion is None:
            return False
        return (status.get("state") == "idle" and status.get("needTotalItems") == 0 and
                completion.get("completion") == 100 and completion.get("needItems") == 0)

    def scan(self):
        try:
            self.rest("/rest/db/scan?folder=" + FOLDER_ID, method="POST")
        except OSError:
            pass

    def tail(self, lines=30):
        try:
            with open(os.path.join(self.home, "serve.log"), "rb") as f:
                return b"\n".join(f.read().splitlines()[-lines:]).decode("utf-8", "replace")
        except OSError:
            return ""


def _copy(element):
    return ET.fromstring(ET.tostring(element))


def _insert_after_devices(config, device):
    children = list(config)
    last = max(i for i, child in enumerate(children) if child.tag == "device")
    config.insert(last + 1, device)


def wait_for(condition, timeout, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step)
    return condition()


class Pair:
    """Two computers whose events/ folders two Syncthing instances share."""

    def __init__(self, root, syncthing, cli, window=None):
        self.computers = [Computer(root, "left", cli, window), Computer(root, "right", cli, window)]
        self.instances = []
        self.windows = []
        try:
            self.instances = [Syncthing(syncthing, c, c.name) for c in self.computers]
            gui_left, gui_right, sync_left, sync_right = free_loopback_ports(4)
            left, right = self.instances
            left.configure(gui_left, sync_left, right, sync_right)
            right.configure(gui_right, sync_right, left, sync_left)
            for instance in self.instances:
                instance.start()
            for instance in self.instances:
                if not wait_for(instance.ready, 60):
                    raise RuntimeError("Syncthing did not answer:\n" + instance.tail())
            for instance in self.instances:
                if not wait_for(instance.connected, 60):
                    raise RuntimeError("the two Syncthing instances did not connect:\n" +
                                       instance.tail())
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def open_window(self, computer, platform=None):
        window = computer.open_window(platform)
        self.windows.append(window)
        return window

    def close_windows(self):
        """Quits every window; returns the computers' names whose window did not exit with 0."""
        failed = [w.computer.name for w in self.windows if w.close() != 0]
        self.windows = []
        return failed

    def close(self):
        self.close_windows()
        for instance in self.instances:
            instance.stop()

    def wait_in_sync(self, timeout=120):
        """Until both instances are idle, each has everything of the other, and both events/
        folders hold the same logs byte for byte, twice in a row half a second apart."""
        for instance in self.instances:
            instance.scan()
        deadline = time.monotonic() + timeout
        agreed = 0
        while time.monotonic() < deadline:
            left, right = (c.published() for c in self.computers)
            if all(i.idle() for i in self.instances) and left == right:
                agreed += 1
                if agreed == 2:
                    return True
            else:
                agreed = 0
            time.sleep(0.5)
        return False


def run_at_random(computer, seconds, rng, acknowledged, failures, pause=(0.0, 0.3)):
    """tovikka-cli on one computer at random for `seconds`: pees, poops, feeds and ends of
    feeds. Each acknowledged command (exit 0) is kept with the time span it ran in."""
    end = time.monotonic() + seconds
    fed = False
    while time.monotonic() < end:
        action = rng.choices(("pee", "poop", "feed", "end"), weights=(3, 2, 2, 2))[0]
        if action == "end" and not fed:
            action = "feed"
        breast = rng.choice(tuple(BREAST_CODE)) if action == "end" else None
        args = ("end-feed", breast) if action == "end" else ("record", action)
        before = time.time()
        done = computer.cli(*args)
        after = time.time()
        if done.returncode == 0:
            acknowledged.append({"computer": computer.name, "by": "cli", "what": action,
                                 "breast": breast, "from": before, "to": after})
            fed = fed or action == "feed"
        else:
            failures.append((computer.name, args, done.returncode,
                             done.stderr.decode("utf-8", "replace")))
        if SANITIZER_REPORT in done.stderr or b"runtime error:" in done.stderr:
            failures.append((computer.name, args, "sanitizer", done.stderr.decode()))
        time.sleep(rng.uniform(*pause))


def tap_at_random(window, computer, seconds, rng, acknowledged, failures, pause=(0.5, 1.5)):
    """The window on one computer tapped at random: pee, poop and start of feed."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        kind = rng.choice(KINDS)
        before = time.time()
        answer = window.ask("tap " + kind)
        after = time.time()
        if answer == "ok":
            acknowledged.append({"computer": computer.name, "by": "window", "what": kind,
                                 "breast": None, "from": before, "to": after})
        else:
            failures.append((computer.name, ("tap", kind), answer))
        time.sleep(rng.uniform(*pause))


def missing_records(entries, acknowledged):
    """The acknowledged records that `entries` (Computer.entries()) do not hold: each record is
    matched to one entry of its kind whose time lies in the span its command ran in (earliest
    span end first, which finds a match whenever one exists). Returns (missing, unmatched
    entries by kind)."""
    missing = []
    unmatched = {}
    for kind in KINDS:
        times = sorted(e[0] if kind == "feed" else e for e in entries[kind])
        spans = sorted((a for a in acknowledged if a["what"] == kind), key=lambda a: a["to"])
        for span in spans:
            low, high = int(span["from"]) - 1, int(span["to"]) + 1
            match = next((i for i, t in enumerate(times) if low <= t <= high), None)
            if match is None:
                missing.append(span)
            else:
                del times[match]
        unmatched[kind] = times
    return missing, unmatched


def torn_feeds(entries, acknowledged):
    """Feeds whose duration and breast no acknowledged end of feed could have given: an end
    sets the duration to its own time minus the feed's start, and its breast."""
    ends = [a for a in acknowledged if a["what"] == "end"]
    torn = []
    for start, duration, breast in entries["feed"]:
        if duration is None or breast is None:
            torn.append((start, duration, breast))
            continue
        if duration == 0 and breast == 0:
            continue  # not ended (or ended on both breasts within its first second)
        ended = start + duration
        if not any(BREAST_CODE[a["breast"]] == breast and
                   int(a["from"]) - 1 <= ended <= int(a["to"]) + 1 for a in ends):
            torn.append((start, duration, breast))
    return torn


def seeded_random(seed=None):
    seed = int(seed if seed is not None else time.time())
    return seed, random.Random(seed)
