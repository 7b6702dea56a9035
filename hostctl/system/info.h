// The root of the system area: boot facts, the host's clock, the welcome
// message, user variables, kernel options, firewall and cache switches, log
// levels, dump targets and keyboard layouts. Modules and migrations, which
// this root also lists, have their own header.
#ifndef HOSTCTL_SYSTEM_INFO_H
#define HOSTCTL_SYSTEM_INFO_H

#include <string>
#include <vector>

#include "annotate.h"
#include "lib/object.h"
#include "network/address.h"
#include "storage/filesystem.h"
#include "system/kernel_opts.h"
#include "system/module.h"
#include "system/records.h"
#include "types.h"

namespace HostCtl {
namespace System {

class SystemInfo : public virtual HostCtl::Lib::HostCtlObject {
public:
    virtual HostCtl::System::Module *GetModuleByName(std::string name) = 0;
    virtual std::vector<HostCtl::System::Module *> GetLoadedModules() = 0;
    virtual bool IsModuleLoaded(std::string &name) = 0;
    virtual HostCtl::System::Migration *GetMigration(uint32 worldId, HostCtl::Network::Ipv4Address address,
                                                     uint64 migrationId) = 0;
    virtual HostCtl::System::SoftwareUuid GetSystemUuid() = 0;
    virtual std::string GetBootNicMacAddress() = 0;
    virtual std::string GetBootFsUUID() = 0;
    QC_NOTHROW virtual std::string GetBootDevice() = 0;
    // The host's clock (UTC), which runs at an offset from the machine's.
    virtual HostCtl::System::DateTime GetDateTime() = 0;
    // Sets the host's clock; the machine's clock is not touched.
    virtual void SetDateTime(HostCtl::System::DateTime dateTime) = 0;
    QC_RESULT_NAME("CacheConfiguration") virtual HostCtl::System::CacheConfiguration *GetCacheConfiguration() = 0;
    QC_RESULT_NAME("SwapInfo") virtual HostCtl::System::SwapInfo *GetSwapInfo() = 0;
    QC_RESULT_NAME("Sched") virtual HostCtl::System::Sched *GetSched() = 0;
    QC_RESULT_NAME("SnmpAgentConfig") virtual HostCtl::System::SnmpAgentConfig *GetSnmpAgentConfig() = 0;
    // "2026-12-07 10:20:00 UTC"
    virtual std::string GetFormattedDateTime() = 0;
    virtual std::string GetWelcomeMessage() = 0;
    virtual void SetWelcomeMessage(std::string text) = 0;
    // The options users see; every option with all true.
    QC_RESULT_NAME("std::vector< HostCtl::System::KernelOption *,std::allocator< HostCtl::System::KernelOption * > >")
    virtual std::vector<HostCtl::System::KernelOption *> GetKernelOptions(bool all = false) = 0;
    virtual bool HasUserVar(std::string name) = 0;
    virtual std::string GetUserVar(std::string name) = 0;
    virtual void SetUserVar(std::string name, std::string value) = 0;
    virtual void DelUserVar(std::string name) = 0;
    virtual bool IsDMAREnabled() = 0;
    virtual int GetDriverVMCapability() = 0;
    virtual void SetDefaultDriverVM() = 0;
    virtual int GetDriverVMClaimPolicy() = 0;
    virtual void SetDriverVMClaimPolicy(HostCtl::System::DriverVMClaimPolicy policy) = 0;
    virtual std::vector<HostCtl::System::Module *> GetModules() = 0;
    QC_RESULT_NAME("std::vector< HostCtl::System::ModuleNamespace,std::allocator< HostCtl::System::ModuleNamespace > >")
    virtual std::vector<HostCtl::System::ModuleNamespace> GetModuleNamespacesLoaded() = 0;
    virtual int GetSupportedVMs() = 0;
    virtual HostCtl::System::VMLimitsInfo GetVMLimitsInfo() = 0;
    virtual void SetMaintenanceModeState(HostCtl::System::MaintenanceMode state) = 0;
    virtual bool IsFirewallEnabled() = 0;
    virtual void SetFirewallEnabled(bool enabled) = 0;
    QC_RESULT_NAME("FirewallRuleset")
    virtual HostCtl::System::FirewallRuleset *GetFirewallRulesetById(std::string const &id) = 0;
    QC_RESULT_NAME(
        "std::vector< HostCtl::System::FirewallRuleset *,std::allocator< HostCtl::System::FirewallRuleset * > >")
    virtual std::vector<HostCtl::System::FirewallRuleset *> GetFirewallRulesets() = 0;
    // Drops the dynamic rules.
    virtual void DestroyFirewallFilters() = 0;
    // True: traffic no rule matches is allowed.
    virtual bool GetFirewallDefaultAction() = 0;
    virtual void SetFirewallDefaultAction(bool allow) = 0;
    // Bytes of cache each virtual disk costs.
    virtual uint64 GetCbrcOverheadPerVmdk() = 0;
    QC_RESULT_NAME("DynamicRulesetOpStatus")
    virtual HostCtl::System::DynamicRulesetOpStatus AddFirewallDynamicRule(QC_NAME("FirewallRule")
                                                                               HostCtl::System::FirewallRule &rule) = 0;
    QC_RESULT_NAME("DynamicRulesetOpStatus")
    virtual HostCtl::System::DynamicRulesetOpStatus RemoveFirewallDynamicRule(std::string const &id) = 0;
    QC_RESULT_NAME("std::vector< FirewallRule *,std::allocator< FirewallRule * > >")
    virtual std::vector<HostCtl::System::FirewallRule *> GetFirewallDynamicRules() = 0;
    virtual HostCtl::System::BootOptions GetBootOptions() = 0;
    // Puts the rulesets back as the host defines them.
    virtual void LoadFirewallRulesets() = 0;
    virtual bool IsFirewallOtherL4Allowed() = 0;
    virtual void SetFirewallOtherL4Allowed(bool allowed) = 0;
    virtual bool IsFirewallPassIGMP() = 0;
    virtual void SetFirewallPassIGMP(bool pass) = 0;
    // Configures the read cache for the next boot.
    virtual void SetCbrcEnabled(bool enabled) = 0;
    virtual bool GetCbrcRuntimeEnabled() = 0;
    virtual bool GetCbrcConfiguredEnabled() = 0;
    virtual int GetTPMState() = 0;
    virtual int GetDRTMState() = 0;
    QC_NOTHROW virtual bool IsDumpTargetEnabled() = 0;
    // Checks the links below /bootbank and /scratch (recreate: make missing
    // ones; verbose: report each).
    virtual void SetupSymlinks(bool recreate, bool verbose) = 0;
};

}  // namespace System
}  // namespace HostCtl

namespace QorCtl {
namespace System {

// The host's system root; every object is a handle on the same settings.
class QC_NO_RELATION("HostCtl::System::SystemInfo") SystemInfoImpl : public virtual HostCtl::System::SystemInfo,
                                                                     public virtual QorCtl::Lib::QorCtlObject {
public:
    enum IpmiSupport : int { IPMI_NOT_SUPPORTED = 0, IPMI_SUPPORTED = 1 };
    enum IOMMUType : int { IOMMU_NONE = 0, IOMMU_AMD = 1, IOMMU_INTEL = 2 };
    enum DMAPolicy : int { DMA_IOMMU_DISABLED = 0, DMA_IOMMU_ENABLED = 1, DMA_IOMMU_DEBUG = 2 };
    // The partitions of the boot device (GetBootPartition).
    enum TelmorPartition : int {
        TELMOR_PARTITION_INVALID = 0,
        TELMOR_PARTITION_BOOT = 1,
        TELMOR_PARTITION_SCRATCH = 2,
        TELMOR_PARTITION_KOBFS = 3,
        TELMOR_PARTITION_EXTENDED = 4,
        TELMOR_PARTITION_BOOTBANK_ONE = 5,
        TELMOR_PARTITION_BOOTBANK_TWO = 6,
        TELMOR_PARTITION_QORCORE = 7,
        TELMOR_PARTITION_STORE = 8
    };

    SystemInfoImpl();

    HostCtl::System::Module *GetModuleByName(std::string name) override;
    std::vector<HostCtl::System::Module *> GetLoadedModules() override;
    bool IsModuleLoaded(std::string &name) override;
    std::vector<HostCtl::System::Module *> GetModules() override;
    QC_RESULT_NAME("std::vector< HostCtl::System::ModuleNamespace,std::allocator< HostCtl::System::ModuleNamespace > >")
    std::vector<HostCtl::System::ModuleNamespace> GetModuleNamespacesLoaded() override;
    HostCtl::System::Migration *GetMigration(uint32 worldId, HostCtl::Network::Ipv4Address address,
                                             uint64 migrationId) override;
    bool HasUserVar(std::string name) override;
    std::string GetUserVar(std::string name) override;
    void SetUserVar(std::string name, std::string value) override;
    void DelUserVar(std::string name) override;
    HostCtl::System::SoftwareUuid GetSystemUuid() override;
    std::string GetBootNicMacAddress() override;
    std::string GetBootFsUUID() override;
    HostCtl::System::DateTime GetDateTime() override;
    void SetDateTime(HostCtl::System::DateTime dateTime) override;
    QC_RESULT_NAME("std::vector< HostCtl::System::KernelOption *,std::allocator< HostCtl::System::KernelOption * > >")
    std::vector<HostCtl::System::KernelOption *> GetKernelOptions(bool all = false) override;
    std::string GetFormattedDateTime() override;
    std::string GetWelcomeMessage() override;
    void SetWelcomeMessage(std::string text) override;
    HostCtl::System::CacheConfiguration *GetCacheConfiguration() override;
    HostCtl::System::SnmpAgentConfig *GetSnmpAgentConfig() override;
    HostCtl::System::SwapInfo *GetSwapInfo() override;
    HostCtl::System::Sched *GetSched() override;
    int GetDriverVMCapability() override;
    void SetDefaultDriverVM() override;
    int GetDriverVMClaimPolicy() override;
    void SetDriverVMClaimPolicy(HostCtl::System::DriverVMClaimPolicy policy) override;
    void SetupSymlinks(bool recreate, bool verbose) override;
    int GetTPMState() override;
    int GetDRTMState() override;
    bool IsDMAREnabled() override;
    int GetSupportedVMs() override;
    HostCtl::System::VMLimitsInfo GetVMLimitsInfo() override;
    void SetMaintenanceModeState(HostCtl::System::MaintenanceMode state) override;
    bool IsFirewallEnabled() override;
    void SetFirewallEnabled(bool enabled) override;
    void DestroyFirewallFilters() override;
    QC_RESULT_NAME(
        "std::vector< HostCtl::System::FirewallRuleset *,std::allocator< HostCtl::System::FirewallRuleset * > >")
    std::vector<HostCtl::System::FirewallRuleset *> GetFirewallRulesets() override;
    HostCtl::System::FirewallRuleset *GetFirewallRulesetById(std::string const &id) override;
    bool GetFirewallDefaultAction() override;
    void SetFirewallDefaultAction(bool allow) override;
    void LoadFirewallRulesets() override;
    uint64 GetCbrcOverheadPerVmdk() override;
    HostCtl::System::DynamicRulesetOpStatus AddFirewallDynamicRule(HostCtl::System::FirewallRule &rule) override;
    HostCtl::System::DynamicRulesetOpStatus RemoveFirewallDynamicRule(std::string const &id) override;
    QC_RESULT_NAME("std::vector< HostCtl::System::FirewallRule *,std::allocator< HostCtl::System::FirewallRule * > >")
    std::vector<HostCtl::System::FirewallRule *> GetFirewallDynamicRules() override;
    HostCtl::System::BootOptions GetBootOptions() override;
    std::string GetBootDevice() override;
    bool IsDumpTargetEnabled() override;
    bool IsFirewallOtherL4Allowed() override;
    void SetFirewallOtherL4Allowed(bool allowed) override;
    bool IsFirewallPassIGMP() override;
    void SetFirewallPassIGMP(bool pass) override;
    void SetCbrcEnabled(bool enabled) override;
    bool GetCbrcRuntimeEnabled() override;
    bool GetCbrcConfiguredEnabled() override;

    // A setting of the system section of the host's configuration, as
    // text: a settings field ("welcome", "keyboard", "timeOffset"),
    // "uservar.<name>", or "uservars" (the user variables' names, one per
    // line); "" when there is none.
    virtual std::string GetConfigFileValue(std::string key);
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
    virtual bool HasSystemUuid();
    // The kernel's own UUID, and setting it (16 bytes; an all-zero UUID is
    // refused).
    virtual HostCtl::System::SoftwareUuid GetTorvaneUuid();
    virtual void SetTorvaneUuid(HostCtl::System::SoftwareUuid uuid);
    virtual HostCtl::System::LogLevel GetLogLevel(std::string name);
    // Levels 0 to 6.
    virtual void SetLogLevel(std::string name, uint32 level);
    virtual std::vector<std::string> GetLogLevelNames();
    QC_RESULT_NAME("std::vector< HostCtl::System::LogLevel *,std::allocator< HostCtl::System::LogLevel * > >")
    virtual std::vector<HostCtl::System::LogLevel *> GetAllLogLevels();
    // Puts a component's level back to its default.
    virtual void SetDefaultLogLevel(std::string name);
    virtual std::string GetStatelessBootNicMacAddress();
    virtual bool IsPxeBooted();
    virtual bool IsStatelessCacheBooted();
    virtual bool IsStatefulInstallBooted();
    // The kernel options the host booted with, "name=value" separated by
    // blanks.
    virtual std::string GetBootCommandLine();
    virtual void SetASLRSeed(uint32 seed);
    virtual int GetIpmiSupport();
    QC_NOTHROW virtual bool GetAPEISupport();
    virtual int GetIOMMUType();
    virtual int GetDMAPolicy();
    // Raises an alert that GetConfigFileValue("alert") shows until
    // the next one; an empty text clears it.
    virtual void SetSystemAlert(std::string text);
    virtual int GetMaintenanceModeState();
    QC_NOTHROW virtual std::string GetBootVolume();
    // The boot file system (a null pointer while the storage area has no
    // file systems).
    QC_NOTHROW virtual HostCtl::Storage::VFATFileSystem *GetBootFileSystem();
    QC_NOTHROW virtual int GetBootPartition();
    virtual bool GetDebugTerminalEnabled();
    virtual void SetDebugTerminalEnabled(bool enabled);
    virtual void SendVobWhenDumpConfigurationChanged();
    // Whether the dump target holds a dump of the host's memory.
    virtual bool CheckDumpTargetCapacity();
    // Whether the scratch space has needed bytes free.
    virtual bool CheckScratchCapacity(uint64 &needed);
    // Writes a core dump of the kernel's state for reason; its file name.
    virtual std::string PerformLiveCoreDump(std::string reason);
    // Whether a panic of world worldId dumps the kernel's state.
    virtual void LiveCoreDumpOnWorldPanic(uint32 worldId, Bool enabled);
    virtual std::vector<std::string> GetKeyboardLayouts();
    virtual std::string GetKeyboardLayout();
    virtual void SetKeyboardLayout(std::string layout);
    virtual void LoadKeyboardMappings();
    // Turns the read cache back to its configured state.
    virtual void RestoreCbrc();
    void Refresh() override;
    std::string GetName() const override;
    void LoadConfig() override;

    // Tell the console and the log daemon that settings changed (each
    // counts the notices in the live state).
    HC_THROWS void NotifyDCUI();
    HC_THROWS void NotifyTwsyslogd();
};

}  // namespace System
}  // namespace QorCtl

#endif
