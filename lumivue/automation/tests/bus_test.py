#!/usr/bin/python3
"""The automation server on a real session bus, driven by python3-dbus and busctl.

Run by bus_tests.sh inside dbus-run-session. The environment names the test
host (LV_AUTOMATION_HOST), the type-library table and its generator
(LV_TYPELIB_TABLE, LV_TYPELIB_GENERATOR) and a folder of the test's own
(LV_TEST_DIR); XDG_DATA_HOME is where the bus looks for activation files.
"""
import os
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

HOST = os.environ["LV_AUTOMATION_HOST"]
TABLE = os.environ["LV_TYPELIB_TABLE"]
sys.path.insert(0, os.path.dirname(os.environ["LV_TYPELIB_GENERATOR"]))
import gen_typelib  # noqa: E402

NAME = "org.lumivue.Workstation"
ROOT = "/org/lumivue/Workstation"
PREFIX = "org.lumivue.LUMIVUELib."
OBJECT = "org.lumivue.Automation.Object"
CLASSES = "org.lumivue.Automation.ClassObjects"
ANNOTATION = "org.lumivue.Automation."
E_NOINTERFACE = "0x80004002"
WAIT = 60  # seconds a step may take on a loaded machine under the sanitizers

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)


def error_name(hresult):
    return f"org.lumivue.Automation.Error.HRESULT_{hresult & 0xFFFFFFFF:08X}"


def until(condition, timeout=WAIT):
    """The condition's first true value within the time, else its last one."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    return condition()


def setUpModule():
    # Objects are created by their ProgIDs, which the registration writes.
    subprocess.run([HOST, "-SilentRegServer"], check=True, timeout=WAIT)


class Host:
    """The test host as the program: started with the switches given."""

    def __init__(self, *switches, env=None):
        self.proc = subprocess.Popen([HOST, "--commands", *switches], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     env=env)
        self.buffer = b""
        line = self.read_line(WAIT)
        if line != "ready":
            self.stop()
            raise AssertionError(f"the host did not start: {line!r}")

    def read_line(self, timeout):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.proc.stdout], [], [], left)[0]:
                return None
            chunk = os.read(self.proc.stdout.fileno(), 4096)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode()

    def fire(self, event, *args):
        """Fires the event on the host's live test objects while this process
        serves its sinks; the host's lines about it."""
        return self.command(f"fire {event} {' '.join(str(a) for a in args)}")

    def command(self, line):
        """Runs a line of the host's commands while this process serves its
        sinks; the host's lines about it."""
        self.proc.stdin.write(f"{line}\n".encode())
        self.proc.stdin.flush()
        lines = []
        loop = GLib.MainLoop()

        def readable(*_):
            chunk = os.read(self.proc.stdout.fileno(), 4096)
            self.buffer += chunk
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                if line == b"done":
                    loop.quit()
                    return False
                lines.append(line.decode())
            if not chunk:
                loop.quit()
                return False
            return True

        GLib.io_add_watch(self.proc.stdout.fileno(), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, readable)
        timer = GLib.timeout_add_seconds(WAIT, loop.quit)
        loop.run()
        GLib.source_remove(timer)
        return lines

    def settle(self, bus):
        """Lets the events the host sent before its answer reach their sinks:
        the bus keeps the order of one sender's messages, so they come before
        the answer to a call made now."""
        bus.call_blocking(NAME, ROOT, "org.freedesktop.DBus.Peer", "Ping", "", [], timeout=WAIT)
        loop = GLib.MainLoop()
        GLib.timeout_add(500, loop.quit)
        loop.run()

    def wait(self, timeout=WAIT):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            if self.wait() is None:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdin.close()
        self.proc.stdout.close()


class Client:
    """This process as a client of the server."""

    def __init__(self):
        self.bus = dbus.SessionBus(private=True)
        # Closing it ends the connection, not this process.
        self.bus.set_exit_on_disconnect(False)

    def close(self):
        self.bus.close()

    def call(self, path, interface, member, signature="", *args):
        return self.bus.call_blocking(NAME, path, interface, member, signature, args, timeout=WAIT)

    def create(self, progid):
        return str(self.call(ROOT, CLASSES, "CreateObject", "s", progid))

    def get(self, path, interface, name):
        return self.call(path, "org.freedesktop.DBus.Properties", "Get", "ss", PREFIX + interface, name)

    def put(self, path, interface, name, value):
        self.call(path, "org.freedesktop.DBus.Properties", "Set", "ssv", PREFIX + interface, name, value)

    def module(self, application, name):
        return str(self.call(application, PREFIX + "IApplication", "Module", "s", name))

    def introspect(self, path):
        return ET.fromstring(str(self.call(path, "org.freedesktop.DBus.Introspectable", "Introspect")))


class Sinks:
    """Sink objects of this process for the library's event interfaces, made
    from the type library's description on the bus: they note every event
    they are called with and answer the ones they are told to fail."""

    def __init__(self, client):
        self.client = client
        self.calls = []  # (sink, interface, event, arguments)
        self.failing = {}  # (sink, interface, event) -> HRESULT
        self.count = 0
        events = [i for i in client.introspect(ROOT + "/TypeLib").iter("interface")
                  if i.get("name").startswith(PREFIX + "IEvent") or i.get("name").startswith(PREFIX + "DIEvent")]
        # One class an interface: the bus library finds a method by its name
        # in each class of the order of bases, and the interfaces share names.
        bases = []
        for iface in events:
            namespace = {}
            for method in iface.iter("method"):
                member = method.get("name")
                args = [a.get("name") for a in method.iter("arg")]
                signature = "".join(a.get("type") for a in method.iter("arg"))
                source = (f"def {member}(self{''.join(', ' + a for a in args)}):\n"
                          f"    return self.sinks.event(self.number, {iface.get('name')!r}, {member!r}, [{', '.join(args)}])\n")
                scope = {}
                exec(source, scope)
                function = dbus.service.method(iface.get("name"), in_signature=signature)(scope[member])
                namespace[member] = function
            bases.append(type(iface.get("name").rsplit(".", 1)[1] + "Sink", (dbus.service.Object,), namespace))
        self.kind = type("EventSink", tuple(bases), {})
        self.objects = []

    def new(self):
        self.count += 1
        sink = self.kind(self.client.bus, f"/sinks/{self.count}")
        sink.sinks, sink.number = self, self.count
        self.objects.append(sink)
        return sink

    def event(self, number, interface, member, args):
        self.calls.append((number, interface[len(PREFIX):], member, [str(a) if isinstance(a, dbus.String) else int(a)
                                                                     for a in args]))
        failure = self.failing.get((number, interface[len(PREFIX):], member))
        if failure:
            raise dbus.DBusException("the test's sink fails", name=error_name(failure))

    def advise(self, path, sink, interface):
        return int(self.client.call(path, OBJECT, "Advise", "so", PREFIX + interface, f"/sinks/{sink.number}"))


def results(line):
    """The host's line of one fired event as {interface: hresult} and what it reports back."""
    words = line.split()
    return dict(w.split("=") for w in words[1:-2]), words[-1] == "true", [w.split("=")[0] for w in words[1:-2]]


class ServedObjects(unittest.TestCase):
    """Objects created by ProgID, their members and properties, failures and values across the bus."""

    @classmethod
    def setUpClass(cls):
        cls.host = Host()
        cls.client = Client()

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.host.stop()

    def test_members_properties_and_failures_travel_by_their_library_names(self):
        app = self.client.create("Lumivue.Application")
        self.assertEqual(app.rsplit("/", 1)[0], ROOT + "/objects")
        self.assertEqual(self.client.get(app, "IApplication", "bServerMode"), 0)
        self.client.put(app, "IApplication", "bServerMode", dbus.Int32(1))
        self.assertEqual(self.client.get(app, "IApplication", "bServerMode"), 1)
        self.client.put(app, "IApplication", "bServerMode", dbus.Int32(0))
        # A parameterised getter is a method; an object comes back as its path, the same each time.
        self.assertEqual(self.client.call(app, PREFIX + "IApplication", "IsModuleAvailable", "s", "viewing"), 1)
        viewing = self.client.module(app, "Viewing")
        self.assertEqual(self.client.module(app, "Viewing"), viewing)
        # A failing HRESULT is a bus error with the object's last-error text.
        with self.assertRaises(dbus.DBusException) as failure:
            self.client.module(app, "Reports")
        self.assertEqual(failure.exception.get_dbus_name(), error_name(0x80070057))
        self.assertEqual(failure.exception.get_dbus_message(), "Module does not support interfaces")
        self.assertEqual(self.client.get(app, "IApplication", "LastError"), "Module does not support interfaces")
        # The object answers only the interfaces of its class.
        with self.assertRaises(dbus.DBusException) as failure:
            self.client.call(app, PREFIX + "IViewing", "GoBack", "is", 0, "")
        self.assertEqual(failure.exception.get_dbus_name(), "org.freedesktop.DBus.Error.UnknownInterface")

    def test_variants_and_outputs_come_back_as_they_went(self):
        app = self.client.create("Lumivue.Application")
        selector = self.client.module(app, "DataSelector")
        values = [dbus.Array(["1.2.3", "Ä é"], signature="s"), dbus.Int32(-7), dbus.String("text"), dbus.Double(2.5),
                  dbus.Boolean(True), dbus.Array([dbus.Int32(1), dbus.String("two")], signature="v"),
                  dbus.Array([dbus.Array([1, 2], signature="i"), dbus.Array([3], signature="i")], signature="v")]
        for value in values:
            echoed = self.client.call(selector, PREFIX + "IDataSelector", "Query", "svv", "STUDY", dbus.Int32(0), value)
            self.assertEqual(echoed, value)
        # Two outputs of one member come back in their order.
        self.client.call(selector, PREFIX + "IDataSelector2", "QueryWorklistView", "vvii",
                         dbus.Array([0x00100010], signature="i"), dbus.Array(["Doe^John"], signature="s"), 0, 1)
        tags, names = self.client.call(selector, PREFIX + "IDataSelector2", "GetWorklistViewQuery")
        self.assertEqual((list(tags), list(names)), ([0x00100010], ["Doe^John"]))
        with self.assertRaises(dbus.DBusException) as failure:
            self.client.call(selector, PREFIX + "IDataSelector", "GetInfo", "sv", "1.2.3", dbus.Int32(0))
        self.assertEqual(failure.exception.get_dbus_message(), "GetInfo: no study 1.2.3")

    def test_another_client_cannot_reach_the_objects_of_the_first(self):
        app = self.client.create("Lumivue.Application")
        selector = self.client.module(app, "DataSelector")
        # An object travels inside a value as its path, and back to its holder as the same object.
        self.assertEqual(self.client.call(selector, PREFIX + "IDataSelector", "Query", "svv", "STUDY", dbus.Int32(0),
                                          dbus.ObjectPath(app)), app)
        other = Client()
        try:
            calls = [
                (app, "org.freedesktop.DBus.Properties", "Get", "ss", PREFIX + "IApplication", "bServerMode"),
                (app, "org.freedesktop.DBus.Properties", "Set", "ssv", PREFIX + "IApplication", "bServerMode",
                 dbus.Int32(1)),
                (app, PREFIX + "IApplication", "Module", "s", "Viewing"),
                (selector, OBJECT, "Advise", "so", PREFIX + "DIEventDataSelector", "/sinks/1"),
                (selector, OBJECT, "Release", ""),
                (app, "org.freedesktop.DBus.Introspectable", "Introspect", ""),
            ]
            for path, interface, member, signature, *args in calls:
                with self.subTest(member=member):
                    with self.assertRaises(dbus.DBusException) as failure:
                        other.call(path, interface, member, signature, *args)
                    self.assertEqual(failure.exception.get_dbus_name(), "org.freedesktop.DBus.Error.UnknownObject")
            # Nor can it hand the first client's object in as a value of its own.
            own = other.module(other.create("Lumivue.Application"), "DataSelector")
            self.assertNotEqual(own, selector)
            with self.assertRaises(dbus.DBusException) as failure:
                other.call(own, PREFIX + "IDataSelector", "Query", "svv", "STUDY", dbus.Int32(0), dbus.ObjectPath(app))
            self.assertEqual(failure.exception.get_dbus_name(), "org.freedesktop.DBus.Error.InvalidArgs")
        finally:
            other.close()
        # The first client's objects are untouched, its flag unchanged.
        self.assertEqual(self.client.get(app, "IApplication", "bServerMode"), 0)
        self.assertEqual(self.client.module(app, "DataSelector"), selector)

    def test_a_released_object_is_gone_for_its_client(self):
        app = self.client.create("Lumivue.Application.1")
        self.client.call(app, OBJECT, "Release")
        with self.assertRaises(dbus.DBusException) as failure:
            self.client.get(app, "IApplication", "bServerMode")
        self.assertEqual(failure.exception.get_dbus_name(), "org.freedesktop.DBus.Error.UnknownObject")
        with self.assertRaises(dbus.DBusException) as failure:
            self.client.create("Lumivue.NoSuchClass")
        self.assertEqual(failure.exception.get_dbus_name(), error_name(0x80040154))


    def test_the_objects_own_members_refuse_arguments_they_do_not_take(self):
        client = Client()
        self.addCleanup(client.close)
        app = client.create("Lumivue.Application")
        viewing = client.module(app, "Viewing")
        calls = [
            (ROOT, CLASSES, "CreateObject", "ss", "Lumivue.Application", "extra"),
            (ROOT, CLASSES, "CreateObject", "i", 7),
            (ROOT, CLASSES, "CreateObject", ""),
            (viewing, OBJECT, "Advise", "sos", PREFIX + "DIEventViewing", "/sinks/1", "extra"),
            (viewing, OBJECT, "Unadvise", "us", 1, "extra"),
            (app, OBJECT, "Release", "i", 1),
        ]
        for path, interface, member, signature, *args in calls:
            with self.subTest(member=member, signature=signature):
                with self.assertRaises(dbus.DBusException) as failure:
                    client.call(path, interface, member, signature, *args)
                self.assertEqual(failure.exception.get_dbus_name(), "org.freedesktop.DBus.Error.InvalidArgs")
        # Nothing was made, released or connected meanwhile.
        self.assertEqual(sorted(o.get("name") for o in client.introspect(ROOT + "/objects").findall("node")),
                         sorted(p.rsplit("/", 1)[1] for p in (app, viewing)))

class Events(unittest.TestCase):
    """Events of a Viewing object reach a client's sinks in the library's order with its result rule."""

    def setUp(self):
        self.host = Host()
        self.client = Client()
        self.sinks = Sinks(self.client)
        self.viewing = self.client.module(self.client.create("Lumivue.Application"), "Viewing")

    def tearDown(self):
        self.client.close()
        self.host.stop()

    def fire(self, event, *args):
        self.sinks.calls.clear()
        lines = self.host.fire(event, *args)
        self.host.settle(self.client.bus)
        self.assertEqual(len(lines), 1, lines)
        return results(lines[0]), [(s, i, m) for s, i, m, _ in self.sinks.calls]

    def test_events_arrive_in_order_and_report_back_to_their_source(self):
        sink = self.sinks.new()
        for iface in ("IEventViewing", "IEventViewing2", "IEventViewing3", "DIEventViewing"):
            self.sinks.advise(self.viewing, sink, iface)
        # Sent events: the dual interfaces from the oldest, then the dispatch interface.
        (_, _, order), calls = self.fire("UserNavigated")
        self.assertEqual(order, ["IEventViewing", "IEventViewing2", "IEventViewing3", "DIEventViewing"])
        self.assertEqual(calls, [(1, i, "UserNavigated") for i in order])
        # Events that report back: the dispatch interface first; some point answered.
        (answers, reported, order), calls = self.fire("UserClickedNext")
        self.assertEqual(order, ["DIEventViewing", "IEventViewing", "IEventViewing2", "IEventViewing3"])
        self.assertEqual(calls, [(1, i, "UserClickedNext") for i in order])
        self.assertEqual(set(answers.values()), {"0x00000000"})
        self.assertTrue(reported)
        # An event of a newer interface reaches only the points that have it, with its arguments.
        self.sinks.calls.clear()
        lines = self.host.fire("StudyChanged", 2, "1.2.3", "1.2.3.4", "1.2.840.10008.5.1.4.1.1.2", "1.2.3.4.5")
        self.host.settle(self.client.bus)
        self.assertEqual([c[1] for c in self.sinks.calls], ["IEventViewing2", "IEventViewing3", "DIEventViewing"])
        self.assertEqual(self.sinks.calls[0][3], [2, "1.2.3", "1.2.3.4", "1.2.840.10008.5.1.4.1.1.2", "1.2.3.4.5"])
        self.assertEqual(len(lines), 1)

    def test_the_first_answer_counts_unless_a_later_sink_fails(self):
        first, second = self.sinks.new(), self.sinks.new()
        for sink in (first, second):
            for iface in ("IEventViewing", "DIEventViewing"):
                self.sinks.advise(self.viewing, sink, iface)
        self.sinks.failing[(first.number, "IEventViewing", "UserClickedBack")] = 0x80004004
        self.sinks.failing[(second.number, "DIEventViewing", "UserClickedBack")] = 0x80004005
        # The newer dual points carry the event too; without sinks they answer E_NOINTERFACE.
        unadvised = {"IEventViewing2": E_NOINTERFACE, "IEventViewing3": E_NOINTERFACE}
        (answers, reported, order), calls = self.fire("UserClickedBack")
        self.assertEqual(order, ["DIEventViewing", "IEventViewing", "IEventViewing2", "IEventViewing3"])
        self.assertEqual(calls, [(1, "DIEventViewing", "UserClickedBack"), (2, "DIEventViewing", "UserClickedBack"),
                                 (1, "IEventViewing", "UserClickedBack"), (2, "IEventViewing", "UserClickedBack")])
        self.assertEqual(answers, {"DIEventViewing": "0x80004005", "IEventViewing": "0x80004004", **unadvised})
        self.assertFalse(reported)
        # One point with an answer is enough to report back.
        del self.sinks.failing[(first.number, "IEventViewing", "UserClickedBack")]
        (answers, reported, _), _ = self.fire("UserClickedBack")
        self.assertEqual(answers, {"DIEventViewing": "0x80004005", "IEventViewing": "0x00000000", **unadvised})
        self.assertTrue(reported)

    def test_without_sinks_every_point_answers_e_nointerface(self):
        (answers, reported, _), calls = self.fire("UserClickedPrev")
        self.assertEqual(answers, dict.fromkeys(["DIEventViewing", "IEventViewing", "IEventViewing2", "IEventViewing3"],
                                                E_NOINTERFACE))
        self.assertFalse(reported)
        self.assertEqual(calls, [])

    def test_an_unadvised_or_departed_sink_hears_nothing_more(self):
        sink = self.sinks.new()
        cookie = self.sinks.advise(self.viewing, sink, "DIEventViewing")
        self.client.call(self.viewing, OBJECT, "Unadvise", "u", cookie)
        (answers, _, _), calls = self.fire("ComNavigated")
        self.assertEqual(answers, {"IEventViewing3": E_NOINTERFACE, "DIEventViewing": E_NOINTERFACE})
        self.assertEqual(calls, [])
        with self.assertRaises(dbus.DBusException) as failure:
            self.sinks.advise(self.viewing, sink, "IViewing")
        self.assertEqual(failure.exception.get_dbus_name(), error_name(0x80040200))


    def test_an_advice_of_a_sink_that_is_not_there_is_dropped(self):
        # The server asks the sink's path what it serves once Advise has
        # answered; this client answers when its loop runs.
        probes = []

        def seen(_, message):
            if message.get_member() == "Introspect" and message.get_path() == "/sinks/none":
                probes.append(message.get_path())
            # Looked at, left to the bus library to answer.
            return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED
        self.client.bus.add_message_filter(seen)
        cookie = int(self.client.call(self.viewing, OBJECT, "Advise", "so", PREFIX + "DIEventViewing", "/sinks/none"))
        loop = GLib.MainLoop()

        def look():
            if probes:
                loop.quit()
            return not probes
        GLib.timeout_add(50, look)
        timer = GLib.timeout_add_seconds(WAIT, loop.quit)
        loop.run()
        GLib.source_remove(timer)
        self.assertEqual(probes, ["/sinks/none"])
        self.host.settle(self.client.bus)
        # Taken back already: the connection is unknown, and an event that
        # waits for answers has no sink to wait for.
        with self.assertRaises(dbus.DBusException) as failure:
            self.client.call(self.viewing, OBJECT, "Unadvise", "u", cookie)
        self.assertEqual(failure.exception.get_dbus_name(), error_name(0x80040200))
        (answers, reported, _), calls = self.fire("UserClickedBack")
        self.assertEqual((set(answers.values()), reported, calls), ({E_NOINTERFACE}, False, []))
        # A sink that is there keeps hearing.
        sink = self.sinks.new()
        self.sinks.advise(self.viewing, sink, "DIEventViewing")
        self.host.settle(self.client.bus)
        (answers, reported, _), calls = self.fire("UserClickedBack")
        self.assertEqual((answers["DIEventViewing"], reported, calls),
                         ("0x00000000", True, [(1, "DIEventViewing", "UserClickedBack")]))


CLIENT = """
import sys, time, dbus
bus = dbus.SessionBus()
app = bus.call_blocking("org.lumivue.Workstation", "/org/lumivue/Workstation", "org.lumivue.Automation.ClassObjects",
                        "CreateObject", "s", ["Lumivue.Application"])
get = lambda name: int(bus.call_blocking("org.lumivue.Workstation", app, "org.freedesktop.DBus.Properties", "Get",
                                         "ss", ["org.lumivue.LUMIVUELib.IApplication", name]))
if len(sys.argv) > 1:
    bus.call_blocking("org.lumivue.Workstation", app, "org.freedesktop.DBus.Properties", "Set", "ssv",
                      ["org.lumivue.LUMIVUELib.IApplication", "bSignalExit", dbus.Int32(1, variant_level=1)])
print(get("bServerMode"), get("bSignalExit"), flush=True)
time.sleep(3600)
"""


class Lifetime(unittest.TestCase):
    """What the last client leaving does, by the switches the program started with."""

    def client(self, *args):
        proc = subprocess.Popen([sys.executable, "-c", CLIENT, *args], stdout=subprocess.PIPE, text=True)
        flags = proc.stdout.readline().split()
        return proc, [int(f) for f in flags]

    @staticmethod
    def kill(client):
        os.kill(client.pid, signal.SIGKILL)
        client.wait()
        client.stdout.close()

    def test_the_last_client_leaving(self):
        # switches, test options, client arguments -> flags the client reads, whether the program ends
        table = [
            (["-Embedding"], [], [], [1, 1], True),
            (["-Automation"], [], [], [0, 1], True),
            ([], [], [], [0, 0], False),
            ([], [], ["signal-exit"], [0, 1], True),
            (["-Embedding"], ["--refuse-close"], [], [1, 1], False),
        ]
        for switches, options, args, flags, ends in table:
            with self.subTest(switches=switches, options=options, args=args):
                host = Host(*switches, *options)
                try:
                    client, read = self.client(*args)
                    self.assertEqual(read, flags)
                    self.kill(client)
                    if ends:
                        self.assertEqual(host.wait(), 0)
                        continue
                    if options:
                        self.assertEqual(host.read_line(WAIT), "close refused")
                    # Still serving, as an ordinary program: both flags cleared.
                    second, read = self.client()
                    self.assertEqual(read, [0, 0])
                    self.kill(second)
                    third, _ = self.client()
                    self.kill(third)
                    self.assertIsNone(host.proc.poll())
                finally:
                    host.stop()


class Registration(unittest.TestCase):
    """Registration, activation by the bus and the description of the type library."""

    def run_host(self, switch):
        return subprocess.run([HOST, switch], timeout=WAIT).returncode

    def test_activation_introspection_and_unregistration(self):
        service = os.path.join(os.environ["XDG_DATA_HOME"], "dbus-1", "services", NAME + ".service")
        log = os.path.join(os.environ["LV_TEST_DIR"], "activated.log")
        self.assertEqual(self.run_host("-SilentRegServer"), 0)
        self.assertTrue(os.path.exists(service))
        # busctl's call of the class-object path starts the program for it; the
        # program ends once busctl, its only client, has gone.
        client = Client()
        client.bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "UpdateActivationEnvironment", "a{ss}", [{"LV_AUTOMATION_HOST_LOG": log}])
        client.close()
        created = subprocess.run(["busctl", "--user", "call", NAME, ROOT, CLASSES, "CreateObject", "s",
                                  "Lumivue.Application"], capture_output=True, text=True, timeout=WAIT)
        self.assertEqual(created.returncode, 0, created.stderr)
        self.assertRegex(created.stdout, r'^o "/org/lumivue/Workstation/objects/\d+"')
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline and "ended" not in read_text(log):
            time.sleep(0.2)
        self.assertEqual(read_text(log).split("\n")[:2], ["started -Embedding", "ended 0"])
        self.check_type_library()
        self.assertEqual(self.run_host("-SilentUnregServer"), 0)
        self.assertFalse(os.path.exists(service))
        keys = subprocess.run(["sqlite3", os.path.join(os.environ["LUMIVUE_ROOT"], "registry", "machine.db"),
                               "select name from keys"], capture_output=True, text=True).stdout.split()
        for gone in ("Lumivue.Application", "Lumivue.Verdo.1", "{2444E682-DB73-11D2-968D-00104BB62CBF}",
                     "{BD430D62-DDDD-11D2-968F-00104BB62CBF}", "Workstation.EXE"):
            self.assertNotIn(gone, keys)
        self.assertIn("AppID", keys)
        # The other tests create their objects by ProgID.
        self.assertEqual(self.run_host("-SilentRegServer"), 0)

    def check_type_library(self):
        """busctl's introspection of the type library lists every interface,
        member, parameter and dispatch id of the table."""
        host = Host()
        try:
            xml = subprocess.run(["busctl", "--user", "introspect", "--xml-interface", NAME, ROOT + "/TypeLib"],
                                 capture_output=True, text=True, timeout=WAIT)
            self.assertEqual(xml.returncode, 0, xml.stderr)
            table = subprocess.run(["busctl", "--user", "introspect", NAME, ROOT + "/TypeLib"],
                                   capture_output=True, text=True, timeout=WAIT)
            self.assertEqual(table.returncode, 0, table.stderr)
        finally:
            host.stop()
        described = {i.get("name")[len(PREFIX):]: i for i in ET.fromstring(xml.stdout).iter("interface")
                     if i.get("name").startswith(PREFIX)}
        lib = gen_typelib.parse(TABLE)
        self.assertEqual(set(described), {i.name for i in lib.interfaces})
        for iface in lib.interfaces:
            with self.subTest(interface=iface.name):
                node = described[iface.name]
                self.assertIn(PREFIX + iface.name, table.stdout)
                self.assertEqual(annotation(node, "IID"), iface.iid)
                members = {}
                for element in list(node.iter("method")) + list(node.iter("property")):
                    members.setdefault(element.get("name"), []).append(element)
                for m in [m for i in lib.chain(iface) for m in i.members]:
                    elements = members.get(m.name)
                    self.assertTrue(elements, m.name)
                    element = elements[0]
                    self.assertEqual(int(annotation(element, "DispId")), m.id, m.name)
                    declared = ", ".join(" ".join(p.directions + [p.type, p.name]) for p in m.params)
                    if element.tag == "property":
                        self.assertEqual(annotation(element, {"get": "Get", "put": "Put"}[m.kind]), declared)
                    else:
                        self.assertEqual(annotation(element, "Parameters"), declared)
                        self.assertEqual([a.get("name") for a in element.iter("arg")],
                                         [p.name for p in m.params if not p.is_out] +
                                         [p.name for p in m.params if p.is_out])
                    if iface.source:
                        self.assertEqual(annotation(element, "NoReply", "org.freedesktop.DBus.Method.") == "true",
                                         not m.reports_back, m.name)


def read_text(path):
    with open(path) as f:
        return f.read()


def annotation(element, name, prefix=ANNOTATION):
    found = [a.get("value") for a in element.findall("annotation") if a.get("name") == prefix + name]
    return found[0] if found else None


OTHER_USER = """
import sys, dbus
bus = dbus.bus.BusConnection(sys.argv[1])
for call in (("/org/lumivue/Workstation", "org.lumivue.Automation.ClassObjects", "CreateObject", "s",
              ["Lumivue.Application"]),
             ("/org/lumivue/Workstation/TypeLib", "org.freedesktop.DBus.Introspectable", "Introspect", "", [])):
    try:
        bus.call_blocking("org.lumivue.Workstation", *call)
        print("answered")
    except dbus.DBusException as e:
        print(e.get_dbus_name())
"""

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class OtherUsers(unittest.TestCase):
    """A bus that admits other users: their calls are refused."""

    @unittest.skipUnless(os.geteuid() == 0, "starting a caller of another user takes root")
    def test_a_caller_of_another_user_is_denied(self):
        folder = tempfile.mkdtemp(prefix="lv-bus-")
        os.chmod(folder, 0o755)
        socket = os.path.join(folder, "bus")
        config = os.path.join(folder, "bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG.format(socket=socket))
        daemon = subprocess.Popen(["dbus-daemon", "--config-file", config, "--nofork", "--print-address"],
                                  stdout=subprocess.PIPE, text=True)
        try:
            address = daemon.stdout.readline().strip()
            host = Host(env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address))
            try:
                caller = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", sys.executable,
                                         "-c", OTHER_USER, address], capture_output=True, text=True, timeout=WAIT,
                                        cwd="/")
                self.assertEqual(caller.stdout.split(), ["org.freedesktop.DBus.Error.AccessDenied"] * 2, caller.stderr)
                # The user's own programs are still served on that bus.
                own = subprocess.run([sys.executable, "-c", OTHER_USER, address], capture_output=True, text=True,
                                     timeout=WAIT)
                self.assertEqual(own.stdout.split(), ["answered", "answered"], own.stderr)
            finally:
                host.stop()
        finally:
            daemon.terminate()
            daemon.wait()
            daemon.stdout.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
