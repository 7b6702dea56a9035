// The root of the storage area: the host's adapters, logical units, paths,
// diagnostic partitions and files, file systems, claim rules and the
// modules registered with the storage stack. It has no base class.
#ifndef HOSTCTL_STORAGE_INFO_H
#define HOSTCTL_STORAGE_INFO_H

#include <map>
#include <string>
#include <vector>

#include "annotate.h"
#include "storage/adapter.h"
#include "storage/filesystem.h"
#include "storage/iscsi.h"
#include "storage/partition.h"
#include "storage/psa.h"
#include "types.h"

namespace HostCtl {
namespace Storage {

class DiskLun;
class Lun;
class ScsiPath;
class UnresolvedKobfsVolume;

// Objects returned belong to the library. Lookups of unknown names throw
// HostCtlException. Results that name opaque library types use their short
// names ("DiagnosticFile"): the bindings keep them apart from the
// qualified names StorageInfoImpl uses.
class QC_VIRTUALS_THROW(HC_EXCEPTION) StorageInfo {
public:
    // A module registered with the storage stack: its name, the plugin it
    // belongs to, its kind, its version and its options.
    struct QC_HIDDEN RegisteredModuleData {
        std::string name, plugin, kind, version, options;
    };

    virtual ~StorageInfo();

    // ---- adapters ----
    virtual std::vector<HostCtl::Storage::ScsiInterface *> GetScsiInterfaces() = 0;
    // By name ("qhba2").
    virtual HostCtl::Storage::ScsiInterface *GetScsiInterface(std::string name) = 0;
    virtual bool IsValidScsiInterface(std::string name) = 0;
    virtual std::vector<HostCtl::Storage::FibreChannelInterface *> GetFibreChannelInterfaces() = 0;
    QC_RESULT_NAME("std::vector< FibreChannelOverEthernetInterface * >")
    virtual std::vector<HostCtl::Storage::FibreChannelOverEthernetInterface *>
    GetFibreChannelOverEthernetInterfaces() = 0;
    virtual std::vector<HostCtl::Storage::iScsiInterface *> GetiScsiInterfaces() = 0;
    virtual std::vector<HostCtl::Storage::BlockScsiInterface *> GetBlockScsiInterfaces() = 0;
    virtual std::vector<HostCtl::Storage::IdeScsiInterface *> GetIdeScsiInterfaces() = 0;
    virtual std::vector<HostCtl::Storage::ParallelScsiInterface *> GetParallelScsiInterfaces() = 0;
    QC_RESULT_NAME("std::vector< SerialAttachedScsiInterface * >")
    virtual std::vector<HostCtl::Storage::SerialAttachedScsiInterface *> GetSerialAttachedScsiInterfaces() = 0;
    QC_RESULT_NAME("std::vector< UsbInterface * >")
    virtual std::vector<HostCtl::Storage::UsbInterface *> GetUsbInterfaces() = 0;
    QC_RESULT_NAME("std::vector< SataInterface * >")
    virtual std::vector<HostCtl::Storage::SataInterface *> GetSataInterfaces() = 0;
    // The software iSCSI adapter: enabling makes it (again); disabling is
    // refused while a device has a usable path through it and returns the
    // number of adapters removed.
    virtual void EnableSoftwareiScsi(bool enableBoot = false) = 0;
    virtual int DisableSoftwareiScsi() = 0;
    virtual bool HasSoftwareiScsiEnabled() = 0;

    // ---- logical units ----
    // Every logical unit, in the host's order; rescan first re-reads the
    // host's live state as Refresh on the root does.
    virtual std::vector<HostCtl::Storage::Lun *> GetLuns(bool rescan = false) = 0;
    // Forgets a device that has no usable path left (every path dead or
    // off), with its paths; refused for a device still in use.
    virtual void DeleteLunState(std::string name) = 0;
    // The devices of disk type.
    virtual std::vector<HostCtl::Storage::DiskLun *> GetDiskLuns() = 0;
    // The CD-ROM devices.
    virtual std::vector<HostCtl::Storage::Lun *> GetCdroms() = 0;

    // ---- diagnostic partitions and files ----
    virtual HostCtl::Storage::DiagnosticPartition *GetActiveDiagnosticPartition() = 0;
    virtual HostCtl::Storage::DiagnosticPartition *GetConfiguredDiagnosticPartition() = 0;
    // Configures the partition named name ("<device>:<number>"); activate
    // also makes it the active one. An empty name configures none.
    virtual void SetDiagnosticPartition(std::string name, bool activate = false) = 0;
    virtual HostCtl::Storage::DiagnosticPartition *FindDiagnosticPartition() = 0;
    virtual std::vector<HostCtl::Storage::DiagnosticPartition *> GetPotentialDiagnosticPartitions() = 0;
    virtual void ActivateDiagnosticPartition() = 0;
    virtual void DeactivateDiagnosticPartition() = 0;
    QC_RESULT_NAME("DiagnosticFile") virtual HostCtl::Storage::DiagnosticFile *GetActiveDiagnosticFile() = 0;
    QC_RESULT_NAME("DiagnosticFile") virtual HostCtl::Storage::DiagnosticFile *GetConfiguredDiagnosticFile() = 0;
    virtual void ActivateDiagnosticFile() = 0;
    virtual void DeactivateDiagnosticFile() = 0;
    virtual bool DeactivateDiagnosticFileOnDatastore(std::string const &datastore) = 0;
    virtual void ReactivateDiagnosticFile(bool smart) = 0;
    QC_RESULT_NAME("DiagnosticFile") virtual HostCtl::Storage::DiagnosticFile *FindDiagnosticFile() = 0;

    // ---- file systems ----
    virtual std::vector<HostCtl::Storage::FileSystem *> GetFileSystems() = 0;
    virtual std::vector<HostCtl::Storage::UnresolvedKobfsVolume *> GetUnresolvedVolumes() = 0;
    virtual std::vector<HostCtl::Storage::NetworkFileSystem *> GetNetworkFileSystems() = 0;
    virtual std::vector<HostCtl::Storage::NetworkFileSystem *> GetV3NetworkFileSystems() = 0;
    virtual std::vector<HostCtl::Storage::NetworkFileSystem *> GetV41NetworkFileSystems() = 0;
    virtual std::vector<HostCtl::Storage::VmFileSystem *> GetKobfsFileSystems(std::string name = "") = 0;
    virtual std::vector<HostCtl::Storage::VmFileSystem *> GetKobfsFileSystemsList(std::string name = "") = 0;
    virtual std::vector<HostCtl::Storage::VFATFileSystem *> GetVFATFileSystems() = 0;
    QC_RESULT_NAME("std::vector< MelvarFileSystem * >")
    virtual std::vector<HostCtl::Storage::MelvarFileSystem *> GetMelvarFileSystems() = 0;
    QC_RESULT_NAME("std::vector< PernetFileSystem * >")
    virtual std::vector<HostCtl::Storage::PernetFileSystem *> GetPernetFileSystems() = 0;
    // Mounts host:share as volume.
    virtual HostCtl::Storage::NetworkFileSystem *AddNetworkFileSystem(std::string host, std::string share,
                                                                      std::string volume) = 0;
    virtual HostCtl::Storage::NetworkFileSystem *AddV41NetworkFileSystem(std::vector<std::string> hosts,
                                                                         std::string share, std::string volume) = 0;
    virtual void RemoveNetworkFileSystem(std::string volume) = 0;
    virtual void UpdatePernetVendorProvider(QC_NAME("VendorProviderInfo")
                                                HostCtl::Storage::VendorProviderInfo const &provider) = 0;
    virtual void RemovePernetVendorProvider(std::string const &name) = 0;
    // Fills providers with the providers named name (every one when empty).
    virtual void GetPernetVendorProviders(std::string const &name,
                                          QC_NAME("std::vector< VendorProviderInfo >")
                                              std::vector<HostCtl::Storage::VendorProviderInfo> &providers) = 0;
    virtual void RestorePernetVendorProvider() = 0;
    virtual void RestorePernetContainer() = 0;
    QC_RESULT_NAME("PernetFileSystem")
    virtual HostCtl::Storage::PernetFileSystem *AddPernetFileSystem(std::string const &name, std::string &container,
                                                                    std::vector<std::string> const &providers,
                                                                    bool readOnly) = 0;
    virtual void RemovePernetFileSystem(std::string name) = 0;
    virtual HostCtl::Storage::VmFileSystem *GetFileSystemByUUID(std::string uuid) = 0;
    virtual HostCtl::Storage::VmFileSystem *GetFileSystemByLabel(std::string label) = 0;
    virtual HostCtl::Storage::VmFileSystem *GetFileSystemByPath(std::string path) = 0;
    virtual HostCtl::Storage::NetworkFileSystem *GetNetworkFileSystemByLabel(std::string label) = 0;
    QC_RESULT_NAME("MelvarFileSystem")
    virtual HostCtl::Storage::MelvarFileSystem *GetMelvarFileSystemByPath(std::string path) = 0;
    QC_RESULT_NAME("PernetFileSystem")
    virtual HostCtl::Storage::PernetFileSystem *GetPernetFileSystemByPath(std::string const &path) = 0;
    QC_RESULT_NAME("ObjectStoreFileSystem")
    virtual HostCtl::Storage::ObjectStoreFileSystem *GetObjectStoreFileSystemByPath(std::string const &path) = 0;
    // Formats partition as a file system labelled label.
    virtual HostCtl::Storage::VmFileSystem *FormatFileSystem(std::string partition, std::string label,
                                                             HostCtl::Storage::VmFileSystem::KobfsVersion version,
                                                             uint32 blockSize = 0, uint32 maxFiles = 0) = 0;
    virtual void RescanKobfs() = 0;
    // Mounts every volume that can be; whether one was.
    virtual bool AutomountVolumes() = 0;
    virtual void DeleteKobfsFileSystemState(std::string name) = 0;
    virtual HostCtl::Storage::iScsiBootTables GetiScsiBootTables() = 0;

    // ---- plugins and claim rules ----
    virtual bool IsValidPsaPluginName(std::string name) = 0;
    // The plugins that claim devices ("NMP", "HPP").
    virtual std::vector<std::string> GetPsaPluginNames() = 0;
    QC_RESULT_NAME("std::vector< PsaPlugin * >")
    virtual std::vector<HostCtl::Storage::PsaPlugin *> GetPsaPlugins() = 0;
    QC_RESULT_NAME("std::vector< PsaMultipathPlugin * >")
    virtual std::vector<HostCtl::Storage::PsaMultipathPlugin *> GetPsaMultipathPlugins() = 0;
    // Every path of every device.
    virtual std::vector<HostCtl::Storage::ScsiPath *> GetScsiPaths() = 0;
    // The rules of a class: those in the configuration, those loaded into
    // the running host, or both (a rule in both is listed once).
    QC_RESULT_NAME("std::vector< PsaClaimRule * >")
    virtual std::vector<HostCtl::Storage::PsaClaimRule *> GetPsaClaimRules(
        bool configured, bool loaded, QC_NAME("PSAClaimRuleClass") HostCtl::Storage::PSAClaimRuleClass ruleClass) = 0;
    virtual void AddPsaClaimRule(QC_NAME("PsaClaimRule") HostCtl::Storage::PsaClaimRule &rule) = 0;
    virtual void RemovePsaClaimRule(uint32 number,
                                    QC_NAME("PSAClaimRuleClass") HostCtl::Storage::PSAClaimRuleClass ruleClass) = 0;
    QC_RESULT_NAME("PsaClaimRule")
    virtual HostCtl::Storage::PsaClaimRule *GetPsaClaimRule(uint32 number,
                                                            QC_NAME("PSAClaimRuleClass")
                                                                HostCtl::Storage::PSAClaimRuleClass ruleClass) = 0;
    // Drops the rules of the class whose plugin is not registered.
    virtual void RemoveUnregisteredClaimRules(QC_NAME("PSAClaimRuleClass")
                                                  HostCtl::Storage::PSAClaimRuleClass ruleClass) = 0;
    // Drops every rule of the class that the host did not make itself.
    virtual void ClearPsaClaimRules(QC_NAME("PSAClaimRuleClass") HostCtl::Storage::PSAClaimRuleClass ruleClass) = 0;
    // Gives every unclaimed path to the plugin of the first rule it matches.
    virtual void RunPsaClaimRules(QC_NAME("PSAClaimRuleClass") HostCtl::Storage::PSAClaimRuleClass ruleClass) = 0;
    // Loads the configured rules of the class into the running host.
    virtual void LoadPsaClaimRules(QC_NAME("PSAClaimRuleClass") HostCtl::Storage::PSAClaimRuleClass ruleClass) = 0;
    virtual void SetPsaAutoClaiming(bool enable,
                                    QC_NAME("PSAClaimRuleClass") HostCtl::Storage::PSAClaimRuleClass ruleClass,
                                    bool wait) = 0;
    // Unclaims (claims) the paths that match: a plugin name (MATCH_ALL_STR
    // for any), an adapter channel, target and LUN (0xFFFFFFFF for any).
    virtual void UnclaimPaths(std::string plugin = HostCtl::Storage::PsaClaimRule::MATCH_ALL_STR,
                              uint32 channel = 0xFFFFFFFF, uint32 target = 0xFFFFFFFF, uint32 lun = 0xFFFFFFFF) = 0;
    virtual void UnclaimPathsByPlugin(std::string plugin) = 0;
    virtual void UnclaimPathsByDevice(std::string device) = 0;
    virtual void DetachFiltersFromDevice(std::string device, std::string filter) = 0;
    virtual void AttachFiltersToDevice(std::string device) = 0;
    virtual void ClaimPaths(std::string plugin = HostCtl::Storage::PsaClaimRule::MATCH_ALL_STR,
                            uint32 channel = 0xFFFFFFFF, uint32 target = 0xFFFFFFFF, uint32 lun = 0xFFFFFFFF) = 0;

    // ---- lookups ----
    // By identifier, display name or any other identifier of the device.
    virtual HostCtl::Storage::Lun *GetDeviceByName(std::string name) = 0;
    // By "/dev/disks/<identifier>".
    virtual HostCtl::Storage::Lun *GetDeviceByDevfsPath(std::string path) = 0;
    virtual HostCtl::Storage::DiskLunPartition *GetPartitionByName(std::string name) = 0;
    virtual HostCtl::Storage::DiskLunPartition *GetPartitionByNumber(std::string device, uint16 number) = 0;
    virtual HostCtl::Storage::DiskLunPartition *GetPartitionByDevfsPath(std::string path) = 0;
    // Every device's identifier with its display name.
    QC_RESULT_NAME("std::map< std::string,std::string >")
    virtual std::map<std::string, std::string> GetDisplayNameMap() = 0;
    // By runtime name ("qhba2:C0:T1:L12") or path identifier.
    virtual HostCtl::Storage::ScsiPath *GetPathByName(std::string const &name) = 0;

    // ---- registered modules ----
    virtual void RegisterModule(std::string const &name, std::string const &plugin, std::string const &kind,
                                std::string const &version, std::string const &options) = 0;
    virtual void UnRegisterModule(std::string const &name) = 0;
    virtual std::vector<std::string> GetRegistered() = 0;
    QC_RESULT_NAME("StorageInfo::RegisteredModuleData")
    virtual HostCtl::Storage::StorageInfo::RegisteredModuleData *GetRegisteredModule(std::string const name) = 0;
    // Whether plugin is registered as a module of kind.
    virtual bool IsRegisteredPsaPluginName(std::string const &plugin, std::string const &kind) = 0;

    // ---- iSCSI port binding ----
    virtual void GetiScsiBoundNicListWithPathStatus(std::string adapter,
                                                    QC_NAME("std::vector< iScsiNicProperties >")
                                                        std::vector<HostCtl::Storage::iScsiNicProperties> &nics) = 0;
    virtual void GetiScsiPnicMigrationStatus(
        std::vector<std::string> pnics,
        QC_NAME("std::map< std::string,iScsiNetworkPortalStatus >")
            std::map<std::string, HostCtl::Storage::iScsiNetworkPortalStatus> &byAdapter,
        QC_NAME("iScsiNetworkPortalStatus") HostCtl::Storage::iScsiNetworkPortalStatus &overall) = 0;
    virtual void GetiScsiMigrationDependancy(std::string pnic,
                                             QC_NAME("std::map< std::string,std::vector< std::string > >")
                                                 std::map<std::string, std::vector<std::string>> &dependants) = 0;
    virtual void GetiScsiVnicPathStatusMap(
        std::string adapter, QC_NAME("std::map< std::string,iScsiNetworkPortalStatus >")
                                 std::map<std::string, HostCtl::Storage::iScsiNetworkPortalStatus> &status) = 0;
    virtual std::vector<std::string> GetiScsiVnicPathList(std::string adapter) = 0;
    // 0 when the host interface may carry iSCSI, else why not (1 no such
    // interface, 2 not on a port group with exactly one active uplink).
    virtual int CheckVnicCompliance(std::string vnic) = 0;

    // The help text of the storage commands for topic.
    std::string ShowUsage(std::string const &topic);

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
