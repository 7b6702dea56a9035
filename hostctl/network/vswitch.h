// Standard virtual switches and the switch registry.
//
// Every switch of the host is a portset: a named set of ports with uplinks
// (physical NICs, each the uplink of at most one switch). A standard switch
// adds port groups, beacon probing, its CDP status and MTU. The registry
// (VirtualSwitchInfo, reached from the network root) adds and removes
// switches and finds them by name. Every object returned here belongs to the
// library; a handle on a switch removed from the host throws
// HostCtlException ("Virtual switch <name> no longer exists"). Every refused
// change throws HostCtlException and changes nothing.
#ifndef HOSTCTL_NETWORK_VSWITCH_H
#define HOSTCTL_NETWORK_VSWITCH_H

#include <string>
#include <vector>

#include "annotate.h"
#include "lib/object.h"
#include "network/discovery.h"
#include "network/dvvalues.h"
#include "network/policy.h"
#include "network/port.h"
#include "types.h"

namespace HostCtl {
namespace Network {

class DVSwitch;
class PortGroup;
class VirtualSwitch;

// Kinds of portset.
enum { PORTSET_TYPE_ETHERSWITCH = 0, PORTSET_TYPE_HUB = 1, PORTSET_TYPE_LOOPBACKDEV = 2, PORTSET_TYPE_NULLDEV = 3 };

class Portset : public virtual HostCtl::Lib::HostCtlObject {
public:
    // Ports of a switch added without a count.
    static const uint32 DEF_NUM_PORTS;
    // Fewest ports a switch may have.
    static const uint32 MIN_NUM_PORTS;
    // Longest switch name, in characters.
    static const uint32 MAX_VSNAME_SZ;
    // Beacon probing: seconds between probes, probes missed before a link
    // counts as down.
    static const uint32 DEF_BEACON_INTERVAL;
    static const uint32 DEF_BEACON_THRESHOLD;
    static const uint32 DEF_MTU;

    // Removes the switch from the host (as RemoveVirtualSwitch does).
    virtual void Destroy() = 0;
    // Bit 0: the switch has an uplink; bit 1: beacon probing is on.
    virtual uint32 GetFlags() = 0;
    virtual std::string GetName() = 0;
    // "etherswitch", "hub", "loopbackdev" or "nulldev".
    virtual std::string GetType() = 0;
    virtual void SetType(std::string type) = 0;
    virtual uint32 GetNumPorts() = 0;
    // Between MIN_NUM_PORTS and GetMaxNumPortsSystemWide(), and no fewer
    // than the ports in use.
    virtual void SetNumPorts(uint32 ports) = 0;
    virtual uint32 GetNumConfiguredPorts() = 0;
    // The most ports one switch may have.
    static uint32 GetMaxNumPortsSystemWide();
    // Ports taken by uplinks and attached interfaces.
    virtual uint32 GetPortsInUse() = 0;
    virtual uint32 GetPortsAvailable() = 0;
    // Ports for clients (all but the uplinks' ones), and those of them used
    // by attached interfaces.
    virtual uint32 GetNumAccessPorts() = 0;
    virtual uint32 GetNumAccessPortsInUse() = 0;
    // The physical NICs serving as uplinks, in the order they were added.
    virtual std::vector<std::string> GetUplinks() = 0;
    virtual std::string GetSwitchClass() = 0;
};

class VirtualSwitchInfo : public virtual HostCtl::Lib::HostCtlObject {
public:
    // Adds a standard switch. The name must be valid for a switch (see
    // NetworkInfoImpl::IsNetworkObjectNameValid) and unused by any switch;
    // the count between Portset::MIN_NUM_PORTS and the system-wide maximum;
    // the host has room for no more than its maximum of switches.
    virtual HostCtl::Network::VirtualSwitch *AddVirtualSwitch(
        std::string const &name, uint32 ports = HostCtl::Network::Portset::DEF_NUM_PORTS) = 0;
    // Refuses a switch that does not exist or whose port groups have host
    // interfaces attached; removes its port groups and frees its uplinks.
    virtual void RemoveVirtualSwitch(std::string const &name) = 0;
    // Adds a distributed switch (name, id, class, uplink port group, ports,
    // MTU, whether it is the host's own): the host takes part in no
    // distributed switching, so the call is refused with the reason.
    virtual HostCtl::Network::DVSwitch *AddDVSwitch(std::string const &name, std::string const &id,
                                                    std::string const &switchClass, std::string const &uplinkPortGroup,
                                                    uint32 ports, uint32 mtu, bool hostOwned) = 0;
    // Every switch of the host (standard, distributed, opaque).
    QC_OWNED virtual std::vector<HostCtl::Network::Portset *> *GetAllSwitches() = 0;
    // Every standard switch, in the order they were added.
    virtual std::vector<HostCtl::Network::VirtualSwitch *> GetVirtualSwitches() = 0;
    // The distributed switches, and those of them an external manager
    // runs, and the switches of external managers.
    virtual std::vector<HostCtl::Network::DVSwitch *> GetDVSwitches() = 0;
    virtual std::vector<HostCtl::Network::DVSwitch *> GetOpaqueDVSwitches() = 0;
    QC_OWNED virtual std::vector<HostCtl::Network::OpaqueSwitch *> *GetOpaqueSwitches() = 0;
    virtual HostCtl::Network::VirtualSwitch *GetVirtualSwitchByName(std::string const &name) = 0;
    // Throws unless a distributed switch of that name exists.
    virtual HostCtl::Network::DVSwitch *GetDVSwitchByName(std::string const &name) = 0;
    // A switch of any kind of that name exists.
    virtual bool SwitchExists(std::string const &name) = 0;
    virtual bool IsDVSwitch(std::string const &name) = 0;
    // A standard (not distributed) switch of that name exists.
    virtual bool IsLegacySwitch(std::string const &name) = 0;
    virtual std::vector<std::string> GetSupportedPortsetClasses() = 0;
    // The distributed-switch cache: Save writes the host's distributed
    // switches to the file (replacing it), Load reads such a file back and
    // refuses one that is not a cache or names switches the host lacks.
    virtual void LoadDVSCache(std::string const &path) = 0;
    virtual void SaveDVSCache(std::string const &path) = 0;
    // Forgets the state of distributed switches the host no longer has.
    QC_NOTHROW virtual void RemoveStaleDVSState() = 0;
    // The state of a distributed port (switch id, port id, file): throws
    // unless the host has that distributed switch.
    virtual void LoadDVPort(std::string const &switchId, std::string const &portId, std::string const &path) = 0;
    virtual void SaveDVPort(std::string const &switchId, std::string const &portId, std::string const &path,
                            HostCtl::Network::VDSVersion version) = 0;
};

class VirtualSwitch : public virtual HostCtl::Lib::HostCtlObject {
public:
    // The switch's port groups, in the order they were added.
    virtual std::vector<HostCtl::Network::PortGroup *> GetPortGroups() = 0;
    // Throws unless the port group is on this switch.
    virtual HostCtl::Network::PortGroup *GetPortGroupByName(std::string name) = 0;
    // Port group names are unique on the host.
    virtual HostCtl::Network::PortGroup *AddPortGroup(std::string name) = 0;
    // Refuses a port group with host interfaces attached.
    virtual void RemovePortGroup(std::string name) = 0;
    // Policies: Get... is the effective policy (what is configured here,
    // the rest from the host's defaults), GetConfigured... only what is
    // configured on the switch; Set... replaces the configured policy (an
    // empty policy inherits everything).
    virtual HostCtl::Network::PortSecurityPolicy GetSecurityPolicy() = 0;
    virtual HostCtl::Network::PortSecurityPolicy GetConfiguredSecurityPolicy() = 0;
    virtual void SetSecurityPolicy(HostCtl::Network::PortSecurityPolicy policy) = 0;
    virtual HostCtl::Network::NicCapabilities GetNicCapabilities() = 0;
    virtual HostCtl::Network::NicCapabilities GetConfiguredNicCapabilities() = 0;
    // Capabilities 0 to 21 only.
    virtual void SetNicCapabilities(HostCtl::Network::NicCapabilities capabilities) = 0;
    virtual HostCtl::Network::ShapingPolicy GetShapingPolicy() = 0;
    virtual HostCtl::Network::ShapingPolicy GetConfiguredShapingPolicy() = 0;
    // The policy must be valid (ShapingPolicy::IsValid).
    virtual void SetShapingPolicy(HostCtl::Network::ShapingPolicy policy) = 0;
    virtual HostCtl::Network::NicTeamingPolicy GetTeamingPolicy() = 0;
    virtual HostCtl::Network::NicTeamingPolicy GetConfiguredTeamingPolicy() = 0;
    // A known load-balancing policy; an uplink order naming physical NICs
    // of the host, each once; no negative count of active uplinks.
    virtual void SetTeamingPolicy(HostCtl::Network::NicTeamingPolicy policy) = 0;
    // The physical NIC must exist and not be an uplink of any switch.
    virtual void AddUplink(std::string pnic) = 0;
    // With force set, an uplink is removed even when it is the last one of
    // a switch with interfaces attached.
    virtual void RemoveUplink(std::string pnic, bool force = false) = 0;
    // Seconds, 1 to 60.
    virtual void SetBeaconInterval(uint32 seconds) = 0;
    virtual uint32 GetBeaconInterval() = 0;
    virtual void EnableBeacon(bool enable) = 0;
    virtual bool IsBeaconEnabled() = 0;
    // Probes, 1 to 10.
    virtual void SetBeaconThreshold(uint32 probes) = 0;
    virtual uint32 GetBeaconThreshold() = 0;
    // The uplinks that beacon probing watches: every uplink while probing
    // is on and the switch has two or more, else none.
    virtual std::vector<std::string> NeedBeacon() = 0;
    // One of the PNIC_CDP_STATUS_ values.
    virtual int GetCdpStatus() = 0;
    virtual void SetCdpStatus(HostCtl::Network::CdpStatus status) = 0;
    // Overlay network names by index 0 to 3 ("" where none).
    virtual std::string GetOverlayForIndex(uint8 index) = 0;
    virtual void SetOverlayForIndex(uint8 index, std::string name) = 0;
    virtual uint32 GetMTU() = 0;
    // 1280 to 9000.
    virtual void SetMTU(uint32 mtu) = 0;
    // Puts the uplinks back in the order of the configured teaming
    // policy's uplink order, re-adding its NICs that are free; uplinks the
    // order does not name follow in their order.
    virtual void RestoreUplinks() = 0;
};

}  // namespace Network
}  // namespace HostCtl

namespace QorCtl {
namespace Network {

struct NetCell;
class VirtualSwitchImpl;

// The portset of a switch of the host: its ports at run time, the uplinks'
// VLAN statistics and the switch's distributed-switch identity. The library
// keeps one per switch; it sees the same switch as the switch's objects.
class PortsetImpl : public virtual HostCtl::Network::Portset, public virtual QorCtl::Lib::QorCtlObject {
public:
    void Destroy() override;
    uint32 GetFlags() override;
    std::string GetName() override;
    std::string GetType() override;
    void SetType(std::string type) override;
    uint32 GetNumPorts() override;
    void SetNumPorts(uint32 ports) override;
    uint32 GetNumConfiguredPorts() override;
    uint32 GetPortsInUse() override;
    uint32 GetPortsAvailable() override;
    uint32 GetNumAccessPorts() override;
    uint32 GetNumAccessPortsInUse() override;
    std::vector<std::string> GetUplinks() override;
    std::string GetSwitchClass() override;
    // A standard switch of that name exists on the host.
    HC_THROWS static bool IsValidVirtualSwitch(std::string name);
    // The ports in use: one per uplink, in uplink order, then one per
    // attached host interface, by interface name.
    HC_THROWS std::vector<QorCtl::Network::PortImpl *> GetPortList();
    // The id of the distributed switch ("" for a standard switch).
    HC_THROWS std::string GetDVSUUID();
    // Checks the switch against the host's rules again, as a reboot does.
    HC_THROWS void Restore();
    void Refresh() override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
    // Per-VLAN counters of an uplink whose VLAN statistics are enabled: one
    // record per VLAN id its port groups carry; none while disabled.
    QC_OWNED HC_THROWS std::vector<HostCtl::Network::VlanStats *> *GetUplinkVlanStats(std::string uplink);
    HC_THROWS void SetUplinkVlanStatsEnabled(std::string uplink, bool enable);

    QC_HIDDEN std::string GetName() const override;
    // The library's portset of a switch of the host (throws if none).
    QC_HIDDEN static PortsetImpl *Lookup(std::string const &name);

protected:
    explicit PortsetImpl(NetCell *cell);
    std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override;

private:
    VirtualSwitchImpl *Switch();
    NetCell *cell_;
};

class VirtualSwitchImpl : public virtual HostCtl::Network::Portset,
                          public virtual HostCtl::Network::VirtualSwitch,
                          public virtual QorCtl::Lib::QorCtlObject {
public:
    // A handle on the host's switch name (throws if there is none); with
    // ports, a switch that does not exist yet is first added with that many
    // ports, as VirtualSwitchInfo::AddVirtualSwitch does. A handle belongs to
    // whoever built it and sees the same switch as the library's object.
    HC_THROWS VirtualSwitchImpl(std::string name, uint32 ports);
    HC_THROWS VirtualSwitchImpl(std::string name);
    VirtualSwitchImpl(QorCtl::Network::VirtualSwitchImpl const &other);

    // Adds a standard switch to the host, as VirtualSwitchInfo does, and
    // returns the library's object for it.
    QC_BORROWED HC_THROWS static QorCtl::Network::VirtualSwitchImpl *CreateVirtualSwitch(std::string name,
                                                                                         uint32 ports);

    std::vector<HostCtl::Network::PortGroup *> GetPortGroups() override;
    HostCtl::Network::PortGroup *GetPortGroupByName(std::string name) override;
    HostCtl::Network::PortGroup *AddPortGroup(std::string name) override;
    void RemovePortGroup(std::string name) override;
    HostCtl::Network::PortSecurityPolicy GetSecurityPolicy() override;
    HostCtl::Network::PortSecurityPolicy GetConfiguredSecurityPolicy() override;
    void SetSecurityPolicy(HostCtl::Network::PortSecurityPolicy policy) override;
    HostCtl::Network::NicCapabilities GetNicCapabilities() override;
    HostCtl::Network::NicCapabilities GetConfiguredNicCapabilities() override;
    void SetNicCapabilities(HostCtl::Network::NicCapabilities capabilities) override;
    HostCtl::Network::ShapingPolicy GetShapingPolicy() override;
    HostCtl::Network::ShapingPolicy GetConfiguredShapingPolicy() override;
    void SetShapingPolicy(HostCtl::Network::ShapingPolicy policy) override;
    HostCtl::Network::NicTeamingPolicy GetTeamingPolicy() override;
    HostCtl::Network::NicTeamingPolicy GetConfiguredTeamingPolicy() override;
    void SetTeamingPolicy(HostCtl::Network::NicTeamingPolicy policy) override;
    void AddUplink(std::string pnic) override;
    void RemoveUplink(std::string pnic, bool force = false) override;
    void SetBeaconInterval(uint32 seconds) override;
    uint32 GetBeaconInterval() override;
    void EnableBeacon(bool enable) override;
    bool IsBeaconEnabled() override;
    void SetBeaconThreshold(uint32 probes) override;
    uint32 GetBeaconThreshold() override;
    std::vector<std::string> NeedBeacon() override;
    int GetCdpStatus() override;
    void SetCdpStatus(HostCtl::Network::CdpStatus status) override;
    std::string GetOverlayForIndex(uint8 index) override;
    void SetOverlayForIndex(uint8 index, std::string name) override;
    uint32 GetMTU() override;
    void SetMTU(uint32 mtu) override;
    void Destroy() override;
    void RestoreUplinks() override;
    // Throws when an uplink of the switch carries FCoE traffic, which a
    // change of the switch's uplinks would cut.
    HC_THROWS void FcoeTestBusySwitch();
    // Warns on standard error where beacon probing cannot work as the
    // teaming policy asks on the port group or switch named where: probing
    // asked for while the switch has it off, or fewer than three uplinks in
    // the policy's order (all of the switch's when it names none) with link.
    void CheckBeacon(HostCtl::Network::NicTeamingPolicy policy, std::string where);
    // "down", "listen", "advertise" or "both".
    HC_THROWS std::string GetCdpStatusString();
    // The reverse of GetCdpStatusString; throws for any other text.
    HC_THROWS static int ParseCdpStatus(std::string text);
    // The host's configuration from its file (as every object's LoadConfig).
    // The port groups of the switch.
    QC_RESULT_NAME("std::vector<HostCtlObject *>") std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override;
    void LoadConfig() override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
    void SetNumPorts(uint32 ports) override;

    // Portset and the object roots: reached through their own classes.
    QC_HIDDEN HC_THROWS uint32 GetFlags() override;
    QC_HIDDEN HC_THROWS std::string GetType() override;
    QC_HIDDEN HC_THROWS void SetType(std::string type) override;
    QC_HIDDEN HC_THROWS uint32 GetNumPorts() override;
    QC_HIDDEN HC_THROWS uint32 GetNumConfiguredPorts() override;
    QC_HIDDEN HC_THROWS uint32 GetPortsInUse() override;
    QC_HIDDEN HC_THROWS uint32 GetPortsAvailable() override;
    QC_HIDDEN HC_THROWS uint32 GetNumAccessPorts() override;
    QC_HIDDEN HC_THROWS uint32 GetNumAccessPortsInUse() override;
    QC_HIDDEN HC_THROWS std::vector<std::string> GetUplinks() override;
    QC_HIDDEN HC_THROWS std::string GetSwitchClass() override;
    QC_HIDDEN HC_THROWS void Refresh() override;
    QC_HIDDEN std::string GetName() override;
    QC_HIDDEN std::string GetName() const override;

    // The library's object for a switch of the host (throws if none).
    QC_HIDDEN static VirtualSwitchImpl *Lookup(std::string const &name);

protected:
    explicit VirtualSwitchImpl(NetCell *cell);

private:
    NetCell *cell_;
};

class QC_NO_RELATION("HostCtl::Network::VirtualSwitchInfo")
    QC_NO_RELATION("QorCtl::Lib::QorCtlObject") VirtualSwitchInfoImpl
    : public virtual HostCtl::Network::VirtualSwitchInfo,
      public virtual QorCtl::Lib::QorCtlObject {
public:
    // A registry of the host's switches (every registry sees the same
    // switches).
    VirtualSwitchInfoImpl();

    HostCtl::Network::VirtualSwitch *AddVirtualSwitch(std::string const &name,
                                                      uint32 ports = HostCtl::Network::Portset::DEF_NUM_PORTS) override;
    void RemoveVirtualSwitch(std::string const &name) override;
    std::vector<HostCtl::Network::VirtualSwitch *> GetVirtualSwitches() override;
    HostCtl::Network::VirtualSwitch *GetVirtualSwitchByName(std::string const &name) override;
    bool SwitchExists(std::string const &name) override;
    bool IsLegacySwitch(std::string const &name) override;
    std::vector<std::string> GetSupportedPortsetClasses() override;
    HostCtl::Network::DVSwitch *AddDVSwitch(std::string const &name, std::string const &id,
                                            std::string const &switchClass, std::string const &uplinkPortGroup,
                                            uint32 ports, uint32 mtu, bool hostOwned) override;
    std::vector<HostCtl::Network::Portset *> *GetAllSwitches() override;
    std::vector<HostCtl::Network::DVSwitch *> GetDVSwitches() override;
    std::vector<HostCtl::Network::DVSwitch *> GetOpaqueDVSwitches() override;
    std::vector<HostCtl::Network::OpaqueSwitch *> *GetOpaqueSwitches() override;
    HostCtl::Network::DVSwitch *GetDVSwitchByName(std::string const &name) override;
    bool IsDVSwitch(std::string const &name) override;
    void LoadDVSCache(std::string const &path) override;
    void SaveDVSCache(std::string const &path) override;
    void RemoveStaleDVSState() override;
    void LoadDVPort(std::string const &switchId, std::string const &portId, std::string const &path) override;
    void SaveDVPort(std::string const &switchId, std::string const &portId, std::string const &path,
                    HostCtl::Network::VDSVersion version) override;
    // No opaque switches exist on this host: always false.
    HC_THROWS bool IsOpaqueSwitch(std::string const &name);
    // Brings up the portset of every switch of the host (checking each
    // against the host's rules, as a reboot does).
    HC_THROWS void CreatePPS();
    // Re-reads every switch and port group this process has reached.
    void Refresh() override;
    std::string GetName() const override;
    // Every standard switch.
    std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override;
    // The host's configuration to and from its file (as every object's).
    void SaveConfig() override;
    void LoadConfig() override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
};

}  // namespace Network
}  // namespace QorCtl

#endif
