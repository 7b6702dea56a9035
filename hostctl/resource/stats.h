// Statistics records of the resource area: what the host, its groups and
// its virtual machines report about processor and memory use. They are
// plain values; the resource root and groups fill them. A new record is all
// zero (false, empty).
//
// Units, unless a field says otherwise: times in microseconds, memory
// amounts in KB (the host's kilobytes of 1024 bytes), power in watts and
// energy in joules.
#ifndef HOSTCTL_RESOURCE_STATS_H
#define HOSTCTL_RESOURCE_STATS_H

#include <string>

#include "annotate.h"
#include "types.h"

namespace HostCtl {
namespace Resource {

// How a virtual machine's processors share hyper-threaded cores.
struct AffinityInfo {
    enum HtShareMode : int { HT_SHARE_ANY = 0, HT_SHARE_INTERNAL = 1, HT_SHARE_NONE = 2, HT_SHARE_INVALID = 3 };
    HostCtl::Resource::AffinityInfo::HtShareMode hyperThreading = HT_SHARE_ANY;
};

// The unit in which load figures are asked for: milliseconds of run time
// per second, percent of one processor, or MHz of the host's clock.
struct CpuLoadUnit {
    enum Unit : int { MSEC = 0, PCT = 1, MHZ = 2 };
    CpuLoadUnit(HostCtl::Resource::CpuLoadUnit::Unit unit);
    HostCtl::Resource::CpuLoadUnit::Unit unit;
};

// Load over one interval: averages and the deciles (10%, 20%, ... 100%) of
// the samples taken in it, in the unit asked for.
struct CpuLoad {
    static const uint32 NumQuantiles = 10;
    uint32 avgRunTime = 0;
    uint32 avgActiveTime = 0;
    uint32 avgMaxLimited = 0;
    uint32 activeQuantile[HostCtl::Resource::CpuLoad::NumQuantiles] = {};
    uint32 runQuantile[HostCtl::Resource::CpuLoad::NumQuantiles] = {};
    uint32 limitedQuantile[HostCtl::Resource::CpuLoad::NumQuantiles] = {};
};

// The load over the last 1, 5 and 15 minutes; samplePeriod in seconds.
struct CpuLoadHistory {
    HostCtl::Resource::CpuLoad loadHistory_1min;
    HostCtl::Resource::CpuLoad loadHistory_5min;
    HostCtl::Resource::CpuLoad loadHistory_15min;
    uint32 sampleCount = 0;
    uint32 samplePeriod = 0;
};

// A group's processor statistics: groupSize is its virtual processors,
// numVsmps its virtual machines; entitlementRatio in percent.
struct CpuStats {
    uint32 groupSize = 0;
    uint32 numVsmps = 0;
    uint64 usedTime = 0;
    uint64 cpuLatency = 0;
    uint64 swapLatency = 0;
    uint64 compressLatency = 0;
    uint64 effectiveMin = 0;
    uint64 virtualTime = 0;
    uint64 virtualTimeLimit = 0;
    uint64 virtualTimeAged = 0;
    uint32 entitlementRatio = 0;
};

// Times of one virtual processor, or of a whole group.
struct CpuTimes {
    uint64 upTime = 0;
    uint64 usedTime = 0;
    uint64 systemTime = 0;
    uint64 sysOverlapTime = 0;
    uint64 runTime = 0;
    uint64 waitTime = 0;
    uint64 busyWaitTime = 0;
    uint64 totalWaitTime = 0;
    uint64 coStopTime = 0;
    uint64 idleTime = 0;
    uint64 readyTime = 0;
    uint64 maxLimitedTime = 0;
    uint64 qorTime = 0;
    uint64 guestTime = 0;
};

struct VcpuStats {
    uint64 swapLatency = 0;
    uint64 compressLatency = 0;
};

// One physical processor (an element of ResourceInfo::GetHostCpuStats):
// times since the host started.
struct HostCpuStats {
    uint64 usedTime = 0;
    uint64 idleTime = 0;
    uint64 haltTime = 0;
    uint64 coreHaltTime = 0;
    uint64 elapsedTime = 0;
};

// What the host (or a group) can hand out: cpu in MHz, memory in MB, and
// how much of each is reserved.
struct HostCapacity {
    uint32 cpu = 0;
    uint32 memory = 0;
    uint32 cpuReserved = 0;
    uint32 memoryReserved = 0;
};
typedef HostCtl::Resource::HostCapacity GroupCapacity;

struct HostMemoryStats {
    // How short of free memory the host is, from plenty to very short.
    enum MemoryState : int {
        MEMSTATE_HIGH = 0,
        MEMSTATE_SOFT = 1,
        MEMSTATE_HARD = 2,
        MEMSTATE_LOW = 3,
        MEMSTATE_UNKNOWN = 4
    };
    uint64 managed = 0;
    uint64 kernel = 0;
    uint64 free = 0;
    uint64 minFree = 0;
    uint64 excess = 0;
    uint64 reservedMem = 0;
    uint64 availMem = 0;
    HostCtl::Resource::HostMemoryStats::MemoryState state = MEMSTATE_HIGH;
    uint64 totalSwapRead = 0;
    uint64 totalSwapWritten = 0;
    uint64 totalLLSwapRead = 0;
    uint64 totalLLSwapWritten = 0;
    uint64 totalOvhd = 0;
    uint64 totalSize = 0;
    uint64 totalCow = 0;
    uint64 totalZero = 0;
    uint64 totalShared = 0;
    uint64 totalBalloon = 0;
    uint64 totalSwapped = 0;
    uint64 totalLLSwapped = 0;
    uint64 totalTouched = 0;
    uint64 totalTouchedWrite = 0;
    uint64 totalAlloc = 0;
    uint64 totalTarget = 0;
    uint64 totalSwapTarget = 0;
    uint64 totalBalloonTarget = 0;
};

struct HostMemMapStats {
    uint64 totalMemory = 0;
    uint64 sharedCow = 0;
    uint64 sharedCommon = 0;
    uint64 sysHeapSize = 0;
    uint64 sysHeapFree = 0;
    uint64 sysCodeSize = 0;
    uint64 sysMemUsage = 0;
};

struct HostPowerStats {
    uint64 power = 0;
    uint64 powerCap = 0;
    uint64 energy = 0;
};

// A group's memory statistics.
struct MemoryStats {
    int32 numClients = 0;
    uint64 sharedMemory = 0;
    uint64 sharedZeroMemory = 0;
    uint64 cowMemory = 0;
    uint64 balloonedMemory = 0;
    uint64 swappedMemory = 0;
    uint64 mappedMemory = 0;
    uint64 activeMemory = 0;
    uint64 overheadMemory = 0;
    uint64 workingSetEstimate = 0;
    uint64 baseMin = 0;
    uint64 baseMax = 0;
    uint64 effectiveMin = 0;
    uint64 targetAllocation = 0;
    uint64 consumedMemory = 0;
};

// One virtual machine's (or world's) memory statistics.
struct MemoryClientStats {
    uint64 touched = 0;
    uint64 mapped = 0;
    uint64 memSize = 0;
    uint64 targetSize = 0;
    uint64 shared = 0;
    uint64 zero = 0;
    uint64 sharedSaved = 0;
    uint64 overhead = 0;
    uint64 overheadMax = 0;
    uint64 overheadTouched = 0;
    uint64 minCommitTarget = 0;
    uint64 commitTarget = 0;
    uint64 commitCharged = 0;
    bool clientResponsive = false;
    uint64 touchedWrite = 0;
    uint64 swapped = 0;
    uint64 zipped = 0;
    uint64 zipSaved = 0;
    uint64 balloonActive = 0;
    uint64 balloonSize = 0;
    uint64 balloonTarget = 0;
    uint64 balloonMax = 0;
    uint64 cptRead = 0;
    uint64 cptTarget = 0;
    uint64 cowHint = 0;
    uint64 uwOverhead = 0;
    uint64 usedCacheSize = 0;
    uint64 compressed = 0;
    uint64 decompressed = 0;
    uint64 swapInRate = 0;
    uint64 swapOutRate = 0;
    std::string swapFileName;
    uint64 userMin = 0;
    uint64 userMax = 0;
    uint64 userMinLimit = 0;
};

// The kernel's own memory overhead.
struct OverheadInfo {
    uint64 fixed = 0;
    uint64 variable = 0;
    uint64 selfSwap = 0;
};

// Per-node memory placement of a group; scripts hold it and print it.
struct NumaStats {
    NumaStats();
    ~NumaStats();

private:
    friend struct NumaStatsAccess;
    uint32 nodes_;
    uint64 localMemory_[8];
    uint64 remoteMemory_[8];
};

// Records that scripts hold and pass back (to Resgrp_Print) but do not look
// into; the library defines them.
struct PowerStats;
struct VMSwapInfo;
struct VMOverheadStats;
struct FaultToleranceStats;
struct VscsiStats;
struct VscsiInfo;
struct VmComponentHealth;
struct ContentBasedReadCacheInfo;
struct World;

}  // namespace Resource
}  // namespace HostCtl

#endif
