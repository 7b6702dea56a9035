// The library's network area: the default host's switches, the rules the
// store holds every write to (also a hand-edited configuration file), the
// snapshots of switches and port groups, and a second process.
#include <fstream>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

#include "../../libqorctl/network/net_model.h"
#include "network/info.h"
#include "network/pnic.h"
#include "network/portgroup.h"
#include "network/vswitch.h"
#include "test_lib_support.h"

using namespace libtest;
using QorCtl::Network::NetworkInfoImpl;
using QorCtl::Network::PortGroupImpl;
using QorCtl::Network::PortsetImpl;
using QorCtl::Network::VirtualSwitchImpl;

namespace {

// Fixture over LibFixture for the simulated host's virtual-switch area; the tests expect each run
// to start with vSwitch0 and vSwitch1, where vSwitch0 carries two port groups and host interface
// qk0.
class NetworkLib : public LibFixture {
protected:
    // Fetches the switch info through the host on every call rather than keeping a pointer, so
    // helpers see switches added or removed earlier in the same test.
    HostCtl::Network::VirtualSwitchInfo *Info() { return Host()->GetNetworkInfo()->GetVirtualSwitchInfo(); }
    // Returns switch names in the order GetVirtualSwitches yields them; tests compare against
    // exact vectors, so that order matters. Each listed switch is cast to VirtualSwitchImpl to
    // reach GetName.
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (HostCtl::Network::VirtualSwitch *s : Info()->GetVirtualSwitches())
            out.push_back(dynamic_cast<VirtualSwitchImpl *>(s)->GetName());
        return out;
    }
};

// Table test of the name rule: the second flag says whether the name is for a portset, and "VM
// Network" shows the same name accepted for a port group but refused for a portset.
TEST_F(NetworkLib, NamesFollowTheHostsRules) {
    struct {
        char const *name;
        bool portset, valid;
    } const cases[] = {
        {"vSwitch0", true, true},    {"VM Network", false, true}, {"VM Network", true, false}, {"", false, false},
        {" VM", false, false},       {"VM ", false, false},       {"a/b", false, false},       {"a\tb", false, false},
        {"a\xc3\xa9", false, false}, {"a;b", true, false},        {"a$b", false, false},
    };
    // The streamed name tags a failing expectation with its input, since one assertion serves
    // every case.
    for (auto const &c : cases)
        EXPECT_EQ(QorCtl::Network::NetworkInfoImpl::IsNetworkObjectNameValid(c.name, c.portset), c.valid) << c.name;
    // A name of exactly MAX_VSNAME_SZ characters passes and MAX_VSNAME_SZ + 1 fails, so the limit
    // is inclusive.
    std::string longest(HostCtl::Network::Portset::MAX_VSNAME_SZ, 'v');
    EXPECT_TRUE(QorCtl::Network::NetworkInfoImpl::IsNetworkObjectNameValid(longest, true));
    EXPECT_FALSE(QorCtl::Network::NetworkInfoImpl::IsNetworkObjectNameValid(longest + "v", true));
}

// Filters are stored as "min-max" pairs joined by commas; a single value still writes both ends,
// as "4094-4094" shows.
TEST_F(NetworkLib, FiltersRoundTripAndDamagedTextIsRefused) {
    std::vector<HostCtl::Network::PortRange> f(2);
    f[0].min = 1;
    f[0].max = 10;
    f[1].min = 4094;
    f[1].max = 4094;
    std::string text = QorCtl::NetModel::EncodeFilters(f);
    EXPECT_EQ(text, "1-10,4094-4094");
    auto back = QorCtl::NetModel::DecodeFilters(text);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].min, 4094u);
    // Each refused text is malformed differently: a missing maximum, no number, a trailing comma,
    // junk after a number, and a number beyond the 32-bit unsigned range; each throws
    // HostCtlException.
    for (char const *bad : {"1-", "x", "1-2,", "1-2x", "1-99999999999"})
        EXPECT_THROW(QorCtl::NetModel::DecodeFilters(bad), HostCtl::Lib::HostCtlException) << bad;
    // The empty first overlay survives encoding, so "b" still decodes at index 1.
    EXPECT_EQ(QorCtl::NetModel::DecodeOverlays(QorCtl::NetModel::EncodeOverlays({"", "b"}))[1], "b");
}

TEST_F(NetworkLib, IpSettingsRoundTripAndDamagedTextIsRefused) {
    using namespace HostCtl::Network;
    IpConfig c;
    c.SetIpv4Address(Ipv4Address("192.168.1.4"));
    c.SetIpv4Netmask(Ipv4Address("255.255.255.0"));
    c.SetIpv4Broadcast(Ipv4Address("192.168.1.255"));
    c.SetUseIpv6Dhcp(true);
    c.SetDhcpDns(true);
    c.AddIpv6Network(Ipv6Network("2001:db8::7/64"));
    std::string text = QorCtl::NetModel::EncodeIpConfig(c);
    IpConfig back = QorCtl::NetModel::DecodeIpConfig(text);
    // Comparing the re-encoded text covers every field at once, including the IPv6 network and the
    // flags.
    EXPECT_EQ(QorCtl::NetModel::EncodeIpConfig(back), text);
    EXPECT_TRUE(back.GetDhcpDns());
    // SetUseIpv6Dhcp leaves the plain DHCP flag off: the two are separate settings.
    EXPECT_FALSE(back.GetUseDhcp());
    EXPECT_EQ(back.GetIpv4Broadcast().GetStringAddress(), "192.168.1.255");
    // A default IpConfig round-trips with the DHCP, DNS and IPv4-none flags all off.
    IpConfig none = QorCtl::NetModel::DecodeIpConfig(QorCtl::NetModel::EncodeIpConfig(IpConfig()));
    EXPECT_FALSE(none.GetUseDhcp() || none.GetDhcpDns() || none.GetIpv4UseNone());
    // The stored form is one "key value" line per setting; a lone "none 1" line decodes with IPv4
    // set to none.
    EXPECT_TRUE(QorCtl::NetModel::DecodeIpConfig("none 1\n").GetIpv4UseNone());
    // Refused lines include a flag value of 2, an unknown key, a three-part IPv4 address and an
    // unparsable IPv6 network.
    for (char const *bad : {"dhcp 2\n", "mtu 1\n", "address 1.2.3\n", "ipv6 zz\n", "dns 1\n"})
        EXPECT_THROW(QorCtl::NetModel::DecodeIpConfig(bad), HostCtl::Lib::HostCtlException) << bad;
}

TEST_F(NetworkLib, PoliciesRoundTripThroughTheirStoredForm) {
    using namespace HostCtl::Network;
    // An unset policy encodes to the empty string, and the empty string decodes back to an unset
    // policy.
    EXPECT_EQ(QorCtl::NetModel::EncodePolicy(PortSecurityPolicy()), "");
    EXPECT_FALSE(QorCtl::NetModel::DecodePolicy<ShapingPolicy>("").IsSet());
    NicTeamingPolicy t;
    t.SetUplinkOrder({"qmnic1", "qmnic0"});
    t.SetTeamingPolicy(NicTeamingPolicy::TEAM_POLICY_LB_IP);
    t.SetLinkCriteria(LinkCriteriaSelectionPolicy::GetDefaultPolicy());
    // DecodePolicy's template argument picks the policy type the stored text is parsed into.
    NicTeamingPolicy back = QorCtl::NetModel::DecodePolicy<NicTeamingPolicy>(QorCtl::NetModel::EncodePolicy(t));
    EXPECT_EQ(back.GetUplinkOrder(), t.GetUplinkOrder());
    EXPECT_EQ(back.GetTeamingPolicy(), NicTeamingPolicy::TEAM_POLICY_LB_IP);
    // Beacon from the default link criteria comes back, so the criteria is kept in the stored
    // form.
    EXPECT_TRUE(back.GetLinkCriteria().HasBeacon());
    // Only fields that were set come back as set; no reverse policy was given, so none is present.
    EXPECT_FALSE(back.HasReversePolicy());
    NicCapabilities caps(0x5, 0x7);
    // Only the mask, 0x7, is checked after the round trip.
    EXPECT_EQ(QorCtl::NetModel::DecodePolicy<NicCapabilities>(QorCtl::NetModel::EncodePolicy(caps)).GetMask(), 0x7u);
    // Damaged forms: no tab separator, a line without its newline, an empty key, a doubled slash
    // in the key, and a backslash sequence in the value.
    for (char const *bad : {"x", "key\tvalue", "\tvalue\n", "a//b\tv\n", "k\tv\\q\n"})
        EXPECT_THROW(QorCtl::NetModel::DecodePolicy<PortSecurityPolicy>(bad), HostCtl::Lib::HostCtlException) << bad;
}

// A refused add or remove leaves the switch list and vSwitch0's port groups as they were before
// the call.
TEST_F(NetworkLib, RefusedAddAndRemoveChangeNothing) {
    EXPECT_EQ(Names(), (std::vector<std::string>{"vSwitch0", "vSwitch1"}));
    EXPECT_NE(ErrorOf([&] { Info()->AddVirtualSwitch("vSwitch0"); }).find("already exists"), std::string::npos);
    // vSwitch0 cannot be removed while host interface qk0 uses it; the message names the
    // interface.
    EXPECT_NE(ErrorOf([&] { Info()->RemoveVirtualSwitch("vSwitch0"); }).find("host interface qk0"), std::string::npos);
    EXPECT_EQ(Names(), (std::vector<std::string>{"vSwitch0", "vSwitch1"}));
    EXPECT_EQ(VirtualSwitchImpl::Lookup("vSwitch0")->GetPortGroups().size(), 2u);
}

TEST_F(NetworkLib, EveryWriteIsHeldToTheRulesAndTheFileKeepsTheNetwork) {
    // 64 is the port count, checked again after the configuration file is reloaded.
    HostCtl::Network::VirtualSwitch *vs = Info()->AddVirtualSwitch("vSwitch2", 64);
    vs->AddPortGroup("Lab")->SetVlanId(7);
    // Writes that bypass the library's methods (as loading a file does)
    // meet the same rules.
    struct {
        // kind and id address one stored object, field names the record entry overwritten with
        // value, and why is a fragment the refusal message must contain.
        char const *kind, *id, *field;
        QorCtl::Store::Value value;
        char const *why;
    } const cases[] = {
        {QorCtl::NetModel::kPortGroup, "Lab", "vlan", int64_t(5000), "out of range"},
        {QorCtl::NetModel::kPortGroup, "Lab", "filters", "9-1", "minimum above its maximum"},
        {QorCtl::NetModel::kPortGroup, "Lab", "switch", "vSwitch7", "does not exist"},
        {QorCtl::NetModel::kSwitch, "vSwitch2", "ports", int64_t(2), "out of range"},
        {QorCtl::NetModel::kSwitch, "vSwitch2", "cdp", int64_t(9), "out of range"},
        {QorCtl::NetModel::kSwitch, "vSwitch2", "overlays", "a/b\n\n\n", "contains"},
    };
    // Each case runs its own Write transaction, so one refused update does not carry into the next
    // case.
    for (auto const &c : cases) {
        std::string error = ErrorOf([&] {
            // The record is fetched, changed in place and written back with Update; the refusal
            // comes from the store's checks inside Write, not from the library's setters.
            QorCtl::Store::Write([&](QorCtl::Store::Txn &txn) {
                QorCtl::Store::Object o = txn.Get(c.kind, c.id);
                o.rec.Set(c.field, c.value);
                txn.Update(o);
            });
        });
        EXPECT_NE(error.find(c.why), std::string::npos) << c.field << ": " << error;
    }
    // Every case was refused, so the VLAN still holds the 7 set through the library.
    EXPECT_EQ(PortGroupImpl::Lookup("Lab")->GetVlanId(), 7);
    // Saving writes the network, including vSwitch2, into the file before the switch is removed;
    // loading restores the switch, its port count and its port group's VLAN.
    Host()->SetConfigFile(dir_ + "/net.conf");
    Host()->SaveConfig();
    Info()->RemoveVirtualSwitch("vSwitch2");
    Host()->LoadConfig();
    // The reloaded vSwitch2 is listed after the other two.
    EXPECT_EQ(Names(), (std::vector<std::string>{"vSwitch0", "vSwitch1", "vSwitch2"}));
    EXPECT_EQ(PortGroupImpl::Lookup("Lab")->GetVlanId(), 7);
    EXPECT_EQ(VirtualSwitchImpl::Lookup("vSwitch2")->GetNumPorts(), 64u);
}

// A child process changes the MTU; the parent's handle keeps its snapshot until Refresh.
TEST_F(NetworkLib, SnapshotsFollowAnotherProcessOnRefresh) {
    VirtualSwitchImpl *vs = VirtualSwitchImpl::Lookup("vSwitch1");
    EXPECT_EQ(vs->GetMTU(), 1500u);
    // After fork the child shares the parent's state, so it calls Reconnect before writing.
    pid_t child = fork();
    if (child == 0) {
        QorCtl::Store::Reconnect();
        VirtualSwitchImpl::Lookup("vSwitch1")->SetMTU(9000);
        // _exit skips static destructors and atexit handlers in the child, so only the parent runs
        // test-framework teardown and reports results.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A status of 0 means the child exited normally with code 0, so its write completed.
    ASSERT_EQ(status, 0);
    EXPECT_EQ(vs->GetMTU(), 1500u);  // the snapshot, until refreshed
    vs->Refresh();
    EXPECT_EQ(vs->GetMTU(), 9000u);
}

// A handle taken before its switch is removed stays a valid C++ object but throws on use, naming
// the port group.
TEST_F(NetworkLib, HandlesOnRemovedObjectsSaySo) {
    HostCtl::Network::PortGroup *pg = Info()->AddVirtualSwitch("vSwitch3")->AddPortGroup("Gone");
    Info()->RemoveVirtualSwitch("vSwitch3");
    EXPECT_EQ(ErrorOf([&] { pg->GetVlanId(); }), "Port group Gone no longer exists");
    // Looking up a removed switch by name throws rather than returning null.
    EXPECT_EQ(ErrorOf([&] { VirtualSwitchImpl::Lookup("vSwitch3"); }), "No virtual switch \"vSwitch3\" on this host");
}

TEST_F(NetworkLib, PortsetsListPortsAndCountVlansOfUplinksThatAskForIt) {
    PortsetImpl *ps = PortsetImpl::Lookup("vSwitch0");
    std::vector<std::string> clients;
    for (QorCtl::Network::PortImpl *p : ps->GetPortList())
        clients.push_back(dynamic_cast<HostCtl::Lib::HostCtlObject *>(p)->GetName());
    // Port names are "switch:client", with uplinks qmnic0 and qmnic1 listed before host interface
    // qk0.
    EXPECT_EQ(clients, (std::vector<std::string>{"vSwitch0:qmnic0", "vSwitch0:qmnic1", "vSwitch0:qk0"}));
    EXPECT_EQ(ps->GetPortList().size(), ps->GetPortsInUse());
    EXPECT_EQ(ps->GetDVSUUID(), "");
    EXPECT_TRUE(PortsetImpl::IsValidVirtualSwitch("vSwitch1"));
    EXPECT_FALSE(PortsetImpl::IsValidVirtualSwitch("vSwitch9"));
    // GetAllSwitches returns a new vector the caller owns, held in a unique_ptr; only the vector
    // is freed, not the Portset objects, and the first entry is the same object as ps.
    std::unique_ptr<std::vector<HostCtl::Network::Portset *>> all(Info()->GetAllSwitches());
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[0], static_cast<HostCtl::Network::Portset *>(ps));

    // The stats vector is also owned by the caller; it stays empty until VLAN stats are enabled on
    // the uplink.
    std::unique_ptr<std::vector<HostCtl::Network::VlanStats *>> stats(ps->GetUplinkVlanStats("qmnic0"));
    EXPECT_TRUE(stats->empty());
    ps->SetUplinkVlanStatsEnabled("qmnic0", true);
    PortGroupImpl::Lookup("VM Network")->SetVlanId(30);
    stats.reset(ps->GetUplinkVlanStats("qmnic0"));
    EXPECT_EQ(stats->size(), 2u);  // VLANs 0 and 30
    // Both names are refused as not an uplink of vSwitch0, though qmnic2 is a NIC the host knows
    // by name.
    for (char const *bad : {"qmnic2", "qmnic9"}) {
        EXPECT_NE(ErrorOf([&] { ps->SetUplinkVlanStatsEnabled(bad, true); }).find("is not an uplink"),
                  std::string::npos);
        // delete runs only if GetUplinkVlanStats returns; here it throws and ErrorOf captures the
        // message.
        EXPECT_NE(ErrorOf([&] { delete ps->GetUplinkVlanStats(bad); }).find("is not an uplink"), std::string::npos);
    }
    // The setting goes with the uplink, and a removed switch's portset says so.
    VirtualSwitchImpl::Lookup("vSwitch0")->RemoveUplink("qmnic0");
    VirtualSwitchImpl::Lookup("vSwitch0")->AddUplink("qmnic0");
    // Removing and re-adding the uplink drops its enabled flag, so the list is empty again.
    stats.reset(ps->GetUplinkVlanStats("qmnic0"));
    EXPECT_TRUE(stats->empty());
    ps->Restore();
    Info()->AddVirtualSwitch("vSwitch4");
    // The portset handle outlives its switch; using it afterwards throws with the switch's name.
    PortsetImpl *gone = PortsetImpl::Lookup("vSwitch4");
    Info()->RemoveVirtualSwitch("vSwitch4");
    EXPECT_EQ(ErrorOf([&] { gone->GetPortList(); }), "Virtual switch vSwitch4 no longer exists");
}

TEST_F(NetworkLib, NetworkDumpTargetIsCheckedAndRestored) {
    NetworkInfoImpl net;
    std::string iface = "qk0", out;
    HostCtl::Network::Ipv4Address server("10.0.0.5"), bad("0.0.0.0"), read;
    int port = -1;
    // Each refused case is checked twice: SetNetDumperParams throws a message holding why, and
    // RunNetDumperCheck writes a verdict beginning with the fixed prefix followed by found.
    struct {
        std::string iface;
        HostCtl::Network::Ipv4Address server;
        int port;
        char const *why, *found;
    } const refused[] = {
        {"qk9", server, 6500, "No host interface \"qk9\"", "no host interface \"qk9\""},
        {"qk0", bad, 6500, "not a valid IPv4 host address", "server 0.0.0.0 is not"},
        {"qk0", server, 0, "out of range [1, 65535]", "port 0 is out of range"},
        {"qk0", server, 70000, "out of range [1, 65535]", "port 70000 is out of range"},
    };
    for (auto const &c : refused) {
        std::string i = c.iface;
        HostCtl::Network::Ipv4Address s = c.server;
        EXPECT_NE(ErrorOf([&] { net.SetNetDumperParams(i, s, c.port); }).find(c.why), std::string::npos) << c.why;
        // The check does not throw on a bad target; it reports through out.
        net.RunNetDumperCheck(c.iface, c.server, c.port, out);
        // A find result of 0 means the verdict starts with the prefix.
        EXPECT_EQ(out.find(std::string("Network dump is not usable: ") + c.found), 0u) << out;
    }
    // Enabling is refused while no parameters are stored; none of the refused sets above stored
    // anything.
    EXPECT_NE(ErrorOf([&] { net.SetNetDumperEnabled(true); }).find("set the parameters first"), std::string::npos);
    net.SetNetDumperParams(iface, server, 6500);
    net.SetNetDumperEnabled(true);
    net.GetNetDumperParams(out, read, port);
    EXPECT_EQ(out + " " + read.GetStringAddress() + " " + std::to_string(port), "qk0 10.0.0.5 6500");
    net.RunNetDumperCheck(iface, server, 6500, out);
    EXPECT_EQ(out, "Network dump through qk0 to 10.0.0.5:6500 is usable");
    // Restoring is possible while the target is usable, and leaves dumping enabled.
    EXPECT_TRUE(net.IsNetDumperRestorable());
    net.RestoreNetDumper();
    EXPECT_TRUE(net.GetNetDumperEnabled());
    // Without link the target is no longer usable: restoring turns it off.
    VirtualSwitchImpl::Lookup("vSwitch0")->RemoveUplink("qmnic0");
    VirtualSwitchImpl::Lookup("vSwitch0")->RemoveUplink("qmnic1", true);
    // With both of vSwitch0's uplinks gone the target cannot be restored, so RestoreNetDumper
    // turns dumping off while the stored server address stays.
    EXPECT_FALSE(net.IsNetDumperRestorable());
    net.RestoreNetDumper();
    EXPECT_FALSE(net.GetNetDumperEnabled());
    net.GetNetDumpServerIp(read);
    EXPECT_EQ(read.GetStringAddress(), "10.0.0.5");
}

TEST_F(NetworkLib, ManagementInterfaceFollowsLinkAndUnreachableCallsStayQuiet) {
    NetworkInfoImpl net;
    // A second interface on vSwitch1, whose uplink has link.
    QorCtl::Store::Write([](QorCtl::Store::Txn &txn) {
        QorCtl::Store::Record r;
        r.Set("portgroup", "Storage Network").Set("netstack", "defaultTcpipStack");
        r.Set("mac", "02:00:00:00:00:09").Set("mtu", int64_t(1500));
        // The interface is inserted straight into the store under kind kInterface and id qk1,
        // bypassing the library's methods.
        txn.Insert({QorCtl::NetModel::kInterface, "qk1", r});
    });
    // While qk0 still has link, updating changes nothing and returns false.
    EXPECT_FALSE(net.UpdateManagementInterface());
    VirtualSwitchImpl::Lookup("vSwitch0")->RemoveUplink("qmnic0");
    VirtualSwitchImpl::Lookup("vSwitch0")->RemoveUplink("qmnic1", true);
    // Once vSwitch0 has no uplinks, qk1 is selected, and UpdateManagementInterface then switches
    // to it and returns true.
    EXPECT_EQ(net.SelectManagementInterface()->GetInterfaceName(), "qk1");
    EXPECT_TRUE(net.UpdateManagementInterface());
    EXPECT_EQ(net.GetManagementInterface()->GetInterfaceName(), "qk1");
    // GetBootNic returns the same object that GetPnicByName gives for qmnic2.
    EXPECT_EQ(net.GetBootNic(), net.GetPnicByName("qmnic2"));
    // Calls the bindings do not guard must not throw.
    net.GetInterfaceByName("qk1")->Destroy();
    // After the management interface is destroyed, the getter returns null rather than throwing.
    EXPECT_EQ(net.GetManagementInterface(), nullptr);
    EXPECT_NO_THROW(net.GetSystemCapabilities());
    EXPECT_NO_THROW(Info()->RemoveStaleDVSState());
}

}  // namespace
