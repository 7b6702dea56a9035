/*
 * Defines the store area "net". It gives the kind names, the fields each kind holds and a check
 * for each kind that returns an empty string for an acceptable object or the reason it is refused.
 * A seed fills a new area with sample physical NICs, two switches with uplinks and port groups,
 * one host interface and the host-wide settings. The file also holds text codecs for fields kept
 * as strings (guest VLAN filters, IP settings, overlay names) and helpers that walk ownership
 * through the store's Children lists: uplinks and port groups under a switch, and interfaces under
 * a port group. A namespace-scope object registers the area built by NetArea.
 */
#include "net_model.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "../host/model.h"
#include "lib/exception.h"
#include "network/info.h"
#include "network/portgroup.h"
#include "network/vswitch.h"

#include "net_objects.h"

namespace QorCtl {

namespace NetModel {

using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;
using HostCtl::Network::PortRange;

// Kind names; each is the first member of a Store object and the ref target named in field specs.
char const kPnic[] = "net.pnic";
char const kNetstack[] = "net.netstack";
char const kConfig[] = "net.config";
char const kSwitch[] = "net.switch";
char const kUplink[] = "net.uplink";
char const kPortGroup[] = "net.portgroup";
char const kInterface[] = "net.interface";
char const kMac[] = "net.mac";
char const kVlanStats[] = "net.vlanstats";
char const kUidOld[] = "net.uidold";
char const kIfSettings[] = "net.ifsettings";
// Id of the one kConfig object that Seed inserts and ConfiguredMaxSwitches reads.
char const kConfigId[] = "network";

// Throws with the readable message and a "net.refused" VobMessage carrying id, so the caller can
// tell which object was refused.
void Refuse(std::string const &message, std::string const &id) {
    throw HostCtlException(message, VobMessage("net.refused", {id}));
}

// Both this and NoPortGroup throw with the name quoted in the text and passed unquoted in the
// message arguments.
void NoSwitch(std::string const &name) {
    throw HostCtlException("No virtual switch " + Model::Quote(name) + " on this host",
                           VobMessage("net.switch.unknown", {name}));
}

void NoPortGroup(std::string const &name) {
    throw HostCtlException("No port group " + Model::Quote(name) + " on this host",
                           VobMessage("net.portgroup.unknown", {name}));
}

// Returns an empty string for an acceptable name, otherwise a reason that starts with what.
// Portset names get the portset length limit and may hold no space at all; other names may hold
// inner spaces but none at either end. Tests run in the order empty, length, characters, ends. In
// the reason, a name that is too long is cut to 40 characters plus "...".
std::string CheckName(std::string const &what, std::string const &name, bool isPortset) {
    if (name.empty()) return what + " is empty";
    size_t limit = isPortset ? HostCtl::Network::Portset::MAX_VSNAME_SZ : kMaxNameLength;
    if (name.size() > limit)
        return what + " " + Model::Quote(name.substr(0, 40) + (name.size() > 40 ? "..." : "")) + " is too long (" +
               std::to_string(name.size()) + " characters, at most " + std::to_string(limit) + ")";
    std::string const &black = Network::NetworkInfoImpl::NetworkNameBlacklistChar;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = name[i];
        // Control characters, bytes from 0x7f up, blacklisted characters and, for portsets, spaces
        // are refused. The reason names the first such character and its 0-based position.
        bool bad = c < 0x20 || c >= 0x7f || black.find(char(c)) != std::string::npos || (isPortset && c == ' ');
        if (bad)
            return what + " " + Model::Quote(name) + " contains " + Model::Quote(name.substr(i, 1)) + " at position " +
                   std::to_string(i) + "; names may not contain spaces" + (isPortset ? "" : " at either end") +
                   ", control characters or any of " + Model::Quote(black);
    }
    // Only non-portset names can reach here with spaces, since a portset name with any space was
    // refused above.
    if (!isPortset && (name.front() == ' ' || name.back() == ' '))
        return what + " " + Model::Quote(name) +
               " starts or ends with a space; names may not contain spaces at either end";
    return std::string();
}

// The count limit is tested before any range, and positions in the reason are 0-based. A filter
// 0-10 is refused as outside 1 to 4094, and 20-10 as having its minimum above its maximum.
std::string CheckFilters(std::vector<PortRange> const &filters) {
    if (filters.size() > kMaxVlanFilters)
        return "Too many guest VLAN filters (" + std::to_string(filters.size()) + ", at most " +
               std::to_string(kMaxVlanFilters) + ")";
    for (size_t i = 0; i < filters.size(); ++i) {
        PortRange const &r = filters[i];
        std::string which =
            "Guest VLAN filter " + std::to_string(i) + " (" + std::to_string(r.min) + "-" + std::to_string(r.max) + ")";
        if (r.min > r.max) return which + " has its minimum above its maximum";
        if (r.min < 1 || r.max > 4094) return which + " is outside the VLAN ids 1 to 4094";
    }
    return std::string();
}

// Writes "min-max" items joined by commas, such as "1-10,20-20". No filters give the empty string,
// which DecodeFilters reads back as no filters.
std::string EncodeFilters(std::vector<PortRange> const &filters) {
    std::string out;
    for (PortRange const &r : filters)
        out += (out.empty() ? "" : ",") + std::to_string(r.min) + "-" + std::to_string(r.max);
    return out;
}

std::vector<PortRange> DecodeFilters(std::string const &text) {
    std::vector<PortRange> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t comma = text.find(',', pos);
        std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        unsigned long lo = 0, hi = 0;
        char tail = 0;
        // sscanf returns 2 only when nothing follows the second number, because any trailing
        // character is stored in tail and makes the count 3. An empty item between two commas also
        // fails. Values over 32 bits are refused before narrowing. Ranges are not checked here;
        // CheckFilters does that.
        if (std::sscanf(item.c_str(), "%lu-%lu%c", &lo, &hi, &tail) != 2 || lo > 0xffffffffUL || hi > 0xffffffffUL)
            throw HostCtlException("Guest VLAN filters " + Model::Quote(text) + " are not ranges \"min-max\"",
                                   VobMessage("net.filters.damaged", {text}));
        PortRange r;
        r.min = uint32(lo);
        r.max = uint32(hi);
        out.push_back(r);
        if (comma == std::string::npos) break;
        pos = comma + 1;
        // A final comma would otherwise end the loop with nothing reported, so "1-2," is refused.
        if (pos == text.size())
            throw HostCtlException("Guest VLAN filters " + Model::Quote(text) + " end with a comma",
                                   VobMessage("net.filters.damaged", {text}));
    }
    return out;
}

// Takes the config by value because IpConfig's getters are not const. The five flags are always
// written as 0 or 1. Address, netmask and broadcast are written only when nonzero, and there is
// one ipv6 line per network. Every line ends in a newline.
std::string EncodeIpConfig(HostCtl::Network::IpConfig config) {
    std::string out = std::string("dhcp ") + (config.GetUseDhcp() ? "1" : "0") + "\ndns " +
                      (config.GetDhcpDns() ? "1" : "0") + "\ndhcp6 " + (config.GetUseIpv6Dhcp() ? "1" : "0") +
                      "\nautoconf6 " + (config.GetUseIpv6RouterAdvertised() ? "1" : "0") + "\nnone " +
                      (config.GetIpv4UseNone() ? "1" : "0") + "\n";
    if (config.GetIpv4Address().GetBinaryAddress() != 0)
        out += "address " + config.GetIpv4Address().GetStringAddress() + "\n";
    if (config.GetIpv4Netmask().GetBinaryAddress() != 0)
        out += "netmask " + config.GetIpv4Netmask().GetStringAddress() + "\n";
    if (config.GetIpv4Broadcast().GetBinaryAddress() != 0)
        out += "broadcast " + config.GetIpv4Broadcast().GetStringAddress() + "\n";
    for (HostCtl::Network::Ipv6Network &n : config.GetIpv6Network()) out += "ipv6 " + n.GetStringAddress() + "\n";
    return out;
}

HostCtl::Network::IpConfig DecodeIpConfig(std::string const &text) {
    using namespace HostCtl::Network;
    std::map<std::string, std::string> flags;
    std::string address, netmask, broadcast;
    std::vector<std::string> ipv6;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        size_t sp = line.find(' ');
        std::string key = line.substr(0, sp), value = sp == std::string::npos ? "" : line.substr(sp + 1);
        // Unknown keys, flag values other than "0" or "1", and empty lines inside the text are
        // refused. A repeated address, netmask or broadcast keeps its last value, while ipv6 lines
        // accumulate.
        if (key == "address")
            address = value;
        else if (key == "netmask")
            netmask = value;
        else if (key == "broadcast")
            broadcast = value;
        else if (key == "ipv6")
            ipv6.push_back(value);
        else if ((key == "dhcp" || key == "dns" || key == "dhcp6" || key == "autoconf6" || key == "none") &&
                 (value == "0" || value == "1"))
            flags[key] = value;
        else
            throw HostCtlException("IP settings " + Model::Quote(text) + " have a damaged line " + Model::Quote(line),
                                   VobMessage("net.ipconfig.damaged", {line}));
    }
    // The setters run in an order that fits their side effects. None goes before the address,
    // since SetIpv4Address clears none. IPv6 DHCP goes before IPv4 DHCP and DNS, so the DNS flag
    // can rest on either. DHCP goes after the address, so a record with both keeps the address and
    // has DHCP on. A DNS flag without IPv4 DHCP goes through SetDhcpDns, which throws unless IPv6
    // DHCP is on. A flag that is absent reads as "" through operator[], so it counts as off.
    IpConfig c;
    if (flags["none"] == "1") c.SetIpv4UseNone();
    if (!address.empty()) c.SetIpv4Address(Ipv4Address(address));
    if (!netmask.empty()) c.SetIpv4Netmask(Ipv4Address(netmask));
    if (!broadcast.empty()) c.SetIpv4Broadcast(Ipv4Address(broadcast));
    c.SetUseIpv6Dhcp(flags["dhcp6"] == "1");
    c.SetUseIpv6RouterAdvertised(flags["autoconf6"] == "1");
    if (flags["dhcp"] == "1")
        c.SetUseDhcp(true, flags["dns"] == "1");
    else if (flags["dns"] == "1")
        c.SetDhcpDns(true);
    // AddIpv6Network throws on a repeated address, so duplicate ipv6 lines make decoding fail.
    for (std::string const &n : ipv6) c.AddIpv6Network(Ipv6Network(n));
    return c;
}

// New interfaces start on IPv4 DHCP, with DNS servers taken from DHCP.
HostCtl::Network::IpConfig NewInterfaceIpConfig() {
    HostCtl::Network::IpConfig c;
    c.SetUseDhcp(true, true);
    return c;
}

// Always returns kOverlays names, one per line. Missing lines give empty names, and lines past
// kOverlays are ignored. Setting pos past the end of the text marks the text as used up. Example:
// "a" gives "a" followed by empty names.
std::vector<std::string> DecodeOverlays(std::string const &text) {
    std::vector<std::string> out;
    size_t pos = 0;
    for (unsigned i = 0; i < kOverlays; ++i) {
        size_t nl = text.find('\n', pos);
        out.push_back(pos > text.size() ? std::string()
                                        : text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
        pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
    }
    return out;
}

// Joins exactly kOverlays names with newlines, padding with empty names and dropping any extras,
// so the result always holds kOverlays - 1 newlines.
std::string EncodeOverlays(std::vector<std::string> const &names) {
    std::string out;
    for (unsigned i = 0; i < kOverlays; ++i) out += (i ? "\n" : "") + (i < names.size() ? names[i] : std::string());
    return out;
}

// Uplink ids equal physical NIC names, as CheckUplink requires, so this lists the NICs attached to
// the switch.
std::vector<std::string> UplinksOf(Store::Txn &txn, std::string const &vswitch) {
    std::vector<std::string> out;
    for (Store::Object const &u : txn.Children(kUplink, vswitch)) out.push_back(u.id);
    return out;
}

std::vector<std::string> UsersOfPortGroup(Store::Txn &txn, std::string const &portGroup) {
    std::vector<std::string> out;
    for (Store::Object const &i : txn.Children(kInterface, portGroup)) out.push_back(i.id);
    return out;
}

// Host interfaces on every port group of the switch, listed port group by port group.
std::vector<std::string> UsersOfSwitch(Store::Txn &txn, std::string const &vswitch) {
    std::vector<std::string> out;
    for (Store::Object const &pg : txn.Children(kPortGroup, vswitch))
        for (std::string const &u : UsersOfPortGroup(txn, pg.id)) out.push_back(u);
    return out;
}

// Follows interface to port group to switch, then keeps the uplinks whose NIC record has a nonzero
// link. An unknown interface or port group gives an empty list, and an uplink without a NIC record
// is skipped.
std::vector<std::string> LiveUplinksOfInterface(Store::Txn &txn, std::string const &iface) {
    std::vector<std::string> out;
    Store::Object i, g, nic;
    if (!txn.Find(kInterface, iface, i) || !txn.Find(kPortGroup, i.rec.Text("portgroup"), g)) return out;
    for (std::string const &u : UplinksOf(txn, g.rec.Text("switch")))
        if (txn.Find(kPnic, u, nic) && nic.rec.Int("link") != 0) out.push_back(u);
    return out;
}

// Removes the uplink's VLAN statistics when a record exists, then the uplink itself; the Find
// keeps Remove from being called on an absent id.
void RemoveUplinkObject(Store::Txn &txn, std::string const &pnic) {
    Store::Object o;
    if (txn.Find(kVlanStats, pnic, o)) txn.Remove(kVlanStats, pnic);
    txn.Remove(kUplink, pnic);
}

// Same pattern for an interface and its settings record.
void RemoveInterfaceObject(Store::Txn &txn, std::string const &iface) {
    Store::Object o;
    if (txn.Find(kIfSettings, iface, o)) txn.Remove(kIfSettings, iface);
    txn.Remove(kInterface, iface);
}

// Same pattern for a port group and its former-name record.
void RemovePortGroupObject(Store::Txn &txn, std::string const &portGroup) {
    Store::Object o;
    if (txn.Find(kUidOld, portGroup, o)) txn.Remove(kUidOld, portGroup);
    txn.Remove(kPortGroup, portGroup);
}

// Reads maxSwitches from the settings object, which Get expects to exist.
uint32 ConfiguredMaxSwitches(Store::Txn &txn) { return uint32(txn.Get(kConfig, kConfigId).rec.Int("maxSwitches")); }

// Fills every field the switch kind declares: Portset defaults, beacon off, CDP listening,
// kOverlays empty overlay names and empty policy strings.
Store::Record NewSwitch(uint32 ports) {
    Store::Record r;
    r.Set("ports", int64_t(ports)).Set("type", "etherswitch");
    r.Set("mtu", int64_t(HostCtl::Network::Portset::DEF_MTU));
    r.Set("beaconInterval", int64_t(HostCtl::Network::Portset::DEF_BEACON_INTERVAL));
    r.Set("beaconThreshold", int64_t(HostCtl::Network::Portset::DEF_BEACON_THRESHOLD));
    r.Set("beacon", int64_t(0)).Set("cdp", int64_t(HostCtl::Network::PNIC_CDP_STATUS_LISTEN));
    r.Set("overlays", EncodeOverlays({}));
    r.Set("security", "").Set("caps", "").Set("shaping", "").Set("teaming", "");
    return r;
}

// Port group defaults: VLAN 0, no guest filters, fence 0 and empty policy strings.
Store::Record NewPortGroup(std::string const &vswitch) {
    Store::Record r;
    r.Set("switch", vswitch).Set("vlan", int64_t(0)).Set("filters", "").Set("fence", int64_t(0));
    r.Set("security", "").Set("caps", "").Set("shaping", "").Set("teaming", "");
    return r;
}

namespace {

// Empty when lo <= value <= hi, otherwise a reason naming the value and both bounds.
std::string Range(std::string const &what, int64_t value, int64_t lo, int64_t hi) {
    if (value < lo || value > hi)
        return what + " " + std::to_string(value) + " is out of range [" + std::to_string(lo) + ", " +
               std::to_string(hi) + "]";
    return std::string();
}

// The configured policies of a switch or port group, what ("Virtual switch
// vSwitch0") naming it in the reason.
std::string CheckPolicies(Store::Txn &txn, Store::Record const &r, std::string const &what) {
    using namespace HostCtl::Network;
    // Decodes each policy in turn, and a decode that throws becomes a reason quoting its message.
    // A capability mask with bits at 22 or above is refused. A teaming uplink order must name
    // existing physical NICs, each once; duplicates are found by comparing each entry with every
    // earlier one.
    try {
        DecodePolicy<PortSecurityPolicy>(r.Text("security"));
        NicCapabilities caps = DecodePolicy<NicCapabilities>(r.Text("caps"));
        if (caps.GetMask() >> 22) return "NIC capabilities of " + what + " name capabilities beyond the 22 there are";
        ShapingPolicy shaping = DecodePolicy<ShapingPolicy>(r.Text("shaping"));
        if (shaping.IsSet() && !shaping.IsValid())
            return "Shaping policy of " + what +
                   " is not valid: rates and burst size must be above zero, the peak rate not "
                   "below the average, and an enabled policy needs all three";
        NicTeamingPolicy teaming = DecodePolicy<NicTeamingPolicy>(r.Text("teaming"));
        if (teaming.HasMaxActiveUplinks() && teaming.GetMaxActiveUplinks() < 0)
            return "Teaming policy of " + what + " has a negative number of active uplinks";
        if (teaming.HasUplinkOrder()) {
            std::vector<std::string> order = teaming.GetUplinkOrder();
            for (size_t i = 0; i < order.size(); ++i) {
                Store::Object nic;
                if (!txn.Find(kPnic, order[i], nic))
                    return "Teaming policy of " + what + " names " + Model::Quote(order[i]) +
                           ", which is not a physical NIC of this host";
                for (size_t j = 0; j < i; ++j)
                    if (order[j] == order[i])
                        return "Teaming policy of " + what + " names uplink " + order[i] + " twice";
            }
        }
    } catch (HostCtlException const &e) {
        return "A policy of " + what + " is refused: " + e.GetMessage();
    }
    return std::string();
}

// Each test runs only while why is still empty, so the reason returned is the first failing test
// in this order.
std::string CheckSwitch(Store::Txn &txn, Store::Object const &o) {
    std::string why = CheckName("Virtual switch name", o.id, true);
    static char const *const types[] = {"etherswitch", "hub", "loopbackdev", "nulldev"};
    Store::Record const &r = o.rec;
    if (why.empty()) {
        // The type reason is set first and cleared when the type matches one of the four names.
        why = "Portset type " + Model::Quote(r.Text("type")) +
              " is not one of \"etherswitch\", \"hub\", \"loopbackdev\", \"nulldev\"";
        for (char const *t : types)
            if (r.Text("type") == t) why.clear();
    }
    if (why.empty())
        why = Range("Number of ports for virtual switch " + o.id, r.Int("ports"),
                    HostCtl::Network::Portset::MIN_NUM_PORTS, kMaxPortsSystemWide);
    if (why.empty()) {
        // Ports in use are the uplinks plus the host interfaces on the switch's port groups. With
        // two uplinks and one interface, a port count below 3 is refused.
        int64_t used = UplinksOf(txn, o.id).size() + UsersOfSwitch(txn, o.id).size();
        if (r.Int("ports") < used)
            why = "Virtual switch " + o.id + " has " + std::to_string(used) + " ports in use; it cannot have " +
                  std::to_string(r.Int("ports")) + " ports";
    }
    if (why.empty()) why = Range("MTU of virtual switch " + o.id, r.Int("mtu"), kMinMtu, kMaxMtu);
    if (why.empty())
        why = Range("Beacon interval of virtual switch " + o.id, r.Int("beaconInterval"), kMinBeaconInterval,
                    kMaxBeaconInterval);
    if (why.empty())
        why = Range("Beacon threshold of virtual switch " + o.id, r.Int("beaconThreshold"), kMinBeaconThreshold,
                    kMaxBeaconThreshold);
    if (why.empty())
        why = Range("CDP status of virtual switch " + o.id, r.Int("cdp"), HostCtl::Network::PNIC_CDP_STATUS_DOWN,
                    HostCtl::Network::PNIC_CDP_STATUS_BOTH);
    if (why.empty()) why = Range("Beacon setting of virtual switch " + o.id, r.Int("beacon"), 0, 1);
    if (why.empty()) {
        std::vector<std::string> overlays = DecodeOverlays(r.Text("overlays"));
        // Re-encoding catches text with more or fewer than kOverlays - 1 newlines, which
        // DecodeOverlays would otherwise quietly cut or pad.
        if (EncodeOverlays(overlays) != r.Text("overlays"))
            why = "Overlay names of virtual switch " + o.id + " are damaged";
        // Empty overlay names are allowed, and the first bad non-empty one gives the reason.
        for (std::string const &n : overlays)
            if (why.empty() && !n.empty()) why = CheckName("Overlay name", n, false);
    }
    if (why.empty()) why = CheckPolicies(txn, r, "virtual switch " + o.id);
    return why;
}

// Tests the name, the owning switch field, the VLAN and fence ranges, the filters and then the
// policies, stopping at the first reason. When the filter string is damaged, the exception's
// message becomes the reason.
std::string CheckPortGroup(Store::Txn &txn, Store::Object const &o) {
    std::string why = CheckName("Port group name", o.id, false);
    Store::Record const &r = o.rec;
    if (why.empty() && r.Text("switch").empty()) why = "Port group " + o.id + " belongs to no virtual switch";
    if (why.empty())
        why = Range("VLAN id of port group " + o.id, r.Int("vlan"), HostCtl::Network::PortGroup::MIN_VLAN_ID,
                    HostCtl::Network::PortGroup::MAX_VLAN_ID);
    if (why.empty()) why = Range("Fence id of port group " + o.id, r.Int("fence"), 0, kMaxFenceId);
    if (why.empty()) {
        try {
            why = CheckFilters(DecodeFilters(r.Text("filters")));
        } catch (HostCtlException const &e) {
            why = e.GetMessage();
        }
    }
    if (why.empty()) why = CheckPolicies(txn, r, "port group " + o.id);
    return why;
}

std::string CheckUplink(Store::Txn &, Store::Object const &o) {
    if (o.rec.Text("switch").empty()) return "Uplink " + o.id + " belongs to no virtual switch";
    // An uplink's id must equal its pnic field.
    if (o.rec.Text("pnic") != o.id)
        return "Uplink " + o.id + " names physical NIC " + o.rec.Text("pnic") + " instead of itself";
    return std::string();
}

// Interface names follow the portset rules, and the mac field must parse as a valid address.
std::string CheckInterface(Store::Txn &, Store::Object const &o) {
    std::string why = CheckName("Host interface name", o.id, true);
    if (why.empty() && !HostCtl::Network::MacAddress::IsValid(o.rec.Text("mac")))
        why = "Host interface " + o.id + " has no valid MAC address";
    if (why.empty()) why = Range("MTU of host interface " + o.id, o.rec.Int("mtu"), kMinMtu, kMaxMtu);
    return why;
}

// Checks the ranges first, then the interface names, the dump server, the dump combination, and
// last that the maximum is not below the number of switches now stored, so lowering it under the
// current count is refused.
std::string CheckConfig(Store::Txn &txn, Store::Object const &o) {
    int64_t max = o.rec.Int("maxSwitches");
    std::string why = Range("Configured maximum of virtual switches", max, 1, kMaxSwitches);
    if (why.empty()) why = Range("Console IPv6 setting", o.rec.Int("cosIpv6"), 0, 1);
    if (why.empty()) why = Range("Host IPv6 setting", o.rec.Int("qorIpv6"), 0, 1);
    // Interfaces are named, not referred to: one removed later leaves the
    // setting pointing nowhere, which readers take as none.
    std::string mgmt = o.rec.Text("mgmtIface"), dump = o.rec.Text("dumpIface"), server = o.rec.Text("dumpServer");
    if (why.empty() && !mgmt.empty()) why = CheckName("Management interface name", mgmt, true);
    if (why.empty() && !dump.empty()) why = CheckName("Network dump interface name", dump, true);
    if (why.empty()) why = Range("Network dump port", o.rec.Int("dumpPort"), 0, 65535);
    if (why.empty()) why = Range("Network dump setting", o.rec.Int("dumpEnabled"), 0, 1);
    if (why.empty() && !server.empty() && !HostCtl::Network::Ipv4Address::IsValidAddress(server))
        why = "Network dump server " + Model::Quote(server) + " is not a valid IPv4 host address";
    // Enabling network dump needs an interface, a server and a nonzero port together.
    if (why.empty() && o.rec.Int("dumpEnabled") != 0 && (dump.empty() || server.empty() || o.rec.Int("dumpPort") == 0))
        why = "Network dump cannot be enabled without an interface, a server and a port";
    if (why.empty() && max < int64_t(txn.List(kSwitch).size()))
        why = "The host has " + std::to_string(txn.List(kSwitch).size()) +
              " virtual switches; the configured maximum cannot be " + std::to_string(max);
    return why;
}

// Generated MAC records use the address as their id, and the id must parse as a MAC.
std::string CheckMac(Store::Txn &, Store::Object const &o) {
    if (!HostCtl::Network::MacAddress::IsValid(o.id))
        return "Generated MAC address " + Model::Quote(o.id) + " is not a valid address";
    return std::string();
}

// Shorthands for field specs. A field is settable unless false is passed, and Text may also take a
// ref kind, used here for fields that hold another object's id.
Store::FieldSpec Int(char const *name, bool settable = true) { return Store::FieldSpec::Int(name, settable); }

Store::FieldSpec Text(char const *name, bool settable = true, char const *ref = "") {
    return Store::FieldSpec::Text(name, settable, ref);
}

// One sample physical NIC inserted by Seed.
struct SeedPnic {
    char const *name, *mac;
    int link, speed;
};
SeedPnic const kPnics[] = {
    {"qmnic0", "00:1b:21:3c:4d:10", 1, 10000},
    {"qmnic1", "00:1b:21:3c:4d:11", 1, 10000},
    {"qmnic2", "00:1b:21:3c:4d:12", 1, 1000},
    {"qmnic3", "00:1b:21:3c:4d:13", 0, 0},
};

// Inserts in order: NICs, then the network stack and settings, then each switch before its uplinks
// and port groups, then the interface that names a port group and a stack. The settings are
// inserted with an empty mgmtIface and updated to qk0 last.
void Seed(Store::Txn &txn) {
    for (SeedPnic const &p : kPnics) {
        Store::Record r;
        r.Set("mac", p.mac).Set("link", int64_t(p.link)).Set("speed", int64_t(p.speed));
        // The driver is chosen from the speed: 10000 gives qxgbe, any other speed gives qgbe.
        r.Set("driver", p.speed == 10000 ? "qxgbe" : "qgbe");
        txn.Insert({kPnic, p.name, r});
    }
    txn.Insert({kNetstack, "defaultTcpipStack",
                Store::Record().Set("name", "defaultTcpipStack").Set("routerAdv", int64_t(1))});
    txn.Insert({kConfig, kConfigId,
                Store::Record()
                    .Set("maxSwitches", int64_t(kMaxSwitches))
                    .Set("cosIpv6", int64_t(0))
                    .Set("qorIpv6", int64_t(1))
                    .Set("mgmtIface", "")
                    .Set("dumpIface", "")
                    .Set("dumpServer", "")
                    .Set("dumpPort", int64_t(0))
                    .Set("dumpEnabled", int64_t(0))});
    // Seed switch table: a switch name, its uplink NIC names, and its port groups with their VLAN
    // ids.
    struct {
        char const *name;
        std::vector<char const *> uplinks;
        std::vector<std::pair<char const *, int>> groups;
    } const switches[] = {
        {"vSwitch0", {"qmnic0", "qmnic1"}, {{"Management Network", 0}, {"VM Network", 0}}},
        {"vSwitch1", {"qmnic2"}, {{"Storage Network", 20}}},
    };
    for (auto const &s : switches) {
        // Each switch gets the default port count. Its uplinks use the NIC name as both id and
        // pnic field, as CheckUplink requires.
        txn.Insert({kSwitch, s.name, NewSwitch(HostCtl::Network::Portset::DEF_NUM_PORTS)});
        for (char const *u : s.uplinks) txn.Insert({kUplink, u, Store::Record().Set("switch", s.name).Set("pnic", u)});
        for (auto const &g : s.groups)
            txn.Insert({kPortGroup, g.first, NewPortGroup(s.name).Set("vlan", int64_t(g.second))});
    }
    Store::Record qk0;
    qk0.Set("portgroup", "Management Network").Set("netstack", "defaultTcpipStack");
    // qk0 takes the same MAC text as qmnic0.
    qk0.Set("mac", "00:1b:21:3c:4d:10").Set("mtu", int64_t(1500));
    txn.Insert({kInterface, "qk0", qk0});
    // Get followed by Update keeps the settings object's other fields as inserted.
    Store::Object settings = txn.Get(kConfig, kConfigId);
    settings.rec.Set("mgmtIface", "qk0");
    txn.Update(settings);
}

// Builds the spec of every kind. Kinds that set no ownerField have no owner, and every pnic field
// is passed settable false.
Store::AreaSpec NetArea() {
    Store::KindSpec pnic;
    pnic.name = kPnic;
    pnic.what = "Physical NIC";
    pnic.fields = {Text("mac", false), Int("link", false), Int("speed", false), Text("driver", false)};

    Store::KindSpec netstack;
    netstack.name = kNetstack;
    netstack.what = "Network stack instance";
    netstack.fields = {Text("name", false), Int("routerAdv")};
    // The stack check tests only the router-advertisement flag range.
    netstack.check = [](Store::Txn &, Store::Object const &o) {
        return Range("Router advertisement setting of " + o.id, o.rec.Int("routerAdv"), 0, 1);
    };

    Store::KindSpec config;
    config.name = kConfig;
    config.what = "Network settings";
    config.fields = {Int("maxSwitches"), Int("cosIpv6"),     Int("qorIpv6"),  Text("mgmtIface"),
                     Text("dumpIface"),  Text("dumpServer"), Int("dumpPort"), Int("dumpEnabled")};
    config.check = CheckConfig;

    Store::KindSpec vswitch;
    vswitch.name = kSwitch;
    vswitch.what = "Virtual switch";
    vswitch.fixed = false;
    vswitch.fields = {Int("ports"),           Text("type"),  Int("mtu"),      Int("beaconInterval"),
                      Int("beaconThreshold"), Int("beacon"), Int("cdp"),      Text("overlays"),
                      Text("security"),       Text("caps"),  Text("shaping"), Text("teaming")};
    vswitch.check = CheckSwitch;

    Store::KindSpec uplink;
    uplink.name = kUplink;
    uplink.what = "Uplink";
    uplink.fixed = false;
    // Uplinks are owned by their switch, which is what Children(kUplink, switch) in UplinksOf
    // lists by.
    uplink.fields = {Text("switch", true, kSwitch), Text("pnic", true, kPnic)};
    uplink.ownerField = "switch";
    uplink.check = CheckUplink;

    Store::KindSpec portGroup;
    portGroup.name = kPortGroup;
    portGroup.what = "Port group";
    portGroup.fixed = false;
    portGroup.fields = {Text("switch", true, kSwitch),
                        Int("vlan"),
                        Text("filters"),
                        Int("fence"),
                        Text("security"),
                        Text("caps"),
                        Text("shaping"),
                        Text("teaming")};
    portGroup.ownerField = "switch";
    portGroup.check = CheckPortGroup;

    Store::KindSpec iface;
    iface.name = kInterface;
    iface.what = "Host interface";
    iface.fixed = false;
    // Interfaces are owned by their port group, which is what UsersOfPortGroup lists by. The
    // netstack field refers to a stack without making it the owner.
    iface.fields = {Text("portgroup", true, kPortGroup), Text("netstack", true, kNetstack), Text("mac"), Int("mtu")};
    iface.ownerField = "portgroup";
    iface.check = CheckInterface;

    Store::KindSpec mac;
    mac.name = kMac;
    mac.what = "Generated MAC address";
    mac.fixed = false;
    // Records of generated MAC addresses hold only a key field.
    mac.fields = {Text("key")};
    mac.check = CheckMac;

    Store::KindSpec vlanStats;
    vlanStats.name = kVlanStats;
    vlanStats.what = "Uplink VLAN statistics";
    vlanStats.fixed = false;
    vlanStats.fields = {Text("uplink", true, kUplink)};
    vlanStats.ownerField = "uplink";
    // A statistics record uses its uplink's id as its own id and must name that uplink in its
    // uplink field.
    vlanStats.check = [](Store::Txn &, Store::Object const &o) {
        return o.rec.Text("uplink") == o.id ? std::string()
                                            : "VLAN statistics of uplink " + o.id + " name another uplink";
    };

    Store::KindSpec uidOld;
    uidOld.name = kUidOld;
    uidOld.what = "Former port group name";
    uidOld.fixed = false;
    uidOld.fields = {Text("portgroup", true, kPortGroup), Text("uid")};
    uidOld.ownerField = "portgroup";
    // A former-name record shares its port group's id, and its uid must pass the ordinary name
    // rules.
    uidOld.check = [](Store::Txn &, Store::Object const &o) {
        if (o.rec.Text("portgroup") != o.id) return "Former name of port group " + o.id + " names another port group";
        return CheckName("Former port group name", o.rec.Text("uid"), false);
    };

    Store::KindSpec ifSettings;
    ifSettings.name = kIfSettings;
    ifSettings.what = "Host interface settings";
    ifSettings.fixed = false;
    ifSettings.fields = {Text("iface", true, kInterface), Text("ip"), Int("enabled")};
    ifSettings.ownerField = "iface";
    // A settings record shares its interface's id. ip is decoded with DecodeIpConfig, whose
    // setters may throw, and the result must pass IsValid.
    ifSettings.check = [](Store::Txn &, Store::Object const &o) {
        if (o.rec.Text("iface") != o.id) return "Settings of host interface " + o.id + " name another interface";
        std::string why = Range("Enabled setting of host interface " + o.id, o.rec.Int("enabled"), 0, 1);
        if (!why.empty()) return why;
        try {
            if (!DecodeIpConfig(o.rec.Text("ip")).IsValid())
                return "IP settings of host interface " + o.id +
                       " are not valid: a static IPv4 address needs a netmask, and a broadcast address must "
                       "lie in its network";
        } catch (HostCtlException const &e) {
            return "IP settings of host interface " + o.id + " are refused: " + e.GetMessage();
        }
        return std::string();
    };

    Store::AreaSpec area;
    area.name = "net";
    // Every owned kind is listed after the kind that owns it. Seeding runs Seed, and
    // refreshSnapshots calls RefreshAllSnapshots.
    area.kinds = {pnic, netstack, config, vswitch, uplink, portGroup, iface, mac, vlanStats, uidOld, ifSettings};
    area.seed = Seed;
    area.refreshSnapshots = [] { Network::RefreshAllSnapshots(); };
    return area;
}

// Registers the area when this file's namespace-scope objects are initialized, before main runs.
Store::AreaRegistration registration(NetArea());

}  // namespace
}  // namespace NetModel
}  // namespace QorCtl
