#!/usr/bin/python3
"""The Application object's window members on a real X display, driven by
python3-dbus over a private session bus and checked with xdotool.

Run by display_tests.sh inside dbus-run-session on a fresh Xvfb display of one
monitor or of two RandR monitors (LV_DISPLAY_MONITORS). The host serves the
program's objects ("--objects") with Qt windows ("--qt").
"""
import os
import subprocess
import threading
import time
import unittest

import dbus

from bus_test import PREFIX, WAIT, Client, Host, error_name, setUpModule, until  # noqa: F401

MONITORS = int(os.environ["LV_DISPLAY_MONITORS"])
E_ABORT = 0x80004004
WINDOWSTATE_NORMAL, WINDOWSTATE_MINIMIZED, WINDOWSTATE_MAXIMIZED = 0, 1, 2
MB_YESNO, IDYES, IDNO = 4, 6, 7


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=WAIT).stdout


def frames():
    """The workstation's visible frames as (x, y, width, height)."""
    found = []
    for window in xdotool("search", "--onlyvisible", "--name", "^Lumivue$").split():
        lines = xdotool("getwindowgeometry", window).splitlines()
        x, y = lines[1].split(":")[1].split("(")[0].strip().split(",")
        w, h = lines[2].split(":")[1].strip().split("x")
        found.append((int(x), int(y), int(w), int(h)))
    return sorted(found)


class Display(unittest.TestCase):
    def setUp(self):
        self.host = Host("--qt", "--objects")
        self.client = Client()
        self.app = self.client.create("Lumivue.Application")
        self.assertTrue(until(frames), "the workstation shows no frame")

    def tearDown(self):
        self.client.close()
        self.host.stop()

    def state(self):
        return int(self.client.get(self.app, "IApplication", "WindowState"))

    def set_position(self, *rect):
        return self.client.call(self.app, PREFIX + "IApplication", "SetPosition", "nnnn", *rect)

    @unittest.skipUnless(MONITORS == 2, "two monitors")
    def test_maximised_on_two_monitors_shows_the_frames_normal(self):
        before = frames()
        self.assertEqual(self.state(), WINDOWSTATE_NORMAL)
        self.client.put(self.app, "IApplication", "WindowState", dbus.Int32(WINDOWSTATE_MAXIMIZED))
        self.assertEqual(self.state(), WINDOWSTATE_NORMAL)
        time.sleep(1)
        self.assertEqual(frames(), before)
        # Nor can a frame be moved there.
        self.set_position(0, 0, 900, 700)
        self.assertEqual(self.client.get(self.app, "IApplication", "LastError"),
                         "Can not reposition on a multi monitor system")
        self.assertEqual(frames(), before)

    @unittest.skipUnless(MONITORS == 1, "one monitor")
    def test_set_position_keeps_to_the_frames_limits(self):
        # The frame starts maximised, where it cannot be moved; restored, it can.
        self.assertEqual(self.state(), WINDOWSTATE_MAXIMIZED)
        with self.assertRaises(dbus.DBusException) as failure:
            self.set_position(0, 0, 900, 700)
        self.assertEqual(failure.exception.get_dbus_message(), "Can not reposition when minimized or maximized")
        self.client.put(self.app, "IApplication", "WindowState", dbus.Int32(WINDOWSTATE_NORMAL))
        self.assertEqual(self.state(), WINDOWSTATE_NORMAL)
        with self.assertRaises(dbus.DBusException) as failure:
            self.set_position(0, 0, 100, 100)
        self.assertEqual((failure.exception.get_dbus_name(), failure.exception.get_dbus_message()),
                         (error_name(E_ABORT), "Can not reposition because size is too small"))
        self.set_position(10, 20, 910, 720)
        self.assertEqual(until(lambda: [f for f in frames() if f == (10, 20, 900, 700)]), [(10, 20, 900, 700)])

    def test_msg_box_answers_the_button_pressed(self):
        caption = "Automation question"
        answer = {}

        def ask():
            try:
                answer["button"] = int(self.client.call(self.app, PREFIX + "IApplication", "MsgBox", "ssii",
                                                        "Proceed?", caption, MB_YESNO, 0))
            except dbus.DBusException as e:
                answer["error"] = e.get_dbus_name(), e.get_dbus_message()
        # The call waits for the box: it is made from a thread of its own.
        asking = threading.Thread(target=ask)
        asking.start()
        box = until(lambda: xdotool("search", "--onlyvisible", "--name", f"^{caption}$").split())
        self.assertTrue(box, "no box came up")
        # The box's default button is Yes: move on to No and press it.
        xdotool("windowactivate", "--sync", box[0])
        xdotool("key", "--window", box[0], "Tab", "space")
        asking.join(WAIT)
        self.assertEqual(answer, {"button": IDNO})


if __name__ == "__main__":
    unittest.main(verbosity=2)
