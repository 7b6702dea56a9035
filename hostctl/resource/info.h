// The root of the resource area: the resource-group tree, the running
// virtual machines and their worlds, and the host's statistics.
//
// Statistics follow the host's clock: uptime and the processor times grow
// as time passes, the load moves within its bounds. Objects returned by
// pointer belong to the library unless said otherwise.
#ifndef HOSTCTL_RESOURCE_INFO_H
#define HOSTCTL_RESOURCE_INFO_H

#include <mutex>
#include <string>
#include <tr1/unordered_map>
#include <vector>

#include "annotate.h"
#include "lib/object.h"
#include "resource/group.h"
#include "resource/stats.h"
#include "types.h"

namespace HostCtl {
namespace Resource {

class ResourceInfo : public virtual HostCtl::Lib::HostCtlObject {
public:
    // The root group, "host".
    QC_NOTHROW virtual HostCtl::Resource::ResourceGroup *ResourceGroupRoot() = 0;
    // By path ("host/user", "/user", "user": the same group) and by
    // identifier.
    virtual HostCtl::Resource::ResourceGroup *FindResourceGroup(std::string path) = 0;
    virtual HostCtl::Resource::ResourceGroup *FindResourceGroup(uint32 id) = 0;
    // The virtual machine running that virtual processor.
    virtual HostCtl::Resource::ResourceGroup *FindResourceGroupByVcpuId(uint32 vcpuId) = 0;
    // Codes of the resource events since the host booted (a group created,
    // changed, moved, deleted; a machine stopped), oldest first, at most 64.
    QC_NOTHROW virtual std::vector<uint32> GetEvents() = 0;
    // One record per physical processor.
    virtual std::vector<HostCtl::Resource::HostCpuStats> GetHostCpuStats() = 0;
    virtual HostCtl::Resource::HostMemoryStats GetHostMemoryStats() = 0;
    virtual HostCtl::Resource::HostMemMapStats GetHostMemMapStats() = 0;
    virtual void GetHostPowerStats(HostCtl::Resource::HostPowerStats &stats) = 0;
    virtual HostCtl::Resource::HostCapacity GetHostCapacity() = 0;
    // Microseconds since the host booted, and since the machine was powered
    // on.
    virtual uint64 GetHostUptime() = 0;
    virtual uint64 GetHostHardwareUptime() = 0;
    // The kernel's memory overhead (KB) for a virtual machine of memSize MB,
    // and with fault tolerance checkpoints.
    virtual uint64 GetQorOverheadMemory(uint64 memSize) = 0;
    virtual uint64 GetFTCptQorOverheadMemory(uint64 memSize) = 0;
    virtual void GetQorOverhead(HostCtl::Resource::OverheadInfo &info) = 0;
    virtual HostCtl::Resource::MemoryClientStats &GetMemoryStatsForWorld(uint64 worldId) = 0;
    virtual uint32 GetFdUsageForWorld(uint64 worldId) = 0;
    // "" for a world that does not exist.
    QC_NOTHROW virtual std::string GetWorldName(uint64 worldId) = 0;
    virtual HostCtl::Resource::VirtualMachine *GetVirtualMachineByWorldId(uint64 worldId) = 0;
    virtual HostCtl::Resource::ResourceGroup *GetParentByWorldId(uint64 worldId) = 0;
    virtual std::vector<HostCtl::Resource::VirtualMachine *> GetRunningVirtualMachines() = 0;
    virtual bool HasRunningVirtualMachines() = 0;
    // The cartel of the machine whose configuration file that is.
    virtual uint32 GetCartelIdByConfigPath(std::string const &path) = 0;
    // Every world, and every cartel's main world; the vector belongs to the
    // caller, the worlds to the library.
    QC_WHOLE_RESULT QC_RESULT_NAME("std::vector< World *,std::allocator< World * > >") virtual std::vector<
        HostCtl::Resource::World *> GetAllWorlds() = 0;
    QC_WHOLE_RESULT QC_RESULT_NAME("std::vector< World *,std::allocator< World * > >") virtual std::vector<
        HostCtl::Resource::World *> GetAllCartels() = 0;
    virtual HostCtl::Resource::ContentBasedReadCacheInfo &GetContentBasedReadCacheInfo() = 0;
    // The storage resource manager's fault-injection counter (for its
    // tests): AvoidCollisionWithStorageRM waits while it is above zero.
    QC_NOTHROW virtual void AvoidCollisionWithStorageRM() = 0;
    QC_NOTHROW virtual void SetStorageRMInjectorFlag2(int32 value) = 0;
    QC_NOTHROW virtual int GetStorageRMInjectorFlag2() = 0;
    QC_NOTHROW virtual void IncrementStorageRMInjectorFlag2() = 0;
    QC_NOTHROW virtual void DecrementStorageRMInjectorFlag2() = 0;
    // The host's resource parameters as name and value.
    QC_NOTHROW virtual void GetHostParameters(std::tr1::unordered_map<std::string, std::string> &params) = 0;
};

}  // namespace Resource
}  // namespace HostCtl

namespace QorCtl {
namespace Resource {

class QC_NO_RELATION("HostCtl::Resource::ResourceInfo") ResourceInfoImpl
    : public virtual HostCtl::Resource::ResourceInfo,
      public virtual QorCtl::Lib::QorCtlObject {
public:
    // A handle on the host's resource area (the same as the host's root).
    ResourceInfoImpl();
    ~ResourceInfoImpl() override;

    HostCtl::Resource::ResourceGroup *ResourceGroupRoot() override;
    HostCtl::Resource::ResourceGroup *FindResourceGroup(std::string path) override;
    HostCtl::Resource::ResourceGroup *FindResourceGroup(uint32 id) override;
    HostCtl::Resource::ResourceGroup *FindResourceGroupByVcpuId(uint32 vcpuId) override;
    std::vector<uint32> GetEvents() override;
    std::vector<HostCtl::Resource::HostCpuStats> GetHostCpuStats() override;
    HostCtl::Resource::HostMemoryStats GetHostMemoryStats() override;
    HostCtl::Resource::HostMemMapStats GetHostMemMapStats() override;
    void GetHostPowerStats(HostCtl::Resource::HostPowerStats &stats) override;
    HostCtl::Resource::HostCapacity GetHostCapacity() override;
    uint64 GetHostUptime() override;
    uint64 GetHostHardwareUptime() override;
    uint64 GetQorOverheadMemory(uint64 memSize) override;
    uint64 GetFTCptQorOverheadMemory(uint64 memSize) override;
    void GetQorOverhead(HostCtl::Resource::OverheadInfo &info) override;
    HostCtl::Resource::MemoryClientStats &GetMemoryStatsForWorld(uint64 worldId) override;
    uint32 GetFdUsageForWorld(uint64 worldId) override;
    std::string GetWorldName(uint64 worldId) override;
    HostCtl::Resource::VirtualMachine *GetVirtualMachineByWorldId(uint64 worldId) override;
    HostCtl::Resource::ResourceGroup *GetParentByWorldId(uint64 worldId) override;
    std::vector<HostCtl::Resource::VirtualMachine *> GetRunningVirtualMachines() override;
    bool HasRunningVirtualMachines() override;
    uint32 GetCartelIdByConfigPath(std::string const &path) override;
    QC_WHOLE_RESULT std::vector<HostCtl::Resource::World *> GetAllWorlds() override;
    QC_WHOLE_RESULT std::vector<HostCtl::Resource::World *> GetAllCartels() override;
    HostCtl::Resource::ContentBasedReadCacheInfo &GetContentBasedReadCacheInfo() override;
    void AvoidCollisionWithStorageRM() override;
    void SetStorageRMInjectorFlag2(int32 value) override;
    int GetStorageRMInjectorFlag2() override;
    void IncrementStorageRMInjectorFlag2() override;
    void DecrementStorageRMInjectorFlag2() override;
    void GetHostParameters(std::tr1::unordered_map<std::string, std::string> &params) override;
    void Refresh() override;
    void LoadConfig() override;
    std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
    std::string GetName() const override;
    // A group with that path exists.
    static bool IsValidResourceGroup(std::string path);

private:
    // Records handed out by reference: overwritten by the next call.
    std::mutex mutex_;
    HostCtl::Resource::MemoryClientStats worldStats_;
    HostCtl::Resource::ContentBasedReadCacheInfo *cacheInfo_ = nullptr;
};

}  // namespace Resource
}  // namespace QorCtl

#endif
