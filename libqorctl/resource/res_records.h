// The resource records that scripts only hold and pass back: the library
// defines them here. Memory amounts in KB, times in microseconds.
#ifndef LIBQORCTL_RESOURCE_RES_RECORDS_H
#define LIBQORCTL_RESOURCE_RES_RECORDS_H

#include <cstdint>
#include <string>

#include "resource/stats.h"

namespace HostCtl {
namespace Resource {

struct PowerStats {
    uint64 power = 0;   // watts now
    uint64 energy = 0;  // joules since the group's machines started
};

struct VMSwapInfo {
    std::string swapFile;
    uint64 swapFileSize = 0;
    uint64 swapped = 0;
};

struct VMOverheadStats {
    uint64 overhead = 0;
    uint64 overheadMax = 0;
    uint64 overheadTouched = 0;
};

struct FaultToleranceStats {
    bool protectedByPeer = false;
    uint64 logBandwidth = 0;
    uint64 secondaryLag = 0;
};

struct VscsiStats {
    uint64 reads = 0;
    uint64 writes = 0;
    uint64 blocksRead = 0;
    uint64 blocksWritten = 0;
    uint64 latency = 0;
};

struct VscsiInfo {
    std::string name;
    uint64 worldId = 0;
    uint64 capacity = 0;  // KB
};

struct VmComponentHealth {
    std::string state = "healthy";
};

struct ContentBasedReadCacheInfo {
    bool enabled = true;
    uint64 size = 0;  // KB
    uint64 hits = 0;
    uint64 misses = 0;
};

struct World {
    uint64 id = 0;
    uint64 cartel = 0;
    std::string name;
};

struct NumaStatsAccess {
    static void Fill(NumaStats &s, uint32 nodes, uint64 const *local, uint64 const *remote) {
        s.nodes_ = nodes > 8 ? 8 : nodes;
        for (uint32 i = 0; i < 8; ++i) {
            s.localMemory_[i] = i < s.nodes_ ? local[i] : 0;
            s.remoteMemory_[i] = i < s.nodes_ ? remote[i] : 0;
        }
    }
    static uint32 Nodes(NumaStats const &s) { return s.nodes_; }
    static uint64 Local(NumaStats const &s, uint32 i) { return s.localMemory_[i]; }
    static uint64 Remote(NumaStats const &s, uint32 i) { return s.remoteMemory_[i]; }
};

}  // namespace Resource
}  // namespace HostCtl

#endif
