#!/usr/bin/python3
"""Start-up cost of reading one Part 10 file: our reader beside DCMTK's.

    compare.py <our program> <DCMTK's program> [file] [--runs N] [--check]

Each program is run N times (default 30) as a whole process, alternating,
on the same file (default: pydicom's CT_small.dcm); the medians of the wall
time and of the peak resident set size are compared. One more run of each
under the dynamic loader's statistics (LD_DEBUG=statistics) counts the
shared objects it maps and the relocations it does. With --check the exit
status is 1 unless ours takes no more time than DCMTK's and at most 1.5
times its memory.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time


def default_file():
    import pydicom.data
    return os.path.join(os.path.dirname(pydicom.data.__file__), "test_files", "CT_small.dcm")


def run_once(program, path):
    """The wall time of one whole run, in seconds."""
    start = time.perf_counter()
    pid = os.posix_spawn(program, [program, path], os.environ,
                         file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)])
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{program} failed on {path}")
    return elapsed


def peak_rss(program, path):
    """The peak resident set size of one run, in KiB, as GNU time sees it: a
    process spawned from this one would also count the pages of Python that
    it shared before its exec."""
    with tempfile.NamedTemporaryFile("r") as out:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name, program, path], check=True,
                       stdout=subprocess.DEVNULL)
        return int(out.read().split()[-1])


def loader_facts(program, path):
    env = dict(os.environ, LD_DEBUG="statistics")
    err = subprocess.run([program, path], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         text=True).stderr
    relocations = sum(int(n) for n in re.findall(r"number of relocations:\s+(\d+)", err))
    maps = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
    objects = sum(1 for line in maps.splitlines() if line.strip())
    return objects, relocations


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("ours")
    parser.add_argument("dcmtk")
    parser.add_argument("file", nargs="?")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    path = args.file or default_file()

    programs = {"TagStream": os.path.abspath(args.ours), "DCMTK dcmdata": os.path.abspath(args.dcmtk)}
    for program in programs.values():
        run_once(program, path)  # warm the page cache
    times = {name: [] for name in programs}
    rss = {name: [] for name in programs}
    for _ in range(args.runs):
        for name, program in programs.items():
            times[name].append(run_once(program, path))
            rss[name].append(peak_rss(program, path))

    print(f"file: {path}; {args.runs} runs each, alternating; load average {os.getloadavg()[0]:.1f}")
    print(f"{'program':<15} {'median ms':>10} {'min ms':>8} {'peak RSS MiB':>13} {'objects':>8} {'relocations':>12}")
    medians = {}
    for name, program in programs.items():
        objects, relocations = loader_facts(program, path)
        medians[name] = (statistics.median(times[name]), statistics.median(rss[name]))
        print(f"{name:<15} {medians[name][0] * 1000:>10.2f} {min(times[name]) * 1000:>8.2f} "
              f"{medians[name][1] / 1024:>13.1f} {objects:>8} {relocations:>12}")
    ours, peer = medians["TagStream"], medians["DCMTK dcmdata"]
    time_ratio, rss_ratio = ours[0] / peer[0], ours[1] / peer[1]
    print(f"TagStream / DCMTK: time {time_ratio:.2f}x (target at most 1.00x), "
          f"peak RSS {rss_ratio:.2f}x (target at most 1.50x)")
    met = time_ratio <= 1.0 and rss_ratio <= 1.5
    print("targets met" if met else "targets not met")
    return 0 if met or not args.check else 1


if __name__ == "__main__":
    sys.exit(main())
