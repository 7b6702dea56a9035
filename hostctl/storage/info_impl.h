// The library's storage root. Every object made with the constructor is a
// handle on the host's one storage area, like the root the host returns.
#ifndef HOSTCTL_STORAGE_INFO_IMPL_H
#define HOSTCTL_STORAGE_INFO_IMPL_H

#include <map>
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
    // The enumerators are numbered explicitly and are not contiguous: SCSI through SAS take 0 to
    // 7, and OTHER jumps to 128. Any code that maps a raw int onto this enum must test for 128 on
    // its own and must not assume the range ends at 7. None of the methods declared in this class
    // takes or returns the type.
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

    // The public constructor is how callers make a root, since StorageInfo's own constructor is
    // protected. Both bases are virtual, so this class, as the most-derived one, initialises
    // HostCtlObject and QorCtlObject directly; any further subclass takes over that duty.
    StorageInfoImpl();

    // From here through CheckVnicCompliance, each declaration overrides a pure virtual of
    // StorageInfo. The override keyword makes any change to a signature on either side fail at
    // compile time rather than leave a silent overload.
    std::vector<HostCtl::Storage::ScsiInterface *> GetScsiInterfaces() override;
    HostCtl::Storage::ScsiInterface *GetScsiInterface(std::string name) override;
    bool IsValidScsiInterface(std::string name) override;
    std::vector<HostCtl::Storage::FibreChannelInterface *> GetFibreChannelInterfaces() override;
    // The binding name spells out the same vector type in full, allocator included, where the
    // StorageInfo declaration uses the short element name. If the return type changes, this string
    // must change with it.
    QC_RESULT_NAME(
        "std::vector< HostCtl::Storage::FibreChannelOverEthernetInterface *,std::allocator< "
        "HostCtl::Storage::FibreChannelOverEthernetInterface * > >")
    std::vector<HostCtl::Storage::FibreChannelOverEthernetInterface *> GetFibreChannelOverEthernetInterfaces() override;
    std::vector<HostCtl::Storage::iScsiInterface *> GetiScsiInterfaces() override;
    std::vector<HostCtl::Storage::BlockScsiInterface *> GetBlockScsiInterfaces() override;
    std::vector<HostCtl::Storage::IdeScsiInterface *> GetIdeScsiInterfaces() override;
    std::vector<HostCtl::Storage::ParallelScsiInterface *> GetParallelScsiInterfaces() override;
    QC_RESULT_NAME(
        "std::vector< HostCtl::Storage::SerialAttachedScsiInterface *,std::allocator< "
        "HostCtl::Storage::SerialAttachedScsiInterface * > >")
    std::vector<HostCtl::Storage::SerialAttachedScsiInterface *> GetSerialAttachedScsiInterfaces() override;
    QC_RESULT_NAME("std::vector< HostCtl::Storage::UsbInterface *,std::allocator< HostCtl::Storage::UsbInterface * > >")
    std::vector<HostCtl::Storage::UsbInterface *> GetUsbInterfaces() override;
    QC_RESULT_NAME(
        "std::vector< HostCtl::Storage::SataInterface *,std::allocator< HostCtl::Storage::SataInterface * > >")
    std::vector<HostCtl::Storage::SataInterface *> GetSataInterfaces() override;
    // Default arguments on virtual functions come from the static type of the call. A call through
    // StorageInfo* uses the base default and a call through StorageInfoImpl* uses this one, so the
    // two must stay equal.
    void EnableSoftwareiScsi(bool enableBoot = false) override;
    int DisableSoftwareiScsi() override;
    bool HasSoftwareiScsiEnabled() override;
    // The default false must match the base declaration for the same reason as above. With false,
    // the rescan that Refresh performs is skipped.
    std::vector<HostCtl::Storage::Lun *> GetLuns(bool rescan = false) override;
    void DeleteLunState(std::string name) override;
    std::vector<HostCtl::Storage::DiskLun *> GetDiskLuns() override;
    std::vector<HostCtl::Storage::Lun *> GetCdroms() override;
    HostCtl::Storage::DiagnosticPartition *GetActiveDiagnosticPartition() override;
    HostCtl::Storage::DiagnosticPartition *GetConfiguredDiagnosticPartition() override;
    // The default activate value is repeated from StorageInfo and must be kept identical to it.
    void SetDiagnosticPartition(std::string name, bool activate = false) override;
    HostCtl::Storage::DiagnosticPartition *FindDiagnosticPartition() override;
    std::vector<HostCtl::Storage::DiagnosticPartition *> GetPotentialDiagnosticPartitions() override;
    void ActivateDiagnosticPartition() override;
    void DeactivateDiagnosticPartition() override;
    HostCtl::Storage::DiagnosticFile *GetActiveDiagnosticFile() override;
    HostCtl::Storage::DiagnosticFile *GetConfiguredDiagnosticFile() override;
    void ActivateDiagnosticFile() override;
    void DeactivateDiagnosticFile() override;
    bool DeactivateDiagnosticFileOnDatastore(std::string const &datastore) override;
    void ReactivateDiagnosticFile(bool smart) override;
    HostCtl::Storage::DiagnosticFile *FindDiagnosticFile() override;
    std::vector<HostCtl::Storage::FileSystem *> GetFileSystems() override;
    std::vector<HostCtl::Storage::UnresolvedKobfsVolume *> GetUnresolvedVolumes() override;
    std::vector<HostCtl::Storage::NetworkFileSystem *> GetNetworkFileSystems() override;
    std::vector<HostCtl::Storage::NetworkFileSystem *> GetV3NetworkFileSystems() override;
    std::vector<HostCtl::Storage::NetworkFileSystem *> GetV41NetworkFileSystems() override;
    // The empty-string default for name is repeated from the base declaration. Keep it the same on
    // both sides, here and on GetKobfsFileSystemsList.
    std::vector<HostCtl::Storage::VmFileSystem *> GetKobfsFileSystems(std::string name = "") override;
    std::vector<HostCtl::Storage::VmFileSystem *> GetKobfsFileSystemsList(std::string name = "") override;
    std::vector<HostCtl::Storage::VFATFileSystem *> GetVFATFileSystems() override;
    QC_RESULT_NAME(
        "std::vector< HostCtl::Storage::MelvarFileSystem *,std::allocator< HostCtl::Storage::MelvarFileSystem * > >")
    std::vector<HostCtl::Storage::MelvarFileSystem *> GetMelvarFileSystems() override;
    QC_RESULT_NAME(
        "std::vector< HostCtl::Storage::PernetFileSystem *,std::allocator< HostCtl::Storage::PernetFileSystem * > >")
    std::vector<HostCtl::Storage::PernetFileSystem *> GetPernetFileSystems() override;
    HostCtl::Storage::NetworkFileSystem *AddNetworkFileSystem(std::string host, std::string share,
                                                              std::string volume) override;
    HostCtl::Storage::NetworkFileSystem *AddV41NetworkFileSystem(std::vector<std::string> hosts, std::string share,
                                                                 std::string volume) override;
    void RemoveNetworkFileSystem(std::string volume) override;
    void UpdatePernetVendorProvider(HostCtl::Storage::VendorProviderInfo const &provider) override;
    void RemovePernetVendorProvider(std::string const &name) override;
    void GetPernetVendorProviders(std::string const &name,
                                  QC_NAME("std::vector< HostCtl::Storage::VendorProviderInfo,std::allocator< "
                                          "HostCtl::Storage::VendorProviderInfo > >")
                                      std::vector<HostCtl::Storage::VendorProviderInfo> &providers) override;
    void RestorePernetVendorProvider() override;
    void RestorePernetContainer() override;
    // The container parameter is a non-const reference because the base declares it that way; an
    // override has to match the parameter types exactly.
    HostCtl::Storage::PernetFileSystem *AddPernetFileSystem(std::string const &name, std::string &container,
                                                            std::vector<std::string> const &providers,
                                                            bool readOnly) override;
    void RemovePernetFileSystem(std::string name) override;
    HostCtl::Storage::VmFileSystem *GetFileSystemByUUID(std::string uuid) override;
    HostCtl::Storage::VmFileSystem *GetFileSystemByLabel(std::string label) override;
    HostCtl::Storage::VmFileSystem *GetFileSystemByPath(std::string path) override;
    HostCtl::Storage::NetworkFileSystem *GetNetworkFileSystemByLabel(std::string label) override;
    HostCtl::Storage::MelvarFileSystem *GetMelvarFileSystemByPath(std::string path) override;
    HostCtl::Storage::PernetFileSystem *GetPernetFileSystemByPath(std::string const &path) override;
    HostCtl::Storage::ObjectStoreFileSystem *GetObjectStoreFileSystemByPath(std::string const &path) override;
    // The version argument must be one of the KobfsVersion values 2, 3, 5 or 51. Both sizes
    // default to 0 on this side and on StorageInfo alike.
    HostCtl::Storage::VmFileSystem *FormatFileSystem(std::string partition, std::string label,
                                                     HostCtl::Storage::VmFileSystem::KobfsVersion version,
                                                     uint32 blockSize = 0, uint32 maxFiles = 0) override;
    void RescanKobfs() override;
    bool AutomountVolumes() override;
    void DeleteKobfsFileSystemState(std::string name) override;
    HostCtl::Storage::iScsiBootTables GetiScsiBootTables() override;
    bool IsValidPsaPluginName(std::string name) override;
    std::vector<std::string> GetPsaPluginNames() override;
    QC_RESULT_NAME("std::vector< HostCtl::Storage::PsaPlugin *,std::allocator< HostCtl::Storage::PsaPlugin * > >")
    std::vector<HostCtl::Storage::PsaPlugin *> GetPsaPlugins() override;
    QC_RESULT_NAME(
        "std::vector< HostCtl::Storage::PsaMultipathPlugin *,std::allocator< HostCtl::Storage::PsaMultipathPlugin * > "
        ">")
    std::vector<HostCtl::Storage::PsaMultipathPlugin *> GetPsaMultipathPlugins() override;
    std::vector<HostCtl::Storage::ScsiPath *> GetScsiPaths() override;
    QC_RESULT_NAME("std::vector< HostCtl::Storage::PsaClaimRule *,std::allocator< HostCtl::Storage::PsaClaimRule * > >")
    std::vector<HostCtl::Storage::PsaClaimRule *> GetPsaClaimRules(
        bool configured, bool loaded, HostCtl::Storage::PSAClaimRuleClass ruleClass) override;
    // The rule is taken by non-const reference, matching the base signature.
    void AddPsaClaimRule(HostCtl::Storage::PsaClaimRule &rule) override;
    void RemovePsaClaimRule(uint32 number, HostCtl::Storage::PSAClaimRuleClass ruleClass) override;
    HostCtl::Storage::PsaClaimRule *GetPsaClaimRule(uint32 number,
                                                    HostCtl::Storage::PSAClaimRuleClass ruleClass) override;
    void RemoveUnregisteredClaimRules(HostCtl::Storage::PSAClaimRuleClass ruleClass) override;
    void ClearPsaClaimRules(HostCtl::Storage::PSAClaimRuleClass ruleClass) override;
    void RunPsaClaimRules(HostCtl::Storage::PSAClaimRuleClass ruleClass) override;
    void LoadPsaClaimRules(HostCtl::Storage::PSAClaimRuleClass ruleClass) override;
    void SetPsaAutoClaiming(bool enable, HostCtl::Storage::PSAClaimRuleClass ruleClass, bool wait) override;
    // The wildcard defaults, MATCH_ALL_STR and 0xFFFFFFFF for channel, target and LUN, are copied
    // from StorageInfo. They must stay in step with it so that a call with no arguments unclaims
    // the same set of paths whichever pointer type it goes through. ClaimPaths follows the same
    // rule.
    void UnclaimPaths(std::string plugin = HostCtl::Storage::PsaClaimRule::MATCH_ALL_STR, uint32 channel = 0xFFFFFFFF,
                      uint32 target = 0xFFFFFFFF, uint32 lun = 0xFFFFFFFF) override;
    void UnclaimPathsByPlugin(std::string plugin) override;
    void UnclaimPathsByDevice(std::string device) override;
    void DetachFiltersFromDevice(std::string device, std::string filter) override;
    void AttachFiltersToDevice(std::string device) override;
    void ClaimPaths(std::string plugin = HostCtl::Storage::PsaClaimRule::MATCH_ALL_STR, uint32 channel = 0xFFFFFFFF,
                    uint32 target = 0xFFFFFFFF, uint32 lun = 0xFFFFFFFF) override;
    HostCtl::Storage::Lun *GetDeviceByName(std::string name) override;
    HostCtl::Storage::Lun *GetDeviceByDevfsPath(std::string path) override;
    HostCtl::Storage::DiskLunPartition *GetPartitionByName(std::string name) override;
    HostCtl::Storage::DiskLunPartition *GetPartitionByNumber(std::string device, uint16 number) override;
    HostCtl::Storage::DiskLunPartition *GetPartitionByDevfsPath(std::string path) override;
    std::map<std::string, std::string> GetDisplayNameMap() override;
    HostCtl::Storage::ScsiPath *GetPathByName(std::string const &name) override;
    void RegisterModule(std::string const &name, std::string const &plugin, std::string const &kind,
                        std::string const &version, std::string const &options) override;
    void UnRegisterModule(std::string const &name) override;
    std::vector<std::string> GetRegistered() override;
    // The name parameter is a const value. Top-level const is not part of a function's signature,
    // so this still overrides the base member, which declares the parameter the same way.
    HostCtl::Storage::StorageInfo::RegisteredModuleData *GetRegisteredModule(std::string const name) override;
    bool IsRegisteredPsaPluginName(std::string const &plugin, std::string const &kind) override;
    // The output vector is filled in place through the reference. Its binding name is the fully
    // qualified vector type, unlike the short name on the base declaration.
    void GetiScsiBoundNicListWithPathStatus(std::string adapter,
                                            QC_NAME("std::vector< HostCtl::Storage::iScsiNicProperties,std::allocator< "
                                                    "HostCtl::Storage::iScsiNicProperties > >")
                                                std::vector<HostCtl::Storage::iScsiNicProperties> &nics) override;
    // Both results are written through references: byAdapter holds a status per adapter, and
    // overall holds a single combined status.
    void GetiScsiPnicMigrationStatus(std::vector<std::string> pnics,
                                     std::map<std::string, HostCtl::Storage::iScsiNetworkPortalStatus> &byAdapter,
                                     HostCtl::Storage::iScsiNetworkPortalStatus &overall) override;
    void GetiScsiMigrationDependancy(std::string pnic,
                                     QC_NAME("std::map< std::string,std::vector< std::string > >")
                                         std::map<std::string, std::vector<std::string>> &dependants) override;
    void GetiScsiVnicPathStatusMap(std::string adapter,
                                   std::map<std::string, HostCtl::Storage::iScsiNetworkPortalStatus> &status) override;
    std::vector<std::string> GetiScsiVnicPathList(std::string adapter) override;
    int CheckVnicCompliance(std::string vnic) override;

    // ---- claim-rule classes and plugins ----
    // "MP", "Filter", "VAAI" or "VAAI_Filter" for a class.
    virtual std::string GetClaimRuleClassString(HostCtl::Storage::PSAClaimRuleClass ruleClass);
    // Takes a class name as text and returns the matching PSAClaimRuleClass value. It goes with
    // GetClaimRuleClassString, which works in the other direction.
    virtual HostCtl::Storage::PSAClaimRuleClass GetClaimRuleClass(std::string name);
    // The configuration of the plugin named name, one "key=value" a line.
    virtual std::string GetPluginConfigString(std::string name);
    // Whether a world holds the device open or the host uses it (for dumps
    // or swap).
    virtual bool CheckLunInUse(std::string const &name);
    // The filter plugins are kept apart from GetPsaPlugins and GetPsaMultipathPlugins, which are
    // part of the StorageInfo interface. These plugins can only be listed through this class.
    QC_RESULT_NAME(
        "std::vector< HostCtl::Storage::PsaFilterPlugin *,std::allocator< HostCtl::Storage::PsaFilterPlugin * > >")
    virtual std::vector<HostCtl::Storage::PsaFilterPlugin *> GetPsaFilterPlugins();
    QC_RESULT_NAME(
        "std::vector< HostCtl::Storage::PsaZepaPlugin *,std::allocator< HostCtl::Storage::PsaZepaPlugin * > >")
    virtual std::vector<HostCtl::Storage::PsaZepaPlugin *> GetPsaZepaPlugins();
    // Checks a class name as text. GetPsaClaimRuleClasses lists the names of all the classes.
    virtual bool IsValidPsaClaimRuleClass(std::string name);
    virtual std::vector<std::string> GetPsaClaimRuleClasses();
    // Wait until the host has found its paths and devices: they are known
    // once the live state answers.
    virtual void WaitForPathDiscovery();
    virtual void WaitForDeviceDiscovery();

    // ---- swap, diagnostics and scratch ----
    virtual HostCtl::Storage::DiskLunPartition *GetUWSwapPartition();
    // The size is given as an int number of megabytes, which sets the largest size that can be
    // asked for.
    virtual void SetUWSwapPartition(std::string name, int sizeMb);
    virtual bool IsActiveDiagnosticPartitionEnabled();
    virtual void UnconfigureDiagnosticPartition();
    // unused restricts the result to partitions that nothing uses, and type restricts it to
    // partitions of the given PartitionType.
    virtual std::vector<HostCtl::Storage::DiskLunPartition *> GetPotentialDiskPartitions(
        bool unused, HostCtl::Storage::DiskLunPartition::PartitionType type);
    virtual bool IsActiveDiagnosticFileEnabled();
    // Works like SetDiagnosticPartition but for a file path. activate defaults to false, so the
    // file is only configured unless activate is true.
    virtual void SetDiagnosticFile(std::string path, bool activate = false);
    virtual void UnconfigureDiagnosticFile();
    QC_RESULT_NAME(
        "std::vector< HostCtl::Storage::DiagnosticFile *,std::allocator< HostCtl::Storage::DiagnosticFile * > >")
    virtual std::vector<HostCtl::Storage::DiagnosticFile *> GetPotentialDiagnosticFiles();
    // What a core dump of this host needs, in bytes.
    virtual uint64 GetRecommendedDumpSize();
    // UFSFileSystem is only forward-declared in filesystem.h. A vector of pointers to it compiles
    // with the type still incomplete, but any caller that dereferences an element needs the full
    // definition.
    virtual std::vector<HostCtl::Storage::UFSFileSystem *> GetUFSFileSystems();
    // Both Smart variants return the object they made active, a partition here and a file on the
    // next line, rather than returning nothing as ActivateDiagnosticPartition does.
    virtual HostCtl::Storage::DiagnosticPartition *SmartActivateDiagnosticPartition();
    virtual HostCtl::Storage::DiagnosticFile *SmartActivateDiagnosticFile();
    // Takes a size, a datastore and a file name. AutoAddDiagnosticFile takes the same three
    // parameters in the same order.
    virtual void CreateDiagnosticFile(uint64 size, std::string const &datastore, std::string const &name);

    // The rescan: re-reads every device and path this process has reached,
    // and the list of the host's devices.
    void Refresh() override;
    // GetName is const, unlike most members here, so it can be called on a const root.
    std::string GetName() const override;
    // The adapters, the devices, then the paths.
    std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override;
    // Re-reads the storage configuration: as Refresh.
    void LoadConfig() override;
    // The parts of the configuration that wait for the network: as Refresh.
    virtual void LoadLateConfig();
    // Re-apply one part of the saved configuration to the running host.
    virtual void RestoreIscsi();
    // Each of these restore methods re-applies one slice of the saved configuration: network file
    // systems as a whole, their V3 and V41 kinds, multipath, PSA and force-mounted volumes.
    virtual void RestoreNetworkFilesystems();
    virtual void RestoreV3NetworkFilesystems();
    virtual void RestoreV41NetworkFilesystems();
    virtual void RestoreMultipath();
    virtual void RestorePsaConfig();
    virtual void RestoreForceMountedKobfs();
    // Whether the host has a name server to resolve file-system hosts.
    virtual bool CanResolveHostNames();
    // 1 when the host booted from an iSCSI device, else 0.
    virtual int SoftwareiScsiBootEnabled();
    // Both flags default to true: the adapter is enabled first and the call waits for the device.
    // Passing false skips the matching step.
    virtual void MountiScsiBootLun(bool enableAdapter = true, bool waitForDevice = true);
    // Overrides the object printer hook shared with the other QorCtlObject classes, DeviceUidImpl
    // among them.
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
    // Configures what a host needs at boot: a diagnostic partition when
    // none is configured and one can be found.
    virtual void AutoConfigStorage();
    // The minimum scratch size is computed from the size of the disk passed in. The result is a
    // uint64, so large disks do not overflow it.
    virtual uint64 GetRecommendedMinScratchPartitionSize(uint64 diskSize);
    // Returns the scratch area as a generic FileSystem pointer rather than one of the specific
    // file-system types.
    virtual HostCtl::Storage::FileSystem *GetScratchPartition();
    // Has the same parameter list as CreateDiagnosticFile, so the two calls can be swapped at a
    // call site without changing the arguments.
    virtual void AutoAddDiagnosticFile(uint64 size, std::string const &datastore, std::string const &name);

    // The StorageInfo side of this object.
    QC_HIDDEN HostCtl::Storage::StorageInfo *AsStorageInfo() { return this; }
};

}  // namespace Storage
}  // namespace QorCtl

#endif
