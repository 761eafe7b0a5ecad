#!/usr/bin/python3
"""Opening a stored CT series and painting its first image: our program
beside DCMTK + Qt, as whole processes.

    compare.py <make program> <our program> <peer program> [--before <our earlier program>]
               [--folder F] [--runs N] [--phases] [--check]

Run on an X display (run.sh starts Xvfb with two RandR monitors). The make
program saves the 500-image series through the study store into the
folder (a temporary one unless given) once. Each program opens it and
prints "painted <CLOCK_MONOTONIC ns>" once the image is on the screen; the
time from just before its exec to that instant is one run. After one
unmeasured run each (the file cache warm), the programs run N times each
(default 15), alternating; the medians of that time, of the processor
time of the run (which ends at the paint) and of the peak resident set
size (GNU time) are compared. --before adds an earlier build
of ours to the same run; --phases lists the steps of each (start, window
layer, study load, ..., paint) in five more runs. With --check the exit status is
1 unless our median time is at most the peer's.
"""

import argparse
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def first_paint(program, folder):
    """Nanoseconds from before the exec to the first paint, and the
    processor time (user and system, nanoseconds) of the run, which ends
    there: a loaded machine stretches the latter less."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic_ns()
    result = subprocess.run([program, folder], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            timeout=120)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if result.returncode != 0:
        sys.exit(f"{program} failed (exit status {result.returncode}): {result.stderr.strip()[-400:]}")
    painted = re.search(r"^painted (\d+)$", result.stdout, re.M)
    if not painted:
        sys.exit(f"{program} never said it had painted")
    cpu = (after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime) * 1e9
    return int(painted.group(1)) - start, cpu


def phases(program, folder):
    """The steps of one run that tells them (LV_STOREOPEN_PHASES): (name,
    milliseconds from before the exec, processor milliseconds of the
    process) at the end of each; the paint has no processor time."""
    start = time.monotonic_ns()
    result = subprocess.run([program, folder], env=dict(os.environ, LV_STOREOPEN_PHASES="1"), stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True, timeout=120)
    out = []
    for line in result.stdout.splitlines():
        words = line.split()
        if len(words) >= 4 and words[0] == "phase":
            out.append((" ".join(words[1:-2]), (int(words[-1]) - start) / 1e6, int(words[-2]) / 1e6))
        elif len(words) == 2 and words[0] == "painted":
            out.append(("painted", (int(words[1]) - start) / 1e6, float("nan")))
    return out


def peak_rss(program, folder):
    """The peak resident set size of one run, in KiB, as GNU time sees it."""
    with tempfile.NamedTemporaryFile("r") as out:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name, program, folder], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        return int(out.read().split()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("make")
    parser.add_argument("ours")
    parser.add_argument("peer")
    parser.add_argument("--before")
    parser.add_argument("--folder")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--phases", action="store_true", help="also list the steps of a few runs of ours")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("no X display: run bench/storeopen/run.sh")

    folder = os.path.abspath(args.folder) if args.folder else tempfile.mkdtemp(prefix="lvstoreopen.")
    try:
        if not os.path.exists(os.path.join(folder, "STORED", "DICOMDIR")):
            subprocess.run([os.path.abspath(args.make), folder], check=True)
        programs = {"Lumivue": os.path.abspath(args.ours), "DCMTK + Qt": os.path.abspath(args.peer)}
        if args.before:
            programs["Lumivue before"] = os.path.abspath(args.before)
        for program in programs.values():
            first_paint(program, folder)  # warm the file cache and the server
        times = {name: [] for name in programs}
        cpus = {name: [] for name in programs}
        rss = {name: [] for name in programs}
        for _ in range(args.runs):
            for name, program in programs.items():
                wall, cpu = first_paint(program, folder)
                times[name].append(wall)
                cpus[name].append(cpu)
                rss[name].append(peak_rss(program, folder))
        steps = {}
        if args.phases:
            for name in ("Lumivue", "DCMTK + Qt"):
                steps[name] = [phases(programs[name], folder) for _ in range(5)]
    finally:
        if not args.folder:
            shutil.rmtree(folder, ignore_errors=True)

    print(f"{args.runs} runs each, alternating; load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    print(f"{'program':<15} {'median ms':>10} {'min ms':>8} {'max ms':>8} {'CPU ms':>8} {'peak RSS MiB':>13}")
    medians = {}
    for name in programs:
        medians[name] = (statistics.median(times[name]), statistics.median(rss[name]), statistics.median(cpus[name]))
        print(f"{name:<15} {medians[name][0] / 1e6:>10.1f} {min(times[name]) / 1e6:>8.1f} "
              f"{max(times[name]) / 1e6:>8.1f} {medians[name][2] / 1e6:>8.1f} {medians[name][1] / 1024:>13.1f}")
    peer = medians["DCMTK + Qt"]
    for name in programs:
        if name != "DCMTK + Qt":
            ours = medians[name]
            print(f"{name} / DCMTK + Qt: time {ours[0] / peer[0]:.2f}x (target at most 1.00x), "
                  f"processor time {ours[2] / peer[2]:.2f}x, peak RSS {ours[1] / peer[1]:.2f}x")
    for program, runs in steps.items():
        print(f"{program}'s steps, median of 5 runs: ms from before the exec to the end of the step, processor ms "
              "of the process by then")
        for i, step in enumerate(runs[0]):
            print(f"  {step[0]:<14} {statistics.median(run[i][1] for run in runs):>7.1f} "
                  f"{statistics.median(run[i][2] for run in runs):>7.1f}")
    met = medians["Lumivue"][0] <= peer[0]
    print("target met" if met else "target not met")
    return 0 if met or not args.check else 1


if __name__ == "__main__":
    sys.exit(main())
