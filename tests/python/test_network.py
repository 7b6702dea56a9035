"""The host's standard switches and port groups through the shadow classes:
the walk from the host, each validation rule, refusals that change nothing,
handles on removed objects, round trips across processes and the owned and
borrowed objects the bindings hand out."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import _qorctl as Q
import qorctl

_tmpdir = None


def setUpModule():
    global _tmpdir
    _tmpdir = tempfile.mkdtemp(prefix="qorctl-network-")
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


class NetTestCase(unittest.TestCase):
    """Every test starts on the freshly booted default host."""

    def setUp(self):
        if os.path.exists(_tmpdir + "/host.conf"):
            os.remove(_tmpdir + "/host.conf")
        qorctl.HostImpl().Reboot()
        self.net = qorctl.HostFactory.GetHost().GetNetworkInfo()
        self.info = self.net.GetVirtualSwitchInfo()

    def names(self):
        return [s.GetName() for s in self.info.GetVirtualSwitches()]

    def refused(self, pattern, call, *args):
        with self.assertRaises(qorctl.HostCtlException) as caught:
            call(*args)
        self.assertRegexpMatches(str(caught.exception), pattern)


class DefaultHost(NetTestCase):
    def test_default_network(self):
        self.assertEqual(self.names(), ["vSwitch0", "vSwitch1"])
        vs0 = qorctl.VirtualSwitchImpl("vSwitch0")
        self.assertEqual(vs0.GetUplinks(), ("qmnic0", "qmnic1"))
        self.assertEqual([g.GetPortGroupName() for g in vs0.GetPortGroups()],
                         ["Management Network", "VM Network"])
        self.assertEqual(self.net.GetAllPortGroupNames(),
                         ("Management Network", "VM Network", "Storage Network"))
        self.assertEqual(self.net.GetNetstackInstancePreDefinedKeys(), ("defaultTcpipStack",))
        self.assertEqual((vs0.GetNumPorts(), vs0.GetMTU(), vs0.GetCdpStatusString()),
                         (qorctl.cvar.Portset_DEF_NUM_PORTS, qorctl.cvar.Portset_DEF_MTU, "listen"))
        # Two uplinks and the management interface.
        self.assertEqual((vs0.GetPortsInUse(), vs0.GetNumAccessPortsInUse()), (3, 1))
        self.assertEqual(vs0.GetPortsAvailable(), vs0.GetNumPorts() - 3)
        self.assertEqual(qorctl.PortGroupImpl("Storage Network").GetVlanId(), 20)

    def test_root_objects_are_borrowed_and_shared(self):
        owned = qorctl.NetworkInfoImpl()
        self.assertTrue(owned.thisown)
        self.assertFalse(self.info.thisown)
        self.assertEqual(int(owned.GetVirtualSwitchInfo().this), int(self.info.this))
        a = self.info.GetVirtualSwitchByName("vSwitch0")
        b = self.info.GetVirtualSwitches()[0]
        self.assertEqual(int(a.this), int(b.this))
        # delete_ refuses what the library owns.
        self.assertRaises(Exception, Q.delete_VirtualSwitch, a)
        del owned
        self.assertEqual(a.GetMTU(), 1500)

    def test_constants_and_variables(self):
        self.assertEqual([qorctl.PORTSET_TYPE_ETHERSWITCH, qorctl.PORTSET_TYPE_NULLDEV], [0, 3])
        self.assertEqual([qorctl.PNIC_CDP_STATUS_DOWN, qorctl.PNIC_CDP_STATUS_BOTH], [0, 3])
        self.assertEqual([qorctl.ConnectionPoint_CONN_TYPE_PG,
                          qorctl.NetworkInterface_INTERFACE_TYPE_QORNIC], [1, 1])
        self.assertEqual((qorctl.cvar.PortGroup_MIN_VLAN_ID, qorctl.cvar.PortGroup_MAX_VLAN_ID),
                         (0, 4095))
        self.assertIn("/", qorctl.cvar.NetworkInfoImpl_NetworkNameBlacklistChar)
        for name in ("Portset_DEF_MTU", "PortGroup_MAX_VLAN_ID",
                     "NetworkInfoImpl_NetworkNameBlacklistChar"):
            with self.assertRaises(AttributeError) as caught:
                setattr(qorctl.cvar, name, 1)
            self.assertEqual(str(caught.exception), "Variable %s is read-only." % name)

    def test_children_and_configuration_from_any_object(self):
        owned = qorctl.NetworkInfoImpl()
        registry, = owned.GetChildren()
        self.assertEqual(int(registry.this), int(self.info.this))
        own_registry = qorctl.VirtualSwitchInfoImpl()
        self.assertEqual([c.GetName() for c in own_registry.GetChildren()], ["vSwitch0", "vSwitch1"])
        own_registry.SaveConfig()
        vs = qorctl.VirtualSwitchImpl("vSwitch1")
        vs.SetMTU(9000)
        qorctl.PortGroupImpl("Storage Network").LoadConfig()
        self.assertEqual(vs.GetMTU(), 1500)

    def test_static_functions(self):
        valid = Q.NetworkInfoImpl_IsNetworkObjectNameValid
        self.assertTrue(valid("VM Network", False))
        self.assertFalse(valid("VM Network", True))
        self.assertEqual(Q.VirtualSwitchImpl_ParseCdpStatus("both"), qorctl.PNIC_CDP_STATUS_BOTH)
        self.assertRaises(qorctl.HostCtlException, Q.VirtualSwitchImpl_ParseCdpStatus, "Both")
        self.assertEqual(Q.Portset_GetMaxNumPortsSystemWide(), 4096)
        self.assertTrue(Q.PortGroupImpl_IsValidPortGroup("VM Network"))


class Switches(NetTestCase):
    def test_add_with_and_without_port_count(self):
        a = self.info.AddVirtualSwitch("vSwitch2")
        b = Q.VirtualSwitchInfo_AddVirtualSwitch(self.info, "vSwitch3", 64)
        self.assertEqual(self.names(), ["vSwitch0", "vSwitch1", "vSwitch2", "vSwitch3"])
        self.assertEqual(qorctl.VirtualSwitchImpl("vSwitch2").GetNumPorts(),
                         qorctl.cvar.Portset_DEF_NUM_PORTS)
        self.assertEqual(qorctl.VirtualSwitchImpl("vSwitch3").GetNumPorts(), 64)
        self.assertTrue(self.info.SwitchExists("vSwitch3") and self.info.IsLegacySwitch("vSwitch3"))
        self.assertEqual(a.GetPortGroups(), ())
        self.assertEqual(b.GetMTU(), 1500)

    def test_every_refused_name_and_count_changes_nothing(self):
        too_long = "v" * (qorctl.cvar.Portset_MAX_VSNAME_SZ + 1)
        cases = [
            ("", 128, "is empty"),
            (too_long, 128, "too long"),
            ("vs/1", 128, "contains \"/\""),
            ("vs 1", 128, "contains \" \""),
            ("vs\x01", 128, "contains"),
            ("vSwitch0", 128, "already exists"),
            ("vSwitch9", qorctl.cvar.Portset_MIN_NUM_PORTS - 1, "out of range"),
            ("vSwitch9", 4097, "out of range"),
        ]
        for name, ports, pattern in cases:
            self.refused(pattern, self.info.AddVirtualSwitch, name, ports)
            self.assertEqual(self.names(), ["vSwitch0", "vSwitch1"], repr(name))
        self.assertEqual(qorctl.VirtualSwitchImpl("vSwitch0").GetPortGroups()[0].GetPortGroupName(),
                         "Management Network")

    def test_configured_maximum(self):
        self.refused("cannot be 1", self.net.SetConfiguredMaxVirtualSwitches, 1)
        self.net.SetConfiguredMaxVirtualSwitches(3)
        self.info.AddVirtualSwitch("vSwitch2")
        self.refused("maximum of 3", self.info.AddVirtualSwitch, "vSwitch3")
        self.refused("out of range", self.net.SetConfiguredMaxVirtualSwitches,
                     self.net.GetMaxVirtualSwitches() + 1)

    def test_remove(self):
        self.refused("in use by host interface qk0", self.info.RemoveVirtualSwitch, "vSwitch0")
        self.refused("No virtual switch", self.info.RemoveVirtualSwitch, "vSwitch7")
        self.assertEqual(self.names(), ["vSwitch0", "vSwitch1"])
        vs1 = self.info.GetVirtualSwitchByName("vSwitch1")
        pg = qorctl.PortGroupImpl("Storage Network")
        self.info.RemoveVirtualSwitch("vSwitch1")
        self.assertEqual(self.names(), ["vSwitch0"])
        for call in (vs1.GetMTU, vs1.GetPortGroups, pg.GetVlanId):
            self.refused("no longer exists", call)
        self.assertTrue(pg.IsZombie())
        self.assertFalse(pg.IsValid())
        # The uplink is free again.
        qorctl.VirtualSwitchImpl("vSwitch0").AddUplink("qmnic2")
        self.refused("No virtual switch", qorctl.VirtualSwitchImpl, "vSwitch1")

    def test_settings_validated_and_kept(self):
        vs = qorctl.VirtualSwitchImpl("vSwitch1")
        vs.SetMTU(9000)
        vs.SetNumPorts(256)
        vs.SetCdpStatus(qorctl.PNIC_CDP_STATUS_BOTH)
        vs.SetBeaconInterval(5)
        vs.SetBeaconThreshold(2)
        vs.EnableBeacon(True)
        vs.SetOverlayForIndex(1, "overlay-a")
        cases = [
            (vs.SetMTU, 9001), (vs.SetMTU, 1279), (vs.SetNumPorts, 7), (vs.SetNumPorts, 5000),
            (vs.SetCdpStatus, 4), (vs.SetCdpStatus, -1), (vs.SetBeaconInterval, 0),
            (vs.SetBeaconInterval, 61), (vs.SetBeaconThreshold, 11), (vs.SetType, "bridge"),
            (vs.SetOverlayForIndex, 1, "bad/name"),
        ]
        for case in cases:
            self.assertRaises(qorctl.HostCtlException, *case)
        self.assertRaises(qorctl.HostCtlException, vs.SetOverlayForIndex, 4, "x")
        self.assertRaises(qorctl.HostCtlException, vs.GetOverlayForIndex, 4)
        seen = in_child("v = qorctl.VirtualSwitchImpl('vSwitch1')\n"
                        "print v.GetMTU(), v.GetNumPorts(), v.GetCdpStatus(), v.GetBeaconInterval(), "
                        "v.GetBeaconThreshold(), v.IsBeaconEnabled(), v.GetOverlayForIndex(1), v.GetFlags()")
        self.assertEqual(seen, "9000 256 3 5 2 True overlay-a 3")

    def test_uplinks(self):
        vs0 = qorctl.VirtualSwitchImpl("vSwitch0")
        vs1 = qorctl.VirtualSwitchImpl("vSwitch1")
        self.refused("already an uplink of virtual switch vSwitch0", vs1.AddUplink, "qmnic0")
        self.refused("No physical NIC", vs1.AddUplink, "qmnic9")
        self.refused("not an uplink of virtual switch vSwitch1", vs1.RemoveUplink, "qmnic0")
        vs1.AddUplink("qmnic3")
        self.assertEqual(vs1.GetUplinks(), ("qmnic2", "qmnic3"))
        self.assertEqual(vs0.NeedBeacon(), ())
        vs0.EnableBeacon(True)
        self.assertEqual(vs0.NeedBeacon(), ("qmnic0", "qmnic1"))
        # Both forms of RemoveUplink; the last uplink of a switch in use only
        # goes with force.
        vs0.RemoveUplink("qmnic0")
        self.refused("last uplink", vs0.RemoveUplink, "qmnic1")
        vs0.RemoveUplink("qmnic1", True)
        self.assertEqual(vs0.GetUplinks(), ())

    def test_ports_cannot_drop_below_those_in_use(self):
        vs = self.info.AddVirtualSwitch("vSwitch2", 8)
        impl = qorctl.VirtualSwitchImpl("vSwitch2")
        for nic in ("qmnic3",):
            vs.AddUplink(nic)
        self.assertEqual(impl.GetPortsInUse(), 1)
        impl.SetNumPorts(8)
        self.assertEqual(impl.GetNumAccessPorts(), 7)

    def test_constructors(self):
        made = qorctl.VirtualSwitchImpl("vSwitch5", 16)
        self.assertTrue(made.thisown)
        self.assertEqual(made.GetNumPorts(), 16)
        copy = qorctl.VirtualSwitchImpl(made)
        del made
        self.assertEqual(copy.GetName(), "vSwitch5")
        lib = Q.VirtualSwitchImpl_CreateVirtualSwitch("vSwitch6", 32)
        self.assertFalse(lib.thisown)
        self.assertEqual(self.names()[-2:], ["vSwitch5", "vSwitch6"])
        # An implementation object passes as either interface.
        self.assertEqual(Q.Portset_GetNumPorts(lib), 32)
        self.assertEqual(Q.VirtualSwitch_GetMTU(lib), 1500)


class PortGroups(NetTestCase):
    def test_add_find_remove(self):
        vs1 = self.info.GetVirtualSwitchByName("vSwitch1")
        pg = vs1.AddPortGroup("Backup")
        self.assertEqual(pg.GetPortsetName(), "vSwitch1")
        self.assertEqual(pg.GetType(), qorctl.ConnectionPoint_CONN_TYPE_PG)
        self.assertEqual(vs1.GetPortGroupByName("Backup").GetVlanId(), 0)
        self.refused("No port group \"VM Network\" on virtual switch vSwitch1",
                     vs1.GetPortGroupByName, "VM Network")
        self.refused("already exists on virtual switch vSwitch0", vs1.AddPortGroup, "VM Network")
        self.refused("in use by host interface qk0",
                     qorctl.VirtualSwitchImpl("vSwitch0").RemovePortGroup, "Management Network")
        users = qorctl.StringVector()
        self.assertTrue(qorctl.PortGroupImpl("Management Network").GetActiveClients() == 1)
        self.assertTrue(Q.ConnectionPoint_IsInUse(qorctl.PortGroupImpl("Management Network"), users))
        self.assertEqual(list(users), ["qk0"])
        self.assertEqual(in_child("print qorctl.PortGroupImpl('Backup').GetPortsetName()"), "vSwitch1")
        vs1.RemovePortGroup("Backup")
        self.refused("no longer exists", pg.GetVlanId)
        self.assertEqual(in_child("print qorctl.PortGroupImpl.IsValidPortGroup('Backup')"), "False")

    def test_names_vlans_and_filters(self):
        vs1 = self.info.GetVirtualSwitchByName("vSwitch1")
        for name in ("", " lead", "trail ", "a,b", "x" * 65):
            self.assertRaises(qorctl.HostCtlException, vs1.AddPortGroup, name)
        pg = vs1.AddPortGroup("Guests")
        pg.SetVlanId(4095)
        self.refused("out of range \\[0, 4095\\]", pg.SetVlanId, 4096)
        self.assertRaises(OverflowError, pg.SetVlanId, 65536)
        self.assertEqual(pg.GetVlanId(), 4095)

        def ranges(*pairs):
            out = []
            for lo, hi in pairs:
                r = qorctl.PortRange()
                r.min, r.max = lo, hi
                out.append(r)
            return out

        pg.SetGuestVlanFilters(ranges((1, 10), (100, 200)))
        for bad in (ranges((10, 1)), ranges((0, 5)), ranges((1, 4095)), ranges(*[(1, 1)] * 65)):
            self.assertRaises(qorctl.HostCtlException, pg.SetGuestVlanFilters, bad)
        self.assertRaises(TypeError, pg.SetGuestVlanFilters, [1, 2])
        got = pg.GetGuestVlanFilters()
        self.assertEqual([(r.min, r.max) for r in got], [(1, 10), (100, 200)])
        self.assertTrue(all(r.thisown for r in got))
        pg.SetGuestVlanFilters([])
        self.assertEqual(pg.GetGuestVlanFilters(), ())

    def test_rename_keeps_interfaces(self):
        mgmt = qorctl.PortGroupImpl("Management Network")
        self.refused("already exists", mgmt.SetName, "VM Network")
        mgmt.SetName("Mgmt")
        self.assertEqual(mgmt.GetName(), "Mgmt")
        self.assertTrue(mgmt.IsValid())
        self.assertEqual(qorctl.PortGroupImpl("Mgmt").GetActiveClients(), 1)
        self.assertFalse(Q.PortGroupImpl_IsValidPortGroup("Management Network"))
        self.refused("in use", self.info.RemoveVirtualSwitch, "vSwitch0")

    def test_fence_id_and_static_creators(self):
        pg = Q.PortGroupImpl_CreatePortGroup("Fenced", "vSwitch1")
        self.assertFalse(pg.thisown)
        pg.SetFenceId(7)
        self.assertRaises(qorctl.HostCtlException, pg.SetFenceId, -1)
        self.assertEqual(qorctl.PortGroupImpl("Fenced").GetFenceId(), 7)
        self.refused("No virtual switch", Q.PortGroupImpl_CreatePortGroup, "X", "vSwitch8")
        self.refused("is on virtual switch vSwitch1", qorctl.PortGroupImpl, "Fenced", "vSwitch0")
        self.assertEqual(Q.PortGroupImpl_GetAllPortGroupNames()[-1], "Fenced")
        self.assertEqual(pg.GetVirtualSwitch().GetMTU(), 1500)
        self.assertEqual(Q.Portset_GetName(pg.GetPortset()), "vSwitch1")


class Policies(NetTestCase):
    def test_effective_is_configured_then_switch_then_host_default(self):
        vs = self.info.GetVirtualSwitchByName("vSwitch0")
        pg = qorctl.PortGroupImpl("VM Network")
        self.assertFalse(vs.GetConfiguredSecurityPolicy().IsSet())
        self.assertEqual([vs.GetSecurityPolicy().GetAllowPromiscuous(),
                          vs.GetSecurityPolicy().GetAllowMacAddressChange()], [False, True])
        sec = qorctl.PortSecurityPolicy()
        sec.SetAllowPromiscuous(True)
        vs.SetSecurityPolicy(sec)
        self.assertTrue(pg.GetSecurityPolicy().GetAllowPromiscuous())
        self.assertFalse(pg.GetConfiguredSecurityPolicy().HasAllowPromiscuous())
        own = qorctl.PortSecurityPolicy()
        own.SetAllowPromiscuous(False)
        pg.SetSecurityPolicy(own)
        self.assertFalse(pg.GetSecurityPolicy().GetAllowPromiscuous())
        self.assertTrue(vs.GetSecurityPolicy().GetAllowPromiscuous())
        self.assertTrue(qorctl.PortGroupImpl("Management Network").GetSecurityPolicy()
                        .GetAllowPromiscuous())
        self.assertEqual(in_child("print qorctl.PortGroupImpl('VM Network').GetSecurityPolicy()"
                                  ".GetAllowPromiscuous()"), "False")
        # Setting an empty policy inherits everything again.
        pg.SetSecurityPolicy(qorctl.PortSecurityPolicy())
        self.assertTrue(pg.GetSecurityPolicy().GetAllowPromiscuous())

    def test_refused_policies_change_nothing(self):
        vs = qorctl.VirtualSwitchImpl("vSwitch1")
        pg = qorctl.PortGroupImpl("Storage Network")
        shaping = qorctl.ShapingPolicy()
        shaping.SetEnabled(True)
        shaping.SetPeakBps(1000)
        shaping.SetAverageBps(2000)
        shaping.SetBurstSize(10)
        unknown = qorctl.NicTeamingPolicy()
        unknown.SetUplinkOrder(["qmnic2", "qmnic9"])
        twice = qorctl.NicTeamingPolicy()
        twice.SetUplinkOrder(["qmnic2", "qmnic2"])
        negative = qorctl.NicTeamingPolicy()
        negative.SetMaxActiveUplinks(-1)
        for target in (vs, pg):
            self.refused("Shaping policy .* is not valid", target.SetShapingPolicy, shaping)
            self.refused("not a physical NIC", target.SetTeamingPolicy, unknown)
            self.refused("twice", target.SetTeamingPolicy, twice)
            self.refused("negative", target.SetTeamingPolicy, negative)
            self.refused("beyond the 22", target.SetNicCapabilities,
                         qorctl.NicCapabilities(1 << 22, 1 << 22))
            self.assertFalse(target.GetConfiguredShapingPolicy().IsSet())
            self.assertFalse(target.GetConfiguredTeamingPolicy().IsSet())
        shaping.SetPeakBps(4000)
        pg.SetShapingPolicy(shaping)
        order = qorctl.NicTeamingPolicy()
        order.SetUplinkOrder(["qmnic3", "qmnic2"])
        vs.SetTeamingPolicy(order)
        self.assertEqual(pg.GetTeamingPolicy().GetUplinkOrder(), ("qmnic3", "qmnic2"))
        self.assertEqual(pg.GetTeamingPolicy().GetTeamingPolicy(),
                         qorctl.NicTeamingPolicy_DEF_TEAM_POLICY)
        self.assertEqual(pg.GetShapingPolicy().GetPeakBps(), 4000)

    def test_configured_net_policy_and_creator_with_policies(self):
        teaming = qorctl.NicTeamingPolicy()
        teaming.SetReversePolicy(False)
        security = qorctl.PortSecurityPolicy()
        security.SetAllowForgedTransmits(False)
        shaping = qorctl.ShapingPolicy()
        caps = qorctl.NicCapabilities()
        caps.SetVlanTag(False)
        pg = Q.PortGroupImpl_CreatePortGroupEx("Tuned", "vSwitch1", teaming, security, shaping, caps)
        self.assertFalse(pg.thisown)
        out = [qorctl.NicTeamingPolicy(), qorctl.PortSecurityPolicy(), qorctl.ShapingPolicy(),
               qorctl.NicCapabilities()]
        pg.GetConfiguredNetPolicy(*out)
        self.assertEqual([out[0].GetReversePolicy(), out[1].GetAllowForgedTransmits(),
                          out[2].IsSet(), out[3].HasVlanTag(), out[3].GetVlanTag()],
                         [False, False, False, True, False])
        self.assertTrue(pg.GetNicCapabilities().GetVlanUntag())
        bad = qorctl.NicTeamingPolicy()
        bad.SetUplinkOrder(["nope"])
        self.refused("not a physical NIC", Q.PortGroupImpl_CreatePortGroupEx, "Tuned2", "vSwitch1",
                     bad, security, shaping, caps)
        self.assertFalse(Q.PortGroupImpl_IsValidPortGroup("Tuned2"))
        qorctl.HostImpl().SaveConfig()
        qorctl.HostImpl().Reboot()
        self.assertFalse(qorctl.PortGroupImpl("Tuned").GetSecurityPolicy().GetAllowForgedTransmits())


class HostSettings(NetTestCase):
    def test_ipv6_and_network_stacks(self):
        net = self.net
        self.assertEqual([net.IsCosIpv6Enabled(), net.IsQorIpv6Enabled(), net.GetQorIpv6Enabled()],
                         [False, True, True])
        net.SetCosIpv6Enabled(True)
        net.SetQorIpv6Enabled(False)
        self.assertTrue(Q.NetworkInfo_IsQorIpv6GlobalRouterAdvEnabled(net))
        Q.NetworkInfo_SetQorIpv6GlobalRouterAdvEnabled(net, False, "defaultTcpipStack")
        self.assertFalse(net.IsQorIpv6GlobalRouterAdvEnabled("defaultTcpipStack"))
        self.refused("No network stack instance \"migrationStack\"", net.IsQorIpv6GlobalRouterAdvEnabled,
                     "migrationStack")
        self.refused("No network stack instance", net.GetNetstackInstanceState, "migrationStack")
        self.assertEqual(net.GetNetstackInstanceState("defaultTcpipStack"), 1)
        self.assertEqual(in_child("n = qorctl.HostFactory.GetHost().GetNetworkInfo()\n"
                                  "print n.IsCosIpv6Enabled(), n.GetQorIpv6Enabled(), "
                                  "n.IsQorIpv6GlobalRouterAdvEnabled()"), "True False False")
        self.assertEqual((net.GetNetstackInstanceMaxConnectionsDefault(),
                          net.GetNetstackInstanceIpv6EnabledDefault(),
                          net.GetNetstackInstanceCongestionAlgoDefault()), (11000, True, "newreno"))
        self.assertFalse(hasattr(Q, "NetworkInfoImpl_GetNetstackInstanceMaxConnectionsDefault"))


class Persistence(NetTestCase):
    def test_saved_configuration_survives_a_reboot(self):
        vs = self.info.AddVirtualSwitch("vSwitch2", 64)
        vs.AddUplink("qmnic3")
        vs.AddPortGroup("Lab").SetVlanId(42)
        qorctl.HostImpl().SaveConfig()
        self.info.RemoveVirtualSwitch("vSwitch2")
        qorctl.HostImpl().Reboot()
        self.assertEqual(self.names(), ["vSwitch0", "vSwitch1", "vSwitch2"])
        self.assertEqual(qorctl.PortGroupImpl("Lab").GetVlanId(), 42)
        # The handle from before the removal works again: the switch is back.
        self.assertEqual(vs.GetPortGroups()[0].GetPortGroupName(), "Lab")

    def test_other_process_sees_and_changes_the_host(self):
        in_child("i = qorctl.HostFactory.GetHost().GetNetworkInfo().GetVirtualSwitchInfo()\n"
                 "i.AddVirtualSwitch('vSwitchX', 32).AddPortGroup('Remote')")
        self.assertEqual(self.names()[-1], "vSwitchX")
        vs = self.info.GetVirtualSwitchByName("vSwitchX")
        in_child("qorctl.HostFactory.GetHost().GetNetworkInfo().GetVirtualSwitchInfo()"
                 ".RemoveVirtualSwitch('vSwitchX')")
        self.assertEqual(vs.GetMTU(), 1500)  # the snapshot, until refreshed
        self.refused("no longer exists", vs.Refresh)
        self.refused("no longer exists", vs.GetPortGroups)


class MacAddresses(NetTestCase):
    def test_unique_and_stable(self):
        gen = qorctl.MacAddressGenerator.GetSingleton()
        self.assertFalse(gen.thisown)
        a = gen.GenerateQorNicMacAddr("qk1")
        self.assertTrue(a.thisown)
        self.assertEqual(gen.GenerateQorNicMacAddr("qk1").GetStringAddress(), a.GetStringAddress())
        seen = set([a.GetStringAddress(), gen.GenerateVswifMacAddr("qk1").GetStringAddress(),
                    gen.GenerateBackupMacAddr("qk1").GetStringAddress(),
                    gen.GenerateQorNicMacAddr("qk2").GetStringAddress()])
        self.assertEqual(len(seen), 4)
        self.assertTrue(all(s.startswith("02:51:56:") for s in seen))
        self.assertEqual(in_child("print qorctl.MacAddressGenerator.GetSingleton()"
                                  ".GenerateQorNicMacAddr('qk1').GetStringAddress()"),
                         a.GetStringAddress())
        self.assertRaises(qorctl.HostCtlException, gen.GenerateQorNicMacAddr, "")

    def test_pnic_pseudo_address(self):
        gen = qorctl.MacAddressGenerator.GetSingleton()
        nic = qorctl.MacAddress("00:1b:21:3c:4d:10")
        pseudo = gen.GeneratePnicPseudoMac(nic).GetStringAddress()
        self.assertTrue(pseudo.startswith("02:1b:21:"))
        self.assertNotEqual(pseudo, "02:1b:21:3c:4d:10".replace("02", "00", 1))
        self.assertRaises(qorctl.HostCtlException, gen.GeneratePnicPseudoMac, qorctl.MacAddress())


if __name__ == "__main__":
    unittest.main()
