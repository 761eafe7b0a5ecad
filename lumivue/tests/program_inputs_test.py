#!/usr/bin/python3
"""Every module of the platform layer that the build makes is built with the
program: a build of the program's target alone holds each library that the
platform's calls load beside it on first use (printing, the browser, ...).

program_inputs_test.py BUILD-DIR TARGET
  asks Ninja for the build's libLvPlatform*.so outputs and for everything the
  target needs, and names each module the target does not need.
"""
import re
import subprocess
import sys


def ninja(build, *tool):
    return subprocess.run(["ninja", "-C", build, "-t", *tool], check=True, capture_output=True,
                          text=True).stdout.splitlines()


def main(build, target):
    module = re.compile(r"^(bin/libLvPlatform[A-Za-z0-9]+\.so):")
    modules = sorted({m.group(1) for line in ninja(build, "targets", "all") if (m := module.match(line))})
    needed = set(ninja(build, "inputs", target))
    missing = [m for m in modules if m != "bin/libLvPlatform.so" and m not in needed]
    print(f"{len(modules)} platform libraries, {len(needed)} inputs of {target}")
    for m in missing:
        print(f"not built with {target}: {m}")
    return 1 if missing or not modules else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
