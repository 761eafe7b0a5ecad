#!/usr/bin/python3
"""The program's start to the first image of a study that its "Local
Studies" pane lists, beside a minimal Qt + DCMTK viewer's start to the same
image, and the peak memory of each with the study open.

    compare.py <make program> <our program> <peer program> <screen watcher> [--runs N] [--shots FOLDER]

Run on the X display of two RandR monitors that run.sh starts. The make
program (storeopen_make) saves a CT series of 500 images through the study
store once; a data root of ours gets its defaults from one unmeasured start
and that study folder in its store. One run of ours is its exec, the study's
row showing in the pane (the watcher sees it on the screen), a double-click
on the row as the user gives it (xdotool), and the study's first image on
the screen in the viewport it opens in; one run of the peer (storeopen_dcmtk
--stay) is its exec, its read of the study's DICOMDIR and of the first image
with DicomImage, and that image on the screen, scaled to the monitor. The
same watcher judges both screens (studystart_screenwatch). After one
unmeasured run each the programs run N times each (default 9), alternating;
the medians are compared. A second after the image shows, the peak resident
set of each process (VmHWM; ours and its store's service apart) is read
from /proc. With --shots the screen of each program's last run is kept there.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

# The first monitor, 1280 x 1024. Ours: the pane's first row and the left
# viewport (the rows and viewport of lumivue/tests/program_xvfb_test.sh),
# probed in the middle; the peer fills the monitor with the image.
OUR_ROW = (502, 882, 470, 18)
OUR_CLICK = (700, 892)
OUR_IMAGE = (488 - 32, 437 - 32, 64, 64)
PEER_IMAGE = (640 - 32, 512 - 32, 64, 64)
LIMIT = 60  # seconds a step may take on a loaded machine


class Watcher:
    """The screen watcher, asked one rectangle at a time."""

    def __init__(self, program):
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            sys.exit("the screen watcher did not start")

    def wait(self, kind, rect):
        self.process.stdin.write(f"{kind} {' '.join(map(str, rect))} {LIMIT}\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().split()
        if len(answer) != 2 or answer[0] != "seen":
            return None
        return int(answer[1])

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def end(process):
    """Asks the program to end, as its desktop's close would, then waits."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=60)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def peak_kib(pid):
    """VmHWM of the process, in KiB; 0 when it is gone."""
    try:
        for line in open(f"/proc/{pid}/status"):
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def children(pid):
    try:
        return [int(p) for p in open(f"/proc/{pid}/task/{pid}/children").read().split()]
    except OSError:
        return []


def shoot(shots, name):
    if shots:
        subprocess.run(["import", "-window", "root", os.path.join(shots, name + ".png")], check=False)


def run_ours(watcher, program, env, shots=None, last=False):
    """(ms to the row, ms to the image, peak KiB of the program, of its service)."""
    start = time.monotonic_ns()
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        listed = watcher.wait("row", OUR_ROW)
        if listed is None:
            shoot(shots, "ours_no_row")
            sys.exit("our program never listed the study")
        subprocess.run(["xdotool", "mousemove", *map(str, OUR_CLICK), "click", "--repeat", "2", "--delay", "20", "1"],
                       check=True)
        shown = watcher.wait("image", OUR_IMAGE)
        if shown is None:
            shoot(shots, "ours_no_image")
            sys.exit("our program never showed the study's image")
        time.sleep(1.0)
        shoot(last and shots, "ours")
        service = sum(peak_kib(child) for child in children(process.pid))
        return (listed - start) / 1e6, (shown - start) / 1e6, peak_kib(process.pid), service
    finally:
        end(process)


def run_peer(watcher, program, base, shots=None, last=False):
    """(ms to the image, peak KiB)."""
    start = time.monotonic_ns()
    process = subprocess.Popen([program, base, "--stay"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        shown = watcher.wait("image", PEER_IMAGE)
        if shown is None:
            shoot(shots, "peer_no_image")
            sys.exit("the peer never showed the image")
        time.sleep(1.0)
        shoot(last and shots, "peer")
        return (shown - start) / 1e6, peak_kib(process.pid)
    finally:
        end(process)


def prepare_root(make, program, base):
    """Our data root: the defaults of one start, then the study in its store."""
    subprocess.run([make, base], check=True)
    root = os.path.join(base, "lv")
    os.makedirs(root)
    env = dict(os.environ, LUMIVUE_ROOT=root, TMPDIR=root)
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    log = os.path.join(root, "log", "workstation.log")
    deadline = time.monotonic() + LIMIT
    while time.monotonic() < deadline:
        if os.path.exists(log) and "Workstation started" in open(log, errors="replace").read():
            break
        time.sleep(0.1)
    else:
        end(process)
        sys.exit("the first start of our program did not finish")
    end(process)
    # Without its list the service lists the study folders it finds there.
    shutil.copytree(os.path.join(base, "STORED"), os.path.join(root, "store", "ct500"))
    os.remove(os.path.join(root, "store", "folders.db"))
    return env


def median_of(values):
    return statistics.median(values)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("make")
    parser.add_argument("ours")
    parser.add_argument("peer")
    parser.add_argument("watcher")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--shots")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("no X display: run bench/studystart/run.sh")

    base = tempfile.mkdtemp(prefix="lvstudy.")
    watcher = Watcher(args.watcher)
    try:
        env = prepare_root(args.make, args.ours, base)
        run_ours(watcher, args.ours, env, args.shots)  # the study list indexed, the file cache warm
        run_peer(watcher, args.peer, base, args.shots)
        ours, peer = [], []
        for i in range(args.runs):
            last = i == args.runs - 1
            ours.append(run_ours(watcher, args.ours, env, args.shots, last))
            peer.append(run_peer(watcher, args.peer, base, args.shots, last))
    finally:
        watcher.close()
        shutil.rmtree(base, ignore_errors=True)

    listed = median_of([r[0] for r in ours])
    image = median_of([r[1] for r in ours])
    our_peak = median_of([r[2] for r in ours]) / 1024
    service_peak = median_of([r[3] for r in ours]) / 1024
    peer_image = median_of([r[0] for r in peer])
    peer_peak = median_of([r[1] for r in peer]) / 1024
    print(f"{args.runs} runs each, alternating; load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    print(f"start to first image, median: ours {image:.1f} ms (the row listed at {listed:.1f} ms, "
          f"the image {image - listed:.1f} ms after it), peer {peer_image:.1f} ms, ratio {image / peer_image:.2f}")
    print(f"peak resident set with the study open, median: ours {our_peak:.1f} MiB (its store's service "
          f"{service_peak:.1f} MiB more), peer {peer_peak:.1f} MiB, ratio {our_peak / peer_peak:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
