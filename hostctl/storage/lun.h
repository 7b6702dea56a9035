// Logical units (SCSI devices: disks, CD-ROMs, tapes and the like).
#ifndef HOSTCTL_STORAGE_LUN_H
#define HOSTCTL_STORAGE_LUN_H

#include <string>
#include <vector>

#include "annotate.h"
#include "lib/object.h"
#include "storage/adapter.h"
#include "storage/lun_handle.h"
#include "storage/partition.h"
#include "storage/psa.h"
#include "storage/smart.h"
#include "storage/statistics.h"
#include "types.h"

namespace HostCtl {
namespace Storage {

class DeviceUid;
class DurableName;
class ScsiPath;

// A logical unit of the host. Getters read what the library last read of
// the device (see LunImpl); a device removed from the host throws
// HostCtlException ("... no longer exists") from every method that may
// throw.
class Lun : public virtual HostCtl::Lib::HostCtlObject {
public:
    // SCSI peripheral device types; 10 and 11 are IDE devices.
    enum LunType : int {
        LUN_TYPE_DISK = 0,
        LUN_TYPE_TAPE = 1,
        LUN_TYPE_PRINTER = 2,
        LUN_TYPE_PROCESSOR = 3,
        LUN_TYPE_WORM = 4,
        LUN_TYPE_CDROM = 5,
        LUN_TYPE_SCANNER = 6,
        LUN_TYPE_OPTICAL = 7,
        LUN_TYPE_MEDIA = 8,
        LUN_TYPE_COM = 9,
        LUN_TYPE_IDE_CDROM = 10,
        LUN_TYPE_IDE_OTHER = 11,
        LUN_TYPE_RAID = 12,
        LUN_TYPE_ENCLOSURE = 13,
        LUN_TYPE_SIMPLE_DISK = 14,
        LUN_TYPE_RESERVED_1 = 15,
        LUN_TYPE_RESERVED_2 = 16,
        LUN_TYPE_RESERVED_3 = 17,
        LUN_TYPE_RESERVED_4 = 18,
        LUN_TYPE_RESERVED_5 = 19,
        LUN_TYPE_RESERVED_6 = 20,
        LUN_TYPE_RESERVED_7 = 21,
        LUN_TYPE_RESERVED_8 = 22,
        LUN_TYPE_RESERVED_9 = 23,
        LUN_TYPE_RESERVED_10 = 24,
        LUN_TYPE_RESERVED_11 = 25,
        LUN_TYPE_RESERVED_12 = 26,
        LUN_TYPE_RESERVED_13 = 27,
        LUN_TYPE_RESERVED_14 = 28,
        LUN_TYPE_RESERVED_15 = 29,
        LUN_TYPE_RESERVED_16 = 30,
        LUN_TYPE_UNKNOWN = 31
    };
    enum UidType : int {
        LUN_UID_TYPE_UNIQUE = 0,
        LUN_UID_TYPE_SERIALNUM = 1,
        LUN_UID_TYPE_NAA = 2,
        LUN_UID_TYPE_SYMM = 3,
        LUN_UID_TYPE_ERROR = 255
    };
    // The device's operational state: on while a path is usable, off when
    // every path is turned off, dead when no path works.
    enum LunStatus : int {
        LUN_STATUS_ON = 0,
        LUN_STATUS_OFF = 1,
        LUN_STATUS_DEAD = 2,
        LUN_STATUS_QUIESCED = 3,
        LUN_STATUS_DEGRADED = 4,
        LUN_STATUS_NOT_CONNECTED = 5,
        LUN_STATUS_DEAD_TIMEOUT = 6,
        LUN_STATUS_UNKNOWN = 7,
        LUN_STATUS_ONLINE = 8
    };
    // How many of the device's paths are usable: none, some but not all,
    // all.
    enum LunAvailability : int {
        LUN_AVAIL_UNKNOWN = 0,
        LUN_AVAIL_NONE = 1,
        LUN_AVAIL_DEGRADED = 2,
        LUN_AVAIL_REDUNDANT = 3
    };
    enum ThinProvState : int { THINP_STATE_NO = 0, THINP_STATE_YES = 1, THINP_STATE_UNKNOWN = 2 };

    // The device's name: its preferred unique identifier.
    QC_NOTHROW virtual std::string GetIdentifier() = 0;
    virtual std::string GetDisplayName() = 0;
    // Renames the device; names are unique on the host and printable.
    // userConfigured false marks the name as the host's own, as if never
    // set by a user.
    virtual void SetDisplayName(std::string name, bool userConfigured = true) = 0;
    virtual bool IsDisplayNameSettable() = 0;
    virtual bool HasDisplayName() = 0;
    virtual bool HasUserConfiguredDisplayName() = 0;
    // The identifier a peer sees for the device (its first unique id).
    virtual std::string GetExternalId() = 0;
    virtual std::string GetMultipathPluginName() = 0;
    virtual int GetLunType() = 0;
    virtual std::string GetLunTypeString() = 0;
    virtual std::string GetDevfsPath() = 0;
    virtual uint32 GetQueueDepth() = 0;
    virtual std::string GetVendor() = 0;
    virtual std::string GetModel() = 0;
    virtual std::string GetRevision() = 0;
    virtual unsigned char GetScsiLevel() = 0;
    virtual bool IsPseudoLun() = 0;
    virtual int GetStatus() = 0;
    virtual std::string GetStatusString() = 0;
    virtual int GetDeviceAvailable() = 0;
    virtual bool IsLocal() = 0;
    virtual uint64 GetSize() = 0;
    virtual uint64 GetNumBlocks() = 0;
    virtual uint64 GetBlockSize() = 0;
    virtual bool IsAccessible() = 0;
    virtual bool IsOffline() = 0;
    QC_NOTHROW virtual bool IsRemovableDevice() = 0;
    QC_NOTHROW virtual bool IsSSD() = 0;
    QC_NOTHROW virtual int GetThinProvState() = 0;
    // Every identifier of the device, its name first.
    virtual std::vector<std::string> GetUids() = 0;
    virtual std::vector<HostCtl::Storage::DeviceUid *> GetDeviceUids() = 0;
    virtual std::vector<HostCtl::Storage::DurableName *> GetDurableNames() = 0;
    virtual std::vector<HostCtl::Storage::ScsiPath *> GetPaths() = 0;
    // The worlds holding the device open, and their handles.
    virtual std::vector<uint64> GetWorldLeaders() = 0;
    virtual std::vector<HostCtl::Storage::LunHandle> GetHandles() = 0;
    // Local disks only.
    virtual HostCtl::Storage::SmartStats GetSmartStats() = 0;
    // Devices on a shared transport (not local) can be mapped raw to
    // virtual machines.
    QC_NOTHROW virtual bool IsRdmCapable() = 0;
    // Protocol endpoints of virtual volumes; the simulated host has none.
    QC_NOTHROW virtual bool IsPE() = 0;
    // A detached device stays known but unused (status off) until attached
    // again; saved with the configuration.
    virtual void SetDetached(bool detached) = 0;
    virtual bool IsDetached() = 0;
    // Perennially reserved devices are skipped by rescans that would wait
    // for their reservations; saved with the configuration.
    virtual void SetPerenniallyReserved(bool reserved) = 0;
    virtual bool IsPerenniallyReserved() = 0;
    // Queue-full throttling: the sample size (0 turns it off, at most 64)
    // and the threshold (1 to 16, not above the sample size).
    virtual void SetQueueFullParameters(uint32 sampleSize, uint32 threshold) = 0;
    virtual uint32 GetQueueFullSampleSize() = 0;
    virtual uint32 GetQueueFullThreshold() = 0;
    // Outstanding requests when several worlds share the device: 1 to the
    // queue depth.
    virtual void SetNumReqOutstanding(uint32 count) = 0;
    virtual uint32 GetNumReqOutstanding() = 0;
    // Forgets the device (StorageInfo::DeleteLunState on it).
    virtual void DeleteState() = 0;
    // The identifier the device reports about itself: its kind, and a
    // pointer to its bytes (kept by the library) with their length.
    virtual void GetUuid(HostCtl::Storage::Lun::UidType &type, uint8 **data, uint32 &length) = 0;
    // LUN_STATUS_OFF turns every path of the device off, LUN_STATUS_ON
    // turns them on again; other states come from the paths and are
    // refused. With persist the change is configuration (saved, restored
    // at boot); without, it holds only until the next boot, and turning on
    // leaves paths turned off in the configuration off.
    virtual void SetStatus(HostCtl::Storage::Lun::LunStatus status, bool persist = true) = 0;
    // The partition table's kind (a PartitionLabel): GPT on local disks
    // with a table, none otherwise.
    QC_NOTHROW virtual int GetLunLabel() = 0;
    // The plugin's configuration of the device (as the plugin bindings
    // complete it).
    QC_RESULT_NAME("PsaDeviceConfig") virtual HostCtl::Storage::PsaDeviceConfig *GetDeviceConfig() = 0;
    // Counters since the host booted, summed over the device's paths; they
    // advance while a path is usable.
    QC_RESULT_NAME("StorageStatistics") virtual HostCtl::Storage::StorageStatistics GetStorageStatistics() = 0;
    virtual void GetScsiStats(HostCtl::Storage::ScsiStats &stats) = 0;
    // The share of one world (a virtual machine's) of the counters; worlds
    // with no allocation on the device have none.
    QC_RESULT_NAME("StorageStatistics")
    virtual HostCtl::Storage::StorageStatistics GetWorldStorageStatistics(uint32 worldId) = 0;
    virtual void GetWorldScsiStats(uint32 worldId, HostCtl::Storage::ScsiStats &stats) = 0;
    // Hardware acceleration: overall, atomic test and set, clone, zero and
    // delete (unmap).
    virtual HostCtl::Storage::ZEPAState GetZEPAState() = 0;
    virtual HostCtl::Storage::ZEPAState GetZEPAAtsStatus() = 0;
    virtual HostCtl::Storage::ZEPAState GetZEPACloneStatus() = 0;
    virtual HostCtl::Storage::ZEPAState GetZEPAZeroStatus() = 0;
    virtual HostCtl::Storage::ZEPAState GetZEPADeleteStatus() = 0;
    // Detaches filter from the device (every filter when null).
    virtual void DetachAllFilters(HostCtl::Storage::PsaFilterPlugin *filter) = 0;
    // The device's path under the console ("" once turned off).
    virtual std::string GetConsoleDevice() = 0;
    // SCSI reservations of this host: a reservation needs a usable path; a
    // second one waits (pending) until the first is released; a reset
    // drops them all.
    virtual void Reserve() = 0;
    virtual void Release() = 0;
    virtual void Reset() = 0;
    virtual bool IsReserved() = 0;
    virtual uint32 GetReservationsPending() = 0;
    // Unclaims every path (refused while the device is reserved or mounted).
    virtual void UnclaimAllPaths() = 0;
    // Attaches the filters whose claim rules match the device.
    virtual void ClaimFilters() = 0;
    // CD-ROM devices only; mounting needs a usable path.
    virtual void MountCdrom() = 0;
    virtual void UnmountCdrom() = 0;
};

// A disk: the I/O control settings of a logical unit of disk type. Not a
// Lun to scripts; DiskLunImpl is both.
class DiskLun {
public:
    enum DiskLunFlags : int {
        DISKLUN_IORM_DISABLE = 0,
        DISKLUN_IORM_ENABLE = 1,
        DISKLUN_STATS_ENABLE = 2,
        DISKLUN_RESV_ENABLE = 4
    };
    virtual ~DiskLun();

    // DISKLUN_ flags, or-ed.
    HC_THROWS virtual int GetIORMState() = 0;
    HC_THROWS virtual void SetIORMState(long state) = 0;
    // Congestion threshold in milliseconds, 5 to 100.
    HC_THROWS virtual uint32 GetLatencyThreshold() = 0;
    HC_THROWS virtual void SetLatencyThreshold(uint32 milliseconds) = 0;
    // 1 to the device's queue depth.
    HC_THROWS virtual uint32 GetMaxQueueDepth() = 0;
    HC_THROWS virtual void SetMaxQueueDepth(uint64 depth) = 0;
    // The partitions of the disk's partition table.
    HC_THROWS virtual std::vector<HostCtl::Storage::DiskLunPartition *> GetPartitions() = 0;
    HC_THROWS virtual HostCtl::Storage::DiskLunPartition *GetPartitionByNumber(uint16 number) = 0;
    // Writes a new partition table: numbers 1 to 128, each once, sectors
    // within the disk and not overlapping; refused while a partition of
    // the old table is in use (dumps, swap). Returns the number of
    // partitions written.
    HC_THROWS QC_THROWS_TYPE("std::exception") virtual int SetPartitionTable(
        std::vector<HostCtl::Storage::Partition *> partitions,
        HostCtl::Storage::PartitionLabel label = HostCtl::Storage::PARTITION_LABEL_GPT) = 0;
    // What the cluster last reported for the disk's I/O control.
    HC_THROWS virtual HostCtl::Storage::StorageIormInfo GetClusterWideStats() = 0;
    HC_THROWS virtual void SetClusterWideStats(HostCtl::Storage::StorageIormInfo info) = 0;
    // The I/O control pod the disk belongs to (0: none).
    HC_THROWS virtual void SetQALMPodID(int pod) = 0;

protected:
    DiskLun() {}
};

}  // namespace Storage
}  // namespace HostCtl

#endif
