#!/usr/bin/python3
"""The registration's report on a real X display: which switches show the box.

Run by box_tests.sh on a fresh Xvfb display. LV_AUTOMATION_HOST names the
test host, LV_TEST_DIR a folder of the test's own; xdotool finds the box by
its caption.
"""
import os
import shutil
import subprocess
import time
import unittest

HOST = os.environ["LV_AUTOMATION_HOST"]
FOLDER = os.environ["LV_TEST_DIR"]
CAPTION = "COM registration"
WAIT = 60  # seconds a step may take on a loaded machine under the sanitizers


def boxes():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{CAPTION}$"], capture_output=True,
                           text=True)
    return found.stdout.split()


class RegistrationReport(unittest.TestCase):
    def run_host(self, *switches, failing=False):
        """Starts the host with its own configuration store and data folder;
        a failing run finds a file where the activation file's folder goes.
        Whether a box came up, and the exit code once it went (None when the
        box had to be closed)."""
        case = os.path.join(FOLDER, "case")
        shutil.rmtree(case, ignore_errors=True)
        os.makedirs(os.path.join(case, "root"))
        data = os.path.join(case, "data")
        if failing:
            open(data, "w").close()
        env = dict(os.environ, LUMIVUE_ROOT=os.path.join(case, "root"), XDG_DATA_HOME=data)
        proc = subprocess.Popen([HOST, "--qt", *switches], env=env)
        deadline = time.monotonic() + WAIT
        shown = False
        while proc.poll() is None and time.monotonic() < deadline:
            if boxes():
                shown = True
                break
            time.sleep(0.2)
        if proc.poll() is None:
            proc.terminate()
            proc.wait(WAIT)
            return shown, None
        return shown, proc.returncode

    def test_which_switches_show_the_box(self):
        # switches, failing registration -> box shown, exit code (None: still waiting on the box)
        table = [
            (["-SilentRegServer"], False, False, 0),
            (["-SilentRegServer"], True, False, 1),
            (["-SilentUnregServer"], False, False, 0),
            (["-RegServer", "--silent-register"], False, False, 0),
            (["-RegServer", "--silent-register"], True, False, 1),
            (["-UnregServer", "--silent-register"], False, False, 0),
            (["-RegServer"], False, True, None),
            (["-RegServer"], True, True, None),
            (["-UnregServer"], False, True, None),
        ]
        for switches, failing, shown, code in table:
            with self.subTest(switches=switches, failing=failing):
                self.assertEqual(self.run_host(*switches, failing=failing), (shown, code))
                self.assertEqual(boxes(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
