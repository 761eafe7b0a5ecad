#!/usr/bin/python3
"""The program's automation objects on a real session bus, driven by python3-dbus.

Run by bus_tests.sh inside dbus-run-session, like bus_test.py, whose host,
client and sinks it uses. The host serves the program's own objects over
doubles of the modules' command handlers ("--objects").
"""
import unittest

import dbus

from bus_test import (NAME, OBJECT, PREFIX, ROOT, WAIT, Client, Host, Sinks,  # noqa: F401
                      error_name, setUpModule)

E_FAIL = 0x80004005
E_ABORT = 0x80004004
E_INVALIDARG = 0x80070057
E_ACCESSDENIED = 0x80070005


class HostTest(unittest.TestCase):
    """A host of the program's objects for each test, with the switches of the class."""
    switches = ()

    def setUp(self):
        self.host = Host("--objects", *self.switches)
        self.client = Client()
        self.clients = [self.client]

    def tearDown(self):
        for client in self.clients:
            client.close()
        self.host.stop()

    def another_client(self):
        client = Client()
        self.clients.append(client)
        return client

    def failure(self, call, *args):
        with self.assertRaises(dbus.DBusException) as failure:
            call(*args)
        return failure.exception.get_dbus_name(), failure.exception.get_dbus_message()

    def available(self, app, name):
        return int(self.client.call(app, PREFIX + "IApplication", "IsModuleAvailable", "s", name))


class Modules(HostTest):
    def test_modules_are_available_where_their_handlers_are_registered(self):
        app = self.client.create("Lumivue.Application")
        for name, expected in [("data selector", 1), ("Data Selector", 1), ("DataSelector", 1), ("Reports", 0),
                               ("viewing", 1), ("Integration", 1), ("VERDO", 1)]:
            with self.subTest(name=name):
                self.assertEqual(self.available(app, name), expected)

    def test_module_hands_out_one_object_and_names_an_unknown_one(self):
        app = self.client.create("Lumivue.Application")
        for name in ["Viewing", "DataSelector", "Integration", "Verdo"]:
            with self.subTest(name=name):
                first = self.client.module(app, name)
                self.assertEqual(self.client.module(app, name.upper()), first)
                self.assertNotEqual(first, app)
        self.assertEqual(self.failure(self.client.module, app, "Reports"),
                         (error_name(E_INVALIDARG), "Module does not support interfaces"))
        self.assertEqual(self.client.get(app, "IApplication", "LastError"), "Module does not support interfaces")

    def test_viewing_forwards_to_the_viewers_handler_unchanged(self):
        viewing = self.client.module(self.client.create("Lumivue.Application"), "Viewing")
        self.client.call(viewing, PREFIX + "IViewing", "View", "vsis", dbus.Array(["1.2", "1.3"], signature="s"),
                         "HP Ä", 2, "READ")
        self.client.call(viewing, PREFIX + "IViewing3", "NextItem", "sis", "HP", 1, "")
        self.assertEqual(self.client.call(viewing, PREFIX + "IViewing4", "Query", "svv", "SERIES",
                                          dbus.Array(["0020,000D"], signature="s"), dbus.Array(["1.2"], signature="s")),
                         "Query answer")
        self.assertEqual(self.client.get(viewing, "IViewing", "CurrentlyViewedItems"), "GetCurrentlyViewedItems answer")
        self.assertEqual(self.host.command("calls viewing"),
                         ["View [1.2,1.3] HP Ä 2 READ", "NextItem HP 1 ", "Query SERIES [0020,000D] [1.2]",
                          "GetCurrentlyViewedItems"])

    def test_objects_made_directly_have_no_application(self):
        for progid, interface in [("Lumivue.DataSelector", "IDataSelector"), ("Lumivue.Integration", "IIntegration"),
                                  ("Lumivue.Verdo", "IVerdo")]:
            with self.subTest(progid=progid):
                made = self.client.create(progid)
                self.client.get(made, interface, "Application")  # S_FALSE: no error, no object
                self.assertEqual(self.client.get(made, interface, "LastError"), "Could not get comobject: Application")


class WithoutModules(HostTest):
    switches = ("--without=14,18,21",)

    def test_only_the_data_selector_is_available(self):
        app = self.client.create("Lumivue.Application")
        for name, expected in [("data selector", 1), ("Viewing", 0), ("Integration", 0), ("Verdo", 0)]:
            with self.subTest(name=name):
                self.assertEqual(self.available(app, name), expected)
        self.assertEqual(self.failure(self.client.module, app, "Viewing"),
                         (error_name(E_ABORT), "Could not find module: Viewing"))
        self.assertEqual(self.failure(self.client.module, app, "Verdo"),
                         (error_name(E_FAIL), "Could not find module: Verdo"))

    def test_verdo_without_its_module_fails_and_has_no_text(self):
        verdo = self.client.create("Lumivue.Verdo")
        name, _ = self.failure(self.client.call, verdo, PREFIX + "IVerdo", "TriggerCallback", "ss", "cmd", "ctx")
        self.assertEqual(name, error_name(E_FAIL))
        self.assertEqual(self.client.get(verdo, "IVerdo", "LastError"), "")


class WithoutTheComUserRole(HostTest):
    switches = ("--no-com-user",)

    def test_modules_are_refused_but_the_window_state_reads(self):
        app = self.client.create("Lumivue.Application")
        for call in [lambda: self.available(app, "DataSelector"), lambda: self.client.module(app, "DataSelector")]:
            self.assertEqual(self.failure(call), (error_name(E_ACCESSDENIED), "Access to COM interface denied"))
        self.client.get(app, "IApplication", "WindowState")
        self.assertEqual(self.client.get(app, "IApplication", "bServerMode"), 0)


class Events(HostTest):
    def events(self, sinks):
        self.host.settle(self.client.bus)
        return [(s, i, m, a) for s, i, m, a in sinks.calls]

    def test_every_application_hears_an_entered_module(self):
        other = self.another_client()
        mine, theirs = Sinks(self.client), Sinks(other)
        for client, sinks in [(self.client, mine), (other, theirs)]:
            sinks.advise(client.create("Lumivue.Application"), sinks.new(), "IEventApplication")
        self.host.command("app UserEnteredModule 2")
        self.host.settle(other.bus)
        for sinks in [mine, theirs]:
            self.assertEqual(self.events(sinks), [(1, "IEventApplication", "UserEnteredModule", ["Viewing"])])

    def test_com_entered_module_reaches_second_version_and_dispatch_sinks_only(self):
        sinks = Sinks(self.client)
        app = self.client.create("Lumivue.Application")
        for interface in ["IEventApplication", "IEventApplication2", "DIEventApplication"]:
            sinks.advise(app, sinks.new(), interface)
        self.host.command("app ComEnteredModule 3")
        self.assertEqual(self.events(sinks), [(2, "IEventApplication2", "ComEnteredModule", ["DataSelector"]),
                                              (3, "DIEventApplication", "ComEnteredModule", ["DataSelector"])])

    def test_user_clicked_exit_without_a_sink_is_not_heard(self):
        self.client.create("Lumivue.Application")
        self.assertEqual(self.host.command("app UserClickedExit"), ["UserClickedExit -> false"])

    def test_a_call_from_an_event_handler_outside_server_mode_is_refused(self):
        sinks = Sinks(self.client)
        app = self.client.create("Lumivue.Application")
        refusals = []

        def exit_clicked(number, interface, member, args):
            refusals.append(self.failure(self.client.put, app, "IApplication", "bSignalExit", dbus.Int32(1)))
            refusals.append(self.failure(self.client.call, app, PREFIX + "IApplication", "SetPosition", "nnnn",
                                         0, 0, 100, 100))
        sinks.event = exit_clicked
        sinks.advise(app, sinks.new(), "DIEventApplication")
        self.assertEqual(self.host.command("app UserClickedExit"), ["UserClickedExit -> true"])
        self.assertEqual(refusals, [
            (error_name(E_ABORT), "Can not change the Signal Exit flag in non-server mode during an event"),
            (error_name(E_ABORT), "Can not use the SetPosition method in non-server mode during an event")])
        self.assertEqual(self.client.get(app, "IApplication", "bSignalExit"), 0)

    def test_a_worklist_query_reported_on_a_worker_reaches_every_data_selector_once(self):
        sinks = Sinks(self.client)
        first = self.client.module(self.client.create("Lumivue.Application"), "DataSelector")
        second = self.client.module(self.client.create("Lumivue.Application"), "DataSelector")
        self.assertNotEqual(first, second)
        sinks.advise(first, sinks.new(), "DIEventDataSelector")
        sinks.advise(second, sinks.new(), "IEventDataSelector")
        self.host.command("worklist")
        self.assertEqual(sorted(self.events(sinks)), [(1, "DIEventDataSelector", "WorklistQueried", []),
                                                      (2, "IEventDataSelector", "WorklistQueried", [])])

    def test_module_events_reach_integration_and_viewing_sinks(self):
        sinks = Sinks(self.client)
        app = self.client.create("Lumivue.Application")
        sinks.advise(self.client.module(app, "Integration"), sinks.new(), "DIEventIntegration")
        viewing = self.client.module(app, "Viewing")
        sinks.advise(viewing, sinks.new(), "IEventViewing")
        sinks.advise(viewing, sinks.new(), "DIEventViewing")
        self.host.command("integration open 1.2.3")
        self.host.command("viewing StudyChanged")
        self.host.command("viewing ComNavigated")
        self.assertEqual(self.host.command("viewing UserClickedNext"), ["UserClickedNext -> true"])
        self.assertEqual(self.events(sinks), [
            (1, "DIEventIntegration", "UserIssuedCommand", ["open", "1.2.3"]),
            (3, "DIEventViewing", "StudyChanged", [1, "1.2", "1.2.3", "1.2.4", "1.2.5"]),
            (3, "DIEventViewing", "ComNavigated", []),
            (3, "DIEventViewing", "UserClickedNext", []),
            (2, "IEventViewing", "UserClickedNext", []),
        ])


if __name__ == "__main__":
    unittest.main(verbosity=2)
