// The resource area's root: the tree from the top, worlds, and the host's
// statistics.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "../host/model.h"
#include "lib/exception.h"
#include "res_model.h"
#include "res_records.h"
#include "res_stats.h"
#include "resource/info.h"
#include "resource/print.h"
#include "util/object_printer.h"

namespace QorCtl {
namespace Resource {

using namespace HostCtl::Resource;
using ResModel::Group;
namespace RM = ResModel;

ResourceGroupImpl *ObjectFor(Group const &g);
VirtualMachine *VmFor(Group const &g);
std::vector<Group> VmsBelow(Store::Txn &txn, Group const &g);
void RefreshAllSnapshots();

namespace {

// Store meta key holding the injector counter as decimal text.
char const kInjector[] = "res.injector";

// Collects the machine groups in one read transaction and returns copies, so callers use them
// after it ends; each call reads the store afresh.
std::vector<Group> RunningVms() {
    std::vector<Group> out;
    Store::Read([&](Store::Txn &txn) {
        for (Group const &g : RM::AllGroups(txn))
            if (g.IsVm()) out.push_back(g);
    });
    return out;
}

// The machine one of whose worlds that is: its main world and one per
// virtual processor.
bool VmOfWorld(uint64 worldId, Group &out) {
    // Worlds run from vm.world to vm.world + vcpus inclusive: a machine at world 100 with 2
    // processors owns 100, 101 and 102. The first matching machine wins.
    for (Group const &vm : RunningVms())
        if (worldId >= vm.world && worldId <= vm.world + vm.vcpus) {
            out = vm;
            return true;
        }
    return false;
}

// Refuse must end the call, since this function is declared noreturn.
[[noreturn]] void NoWorld(uint64 worldId) {
    RM::Refuse("No world " + std::to_string(worldId) + " runs on this host", std::to_string(worldId));
}

void Times(double &boot, double &now) {
    Store::Read([&](Store::Txn &txn) { boot = RM::BootTime(txn); });
    now = RM::Now();
}

// The kernel's own worlds, beside the machines'.
struct SystemWorld {
    uint64 id;
    char const *name;
};
// Fixed ids 1 to 5; GetWorldName checks these before the machines, GetFdUsageForWorld after them.
SystemWorld const kSystemWorlds[] = {{1, "init"}, {2, "idle0"}, {3, "kernel"}, {4, "storageRM"}, {5, "netsched"}};

World *WorldRecord(uint64 id, uint64 cartel, std::string const &name) {
    // One record per world for the life of the process: the vector handed
    // out belongs to the caller, the worlds to the library.
    static std::map<uint64, World *> *worlds = new std::map<uint64, World *>;
    static std::mutex mutex;
    // One lock covers the map and the records, since two callers may touch the same world.
    std::lock_guard<std::mutex> lock(mutex);
    World *&w = (*worlds)[id];
    if (!w) w = new World;
    // Fields are rewritten on each call, so a pointer handed out earlier shows the latest name.
    w->id = id;
    w->cartel = cartel;
    w->name = name;
    return w;
}

}  // namespace

ResourceInfoImpl::ResourceInfoImpl() {}

// cacheInfo_ is allocated lazily by GetContentBasedReadCacheInfo; deleting it here ends any
// reference that method returned.
ResourceInfoImpl::~ResourceInfoImpl() { delete cacheInfo_; }

ResourceGroup *ResourceInfoImpl::ResourceGroupRoot() {
    // Any failure yields null; GetChildren relies on that to list no children.
    try {
        Group root;
        Store::Read([&](Store::Txn &txn) { root = RM::GetGroup(txn, RM::kRootId); });
        return ObjectFor(root);
    } catch (...) {
        return nullptr;
    }
}

ResourceGroup *ResourceInfoImpl::FindResourceGroup(std::string path) {
    std::string norm = ResourceGroup::NormalizePath(path);
    Group g;
    bool found = false;
    Store::Read([&](Store::Txn &txn) {
        // An empty normalized path is not looked up, so it always ends in the refusal below.
        uint64_t id = norm.empty() ? 0 : RM::FindPath(txn, norm);
        found = id && RM::FindGroup(txn, id, g);
    });
    // The message quotes the path as given, not the normalized form.
    if (!found) RM::Refuse("No resource group " + Model::Quote(path) + " on this host", path);
    return ObjectFor(g);
}

ResourceGroup *ResourceInfoImpl::FindResourceGroup(uint32 id) { return ResourceGroupImpl::GetResourceGroup(id); }

ResourceGroup *ResourceInfoImpl::FindResourceGroupByVcpuId(uint32 vcpuId) {
    for (Group const &vm : RunningVms())
        if (vcpuId > vm.world && vcpuId <= vm.world + vm.vcpus) return ObjectFor(vm);
    RM::Refuse("No virtual machine runs virtual processor " + std::to_string(vcpuId), std::to_string(vcpuId));
}

std::vector<uint32> ResourceInfoImpl::GetEvents() {
    std::vector<uint32> out;
    try {
        // Any store failure yields an empty list instead of an error.
        Store::Read([&](Store::Txn &txn) { out = RM::Events(txn); });
    } catch (...) {
    }
    return out;
}

std::vector<HostCpuStats> ResourceInfoImpl::GetHostCpuStats() {
    double boot, now;
    Times(boot, now);
    std::vector<Group> vms = RunningVms();
    // The machines' processor time spread evenly, the kernel's own 2% on top.
    double used = 0;
    // Each machine's used time is multiplied by its processor count to give the total across its
    // processors.
    for (Group const &vm : vms) used += ResStats::Used(vm, ResStats::Started(vm, boot), now) * vm.vcpus;
    double elapsed = now - boot;
    std::vector<HostCpuStats> out(RM::kHostCpus);
    for (uint32 i = 0; i < RM::kHostCpus; ++i) {
        // Even processors get 2% of elapsed time on top and odd ones 4%, capped at elapsed:
        // elapsed 100, used 400 and 8 host processors give 52 and 54.
        double u = std::min(elapsed, used / RM::kHostCpus + elapsed * 0.02 * (1 + i % 2));
        HostCpuStats &s = out[i];
        s.elapsedTime = uint64(elapsed * 1e6);
        s.usedTime = uint64(u * 1e6);
        s.idleTime = s.elapsedTime - s.usedTime;
        // Halt is nine tenths of idle and core halt eight tenths of halt, divided first in integer
        // steps: idle 48000000 gives halt 43200000.
        s.haltTime = s.idleTime / 10 * 9;
        s.coreHaltTime = s.haltTime / 10 * 8;
    }
    return out;
}

HostMemoryStats ResourceInfoImpl::GetHostMemoryStats() {
    double boot, now;
    Times(boot, now);
    HostMemoryStats s;
    // Memory is kept in KB: kHostMemoryMb times 1024.
    uint64 total = uint64(RM::kHostMemoryMb) * 1024;
    // For 16384 MB, total is 16777216, managed 16252928, kernel 262144 and minFree 167772.
    s.managed = total - total / 32;
    s.kernel = total / 64;
    s.minFree = total / 100;
    uint64 reserved = 0;
    Store::Read([&](Store::Txn &txn) {
        // Reservations are summed over the root's direct children only, each converted from MB to
        // KB.
        for (Group const &g : RM::ChildrenOf(txn, RM::kRootId)) reserved += uint64(RM::Effective(txn, g, false)) * 1024;
    });
    s.reservedMem = reserved;
    for (Group const &vm : RunningVms()) {
        MemoryClientStats c = ResStats::ClientStats(vm, boot, now);
        s.totalSize += c.memSize;
        s.totalOvhd += c.overhead;
        s.totalShared += c.shared;
        s.totalZero += c.zero;
        s.totalCow += c.cowHint;
        s.totalTouched += c.touched;
        s.totalTouchedWrite += c.touchedWrite;
        s.totalAlloc += c.mapped;
        s.totalTarget += c.targetSize;
    }
    uint64 inUse = s.kernel + s.totalAlloc + s.totalOvhd;
    // Both subtractions clamp at 0 instead of wrapping.
    s.free = inUse < s.managed ? s.managed - inUse : 0;
    s.availMem = s.managed > reserved ? s.managed - reserved : 0;
    s.excess = s.free > s.minFree ? s.free - s.minFree : 0;
    // Thresholds are multiples of minFree: with minFree 167772, free 500000 sits between twice
    // (335544) and four times (671088), giving MEMSTATE_SOFT.
    s.state = s.free >= s.minFree * 4   ? HostMemoryStats::MEMSTATE_HIGH
              : s.free >= s.minFree * 2 ? HostMemoryStats::MEMSTATE_SOFT
              : s.free >= s.minFree     ? HostMemoryStats::MEMSTATE_HARD
                                        : HostMemoryStats::MEMSTATE_LOW;
    return s;
}

HostMemMapStats ResourceInfoImpl::GetHostMemMapStats() {
    HostMemoryStats m = GetHostMemoryStats();
    HostMemMapStats s;
    s.totalMemory = uint64(RM::kHostMemoryMb) * 1024;
    s.sharedCow = m.totalCow;
    // A quarter of the shared total is reported as common; heap and code sizes are fixed figures.
    s.sharedCommon = m.totalShared / 4;
    s.sysHeapSize = 256 * 1024;
    s.sysHeapFree = s.sysHeapSize - 96 * 1024;
    s.sysCodeSize = 48 * 1024;
    s.sysMemUsage = m.kernel;
    return s;
}

void ResourceInfoImpl::GetHostPowerStats(HostPowerStats &stats) {
    double boot, now;
    Times(boot, now);
    // 60 W idle, 12 W per fully used processor.
    double load = 0, used = 0;
    for (Group const &vm : RunningVms()) {
        load += ResStats::Load(vm, now) * vm.vcpus;
        used += ResStats::Used(vm, ResStats::Started(vm, boot), now) * vm.vcpus;
    }
    // Load is capped at the host's processor count and rounded to the nearest watt: load 3 gives
    // 60 + 36 + 0.5, stored as 96.
    stats.power = uint64(60 + 12 * std::min(load, double(RM::kHostCpus)) + 0.5);
    stats.powerCap = 400;
    // Energy adds the idle draw over elapsed time to 12 per unit of processor time used.
    stats.energy = uint64(60 * (now - boot) + 12 * used);
}

HostCapacity ResourceInfoImpl::GetHostCapacity() {
    HostCapacity c;
    c.cpu = RM::kHostCpuMhz;
    c.memory = RM::kHostMemoryMb;
    Store::Read([&](Store::Txn &txn) {
        for (Group const &g : RM::ChildrenOf(txn, RM::kRootId)) {
            // As with memory, only the root's direct children count; true asks for the CPU
            // reservation, false for memory.
            c.cpuReserved += uint32(RM::Effective(txn, g, true));
            c.memoryReserved += uint32(RM::Effective(txn, g, false));
        }
    });
    return c;
}

uint64 ResourceInfoImpl::GetHostUptime() {
    double boot, now;
    Times(boot, now);
    // Returns 0 instead of wrapping when the clock reads before boot time.
    return now > boot ? uint64((now - boot) * 1e6) : 0;
}

// The machine's own uptime: the hardware has run at least as long as the
// host.
uint64 ResourceInfoImpl::GetHostHardwareUptime() {
    uint64 host = GetHostUptime();
    double up = 0;
    if (FILE *f = std::fopen("/proc/uptime", "r")) {
        // Only the first field is read; a missing or unreadable file leaves up at 0, so the host
        // figure stands.
        if (std::fscanf(f, "%lf", &up) != 1) up = 0;
        std::fclose(f);
    }
    return std::max(host, uint64(up * 1e6));
}

// 30 MB and 1% of the machine's memory, in KB; checkpoints add half again.
uint64 ResourceInfoImpl::GetQorOverheadMemory(uint64 memSize) {
    // Accepts 1 up to the host's memory; 4096 MB gives 30720 + 41943 = 72663 KB.
    if (memSize == 0 || memSize > RM::kHostMemoryMb)
        RM::Refuse("Memory size " + std::to_string(memSize) + " MB is outside 1 to the host's " +
                       std::to_string(RM::kHostMemoryMb) + " MB",
                   std::to_string(memSize));
    return 30 * 1024 + memSize * 1024 / 100;
}

uint64 ResourceInfoImpl::GetFTCptQorOverheadMemory(uint64 memSize) {
    uint64 base = GetQorOverheadMemory(memSize);
    // Half again, rounded down: 72663 becomes 108994.
    return base + base / 2;
}

void ResourceInfoImpl::GetQorOverhead(OverheadInfo &info) {
    uint64 vms = RunningVms().size();
    info.fixed = 512 * 1024;
    // The variable part grows by 30 * 1024 per running machine.
    info.variable = vms * 30 * 1024;
    info.selfSwap = 0;
}

MemoryClientStats &ResourceInfoImpl::GetMemoryStatsForWorld(uint64 worldId) {
    Group vm;
    if (!VmOfWorld(worldId, vm)) NoWorld(worldId);
    double boot, now;
    Times(boot, now);
    // The lock guards worldStats_, which each call overwrites; the returned reference shows the
    // latest world asked for.
    std::lock_guard<std::mutex> lock(mutex_);
    worldStats_ = ResStats::ClientStats(vm, boot, now);
    return worldStats_;
}

uint32 ResourceInfoImpl::GetFdUsageForWorld(uint64 worldId) {
    Group vm;
    // The main world reports 24 plus 4 per processor, so 2 processors give 32; processor worlds
    // report 3.
    if (VmOfWorld(worldId, vm)) return worldId == vm.world ? 24 + 4 * vm.vcpus : 3;
    for (SystemWorld const &w : kSystemWorlds)
        if (w.id == worldId) return 8;
    NoWorld(worldId);
}

std::string ResourceInfoImpl::GetWorldName(uint64 worldId) {
    try {
        for (SystemWorld const &w : kSystemWorlds)
            if (w.id == worldId) return w.name;
        Group vm;
        if (!VmOfWorld(worldId, vm)) return std::string();
        if (worldId == vm.world) return "vmx-" + vm.displayName;
        // Processor worlds are numbered from 0: world 101 of a machine at world 100 is
        // "vmx-vcpu-0:" plus the display name.
        return "vmx-vcpu-" + std::to_string(worldId - vm.world - 1) + ":" + vm.displayName;
    } catch (...) {
        return std::string();
    }
}

VirtualMachine *ResourceInfoImpl::GetVirtualMachineByWorldId(uint64 worldId) {
    Group vm;
    if (!VmOfWorld(worldId, vm)) NoWorld(worldId);
    return VmFor(vm);
}

ResourceGroup *ResourceInfoImpl::GetParentByWorldId(uint64 worldId) {
    Group vm;
    if (!VmOfWorld(worldId, vm)) NoWorld(worldId);
    return ResourceGroupImpl::GetResourceGroup(vm.parent);
}

std::vector<VirtualMachine *> ResourceInfoImpl::GetRunningVirtualMachines() {
    std::vector<VirtualMachine *> out;
    for (Group const &vm : RunningVms()) out.push_back(VmFor(vm));
    return out;
}

bool ResourceInfoImpl::HasRunningVirtualMachines() { return !RunningVms().empty(); }

uint32 ResourceInfoImpl::GetCartelIdByConfigPath(std::string const &path) {
    for (Group const &vm : RunningVms())
        if (vm.configFile == path) return uint32(vm.world);
    RM::Refuse("No running virtual machine has the configuration file " + Model::Quote(path), path);
}

std::vector<World *> ResourceInfoImpl::GetAllWorlds() {
    std::vector<World *> out;
    // System worlds have cartel 0; each machine world has its main world as cartel.
    for (SystemWorld const &w : kSystemWorlds) out.push_back(WorldRecord(w.id, 0, w.name));
    // GetWorldName searches the running machines again for each machine world, so the store is
    // read once per such world besides this loop.
    for (Group const &vm : RunningVms())
        for (uint64 id = vm.world; id <= vm.world + vm.vcpus; ++id)
            out.push_back(WorldRecord(id, vm.world, GetWorldName(id)));
    return out;
}

std::vector<World *> ResourceInfoImpl::GetAllCartels() {
    std::vector<World *> out;
    // One entry per machine, keyed by its main world.
    for (Group const &vm : RunningVms()) out.push_back(WorldRecord(vm.world, vm.world, GetWorldName(vm.world)));
    return out;
}

ContentBasedReadCacheInfo &ResourceInfoImpl::GetContentBasedReadCacheInfo() {
    double boot, now;
    Times(boot, now);
    std::lock_guard<std::mutex> lock(mutex_);
    // Allocated once under the lock and reused; the figures are rewritten on every call.
    if (!cacheInfo_) cacheInfo_ = new ContentBasedReadCacheInfo;
    cacheInfo_->enabled = true;
    cacheInfo_->size = 2048 * 1024;
    // Hits grow 45 and misses 5 per unit of uptime, a fixed 90% hit ratio.
    cacheInfo_->hits = uint64((now - boot) * 45);
    cacheInfo_->misses = uint64((now - boot) * 5);
    return *cacheInfo_;
}

void ResourceInfoImpl::AvoidCollisionWithStorageRM() {
    // Waits (at most one second) while the injector counter is above zero.
    for (int i = 0; i < 20 && GetStorageRMInjectorFlag2() > 0; ++i) usleep(50000);
}

void ResourceInfoImpl::SetStorageRMInjectorFlag2(int32 value) {
    try {
        // Write failures are swallowed, so the counter may keep its old value without notice.
        Store::Write([&](Store::Txn &txn) { txn.SetMeta(kInjector, std::to_string(value)); });
    } catch (...) {
    }
}

int ResourceInfoImpl::GetStorageRMInjectorFlag2() {
    int value = 0;
    try {
        // atoi gives 0 for text it cannot read.
        Store::Read([&](Store::Txn &txn) { value = std::atoi(txn.Meta(kInjector).c_str()); });
    } catch (...) {
    }
    return value;
}

void ResourceInfoImpl::IncrementStorageRMInjectorFlag2() {
    try {
        Store::Write([&](Store::Txn &txn) {
            long v = std::atol(txn.Meta(kInjector).c_str());
            // Saturates at 2147483647 so the stored text always fits Get's int.
            if (v < 2147483647L) txn.SetMeta(kInjector, std::to_string(v + 1));
        });
    } catch (...) {
    }
}

void ResourceInfoImpl::DecrementStorageRMInjectorFlag2() {
    try {
        Store::Write([&](Store::Txn &txn) {
            long v = std::atol(txn.Meta(kInjector).c_str());
            // Saturates at the 32-bit minimum likewise.
            if (v > -2147483647L - 1) txn.SetMeta(kInjector, std::to_string(v - 1));
        });
    } catch (...) {
    }
}

void ResourceInfoImpl::GetHostParameters(std::tr1::unordered_map<std::string, std::string> &params) {
    params["cpu.count"] = std::to_string(RM::kHostCpus);
    params["cpu.mhz"] = std::to_string(RM::kCpuMhz);
    params["cpu.capacity"] = std::to_string(RM::kHostCpuMhz);
    params["memory.mb"] = std::to_string(RM::kHostMemoryMb);
    params["page.kb"] = std::to_string(RM::kPageKb);
    // If the store read fails, vms.running is left out and the fixed figures remain.
    try {
        params["vms.running"] = std::to_string(RunningVms().size());
    } catch (...) {
    }
}

void ResourceInfoImpl::Refresh() { RefreshAllSnapshots(); }

void ResourceInfoImpl::LoadConfig() { QorCtlObject::LoadConfig(); }

std::vector<HostCtl::Lib::HostCtlObject *> ResourceInfoImpl::GetChildren() {
    std::vector<HostCtl::Lib::HostCtlObject *> out;
    if (ResourceGroup *root = ResourceGroupRoot()) out.push_back(root);
    return out;
}

void ResourceInfoImpl::Print(Util::ObjectPrinter *printer) {
    Util::ObjectPrinter fallback;
    // A null printer prints into a local one.
    Util::ObjectPrinter &p = printer ? *printer : fallback;
    p.Begin("Resources");
    Resgrp_Print(&p, "Capacity", GetHostCapacity());
    // Uptime is shown in whole seconds.
    p.Field("Uptime (s)", GetHostUptime() / 1000000);
    p.Field("Running virtual machines", uint64(RunningVms().size()));
    p.End();
}

std::string ResourceInfoImpl::GetName() const { return "resources"; }

bool ResourceInfoImpl::IsValidResourceGroup(std::string path) {
    try {
        std::string norm = ResourceGroup::NormalizePath(path);
        uint64_t id = 0;
        Store::Read([&](Store::Txn &txn) { id = norm.empty() ? 0 : RM::FindPath(txn, norm); });
        // Only checks that the path resolves, unlike FindResourceGroup, which also loads the
        // group; any failure reads as false.
        return id != 0;
    } catch (...) {
        return false;
    }
}

}  // namespace Resource
}  // namespace QorCtl
