// Mounted file systems. The storage bindings complete the classes here.
#ifndef HOSTCTL_STORAGE_FILESYSTEM_H
#define HOSTCTL_STORAGE_FILESYSTEM_H

#include <string>

#include "annotate.h"
#include "types.h"

namespace HostCtl {
namespace Storage {

// A mounted file system.
class FileSystem;
// A file system for virtual machines.
class VmFileSystem {
public:
    enum KobfsVersion : int { KOBFS_VERSION_2 = 2, KOBFS_VERSION_3 = 3, KOBFS_VERSION_5 = 5, KOBFS_VERSION_L = 51 };
    virtual ~VmFileSystem() {}
};
// A network file system volume.
class NetworkFileSystem;
// A FAT file system.
class VFATFileSystem;
// A UFS file system.
class UFSFileSystem;
// File systems of the host's other kinds (distributed object stores,
// vendor-provided containers, object stores).
class MelvarFileSystem;
class PernetFileSystem;
class ObjectStoreFileSystem;
// A vendor provider of pernet containers: its name and address.
struct VendorProviderInfo {
    std::string name;
    std::string url;
};

}  // namespace Storage
}  // namespace HostCtl

#endif
