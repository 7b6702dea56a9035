// Storage adapters by transport. The storage root and the paths hand out
// the library's adapter objects through these interfaces; their own methods
// join them as the adapter bindings are completed.
#ifndef HOSTCTL_STORAGE_ADAPTER_H
#define HOSTCTL_STORAGE_ADAPTER_H

#include "annotate.h"
#include "lib/object.h"
#include "types.h"

namespace HostCtl {
namespace Storage {

// A storage adapter.
class ScsiInterface : public virtual HostCtl::Lib::HostCtlObject {
public:
    enum ScsiInterfaceType : int {
        SCSI_IFACE_TYPE_UNKNOWN = 0,
        SCSI_IFACE_TYPE_BLOCK = 1,
        SCSI_IFACE_TYPE_FC = 2,
        SCSI_IFACE_TYPE_ISCSI = 3,
        SCSI_IFACE_TYPE_IDE = 4,
        SCSI_IFACE_TYPE_ISCSI_VENDOR_SUPPLIED_IMA = 5,
        SCSI_IFACE_TYPE_SAS = 6,
        SCSI_IFACE_TYPE_SATA = 7,
        SCSI_IFACE_TYPE_USB = 8,
        SCSI_IFACE_TYPE_PARALLEL = 9,
        SCSI_IFACE_TYPE_XSAN = 10,
        SCSI_IFACE_TYPE_FCOE = 11
    };
};

// A block adapter.
class BlockScsiInterface : public virtual ScsiInterface {};
// A Fibre Channel adapter.
class FibreChannelInterface : public virtual ScsiInterface {};
// A Fibre Channel over Ethernet adapter.
class FibreChannelOverEthernetInterface : public virtual ScsiInterface {};
// An IDE adapter.
class IdeScsiInterface : public virtual ScsiInterface {};
// A parallel SCSI adapter.
class ParallelScsiInterface : public virtual ScsiInterface {};
// A serial attached SCSI adapter.
class SerialAttachedScsiInterface : public virtual ScsiInterface {};
// A USB storage adapter.
class UsbInterface : public virtual ScsiInterface {};
// A SATA adapter.
class SataInterface : public virtual ScsiInterface {};

// How one path runs over its adapter (Fibre Channel port names, iSCSI
// target and portal).
class TransportMapping {
public:
    enum TransportType : int {
        TRANSPORT_TYPE_FC = 0,
        TRANSPORT_TYPE_ISCSI = 1,
        TRANSPORT_TYPE_GENERIC = 2,
        TRANSPORT_TYPE_FCOE = 3
    };
    virtual ~TransportMapping() {}
};
class FibreChannelTransportMapping : public virtual TransportMapping {};
class iScsiTransportMapping : public virtual TransportMapping {};

}  // namespace Storage
}  // namespace HostCtl

#endif
