// The library's logical-unit objects. Each is a handle on one device of the
// host, named by its identifier. Getters read a snapshot taken when the
// device was first reached in this process; Refresh re-reads it and the
// device's paths from the host's live state, and a setter changes the live
// state and the snapshot. Handles on the same device in one process share
// the snapshot. Once the device is found removed from the host, every method
// that may throw throws HostCtlException ("... no longer exists"). Objects
// returned by the storage root and by GetLun belong to the library; objects
// built with the constructors belong to the caller.
#ifndef HOSTCTL_STORAGE_LUN_IMPL_H
#define HOSTCTL_STORAGE_LUN_IMPL_H

#include <string>
#include <vector>

#include "annotate.h"
#include "lib/object.h"
#include "storage/lun.h"
#include "types.h"

namespace QorCtl {
namespace Storage {

// This process's snapshot of one device, shared by every handle on it
// (defined inside the library).
struct DeviceCell;

// A Lun to the library, not to scripts: the bindings record no relation
// between the two (the storage root hands out the Lun side).
class QC_NO_RELATION("HostCtl::Storage::Lun") LunImpl : public virtual HostCtl::Storage::Lun,
                                                        public virtual QorCtl::Lib::QorCtlObject {
public:
    // Status strings of devices the library reports as fake (made up by
    // the host) and of devices it could not read.
    static std::string const ZRL_FAKE;
    static std::string const ZRL_ERROR;

    // A handle on the device named name: its identifier, or with anyName
    // also its display name or any other of its identifiers. Throws
    // HostCtlException when the host has no such device.
    HC_THROWS LunImpl(std::string name, bool anyName = false);
    LunImpl(QorCtl::Storage::LunImpl const &other);
    ~LunImpl() override;

    std::string GetIdentifier() override;
    HC_THROWS std::string GetDisplayName() override;
    HC_THROWS void SetDisplayName(std::string name, bool userConfigured) override;
    HC_THROWS bool IsDisplayNameSettable() override;
    HC_THROWS bool HasDisplayName() override;
    HC_THROWS bool HasUserConfiguredDisplayName() override;
    HC_THROWS std::string GetExternalId() override;
    HC_THROWS std::string GetMultipathPluginName() override;
    HC_THROWS int GetLunType() override;
    HC_THROWS std::string GetLunTypeString() override;
    HC_THROWS std::string GetDevfsPath() override;
    HC_THROWS uint32 GetQueueDepth() override;
    HC_THROWS std::string GetVendor() override;
    HC_THROWS std::string GetModel() override;
    HC_THROWS std::string GetRevision() override;
    HC_THROWS unsigned char GetScsiLevel() override;
    HC_THROWS bool IsPseudoLun() override;
    HC_THROWS int GetStatus() override;
    HC_THROWS std::string GetStatusString() override;
    HC_THROWS int GetDeviceAvailable() override;
    HC_THROWS bool IsLocal() override;
    HC_THROWS uint64 GetSize() override;
    HC_THROWS uint64 GetNumBlocks() override;
    HC_THROWS uint64 GetBlockSize() override;
    HC_THROWS bool IsAccessible() override;
    // Whether the device named deviceName has a usable path.
    HC_THROWS static bool IsAccessible(std::string const &deviceName);
    HC_THROWS bool IsOffline() override;
    HC_THROWS bool IsRemovableDevice() override;
    HC_THROWS bool IsSSD() override;
    HC_THROWS int GetThinProvState() override;
    HC_THROWS std::vector<std::string> GetUids() override;
    HC_THROWS std::vector<HostCtl::Storage::DeviceUid *> GetDeviceUids() override;
    HC_THROWS std::vector<HostCtl::Storage::DurableName *> GetDurableNames() override;
    HC_THROWS std::vector<HostCtl::Storage::ScsiPath *> GetPaths() override;
    HC_THROWS std::vector<uint64> GetWorldLeaders() override;
    HC_THROWS std::vector<HostCtl::Storage::LunHandle> GetHandles() override;
    HC_THROWS HostCtl::Storage::SmartStats GetSmartStats() override;
    HC_THROWS bool IsRdmCapable() override;
    HC_THROWS bool IsPE() override;
    HC_THROWS void SetDetached(bool detached) override;
    HC_THROWS bool IsDetached() override;
    HC_THROWS void SetPerenniallyReserved(bool reserved) override;
    HC_THROWS bool IsPerenniallyReserved() override;
    HC_THROWS void SetQueueFullParameters(uint32 sampleSize, uint32 threshold) override;
    HC_THROWS uint32 GetQueueFullSampleSize() override;
    HC_THROWS uint32 GetQueueFullThreshold() override;
    HC_THROWS void SetNumReqOutstanding(uint32 count) override;
    HC_THROWS uint32 GetNumReqOutstanding() override;
    HC_THROWS void DeleteState() override;
    // Gives the device back the display name the host gave it.
    HC_THROWS virtual void NameDevice();
    // The name of partition number of the device ("<identifier>:<number>";
    // 0 is the whole device).
    HC_THROWS virtual std::string GetPartitionName(uint16 number);
    // Re-reads the device's configuration: as Refresh.
    HC_THROWS void LoadConfig() override;
    // Attaches the detached device named name again.
    HC_THROWS static void RemoveDetachedEntry(std::string name);

    // The library's object for the device named name (see the
    // constructor).
    QC_BORROWED HC_THROWS static QorCtl::Storage::LunImpl *GetLun(std::string name, bool anyName = false);
    // The device's identifier for any of its names; throws when none.
    HC_THROWS static std::string ResolveRuntimeLunName(std::string const &name);
    // A LunStatus for the host's numeric device state (0 on, 1 off, 2 dead,
    // 3 quiesced); throws for other numbers.
    HC_THROWS static int ConvertQorLunStateToLunStatus(uint32 state);
    // Re-reads the device and its paths; throws once the device is gone.
    HC_THROWS void Refresh() override;
    // The device's identifier.
    std::string GetName() const override;
    // The device's paths, then its identifiers.
    HC_THROWS std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override;
    HC_THROWS void Print(QorCtl::Util::ObjectPrinter *printer) override;

    // The Lun side of this object.
    QC_HIDDEN HostCtl::Storage::Lun *AsLun() { return this; }
    QC_HIDDEN explicit LunImpl(QorCtl::Storage::DeviceCell *cell) : cell_(cell) {}

protected:
    QorCtl::Storage::DeviceCell *cell_;
};

// The library's disk objects: a LunImpl that is also a DiskLun.
class DiskLunImpl : public virtual HostCtl::Storage::DiskLun, public virtual QorCtl::Storage::LunImpl {
public:
    // A handle on the disk with this identifier; throws HostCtlException
    // when the host has no such device or it is not a disk.
    HC_THROWS explicit DiskLunImpl(std::string name);
    DiskLunImpl(QorCtl::Storage::DiskLunImpl const &other);

    HC_THROWS int GetIORMState() override;
    HC_THROWS void SetIORMState(long state) override;
    HC_THROWS uint32 GetLatencyThreshold() override;
    HC_THROWS void SetLatencyThreshold(uint32 milliseconds) override;
    HC_THROWS uint32 GetMaxQueueDepth() override;
    HC_THROWS void SetMaxQueueDepth(uint64 depth) override;
    HC_THROWS void Refresh() override;
    HC_THROWS std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override;
    HC_THROWS void Print(QorCtl::Util::ObjectPrinter *printer) override;

    QC_HIDDEN explicit DiskLunImpl(QorCtl::Storage::DeviceCell *cell) : LunImpl(cell) {}
};

}  // namespace Storage
}  // namespace QorCtl

#endif
