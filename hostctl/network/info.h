// The root of the network area: the switch registry, the host's port groups
// and network stack instances, the host-interface base and the generator of
// MAC addresses for host interfaces.
//
// Objects returned by the root belong to the library and stay valid for the
// life of the process; every root, the host's own or one a script built,
// reaches the same ones.
#ifndef HOSTCTL_NETWORK_INFO_H
#define HOSTCTL_NETWORK_INFO_H

#include <string>
#include <vector>

#include "annotate.h"
#include "lib/object.h"
#include "network/address.h"
#include "network/connection.h"
#include "types.h"

namespace HostCtl {
namespace Network {

class PortGroup;
class VirtualSwitchInfo;

// A host-side network interface (a host virtual NIC or a console NIC).
class NetworkInterface : public virtual HostCtl::Lib::HostCtlObject {
public:
    // Values of GetType().
    enum { INTERFACE_TYPE_VSWIF = 0, INTERFACE_TYPE_QORNIC = 1 };

    virtual std::string GetInterfaceName() = 0;
    virtual int GetType() = 0;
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
    virtual HostCtl::Network::VirtualSwitchInfo *GetVirtualSwitchInfo() = 0;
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
    // IPv6 of the console and of the host's own stack, kept in the host's
    // configuration (Is... and Get... read the same setting).
    virtual bool IsCosIpv6Enabled() = 0;
    virtual void SetCosIpv6Enabled(bool enable) = 0;
    virtual bool IsQorIpv6Enabled() = 0;
    virtual void SetQorIpv6Enabled(bool enable) = 0;
    virtual bool GetQorIpv6Enabled() = 0;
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

    HostCtl::Network::VirtualSwitchInfo *GetVirtualSwitchInfo() override;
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
