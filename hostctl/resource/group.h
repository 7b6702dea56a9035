// Resource groups and virtual machines.
//
// The host shares out its processors and memory through a tree of resource
// groups. The root is "host"; a group's path is its ancestors' names and its
// own joined by "/" ("host/user/web"). Every group has an identifier that
// never changes, a name unique among its siblings, flags, a CPU and a memory
// allocation, and statistics. The running virtual machines are the leaves.
//
// Rules the host holds every change to: a name is 1 to MAX_RGNAME_SZ
// letters, digits, '-', '_' or '.' (not "." or ".."), unique among its
// siblings; a path is at most MAX_RGPATH_SZ characters; an allocation's
// reservation is at most its limit; the reservations of a group's children
// add up to at most the group's own reservation (admission control; a group
// whose minimum limit is above its reservation may grow its reservation up
// to the minimum limit to admit its children: an expandable reservation);
// predefined groups are not renamed, moved or deleted; a group with running
// virtual machines is not deleted. A refused change throws HostCtlException
// and changes nothing. Every object returned belongs to the library; a
// handle on a removed group throws "Resource group <id> no longer exists".
#ifndef HOSTCTL_RESOURCE_GROUP_H
#define HOSTCTL_RESOURCE_GROUP_H

#include <string>
#include <vector>

#include "annotate.h"
#include "lib/object.h"
#include "resource/allocation.h"
#include "resource/stats.h"
#include "types.h"

namespace HostCtl {
namespace Storage {
class DiskLun;
}

namespace Resource {

class VirtualMachine;

// How a virtual machine is stopped.
enum KillType : int { VM_KILL_SIGTERM = 0, VM_KILL_SIGKILL = 1, VM_KILL_WUXKILL = 2, VM_KILL_WUXHARDKILL = 3 };
// The interval of a load figure, in minutes.
enum CpuLoadInterval : int { CPULOADINTERVAL_MIN1 = 1, CPULOADINTERVAL_MIN5 = 5, CPULOADINTERVAL_MIN15 = 15 };

class ResourceGroup : public virtual HostCtl::Lib::HostCtlObject {
public:
    // Flags of a group (GetGroupFlags).
    enum GroupFlags : int {
        RES_GROUP_PREDEFINED = 1,
        RES_GROUP_LEAF = 2,
        RES_GROUP_VM = 4,
        RES_GROUP_UW = 8,
        RES_GROUP_SYSTEM = 16,
        RES_GROUP_TESTWORLD = 32,
        RES_GROUP_PROTECTED = 64,
        RES_GROUP_SELF_DESTRUCT = 128,
        RES_GROUP_NON_PERSISTENT = 256,
        RES_GROUP_KERNEL_MANAGED = 512,
        RES_GROUP_KERNEL_UNMANAGED = 1024,
        RES_GROUP_USER_GROUP = 4096,
        RES_GROUP_CONTAINER = 8192,
        RES_GROUP_SUB_CONTAINER = 16384,
        RES_GROUP_VMM_SUB_CONTAINER = 32768
    };
    // The longest group name and the longest path.
    static const int MAX_RGNAME_SZ;
    static const int MAX_RGPATH_SZ;
    // Latency sensitivity levels and their names.
    static const int64 LATENCY_SENSITIVE_UNDEF;
    static const int64 LATENCY_SENSITIVE_HIGH;
    static const int64 LATENCY_SENSITIVE_MEDIUM;
    static const int64 LATENCY_SENSITIVE_NORMAL;
    static const int64 LATENCY_SENSITIVE_LOW;
    static const int64 LATENCY_SENSITIVE_AUTO;
    static const std::string LATENCY_SENSITIVE_UNDEF_STR;
    static const std::string LATENCY_SENSITIVE_HIGH_STR;
    static const std::string LATENCY_SENSITIVE_MEDIUM_STR;
    static const std::string LATENCY_SENSITIVE_NORMAL_STR;
    static const std::string LATENCY_SENSITIVE_LOW_STR;
    static const std::string LATENCY_SENSITIVE_AUTO_STR;

    // A path in its one spelling: "/" separators, no empty, "." or trailing
    // parts, ".." taking away the part before it, and "host/" in front of a
    // path that does not start with "host" ("/user//web/" ->
    // "host/user/web"). A path that climbs above the root normalizes to "".
    static std::string NormalizePath(std::string path);
    // The parts of the normalized path, into parts (emptied first).
    static void GetPathVector(std::string path, std::vector<std::string> &parts);

    QC_NOTHROW virtual uint64 GetGroupId() = 0;
    virtual std::string GetPathName() = 0;
    virtual std::string GetGroupName() = 0;
    // Renames the group (unique among its siblings; not a predefined group).
    virtual void SetGroupName(std::string name) = 0;
    // The world that leads the group: a virtual machine's main world, 0 for
    // other groups.
    virtual uint64 GetLeaderId() = 0;
    // The parent's identifier, 0 for the root.
    virtual uint64 GetParentId() = 0;
    // Moves the group below another group (not below itself or its own
    // descendants; admission control applies in its new place).
    virtual void SetParentId(uint64 parentId) = 0;
    virtual uint32 GetGroupFlags() = 0;
    // Deletes the group and the empty groups below it.
    virtual void DeleteGroup() = 0;
    // Deletes the child group of that name (or relative path).
    virtual void DeleteGroup(std::string name) = 0;
    // The allocation as configured (a new record for the caller); with units, its amounts converted to
    // them (MB, KB, pages, bytes; percent of the host for either).
    QC_OWNED virtual HostCtl::Resource::MemoryResourceAllocation *GetMemoryAllocation() = 0;
    QC_OWNED virtual HostCtl::Resource::MemoryResourceAllocation *GetMemoryAllocation(
        HostCtl::Resource::ResourceAllocation::ResourceUnits units) = 0;
    // Changes what the allocation sets; what it leaves unset stays.
    virtual void SetMemoryAllocation(HostCtl::Resource::MemoryResourceAllocation &alloc) = 0;
    QC_OWNED virtual HostCtl::Resource::CpuResourceAllocation *GetCpuAllocation() = 0;
    virtual void SetCpuAllocation(HostCtl::Resource::CpuResourceAllocation &alloc) = 0;
    QC_OWNED virtual HostCtl::Resource::CpuResourceAllocation *GetCpuAllocation(
        HostCtl::Resource::ResourceAllocation::ResourceUnits units) = 0;
    // Both in one change: accepted or refused together.
    virtual void SetCpuMemoryAllocation(HostCtl::Resource::CpuResourceAllocation &cpu,
                                        HostCtl::Resource::MemoryResourceAllocation &memory) = 0;
    // Statistics as of the call (the record belongs to the group and is
    // overwritten by the next call).
    virtual HostCtl::Resource::MemoryStats &GetMemoryStats() = 0;
    virtual HostCtl::Resource::CpuStats &GetCpuStats() = 0;
    virtual void GetCpuLoadHistory(HostCtl::Resource::CpuLoadUnit unit, HostCtl::Resource::CpuLoadHistory &history) = 0;
    virtual void GetCpuLoad(HostCtl::Resource::CpuLoadInterval interval, HostCtl::Resource::CpuLoadUnit unit,
                            HostCtl::Resource::CpuLoad &load) = 0;
    // The times of one virtual processor of the group (by its vcpu id).
    virtual HostCtl::Resource::CpuTimes &GetCpuTimes(uint32 vcpuId) = 0;
    virtual HostCtl::Resource::VcpuStats &GetVcpuStats(uint32 vcpuId) = 0;
    virtual HostCtl::Resource::NumaStats &GetNumaStats() = 0;
    virtual void GetPowerStats(QC_NAME("PowerStats") HostCtl::Resource::PowerStats &stats) = 0;
    // The virtual machines anywhere below the group.
    virtual std::vector<HostCtl::Resource::VirtualMachine *> GetVirtualMachines() = 0;
    // The group's children (groups and virtual machines).
    virtual std::vector<HostCtl::Resource::ResourceGroup *> GetGroupMembers() = 0;
    // The vcpu ids of the group's virtual processors.
    virtual std::vector<uint32> GetVcpuList() = 0;
    virtual int64 GetLatencySensitivity() = 0;
    virtual void SetLatencySensitivity(int64 level) = 0;
    virtual std::string GetLatencySensitivityString() = 0;
    virtual void SetLatencySensitivityString(std::string const &level) = 0;
    // Creates a child group with nothing reserved, or as settings says.
    virtual HostCtl::Resource::ResourceGroup *AddGroupMember(std::string name) = 0;
    virtual HostCtl::Resource::ResourceGroup *AddGroupMember(HostCtl::Resource::ResourceGroupSpec &settings) = 0;
    // What the group has (its reservations, MHz and MB) and how much of it
    // its children reserve.
    QC_OWNED virtual HostCtl::Resource::HostCapacity *GetGroupCapacity() = 0;
    // The shares as a number: a level converted by the group's reservation.
    virtual uint32 GetCpuNumericShareValue();
    virtual uint64 GetMemNumericShareValue();
};

// A running virtual machine: a leaf of the tree.
class VirtualMachine : public virtual HostCtl::Resource::ResourceGroup {
public:
    virtual HostCtl::Resource::VMSwapInfo &GetSwapInfo() = 0;
    virtual HostCtl::Resource::MemoryClientStats &GetMemoryClientStats() = 0;
    virtual uint32 GetNumVcpus() = 0;
    virtual HostCtl::Resource::VMOverheadStats &GetVMOverheadStats() = 0;
    virtual HostCtl::Resource::AffinityInfo &GetAffinityInfo() = 0;
    // The host processors the machine may run on (empty: any).
    virtual std::vector<uint32> GetAffinity() = 0;
    // Each processor at most once and below the host's count; at least as
    // many as the machine has virtual processors.
    HC_THROWS QC_THROWS_TYPE("std::exception") virtual void SetAffinity(std::vector<uint32> cpus) = 0;
    HC_THROWS QC_THROWS_TYPE("std::exception") virtual void SetAffinity(uint32 cpu) = 0;
    virtual void SetHtSharing(HostCtl::Resource::AffinityInfo::HtShareMode mode) = 0;
    virtual std::string GetUuid() = 0;
    virtual std::string GetVcUuid() = 0;
    virtual std::string GetConfigFile() = 0;
    virtual bool IsFsrReady() = 0;
    virtual uint32 GetCpuWorldLeader() = 0;
    // Disk shares and limits (I/O per second, -1 for none) per disk.
    virtual void SetDiskResourceAllocation(HostCtl::Storage::DiskLun &disk,
                                           HostCtl::Resource::DiskResourceAllocation &alloc) = 0;
    QC_OWNED virtual HostCtl::Resource::DiskResourceAllocation *GetDiskResourceAllocation(
        HostCtl::Storage::DiskLun &disk) = 0;
    virtual void SetDiskResourceLimit(HostCtl::Storage::DiskLun &disk, int64 limit) = 0;
    virtual int64 GetDiskResourceLimit(HostCtl::Storage::DiskLun &disk) = 0;
    virtual HostCtl::Resource::FaultToleranceStats &GetFaultToleranceStats() = 0;
    virtual void GoLivePeerVM() = 0;
    virtual void SetLocalVMComponentHealth(HostCtl::Resource::VmComponentHealth &health) = 0;
    virtual void GetPeerVMComponentHealth(HostCtl::Resource::VmComponentHealth &health) = 0;
    virtual std::vector<uint64> GetVscsiIds() = 0;
    virtual HostCtl::Resource::VscsiStats &GetVscsiStats(uint64 handle) = 0;
    virtual std::string GetVscsiName(uint64 handle) = 0;
    virtual HostCtl::Resource::VscsiInfo &GetVscsiInfo(uint64 handle) = 0;
    virtual uint64 GetKexCartelId() = 0;
    virtual std::string GetDisplayName() = 0;
    virtual uint64 GetCosProcessId() = 0;
    virtual uint64 GetVmmWorldId() = 0;
    // Stops the machine: it leaves the tree.
    virtual void Kill(HostCtl::Resource::KillType type = HostCtl::Resource::VM_KILL_SIGTERM) = 0;
};

}  // namespace Resource
}  // namespace HostCtl

namespace QorCtl {
namespace Resource {

struct GroupCell;

class ResourceGroupImpl : public virtual HostCtl::Resource::ResourceGroup, public virtual QorCtl::Lib::QorCtlObject {
public:
    // The library's object for the group with that identifier.
    QC_BORROWED HC_THROWS static QorCtl::Resource::ResourceGroupImpl *GetResourceGroup(uint64 id);

    uint64 GetGroupId() override;
    std::string GetPathName() override;
    std::string GetGroupName() override;
    void SetGroupName(std::string name) override;
    uint64 GetLeaderId() override;
    uint64 GetParentId() override;
    void SetParentId(uint64 parentId) override;
    uint32 GetGroupFlags() override;
    void DeleteGroup() override;
    void DeleteGroup(std::string name) override;
    HostCtl::Resource::MemoryResourceAllocation *GetMemoryAllocation() override;
    HostCtl::Resource::MemoryResourceAllocation *GetMemoryAllocation(
        HostCtl::Resource::ResourceAllocation::ResourceUnits units) override;
    void SetMemoryAllocation(HostCtl::Resource::MemoryResourceAllocation &alloc) override;
    HostCtl::Resource::CpuResourceAllocation *GetCpuAllocation() override;
    void SetCpuAllocation(HostCtl::Resource::CpuResourceAllocation &alloc) override;
    HostCtl::Resource::CpuResourceAllocation *GetCpuAllocation(
        HostCtl::Resource::ResourceAllocation::ResourceUnits units) override;
    void SetCpuMemoryAllocation(HostCtl::Resource::CpuResourceAllocation &cpu,
                                HostCtl::Resource::MemoryResourceAllocation &memory) override;
    HostCtl::Resource::MemoryStats &GetMemoryStats() override;
    HostCtl::Resource::CpuStats &GetCpuStats() override;
    void GetCpuLoadHistory(HostCtl::Resource::CpuLoadUnit unit, HostCtl::Resource::CpuLoadHistory &history) override;
    void GetCpuLoad(HostCtl::Resource::CpuLoadInterval interval, HostCtl::Resource::CpuLoadUnit unit,
                    HostCtl::Resource::CpuLoad &load) override;
    HostCtl::Resource::CpuTimes &GetCpuTimes(uint32 vcpuId) override;
    HostCtl::Resource::VcpuStats &GetVcpuStats(uint32 vcpuId) override;
    HostCtl::Resource::NumaStats &GetNumaStats() override;
    void GetPowerStats(HostCtl::Resource::PowerStats &stats) override;
    std::vector<HostCtl::Resource::VirtualMachine *> GetVirtualMachines() override;
    std::vector<HostCtl::Resource::ResourceGroup *> GetGroupMembers() override;
    std::vector<uint32> GetVcpuList() override;
    int64 GetLatencySensitivity() override;
    void SetLatencySensitivity(int64 level) override;
    std::string GetLatencySensitivityString() override;
    void SetLatencySensitivityString(std::string const &level) override;
    HostCtl::Resource::ResourceGroup *AddGroupMember(std::string name) override;
    HostCtl::Resource::ResourceGroup *AddGroupMember(HostCtl::Resource::ResourceGroupSpec &settings) override;
    HostCtl::Resource::HostCapacity *GetGroupCapacity() override;
    void Refresh() override;
    std::string GetName() const override;
    QC_WHOLE_RESULT std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override;
    void LoadConfig() override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
    // The group at path, relative to this group unless it starts with
    // "host" or "/".
    HC_THROWS QorCtl::Resource::ResourceGroupImpl *FindGroupPath(std::string path);
    HC_THROWS bool IsVirtualMachine();

    QC_HIDDEN GroupCell *Cell() const { return cell_; }

protected:
    explicit ResourceGroupImpl(GroupCell *cell);

    GroupCell *cell_;
};

class ResourceLeafImpl : public virtual HostCtl::Resource::VirtualMachine,
                         public virtual QorCtl::Resource::ResourceGroupImpl {
public:
    HostCtl::Resource::VMSwapInfo &GetSwapInfo() override;
    HostCtl::Resource::MemoryClientStats &GetMemoryClientStats() override;
    // The statistics of one world of the machine (its main world and its
    // vcpu worlds).
    HC_THROWS HostCtl::Resource::MemoryClientStats &GetMemoryClientStats(uint64 worldId);
    uint32 GetNumVcpus() override;
    HostCtl::Resource::VMOverheadStats &GetVMOverheadStats() override;
    HostCtl::Resource::AffinityInfo &GetAffinityInfo() override;
    std::vector<uint32> GetAffinity() override;
    void SetAffinity(std::vector<uint32> cpus) override;
    void SetAffinity(uint32 cpu) override;
    void SetHtSharing(HostCtl::Resource::AffinityInfo::HtShareMode mode) override;
    std::string GetUuid() override;
    std::string GetVcUuid() override;
    std::string GetConfigFile() override;
    bool IsFsrReady() override;
    uint32 GetCpuWorldLeader() override;
    void SetDiskResourceAllocation(HostCtl::Storage::DiskLun &disk,
                                   HostCtl::Resource::DiskResourceAllocation &alloc) override;
    HostCtl::Resource::DiskResourceAllocation *GetDiskResourceAllocation(HostCtl::Storage::DiskLun &disk) override;
    void SetDiskResourceLimit(HostCtl::Storage::DiskLun &disk, int64 limit) override;
    int64 GetDiskResourceLimit(HostCtl::Storage::DiskLun &disk) override;
    HostCtl::Resource::FaultToleranceStats &GetFaultToleranceStats() override;
    void GoLivePeerVM() override;
    void SetLocalVMComponentHealth(HostCtl::Resource::VmComponentHealth &health) override;
    void GetPeerVMComponentHealth(HostCtl::Resource::VmComponentHealth &health) override;
    std::vector<uint64> GetVscsiIds() override;
    HostCtl::Resource::VscsiStats &GetVscsiStats(uint64 handle) override;
    std::string GetVscsiName(uint64 handle) override;
    HostCtl::Resource::VscsiInfo &GetVscsiInfo(uint64 handle) override;
    uint64 GetKexCartelId() override;
    std::string GetDisplayName() override;
    uint64 GetCosProcessId() override;
    uint64 GetVmmWorldId() override;
    void Kill(HostCtl::Resource::KillType type = HostCtl::Resource::VM_KILL_SIGTERM) override;
    std::string GetName() const override;
    void Refresh() override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
    // Open file descriptors of one of the machine's worlds.
    HC_THROWS uint32 GetFdClientUsage(uint64 worldId);
    HostCtl::Resource::CpuTimes &GetCpuTimes(uint32 vcpuId) override;
    HostCtl::Resource::VcpuStats &GetVcpuStats(uint32 vcpuId) override;

protected:
    explicit ResourceLeafImpl(GroupCell *cell);
};

}  // namespace Resource
}  // namespace QorCtl

#endif
