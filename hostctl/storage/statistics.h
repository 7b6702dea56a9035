// I/O counters of devices: the statistics record scripts read, the raw
// per-command counters the library fills, and the hardware-acceleration and
// I/O-control states of a device. The storage bindings complete the classes
// here.
#ifndef HOSTCTL_STORAGE_STATISTICS_H
#define HOSTCTL_STORAGE_STATISTICS_H

#include "annotate.h"
#include "types.h"

namespace HostCtl {
namespace Storage {

// The I/O statistics of a device since the host booted: commands, blocks
// and operations, and times in microseconds.
class StorageStatistics {
public:
    StorageStatistics() {}
    virtual ~StorageStatistics() {}
    uint64 commands = 0, blocksRead = 0, blocksWritten = 0, aborts = 0, resets = 0;
    uint64 readOps = 0, writeOps = 0, reserveOps = 0, reservationConflicts = 0;
    uint64 paeCmds = 0, paeCopies = 0, splitCmds = 0, splitCopies = 0;
    uint64 issueTime = 0, totalTime = 0, issueTimeReads = 0, issueTimeWrites = 0;
    uint64 totalTimeReads = 0, totalTimeWrites = 0, layerTime = 0, layerTimeReads = 0, layerTimeWrites = 0;
    uint64 queueTime = 0, queueTimeReads = 0, queueTimeWrites = 0;
};

// The raw counters of one device (or one world's use of it).
struct ScsiStats {
    uint64 commands = 0, blocksRead = 0, blocksWritten = 0, readOps = 0, writeOps = 0;
    uint64 aborts = 0, resets = 0, reservationConflicts = 0;
};

// Whether a device supports one hardware-accelerated operation (atomic
// test and set, clone, zero, delete).
struct ZEPAState {
    enum : int { ZEPA_UNKNOWN = 0, ZEPA_SUPPORTED = 1, ZEPA_UNSUPPORTED = 2 };
    int state = ZEPA_UNKNOWN;
};

// What the cluster reported for a disk's I/O control: the congestion
// latency seen and the I/O slots in use.
struct StorageIormInfo {
    uint32 latencyMicroseconds = 0;
    uint32 slots = 0;
    uint64 ops = 0;
};

}  // namespace Storage
}  // namespace HostCtl

#endif
