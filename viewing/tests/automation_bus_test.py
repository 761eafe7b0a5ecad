#!/usr/bin/python3
"""The viewer's automation end to end: the program itself with its viewer
module and its local store, driven over a private session bus by python3-dbus
clients of its Viewing object, from a data-selection desktop that a test
module gives as the main window (selectiondeskmodule.cpp).

Run by automation_bus_tests.sh inside dbus-run-session on a fresh Xvfb
display. The cases build on each other in the order of their numbers: one
program serves them all (its start under the sanitizers takes most of the run).
"""
import os
import re
import subprocess
import sys
import threading
import time
import unittest

import dbus
from gi.repository import GLib

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "lumivue", "automation", "tests"))
from bus_test import PREFIX, WAIT, Client, Sinks, error_name, until  # noqa: E402

PROGRAM = os.environ["LV_PROGRAM"]
ROOT = os.environ["LUMIVUE_ROOT"]
LOG = os.path.join(ROOT, "log", "workstation.log")
ANSWERS = os.path.join(os.environ["LV_TEST_DIR"], "selection_answers.txt")
E_ABORT, E_INVALIDARG = 0x80004004, 0x80070057
STUDY_A, STUDY_B = "2.25.500", "2.25.600"
E_FAIL = 0x80004005
RPC_E_SERVERCALL_RETRYLATER = 0x8001010A
# The viewer frame's Study menu and two of its items on the 1280 x 1024 screen.
STUDY_MENU, NEXT_ITEM, CLOSE_VIEWER = ("25", "7"), ("60", "49"), ("69", "225")

program = None


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=WAIT, **kwargs)


def windows():
    """The program's visible windows as {id: name}."""
    found = {}
    for window in run("xdotool", "search", "--onlyvisible", "--pid", str(program.pid)).stdout.split():
        found[window] = run("xdotool", "getwindowname", window).stdout.strip()
    return found


def named(pattern):
    return [w for w, name in windows().items() if re.search(pattern, name)]


def log():
    try:
        with open(LOG, errors="replace") as text:
            return text.read()
    except FileNotFoundError:
        return ""


def press_return(window):
    run("xdotool", "windowfocus", "--sync", window)
    run("xdotool", "key", "Return")


def make_study(uid_prefix, folder):
    """DCMTK's one-image CT study, its UIDs 2.25.5xx moved to uid_prefix."""
    with open(os.environ["LV_CT_DUMP"]) as source:
        dump = source.read().replace("[2.25.5", f"[{uid_prefix}")
    os.makedirs(os.path.join(folder, "SUB"))
    with open(os.path.join(folder, "ct.txt"), "w") as out:
        out.write(dump)
    run("dump2dcm", "-q", "-g", "+te", os.path.join(folder, "ct.txt"), os.path.join(folder, "SUB", "CT1"), check=True)
    run("dcmmkdir", "-q", "+id", folder, "SUB/CT1", cwd=folder, check=True)


def stored_status(uid):
    """The study status in the study record of the store folder's DICOMDIR, as dcmdump reads it."""
    dump = run("dcmdump", "-q", "+P", "0032,000a", os.path.join(ROOT, "store", uid, "DICOMDIR"), check=True).stdout
    found = re.search(r"\[([^\]]*)\]", dump)
    return found.group(1) if found else ""


def add_module(name, filename):
    db = os.path.join(ROOT, "registry", "machine.db")
    run("sqlite3", db, f"""INSERT INTO keys (parent, name, folded) SELECT id, '{name}', lower('{name}') FROM keys
        WHERE folded = 'modules' AND parent = (SELECT id FROM keys WHERE folded = '8.0');
        INSERT INTO vals (key, name, folded, type, data) SELECT id, 'Filename', 'filename', 1, '{filename}'
        FROM keys WHERE name = '{name}';""", check=True)


def add_study_lists():
    """The default study lists of the local store and a combined one, "All
    Studies" (list type 11), as a site configures them."""
    lists = [("1.2.999.31.4107.3.2", "Local Studies", 1), ("1.2.999.31.4107.3.1", "Local Patients", 0),
             ("1.2.999.31.4107.3.99", "All Studies", 11)]
    sql = """INSERT INTO keys (parent, name, folded) SELECT id, 'Worklists', 'worklists' FROM keys
             WHERE folded = 'lumivue default' AND parent = (SELECT id FROM keys WHERE folded = 'implementation'
             AND parent = (SELECT id FROM keys WHERE folded = 'his_ris'));"""
    for uid, name, kind in lists:
        sql += f"""INSERT INTO keys (parent, name, folded) SELECT id, '{uid}', '{uid}' FROM keys
                   WHERE folded = 'worklists' AND parent = (SELECT id FROM keys WHERE folded = 'lumivue default');
                   INSERT INTO vals (key, name, folded, type, data) SELECT id, v.name, lower(v.name), v.type, v.data
                   FROM keys, (SELECT 'Description' AS name, 1 AS type, '{name}' AS data UNION ALL
                               SELECT 'ListUID', 1, '{uid}' UNION ALL SELECT 'Type', 4, {kind} UNION ALL
                               SELECT 'Source', 7, 'Local') AS v WHERE keys.name = '{uid}';"""
    run("sqlite3", os.path.join(ROOT, "registry", "machine.db"), sql, check=True)


def key_chain(path):
    """SQL that makes the registry keys of a path ("A/B/C") where missing; the
    id of the last one is then (SELECT id FROM keys WHERE ...) as returned."""
    sql, parent = "", "0"
    for name in path.split("/"):
        sql += f"INSERT OR IGNORE INTO keys (parent, name, folded) VALUES ({parent}, '{name}', lower('{name}'));"
        parent = f"(SELECT id FROM keys WHERE parent = {parent} AND folded = lower('{name}'))"
    return sql, parent


def values_sql(path, values):
    """SQL that makes the key of the path and gives it the values, (name, type, data) each."""
    sql, key = key_chain(path)
    for name, kind, data in values:
        literal = str(data) if isinstance(data, int) else "'" + data.replace("'", "''") + "'"
        sql += (f"INSERT OR REPLACE INTO vals (key, name, folded, type, data)"
                f" VALUES ({key}, '{name}', lower('{name}'), {kind}, {literal});")
    return sql


def add_study_statuses():
    """The site's study workflow, "REVIEWED" then "APPROVED" (the last one
    authorises), shown as "Reviewed" and "Approved", and the viewer's user
    allowed to set both: written into the machine's settings and a user hive
    made before the program first starts (a user coming for the first time)."""
    run("sqlite3", os.path.join(ROOT, "registry", "machine.db"),
        values_sql("HKEY_LOCAL_MACHINE/Software/Ostrel/Vestral/8.0/StudyStatuses/DICOM",
                   [("1", 1, "REVIEWED\\Reviewed"), ("2", 1, "APPROVED\\Approved")]), check=True)
    os.makedirs(os.path.join(ROOT, "user"), exist_ok=True)
    app = "HKEY_CURRENT_USER/SOFTWARE/Ostrel/Lumivue/8.0"
    run("sqlite3", os.path.join(ROOT, "user", "registry.db"), "PRAGMA journal_mode=WAL;"
        "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL, name TEXT NOT NULL,"
        " folded TEXT NOT NULL, UNIQUE(parent, folded));"
        "CREATE TABLE vals(id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL, name TEXT NOT NULL,"
        " folded TEXT NOT NULL, type INTEGER NOT NULL, data, UNIQUE(key, folded));"
        + values_sql(app, [("FirstTimeUser", 4, 1)])
        + values_sql(app + "/Modules/Viewing/StudyStatuses/DICOM",
                     [("Value000", 1, "REVIEWED"), ("Value001", 1, "APPROVED")]), check=True)


def setUpModule():
    global program
    # The first start writes the program's defaults and its bus activation,
    # and ends (with 1, as every start that only registers).
    run(PROGRAM, "-SilentRegServer")
    add_module("SelectionDesk", os.environ["LV_SELECTION_MODULE"])
    add_study_lists()
    add_study_statuses()
    with open(os.path.join(os.environ["LV_TEST_DIR"], "program.err"), "w") as errors:
        program = subprocess.Popen([PROGRAM, "-Embedding"], stdin=subprocess.PIPE, stdout=errors, stderr=errors,
                                   env={**os.environ, "LV_SELECTION_ANSWERS": ANSWERS})
    if not until(lambda: "Workstation started" in log(), 240):
        raise AssertionError("the program did not start")
    for uid in (STUDY_A, STUDY_B):
        folder = os.path.join(ROOT, "dcmtk" + uid)
        make_study(uid[:-2], folder)
        added = run(os.environ["LV_ADD_DATA"], folder, uid, os.path.join(ROOT, "store", uid))
        if added.stdout.strip() != uid:
            raise AssertionError(f"the store did not take {uid}: {added.stderr}")


def tearDownModule():
    if program and program.poll() is None:
        program.terminate()
        try:
            program.wait(WAIT)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
    if program:
        program.stdin.close()


def selection_command(line):
    """Runs a line of the selection module's commands; its answer ("ok" or "failed")."""
    program.stdin.write(f"{line}\n".encode())
    program.stdin.flush()

    def answer():
        try:
            with open(ANSWERS) as answers:
                for text in answers.read().splitlines():
                    if text.startswith(f"{line} "):
                        return text.rsplit(" ", 1)[1]
        except FileNotFoundError:
            return None
    found = until(answer)
    # Each line is asked once: the file starts afresh for the next.
    if os.path.exists(ANSWERS):
        os.remove(ANSWERS)
    return found


class ViewerAutomation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.client = Client()
        cls.app = cls.client.create("Lumivue.Application")
        cls.viewing = cls.client.module(cls.app, "Viewing")
        cls.sinks = Sinks(cls.client)
        cls.sink = cls.sinks.new()
        cls.sinks.advise(cls.viewing, cls.sink, "DIEventViewing")
        cls.sinks.advise(cls.app, cls.sink, "IEventApplication2")

    @classmethod
    def tearDownClass(cls):
        cls.client.close()

    # ---- helpers ----
    def events(self):
        """The events the sink heard since the last look, after the program's calls so far."""
        self.client.bus.call_blocking("org.lumivue.Workstation", "/org/lumivue/Workstation",
                                      "org.freedesktop.DBus.Peer", "Ping", "", [], timeout=WAIT)
        loop = GLib.MainLoop()
        GLib.timeout_add(500, loop.quit)
        loop.run()
        # The frame's own window-state changes are no concern here.
        heard = [(member, args) for _, _, member, args in self.sinks.calls if member != "WindowStateChanged"]
        self.sinks.calls.clear()
        return heard

    def call(self, interface, member, signature, *args):
        return self.client.call(self.viewing, PREFIX + interface, member, signature, *args)

    def view(self, uids, save=0, status="", protocol=""):
        return self.call("IViewing", "View", "vsis", dbus.Array(uids, signature="s"), protocol, save, status)

    def refused(self, call, *args):
        with self.assertRaises(dbus.DBusException) as failure:
            call(*args)
        return failure.exception.get_dbus_name(), failure.exception.get_dbus_message()

    def query(self):
        return self.call("IViewing4", "Query", "svv", "STUDY", dbus.Array([], signature="i"),
                         dbus.Array([], signature="s"))

    def choose_from_study_menu(self, item):
        """Opens the viewer frame's Study menu and clicks the item, as the user does."""
        shown = len(windows())
        run("xdotool", "mousemove", *STUDY_MENU, "click", "1")
        self.assertTrue(until(lambda: len(windows()) > shown), "the Study menu did not open")
        run("xdotool", "mousemove", *item, "click", "1")
        self.assertTrue(until(lambda: len(windows()) == shown), "the Study menu did not close")

    def view_answering_save_data(self, key, uids, status):
        """View while the Save Data dialog asks, answered by the key pressed in
        it; the failure of the call as (name, text), None when it passed."""
        result = {}

        def viewing():
            try:
                self.view(uids, 1, status)
                result["failure"] = None
            except dbus.DBusException as failure:
                result["failure"] = (failure.get_dbus_name(), failure.get_dbus_message())
        asking = threading.Thread(target=viewing)
        asking.start()
        dialog = until(lambda: named("^Save Data$"))
        self.assertTrue(dialog, "the Save Data dialog did not come up")
        run("xdotool", "windowfocus", "--sync", dialog[0])
        run("xdotool", "key", key)
        asking.join(WAIT)
        return result.get("failure", "no answer")

    def status_of(self, uid):
        """The study status of a viewed study, as the program read it from the store."""
        return str(self.call("IViewing4", "GetInfo", "sv", uid, dbus.Array(["0032000A"], signature="s"))[0])

    def last_error(self):
        return str(self.client.get(self.viewing, "IViewing", "LastError"))

    def viewed(self):
        return [str(u) for u in self.client.get(self.viewing, "IViewing", "CurrentlyViewedItems")]

    # ---- the cases ----
    def boxes_answered(self, call, *args):
        """Runs the call while the main thread answers with Return every
        window that comes up meanwhile; the names of those windows, in order,
        and the call's failure as (name, text) or None."""
        before = set(windows())
        result = {}

        def calling():
            try:
                call(*args)
                result["failure"] = None
            except dbus.DBusException as failure:
                result["failure"] = (failure.get_dbus_name(), failure.get_dbus_message())
        asking = threading.Thread(target=calling)
        asking.start()
        seen, answered = [], set()
        deadline = time.monotonic() + WAIT
        while asking.is_alive() and time.monotonic() < deadline and program.poll() is None:
            for window, name in windows().items():
                if window not in before and window not in answered:
                    answered.add(window)
                    seen.append(name)
                    press_return(window)
            time.sleep(0.2)
        asking.join(WAIT)
        return seen, result.get("failure", "no answer")

    def failed_views_answered(self, uid_lists):
        """Views each list of studies the store does not hold: each View fails,
        the user is shown what could not be loaded (answered with Return), and
        the program goes on."""
        for uids in uid_lists:
            with self.subTest(uids=uids):
                seen, failure = self.boxes_answered(self.view, uids)
                self.assertIsNone(program.poll(), "the program ended")
                self.assertEqual(seen, ["Loading Studies"])
                self.assertEqual(failure, (error_name(E_ABORT), "Could not load new selection in View"))

    def test_0_a_failed_view_tells_the_load_results_and_never_asks_to_exit(self):
        self.failed_views_answered((["2.25.991"], ["2.25.992", "2.25.993"]))
        self.assertEqual(list(windows().values()), ["Lumivue"])
        self.assertEqual((self.viewed(), self.events()), ([], []))

    def test_0b_a_view_of_ten_thousand_unknown_studies_fails_once_with_the_load_results(self):
        uids = [f"2.25.7133{i}" for i in range(10000)]
        started = time.monotonic()
        seen, failure = self.boxes_answered(self.view, uids)
        print(f"View of {len(uids)} unknown UIDs: {time.monotonic() - started:.1f} s", file=sys.stderr)
        self.assertEqual((seen, failure), (["Loading Studies"],
                                           (error_name(E_ABORT), "Could not load new selection in View")))

    def test_1_view_refuses_what_names_no_single_selection(self):
        for uids, text in [
            ([f"Local Studies\\{STUDY_A}", f"local studies\\{STUDY_B}"],
             "Cannot view multiple items from different worklists"),
            ([f"All Studies\\{STUDY_A}"], "Cannot view from combined worklist"),
            ([], "No UID entries given"),
        ]:
            with self.subTest(uids=uids):
                self.assertEqual(self.refused(self.view, uids), (error_name(E_INVALIDARG), text))
                self.assertEqual(self.last_error(), text)
        self.assertEqual(self.refused(self.call, "IViewing", "GoBack", "is", 0, ""),
                         (error_name(E_ABORT), "Could not get viewing desktop"))
        self.assertEqual(self.events(), [])

    def test_2_a_modal_dialog_holds_view_off(self):
        # A module's question to the user: the call that shows it waits for its close.
        caption = "ModuleQuestion"
        answer = {}
        asking = threading.Thread(target=lambda: answer.update(done=selection_command(f"modal {caption}")))
        asking.start()
        box = until(lambda: named(f"^{caption}$"))
        self.assertTrue(box, "no box came up")
        # The call fails as busy, to be tried later, and views nothing; the
        # reason travels with the failure and stays the last error.
        busy = "Can not use method View while a modal dialog is on screen"
        self.assertEqual(self.refused(self.view, [STUDY_A]), (error_name(RPC_E_SERVERCALL_RETRYLATER), busy))
        self.assertEqual(self.last_error(), busy)
        press_return(box[0])
        asking.join(WAIT)
        self.assertEqual(answer, {"done": "ok"})
        self.assertEqual(self.viewed(), [])

    def test_3_view_from_the_selection_desktop_opens_the_viewer(self):
        self.view([STUDY_A])
        self.assertEqual(self.viewed(), [STUDY_A])
        # Entered by automation; no navigation of the viewer's own.
        self.assertEqual(self.events(), [("ComEnteredModule", ["Viewing"])])

    def test_4_view_inside_the_viewer_leaves_as_the_save_protocol_says(self):
        # Nothing is saved, so the status asked for does not count.
        self.view([STUDY_B], 0, "READ")
        self.assertEqual((self.viewed(), self.events()), ([STUDY_B], [("ComNavigated", [])]))
        self.assertEqual(stored_status(STUDY_A), "")
        # Studies whose status may change: the Save Data dialog asks, and its
        # answer decides (Cancel keeps the studies, Do not save leaves them as
        # they were, Save stores the status the client named and the dialog offered).
        for key, uid, status, failure, left, stored in [
            ("Escape", STUDY_A, "", (error_name(E_ABORT), "Could not save old selection"), STUDY_B, ""),
            ("alt+n", STUDY_A, "Reviewed", None, STUDY_B, ""),
            ("Return", STUDY_B, "Reviewed", None, STUDY_A, "REVIEWED"),
        ]:
            with self.subTest(key=key):
                self.assertEqual(self.view_answering_save_data(key, [uid], status), failure)
                self.assertEqual((self.viewed(), self.events()),
                                 ([left], []) if failure else ([uid], [("ComNavigated", [])]))
                self.assertEqual(stored_status(left), stored)
        # Saved without asking, with the client's status ("Approved" authorises);
        # the study viewed again shows what was stored.
        for uid, left, shown in [(STUDY_A, STUDY_B, "REVIEWED"), (STUDY_B, STUDY_A, "APPROVED")]:
            with self.subTest(left=left):
                self.view([uid], 2, "Approved")
                self.assertEqual((self.viewed(), self.events()), ([uid], [("ComNavigated", [])]))
                self.assertEqual(stored_status(left), "APPROVED")
                self.assertEqual(self.status_of(uid), shown)
        # Nothing changed and no other status to take: there is nothing to ask about.
        self.view([STUDY_A], 1)
        self.assertEqual((self.viewed(), self.events(), self.status_of(STUDY_A)),
                         ([STUDY_A], [("ComNavigated", [])], "APPROVED"))
        self.assertEqual(stored_status(STUDY_B), "APPROVED")
        # Saving with a status the studies cannot take is refused, with the
        # user told, and the studies stay.
        result = {}
        asking = threading.Thread(target=lambda: result.update(failure=self.refused(self.view, [STUDY_B], 2, "READ")))
        asking.start()
        box = until(lambda: named("^Special Command$"))
        self.assertTrue(box, "the refused status is not told")
        press_return(box[0])
        asking.join(WAIT)
        self.assertEqual(result, {"failure": (error_name(E_ABORT), "Could not save old selection")})
        self.assertEqual((self.viewed(), self.events()), ([STUDY_A], []))

    def test_5_previous_at_the_first_item_leaves_and_fails_silently(self):
        # The viewer shows the first row of its worklist pane.
        self.assertEqual(self.refused(self.call, "IViewing3", "PreviousItem", "sis", "", 0, ""),
                         (error_name(E_ABORT), "Could not load next/previous item in Viewing"))
        self.assertEqual(self.events(), [])
        # The studies were left: nothing is viewed any more.
        self.assertEqual(self.refused(self.query), (error_name(E_FAIL),
                                                    "Could not retrieve patient list, Viewing not in safe state"))
        self.assertEqual(self.viewed(), [])
        # The worklist is still there to move through.
        self.call("IViewing3", "NextItem", "sis", "", 0, "")
        self.assertEqual((self.viewed(), self.events()), ([STUDY_B], [("ComNavigated", [])]))
        self.call("IViewing3", "PreviousItem", "sis", "", 0, "")
        self.assertEqual((self.viewed(), self.events()), ([STUDY_A], [("ComNavigated", [])]))
        self.assertEqual([str(u) for u in self.query()], [STUDY_A])

    def test_6_a_click_on_next_while_automation_steers_is_only_told(self):
        self.choose_from_study_menu(NEXT_ITEM)
        self.assertEqual(until(self.events), [("UserClickedNext", [])])
        self.assertEqual(self.viewed(), [STUDY_A])

    def test_7_a_client_answering_the_back_click_keeps_the_viewer(self):
        self.choose_from_study_menu(CLOSE_VIEWER)
        self.assertEqual(until(self.events), [("UserClickedBack", [])])
        self.assertEqual(self.viewed(), [STUDY_A])
        self.assertEqual(list(windows().values()), ["Lumivue - Peer, Ct"])
        # A client whose answer fails keeps nothing: the viewer closes.
        self.sinks.failing[(self.sink.number, "DIEventViewing", "UserClickedBack")] = E_ABORT
        try:
            self.choose_from_study_menu(CLOSE_VIEWER)
            self.assertEqual(until(lambda: list(windows().values()) == ["Lumivue"]), True, "the viewer stays")
            self.assertEqual((self.viewed(), self.events()), ([], [("UserClickedBack", []),
                                                                  ("UserEnteredModule", ["DataSelector"])]))
        finally:
            del self.sinks.failing[(self.sink.number, "DIEventViewing", "UserClickedBack")]
        self.view([STUDY_A])
        self.assertEqual((self.viewed(), self.events()), ([STUDY_A], [("ComEnteredModule", ["Viewing"])]))
        # The new viewer's menu bar is its own, not the closed one's.
        self.choose_from_study_menu(CLOSE_VIEWER)
        self.assertEqual((until(self.events), self.viewed()), ([("UserClickedBack", [])], [STUDY_A]))

    def test_8_go_back_closes_the_viewer(self):
        self.call("IViewing", "GoBack", "is", 0, "")
        self.assertEqual(self.viewed(), [])
        self.assertNotIn("UserClickedBack", [member for member, _ in self.events()])
        self.assertEqual(list(windows().values()), ["Lumivue"])
        self.assertEqual(self.refused(self.call, "IViewing", "GoBack", "is", 0, ""),
                         (error_name(E_ABORT), "Could not get viewing desktop"))

    def test_8a_a_failed_view_inside_the_viewer_tells_the_load_results_and_never_asks_to_exit(self):
        self.view([STUDY_A])
        self.assertEqual((self.viewed(), self.events()), ([STUDY_A], [("ComEnteredModule", ["Viewing"])]))
        self.failed_views_answered((["2.25.994"], ["2.25.995", "2.25.996"]))
        # The viewed studies were left for the new ones: a viewer still open is closed for the next case.
        if self.viewed():
            self.call("IViewing", "GoBack", "is", 0, "")
        self.events()

    def test_9_a_second_viewer_desktop_holds_the_view_commands_off(self):
        self.view([STUDY_A])
        # An urgent exam viewed from the worklist desktop while the viewer is open.
        self.assertEqual(selection_command(f"stat {STUDY_B}"), "ok")
        for call, method in [(lambda: self.view([STUDY_A]), "View"),
                             (lambda: self.call("IViewing", "GoBack", "is", 0, ""), "GoBack"),
                             (lambda: self.call("IViewing3", "NextItem", "sis", "", 0, ""), "NextItem")]:
            with self.subTest(method=method):
                self.assertEqual(self.refused(call),
                                 (error_name(E_ABORT), f"Can not use method {method} while viewing STAT Exam"))
        self.assertEqual([m for m, _ in self.events() if m != "ComEnteredModule"], [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
