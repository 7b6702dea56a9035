// iSCSI adapters, their targets and the records they report. The storage
// bindings complete the classes here.
#ifndef HOSTCTL_STORAGE_ISCSI_H
#define HOSTCTL_STORAGE_ISCSI_H

#include <string>

#include "annotate.h"
#include "storage/adapter.h"
#include "types.h"

namespace HostCtl {
namespace Storage {

// An iSCSI adapter.
class iScsiInterface : public virtual ScsiInterface {};
// A statically configured iSCSI target.
class StaticTarget;
// The network address (host and port) of an iSCSI target.
class TargetAddress;
// One network interface as seen for iSCSI port binding.
class iScsiNicProperties;

// Whether a bound interface still leads to the adapter's portals.
enum QC_HIDDEN iScsiNetworkPortalStatus : int {
    ISCSI_NETWORK_OK = 0,
    ISCSI_NETWORK_DEGRADED = 1,
    ISCSI_NETWORK_LAST_PATH = 2,
    ISCSI_NETWORK_NOT_USED = 3
};

// One iSCSI boot firmware table: the boot NIC, target and initiator. A
// host that does not boot from iSCSI has both tables empty (valid false).
struct iScsiBootTable {
    bool valid = false;
    std::string NicIP, NicSubnetMask, NicGateway;
    int NicDhcp = 0, NicVlan = 0;
    int TargetBootFlags = 0;
    std::string TargetIP;
    int TargetPort = 0;
    uint64 Lun = 0;
    std::string TargetName;
    int ChapType = 0;
    std::string ChapName, ChapPwd, ReverseChapName, ReverseChapPwd;
    int InitiatorBootFlags = 0;
    std::string SlpIP, InitiatorName, InitiatorAlias;
};

// The primary and secondary boot firmware tables.
class iScsiBootTables {
public:
    iScsiBootTable GetPrimary() const { return primary_; }
    iScsiBootTable GetSecondary() const { return secondary_; }
    void SetPrimary(iScsiBootTable table) { primary_ = table; }
    void SetSecondary(iScsiBootTable table) { secondary_ = table; }

private:
    iScsiBootTable primary_, secondary_;
};

}  // namespace Storage
}  // namespace HostCtl

#endif
