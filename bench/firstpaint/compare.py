#!/usr/bin/python3
"""First paint: our window layer beside plain Qt widgets, as whole processes.

    compare.py <our program> <Qt program> [--before <our earlier program>] [--runs N] [--check]

Run on an X display (run.sh starts Xvfb with two RandR monitors). Each
program shows a frame per monitor with four painted views and prints
"painted <CLOCK_MONOTONIC ns>" once every view has painted; the time from
just before its exec to that instant is one run. The programs run N times
each (default 15), alternating; the medians of that time and of the peak
resident set size (GNU time) are compared. One more run of each with
LV_FIRSTPAINT_MAPS set lists the shared objects mapped at the first paint.
--before adds an earlier build of ours to the same run. With --check the
exit status is 1 unless ours takes at most 1.1 times Qt's time and 1.2 times
its memory.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HEAVY = re.compile(r"lib(dw|elf|icu\w*|xml2|xslt|exslt|sqlite3)\.so")


def first_paint(program, env=None):
    """Nanoseconds from before the exec to the first paint, and the program's lines."""
    start = time.monotonic_ns()
    result = subprocess.run([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                            timeout=120)
    if result.returncode != 0:
        sys.exit(f"{program} failed (exit status {result.returncode})")
    painted = re.search(r"^painted (\d+)$", result.stdout, re.M)
    if not painted:
        sys.exit(f"{program} never said it had painted")
    return int(painted.group(1)) - start, result.stdout


def peak_rss(program):
    """The peak resident set size of one run, in KiB, as GNU time sees it: a
    process spawned from this one would also count the pages of Python that
    it shared before its exec."""
    with tempfile.NamedTemporaryFile("r") as out:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name, program], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        return int(out.read().split()[-1])


def mapped_objects(program):
    _, lines = first_paint(program, dict(os.environ, LV_FIRSTPAINT_MAPS="1"))
    return sorted(os.path.basename(line[7:]) for line in lines.splitlines() if line.startswith("object "))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("ours")
    parser.add_argument("qt")
    parser.add_argument("--before")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("no X display: run bench/firstpaint/run.sh")

    programs = {"Lumivue": os.path.abspath(args.ours), "plain Qt": os.path.abspath(args.qt)}
    if args.before:
        programs["Lumivue before"] = os.path.abspath(args.before)
    for program in programs.values():
        first_paint(program)  # warm the page cache and the server
    times = {name: [] for name in programs}
    rss = {name: [] for name in programs}
    for _ in range(args.runs):
        for name, program in programs.items():
            times[name].append(first_paint(program)[0])
            rss[name].append(peak_rss(program))

    print(f"{args.runs} runs each, alternating; load average {os.getloadavg()[0]:.1f}")
    print(f"{'program':<15} {'median ms':>10} {'min ms':>8} {'peak RSS MiB':>13} {'objects':>8}  heavy objects")
    medians = {}
    objects = {}
    for name, program in programs.items():
        objects[name] = mapped_objects(program)
        medians[name] = (statistics.median(times[name]), statistics.median(rss[name]))
        heavy = " ".join(o for o in objects[name] if HEAVY.search(o)) or "-"
        print(f"{name:<15} {medians[name][0] / 1e6:>10.1f} {min(times[name]) / 1e6:>8.1f} "
              f"{medians[name][1] / 1024:>13.1f} {len(objects[name]):>8}  {heavy}")
    peer = medians["plain Qt"]
    for name in programs:
        if name == "plain Qt":
            continue
        ours = medians[name]
        extra = sorted(set(objects[name]) - set(objects["plain Qt"]))
        print(f"{name} / plain Qt: time {ours[0] / peer[0]:.2f}x (target at most 1.10x), "
              f"peak RSS {ours[1] / peer[1]:.2f}x (target at most 1.20x), "
              f"objects {len(objects[name])} against {len(objects['plain Qt'])}; its own: {' '.join(extra)}")
    ours = medians["Lumivue"]
    met = ours[0] / peer[0] <= 1.1 and ours[1] / peer[1] <= 1.2
    print("targets met" if met else "targets not met")
    return 0 if met or not args.check else 1


if __name__ == "__main__":
    sys.exit(main())
