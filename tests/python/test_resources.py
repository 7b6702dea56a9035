"""The host's resource groups and virtual machines through the shadow classes:
the default tree, paths, the tree's rules and admission control, refusals
that change nothing, handles on removed groups, statistics that follow the
clock, persistence across processes, and the overloads, ownership and
records the bindings hand out."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import _qorctl as Q
import qorctl

_tmpdir = None
RA = qorctl.ResourceAllocation
RG = qorctl.ResourceGroup


def setUpModule():
    global _tmpdir
    _tmpdir = tempfile.mkdtemp(prefix="qorctl-resources-")
    qorctl.HostImpl().SetConfigFile(_tmpdir + "/host.conf")


def tearDownModule():
    shutil.rmtree(_tmpdir, ignore_errors=True)


def in_child(code):
    """Runs Python code in another process on the same host; its output."""
    env = dict(os.environ)
    env["QORCTL_CONFIG"] = _tmpdir + "/host.conf"
    proc = subprocess.Popen([sys.executable, "-c", "import qorctl\n" + code], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = proc.communicate()
    if proc.returncode:
        raise AssertionError("child failed: %s" % err)
    return out.strip()


def cpu(minimum=None, maximum=None, shares=None, min_limit=None, units=qorctl.ResourceAllocation_RESOURCE_UNITS_MHZ):
    a = qorctl.CpuResourceAllocation()
    for value, setter in ((minimum, a.SetMinimum), (maximum, a.SetMaximum), (shares, a.SetShares),
                          (min_limit, a.SetMinLimit)):
        if value is not None:
            setter(value)
    a.SetUnits(units)
    return a


def mem(minimum=None, maximum=None, shares=None, min_limit=None, units=qorctl.ResourceAllocation_RESOURCE_UNITS_MB):
    a = qorctl.MemoryResourceAllocation()
    for value, setter in ((minimum, a.SetMinimum), (maximum, a.SetMaximum), (shares, a.SetShares),
                          (min_limit, a.SetMinLimit)):
        if value is not None:
            setter(value)
    a.SetUnits(units)
    return a


class ResTestCase(unittest.TestCase):
    """Every test starts on the freshly booted default host."""

    def setUp(self):
        if os.path.exists(_tmpdir + "/host.conf"):
            os.remove(_tmpdir + "/host.conf")
        qorctl.HostImpl().Reboot()
        self.info = qorctl.HostFactory.GetHost().GetResourceInfo()
        self.root = self.info.ResourceGroupRoot()

    def find(self, path):
        return self.info.FindResourceGroup(path)

    def tree(self):
        """path -> (cpu reservation, memory reservation) of every group."""
        out = {}

        def walk(g):
            out[g.GetPathName()] = (g.GetCpuAllocation().GetMinimum(), g.GetMemoryAllocation().GetMinimum())
            for m in g.GetGroupMembers():
                walk(m)
        walk(self.root)
        return out

    def refused(self, pattern, call, *args):
        before = self.tree()
        with self.assertRaises(qorctl.HostCtlException) as caught:
            call(*args)
        self.assertRegexpMatches(str(caught.exception), pattern)
        self.assertEqual(self.tree(), before)


class DefaultTree(ResTestCase):
    def test_paths_ids_and_flags(self):
        self.assertEqual(self.root.GetPathName(), "host")
        self.assertEqual(self.root.GetParentId(), 0)
        members = [m.GetGroupName() for m in self.root.GetGroupMembers()]
        self.assertEqual(members, ["system", "user", "services"])
        user = self.find("host/user")
        # A path, an id and the group's own getters agree.
        self.assertEqual(self.info.FindResourceGroup(4).GetPathName(), "host/user")
        self.assertEqual(user.GetGroupId(), 4)
        self.assertEqual(self.find(4).GetParentId(), self.root.GetGroupId())
        self.assertTrue(user.GetGroupFlags() & qorctl.ResourceGroup_RES_GROUP_PREDEFINED)
        web = self.find("/user/web")
        self.assertFalse(web.GetGroupFlags() & qorctl.ResourceGroup_RES_GROUP_PREDEFINED)
        vms = sorted(vm.GetDisplayName() for vm in self.info.GetRunningVirtualMachines())
        self.assertEqual(vms, ["build-01", "db-01", "web-01", "web-02"])
        self.assertEqual(sorted(v.GetDisplayName() for v in web.GetVirtualMachines()), ["web-01", "web-02"])
        for vm in self.info.GetRunningVirtualMachines():
            self.assertTrue(vm.GetGroupFlags() & qorctl.ResourceGroup_RES_GROUP_VM)
            self.assertEqual(self.info.GetVirtualMachineByWorldId(vm.GetLeaderId()).GetUuid(), vm.GetUuid())
            self.assertTrue(vm.GetPathName().startswith(
                self.info.GetParentByWorldId(vm.GetLeaderId()).GetPathName() + "/"))

    def test_normalize_path_agrees_with_lookups(self):
        cases = [("/user//web/", "host/user/web"), ("user/./web", "host/user/web"),
                 ("host/user/web/../web", "host/user/web"), ("", "host"), ("..", ""),
                 ("host/..", ""), ("user/..", "host")]
        for path, norm in cases:
            self.assertEqual(RG.NormalizePath(path), norm, path)
            if norm:
                self.assertEqual(self.find(path).GetPathName(), norm)
                self.assertTrue(qorctl.ResourceInfoImpl.IsValidResourceGroup(path))
        parts = qorctl.StringVector()
        RG.GetPathVector("/user//web", parts)
        self.assertEqual(list(parts), ["host", "user", "web"])
        self.assertFalse(qorctl.ResourceInfoImpl.IsValidResourceGroup("host/nobody"))
        self.refused("No resource group", self.find, "host/nobody")
        self.refused("No resource group with id 999", self.find, 999)

    def test_find_dispatches_on_the_argument(self):
        with self.assertRaises(NotImplementedError) as caught:
            self.info.FindResourceGroup(1.5)
        self.assertIn("FindResourceGroup(HostCtl::Resource::ResourceInfo *,std::string)\n"
                      "    FindResourceGroup(HostCtl::Resource::ResourceInfo *,uint32)\n", str(caught.exception))


class TreeRules(ResTestCase):
    def test_add_rename_move_delete(self):
        user = self.find("host/user")
        lab = user.AddGroupMember("lab")
        self.assertEqual(lab.GetPathName(), "host/user/lab")
        self.assertNotIn(lab.GetGroupId(), range(1, 11))
        inner = lab.AddGroupMember("inner")
        lab.SetGroupName("lab2")
        self.assertEqual(inner.GetPathName(), "host/user/lab2/inner")
        lab.SetParentId(self.find("host/services").GetGroupId())
        self.assertEqual(inner.GetPathName(), "host/services/lab2/inner")
        self.assertEqual(self.find("/services/lab2/inner").GetGroupId(), inner.GetGroupId())
        self.find("host/services").DeleteGroup("lab2")
        self.assertFalse(qorctl.ResourceInfoImpl.IsValidResourceGroup("host/services/lab2"))
        # Handles on the removed groups say so.
        for handle in (lab, inner):
            with self.assertRaisesRegexp(qorctl.HostCtlException, "no longer exists"):
                handle.GetPathName()

    def test_names_and_structure_refused(self):
        user = self.find("host/user")
        web = self.find("host/user/web")
        vm = self.find("host/user/web/vm.2101")
        for bad in ("", "a/b", "..", "x" * 65, "sp ace", "nul\0"):
            self.refused("name", user.AddGroupMember, bad)
        self.refused("already has a member named \"web\"", user.AddGroupMember, "web")
        other = user.AddGroupMember("other")
        self.refused("unique among siblings", other.SetGroupName, "web")
        child = web.AddGroupMember("child")
        self.refused("cannot move below itself", web.SetParentId, child.GetGroupId())
        self.refused("cannot hold resource group", other.SetParentId, vm.GetGroupId())
        self.refused("No resource group with id", other.SetParentId, 4242)

    def test_predefined_and_running_machines_protected(self):
        for path in ("host", "host/system", "host/user"):
            g = self.find(path)
            self.refused("predefined by the host and cannot be deleted", g.DeleteGroup)
            self.refused("predefined by the host and cannot be renamed", g.SetGroupName, "x")
        self.refused("predefined by the host and cannot be moved", self.find("host/system/kernel").SetParentId, 4)
        web = self.find("host/user/web")
        self.refused(r"has running virtual machines \(web-01, web-02\)", web.DeleteGroup)
        for vm in web.GetVirtualMachines():
            vm.Kill()
        web.DeleteGroup()
        self.assertEqual(sorted(v.GetDisplayName() for v in self.info.GetRunningVirtualMachines()),
                         ["build-01", "db-01"])

    def test_admission_control(self):
        user = self.find("host/user")
        # host has 19200 MHz; system reserves 2400, the user group's members
        # 4800 (web) + 2400 (db-01): 9600 MHz are left.
        a = user.AddGroupMember("a")
        a.SetCpuAllocation(cpu(9600, "unlimited"))
        self.assertEqual(self.root.GetGroupCapacity().cpuReserved, 2400 + 9600 + 7200)
        self.refused("Admission control: the groups below host reserve 19201 MHz of CPU", a.SetCpuAllocation,
                     cpu(9601))
        # Not expandable: the children of b must fit in b's own reservation.
        b = user.AddGroupMember("b")
        b.SetMemoryAllocation(mem(1000, min_limit=1000))
        b.AddGroupMember("c").SetMemoryAllocation(mem(600))
        self.refused("groups below host/user/b reserve 1100 MB of memory, more than its reservation of 1000",
                     b.AddGroupMember("d").SetMemoryAllocation, mem(500))
        # Expandable up to its minimum limit.
        b.SetMemoryAllocation(mem(min_limit=1200))
        self.find("host/user/b/d").SetMemoryAllocation(mem(500))
        self.refused("expandable reservation allows", self.find("host/user/b/d").SetMemoryAllocation, mem(700))
        # A limit below what the children hold.
        self.refused("above its limit of 1000 MB", b.SetMemoryAllocation, mem(maximum=1000))
        self.refused("The reservation is above the limit", a.SetCpuAllocation, cpu(900, 800))

    def test_units_convert_both_ways(self):
        web = self.find("host/user/web")
        web.SetMemoryAllocation(mem(2 * 1024 * 1024, units=qorctl.ResourceAllocation_RESOURCE_UNITS_KB))
        self.assertEqual(web.GetMemoryAllocation().GetMinimum(), 2048)
        self.assertEqual(web.GetMemoryAllocation(qorctl.ResourceAllocation_RESOURCE_UNITS_PAGES).GetMinimum(), 2048 * 256)
        self.assertEqual(web.GetMemoryAllocation(qorctl.ResourceAllocation_RESOURCE_UNITS_PERCENT).GetMinimum(), 3)
        self.assertEqual(web.GetCpuAllocation(qorctl.ResourceAllocation_RESOURCE_UNITS_PERCENT).GetMinimum(), 25)
        web.SetCpuAllocation(cpu(50, units=qorctl.ResourceAllocation_RESOURCE_UNITS_PERCENT))
        self.assertEqual(web.GetCpuAllocation().GetMinimum(), 9600)
        self.refused("does not fit in 32 bits", self.root.GetMemoryAllocation, qorctl.ResourceAllocation_RESOURCE_UNITS_BYTES)
        self.refused("cannot be given in units", web.GetCpuAllocation, qorctl.ResourceAllocation_RESOURCE_UNITS_MB)
        self.assertTrue(isinstance(web.GetMemoryAllocation(), qorctl.MemoryResourceAllocation))
        self.assertEqual(web.GetMemoryAllocation().GetMaximum(), 4294967295)

    def test_spec_and_shares(self):
        settings = qorctl.ResourceGroupSpec()
        settings.name = "pool"
        c = cpu(1200, "2400", "high")
        settings.cpu = c
        c.SetMinimum(1)  # the settings keeps its own copy
        g = self.find("host/user").AddGroupMember(settings)
        got = g.GetCpuAllocation()
        self.assertEqual((got.GetMinimum(), got.GetMaximum(), got.GetSharesString()), (1200, 2400, "high"))
        self.assertEqual(g.GetCpuNumericShareValue(), 2000)
        self.assertEqual(g.GetMemoryAllocation().GetSharesString(), "normal")


class Machines(ResTestCase):
    def vm(self, name):
        for vm in self.info.GetRunningVirtualMachines():
            if vm.GetDisplayName() == name:
                return vm
        raise AssertionError(name)

    def test_affinity_and_overloads(self):
        vm = self.vm("web-01")
        v = qorctl.Uint32Vector()
        v.append(0)
        v.append(2)
        vm.SetAffinity(v)
        self.assertEqual(len(vm.GetAffinity()), 2)
        self.assertFalse(vm.IsFsrReady())
        # Plain numbers fit neither form; wrapped uint32 values (as the
        # vector's iterator gives them) select the vector form.
        with self.assertRaises(NotImplementedError) as cm:
            vm.SetAffinity([0, 2])
        self.assertEqual(str(cm.exception),
                         "Wrong number of arguments for overloaded function 'VirtualMachine_SetAffinity'.\n"
                         "  Possible C/C++ prototypes are:\n"
                         "    SetAffinity(HostCtl::Resource::VirtualMachine *,std::vector< uint32,std::allocator< uint32 > >)\n"
                         "    SetAffinity(HostCtl::Resource::VirtualMachine *,uint32)\n")
        self.assertRaisesRegexp(qorctl.HostCtlException, "it names 1", vm.SetAffinity, list(v)[:1])
        vm.SetAffinity(list(v))
        self.assertRaisesRegexp(qorctl.HostCtlException, "at least as many", vm.SetAffinity, 3)
        self.vm("build-01").SetAffinity(3)
        self.assertEqual(len(self.vm("build-01").GetAffinity()), 1)
        bad = qorctl.Uint32Vector()
        bad.append(1)
        bad.append(1)
        self.assertRaisesRegexp(qorctl.HostCtlException, "named twice", vm.SetAffinity, bad)
        self.assertRaisesRegexp(qorctl.HostCtlException, "does not exist", self.vm("build-01").SetAffinity, 8)

    def test_a_machine_reserves_at_most_what_it_has(self):
        vm = self.vm("build-01")  # one processor, 2048 MB
        self.assertRaisesRegexp(qorctl.HostCtlException, "cannot reserve 2049 MB of memory; it has 2048 MB",
                                vm.SetMemoryAllocation, mem(2049))
        self.assertRaisesRegexp(qorctl.HostCtlException, "use at most 2400 MHz", vm.SetCpuAllocation, cpu(2401))
        vm.SetCpuMemoryAllocation(cpu(2400), mem(2048))
        self.assertEqual(vm.GetMemoryAllocation().GetMinimum(), 2048)

    def test_kill_removes_the_machine(self):
        vm = self.vm("build-01")
        world = vm.GetLeaderId()
        events = len(self.info.GetEvents())
        self.assertEqual(self.info.GetWorldName(world), "vmx-build-01")
        vm.Kill()
        self.assertEqual(self.info.GetWorldName(world), "")
        self.assertRaisesRegexp(qorctl.HostCtlException, "no longer exists", vm.GetNumVcpus)
        self.assertRaisesRegexp(qorctl.HostCtlException, "No world", self.info.GetVirtualMachineByWorldId, world)
        self.assertEqual(len(self.info.GetEvents()), events + 1)
        self.assertRaisesRegexp(qorctl.HostCtlException, "is not one of 0 to 3", self.vm("db-01").Kill, 9)

    def test_latency_and_ht_sharing(self):
        vm = self.vm("db-01")
        vm.SetLatencySensitivityString("high")
        self.assertEqual(vm.GetLatencySensitivity(), qorctl.cvar.ResourceGroup_LATENCY_SENSITIVE_HIGH)
        self.assertRaisesRegexp(qorctl.HostCtlException, "not one of", vm.SetLatencySensitivityString, "fast")
        self.assertRaisesRegexp(qorctl.HostCtlException, "setting of virtual machines",
                                self.find("host/user/web").SetLatencySensitivity, 2)
        vm.SetHtSharing(qorctl.AffinityInfo_HT_SHARE_NONE)
        self.assertEqual(vm.GetAffinityInfo().hyperThreading, qorctl.AffinityInfo_HT_SHARE_NONE)
        self.assertRaises(qorctl.HostCtlException, vm.SetHtSharing, qorctl.AffinityInfo_HT_SHARE_INVALID)

    def test_statistics_follow_the_clock(self):
        vm = self.vm("db-01")
        vcpus = list(self.find("host/user").GetVcpuList())
        self.assertEqual(len(vcpus), 2 + 2 + 4 + 1)
        first = (self.info.GetHostUptime(), self.find("host/user").GetCpuStats().usedTime,
                 [s.usedTime for s in self.info.GetHostCpuStats()])
        time.sleep(0.3)
        second = (self.info.GetHostUptime(), self.find("host/user").GetCpuStats().usedTime,
                  [s.usedTime for s in self.info.GetHostCpuStats()])
        self.assertGreater(second[0], first[0])
        self.assertGreater(second[1], first[1])
        self.assertTrue(all(b >= a for a, b in zip(first[2], second[2])))
        self.assertEqual(len(first[2]), 8)
        stats = self.find("host/user").GetCpuStats()
        self.assertEqual((stats.groupSize, stats.numVsmps), (9, 4))
        load = qorctl.CpuLoad()
        self.find("host/user").GetCpuLoad(qorctl.CPULOADINTERVAL_MIN5, qorctl.CpuLoadUnit(qorctl.CpuLoadUnit_PCT),
                                          load)
        # Nine processors at 10% to 60% each.
        self.assertTrue(9 * 10 <= load.avgRunTime <= 9 * 60, load.avgRunTime)
        self.assertRaisesRegexp(qorctl.HostCtlException, "not 1, 5 or 15", self.root.GetCpuLoad, 2,
                                qorctl.CpuLoadUnit(0), load)
        times = vm.GetCpuTimes(vm.GetLeaderId() + 1)
        self.assertLessEqual(times.usedTime, times.upTime)
        self.assertRaisesRegexp(qorctl.HostCtlException, "does not run in", vm.GetCpuTimes, 1)
        self.assertEqual(vm.GetMemoryClientStats().memSize, 16384 * 1024)
        self.assertGreaterEqual(self.info.GetHostHardwareUptime(), self.info.GetHostUptime())
        cap = self.info.GetHostCapacity()
        self.assertEqual((cap.cpu, cap.memory), (19200, 65536))
        mem_stats = self.info.GetHostMemoryStats()
        self.assertLessEqual(mem_stats.free, mem_stats.managed)

    def test_records_are_owned_or_borrowed(self):
        vm = self.vm("web-02")
        alloc = vm.GetCpuAllocation()
        self.assertTrue(alloc.thisown)
        stats = vm.GetMemoryClientStats()
        self.assertFalse(stats.thisown)
        self.assertTrue(self.info.GetHostCapacity().thisown)
        self.assertTrue(all(s.thisown for s in self.info.GetHostCpuStats()))
        worlds = self.info.GetAllWorlds()
        self.assertTrue(worlds.own())
        self.assertIn("std::vector< World *", repr(worlds))


class Worlds(ResTestCase):
    def vm(self, name):
        for vm in self.info.GetRunningVirtualMachines():
            if vm.GetDisplayName() == name:
                return vm
        raise AssertionError(name)

    def test_worlds_name_their_machine(self):
        db = self.vm("db-01")  # world 2201, four processors
        cases = [(2201, "vmx-db-01"), (2202, "vmx-vcpu-0:db-01"), (2205, "vmx-vcpu-3:db-01"), (2206, ""),
                 (3, "kernel"), (0, "")]
        for world, name in cases:
            self.assertEqual(self.info.GetWorldName(world), name, world)
        self.assertEqual(self.info.GetFdUsageForWorld(2201), 24 + 4 * 4)
        self.assertEqual(self.info.GetMemoryStatsForWorld(2203).memSize, 16384 * 1024)
        self.assertRaisesRegexp(qorctl.HostCtlException, "No world 2206", self.info.GetMemoryStatsForWorld, 2206)
        self.assertEqual(self.info.GetCartelIdByConfigPath(db.GetConfigFile()), 2201)
        self.assertRaisesRegexp(qorctl.HostCtlException, "configuration file", self.info.GetCartelIdByConfigPath,
                                "/nowhere.qvm")
        self.assertEqual(self.info.FindResourceGroupByVcpuId(2204).GetGroupId(), db.GetGroupId())
        self.assertRaises(qorctl.HostCtlException, self.info.FindResourceGroupByVcpuId, 2201)
        self.assertEqual(db.GetVmmWorldId(), db.GetCpuWorldLeader())
        # The two virtual disks, and handles of another machine refused.
        ids = db.GetVscsiIds()
        self.assertEqual([db.GetVscsiName(i) for i in ids], ["scsi0:0", "scsi0:1"])
        self.assertRaisesRegexp(qorctl.HostCtlException, "does not belong", db.GetVscsiName,
                                self.vm("web-01").GetVscsiIds()[0])

    def test_fault_tolerance_without_a_peer_is_refused(self):
        vm = self.vm("web-01")
        self.assertRaisesRegexp(qorctl.HostCtlException, "no peer", vm.GoLivePeerVM)

    def test_disk_shares_and_limits_per_disk(self):
        disks = qorctl.HostFactory.GetHost().GetStorageInfo().GetDiskLuns()
        self.assertGreaterEqual(len(disks), 2)
        vm = self.vm("web-02")
        self.assertEqual(vm.GetDiskResourceLimit(disks[0]), -1)
        self.assertEqual(vm.GetDiskResourceAllocation(disks[0]).GetSharesString(), "normal")
        vm.SetDiskResourceAllocation(disks[0], qorctl.DiskResourceAllocation(1500))
        vm.SetDiskResourceLimit(disks[0], 400)
        self.assertEqual((vm.GetDiskResourceAllocation(disks[0]).GetShares(), vm.GetDiskResourceLimit(disks[0])),
                         (1500, 400))
        self.assertEqual(vm.GetDiskResourceLimit(disks[1]), -1)
        self.assertRaisesRegexp(qorctl.HostCtlException, "neither -1", vm.SetDiskResourceLimit, disks[1], 3)
        self.assertRaisesRegexp(qorctl.HostCtlException, "100 to 4000", vm.SetDiskResourceAllocation, disks[1],
                                qorctl.DiskResourceAllocation(50))
        self.assertEqual(vm.GetDiskResourceLimit(disks[1]), -1)

    def test_injector_counter_is_host_wide(self):
        self.info.SetStorageRMInjectorFlag2(0)
        self.info.IncrementStorageRMInjectorFlag2()
        self.info.IncrementStorageRMInjectorFlag2()
        self.info.DecrementStorageRMInjectorFlag2()
        self.assertEqual(in_child("print qorctl.HostFactory.GetHost().GetResourceInfo().GetStorageRMInjectorFlag2()"),
                         "1")
        self.info.SetStorageRMInjectorFlag2(0)
        self.info.AvoidCollisionWithStorageRM()  # returns at once at zero

    def test_load_units_at_one_instant(self):
        user = self.find("host/user")
        history = qorctl.CpuLoadHistory()
        user.GetCpuLoadHistory(qorctl.CpuLoadUnit(qorctl.CpuLoadUnit_PCT), history)
        self.assertEqual(history.sampleCount, 10)
        one = history.loadHistory_1min.avgRunTime
        self.assertTrue(0 < one <= 9 * 100, one)
        self.assertRaisesRegexp(qorctl.HostCtlException, "not one of MSEC", user.GetCpuLoadHistory,
                                qorctl.CpuLoadUnit(7), history)


class Persistence(ResTestCase):
    def test_changes_seen_by_other_processes_and_saved(self):
        lab = self.find("host/user").AddGroupMember("lab")
        lab.SetCpuAllocation(cpu(1000, "unlimited", "low"))
        out = in_child("g = qorctl.HostFactory.GetHost().GetResourceInfo().FindResourceGroup('host/user/lab')\n"
                       "print g.GetCpuAllocation().GetMinimum(), g.GetCpuAllocation().GetSharesString()")
        self.assertEqual(out, "1000 low")
        in_child("qorctl.HostFactory.GetHost().GetResourceInfo().FindResourceGroup('host/user/lab')"
                 ".SetGroupName('lab2')")
        self.assertRaisesRegexp(qorctl.HostCtlException, "No resource group", self.find, "host/user/lab")
        lab.Refresh()
        self.assertEqual(lab.GetGroupName(), "lab2")
        # Moved groups come back in their place after a reboot.
        lab.SetParentId(self.find("host/services").GetGroupId())
        moved = self.find("host/user").AddGroupMember("later")
        lab.SetParentId(moved.GetGroupId())
        self.root.SaveConfig()
        qorctl.HostImpl().Reboot()
        self.assertEqual(self.find("host/user/later/lab2").GetCpuAllocation().GetMinimum(), 1000)
        self.assertEqual(lab.GetPathName(), "host/user/later/lab2")


def printed(record):
    """What Resgrp_Print writes for record to standard output."""
    sys.stdout.flush()
    saved = os.dup(1)
    with tempfile.TemporaryFile() as f:
        os.dup2(f.fileno(), 1)
        try:
            qorctl.Resgrp_Print(None, "record", record)
        finally:
            os.dup2(saved, 1)
            os.close(saved)
        f.seek(0)
        return f.read()


class Records(ResTestCase):
    def test_quantile_arrays_are_copied_whole(self):
        filled = qorctl.CpuLoad()
        self.find("host/user").GetCpuLoad(qorctl.CPULOADINTERVAL_MIN15, qorctl.CpuLoadUnit(qorctl.CpuLoadUnit_MHZ),
                                          filled)
        copy = qorctl.CpuLoad()
        copy.runQuantile = filled.runQuantile
        lines = dict(line.strip().split(": ", 1) for line in printed(copy).splitlines()[1:])
        deciles = [int(v) for v in lines["Run deciles"].split()]
        self.assertEqual(len(deciles), 10)
        self.assertEqual(deciles, sorted(deciles))
        self.assertGreater(deciles[0], 0)
        self.assertEqual(lines["Active deciles"], " ".join(["0"] * 10))
        self.assertIn("Run deciles: " + lines["Run deciles"], printed(filled))

    def test_embedded_allocations_are_copies(self):
        settings = qorctl.ResourceGroupSpec()
        source = cpu(100)
        settings.cpu = source
        source.SetMinimum(200)
        self.assertEqual(settings.cpu.GetMinimum(), 100)
        inner = settings.memory
        inner.SetMinimum(64)  # a pointer into the record
        self.assertEqual(settings.memory.GetMinimum(), 64)
        self.assertIn("Reservation: not set", printed(qorctl.CpuResourceAllocation()))


class Printing(unittest.TestCase):
    def test_print_overloads(self):
        with self.assertRaises(NotImplementedError) as caught:
            qorctl.Resgrp_Print(None, "label", 5)
        message = str(caught.exception)
        self.assertIn("Possible C/C++ prototypes are:\n", message)
        order = [message.index("HostCtl::Resource::%s const &" % t)
                 for t in ("AffinityInfo", "CpuLoad", "CpuLoadHistory", "PowerStats", "CpuStats",
                           "ResourceAllocation", "VscsiStats")]
        self.assertEqual(order, sorted(order))


if __name__ == "__main__":
    unittest.main()
