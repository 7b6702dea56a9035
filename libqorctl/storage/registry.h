// The storage area of the simulated host: its kinds in the host's object
// store, and this process's snapshots of the devices and paths it reached.
//
// Kinds: "storage.adapter" (id "qhba2"), "storage.device" (id: the device's
// identifier, "naa.600a0980..."), "storage.path" (id: the runtime name,
// "qhba2:C0:T1:L12"; owned by its device). All three come from the seed;
// scripts change a device's display name and turn paths off and on, and a
// device with no usable path may be removed (StorageInfo::DeleteLunState),
// until the next boot finds it again.
#ifndef LIBQORCTL_STORAGE_REGISTRY_H
#define LIBQORCTL_STORAGE_REGISTRY_H

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "../host/store.h"
#include "storage/identifier.h"
#include "storage/lun_impl.h"
#include "storage/path.h"

namespace QorCtl {
namespace Storage {

extern char const kAdapterKind[];  // "storage.adapter"
extern char const kDeviceKind[];   // "storage.device"
extern char const kPathKind[];     // "storage.path"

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
void RemoveDevice(DeviceCell *cell);

// A path's state as scripts see it (PathState), from its record.
int PathStateOf(Store::Record const &path);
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
