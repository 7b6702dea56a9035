// The root of the network area: the switch registry, the host's port groups
// and network stack instances, the host-interface base and the generator of
// MAC addresses for host interfaces.
//
// Objects returned by the root belong to the library and stay valid for the
// life of the process; every root, the host's own or one a script built,
// reaches the same ones.
#ifndef HOSTCTL_NETWORK_INFO_H
#define HOSTCTL_NETWORK_INFO_H

#include <map>
#include <string>
#include <vector>

#include "annotate.h"
#include "lib/object.h"
#include "network/address.h"
#include "network/connection.h"
#include "network/pnic.h"
#include "network/policy.h"
#include "network/routing.h"
#include "types.h"

namespace HostCtl {
namespace Network {

class ConsoleNicInfo;
class DVFilterFastPath;
class FcoePnic;
class PortGroup;
class TorvaneNicInfo;
class VirtualSwitchInfo;

// A host-side network interface (a host virtual NIC or a console NIC).
// Its MTU is 1280 to 9000 and its MAC address valid; its IP settings must
// be valid as a whole (IpConfig::IsValid). A new interface uses DHCP with
// its DNS servers and is enabled. GetIpConfig is what is in use: the
// configured settings, without IPv6 while the host has IPv6 off. The
// persist flags are accepted as callers pass them: the host keeps every
// change. An interface attaches only to a standard port group with a free
// port on its switch.
class NetworkInterface : public virtual HostCtl::Lib::HostCtlObject {
public:
    // Values of GetType().
    enum { INTERFACE_TYPE_VSWIF = 0, INTERFACE_TYPE_QORNIC = 1 };

    virtual std::string GetInterfaceName() = 0;
    QC_NOTHROW virtual int GetType() = 0;
    virtual uint32 GetMtu() = 0;
    virtual void SetMtu(uint32 mtu) = 0;
    virtual HostCtl::Network::MacAddress GetMacAddress() = 0;
    virtual void SetMacAddress(HostCtl::Network::MacAddress address) = 0;
    virtual HostCtl::Network::IpConfig GetIpConfig() = 0;
    virtual HostCtl::Network::IpConfig GetConfiguredIpConfig() = 0;
    virtual void SetIpConfig(HostCtl::Network::IpConfig config) = 0;
    virtual void SetIpv4Config(HostCtl::Network::IpConfig config) = 0;
    virtual void AddIpv6Address(HostCtl::Network::Ipv6Network address, bool persist = true) = 0;
    virtual void RemoveIpv6Address(HostCtl::Network::Ipv6Network address, bool persist = true) = 0;
    virtual void SetIpv6AutoConf(bool enable) = 0;
    virtual void SetDHCPv6(bool enable) = 0;
    virtual HostCtl::Network::PortGroup *GetPortGroup() = 0;
    virtual std::string GetPortGroupName() = 0;
    virtual HostCtl::Network::ConnectionPoint *GetConnectionPoint() = 0;
    virtual void SetPortGroup(std::string name) = 0;
    virtual void SetConnectionPoint(HostCtl::Network::ConnectionPoint *point, bool force = false) = 0;
    virtual void Enable() = 0;
    virtual void Disable() = 0;
    virtual bool IsEnabled() = 0;
    virtual void Destroy() = 0;
};

class NetworkInfo : public virtual HostCtl::Lib::HostCtlObject {
public:
    // The registries of the host's NICs and the settings of a network stack
    // instance (a key the host does not have throws).
    virtual HostCtl::Network::ConsoleNicInfo *GetConsoleNicInfo() = 0;
    virtual HostCtl::Network::RoutingInfo *GetRoutingInfo(std::string const &key = "defaultTcpipStack") = 0;
    virtual HostCtl::Network::DnsConfig *GetDnsConfig(std::string const &key = "defaultTcpipStack") = 0;
    virtual HostCtl::Network::IpSecConfig *GetIpSecConfig() = 0;
    virtual HostCtl::Network::VirtualSwitchInfo *GetVirtualSwitchInfo() = 0;
    virtual HostCtl::Network::TorvaneNicInfo *GetTorvaneNicInfo() = 0;
    // The physical NICs, by name; those that can carry FCoE (the 10 Gbit/s
    // ones); the fast paths of traffic filters (none on this host).
    virtual std::vector<HostCtl::Network::Pnic *> GetPnics() = 0;
    virtual std::vector<HostCtl::Network::FcoePnic *> GetFcoeCapablePnics() = 0;
    QC_OWNED virtual std::vector<HostCtl::Network::DVFilterFastPath *> *GetDVFilterFastPaths() = 0;
    // What the host's NICs can do: the host's default NIC capabilities.
    virtual HostCtl::Network::NicCapabilities GetSystemCapabilities() = 0;
    // Sends a wake-on-LAN packet for mac (with the SecureOn password
    // secureOn when that is a valid address) to ip and port through the
    // stack instance key; refused when the stack has no host interface on a
    // switch with an uplink whose link is up.
    virtual void SendWakeOnLAN(HostCtl::Network::Ipv4Address ip, uint16 port, HostCtl::Network::MacAddress mac,
                               HostCtl::Network::MacAddress secureOn = HostCtl::Network::MacAddress(),
                               std::string const &key = "defaultTcpipStack") = 0;
    // The host interface that manages the host (null when it has none) and
    // a new choice of it (an interface of this host).
    QC_NOTHROW virtual HostCtl::Network::NetworkInterface *GetManagementInterface() = 0;
    virtual void SetManagementInterface(HostCtl::Network::NetworkInterface *iface) = 0;
    // The most standard switches the host can have, and the most it is
    // configured for (at most the former; no fewer than the switches it
    // has).
    virtual uint32 GetMaxVirtualSwitches() = 0;
    virtual uint32 GetConfiguredMaxVirtualSwitches() = 0;
    virtual void SetConfiguredMaxVirtualSwitches(uint32 count) = 0;
    // Every port group of the host, switch by switch.
    virtual std::vector<std::string> GetAllPortGroupNames() = 0;
    // IPv6 router advertisements accepted by the network stack instance key
    // (throws for an unknown key).
    virtual bool IsQorIpv6GlobalRouterAdvEnabled(std::string const &key = "defaultTcpipStack") = 0;
    virtual void SetQorIpv6GlobalRouterAdvEnabled(bool enable, std::string const &key = "defaultTcpipStack") = 0;
    // The current connections of the stack instance key, replacing what
    // connections held.
    virtual void GetCurrentIpTorvaneConnections(std::vector<HostCtl::Network::TcpIpConnection> &connections,
                                                std::string const &key = "defaultTcpipStack") = 0;
    virtual void GetCurrentTcpTorvaneConnections(std::vector<HostCtl::Network::TcpIpConnection> &connections,
                                                 std::string const &key = "defaultTcpipStack") = 0;
    virtual void GetCurrentUdpTorvaneConnections(std::vector<HostCtl::Network::TcpIpConnection> &connections,
                                                 std::string const &key = "defaultTcpipStack") = 0;
    // SR-IOV: every SR-IOV NIC with its virtual functions by number, the
    // SR-IOV NICs, and a NIC's virtual functions and their counters (a NIC
    // that is not an SR-IOV NIC of the host throws).
    QC_OWNED virtual std::map<std::string, std::map<uint32, std::string> > *GetAllSriovInfo() = 0;
    virtual std::vector<HostCtl::Network::Pnic *> GetSriovNics() = 0;
    QC_OWNED virtual std::vector<HostCtl::Network::SriovNicVFInfo *> *GetSriovNicVFInfo(std::string const &pnic) = 0;
    virtual void GetSriovNicVFStats(HostCtl::Network::SriovNicVFStats *stats, std::string const &pnic, int vf) = 0;
    // Network stack instances: an instance already on the host is not
    // added again (false); the host's predefined instances cannot be
    // removed, and an unknown key removes nothing (false).
    virtual bool AddNetstackInstance(HostCtl::Network::NetstackInstance *instance, bool persist = false) = 0;
    virtual bool RemoveNetstackInstance(std::string const &key, bool force = false) = 0;
    QC_OWNED virtual std::vector<HostCtl::Network::NetstackInstance *> *ListNetstackInstances() = 0;
    // The instance of that key (throws if none; Lookup... gives null).
    virtual HostCtl::Network::NetstackInstance *GetNetstackInstanceByKey(std::string const &key) = 0;
    virtual HostCtl::Network::NetstackInstance *LookupNetstackInstanceByKey(std::string const &key) = 0;
    virtual HostCtl::Network::NetstackInstance *GetDefaultNetstackInstance() = 0;
    // IPv6 of the console and of the host's own stack, kept in the host's
    // configuration (Is... and Get... read the same setting).
    virtual bool IsCosIpv6Enabled() = 0;
    virtual void SetCosIpv6Enabled(bool enable) = 0;
    virtual bool IsQorIpv6Enabled() = 0;
    virtual void SetQorIpv6Enabled(bool enable) = 0;
    virtual bool GetQorIpv6Enabled() = 0;
    // Chooses the management interface again when the current one is gone
    // or has no uplink with link; true when the choice changed.
    virtual bool UpdateManagementInterface() = 0;
    // 1 (running) for a network stack instance of the host; throws for an
    // unknown key.
    virtual uint32 GetNetstackInstanceState(std::string const &key) = 0;
    // The keys of the network stack instances the host always has.
    virtual std::vector<std::string> GetNetstackInstancePreDefinedKeys() = 0;
    // What a new network stack instance starts with.
    virtual uint32 GetNetstackInstanceMaxConnectionsDefault() = 0;
    virtual bool GetNetstackInstanceIpv6EnabledDefault() = 0;
    virtual std::string GetNetstackInstanceCongestionAlgoDefault() = 0;
};

}  // namespace Network
}  // namespace HostCtl

namespace QorCtl {
namespace Network {

class PortGroupImpl;

class NetworkInfoImpl : public virtual HostCtl::Network::NetworkInfo, public virtual QorCtl::Lib::QorCtlObject {
public:
    // The characters a network object name may not contain.
    static const std::string NetworkNameBlacklistChar;
    // Where distributed-switch state is cached.
    static const std::string DefaultDVSCacheFile;

    // A root over the host's network (every root sees the same network).
    NetworkInfoImpl();

    HostCtl::Network::ConsoleNicInfo *GetConsoleNicInfo() override;
    HostCtl::Network::RoutingInfo *GetRoutingInfo(std::string const &key = "defaultTcpipStack") override;
    HostCtl::Network::DnsConfig *GetDnsConfig(std::string const &key = "defaultTcpipStack") override;
    HostCtl::Network::IpSecConfig *GetIpSecConfig() override;
    HostCtl::Network::VirtualSwitchInfo *GetVirtualSwitchInfo() override;
    HostCtl::Network::TorvaneNicInfo *GetTorvaneNicInfo() override;
    std::vector<HostCtl::Network::Pnic *> GetPnics() override;
    std::vector<HostCtl::Network::FcoePnic *> GetFcoeCapablePnics() override;
    std::vector<HostCtl::Network::DVFilterFastPath *> *GetDVFilterFastPaths() override;
    QC_BASE_DIFFERS QC_THROWS_TYPE(QC_EXCEPTION) HostCtl::Network::NicCapabilities GetSystemCapabilities() override;
    void SendWakeOnLAN(HostCtl::Network::Ipv4Address ip, uint16 port, HostCtl::Network::MacAddress mac,
                       HostCtl::Network::MacAddress secureOn = HostCtl::Network::MacAddress(),
                       std::string const &key = "defaultTcpipStack") override;
    QC_BASE_DIFFERS HC_THROWS HostCtl::Network::NetworkInterface *GetManagementInterface() override;
    void SetManagementInterface(HostCtl::Network::NetworkInterface *iface) override;
    void GetCurrentIpTorvaneConnections(std::vector<HostCtl::Network::TcpIpConnection> &connections,
                                        std::string const &key = "defaultTcpipStack") override;
    void GetCurrentTcpTorvaneConnections(std::vector<HostCtl::Network::TcpIpConnection> &connections,
                                         std::string const &key = "defaultTcpipStack") override;
    void GetCurrentUdpTorvaneConnections(std::vector<HostCtl::Network::TcpIpConnection> &connections,
                                         std::string const &key = "defaultTcpipStack") override;
    std::map<std::string, std::map<uint32, std::string> > *GetAllSriovInfo() override;
    std::vector<HostCtl::Network::Pnic *> GetSriovNics() override;
    std::vector<HostCtl::Network::SriovNicVFInfo *> *GetSriovNicVFInfo(std::string const &pnic) override;
    void GetSriovNicVFStats(HostCtl::Network::SriovNicVFStats *stats, std::string const &pnic, int vf) override;
    bool AddNetstackInstance(HostCtl::Network::NetstackInstance *instance, bool persist = false) override;
    bool RemoveNetstackInstance(std::string const &key, bool force = false) override;
    std::vector<HostCtl::Network::NetstackInstance *> *ListNetstackInstances() override;
    HostCtl::Network::NetstackInstance *GetNetstackInstanceByKey(std::string const &key) override;
    HostCtl::Network::NetstackInstance *LookupNetstackInstanceByKey(std::string const &key) override;
    HostCtl::Network::NetstackInstance *GetDefaultNetstackInstance() override;
    bool UpdateManagementInterface() override;
    uint32 GetMaxVirtualSwitches() override;
    uint32 GetConfiguredMaxVirtualSwitches() override;
    void SetConfiguredMaxVirtualSwitches(uint32 count) override;
    std::vector<std::string> GetAllPortGroupNames() override;
    bool IsQorIpv6GlobalRouterAdvEnabled(std::string const &key = "defaultTcpipStack") override;
    void SetQorIpv6GlobalRouterAdvEnabled(bool enable, std::string const &key = "defaultTcpipStack") override;
    bool IsCosIpv6Enabled() override;
    void SetCosIpv6Enabled(bool enable) override;
    bool IsQorIpv6Enabled() override;
    void SetQorIpv6Enabled(bool enable) override;
    bool GetQorIpv6Enabled() override;
    uint32 GetNetstackInstanceState(std::string const &key) override;
    // A name is valid when it is not empty, has only printable characters
    // and none of NetworkNameBlacklistChar, and is not too long: a switch
    // name (isPortsetName) has at most Portset::MAX_VSNAME_SZ characters
    // and no spaces, any other name at most 64 characters.
    HC_THROWS static bool IsNetworkObjectNameValid(std::string const &name, bool isPortsetName);
    void Refresh() override;
    std::string GetName() const override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
    // Every port group of the host, switch by switch.
    HC_THROWS std::vector<HostCtl::Network::PortGroup *> GetAllPortGroups();

    // The running instance of that key (throws if none).
    HC_THROWS HostCtl::Network::NetstackInstance *GetNetstackInstanceRTByKey(std::string const &key);
    // The interface that should manage the host: the current management
    // interface while it has an uplink with link, else the first host
    // interface (by name) that has one, else the first one; null when the
    // host has no interface.
    HC_THROWS HostCtl::Network::NetworkInterface *SelectManagementInterface();
    // A host interface by name (throws if none).
    HC_THROWS HostCtl::Network::NetworkInterface *GetInterfaceByName(std::string const &name);
    // The ports of every standard switch.
    HC_THROWS std::vector<HostCtl::Network::Port *> GetAllPorts();
    // Drops the NIC objects of NICs that left the host.
    HC_THROWS void RestorePnics();
    // The NIC the host booted from: the one whose address the management
    // interface carries, else the first uplink of its switch.
    HC_THROWS HostCtl::Network::Pnic *GetBootNic();
    HC_THROWS HostCtl::Network::Pnic *GetPnicByName(std::string const &name);
    HC_THROWS HostCtl::Network::Pnic *GetSriovNicByName(std::string const &name);
    HC_THROWS HostCtl::Network::Pnic *FindPnicByMAC(HostCtl::Network::MacAddress address);
    // A host without host interfaces gets a management network: switch
    // vSwitch0 (added if missing) with the first NIC with link as uplink,
    // port group "Management Network" and interface qk0 on it, which then
    // manages the host. A host with an interface is left as it is.
    HC_THROWS void AutoConfigNetwork();
    // Removes every host interface, port group, uplink and standard switch.
    HC_THROWS void ClearNetworkConfig();
    // The network core dump target: the host interface, the server's
    // address and UDP port (1 to 65535). Setting checks the interface and
    // address; enabling needs a target.
    HC_THROWS void GetNetDumperParams(std::string &iface, HostCtl::Network::Ipv4Address &server, int &port);
    HC_THROWS void GetNetDumpServerIp(HostCtl::Network::Ipv4Address &server);
    HC_THROWS void SetNetDumperParams(std::string &iface, HostCtl::Network::Ipv4Address &server, int port);
    HC_THROWS void SetNetDumperEnabled(bool enable);
    HC_THROWS bool GetNetDumperEnabled();
    // Checks a target without setting it; result says what was found.
    HC_THROWS void RunNetDumperCheck(std::string const &iface, HostCtl::Network::Ipv4Address const &server, int port,
                                     std::string &result);
    // The dump target is enabled and still usable; RestoreNetDumper
    // disables one that is not.
    HC_THROWS bool IsNetDumperRestorable();
    HC_THROWS void RestoreNetDumper();
    // Drops the FCoE NIC objects of NICs that left the host or lost the
    // ability.
    HC_THROWS void RestoreFcoePnics();
    // Checks every stack instance of the host and drops the objects of
    // instances it no longer has.
    HC_THROWS void RestoreNetstackInstances();

    // The switch registry.
    std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override;
    // The host's configuration from its file (as every object's LoadConfig).
    void LoadConfig() override;

    QC_HIDDEN HC_THROWS std::vector<std::string> GetNetstackInstancePreDefinedKeys() override;
    QC_HIDDEN HC_THROWS uint32 GetNetstackInstanceMaxConnectionsDefault() override;
    QC_HIDDEN HC_THROWS bool GetNetstackInstanceIpv6EnabledDefault() override;
    QC_HIDDEN HC_THROWS std::string GetNetstackInstanceCongestionAlgoDefault() override;
};

// Makes MAC addresses for host interfaces. An address handed out is unique
// on the host (no NIC, interface or earlier address has it) and the same
// name asked for again gets the same address back; every address is a
// unicast address in the host's locally administered range 02:51:56:...
class MacAddressGenerator {
public:
    virtual ~MacAddressGenerator();
    // The library's generator.
    QC_BORROWED static QorCtl::Network::MacAddressGenerator *GetSingleton();
    // Addresses for the host virtual NIC, the console interface and the
    // backup address of the interface name (not empty).
    HC_THROWS HostCtl::Network::MacAddress GenerateQorNicMacAddr(std::string const &name);
    HC_THROWS HostCtl::Network::MacAddress GenerateVswifMacAddr(std::string const &name);
    HC_THROWS HostCtl::Network::MacAddress GenerateBackupMacAddr(std::string const &name);
    // The pseudo address of the physical NIC with address pnic (a valid
    // address).
    HC_THROWS HostCtl::Network::MacAddress GeneratePnicPseudoMac(HostCtl::Network::MacAddress &pnic);

private:
    MacAddressGenerator() = default;
};

}  // namespace Network
}  // namespace QorCtl

#endif
