"""The hardware root, processors, memory and NUMA through the shadow classes
and the module's functions: binding facts (relations, opaque results,
overloads, records, ownership) and the inventory's rules, also across
processes and from the tool (on the built-in host and on this machine)."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

import _qorctl as Q
import qorctl

from cli_case import cli, reboot



def hw():
    return qorctl.HostFactory.GetHost().GetHardwareInfo()






class Bindings(unittest.TestCase):
    def setUp(self):
        reboot()

    def test_constants(self):
        table = [("HardwareUuid_UUID_SIZE", 16), ("CpuInfo_HV_NOTPRESENT", 0),
                 ("CpuInfo_HV_ENABLED", 3), ("CpuInfo_HV_REPLAY_SUPPORTED", 0),
                 ("CpuInfo_HV_REPLAY_INTERNAL_ERROR", 5),
                 ("MemoryInfoImpl_DEFAULT_COS_MEMORY", 272)]
        for name, value in table:
            self.assertEqual((name, getattr(Q, name)), (name, value))

    def test_relations_and_opaque_results(self):
        cases = [(Q.HardwareInfo_GetVendorName, qorctl.HardwareInfoImpl(), "HardwareInfo_GetVendorName",
                  "HostCtl::Hardware::HardwareInfo *"),
                 (Q.HardwareInfoImpl_GetVendorName, hw(), "HardwareInfoImpl_GetVendorName",
                  "QorCtl::Hardware::HardwareInfoImpl *"),
                 (Q.CpuInfo_GetNumCpuCores, qorctl.CpuInfoImpl(), "CpuInfo_GetNumCpuCores",
                  "HostCtl::Hardware::CpuInfo *"),
                 # The interface names these results without namespace.
                 (Q.CpuInfo_GetNumCpuCores, hw().GetCpuInfo(), "CpuInfo_GetNumCpuCores",
                  "HostCtl::Hardware::CpuInfo *"),
                 (Q.MemoryInfo_GetPhysicalMemory, hw().GetMemoryInfo(),
                  "MemoryInfo_GetPhysicalMemory", "HostCtl::Hardware::MemoryInfo *"),
                 (Q.NumaInfo_GetNumNumaNodes, hw().GetNumaInfo(), "NumaInfo_GetNumNumaNodes",
                  "HostCtl::Hardware::NumaInfo *")]
        for func, obj, name, ctype in cases:
            with self.assertRaises(TypeError) as e:
                func(obj)
            self.assertEqual(str(e.exception), "in method '%s', argument 1 of type '%s'"
                             % (name, ctype))
        impl = qorctl.HardwareInfoImpl()
        # The implementation's getters give the classes themselves.
        self.assertEqual(impl.GetCpuInfo().GetNumCpuThreads(), 32)
        self.assertEqual(impl.GetNumaInfo().GetNumNumaNodes(), 2)
        self.assertGreater(impl.GetMemoryInfo().GetPhysicalMemory(), 0)
        # Memory and NUMA implementations are their interfaces too.
        self.assertEqual(Q.MemoryInfo_GetPhysicalMemory(qorctl.MemoryInfoImpl()),
                         impl.GetMemoryInfo().GetPhysicalMemory())
        self.assertEqual(Q.QorCtlObject_GetName(impl), "hardware")

    def test_vector_results(self):
        info = qorctl.CpuInfoImpl()
        cpus = info.GetCpus()
        self.assertIsInstance(cpus, tuple)
        self.assertTrue(all(isinstance(c, qorctl.Cpu) and not c.thisown for c in cpus))
        self.assertEqual([c.GetId() for c in cpus], range(32))
        # The interface hands out the library's vector, not a CpuVector.
        opaque = qorctl.HardwareInfoImpl().GetCpuInfo().GetCpus()
        self.assertNotIsInstance(opaque, (tuple, qorctl.CpuVector))
        self.assertTrue(opaque.own())
        for obj in (info.GetCpuPackages(), qorctl.MemoryInfoImpl().GetHeapStats(),
                    qorctl.HardwareInfoImpl().GetNumaInfo().GetNumaNodes()):
            self.assertFalse(isinstance(obj, tuple) or hasattr(obj, "__len__"))
        nodes = qorctl.NumaInfoImpl().GetNumaNodes()
        self.assertEqual([n.GetId() for n in nodes], [0, 1])
        self.assertEqual(sorted(c.GetId() for n in nodes for c in n.GetCpus()), range(32))
        reasons = info.GetHVReplayDisabledReasons()
        self.assertEqual(len(reasons), 1)
        self.assertNotIsInstance(reasons[0], int)
        self.assertEqual(info.GetHVReplayDisabledReason(), Q.CpuInfo_HV_REPLAY_SUPPORTED)
        self.assertIn("supported", info.GetHVReplayDisabledReasonString(0))
        with self.assertRaises(qorctl.HostCtlException):
            info.GetHVReplayDisabledReasonString(6)

    def test_overloads(self):
        info = qorctl.HardwareInfoImpl().GetCpuInfo()
        self.assertIsNotNone(Q.CpuInfo_GetHostFeatureCapability(info))
        self.assertIsNotNone(Q.CpuInfo_GetHostFeatureCapability(info, None))
        self.assertIsNotNone(Q.CpuInfo_GetHostFeatureCapability(info, None, None))
        with self.assertRaises(NotImplementedError) as e:
            Q.CpuInfo_GetHostFeatureCapability(info, None, None, None)
        self.assertEqual(str(e.exception), (
            "Wrong number of arguments for overloaded function 'CpuInfo_GetHostFeatureCapability'.\n"
            "  Possible C/C++ prototypes are:\n"
            "    GetHostFeatureCapability(HostCtl::Hardware::CpuInfo *,VMFeatureMasks const *,"
            "VMFeatureMasks const *)\n"
            "    GetHostFeatureCapability(HostCtl::Hardware::CpuInfo *,VMFeatureMasks const *)\n"
            "    GetHostFeatureCapability(HostCtl::Hardware::CpuInfo *)\n"))
        mem = qorctl.MemoryInfoImpl()
        with self.assertRaises(NotImplementedError) as e:
            Q.MemoryInfo_SetServiceConsoleReservedMem(mem)
        self.assertIn("SetServiceConsoleReservedMem(HostCtl::Hardware::MemoryInfo *,uint32)\n",
                      str(e.exception))
        # The short form passes false: the stricter limit holds.
        with self.assertRaises(qorctl.HostCtlException):
            mem.SetServiceConsoleReservedMem(200)
        mem.SetServiceConsoleReservedMem(200, True)
        self.assertEqual(mem.GetServiceConsoleReservedMem(), 200)
        # Out of range for the parameter: refused before the library runs.
        order = [d.deviceIndex for d in hw().GetBootDevices()]
        for bad, error in ((lambda: qorctl.NumaNodeImpl(256), OverflowError),
                           (lambda: qorctl.CpuImpl(-1), OverflowError),
                           (lambda: hw().SwapBootDeviceOrder(0, 1 << 32), TypeError),
                           (lambda: hw().SwapBootDeviceOrder(-1, 1), OverflowError)):
            self.assertRaises(error, bad)
        self.assertEqual([d.deviceIndex for d in hw().GetBootDevices()], order)

    def test_records(self):
        u = hw().GetHardwareUuid()
        self.assertTrue(u.thisown)
        self.assertEqual(len(u.uuidStr), 36)
        with self.assertRaises(ValueError) as e:
            Q.HardwareUuid_uuid_set(u, None)
        self.assertEqual(str(e.exception), "invalid null reference in variable 'uuid' of type "
                         "'uint8 [HostCtl::Hardware::HardwareUuid::UUID_SIZE]'")
        copy = qorctl.HardwareUuid()
        Q.HardwareUuid_uuid_set(copy, Q.HardwareUuid_uuid_get(u))
        self.assertEqual(int(Q.HardwareUuid_uuid_get(copy)), int(copy.this))
        heap = qorctl.Heap()
        heap.precentReleasable = 7
        self.assertEqual(Q.Heap_precentReleasable_get(heap), 7)
        cache = qorctl.CpuCache()
        self.assertEqual((cache.size, cache.cpuCount), (0, 0))
        cpu = qorctl.CpuInfoImpl().GetCpuById(5)
        cpu.GetL2CacheData(cache)
        self.assertEqual(cache.cpuCount, 2)   # the two threads of a core
        with self.assertRaises(ValueError):
            Q.Cpu_GetL2CacheData(cpu, None)
        boot = hw().GetBootDevices()
        self.assertEqual([d.priority for d in boot], range(len(boot)))
        self.assertTrue(all(d.thisown for d in boot))
        self.assertEqual(boot[0].GetTypeString(), "Hard Disk")


class Rules(unittest.TestCase):
    def setUp(self):
        reboot()

    def test_hyperthreading_takes_effect_at_the_next_boot(self):
        info = qorctl.CpuInfoImpl()
        info.SetHyperthreadingEnabled(False)
        self.assertEqual((info.GetHyperthreadingEnabled(), info.GetHyperthreadingActive()),
                         (False, True))
        qorctl.HostImpl().SaveConfig()
        qorctl.HostImpl().Reboot()
        self.assertEqual((info.GetHyperthreadingEnabled(), info.GetHyperthreadingActive(),
                          info.GetNumCpuThreads(), info.GetNumCpuCores()), (False, False, 16, 16))
        self.assertEqual(len(qorctl.NumaNodeImpl(1).GetCpus()), 8)
        with self.assertRaises(qorctl.HostCtlException) as e:
            info.GetCpuById(31)
        self.assertIn("hyperthreading is not active", str(e.exception))

    def test_refusals_change_nothing(self):
        before = [d.description for d in hw().GetBootDevices()]
        with self.assertRaises(qorctl.HostCtlException) as e:
            hw().SwapBootDeviceOrder(0, 9)
        self.assertIn("positions 0 to 4", str(e.exception))
        self.assertEqual([d.description for d in hw().GetBootDevices()], before)
        with self.assertRaises(qorctl.HostCtlException):
            qorctl.MemoryInfoImpl().SetServiceConsoleReservedMem(0, True)
        self.assertEqual(qorctl.MemoryInfoImpl().GetServiceConsoleReservedMem(), 272)

    def test_another_process_sees_the_boot_order(self):
        hw().SwapBootDeviceOrder(0, 2)
        first = hw().GetBootDevices()[0].description
        proc = subprocess.Popen([os.sys.executable, "-c", "import qorctl\nprint qorctl.HostFactory."
                                 "GetHost().GetHardwareInfo().GetBootDevices()[0].description"],
                                stdout=subprocess.PIPE)
        self.assertEqual(proc.communicate()[0].strip(), first)


class Tool(unittest.TestCase):
    def setUp(self):
        reboot()
        self.dir = tempfile.mkdtemp(prefix="qorctl-hw-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_inventory(self):
        status, out, err = cli("hardware")
        self.assertEqual(status, 0, err)
        self.assertIn("2 packages, 16 cores, 32 threads", out)
        data = json.loads(cli("hardware", "--json")[1])
        self.assertEqual(data["source"], "default")
        self.assertEqual(len(data["cpu"]["cpus"]), data["cpu"]["threads"])
        self.assertEqual(data["uuid"], hw().GetHardwareUuid().uuidStr)
        qorctl.CpuInfoImpl().SetHyperthreadingEnabled(False)
        self.assertIn("(disabled at the next boot)", cli("hardware")[1])

    def test_this_machine(self):
        env = {"QORCTL_STATE": os.path.join(self.dir, "machine.db"),
               "QORCTL_CONFIG": os.path.join(self.dir, "machine.conf")}
        self.assertEqual(cli("--host", "machine", "reboot", **env)[0], 0)
        status, out, err = cli("--host", "machine", "hardware", "--json", **env)
        self.assertEqual(status, 0, err)
        data = json.loads(out)
        self.assertEqual(data["source"], "machine")
        processors = [l for l in open("/proc/cpuinfo") if l.startswith("processor")]
        self.assertEqual(len(data["cpu"]["cpus"]), len(processors))
        in_nodes = sorted(c for n in data["numa_nodes"] for c in n["cpus"])
        self.assertEqual(in_nodes, sorted(c["id"] for c in data["cpu"]["cpus"]))
        self.assertLessEqual(sum(n["memory_length"] for n in data["numa_nodes"]),
                             data["memory"]["physical_bytes"])
        self.assertIn("this machine's", cli("show", **env)[1])
        # Asking for the other inventory on a booted host says how to get it.
        status, out, err = cli("--host", "default", "hardware", **env)
        self.assertEqual((status, out), (2, ""))
        self.assertIn("--host default reboot", err)


if __name__ == "__main__":
    unittest.main()
