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
#include "resource/allocation.h"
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
    std::string GetDisplayName() override;
    void SetDisplayName(std::string name, bool userConfigured) override;
    bool IsDisplayNameSettable() override;
    bool HasDisplayName() override;
    bool HasUserConfiguredDisplayName() override;
    std::string GetExternalId() override;
    std::string GetMultipathPluginName() override;
    int GetLunType() override;
    std::string GetLunTypeString() override;
    std::string GetDevfsPath() override;
    uint32 GetQueueDepth() override;
    std::string GetVendor() override;
    std::string GetModel() override;
    std::string GetRevision() override;
    unsigned char GetScsiLevel() override;
    bool IsPseudoLun() override;
    int GetStatus() override;
    std::string GetStatusString() override;
    int GetDeviceAvailable() override;
    bool IsLocal() override;
    uint64 GetSize() override;
    uint64 GetNumBlocks() override;
    uint64 GetBlockSize() override;
    bool IsAccessible() override;
    // Whether the device named deviceName has a usable path.
    HC_THROWS static bool IsAccessible(std::string const &deviceName);
    bool IsOffline() override;
    QC_BASE_DIFFERS bool IsRemovableDevice() override;
    QC_BASE_DIFFERS bool IsSSD() override;
    QC_BASE_DIFFERS int GetThinProvState() override;
    std::vector<std::string> GetUids() override;
    std::vector<HostCtl::Storage::DeviceUid *> GetDeviceUids() override;
    std::vector<HostCtl::Storage::DurableName *> GetDurableNames() override;
    std::vector<HostCtl::Storage::ScsiPath *> GetPaths() override;
    std::vector<uint64> GetWorldLeaders() override;
    std::vector<HostCtl::Storage::LunHandle> GetHandles() override;
    HostCtl::Storage::SmartStats GetSmartStats() override;
    QC_BASE_DIFFERS bool IsRdmCapable() override;
    QC_BASE_DIFFERS bool IsPE() override;
    void SetDetached(bool detached) override;
    bool IsDetached() override;
    void SetPerenniallyReserved(bool reserved) override;
    bool IsPerenniallyReserved() override;
    void SetQueueFullParameters(uint32 sampleSize, uint32 threshold) override;
    uint32 GetQueueFullSampleSize() override;
    uint32 GetQueueFullThreshold() override;
    void SetNumReqOutstanding(uint32 count) override;
    uint32 GetNumReqOutstanding() override;
    void DeleteState() override;
    void GetUuid(HostCtl::Storage::Lun::UidType &type, uint8 **data, uint32 &length) override;
    void SetStatus(HostCtl::Storage::Lun::LunStatus status, bool persist = true) override;
    QC_BASE_DIFFERS int GetLunLabel() override;
    HostCtl::Storage::PsaDeviceConfig *GetDeviceConfig() override;
    HostCtl::Storage::StorageStatistics GetStorageStatistics() override;
    void GetScsiStats(HostCtl::Storage::ScsiStats &stats) override;
    HostCtl::Storage::StorageStatistics GetWorldStorageStatistics(uint32 worldId) override;
    void GetWorldScsiStats(uint32 worldId, HostCtl::Storage::ScsiStats &stats) override;
    HostCtl::Storage::ZEPAState GetZEPAState() override;
    HostCtl::Storage::ZEPAState GetZEPAAtsStatus() override;
    HostCtl::Storage::ZEPAState GetZEPACloneStatus() override;
    HostCtl::Storage::ZEPAState GetZEPAZeroStatus() override;
    HostCtl::Storage::ZEPAState GetZEPADeleteStatus() override;
    void DetachAllFilters(HostCtl::Storage::PsaFilterPlugin *filter) override;
    std::string GetConsoleDevice() override;
    void Reserve() override;
    void Release() override;
    void Reset() override;
    bool IsReserved() override;
    uint32 GetReservationsPending() override;
    void UnclaimAllPaths() override;
    void ClaimFilters() override;
    void MountCdrom() override;
    void UnmountCdrom() override;
    // Every detached device: identifier and display name.
    QC_RESULT_NAME(
        "std::vector< std::pair< std::string,std::string >,std::allocator< std::pair< std::string,std::string > > >")
    HC_THROWS static std::vector<std::pair<std::string, std::string>> GetDetachedList();
    // The LunStatus named by a status string ("on", "off", "dead", ...;
    // LUN_STATUS_UNKNOWN for any other).
    QC_RESULT_NAME("Lun::LunStatus")
    static HostCtl::Storage::Lun::LunStatus LunStatusStringToLunStatus(std::string status);
    // Whether a usable path of the device runs over an adapter of type.
    virtual bool HasPathToInterfaceType(HostCtl::Storage::ScsiInterface::ScsiInterfaceType type);
    // The acceleration state for the host's numeric one (0 unknown, 1
    // supported, 2 unsupported; anything else unknown).
    static HostCtl::Storage::ZEPAState ZEPAStateFromQorState(uint32 state);
    // Turns the device's console path on or off.
    virtual void SetConsoleDeviceStatus(bool enabled);
    // Whether the device is accessible; when not, reason says why.
    virtual bool IsAccessibleWithReason(std::string &reason);
    // Re-reads every device's saved attributes (display names, detached
    // and perennially reserved flags, queue settings) from the live state.
    HC_THROWS static void RestorePersistentAttributes();
    // Gives the device back the display name the host gave it.
    virtual void NameDevice();
    // The name of partition number of the device ("<identifier>:<number>";
    // 0 is the whole device).
    virtual std::string GetPartitionName(uint16 number);
    // Re-reads the device's configuration: as Refresh.
    void LoadConfig() override;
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
    void Refresh() override;
    // The device's identifier.
    std::string GetName() const override;
    // The device's paths, then its identifiers.
    std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;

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

    int GetIORMState() override;
    std::vector<HostCtl::Storage::DiskLunPartition *> GetPartitions() override;
    HostCtl::Storage::DiskLunPartition *GetPartitionByNumber(uint16 number) override;
    int SetPartitionTable(std::vector<HostCtl::Storage::Partition *> partitions,
                          HostCtl::Storage::PartitionLabel label = HostCtl::Storage::PARTITION_LABEL_GPT) override;
    HostCtl::Storage::StorageIormInfo GetClusterWideStats() override;
    void SetClusterWideStats(HostCtl::Storage::StorageIormInfo info) override;
    void SetQALMPodID(int pod) override;
    // The disk shares and I/O limit (operations a second; -1 unlimited)
    // of a world (a virtual machine's) on this disk.
    virtual void SetDiskResourceAllocation(uint32 worldId, HostCtl::Resource::DiskResourceAllocation &allocation);
    virtual HostCtl::Resource::DiskResourceAllocation GetDiskResourceAllocation(uint32 worldId);
    virtual void SetDiskResourceLimit(uint32 worldId, int64 limit);
    virtual int64 GetDiskResourceLimit(uint32 worldId);
    void SetIORMState(long state) override;
    uint32 GetLatencyThreshold() override;
    void SetLatencyThreshold(uint32 milliseconds) override;
    uint32 GetMaxQueueDepth() override;
    void SetMaxQueueDepth(uint64 depth) override;
    void Refresh() override;
    std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;

    QC_HIDDEN explicit DiskLunImpl(QorCtl::Storage::DeviceCell *cell) : LunImpl(cell) {}
};

}  // namespace Storage
}  // namespace QorCtl

#endif
