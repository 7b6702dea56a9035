// The network root's reach beyond the switches: physical NICs, host
// interfaces and the management interface, network stack instances with
// their routing and DNS objects, SR-IOV, the network dump target, and
// building or clearing the host's network configuration.
//
// Every object here is a handle the library keeps for the life of the
// process, one per host object, reading the host's object store at each
// call (net_model.h).
#include <algorithm>
#include <map>
#include <mutex>

#include "../host/model.h"
#include "net_model.h"
#include "net_objects.h"
#include "lib/exception.h"
#include "network/dvvalues.h"
#include "network/info.h"
#include "network/pnic.h"
#include "network/portgroup.h"
#include "network/qornic.h"
#include "network/routing.h"
#include "network/vswitch.h"
#include "util/object_printer.h"

namespace HostCtl {
namespace Network {
FcoePnic::~FcoePnic() {}
TorvaneNicInfo::~TorvaneNicInfo() {}
ConsoleNicInfo::~ConsoleNicInfo() {}
NetstackInstance::~NetstackInstance() {}
IpSecConfig::~IpSecConfig() {}
OpaqueSwitch::~OpaqueSwitch() {}
}  // namespace Network
}  // namespace HostCtl

namespace QorCtl {
namespace Network {

using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;
namespace NM = NetModel;

namespace {

// One library object per key, made on first use and never destroyed.
template <class T, class Make>
T *Keep(std::string const &key, Make make) {
    // Each instantiation of Keep has its own map and mutex. Each call site passes a distinct
    // lambda type, so each call site keeps its own handles. The map is allocated and never freed,
    // so the handles stay valid for the life of the process.
    static std::mutex mutex;
    static auto *objects = new std::map<std::string, T *>;
    std::lock_guard<std::mutex> lock(mutex);
    // operator[] inserts a null slot for a new key, and make fills it only then. Later calls with
    // the same key return the same pointer.
    T *&slot = (*objects)[key];
    if (!slot) slot = make();
    return slot;
}

// Runs its own read transaction, so the answer reflects the store at the moment of the call.
bool Exists(char const *kind, std::string const &id) {
    bool found = false;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        found = txn.Find(kind, id, o);
    });
    return found;
}

// Returns a copy of the single host settings object; later writes do not change it.
Store::Object Settings() {
    Store::Object c;
    Store::Read([&](Store::Txn &txn) { c = txn.Get(NM::kConfig, NM::kConfigId); });
    return c;
}

void NeedNetstack(std::string const &key) {
    if (!Exists(NM::kNetstack, key))
        throw HostCtlException("No network stack instance " + Model::Quote(key) + " on this host",
                               VobMessage("net.netstack.unknown", {key}));
}

[[noreturn]] void NoPnic(std::string const &name) {
    throw HostCtlException("No physical NIC " + Model::Quote(name) + " on this host",
                           VobMessage("net.pnic.unknown", {name}));
}

[[noreturn]] void NoInterface(std::string const &name) {
    throw HostCtlException("No host interface " + Model::Quote(name) + " on this host",
                           VobMessage("net.interface.unknown", {name}));
}

// Reports an unknown NIC as unknown and a known one as not SR-IOV.
[[noreturn]] void NotSriov(std::string const &name) {
    if (!Exists(NM::kPnic, name)) NoPnic(name);
    NM::Refuse("Physical NIC " + name + " is not an SR-IOV NIC; this host has none", name);
}

// A simple named object of the host whose presence Refresh checks.
class NamedObject : public virtual QorCtl::Lib::QorCtlObject {
public:
    // kind and id name the store object the handle stands for. title is only used by Print.
    NamedObject(char const *kind, std::string id, std::string title)
        : kind_(kind), id_(std::move(id)), title_(std::move(title)) {}
    // Throws through Store::Gone when the object is no longer in the store, and otherwise does
    // nothing.
    void Refresh() override {
        if (!Exists(kind_, id_)) Store::Gone(kind_, id_);
    }
    std::string GetName() const override { return id_; }
    void Print(Util::ObjectPrinter *printer) override {
        // A null printer makes Print write to a local printer instead.
        Util::ObjectPrinter fallback;
        Util::ObjectPrinter &p = printer ? *printer : fallback;
        p.Begin(title_ + " " + id_);
        p.End();
    }
    std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override { return {}; }

protected:
    // Reads the object afresh in its own read transaction, so every getter sees the current
    // record. A removed object ends the call through Store::Gone.
    Store::Object Get() {
        Store::Object o;
        bool found = false;
        Store::Read([&](Store::Txn &txn) { found = txn.Find(kind_, id_, o); });
        if (!found) Store::Gone(kind_, id_);
        return o;
    }
    char const *kind_;
    std::string id_, title_;
};

class PnicObject : public HostCtl::Network::Pnic, public NamedObject {
public:
    explicit PnicObject(std::string name) : NamedObject(NM::kPnic, name, "Physical NIC") {}
    HostCtl::Network::MacAddress GetMacAddress() override {
        // The MAC comes from the NIC's record at each call, and a removed NIC throws through Get.
        return HostCtl::Network::MacAddress(Get().rec.Text("mac"));
    }
};

// Holds only the NIC's name; RestoreFcoePnics uses it to reach the matching Pnic handle.
class FcoePnicObject : public HostCtl::Network::FcoePnic {
public:
    explicit FcoePnicObject(std::string name) : name(std::move(name)) {}
    std::string const name;
};

HostCtl::Network::Pnic *PnicFor(std::string const &name) {
    return Keep<HostCtl::Network::Pnic>(name, [&] { return new PnicObject(name); });
}

// Per network stack instance.
class RoutingObject : public HostCtl::Network::RoutingInfo, public NamedObject {
public:
    // Built on the netstack kind with the stack's key, so Refresh and Print check and name the
    // stack instance itself.
    explicit RoutingObject(std::string key) : NamedObject(NM::kNetstack, key, "Routing of") {}
};
class DnsObject : public HostCtl::Network::DnsConfig, public NamedObject {
public:
    explicit DnsObject(std::string key) : NamedObject(NM::kNetstack, key, "DNS of") {}
};

// Does not check that the key exists. The callers that need that run NeedNetstack or Exists first.
HostCtl::Network::NetstackInstance *NetstackFor(std::string const &key) {
    return Keep<HostCtl::Network::NetstackInstance>(key, [&] { return new HostCtl::Network::NetstackInstance(key); });
}

// A host interface (a host virtual NIC) over its object in the store.
class InterfaceObject : public HostCtl::Network::QorNic, public NamedObject {
public:
    explicit InterfaceObject(std::string name) : NamedObject(NM::kInterface, name, "Host interface") {}

    // Goes through Get, so an interface removed from the store throws here instead of returning
    // its name.
    std::string GetInterfaceName() override { return Get().id; }
    int GetType() override { return INTERFACE_TYPE_QORNIC; }
    uint32 GetMtu() override { return uint32(Get().rec.Int("mtu")); }
    void SetMtu(uint32 mtu) override {
        Edit([&](Store::Txn &, Store::Object &o) { o.rec.Set("mtu", int64_t(mtu)); });
    }
    HostCtl::Network::MacAddress GetMacAddress() override {
        return HostCtl::Network::MacAddress(Get().rec.Text("mac"));
    }
    void SetMacAddress(HostCtl::Network::MacAddress address) override {
        std::string text = address.GetStringAddress();
        // The validity check runs inside the write. A refused address leaves the record unchanged.
        Edit([&](Store::Txn &, Store::Object &o) {
            if (!address.IsValid())
                NM::Refuse("MAC address " + text + " for host interface " + o.id + " is not valid", o.id);
            o.rec.Set("mac", text);
        });
    }
    // What is in use: the configured settings, without IPv6 while the host
    // has IPv6 off.
    HostCtl::Network::IpConfig GetIpConfig() override {
        HostCtl::Network::IpConfig c = GetConfiguredIpConfig();
        // A non-zero qorIpv6 setting returns the configured settings as they are. Zero strips
        // every IPv6 network and both IPv6 address sources.
        if (Settings().rec.Int("qorIpv6") != 0) return c;
        for (HostCtl::Network::Ipv6Network &n : c.GetIpv6Network()) c.RemoveIpv6Network(n);
        c.SetUseIpv6Dhcp(false);
        c.SetUseIpv6RouterAdvertised(false);
        return c;
    }
    HostCtl::Network::IpConfig GetConfiguredIpConfig() override {
        // Called first so that a removed interface throws. The settings object itself may be
        // missing, and then a new interface's IP settings are returned.
        Get();
        Store::Object o;
        bool has = false;
        Store::Read([&](Store::Txn &txn) { has = txn.Find(NM::kIfSettings, id_, o); });
        return has ? NM::DecodeIpConfig(o.rec.Text("ip")) : NM::NewInterfaceIpConfig();
    }
    void SetIpConfig(HostCtl::Network::IpConfig config) override {
        EditIp([&](HostCtl::Network::IpConfig &c) { c = config; });
    }
    // The IPv4 part of config; the IPv6 settings stay.
    void SetIpv4Config(HostCtl::Network::IpConfig config) override {
        // Takes the IPv4 side from config and the IPv6 side from the stored settings. For example,
        // if config lists one IPv6 network and the stored settings list two, the result keeps the
        // stored two.
        EditIp([&](HostCtl::Network::IpConfig &c) {
            HostCtl::Network::IpConfig v4 = config;
            for (HostCtl::Network::Ipv6Network &n : v4.GetIpv6Network()) v4.RemoveIpv6Network(n);
            for (HostCtl::Network::Ipv6Network &n : c.GetIpv6Network()) v4.AddIpv6Network(n);
            v4.SetUseIpv6Dhcp(c.GetUseIpv6Dhcp());
            v4.SetUseIpv6RouterAdvertised(c.GetUseIpv6RouterAdvertised());
            if (config.GetDhcpDns() && (v4.GetUseDhcp() || v4.GetUseIpv6Dhcp())) v4.SetDhcpDns(true);
            c = v4;
        });
    }
    // The host keeps every change in its state; persist is accepted as
    // callers pass it.
    void AddIpv6Address(HostCtl::Network::Ipv6Network address, bool) override {
        EditIp([&](HostCtl::Network::IpConfig &c) { c.AddIpv6Network(address); });
    }
    void RemoveIpv6Address(HostCtl::Network::Ipv6Network address, bool) override {
        EditIp([&](HostCtl::Network::IpConfig &c) { c.RemoveIpv6Network(address); });
    }
    void SetIpv6AutoConf(bool enable) override {
        EditIp([&](HostCtl::Network::IpConfig &c) { c.SetUseIpv6RouterAdvertised(enable); });
    }
    void SetDHCPv6(bool enable) override {
        EditIp([&](HostCtl::Network::IpConfig &c) { c.SetUseIpv6Dhcp(enable); });
    }
    // Looks up the port group by the name stored on the interface, at each call.
    HostCtl::Network::PortGroup *GetPortGroup() override { return PortGroupImpl::Lookup(Get().rec.Text("portgroup")); }
    std::string GetPortGroupName() override { return Get().rec.Text("portgroup"); }
    HostCtl::Network::ConnectionPoint *GetConnectionPoint() override { return GetPortGroup(); }
    void SetPortGroup(std::string name) override {
        // Everything runs in one write: the check of the group, the check of free ports on its
        // switch, and the change.
        Edit([&](Store::Txn &txn, Store::Object &o) {
            Store::Object g, s;
            // An unknown port group is refused before anything else.
            if (!txn.Find(NM::kPortGroup, name, g)) NM::NoPortGroup(name);
            // Re-attaching to the current group returns early, so it needs no free port.
            if (o.rec.Text("portgroup") == name) return;
            std::string vswitch = g.rec.Text("switch");
            txn.Find(NM::kSwitch, vswitch, s);
            // Ports in use are the switch's uplinks plus the users of the switch. For example, a
            // switch with 8 ports, 3 uplinks and 5 users has no room, since 3 + 5 >= 8.
            size_t used = NM::UplinksOf(txn, vswitch).size() + NM::UsersOfSwitch(txn, vswitch).size();
            if (int64_t(used) >= s.rec.Int("ports"))
                NM::Refuse("Virtual switch " + vswitch + " has no free port for host interface " + o.id, o.id);
            o.rec.Set("portgroup", name);
        });
    }
    void SetConnectionPoint(HostCtl::Network::ConnectionPoint *point, bool) override {
        // Only a non-null standard port group is accepted. The attach then goes through
        // SetPortGroup by the group's name.
        if (!point) NM::Refuse("Host interface " + id_ + " cannot be attached to no connection point", id_);
        if (point->GetType() != HostCtl::Network::ConnectionPoint::CONN_TYPE_PG)
            NM::Refuse("Host interface " + id_ + " can be attached only to a standard port group on this host", id_);
        SetPortGroup(point->GetPortGroupName());
    }
    void Enable() override {
        // Goes through EditSettings, so enabling an interface that has no settings object creates
        // one.
        EditSettings([&](Store::Record &r) { r.Set("enabled", int64_t(1)); });
    }
    void Disable() override {
        EditSettings([&](Store::Record &r) { r.Set("enabled", int64_t(0)); });
    }
    bool IsEnabled() override {
        Get();
        Store::Object o;
        bool has = false;
        Store::Read([&](Store::Txn &txn) { has = txn.Find(NM::kIfSettings, id_, o); });
        // An interface with no settings object counts as enabled, matching the "enabled" value of
        // 1 that EditSettings gives new settings.
        return !has || o.rec.Int("enabled") != 0;
    }
    void Destroy() override {
        // The existence check and the removal share one write transaction.
        Store::Write([&](Store::Txn &txn) {
            Store::Object o;
            if (!txn.Find(kind_, id_, o)) Store::Gone(kind_, id_);
            NM::RemoveInterfaceObject(txn, id_);
        });
    }

private:
    // Changes the interface's settings object (made with a new interface's
    // settings when it has none) in one write; the store checks them.
    template <class F>
    void EditSettings(F change) {
        // The interface's existence and the presence of its settings are checked in the same write
        // that saves the change. Update or Insert is chosen by whether the settings object was
        // there.
        Store::Write([&](Store::Txn &txn) {
            Store::Object i, o;
            if (!txn.Find(kind_, id_, i)) Store::Gone(kind_, id_);
            bool has = txn.Find(NM::kIfSettings, id_, o);
            if (!has) {
                o = Store::Object{NM::kIfSettings, id_, Store::Record()};
                o.rec.Set("iface", id_).Set("ip", NM::EncodeIpConfig(NM::NewInterfaceIpConfig()));
                o.rec.Set("enabled", int64_t(1));
            }
            change(o.rec);
            if (has)
                txn.Update(o);
            else
                txn.Insert(o);
        });
    }
    template <class F>
    void EditIp(F change) {
        // Decodes the stored IP text, applies the change and encodes it back, all inside one
        // settings write.
        EditSettings([&](Store::Record &r) {
            HostCtl::Network::IpConfig c = NM::DecodeIpConfig(r.Text("ip"));
            change(c);
            r.Set("ip", NM::EncodeIpConfig(c));
        });
    }
    template <class F>
    void Edit(F change) {
        // Reads, changes and updates the interface's own record in one write. A refusal thrown by
        // change stops the call before Update.
        Store::Write([&](Store::Txn &txn) {
            Store::Object o;
            if (!txn.Find(kind_, id_, o)) Store::Gone(kind_, id_);
            change(txn, o);
            txn.Update(o);
        });
    }
};

// Each interface name maps to one long-lived handle; whether the name exists is checked by callers
// such as GetInterfaceByName.
HostCtl::Network::NetworkInterface *InterfaceFor(std::string const &name) {
    return Keep<HostCtl::Network::NetworkInterface>(name, [&] { return new InterfaceObject(name); });
}

class ConsoleNicObject : public HostCtl::Network::ConsoleNicInfo {};
class TorvaneNicObject : public HostCtl::Network::TorvaneNicInfo {};

// The management interface as the settings name it, "" when it is gone.
std::string ManagementName(Store::Txn &txn) {
    // The stored name counts only while an interface of that name still exists; an empty or stale
    // name gives "".
    std::string name = txn.Get(NM::kConfig, NM::kConfigId).rec.Text("mgmtIface");
    Store::Object o;
    return !name.empty() && txn.Find(NM::kInterface, name, o) ? name : std::string();
}

// Picks the management interface in this order: the current one when it has a live uplink, then
// the first name in sorted order with a live uplink, then the current one, then the first sorted
// name, and "" when there are no interfaces. For example, if the current interface is qk1 with no
// live uplink and qk0 has one, the result is qk0.
std::string SelectManagement(Store::Txn &txn) {
    std::string current = ManagementName(txn);
    if (!current.empty() && !NM::LiveUplinksOfInterface(txn, current).empty()) return current;
    std::vector<std::string> names;
    for (Store::Object const &i : txn.List(NM::kInterface)) names.push_back(i.id);
    std::sort(names.begin(), names.end());
    for (std::string const &n : names)
        if (!NM::LiveUplinksOfInterface(txn, n).empty()) return n;
    if (!current.empty()) return current;
    return names.empty() ? std::string() : names.front();
}

// Overwrites one text field of the host settings in its own write.
void SetSetting(char const *field, std::string const &value) {
    Store::Write([&](Store::Txn &txn) {
        Store::Object c = txn.Get(NM::kConfig, NM::kConfigId);
        c.rec.Set(field, value);
        txn.Update(c);
    });
}

// What a check of the dump target finds ("" when it is usable).
std::string DumpProblem(Store::Txn &txn, std::string const &iface, HostCtl::Network::Ipv4Address server, int port) {
    Store::Object o;
    if (!txn.Find(NM::kInterface, iface, o)) return "no host interface " + Model::Quote(iface) + " on this host";
    if (!server.IsValidAddress()) return "server " + server.GetStringAddress() + " is not a valid IPv4 host address";
    if (port < 1 || port > 65535) return "port " + std::to_string(port) + " is out of range [1, 65535]";
    if (NM::LiveUplinksOfInterface(txn, iface).empty())
        return "host interface " + iface + " has no uplink with link up";
    return std::string();
}

}  // namespace

HostCtl::Network::ConsoleNicInfo *NetworkInfoImpl::GetConsoleNicInfo() {
    // Opens the store before handing out the one shared object. The function-local static is
    // created once on first use.
    Store::Open();
    static ConsoleNicObject *info = new ConsoleNicObject;
    return info;
}

HostCtl::Network::TorvaneNicInfo *NetworkInfoImpl::GetTorvaneNicInfo() {
    Store::Open();
    static TorvaneNicObject *info = new TorvaneNicObject;
    return info;
}

HostCtl::Network::IpSecConfig *NetworkInfoImpl::GetIpSecConfig() {
    Store::Open();
    static HostCtl::Network::IpSecConfig *config = new HostCtl::Network::IpSecConfig;
    return config;
}

HostCtl::Network::RoutingInfo *NetworkInfoImpl::GetRoutingInfo(std::string const &key) {
    // Unknown keys throw before any handle is made, so the handle map only gets keys that existed
    // when first asked.
    NeedNetstack(key);
    return Keep<HostCtl::Network::RoutingInfo>(key, [&] { return new RoutingObject(key); });
}

HostCtl::Network::DnsConfig *NetworkInfoImpl::GetDnsConfig(std::string const &key) {
    NeedNetstack(key);
    return Keep<HostCtl::Network::DnsConfig>(key, [&] { return new DnsObject(key); });
}

// Returns one handle per listed NIC, in the store's list order. The same NIC gives the same
// pointer across calls.
std::vector<HostCtl::Network::Pnic *> NetworkInfoImpl::GetPnics() {
    std::vector<Store::Object> found;
    Store::Read([&](Store::Txn &txn) { found = txn.List(NM::kPnic); });
    std::vector<HostCtl::Network::Pnic *> out;
    for (Store::Object const &p : found) out.push_back(PnicFor(p.id));
    return out;
}

std::vector<HostCtl::Network::FcoePnic *> NetworkInfoImpl::GetFcoeCapablePnics() {
    std::vector<Store::Object> found;
    Store::Read([&](Store::Txn &txn) { found = txn.List(NM::kPnic); });
    std::vector<HostCtl::Network::FcoePnic *> out;
    // Capability is decided by the record's driver text alone. These handles sit in their own map,
    // apart from the Pnic handles.
    for (Store::Object const &p : found)
        if (p.rec.Text("driver") == "qxgbe")
            out.push_back(Keep<HostCtl::Network::FcoePnic>(p.id, [&] { return new FcoePnicObject(p.id); }));
    return out;
}

std::vector<HostCtl::Network::DVFilterFastPath *> *NetworkInfoImpl::GetDVFilterFastPaths() {
    Store::Open();
    // Returns a newly allocated empty vector on each call.
    return new std::vector<HostCtl::Network::DVFilterFastPath *>;
}

HostCtl::Network::NicCapabilities NetworkInfoImpl::GetSystemCapabilities() {
    // A failure to open the store is rethrown as a QorCtlException of the "network" area, keeping
    // its message and its VobMessage.
    try {
        Store::Open();
    } catch (HostCtlException const &e) {
        throw QorCtl::Lib::QorCtlException(e.GetMessage(), "network", 0, e.GetVobMessage());
    }
    return HostCtl::Network::NicCapabilities::GetDefaultPolicy();
}

void NetworkInfoImpl::SendWakeOnLAN(HostCtl::Network::Ipv4Address ip, uint16 port, HostCtl::Network::MacAddress mac,
                                    HostCtl::Network::MacAddress secureOn, std::string const &key) {
    // The checks run in this order: the stack exists, the target IP is valid, the port is
    // non-zero, the MAC is valid, and some interface on that stack has a live uplink.
    NeedNetstack(key);
    if (!ip.IsValidAddress())
        NM::Refuse("Wake-on-LAN target " + ip.GetStringAddress() + " is not a valid address", key);
    if (port == 0) NM::Refuse("Wake-on-LAN needs a UDP port above 0", key);
    if (!mac.IsValid()) NM::Refuse("Wake-on-LAN needs the MAC address of the machine to wake", key);
    bool carried = false;
    Store::Read([&](Store::Txn &txn) {
        for (Store::Object const &i : txn.List(NM::kInterface))
            if (i.rec.Text("netstack") == key && !NM::LiveUplinksOfInterface(txn, i.id).empty()) carried = true;
    });
    if (!carried)
        NM::Refuse("Network stack instance " + key +
                       " has no host interface on a switch with an uplink whose link is up; the wake-on-LAN "
                       "packet cannot be sent",
                   key);
    // The packet: six 0xff bytes, the address sixteen times, then the
    // SecureOn password when there is one.
    uint8 octets[6];
    // The packet has 6 bytes plus 16 copies of the 6-byte address, 102 bytes in all. A valid
    // SecureOn address adds 6 more, making 108.
    mac.GetBinaryAddress(octets);
    std::string packet(6, '\xff');
    for (int i = 0; i < 16; ++i) packet.append(reinterpret_cast<char const *>(octets), 6);
    if (secureOn.IsValid()) {
        secureOn.GetBinaryAddress(octets);
        packet.append(reinterpret_cast<char const *>(octets), 6);
    }
    (void)packet;
}

HostCtl::Network::NetworkInterface *NetworkInfoImpl::GetManagementInterface() {
    // The interface's bindings take no exception from here: a host whose
    // state cannot be read has no management interface to offer.
    std::string name;
    try {
        Store::Read([&](Store::Txn &txn) { name = ManagementName(txn); });
    } catch (...) {
        return nullptr;
    }
    return name.empty() ? nullptr : InterfaceFor(name);
}

void NetworkInfoImpl::SetManagementInterface(HostCtl::Network::NetworkInterface *iface) {
    // A null interface is refused. A named interface must still exist in the store before it is
    // stored as mgmtIface.
    if (!iface) NM::Refuse("The management interface must be a host interface of this host", "");
    std::string name = iface->GetInterfaceName();
    if (!Exists(NM::kInterface, name)) NoInterface(name);
    SetSetting("mgmtIface", name);
}

namespace {
void NoConnections(std::vector<HostCtl::Network::TcpIpConnection> &connections, std::string const &key) {
    NeedNetstack(key);
    // The simulated stacks carry no traffic, so none has a connection open.
    connections.clear();
}
}  // namespace

void NetworkInfoImpl::GetCurrentIpTorvaneConnections(std::vector<HostCtl::Network::TcpIpConnection> &connections,
                                                     std::string const &key) {
    NoConnections(connections, key);
}

void NetworkInfoImpl::GetCurrentTcpTorvaneConnections(std::vector<HostCtl::Network::TcpIpConnection> &connections,
                                                      std::string const &key) {
    NoConnections(connections, key);
}

void NetworkInfoImpl::GetCurrentUdpTorvaneConnections(std::vector<HostCtl::Network::TcpIpConnection> &connections,
                                                      std::string const &key) {
    NoConnections(connections, key);
}

std::map<std::string, std::map<uint32, std::string> > *NetworkInfoImpl::GetAllSriovInfo() {
    Store::Open();
    return new std::map<std::string, std::map<uint32, std::string> >;
}

std::vector<HostCtl::Network::Pnic *> NetworkInfoImpl::GetSriovNics() {
    Store::Open();
    return {};
}

std::vector<HostCtl::Network::SriovNicVFInfo *> *NetworkInfoImpl::GetSriovNicVFInfo(std::string const &pnic) {
    NotSriov(pnic);
}

void NetworkInfoImpl::GetSriovNicVFStats(HostCtl::Network::SriovNicVFStats *stats, std::string const &pnic, int) {
    if (!stats) NM::Refuse("Counters of a virtual function need a record to fill", pnic);
    NotSriov(pnic);
}

// An already existing key returns false. Any other key is refused, since no new instance can be
// added.
bool NetworkInfoImpl::AddNetstackInstance(HostCtl::Network::NetstackInstance *instance, bool) {
    if (!instance) NM::Refuse("No network stack instance given to add", "");
    if (Exists(NM::kNetstack, instance->key)) return false;
    NM::Refuse("Network stack instance " + Model::Quote(instance->key) +
                   " cannot be added: this host has only its predefined instances",
               instance->key);
}

bool NetworkInfoImpl::RemoveNetstackInstance(std::string const &key, bool) {
    // An unknown key returns false. Any existing instance is refused, since none can be removed.
    if (!Exists(NM::kNetstack, key)) return false;
    NM::Refuse("Network stack instance " + key + " is predefined and cannot be removed", key);
}

// Lists the predefined keys without checking the store. The vector is newly allocated on each
// call.
std::vector<HostCtl::Network::NetstackInstance *> *NetworkInfoImpl::ListNetstackInstances() {
    auto *out = new std::vector<HostCtl::Network::NetstackInstance *>;
    for (std::string const &key : GetNetstackInstancePreDefinedKeys()) out->push_back(NetstackFor(key));
    return out;
}

HostCtl::Network::NetstackInstance *NetworkInfoImpl::GetNetstackInstanceByKey(std::string const &key) {
    NeedNetstack(key);
    return NetstackFor(key);
}

// Unlike GetNetstackInstanceByKey, an unknown key gives nullptr instead of throwing.
HostCtl::Network::NetstackInstance *NetworkInfoImpl::LookupNetstackInstanceByKey(std::string const &key) {
    return Exists(NM::kNetstack, key) ? NetstackFor(key) : nullptr;
}

HostCtl::Network::NetstackInstance *NetworkInfoImpl::GetDefaultNetstackInstance() {
    return GetNetstackInstanceByKey("defaultTcpipStack");
}

HostCtl::Network::NetstackInstance *NetworkInfoImpl::GetNetstackInstanceRTByKey(std::string const &key) {
    // Every instance of the host runs (GetNetstackInstanceState).
    if (GetNetstackInstanceState(key) != 1) NM::Refuse("Network stack instance " + key + " is not running", key);
    return NetstackFor(key);
}

// Selects and stores the management interface in one write. It returns true only when the stored
// name changed. A stale stored name counts as different from the selection.
bool NetworkInfoImpl::UpdateManagementInterface() {
    bool changed = false;
    Store::Write([&](Store::Txn &txn) {
        Store::Object c = txn.Get(NM::kConfig, NM::kConfigId);
        std::string chosen = SelectManagement(txn);
        if (chosen == c.rec.Text("mgmtIface")) return;
        c.rec.Set("mgmtIface", chosen);
        txn.Update(c);
        changed = true;
    });
    return changed;
}

// Runs the same selection as UpdateManagementInterface but stores nothing.
HostCtl::Network::NetworkInterface *NetworkInfoImpl::SelectManagementInterface() {
    std::string name;
    Store::Read([&](Store::Txn &txn) { name = SelectManagement(txn); });
    return name.empty() ? nullptr : InterfaceFor(name);
}

HostCtl::Network::NetworkInterface *NetworkInfoImpl::GetInterfaceByName(std::string const &name) {
    if (!Exists(NM::kInterface, name)) NoInterface(name);
    return InterfaceFor(name);
}

std::vector<HostCtl::Network::Port *> NetworkInfoImpl::GetAllPorts() { return AllPorts(); }

void NetworkInfoImpl::RestorePnics() {
    // The NICs are the hardware's: each NIC object reads its NIC at every
    // call, so restoring them is checking that each is still there.
    for (HostCtl::Network::Pnic *p : GetPnics()) p->Refresh();
}

// Finds the boot NIC in two steps. First it takes the first NIC whose MAC matches the management
// interface's MAC, with both compared in MacAddress's string form. Failing that, it takes the
// first uplink of the switch behind the interface's port group. With no management interface or no
// match it refuses.
HostCtl::Network::Pnic *NetworkInfoImpl::GetBootNic() {
    std::string nic;
    Store::Read([&](Store::Txn &txn) {
        std::string mgmt = ManagementName(txn);
        if (mgmt.empty()) return;
        Store::Object i = txn.Get(NM::kInterface, mgmt), g;
        std::string mac = HostCtl::Network::MacAddress(i.rec.Text("mac")).GetStringAddress();
        for (Store::Object const &p : txn.List(NM::kPnic))
            if (nic.empty() && HostCtl::Network::MacAddress(p.rec.Text("mac")).GetStringAddress() == mac) nic = p.id;
        if (nic.empty() && txn.Find(NM::kPortGroup, i.rec.Text("portgroup"), g)) {
            std::vector<std::string> uplinks = NM::UplinksOf(txn, g.rec.Text("switch"));
            if (!uplinks.empty()) nic = uplinks.front();
        }
    });
    if (nic.empty()) NM::Refuse("The boot NIC is not known: the host has no management interface with an uplink", "");
    return PnicFor(nic);
}

HostCtl::Network::Pnic *NetworkInfoImpl::GetPnicByName(std::string const &name) {
    if (!Exists(NM::kPnic, name)) NoPnic(name);
    return PnicFor(name);
}

HostCtl::Network::Pnic *NetworkInfoImpl::GetSriovNicByName(std::string const &name) { NotSriov(name); }

HostCtl::Network::Pnic *NetworkInfoImpl::FindPnicByMAC(HostCtl::Network::MacAddress address) {
    // Matching compares each stored MAC in MacAddress's string form with the wanted one. An
    // invalid address is refused even when some NIC matched.
    std::string wanted = address.GetStringAddress(), nic;
    Store::Read([&](Store::Txn &txn) {
        for (Store::Object const &p : txn.List(NM::kPnic))
            if (nic.empty() && HostCtl::Network::MacAddress(p.rec.Text("mac")).GetStringAddress() == wanted) nic = p.id;
    });
    if (nic.empty() || !address.IsValid())
        throw HostCtlException("No physical NIC with MAC address " + wanted + " on this host",
                               VobMessage("net.pnic.unknown", {wanted}));
    return PnicFor(nic);
}

void NetworkInfoImpl::AutoConfigNetwork() {
    // Builds the default network in one write, so a refusal leaves the store untouched. It does
    // nothing when any host interface already exists.
    Store::Write([&](Store::Txn &txn) {
        if (!txn.List(NM::kInterface).empty()) return;
        char const *vswitch = "vSwitch0", *group = "Management Network", *iface = "qk0";
        Store::Object s, up, g, nic;
        std::string chosen;
        for (Store::Object const &p : txn.List(NM::kPnic)) {
            // A NIC qualifies when it has link and is not an uplink, or is already an uplink of
            // vSwitch0. The first such NIC in list order is chosen.
            bool free = !txn.Find(NM::kUplink, p.id, up) || up.rec.Text("switch") == vswitch;
            if (chosen.empty() && p.rec.Int("link") != 0 && free) chosen = p.id;
        }
        if (chosen.empty())
            NM::Refuse(
                "The network cannot be configured: no physical NIC with link is free to serve " + std::string(vswitch),
                vswitch);
        // An existing vSwitch0 is reused. A new one is created only below the configured maximum
        // of switches.
        if (!txn.Find(NM::kSwitch, vswitch, s)) {
            if (txn.List(NM::kSwitch).size() >= NM::ConfiguredMaxSwitches(txn))
                NM::Refuse(
                    "The network cannot be configured: the host already has its configured maximum of "
                    "virtual switches",
                    vswitch);
            txn.Insert({NM::kSwitch, vswitch, NM::NewSwitch(HostCtl::Network::Portset::DEF_NUM_PORTS)});
        }
        if (!txn.Find(NM::kUplink, chosen, up))
            txn.Insert({NM::kUplink, chosen, Store::Record().Set("switch", vswitch).Set("pnic", chosen)});
        if (!txn.Find(NM::kPortGroup, group, g)) txn.Insert({NM::kPortGroup, group, NM::NewPortGroup(vswitch)});
        txn.Find(NM::kPnic, chosen, nic);
        Store::Record r;
        // The interface joins the default stack and takes the chosen NIC's MAC and the default
        // MTU. It then becomes the management interface.
        r.Set("portgroup", group).Set("netstack", "defaultTcpipStack");
        r.Set("mac", nic.rec.Text("mac")).Set("mtu", int64_t(HostCtl::Network::Portset::DEF_MTU));
        txn.Insert({NM::kInterface, iface, r});
        Store::Object c = txn.Get(NM::kConfig, NM::kConfigId);
        c.rec.Set("mgmtIface", iface);
        txn.Update(c);
    });
    // Snapshots are refreshed after the write has finished, so they read the new objects.
    RefreshAllSnapshots();
}

void NetworkInfoImpl::ClearNetworkConfig() {
    Store::Write([&](Store::Txn &txn) {
        // Removes every object of these kinds in one write, in the listed order from interface
        // settings down to switches. Physical NICs and stack instances stay.
        for (char const *kind :
             {NM::kIfSettings, NM::kInterface, NM::kUidOld, NM::kVlanStats, NM::kPortGroup, NM::kUplink, NM::kSwitch})
            for (Store::Object const &o : txn.List(kind)) txn.Remove(kind, o.id);
        Store::Object c = txn.Get(NM::kConfig, NM::kConfigId);
        // Clears the management and dump interface names and disables dump. The dump server and
        // port are left as stored.
        c.rec.Set("mgmtIface", "").Set("dumpIface", "").Set("dumpEnabled", int64_t(0));
        txn.Update(c);
    });
    RefreshAllSnapshots();
}

void NetworkInfoImpl::GetNetDumperParams(std::string &iface, HostCtl::Network::Ipv4Address &server, int &port) {
    Store::Record r = Settings().rec;
    std::string text = r.Text("dumpServer");
    iface = r.Text("dumpIface");
    // An empty stored server gives a default-constructed address.
    server = text.empty() ? HostCtl::Network::Ipv4Address() : HostCtl::Network::Ipv4Address(text);
    port = int(r.Int("dumpPort"));
}

void NetworkInfoImpl::GetNetDumpServerIp(HostCtl::Network::Ipv4Address &server) {
    std::string text = Settings().rec.Text("dumpServer");
    server = text.empty() ? HostCtl::Network::Ipv4Address() : HostCtl::Network::Ipv4Address(text);
}

void NetworkInfoImpl::SetNetDumperParams(std::string &iface, HostCtl::Network::Ipv4Address &server, int port) {
    // All checks run in the write that stores the values, so any refusal keeps the previous
    // parameters.
    Store::Write([&](Store::Txn &txn) {
        Store::Object o;
        if (!txn.Find(NM::kInterface, iface, o)) NoInterface(iface);
        if (!server.IsValidAddress())
            NM::Refuse("Network dump server " + server.GetStringAddress() + " is not a valid IPv4 host address", iface);
        if (port < 1 || port > 65535)
            NM::Refuse("Network dump port " + std::to_string(port) + " is out of range [1, 65535]", iface);
        Store::Object c = txn.Get(NM::kConfig, NM::kConfigId);
        c.rec.Set("dumpIface", iface).Set("dumpServer", server.GetStringAddress()).Set("dumpPort", int64_t(port));
        txn.Update(c);
    });
}

void NetworkInfoImpl::SetNetDumperEnabled(bool enable) {
    Store::Write([&](Store::Txn &txn) {
        Store::Object c = txn.Get(NM::kConfig, NM::kConfigId);
        // Only enabling checks the stored dump interface; disabling is always written.
        if (enable && !Exists(NM::kInterface, c.rec.Text("dumpIface")))
            NM::Refuse("Network dump cannot be enabled: its interface " + Model::Quote(c.rec.Text("dumpIface")) +
                           " is not a host interface of this host; set the parameters first",
                       "network");
        c.rec.Set("dumpEnabled", int64_t(enable));
        txn.Update(c);
    });
}

bool NetworkInfoImpl::GetNetDumperEnabled() { return Settings().rec.Int("dumpEnabled") != 0; }

void NetworkInfoImpl::RunNetDumperCheck(std::string const &iface, HostCtl::Network::Ipv4Address const &server, int port,
                                        std::string &result) {
    std::string problem;
    // Builds a report text. For example, a usable target gives "Network dump through qk0 to
    // <server>:<port> is usable", and a failed check gives "Network dump is not usable: " followed
    // by DumpProblem's text.
    Store::Read([&](Store::Txn &txn) { problem = DumpProblem(txn, iface, server, port); });
    HostCtl::Network::Ipv4Address target(server);
    result = problem.empty() ? "Network dump through " + iface + " to " + target.GetStringAddress() + ":" +
                                   std::to_string(port) + " is usable"
                             : "Network dump is not usable: " + problem;
}

// Returns true only when dump is enabled and the stored target passes every DumpProblem check.
bool NetworkInfoImpl::IsNetDumperRestorable() {
    bool usable = false;
    Store::Read([&](Store::Txn &txn) {
        Store::Record r = txn.Get(NM::kConfig, NM::kConfigId).rec;
        if (r.Int("dumpEnabled") == 0) return;
        HostCtl::Network::Ipv4Address server(r.Text("dumpServer"));
        usable = DumpProblem(txn, r.Text("dumpIface"), server, int(r.Int("dumpPort"))).empty();
    });
    return usable;
}

void NetworkInfoImpl::RestoreNetDumper() {
    // Switches dump off when its stored target no longer passes DumpProblem. It leaves a disabled
    // dump, or a usable one, as it is.
    Store::Write([&](Store::Txn &txn) {
        Store::Object c = txn.Get(NM::kConfig, NM::kConfigId);
        if (c.rec.Int("dumpEnabled") == 0) return;
        HostCtl::Network::Ipv4Address server(c.rec.Text("dumpServer"));
        if (DumpProblem(txn, c.rec.Text("dumpIface"), server, int(c.rec.Int("dumpPort"))).empty()) return;
        c.rec.Set("dumpEnabled", int64_t(0));
        txn.Update(c);
    });
}

void NetworkInfoImpl::RestoreFcoePnics() {
    // FCoE capability is the NIC's (its driver); a NIC object reads its NIC
    // at every call, so restoring is checking that each is still there.
    for (HostCtl::Network::FcoePnic *p : GetFcoeCapablePnics())
        GetPnicByName(static_cast<FcoePnicObject *>(p)->name)->Refresh();
}

void NetworkInfoImpl::RestoreNetstackInstances() {
    // Writes each network stack object back unchanged within a single write.
    Store::Write([&](Store::Txn &txn) {
        for (Store::Object const &n : txn.List(NM::kNetstack)) txn.Update(n);
    });
}

}  // namespace Network
}  // namespace QorCtl
