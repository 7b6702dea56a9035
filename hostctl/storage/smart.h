// SMART health records of a local disk (Lun::GetSmartStats): one record per
// health parameter, each with its current value, the worst value seen and
// the vendor's failure threshold, and which of the three the drive reports.
#ifndef HOSTCTL_STORAGE_SMART_H
#define HOSTCTL_STORAGE_SMART_H

#include "annotate.h"
#include "types.h"

namespace HostCtl {
namespace Storage {

// Parameters in one SmartStats, in this order: health status, media
// wearout, write error count, read error count, power-on hours, power
// cycle count, reallocated sectors, raw read error rate, drive temperature,
// drive rated maximum temperature, write sectors total, read sectors total,
// initial bad block count.
QC_HIDDEN constexpr int SMART_STAT_MAX_PARAM = 13;

// Which of value, worst and threshold the drive reports (a set bit reads -1).
struct Valid {
    int32 value : 1;
    int32 worst : 1;
    int32 threshold : 1;
};

struct SmartStat {
    int32 value;
    int32 worst;
    int32 threshold;
    Valid valid;
};

struct SmartStats {
    SmartStat params[SMART_STAT_MAX_PARAM];
};

}  // namespace Storage
}  // namespace HostCtl

#endif
