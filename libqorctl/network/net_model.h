// The network area of the simulated host, kept in the host's object store
// (host/store.h). Kinds, referenced kinds first:
//
//   net.pnic       physical NICs (id: "qmnic0"); made by the seed only
//   net.netstack   network stack instances (id: "defaultTcpipStack")
//   net.config     host-wide settings, one object "network"
//   net.switch     standard switches (id: the name)
//   net.uplink     a physical NIC serving a switch (id: the NIC's name, so a
//                  NIC is the uplink of at most one switch)
//   net.portgroup  port groups (id: the name, unique on the host)
//   net.interface  host interfaces attached to port groups (id: "qk0")
//   net.mac        addresses handed out by the MAC address generator
//   net.vlanstats  uplinks whose per-VLAN counters are on (id: the NIC)
//   net.uidold     the name a port group had before its last rename (id:
//                  the port group)
//   net.ifsettings IP settings and enablement of a host interface whose
//                  settings differ from a new interface's (id: the
//                  interface)
//
// Every rule of an object is its kind's check, so every write is held to it
// whoever makes it (a script, a loaded configuration file).
#ifndef LIBQORCTL_NETWORK_NET_MODEL_H
#define LIBQORCTL_NETWORK_NET_MODEL_H

#include <string>
#include <vector>

#include "../host/store.h"
#include "network/address.h"
#include "network/policy.h"
#include "network/range.h"
#include "types.h"

namespace QorCtl {
namespace NetModel {

extern char const kPnic[], kNetstack[], kConfig[], kSwitch[], kUplink[], kPortGroup[], kInterface[], kMac[],
    kVlanStats[], kUidOld[], kIfSettings[];
extern char const kConfigId[];  // "network"

// Limits of the simulated host.
constexpr uint32 kMaxSwitches = 127;
constexpr uint32 kMaxPortsSystemWide = 4096;
constexpr uint32 kMinMtu = 1280, kMaxMtu = 9000;
constexpr uint32 kMinBeaconInterval = 1, kMaxBeaconInterval = 60;
constexpr uint32 kMinBeaconThreshold = 1, kMaxBeaconThreshold = 10;
constexpr unsigned kOverlays = 4;
constexpr size_t kMaxNameLength = 64;
constexpr size_t kMaxVlanFilters = 64;
constexpr int kMaxFenceId = 65535;

// "" when name is acceptable for a switch (isPortset) or another network
// object, else why not; what ("Virtual switch name") starts the sentence.
std::string CheckName(std::string const &what, std::string const &name, bool isPortset);
// "" when the guest VLAN filters are acceptable, else why not.
std::string CheckFilters(std::vector<HostCtl::Network::PortRange> const &filters);
// Guest VLAN filters in their stored form, "1-10,20-20".
std::string EncodeFilters(std::vector<HostCtl::Network::PortRange> const &filters);
std::vector<HostCtl::Network::PortRange> DecodeFilters(std::string const &text);
// An interface's IP settings in their stored form and back; decoding
// damaged text throws HostCtlException. A new interface uses DHCP (with its
// DNS servers) and nothing else.
std::string EncodeIpConfig(HostCtl::Network::IpConfig config);
HostCtl::Network::IpConfig DecodeIpConfig(std::string const &text);
HostCtl::Network::IpConfig NewInterfaceIpConfig();
// Removes a host interface with what refers to it.
void RemoveInterfaceObject(Store::Txn &txn, std::string const &iface);
// The overlay names in their stored form (kOverlays lines).
std::vector<std::string> DecodeOverlays(std::string const &text);
std::string EncodeOverlays(std::vector<std::string> const &names);

// A configured policy in its stored form ("" when nothing is set) and back;
// for NicTeamingPolicy, PortSecurityPolicy, ShapingPolicy and
// NicCapabilities. Decoding damaged text throws HostCtlException.
template <class P>
std::string EncodePolicy(P policy);
template <class P>
P DecodePolicy(std::string const &text);

// Reads within a transaction.
std::vector<std::string> UplinksOf(Store::Txn &txn, std::string const &vswitch);
// The host interfaces attached to a port group, and to any port group of a
// switch.
std::vector<std::string> UsersOfPortGroup(Store::Txn &txn, std::string const &portGroup);
std::vector<std::string> UsersOfSwitch(Store::Txn &txn, std::string const &vswitch);
uint32 ConfiguredMaxSwitches(Store::Txn &txn);
// The physical NICs serving the switch of a host interface whose link is
// up, in uplink order.
std::vector<std::string> LiveUplinksOfInterface(Store::Txn &txn, std::string const &iface);
// Removes an uplink with what refers to it.
void RemoveUplinkObject(Store::Txn &txn, std::string const &pnic);
// Removes a port group with what refers to it (not its interfaces).
void RemovePortGroupObject(Store::Txn &txn, std::string const &portGroup);

// A new switch's record with the host's defaults.
Store::Record NewSwitch(uint32 ports);
Store::Record NewPortGroup(std::string const &vswitch);

// Refusals: HostCtlException with a message to act on.
[[noreturn]] void Refuse(std::string const &message, std::string const &id);
[[noreturn]] void NoSwitch(std::string const &name);
[[noreturn]] void NoPortGroup(std::string const &name);

}  // namespace NetModel
}  // namespace QorCtl

#endif
