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

    virtual int GetVlanId() = 0;
    // Between MIN_VLAN_ID and MAX_VLAN_ID.
    virtual void SetVlanId(uint16 vlanId) = 0;
    // The four configured policies at once.
    virtual void GetConfiguredNetPolicy(HostCtl::Network::NicTeamingPolicy &teaming,
                                        HostCtl::Network::PortSecurityPolicy &security,
                                        HostCtl::Network::ShapingPolicy &shaping,
                                        HostCtl::Network::NicCapabilities &capabilities) = 0;
    // Policies as on the switch (VirtualSwitch): Get... is the effective
    // policy, what is configured here, else on the switch, else the host's
    // default.
    virtual HostCtl::Network::PortSecurityPolicy GetSecurityPolicy() = 0;
    virtual HostCtl::Network::PortSecurityPolicy GetConfiguredSecurityPolicy() = 0;
    virtual void SetSecurityPolicy(HostCtl::Network::PortSecurityPolicy policy) = 0;
    virtual HostCtl::Network::NicCapabilities GetNicCapabilities() = 0;
    virtual HostCtl::Network::NicCapabilities GetConfiguredNicCapabilities() = 0;
    virtual void SetNicCapabilities(HostCtl::Network::NicCapabilities capabilities) = 0;
    virtual HostCtl::Network::NicTeamingPolicy GetTeamingPolicy() = 0;
    virtual HostCtl::Network::NicTeamingPolicy GetConfiguredTeamingPolicy() = 0;
    virtual void SetTeamingPolicy(HostCtl::Network::NicTeamingPolicy policy) = 0;
    virtual HostCtl::Network::ShapingPolicy GetShapingPolicy() = 0;
    virtual HostCtl::Network::ShapingPolicy GetConfiguredShapingPolicy() = 0;
    virtual void SetShapingPolicy(HostCtl::Network::ShapingPolicy policy) = 0;
    virtual HostCtl::Network::VirtualSwitch *GetVirtualSwitch() = 0;
    // The VLANs a guest that tags its own frames may use: each range has
    // min <= max, both between 1 and 4094 (at most 64 ranges); an empty
    // list allows every VLAN.
    virtual void SetGuestVlanFilters(std::vector<HostCtl::Network::PortRange> filters) = 0;
    virtual std::vector<HostCtl::Network::PortRange> GetGuestVlanFilters() = 0;
    // The name the port group had before it was last renamed ("" when it
    // never was); found, when given, tells whether there is one.
    // RemoveUidold forgets it.
    virtual std::string GetUidold(bool *found = nullptr) = 0;
    virtual void RemoveUidold() = 0;
};

}  // namespace Network
}  // namespace HostCtl

namespace QorCtl {
namespace Network {

struct NetCell;

class QC_NO_RELATION("HostCtl::Network::PortGroup") QC_NO_RELATION("QorCtl::Lib::QorCtlObject")
    QC_RELATION("HostCtl::Network::ConnectionPoint") PortGroupImpl : public virtual HostCtl::Network::PortGroup,
                                                                     public virtual QorCtl::Lib::QorCtlObject {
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

    int GetVlanId() override;
    void SetVlanId(uint16 vlanId) override;
    void GetConfiguredNetPolicy(HostCtl::Network::NicTeamingPolicy &teaming,
                                HostCtl::Network::PortSecurityPolicy &security,
                                HostCtl::Network::ShapingPolicy &shaping,
                                HostCtl::Network::NicCapabilities &capabilities) override;
    HostCtl::Network::PortSecurityPolicy GetSecurityPolicy() override;
    HostCtl::Network::PortSecurityPolicy GetConfiguredSecurityPolicy() override;
    void SetSecurityPolicy(HostCtl::Network::PortSecurityPolicy policy) override;
    HostCtl::Network::NicCapabilities GetNicCapabilities() override;
    HostCtl::Network::NicCapabilities GetConfiguredNicCapabilities() override;
    void SetNicCapabilities(HostCtl::Network::NicCapabilities capabilities) override;
    HostCtl::Network::NicTeamingPolicy GetTeamingPolicy() override;
    HostCtl::Network::NicTeamingPolicy GetConfiguredTeamingPolicy() override;
    void SetTeamingPolicy(HostCtl::Network::NicTeamingPolicy policy) override;
    HostCtl::Network::ShapingPolicy GetShapingPolicy() override;
    HostCtl::Network::ShapingPolicy GetConfiguredShapingPolicy() override;
    void SetShapingPolicy(HostCtl::Network::ShapingPolicy policy) override;
    HostCtl::Network::VirtualSwitch *GetVirtualSwitch() override;
    void SetGuestVlanFilters(std::vector<HostCtl::Network::PortRange> filters) override;
    std::vector<HostCtl::Network::PortRange> GetGuestVlanFilters() override;
    std::string GetUidold(bool *found = nullptr) override;
    void RemoveUidold() override;
    // Removes the port group from its switch (as RemovePortGroup does).
    HC_THROWS void Destroy();
    std::string GetPortGroupName() override;
    std::string GetName() const override;
    void SetName(std::string const &name) override;
    // The port group was found removed from the host.
    HC_THROWS bool IsZombie();
    // Takes into the configured policy every attribute it leaves unset
    // from policy (what the port group would otherwise inherit), so later
    // changes of the switch no longer reach those attributes.
    HC_THROWS void SetDerivedSecurityPolicy(HostCtl::Network::PortSecurityPolicy policy);
    HC_THROWS void SetDerivedNicCapabilities(HostCtl::Network::NicCapabilities capabilities);
    HC_THROWS void SetDerivedTeamingPolicy(HostCtl::Network::NicTeamingPolicy policy);
    HC_THROWS void SetDerivedShapingPolicy(HostCtl::Network::ShapingPolicy policy);
    HostCtl::Network::Portset *GetPortset() override;
    std::string GetPortsetName() override;
    // The fence id of an isolated network, 0 for none (0 to 65535).
    HC_THROWS int GetFenceId();
    HC_THROWS void SetFenceId(int fenceId);
    void Refresh() override;
    // The host's configuration from its file (as every object's LoadConfig).
    // None: a port group has no objects below it.
    QC_RESULT_NAME("std::vector<HostCtlObject *>") std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override;
    void LoadConfig() override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
    // A port group of that name exists on the host.
    HC_THROWS static bool IsValidPortGroup(std::string name);
    bool IsValid() override;
    // Every port group of the host, switch by switch.
    HC_THROWS static std::vector<std::string> GetAllPortGroupNames();
    // The host interfaces attached.
    HC_THROWS uint32 GetActiveClients();
    int GetType() override;

    QC_HIDDEN HC_THROWS std::vector<HostCtl::Network::Port *> GetPorts() override;
    QC_HIDDEN HostCtl::Network::DVPortParam GetDVPortParam() override;
    QC_HIDDEN HostCtl::Network::OpaqueNetworkParam GetOpaqueNetworkParam() override;
    QC_HIDDEN HC_THROWS bool IsInUse() override;
    QC_HIDDEN HC_THROWS bool IsInUse(std::vector<std::string> &users) override;

    // The library's object for a port group of the host (throws if none).
    QC_HIDDEN static PortGroupImpl *Lookup(std::string const &name);

protected:
    explicit PortGroupImpl(NetCell *cell);

private:
    NetCell *cell_;
};

}  // namespace Network
}  // namespace QorCtl

#endif
