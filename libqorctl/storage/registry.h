// The storage area of the simulated host: its kinds in the host's object
// store, and this process's snapshots of the devices and paths it reached.
//
// Kinds: "storage.adapter" (id "qhba2"), "storage.device" (id: the device's
// identifier, "naa.600a0980..."), "storage.path" (id: the runtime name,
// "qhba2:C0:T1:L12"; owned by its device). All three come from the seed;
// scripts change a device's display name and turn paths off and on, and a
// device with no usable path may be removed (StorageInfo::DeleteLunState),
// until the next boot finds it again. A device's partition table is a text
// field of its record; its reservation, mounts and filters, and each path's
// claiming plugin and I/O counters, are live fields (running state).
//
// The root's own kinds: "storage.setting" (one object, "host": software
// iSCSI, the diagnostic partition and file, the swap partition),
// "storage.claimrule" (id "<class>:<number>"), "storage.module" (modules
// registered with the storage stack, by name), "storage.provider" (vendor
// providers, by name) and "storage.worldalloc" (a world's disk shares and
// limit on a device, id "<device>#<world>").
#ifndef LIBQORCTL_STORAGE_REGISTRY_H
#define LIBQORCTL_STORAGE_REGISTRY_H

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "../host/store.h"
#include "storage/adapter.h"
#include "storage/identifier.h"
#include "storage/iscsi.h"
#include "storage/lun_impl.h"
#include "storage/partition.h"
#include "storage/path.h"
#include "storage/psa.h"
#include "storage/statistics.h"

namespace QorCtl {
namespace Storage {

extern char const kAdapterKind[];   // "storage.adapter"
extern char const kDeviceKind[];    // "storage.device"
extern char const kPathKind[];      // "storage.path"
extern char const kSettingKind[];   // "storage.setting"
extern char const kRuleKind[];      // "storage.claimrule"
extern char const kModuleKind[];    // "storage.module"
extern char const kProviderKind[];  // "storage.provider"
extern char const kAllocKind[];     // "storage.worldalloc"
extern char const kSettingId[];     // "host"

// A path's I/O counters (live fields), in ScsiStats order after commands.
extern char const *const kIoCounters[8];

// Partition-type GUIDs of the partitions the host makes.
extern char const kGuidEfiSys[], kGuidVfat[], kGuidDump[], kGuidMelvar[], kGuidTorvane[];

// One entry of a device's partition table ("n,start,end,type,guid;...").
struct PartitionEntry {
    uint32_t number;
    uint64_t start, end;
    unsigned type;
    std::string guid;
};
// Entries of a table text; sets *why (when given) to the first fault.
std::vector<PartitionEntry> ParsePartitionTable(std::string const &text, std::string *why);
std::string RenderPartitionTable(std::vector<PartitionEntry> const &table);
// "" when the table fits a device of numBlocks sectors, else why not.
std::string CheckPartitionTable(std::string const &device, std::vector<PartitionEntry> const &table,
                                uint64_t numBlocks);
// Whether the host uses a device or partition (dumps, swap, a mounted CD,
// a reservation), and a phrase saying how.
bool DeviceInUse(Store::Txn &txn, std::string const &device);
std::string DeviceUse(Store::Txn &txn, std::string const &device);
bool PartitionInUse(Store::Txn &txn, std::string const &partition);
// The partition named "<device>:<number>"; false when there is none.
bool FindPartition(Store::Txn &txn, std::string const &name, std::string &device, PartitionEntry &entry);
int64_t BlockSizeOf(Store::Txn &txn, std::string const &device);
// "" when name is a dump partition on a local disk, else why not.
std::string CheckDumpPartition(Store::Txn &txn, std::string const &name);

// ---- the library's objects of the other storage classes (host_objects.cpp) ----
// The adapters scripts see (the software iSCSI adapter only while enabled),
// in the host's order, and one by name (throws when there is none).
std::vector<HostCtl::Storage::ScsiInterface *> Adapters();
HostCtl::Storage::ScsiInterface *AdapterFor(std::string const &name);
template <class T>
std::vector<T *> AdaptersOf() {
    std::vector<T *> out;
    for (HostCtl::Storage::ScsiInterface *a : Adapters())
        if (T *t = dynamic_cast<T *>(a)) out.push_back(t);
    return out;
}
// The registered modules' plugins, of one kind ("MP", "Filter", "VAAI") or
// all (null).
std::vector<HostCtl::Storage::PsaPlugin *> Plugins(char const *kind);
HostCtl::Storage::PsaMultipathPlugin *MultipathPluginFor(std::string const &plugin);
// Partitions by name ("<device>:<number>"; throws when none), and a disk's.
HostCtl::Storage::DiskLunPartition *PartitionFor(std::string const &name);
HostCtl::Storage::DiagnosticPartition *DiagnosticPartitionFor(std::string const &name);
std::vector<HostCtl::Storage::DiskLunPartition *> PartitionsOf(std::string const &device);
// A Fibre Channel or iSCSI path's mapping (throws for other transports).
HostCtl::Storage::TransportMapping *MappingFor(std::string const &path);
HostCtl::Storage::PsaDeviceConfig *DeviceConfigFor(std::string const &device);
HostCtl::Storage::PsaScsiPathConfig *PathConfigFor(std::string const &path);

// ---- claiming and I/O (io.cpp) ----
// The plugin of the first loaded rule of class that the path matches, or "".
std::string MatchClaimRule(Store::Txn &txn, Store::Object const &path, std::string const &ruleClass);
// Advances the counters of the device's active paths to now; the records
// given back are the paths as written.
std::vector<Store::Object> AdvanceIo(Store::Txn &txn, std::string const &device);
// Sums of the counters of the given paths.
HostCtl::Storage::ScsiStats SumIo(std::vector<Store::Object> const &paths);
// Statistics with times, for counters of a device of this record.
HostCtl::Storage::StorageStatistics StatisticsOf(HostCtl::Storage::ScsiStats const &io, Store::Record const &device);
// Scales counters by part/whole.
HostCtl::Storage::ScsiStats ShareOf(HostCtl::Storage::ScsiStats const &io, uint64_t part, uint64_t whole);
// Attaches the filters whose loaded Filter rules match a path of the
// device; detaches one filter plugin (every one when empty).
void AttachFilters(DeviceCell *cell);
void DetachFilters(DeviceCell *cell, std::string const &filter);
// "MP", "Filter", "VAAI", "VAAI_Filter" and their numbers.
std::vector<std::string> RuleClassNames();
int RuleClassNumber(std::string const &name);

// The root's kinds and their seed (registry.cpp adds them to the area).
std::vector<Store::KindSpec> RootKinds();
void SeedRoot(Store::Txn &txn);

// Longest display name the host accepts.
constexpr size_t kMaxDisplayName = 256;

// A snapshot: the object's record as last read, and whether it was found
// removed.
struct Cell {
    std::string kind, id;
    std::atomic<bool> gone{false};
    mutable std::mutex mutex;
    Store::Record rec;

    // Throws "<what> <id> no longer exists" once the object was found
    // removed.
    void CheckLive() const {
        if (gone.load(std::memory_order_acquire)) Store::Gone(kind, id);
    }
    Store::Record Rec() const {
        CheckLive();
        std::lock_guard<std::mutex> lock(mutex);
        return rec;
    }
    void Assign(Store::Record const &r) {
        std::lock_guard<std::mutex> lock(mutex);
        rec = r;
        gone.store(false, std::memory_order_release);
    }
};

struct PathCell : Cell {
    ScsiPathImpl *handle = nullptr;  // the library's object, made with the cell
};

struct DeviceCell : Cell {
    LunImpl *handle = nullptr;                  // the library's object
    HostCtl::Storage::DiskLun *disk = nullptr;  // the same object's disk side, for disks
    // Under mutex: the device's paths as last read, and its identifier and
    // durable-name objects (made on first use, kept: they never change).
    std::vector<PathCell *> paths;
    std::vector<HostCtl::Storage::DeviceUid *> uids;
    std::vector<HostCtl::Storage::DurableName *> durableNames;

    std::vector<PathCell *> Paths() const {
        CheckLive();
        std::lock_guard<std::mutex> lock(mutex);
        return paths;
    }
};

// The cells of a device or path, read from the live state when first asked
// for; both throw HostCtlException when the host has no such object.
DeviceCell *DeviceFor(std::string const &id);
PathCell *PathFor(std::string const &id);
// The identifier of the device named name: its identifier, or with anyName
// also its display name or another identifier; throws when there is none.
std::string ResolveDevice(std::string const &name, bool anyName);
// The runtime name of the path named name (runtime name or identifier).
std::string ResolvePath(std::string const &name);

// Re-read one device and its paths, or one path (and its device's paths);
// a removed object marks its cell gone and throws.
void RefreshDevice(DeviceCell *cell);
void RefreshPath(PathCell *cell);
// The rescan: re-reads the host's lists of devices and paths and every cell
// of this process. The lists are those the root returns.
void Rescan();
// Rescan once, unless a scoped cache in force already did.
void RescanCached();
std::vector<DeviceCell *> Devices();
std::vector<PathCell *> AllPaths();

// Changes, each in one write transaction; refused ones throw
// HostCtlException and change nothing. The cells take the committed state.
void SetDisplayName(DeviceCell *cell, std::string const &name, bool userConfigured);
// The display name the seed gave the device, not user-configured.
void ResetDisplayName(DeviceCell *cell);
// Sets fields of the device's record (its settable ones).
void ChangeDevice(DeviceCell *cell, std::map<std::string, Store::Value> const &fields);
void SetPathOff(PathCell *cell, bool off);
// Runs change on the device's (path's) record inside one write transaction
// (after the device's I/O is counted up to now) and writes the record back;
// change may write other objects too. The cells of the device and its paths
// take the committed state.
void ChangeDeviceWith(DeviceCell *cell, std::function<void(Store::Txn &, Store::Object &)> const &change);
void ChangePathWith(PathCell *cell, std::function<void(Store::Txn &, Store::Object &)> const &change);
// Within a write: re-read this process's cells of a device and its paths.
void RetrackDevice(Store::Txn &txn, std::string const &id);
void RemoveDevice(DeviceCell *cell);

// A path's state as scripts see it (PathState), from its record.
int PathStateOf(Store::Record const &path);
// Claimed and active or standby.
bool PathUsable(Store::Record const &path);
char const *PathStateName(int state);
// A device's LunStatus and LunAvailability, from its paths' records.
int DeviceStatus(DeviceCell const *cell);
int DeviceAvailability(DeviceCell const *cell);
char const *LunStatusName(int status);
char const *LunTypeName(int type);

// The device's identifiers, its own first.
std::vector<std::string> DeviceUidsOf(std::string const &id, Store::Record const &rec);
// "<adapter uid>-<target uid>-<device uid>".
std::string PathIdentifierOf(PathCell const *cell);

// The identifier's properties, from its form ("naa.", "eui.", ...).
bool UidUnique(std::string const &uid);
bool UidPersistable(std::string const &uid);
int UidCorrelatable(std::string const &uid);

}  // namespace Storage
}  // namespace QorCtl

#endif
