// The library's storage root. Every object made with the constructor is a
// handle on the host's one storage area, like the root the host returns.
#ifndef HOSTCTL_STORAGE_INFO_IMPL_H
#define HOSTCTL_STORAGE_INFO_IMPL_H

#include <string>
#include <vector>

#include "annotate.h"
#include "lib/object.h"
#include "storage/info.h"
#include "types.h"

namespace QorCtl {
namespace Storage {

// A StorageInfo to the library, not to scripts: the bindings record no
// relation between the two.
class QC_NO_RELATION("HostCtl::Storage::StorageInfo") StorageInfoImpl : public virtual HostCtl::Storage::StorageInfo,
                                                                        public virtual QorCtl::Lib::QorCtlObject {
public:
    enum StorageControllerType : int {
        STORAGE_CONTROLLER_TYPE_SCSI = 0,
        STORAGE_CONTROLLER_TYPE_IDE = 1,
        STORAGE_CONTROLLER_TYPE_FLOPPY = 2,
        STORAGE_CONTROLLER_TYPE_IPI = 3,
        STORAGE_CONTROLLER_TYPE_RAID = 4,
        STORAGE_CONTROLLER_TYPE_ATA = 5,
        STORAGE_CONTROLLER_TYPE_SATA = 6,
        STORAGE_CONTROLLER_TYPE_SAS = 7,
        STORAGE_CONTROLLER_TYPE_OTHER = 128
    };

    StorageInfoImpl();

    std::vector<HostCtl::Storage::Lun *> GetLuns(bool rescan = false) override;
    void DeleteLunState(std::string name) override;
    std::vector<HostCtl::Storage::DiskLun *> GetDiskLuns() override;
    std::vector<HostCtl::Storage::Lun *> GetCdroms() override;
    std::vector<HostCtl::Storage::ScsiPath *> GetScsiPaths() override;
    HostCtl::Storage::Lun *GetDeviceByName(std::string name) override;
    HostCtl::Storage::Lun *GetDeviceByDevfsPath(std::string path) override;
    bool IsValidPsaPluginName(std::string name) override;
    std::vector<std::string> GetPsaPluginNames() override;
    HostCtl::Storage::ScsiPath *GetPathByName(std::string const &name) override;
    // Wait until the host has found its paths and devices: they are known
    // once the live state answers.
    HC_THROWS void WaitForPathDiscovery();
    HC_THROWS void WaitForDeviceDiscovery();
    // The rescan: re-reads every device and path this process has reached,
    // and the list of the host's devices.
    void Refresh() override;
    std::string GetName() const override;
    // The devices, then the paths.
    std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override;
    // Re-reads the storage configuration: as Refresh.
    void LoadConfig() override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;

    // The StorageInfo side of this object.
    QC_HIDDEN HostCtl::Storage::StorageInfo *AsStorageInfo() { return this; }
};

}  // namespace Storage
}  // namespace QorCtl

#endif
