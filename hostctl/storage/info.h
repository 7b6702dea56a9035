// The root of the storage area: the host's logical units and paths (and,
// as their own classes are completed, adapters, partitions and file
// systems). It has no base class.
#ifndef HOSTCTL_STORAGE_INFO_H
#define HOSTCTL_STORAGE_INFO_H

#include <string>
#include <vector>

#include "annotate.h"
#include "types.h"

namespace HostCtl {
namespace Storage {

class DiskLun;
class Lun;
class ScsiPath;

// Objects returned belong to the library. Lookups of unknown names throw
// HostCtlException.
class StorageInfo {
public:
    virtual ~StorageInfo();

    // Every logical unit, in the host's order; rescan first re-reads the
    // host's live state as Refresh on the root does.
    HC_THROWS virtual std::vector<HostCtl::Storage::Lun *> GetLuns(bool rescan = false) = 0;
    // Forgets a device that has no usable path left (every path dead or
    // off), with its paths; refused for a device still in use.
    HC_THROWS virtual void DeleteLunState(std::string name) = 0;
    // The devices of disk type.
    HC_THROWS virtual std::vector<HostCtl::Storage::DiskLun *> GetDiskLuns() = 0;
    // The CD-ROM devices.
    HC_THROWS virtual std::vector<HostCtl::Storage::Lun *> GetCdroms() = 0;
    // Every path of every device.
    HC_THROWS virtual std::vector<HostCtl::Storage::ScsiPath *> GetScsiPaths() = 0;
    // By identifier, display name or any other identifier of the device.
    HC_THROWS virtual HostCtl::Storage::Lun *GetDeviceByName(std::string name) = 0;
    // By "/dev/disks/<identifier>".
    HC_THROWS virtual HostCtl::Storage::Lun *GetDeviceByDevfsPath(std::string path) = 0;
    // The multipath plugins that claim devices ("NMP", "HPP").
    HC_THROWS virtual bool IsValidPsaPluginName(std::string name) = 0;
    HC_THROWS virtual std::vector<std::string> GetPsaPluginNames() = 0;
    // By runtime name ("qhba2:C0:T1:L12") or path identifier.
    HC_THROWS virtual HostCtl::Storage::ScsiPath *GetPathByName(std::string const &name) = 0;

protected:
    StorageInfo() {}
};

// While an object of this class exists, rescans of the storage root in its
// thread (in every thread once EnableGlobal was called) re-read the host's
// live state only once: later rescans use what the first one read.
class StorageInfoScopedCache {
public:
    explicit StorageInfoScopedCache(bool global = false);
    ~StorageInfoScopedCache();
    // Makes the cache apply to every thread of the process.
    void EnableGlobal();

    StorageInfoScopedCache(StorageInfoScopedCache const &) = delete;
    StorageInfoScopedCache &operator=(StorageInfoScopedCache const &) = delete;

private:
    bool global_;
};

}  // namespace Storage
}  // namespace HostCtl

#endif
