// Port groups of standard virtual switches.
//
// A port group is a named connection point on one standard switch, with a
// VLAN id and guest VLAN filters. Names are unique on the host. Every object
// returned here belongs to the library; a handle on a port group removed
// from the host throws HostCtlException ("Port group <name> no longer
// exists"). Every refused change throws HostCtlException and changes
// nothing.
#ifndef HOSTCTL_NETWORK_PORTGROUP_H
#define HOSTCTL_NETWORK_PORTGROUP_H

#include <string>
#include <vector>

#include "annotate.h"
#include "lib/object.h"
#include "network/connection.h"
#include "network/policy.h"
#include "network/range.h"
#include "types.h"

namespace HostCtl {
namespace Network {

class VirtualSwitch;

class PortGroup : public virtual HostCtl::Network::ConnectionPoint {
public:
    // The VLAN ids a port group may carry (0: no VLAN; 4095: every VLAN,
    // the guest tags its own frames).
    static const uint16 MIN_VLAN_ID;
    static const uint16 MAX_VLAN_ID;

    HC_THROWS virtual int GetVlanId() = 0;
    // Between MIN_VLAN_ID and MAX_VLAN_ID.
    HC_THROWS virtual void SetVlanId(uint16 vlanId) = 0;
    // The four configured policies at once.
    HC_THROWS virtual void GetConfiguredNetPolicy(HostCtl::Network::NicTeamingPolicy &teaming,
                                                  HostCtl::Network::PortSecurityPolicy &security,
                                                  HostCtl::Network::ShapingPolicy &shaping,
                                                  HostCtl::Network::NicCapabilities &capabilities) = 0;
    // Policies as on the switch (VirtualSwitch): Get... is the effective
    // policy, what is configured here, else on the switch, else the host's
    // default.
    HC_THROWS virtual HostCtl::Network::PortSecurityPolicy GetSecurityPolicy() = 0;
    HC_THROWS virtual HostCtl::Network::PortSecurityPolicy GetConfiguredSecurityPolicy() = 0;
    HC_THROWS virtual void SetSecurityPolicy(HostCtl::Network::PortSecurityPolicy policy) = 0;
    HC_THROWS virtual HostCtl::Network::NicCapabilities GetNicCapabilities() = 0;
    HC_THROWS virtual HostCtl::Network::NicCapabilities GetConfiguredNicCapabilities() = 0;
    HC_THROWS virtual void SetNicCapabilities(HostCtl::Network::NicCapabilities capabilities) = 0;
    HC_THROWS virtual HostCtl::Network::NicTeamingPolicy GetTeamingPolicy() = 0;
    HC_THROWS virtual HostCtl::Network::NicTeamingPolicy GetConfiguredTeamingPolicy() = 0;
    HC_THROWS virtual void SetTeamingPolicy(HostCtl::Network::NicTeamingPolicy policy) = 0;
    HC_THROWS virtual HostCtl::Network::ShapingPolicy GetShapingPolicy() = 0;
    HC_THROWS virtual HostCtl::Network::ShapingPolicy GetConfiguredShapingPolicy() = 0;
    HC_THROWS virtual void SetShapingPolicy(HostCtl::Network::ShapingPolicy policy) = 0;
    HC_THROWS virtual HostCtl::Network::VirtualSwitch *GetVirtualSwitch() = 0;
    // The VLANs a guest that tags its own frames may use: each range has
    // min <= max, both between 1 and 4094 (at most 64 ranges); an empty
    // list allows every VLAN.
    HC_THROWS virtual void SetGuestVlanFilters(std::vector<HostCtl::Network::PortRange> filters) = 0;
    HC_THROWS virtual std::vector<HostCtl::Network::PortRange> GetGuestVlanFilters() = 0;
};

}  // namespace Network
}  // namespace HostCtl

namespace QorCtl {
namespace Network {

struct NetCell;

class PortGroupImpl : public virtual HostCtl::Network::PortGroup, public virtual QorCtl::Lib::QorCtlObject {
public:
    // A handle on the host's port group name (throws if there is none); with
    // vswitch, a port group that does not exist yet is first added to that
    // switch, as VirtualSwitch::AddPortGroup does, and one that exists must
    // be on it. A handle belongs to whoever built it and sees the same port
    // group as the library's object.
    HC_THROWS PortGroupImpl(std::string name, std::string vswitch);
    HC_THROWS PortGroupImpl(std::string name);
    PortGroupImpl(QorCtl::Network::PortGroupImpl const &other);

    // Adds port group name to the switch named vswitch, as
    // VirtualSwitch::AddPortGroup does.
    QC_BORROWED HC_THROWS static QorCtl::Network::PortGroupImpl *CreatePortGroup(std::string name, std::string vswitch);
    // The same with its four configured policies, all in one change.
    QC_BORROWED HC_THROWS static QorCtl::Network::PortGroupImpl *CreatePortGroupEx(
        std::string const &name, std::string const &vswitch, HostCtl::Network::NicTeamingPolicy const &teaming,
        HostCtl::Network::PortSecurityPolicy const &security, HostCtl::Network::ShapingPolicy const &shaping,
        HostCtl::Network::NicCapabilities const &capabilities);

    HC_THROWS int GetVlanId() override;
    HC_THROWS void SetVlanId(uint16 vlanId) override;
    HC_THROWS void GetConfiguredNetPolicy(HostCtl::Network::NicTeamingPolicy &teaming,
                                          HostCtl::Network::PortSecurityPolicy &security,
                                          HostCtl::Network::ShapingPolicy &shaping,
                                          HostCtl::Network::NicCapabilities &capabilities) override;
    HC_THROWS HostCtl::Network::PortSecurityPolicy GetSecurityPolicy() override;
    HC_THROWS HostCtl::Network::PortSecurityPolicy GetConfiguredSecurityPolicy() override;
    HC_THROWS void SetSecurityPolicy(HostCtl::Network::PortSecurityPolicy policy) override;
    HC_THROWS HostCtl::Network::NicCapabilities GetNicCapabilities() override;
    HC_THROWS HostCtl::Network::NicCapabilities GetConfiguredNicCapabilities() override;
    HC_THROWS void SetNicCapabilities(HostCtl::Network::NicCapabilities capabilities) override;
    HC_THROWS HostCtl::Network::NicTeamingPolicy GetTeamingPolicy() override;
    HC_THROWS HostCtl::Network::NicTeamingPolicy GetConfiguredTeamingPolicy() override;
    HC_THROWS void SetTeamingPolicy(HostCtl::Network::NicTeamingPolicy policy) override;
    HC_THROWS HostCtl::Network::ShapingPolicy GetShapingPolicy() override;
    HC_THROWS HostCtl::Network::ShapingPolicy GetConfiguredShapingPolicy() override;
    HC_THROWS void SetShapingPolicy(HostCtl::Network::ShapingPolicy policy) override;
    HC_THROWS HostCtl::Network::VirtualSwitch *GetVirtualSwitch() override;
    HC_THROWS void SetGuestVlanFilters(std::vector<HostCtl::Network::PortRange> filters) override;
    HC_THROWS std::vector<HostCtl::Network::PortRange> GetGuestVlanFilters() override;
    // Removes the port group from its switch (as RemovePortGroup does).
    HC_THROWS void Destroy();
    std::string GetPortGroupName() override;
    std::string GetName() const override;
    HC_THROWS void SetName(std::string const &name) override;
    // The port group was found removed from the host.
    HC_THROWS bool IsZombie();
    HC_THROWS HostCtl::Network::Portset *GetPortset() override;
    HC_THROWS std::string GetPortsetName() override;
    // The fence id of an isolated network, 0 for none (0 to 65535).
    HC_THROWS int GetFenceId();
    HC_THROWS void SetFenceId(int fenceId);
    HC_THROWS void Refresh() override;
    // The host's configuration from its file (as every object's LoadConfig).
    HC_THROWS void LoadConfig() override;
    HC_THROWS void Print(QorCtl::Util::ObjectPrinter *printer) override;
    // A port group of that name exists on the host.
    HC_THROWS static bool IsValidPortGroup(std::string name);
    HC_THROWS bool IsValid() override;
    // Every port group of the host, switch by switch.
    HC_THROWS static std::vector<std::string> GetAllPortGroupNames();
    // The host interfaces attached.
    HC_THROWS uint32 GetActiveClients();
    int GetType() override;

    QC_HIDDEN HC_THROWS bool IsInUse() override;
    QC_HIDDEN HC_THROWS bool IsInUse(std::vector<std::string> &users) override;

    // The library's object for a port group of the host (throws if none).
    QC_HIDDEN static PortGroupImpl *Lookup(std::string const &name);

protected:
    explicit PortGroupImpl(NetCell *cell);
    std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override;

private:
    NetCell *cell_;
};

}  // namespace Network
}  // namespace QorCtl

#endif
