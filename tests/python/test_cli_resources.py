"""qorctl resources, run as users run it: the build tree's launcher in a child
process, on a host rebooted to its defaults before each test."""
import os
import unittest

from cli_case import CliCase


class ResourcesCli(CliCase):
    def groups(self):
        return dict((g["path"], g) for g in self.js("resources", "tree")["groups"])

    def test_tree_is_the_default(self):
        self.assertEqual(self.ok("resources"), self.ok("resources", "tree"))
        groups = self.groups()
        self.assertEqual(groups["host/system"]["cpu"]["reservation"], 2400)
        self.assertTrue(groups["host/user"]["predefined"])
        self.assertEqual(groups["host/user/web/vm.2101"]["display_name"], "web-01")
        vms = self.js("resources", "vm", "list")["vms"]
        self.assertEqual([v["name"] for v in vms], ["web-01", "web-02", "db-01", "build-01"])
        self.assertEqual(vms[2]["memory_mb"], 16384)

    def test_group_round_trip_is_saved(self):
        added = self.js("resources", "group", "add", "/user/lab", "--cpu-reservation", "1000",
                        "--cpu-shares", "high", "--mem-limit", "2048", "--mem-expandable", "no")
        self.assertEqual(added["group"]["path"], "host/user/lab")
        self.assertTrue(os.path.exists(self.config))
        self.ok("resources", "group", "set", "host/user/lab", "--name", "lab2", "--parent", "host/services")
        self.ok("reboot")  # from the saved configuration
        lab = self.groups()["host/services/lab2"]
        self.assertEqual((lab["cpu"]["reservation"], lab["cpu"]["shares"], lab["memory"]["limit"],
                          lab["memory"]["expandable"]), (1000, "high", "2048", False))
        self.ok("resources", "group", "remove", "host/services/lab2")
        self.ok("reboot")
        self.assertNotIn("host/services/lab2", self.groups())

    def test_exit_statuses(self):
        self.fails(3, "no resource group \"host/nope\"", "resources", "group", "remove", "host/nope")
        self.fails(3, "no resource group", "resources", "group", "add", "host/nope/x")
        self.fails(4, "has running virtual machines", "resources", "group", "remove", "host/user/web")
        self.fails(4, "predefined", "resources", "group", "remove", "host/system")
        self.fails(4, "Admission control", "resources", "group", "set", "host/user/web",
                   "--cpu-reservation", "19000", "--cpu-limit", "unlimited")
        self.fails(4, "outside 0 to the host's 19200 MHz", "resources", "group", "add", "host/user/x",
                   "--cpu-reservation", "99999")
        self.fails(2, "--cpu-shares: Invalid shares \"lots\"", "resources", "group", "add", "host/user/x", "--cpu-shares", "lots")
        self.fails(2, "not an unsigned 32-bit integer", "resources", "group", "add", "host/user/x",
                   "--mem-reservation", "-1")
        self.fails(2, "nothing to change", "resources", "group", "set", "host/user/web")
        self.assertNotIn("host/user/x", self.groups())
        self.assertFalse(os.path.exists(self.config))


if __name__ == "__main__":
    unittest.main()
