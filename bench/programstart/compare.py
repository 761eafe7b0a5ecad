#!/usr/bin/python3
"""The program's start to its first window beside a minimal Qt + DCMTK
program, and the processor time of the program resting on its desktop.

    compare.py <lumivue program> <peer program> [--runs N] [--rest S]

Run on an X display (run.sh starts Xvfb with two RandR monitors). xev
reports every top-level window mapped on the display; one run is the time
from just before a program's exec to the first window it maps. Ours starts
over a data root of its own, prepared by one unmeasured start (the
defaults written, the store's service made); after one unmeasured run
each, the programs run N times each (default 9), alternating, and the
medians are compared. Then ours is started once more and left alone on
its desktop for S seconds (default 10): the processor time it and its
store's service spend there, from /proc, is given as a share of one core.
"""

import argparse
import os
import queue
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time


class MapWatch:
    """The top-level windows mapped on the display, as xev reports them."""

    def __init__(self):
        self.events = queue.Queue()
        self.xev = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"],
                                    stdout=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.xev.stdout:
            if line.startswith("MapNotify event"):
                self.events.put(time.monotonic_ns())

    def drain(self):
        while not self.events.empty():
            self.events.get_nowait()

    def next_map(self, limit):
        return self.events.get(timeout=limit)

    def close(self):
        self.xev.terminate()
        self.xev.wait()


def end(process):
    """Asks the program to end, as its desktop's close would, then waits."""
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=60)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def start_to_window(watch, program, env):
    watch.drain()
    start = time.monotonic_ns()
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        mapped = watch.next_map(120)
    except queue.Empty:
        end(process)
        sys.exit(f"{program} mapped no window")
    return process, (mapped - start) / 1e6


def cpu_ticks(pid):
    """User and system ticks of the process and its children still running."""
    total = 0
    pids = [pid]
    children = f"/proc/{pid}/task/{pid}/children"
    if os.path.exists(children):
        pids += [int(p) for p in open(children).read().split()]
    for p in pids:
        try:
            fields = open(f"/proc/{p}/stat").read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("ours")
    parser.add_argument("peer")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--rest", type=float, default=10)
    args = parser.parse_args()

    root = tempfile.mkdtemp(prefix="lvstart.")
    ours_env = dict(os.environ, LUMIVUE_ROOT=root, TMPDIR=root)
    peer_env = dict(os.environ)
    watch = MapWatch()
    try:
        times = {"ours": [], "peer": []}
        for warm in (True,) + (False,) * args.runs:
            for name, program, env in (("ours", args.ours, ours_env), ("peer", args.peer, peer_env)):
                process, ms = start_to_window(watch, program, env)
                # The whole start is through before the program is ended.
                time.sleep(1.0 if name == "ours" else 0.1)
                end(process)
                if not warm:
                    times[name].append(ms)
        ours = statistics.median(times["ours"])
        peer = statistics.median(times["peer"])
        print(f"start to first window, median of {args.runs}: ours {ours:.1f} ms, peer {peer:.1f} ms, "
              f"ratio {ours / peer:.2f}")

        process, _ = start_to_window(watch, args.ours, ours_env)
        time.sleep(3)  # the start settles
        hz = os.sysconf("SC_CLK_TCK")
        before = cpu_ticks(process.pid)
        time.sleep(args.rest)
        spent = cpu_ticks(process.pid) - before
        end(process)
        print(f"at rest on the empty desktop for {args.rest:.0f} s: {spent} ticks, "
              f"{100.0 * spent / hz / args.rest:.1f} % of a core")
    finally:
        watch.close()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
