"""The system root and the kernel-option reader through the shadow classes
and the module's functions: binding facts (relations, opaque results, the
SetOption dispatch, records) and the system settings from the tool, saved
in the configuration file."""
import json
import os
import unittest

import _qorctl as Q
import qorctl

from cli_case import cli, reboot



def si():
    return qorctl.HostFactory.GetHost().GetSystemInfo()






class Bindings(unittest.TestCase):
    def setUp(self):
        reboot()

    def test_constants(self):
        table = [("SoftwareUuid_UUID_SIZE", 16), ("DRIVERVM_ENABLED", 2), ("DRIVERVM_CLAIM_AUTO", 1),
                 ("MAINTENANCE_MODE_INVALID_STATE", 3), ("TPM_PRESENT", 1), ("DRTM_ENABLED", 0),
                 ("DRTM_DISABLED", 1), ("SystemInfoImpl_IOMMU_INTEL", 2),
                 ("SystemInfoImpl_DMA_IOMMU_DEBUG", 2), ("SystemInfoImpl_TELMOR_PARTITION_QORCORE", 7),
                 ("SystemInfoImpl_TELMOR_PARTITION_STORE", 8)]
        for name, value in table:
            self.assertEqual((name, getattr(Q, name)), (name, value))
        report = os.path.join(os.environ.get("QORCTL_BUILD", ""), "python", "_qorctl.surface.txt")
        if os.path.exists(report):
            values = [l.split()[1] for l in open(report) if l.startswith(("constant ", "variable "))]
            self.assertEqual(values[-1], "SystemInfoImpl_TELMOR_PARTITION_STORE")

    def test_relations_and_opaque_results(self):
        impl = qorctl.SystemInfoImpl()
        for func, obj, name, ctype in [
                (Q.SystemInfo_GetWelcomeMessage, impl, "SystemInfo_GetWelcomeMessage",
                 "HostCtl::System::SystemInfo *"),
                (Q.SystemInfoImpl_GetWelcomeMessage, si(), "SystemInfoImpl_GetWelcomeMessage",
                 "QorCtl::System::SystemInfoImpl *")]:
            with self.assertRaises(TypeError) as e:
                func(obj)
            self.assertEqual(str(e.exception), "in method '%s', argument 1 of type '%s'" % (name, ctype))
        for obj in (si().GetCacheConfiguration(), si().GetSwapInfo(), si().GetSched(),
                    si().GetKernelOptions(), impl.GetAllLogLevels(), si().GetFirewallRulesets()):
            self.assertFalse(isinstance(obj, tuple) or hasattr(obj, "GetName"))
        self.assertFalse(si().GetCacheConfiguration().own())
        self.assertTrue(si().GetKernelOptions().own())
        self.assertEqual(impl.GetLogLevelNames(), ("Default", "Storage", "Net", "Kernel", "HostAgent", "Syslog"))
        self.assertEqual(impl.GetLoadedModules(), ())
        self.assertFalse(impl.IsModuleLoaded("qnic"))
        with self.assertRaises(TypeError):
            impl.IsModuleLoaded(5)
        address = qorctl.Ipv4Address()
        with self.assertRaises(qorctl.HostCtlException):
            impl.GetMigration(7, address, 1)
        self.assertIsNone(impl.GetBootFileSystem())
        self.assertEqual(impl.GetBootPartition(), Q.SystemInfoImpl_TELMOR_PARTITION_BOOTBANK_ONE)

    def test_records(self):
        for cls in (qorctl.DateTime, qorctl.BootOptions, qorctl.LogLevel, qorctl.VMLimitsInfo):
            self.assertTrue(cls().thisown)
        level = qorctl.LogLevel()
        self.assertEqual((level.name, level.currentLevel, level.defaultLevel), ("", 0, 0))
        u = si().GetSystemUuid()
        self.assertEqual(len(u.uuidStr), 36)
        with self.assertRaises(ValueError) as e:
            Q.SoftwareUuid_uuid_set(u, None)
        self.assertEqual(str(e.exception), "invalid null reference in variable 'uuid' of type "
                         "'uint8 [HostCtl::System::SoftwareUuid::UUID_SIZE]'")
        # The kernel UUID round-trips through its 16 bytes.
        impl = qorctl.SystemInfoImpl()
        impl.SetTorvaneUuid(u)
        self.assertEqual(impl.GetTorvaneUuid().uuidStr, u.uuidStr)
        with self.assertRaises(OverflowError):
            impl.SetLogLevel("Net", -1)

    def test_set_option_dispatch(self):
        opts = qorctl.KernelOpts()
        # (value, option, stored or the refusal naming the overload reached)
        table = [(5, "maxVMs", "5"),                      # uint8 overload
                 (300, "netPktHeapMaxSize", "300"),       # uint32
                 (-1, "timerCalibrationOffset", "-1"),    # int32
                 (-1, "maxVMs", "not int32"),
                 ("com1", "logPort", "com1"),             # std::string
                 (True, "vga", "TRUE"),                   # uint8, value 1
                 (True, "logPort", "not uint8"),
                 (None, "vga", "FALSE"),                  # bool, false
                 (None, "maxVMs", "not bool"),
                 ([1], "vga", "TRUE")]                    # bool by truth value
        for value, name, expected in table:
            if expected.startswith("not "):
                with self.assertRaises(qorctl.HostCtlException) as e:
                    opts.SetOption(name, value)
                self.assertIn(expected, str(e.exception), (value, name))
            else:
                opts.SetOption(name, value)
                self.assertEqual(opts.GetOption(name), expected, (value, name))
        with self.assertRaises(NotImplementedError) as e:
            opts.SetOption(5, "x")
        self.assertEqual(str(e.exception), (
            "Wrong number of arguments for overloaded function 'KernelOpts_SetOption'.\n"
            "  Possible C/C++ prototypes are:\n"
            "    SetOption(QorCtl::System::KernelOpts *,std::string,std::string)\n"
            "    SetOption(QorCtl::System::KernelOpts *,std::string,bool)\n"
            "    SetOption(QorCtl::System::KernelOpts *,std::string,int32)\n"
            "    SetOption(QorCtl::System::KernelOpts *,std::string,uint8)\n"
            "    SetOption(QorCtl::System::KernelOpts *,std::string,uint32)\n"))
        kind = opts.GetOptionType("maxVMs")
        self.assertTrue(kind.own())
        self.assertEqual(qorctl.KernelOpts.GetOptionTypeString(kind), "uint32")
        self.assertEqual(opts.GetOptionInt32("timerCalibrationOffset"), -1)
        self.assertIn("maxVMs", opts.GetOptionNames())
        self.assertEqual(opts.GetRuntimeValue("maxVMs"), "1024")

    def test_kernel_options_list_hides_unless_asked(self):
        impl = qorctl.SystemInfoImpl()
        # Neither list can be read from a script; their owned copies differ
        # in size by the hidden options, which the reader names.
        opts = qorctl.KernelOpts()
        hidden = [n for n in opts.GetOptionNames() if not opts.GetOptionShow(n)]
        self.assertEqual(sorted(hidden), ["memCheckEveryWord", "timerCalibrationOffset"])
        self.assertTrue(impl.GetKernelOptions(True).own())


class Tool(unittest.TestCase):
    def setUp(self):
        reboot()
        self.config = os.environ["QORCTL_CONFIG"]

    def tearDown(self):
        if os.path.exists(self.config):
            os.remove(self.config)

    def test_exit_codes_and_refusals(self):
        table = [(("system", "uservar", "get", "nope"), 3),
                 (("system", "uservar", "del", "nope"), 3),
                 (("system", "uservar", "set", "1bad", "x"), 4),
                 (("system", "kernel-options", "set", "nonesuch", "1"), 3),
                 (("system", "kernel-options", "set", "maxVMs", "0"), 4),
                 (("system", "time", "set", "2027-02-29 10:00"), 4),
                 (("system", "time", "set", "tomorrow"), 2),
                 (("system", "time", "set", "99999999999-01-01 00:00"), 2)]
        for args, expected in table:
            status, out, err = cli(*args)
            self.assertEqual((status, out), (expected, ""), (args, err))
            self.assertTrue(err.startswith("qorctl: error: ") and err.count("\n") == 1, err)
        self.assertFalse(os.path.exists(self.config))

    def test_changes_are_saved_and_survive_the_reboot(self):
        self.assertEqual(cli("system", "uservar", "set", "site", "lab 3")[0], 0)
        self.assertEqual(cli("system", "uservar", "set", "rack", "12")[0], 0)
        self.assertEqual(json.loads(cli("--json", "system", "uservar", "list")[1]),
                         [{"name": "site", "value": "lab 3"}, {"name": "rack", "value": "12"}])
        self.assertEqual(cli("system", "uservar", "del", "rack")[0], 0)
        status, out, err = cli("system", "kernel-options", "set", "maxVMs", "2048")
        self.assertEqual(status, 0, err)
        self.assertIn('maxVMs: "1024" -> "2048" (takes effect at the next boot)', out)
        self.assertRegexpMatches(cli("system", "kernel-options", "list")[1],
                                 r'maxVMs +uint32 +"2048"  \(running: "1024"\)')
        status, out, err = cli("system", "time", "set", "2030-06-01 12:00")
        self.assertEqual(status, 0, err)
        self.assertTrue(cli("system", "time", "get")[1].startswith("2030-06-01 12:0"))
        self.assertIn("[system]", open(self.config).read())
        self.assertEqual(cli("reboot")[0], 0)
        shown = json.loads(cli("system", "--json")[1])
        self.assertEqual(shown["boot_command_line"], "maxVMs=2048")
        self.assertEqual(shown["user_variables"], 1)
        self.assertTrue(shown["date_time"].startswith("2030-06-01"))
        self.assertEqual(cli("system", "uservar", "get", "site")[1], "lab 3\n")
        self.assertIn("Kernel options:     maxVMs=2048", cli("system")[1])


if __name__ == "__main__":
    unittest.main()
