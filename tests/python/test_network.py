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

    def test_implementations_pass_only_where_their_recorded_bases_go(self):
        pg = qorctl.PortGroupImpl("Management Network")
        registry = qorctl.VirtualSwitchInfoImpl()
        self.assertEqual(Q.ConnectionPoint_GetPortGroupName(pg), "Management Network")
        refused = [(Q.PortGroup_GetVlanId, pg, "HostCtl::Network::PortGroup *"),
                   (Q.QorCtlObject_GetName, pg, "QorCtl::Lib::QorCtlObject const *"),
                   (Q.VirtualSwitchInfo_GetVirtualSwitches, registry, "HostCtl::Network::VirtualSwitchInfo *")]
        for fn, obj, type_name in refused:
            with self.assertRaises(TypeError) as cm:
                fn(obj)
            self.assertIn("argument 1 of type '%s'" % type_name, str(cm.exception))
        self.assertEqual(len(registry.GetVirtualSwitches()), len(self.info.GetVirtualSwitches()))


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


def captured_stderr(call, *args):
    """What call(*args) writes to the process's standard error."""
    sys.stderr.flush()
    saved = os.dup(2)
    with tempfile.TemporaryFile() as out:
        os.dup2(out.fileno(), 2)
        try:
            call(*args)
        finally:
            os.dup2(saved, 2)
            os.close(saved)
        out.seek(0)
        return out.read()


def same(a, b):
    """Both wrap the same library object (shadow instances or opaque)."""
    return int(getattr(a, "this", a)) == int(getattr(b, "this", b))


def owned(result):
    return result.thisown if hasattr(result, "thisown") else result.own()


class Nics(NetTestCase):
    def test_nics_found_by_name_address_and_role(self):
        impl = qorctl.NetworkInfoImpl()
        nics = self.net.GetPnics()
        self.assertEqual([n.GetMacAddress().GetStringAddress()[-2:] for n in nics], ["10", "11", "12", "13"])
        self.assertFalse(nics[0].thisown)
        for found in (impl.GetPnicByName("qmnic2"), impl.FindPnicByMAC(qorctl.MacAddress("00:1B:21:3C:4D:12"))):
            self.assertTrue(same(found, nics[2]))
        # qk0 carries qmnic0's address.
        self.assertTrue(same(impl.GetBootNic(), nics[0]))
        self.assertEqual(len(self.net.GetFcoeCapablePnics()), 2)
        self.assertEqual(self.net.GetSriovNics(), ())
        for pattern, call, args in [
                ("No physical NIC \"qmnic9\"", impl.GetPnicByName, ("qmnic9",)),
                ("No physical NIC with MAC address 00:00:00:00:00:01", impl.FindPnicByMAC,
                 (qorctl.MacAddress("00:00:00:00:00:01"),)),
                ("qmnic0 is not an SR-IOV NIC", impl.GetSriovNicByName, ("qmnic0",)),
                ("qmnic0 is not an SR-IOV NIC", self.net.GetSriovNicVFInfo, ("qmnic0",)),
                ("No physical NIC \"x\"", self.net.GetSriovNicVFInfo, ("x",)),
                ("qmnic1 is not an SR-IOV NIC", self.net.GetSriovNicVFStats,
                 (qorctl.SriovNicVFStats(), "qmnic1", 0)),
                ("need a record", self.net.GetSriovNicVFStats, (None, "qmnic1", 0))]:
            self.refused(pattern, call, *args)
        # Opaque owned results, not tuples.
        for result in (self.net.GetAllSriovInfo(), self.net.GetDVFilterFastPaths()):
            self.assertTrue(owned(result))
            self.assertNotIsInstance(result, tuple)

    def test_system_capabilities_are_the_hosts_defaults(self):
        caps = self.net.GetSystemCapabilities()
        self.assertTrue(caps.thisown)
        self.assertEqual(caps.GetMask(), qorctl.NicCapabilities.GetDefaultPolicy().GetMask())
        self.assertEqual(qorctl.NetworkInfoImpl().GetSystemCapabilities().GetMask(), caps.GetMask())


class Stacks(NetTestCase):
    def test_objects_by_key(self):
        default = "defaultTcpipStack"
        self.assertTrue(same(self.net.GetRoutingInfo(), self.net.GetRoutingInfo(default)))
        self.assertTrue(same(self.net.GetDnsConfig(), self.net.GetDnsConfig(default)))
        self.assertTrue(same(self.net.GetDefaultNetstackInstance(), self.net.GetNetstackInstanceByKey(default)))
        self.assertTrue(same(self.net.LookupNetstackInstanceByKey(default),
                             qorctl.NetworkInfoImpl().GetNetstackInstanceRTByKey(default)))
        self.assertIsNone(self.net.LookupNetstackInstanceByKey("migrationStack"))
        listed = self.net.ListNetstackInstances()
        self.assertTrue(owned(listed))
        for call in (self.net.GetRoutingInfo, self.net.GetDnsConfig, self.net.GetNetstackInstanceByKey,
                     qorctl.NetworkInfoImpl().GetNetstackInstanceRTByKey):
            self.refused("No network stack instance \"migrationStack\"", call, "migrationStack")
        for call in (self.net.GetCurrentIpTorvaneConnections, self.net.GetCurrentTcpTorvaneConnections,
                     self.net.GetCurrentUdpTorvaneConnections):
            self.assertIsNone(call([]))
            self.assertIsNone(call([], default))
            self.refused("No network stack instance", call, [], "migrationStack")

    def test_add_and_remove_only_what_the_host_allows(self):
        default = self.net.GetDefaultNetstackInstance()
        self.assertFalse(self.net.AddNetstackInstance(default))
        self.assertFalse(self.net.AddNetstackInstance(default, True))
        self.refused("No network stack instance given", self.net.AddNetstackInstance, None)
        self.assertFalse(self.net.RemoveNetstackInstance("migrationStack"))
        self.refused("predefined and cannot be removed", self.net.RemoveNetstackInstance, "defaultTcpipStack", True)
        self.assertEqual(self.net.GetNetstackInstancePreDefinedKeys(), ("defaultTcpipStack",))
        qorctl.NetworkInfoImpl().RestoreNetstackInstances()
        self.assertEqual(self.net.GetNetstackInstanceState("defaultTcpipStack"), 1)

    def test_wake_on_lan(self):
        ip, mac = qorctl.Ipv4Address("10.0.0.9"), qorctl.MacAddress("00:11:22:33:44:55")
        self.assertIsNone(self.net.SendWakeOnLAN(ip, 9, mac))
        self.assertIsNone(self.net.SendWakeOnLAN(ip, 9, mac, qorctl.MacAddress("01:02:03:04:05:06")))
        self.assertIsNone(self.net.SendWakeOnLAN(ip, 9, mac, qorctl.MacAddress(), "defaultTcpipStack"))
        for pattern, args in [("No network stack instance", (ip, 9, mac, qorctl.MacAddress(), "migrationStack")),
                              ("UDP port above 0", (ip, 0, mac)),
                              ("MAC address of the machine", (ip, 9, qorctl.MacAddress())),
                              ("not a valid address", (qorctl.Ipv4Address("0.0.0.0"), 9, mac))]:
            self.refused(pattern, self.net.SendWakeOnLAN, *args)
        vs0 = self.info.GetVirtualSwitchByName("vSwitch0")
        vs0.RemoveUplink("qmnic0")
        vs0.RemoveUplink("qmnic1", True)
        self.refused("uplink whose link is up", self.net.SendWakeOnLAN, ip, 9, mac)


class Interfaces(NetTestCase):
    def test_management_interface(self):
        impl = qorctl.NetworkInfoImpl()
        mgmt = self.net.GetManagementInterface()
        self.assertEqual((mgmt.GetInterfaceName(), mgmt.GetType()),
                         ("qk0", qorctl.NetworkInterface_INTERFACE_TYPE_QORNIC))
        self.assertTrue(same(impl.SelectManagementInterface(), mgmt))
        self.assertTrue(same(impl.GetInterfaceByName("qk0"), mgmt))
        self.assertFalse(self.net.UpdateManagementInterface())
        self.net.SetManagementInterface(mgmt)
        self.refused("must be a host interface", self.net.SetManagementInterface, None)
        self.refused("No host interface \"qk9\"", impl.GetInterfaceByName, "qk9")
        mgmt.Destroy()
        self.assertIsNone(self.net.GetManagementInterface())
        self.assertIsNone(impl.SelectManagementInterface())
        self.refused("no longer exists", mgmt.GetMtu)
        self.refused("boot NIC is not known", impl.GetBootNic)

    def test_interface_settings_validated_and_kept(self):
        iface = qorctl.NetworkInfoImpl().GetInterfaceByName("qk0")
        iface.SetMtu(9000)
        iface.SetMacAddress(qorctl.MacAddress("02:00:00:00:00:07"))
        for pattern, call, args in [("MTU of host interface qk0 100 is out of range", iface.SetMtu, (100,)),
                                    ("is not valid", iface.SetMacAddress, (qorctl.MacAddress(),)),
                                    ("No port group \"Lab\"", iface.SetPortGroup, ("Lab",)),
                                    ("cannot be attached to no connection point", iface.SetConnectionPoint, (None,))]:
            self.refused(pattern, call, *args)
        self.assertEqual(in_child("i = qorctl.NetworkInfoImpl().GetInterfaceByName('qk0')\n"
                                  "print i.GetMtu(), i.GetMacAddress().GetStringAddress()"),
                         "9000 02:00:00:00:00:07")
        self.assertTrue(iface.IsEnabled())
        vm = qorctl.PortGroupImpl("VM Network")
        iface.SetConnectionPoint(vm)
        self.assertEqual((iface.GetPortGroupName(), vm.GetActiveClients()), ("VM Network", 1))
        self.assertEqual(iface.GetConnectionPoint().GetPortGroupName(), "VM Network")
        vs0 = qorctl.VirtualSwitchImpl("vSwitch0")
        vs0.AddPortGroup("Lab")
        qorctl.VirtualSwitchImpl("vSwitch1").SetNumPorts(8)
        qorctl.VirtualSwitchImpl("vSwitch1").AddUplink("qmnic3")
        iface.SetPortGroup("Storage Network")
        self.assertEqual(qorctl.VirtualSwitchImpl("vSwitch1").GetPortsInUse(), 3)

    def test_ip_settings_validated_kept_and_shown_as_the_host_allows(self):
        iface = qorctl.NetworkInfoImpl().GetInterfaceByName("qk0")
        self.assertEqual((iface.GetIpConfig().GetUseDhcp(), iface.GetIpConfig().GetDhcpDns()), (True, True))
        static = qorctl.IpConfig()
        static.SetIpv4Address(qorctl.Ipv4Address("10.0.0.2"))
        static.SetIpv4Netmask(qorctl.Ipv4Address("255.255.255.0"))
        iface.SetIpConfig(static)
        lone = qorctl.IpConfig()
        lone.SetIpv4Address(qorctl.Ipv4Address("10.0.0.3"))
        net6 = qorctl.Ipv6Network("2001:db8::5/64")
        iface.AddIpv6Address(net6)
        for pattern, call, args in [("IP settings of host interface qk0 are not valid", iface.SetIpConfig, (lone,)),
                                    ("already configured", iface.AddIpv6Address, (net6, False))]:
            self.refused(pattern, call, *args)
        configured = iface.GetConfiguredIpConfig()
        self.assertEqual((configured.GetUseDhcp(), configured.GetIpv4Address().GetStringAddress(),
                          len(configured.GetIpv6Network())), (False, "10.0.0.2", 1))
        self.net.SetQorIpv6Enabled(False)
        self.assertEqual((len(iface.GetIpConfig().GetIpv6Network()),
                          len(iface.GetConfiguredIpConfig().GetIpv6Network())), (0, 1))
        # The IPv4 part alone leaves the IPv6 address.
        dhcp = qorctl.IpConfig()
        dhcp.SetUseDhcp(True)
        iface.SetIpv4Config(dhcp)
        iface.SetDHCPv6(True)
        iface.SetIpv6AutoConf(True)
        iface.Disable()
        self.assertEqual(in_child("c = qorctl.NetworkInfoImpl().GetInterfaceByName('qk0')\n"
                                  "i = c.GetConfiguredIpConfig()\n"
                                  "print c.IsEnabled(), i.GetUseDhcp(), i.GetUseIpv6Dhcp(), "
                                  "i.GetUseIpv6RouterAdvertised(), i.GetIpv6Network()[0].GetStringAddress()"),
                         "False True True True 2001:db8::5/64")
        iface.RemoveIpv6Address(net6, True)
        self.refused("is not configured", iface.RemoveIpv6Address, net6)
        iface.Enable()
        self.assertTrue(iface.IsEnabled())
        iface.Destroy()
        self.refused("no longer exists", iface.GetIpConfig)

    def test_auto_configuration_after_clearing(self):
        impl = qorctl.NetworkInfoImpl()
        vs1 = qorctl.VirtualSwitchImpl("vSwitch1")
        impl.ClearNetworkConfig()
        self.assertEqual((self.names(), self.net.GetAllPortGroupNames()), ([], ()))
        self.assertIsNone(self.net.GetManagementInterface())
        self.refused("no longer exists", vs1.GetUplinks)
        impl.AutoConfigNetwork()
        self.assertEqual(self.names(), ["vSwitch0"])
        vs0 = qorctl.VirtualSwitchImpl("vSwitch0")
        self.assertEqual((vs0.GetUplinks(), self.net.GetAllPortGroupNames()), (("qmnic0",), ("Management Network",)))
        self.assertEqual(self.net.GetManagementInterface().GetInterfaceName(), "qk0")
        impl.AutoConfigNetwork()
        self.assertEqual(self.names(), ["vSwitch0"])
        self.assertEqual(in_child("print qorctl.HostFactory.GetHost().GetNetworkInfo()"
                                  ".GetManagementInterface().GetPortGroupName()"), "Management Network")


class SwitchRegistry(NetTestCase):
    def test_no_distributed_or_opaque_switches(self):
        self.assertEqual((self.info.GetDVSwitches(), self.info.GetOpaqueDVSwitches()), ((), ()))
        for result in (self.info.GetAllSwitches(), self.info.GetOpaqueSwitches(),
                       qorctl.VirtualSwitchImpl("vSwitch0").GetChildren()):
            self.assertTrue(owned(result))
            self.assertNotIsInstance(result, tuple)
        self.assertFalse(self.info.IsDVSwitch("vSwitch0"))
        self.assertFalse(qorctl.VirtualSwitchInfoImpl().IsOpaqueSwitch("vSwitch0"))
        self.assertIsNone(self.info.RemoveStaleDVSState())
        for pattern, call, args in [
                ("No distributed switch \"dvs\"", self.info.GetDVSwitchByName, ("dvs",)),
                ("No distributed switch \"id-1\"", self.info.LoadDVPort, ("id-1", "7", _tmpdir + "/p")),
                ("needs an id", self.info.LoadDVPort, ("id-1", "", _tmpdir + "/p")),
                ("not a usable path", self.info.LoadDVPort, ("id-1", "7", "")),
                ("Distributed switch name .* too long", self.info.AddDVSwitch,
                 ("d" * 40, "id", "etherswitch", "Uplinks", 64, 1500, True)),
                ("virtual switch named vSwitch0 already exists", self.info.AddDVSwitch,
                 ("vSwitch0", "id", "etherswitch", "Uplinks", 64, 1500, True)),
                ("MTU of distributed switch dvs 100 is out of range", self.info.AddDVSwitch,
                 ("dvs", "id", "etherswitch", "Uplinks", 64, 100, True)),
                ("no distributed switch manager", self.info.AddDVSwitch,
                 ("dvs", "id", "etherswitch", "Uplinks", 64, 1500, False))]:
            self.refused(pattern, call, *args)
        self.assertEqual(self.names(), ["vSwitch0", "vSwitch1"])

    def test_distributed_switch_cache(self):
        path = _tmpdir + "/dvs.cache"
        self.info.SaveDVSCache(path)
        self.info.LoadDVSCache(path)
        with open(path, "a") as f:
            f.write("dvs-lab\n")
        self.refused("names distributed switch \"dvs-lab\"", self.info.LoadDVSCache, path)
        with open(path, "w") as f:
            f.write("vSwitch0\n")
        self.refused("is not a distributed switch cache", self.info.LoadDVSCache, path)
        for pattern, call, arg in [("cannot be read", self.info.LoadDVSCache, _tmpdir + "/none"),
                                   ("cannot be written", self.info.SaveDVSCache, _tmpdir + "/no/dir/x"),
                                   ("not a usable path", self.info.SaveDVSCache, "")]:
            self.refused(pattern, call, arg)

    def test_create_portsets_checks_every_switch(self):
        impl = qorctl.VirtualSwitchInfoImpl()
        impl.CreatePPS()
        self.assertEqual([s.GetName() for s in impl.GetVirtualSwitches()], ["vSwitch0", "vSwitch1"])


class SwitchUplinks(NetTestCase):
    def order(self, vs, names):
        teaming = qorctl.NicTeamingPolicy()
        teaming.SetUplinkOrder(names)
        vs.SetTeamingPolicy(teaming)

    def test_restore_uplinks_follows_the_teaming_order(self):
        vs0 = qorctl.VirtualSwitchImpl("vSwitch0")
        for order, expected in [(["qmnic1", "qmnic0"], ("qmnic1", "qmnic0")),
                                (["qmnic3", "qmnic0"], ("qmnic3", "qmnic0", "qmnic1")),
                                (["qmnic2", "qmnic1"], ("qmnic1", "qmnic3", "qmnic0"))]:
            self.order(vs0, order)
            vs0.RestoreUplinks()
            self.assertEqual(vs0.GetUplinks(), expected)
        # qmnic2 stays vSwitch1's.
        self.assertEqual(qorctl.VirtualSwitchImpl("vSwitch1").GetUplinks(), ("qmnic2",))
        self.assertEqual(in_child("print qorctl.VirtualSwitchImpl('vSwitch0').GetUplinks()"),
                         "('qmnic1', 'qmnic3', 'qmnic0')")

    def test_check_beacon_warns_where_probing_cannot_work(self):
        vs0 = qorctl.VirtualSwitchImpl("vSwitch0")
        probing = qorctl.NicTeamingPolicy()
        criteria = qorctl.LinkCriteriaSelectionPolicy()
        criteria.SetBeacon()
        probing.SetLinkCriteria(criteria)
        self.assertEqual(captured_stderr(vs0.CheckBeacon, qorctl.NicTeamingPolicy(), "VM Network"), "")
        out = captured_stderr(vs0.CheckBeacon, probing, "VM Network")
        self.assertIn("VM Network on virtual switch vSwitch0 asks for beacon probing, which is off", out)
        self.assertIn("with 2 uplink(s) with link; it needs at least 3", out)
        vs0.EnableBeacon(True)
        qorctl.VirtualSwitchImpl("vSwitch1").RemoveUplink("qmnic2")
        vs0.AddUplink("qmnic2")
        self.assertEqual(captured_stderr(vs0.CheckBeacon, probing, ""), "")
        # An uplink order names the uplinks probing watches: qmnic3 has no link.
        probing.SetUplinkOrder(["qmnic0", "qmnic3"])
        self.assertIn("Virtual switch vSwitch0 asks for beacon probing with 1 uplink(s)",
                      captured_stderr(vs0.CheckBeacon, probing, ""))
        gone = qorctl.VirtualSwitchImpl("vSwitch5", 64)
        gone.Destroy()
        self.assertEqual(captured_stderr(gone.CheckBeacon, probing, ""), "")

    def test_fcoe_busy_test(self):
        self.info.AddVirtualSwitch("vSwitch7")
        handle = qorctl.VirtualSwitchImpl("vSwitch7")
        self.assertIsNone(handle.FcoeTestBusySwitch())
        self.info.RemoveVirtualSwitch("vSwitch7")
        self.refused("no longer exists", handle.FcoeTestBusySwitch)


class PortGroupExtras(NetTestCase):
    def test_former_name_kept_across_renames_and_processes(self):
        pg = qorctl.PortGroupImpl("VM Network")
        self.assertEqual(pg.GetUidold(), "")
        for new, former in [("Guests", "VM Network"), ("Guests 2", "Guests")]:
            pg.SetName(new)
            self.assertEqual(pg.GetUidold(), former)
        self.assertEqual(in_child("print qorctl.PortGroupImpl('Guests 2').GetUidold()"), "Guests")
        qorctl.HostImpl().SaveConfig()
        qorctl.HostImpl().Reboot()
        pg = qorctl.PortGroupImpl("Guests 2")
        self.assertEqual(pg.GetUidold(), "Guests")
        pg.RemoveUidold()
        self.assertEqual(pg.GetUidold(), "")
        self.refused("has no former name", pg.RemoveUidold)
        # Removing a renamed port group takes its former name along.
        pg.SetName("Guests 3")
        qorctl.VirtualSwitchImpl("vSwitch0").RemovePortGroup("Guests 3")
        self.assertNotIn("Guests 3", self.net.GetAllPortGroupNames())

    def test_derived_policies_freeze_what_was_inherited(self):
        vs = qorctl.VirtualSwitchImpl("vSwitch0")
        pg = qorctl.PortGroupImpl("VM Network")
        own = qorctl.PortSecurityPolicy()
        own.SetAllowForgedTransmits(False)
        pg.SetSecurityPolicy(own)
        pg.SetDerivedSecurityPolicy(vs.GetSecurityPolicy())
        configured = pg.GetConfiguredSecurityPolicy()
        self.assertEqual([configured.HasAllowPromiscuous(), configured.GetAllowPromiscuous(),
                          configured.GetAllowForgedTransmits()], [True, False, False])
        open_switch = qorctl.PortSecurityPolicy()
        open_switch.SetAllowPromiscuous(True)
        open_switch.SetAllowForgedTransmits(True)
        vs.SetSecurityPolicy(open_switch)
        self.assertEqual([pg.GetSecurityPolicy().GetAllowPromiscuous(),
                          pg.GetSecurityPolicy().GetAllowForgedTransmits()], [False, False])
        self.assertTrue(qorctl.PortGroupImpl("Management Network").GetSecurityPolicy().GetAllowPromiscuous())
        shaping = qorctl.ShapingPolicy()
        shaping.SetAverageBps(0)
        self.refused("Shaping policy of port group VM Network is not valid", pg.SetDerivedShapingPolicy, shaping)
        self.assertFalse(pg.GetConfiguredShapingPolicy().IsSet())
        for call, value in [(pg.SetDerivedNicCapabilities, qorctl.NicCapabilities.GetDefaultPolicy()),
                            (pg.SetDerivedTeamingPolicy, qorctl.NicTeamingPolicy.GetDefaultPolicy())]:
            call(value)
        self.assertTrue(pg.GetConfiguredTeamingPolicy().HasTeamingPolicy())

    def test_ports_of_port_groups_and_the_host(self):
        impl = qorctl.NetworkInfoImpl()
        mgmt, vm = qorctl.PortGroupImpl("Management Network"), qorctl.PortGroupImpl("VM Network")
        # Uplinks qmnic0, qmnic1, qmnic2 and the interface qk0.
        self.assertEqual((len(impl.GetAllPorts()), len(mgmt.GetPorts()), len(vm.GetPorts())), (4, 1, 0))
        self.assertTrue(same(mgmt.GetPorts()[0], impl.GetAllPorts()[2]))
        impl.GetInterfaceByName("qk0").SetPortGroup("VM Network")
        self.assertEqual((len(mgmt.GetPorts()), len(vm.GetPorts())), (0, 1))
        for param in (vm.GetDVPortParam(), vm.GetOpaqueNetworkParam()):
            self.assertTrue(owned(param))
        qorctl.VirtualSwitchImpl("vSwitch0").RemovePortGroup("Management Network")
        self.refused("no longer exists", mgmt.GetPorts)


class SecurityRecord(unittest.TestCase):
    def test_fields(self):
        config = qorctl.SwitchSecurityConfig()
        names = ["bpduFilterEnabled", "dhcpServerBlockEnabled", "ipSrcGuardEnabled"]
        self.assertEqual([getattr(config, n) for n in names], [False] * 3)
        for n in names:
            setattr(config, n, True)
        self.assertEqual([getattr(config, n) for n in names], [True] * 3)
        arp = config.dynamicArpInspectionConf
        self.assertFalse(arp.thisown)
        config.ipDiscoveryConf = qorctl.IpDiscoveryConfig()
        self.assertIsInstance(config.ipDiscoveryConf, qorctl.IpDiscoveryConfig)
