"""qorctl network, run as users run it: the build tree's launcher in a child
process, on a host rebooted to its defaults before each test."""
import os
import unittest

from cli_case import CliCase


class NetworkCli(CliCase):
    def test_show_is_the_default(self):
        self.assertEqual(self.ok("network"), self.ok("network", "show"))
        shown = self.js("network")
        self.assertEqual([s["name"] for s in shown["vswitches"]], ["vSwitch0", "vSwitch1"])
        self.assertEqual(shown["vswitches"][0]["uplinks"], ["qmnic0", "qmnic1"])
        self.assertEqual(shown["vswitches"][1]["portgroups"][0]["vlan"], 20)
        self.assertIn("Management Network", self.ok("network"))

    def test_vswitch_round_trip_is_saved(self):
        added = self.js("network", "vswitch", "add", "vSwitch2", "--ports", "64")
        self.assertEqual(added["vswitch"]["ports"], 64)
        self.assertTrue(os.path.exists(self.config))
        self.ok("network", "vswitch", "set", "vSwitch2", "--mtu", "9000", "--cdp", "both",
                "--add-uplink", "qmnic3")
        self.ok("network", "portgroup", "add", "Lab", "--vswitch", "vSwitch2", "--vlan", "12")
        self.ok("reboot")  # from the saved configuration
        listed = dict((s["name"], s) for s in self.js("network", "vswitch", "list")["vswitches"])
        self.assertEqual((listed["vSwitch2"]["mtu"], listed["vSwitch2"]["cdp"],
                          listed["vSwitch2"]["uplinks"]), (9000, "both", ["qmnic3"]))
        groups = self.js("network", "portgroup", "list", "--vswitch", "vSwitch2")["portgroups"]
        self.assertEqual([(g["name"], g["vlan"]) for g in groups], [("Lab", 12)])
        self.ok("network", "portgroup", "set", "Lab", "--vlan", "13")
        self.ok("network", "portgroup", "remove", "Lab")
        self.ok("network", "vswitch", "remove", "vSwitch2")
        self.ok("reboot")
        self.assertNotIn("vSwitch2", self.ok("network", "vswitch", "list"))

    def test_exit_statuses(self):
        cases = [
            (3, "no virtual switch \"vSwitch9\"", ["network", "vswitch", "remove", "vSwitch9"]),
            (3, "no virtual switch", ["network", "vswitch", "set", "vSwitch9", "--mtu", "1500"]),
            (3, "no port group \"Nope\"", ["network", "portgroup", "set", "Nope", "--vlan", "1"]),
            (3, "no virtual switch", ["network", "portgroup", "add", "X", "--vswitch", "vSwitch9"]),
            (4, "in use by host interface qk0", ["network", "vswitch", "remove", "vSwitch0"]),
            (4, "already exists", ["network", "vswitch", "add", "vSwitch1"]),
            (4, "contains", ["network", "vswitch", "add", "bad/name"]),
            (4, "out of range", ["network", "vswitch", "set", "vSwitch1", "--mtu", "100"]),
            (4, "already an uplink", ["network", "vswitch", "set", "vSwitch1", "--add-uplink", "qmnic0"]),
            (4, "out of range", ["network", "portgroup", "set", "VM Network", "--vlan", "4096"]),
            (4, "in use", ["network", "portgroup", "remove", "Management Network"]),
            (2, "not an unsigned integer", ["network", "vswitch", "add", "vs", "--ports", "-1"]),
            (2, "larger than 65535", ["network", "portgroup", "set", "VM Network", "--vlan", "70000"]),
            (2, "nothing to change", ["network", "vswitch", "set", "vSwitch1"]),
            (2, "invalid choice", ["network", "vswitch", "set", "vSwitch1", "--cdp", "loud"]),
        ]
        before = self.ok("network", "--json")
        for status, pattern, argv in cases:
            self.fails(status, pattern, *argv)
        self.assertEqual(self.ok("network", "--json"), before)
        self.assertFalse(os.path.exists(self.config))


if __name__ == "__main__":
    unittest.main()
