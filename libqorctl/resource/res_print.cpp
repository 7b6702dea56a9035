// Resgrp_Print: resource records as readable text.
#include "res_records.h"
#include "resource/print.h"
#include "util/object_printer.h"

namespace QorCtl {
namespace Resource {

using namespace HostCtl::Resource;

namespace {

// Prints through printer, or to standard output when it is null.
template <class F>
void With(Util::ObjectPrinter *printer, std::string const &label, F body) {
    // The fallback printer is built on every call, even when a printer is passed in. Begin and End
    // wrap the body, so any sections the body opens itself must be closed before it returns, or
    // End here would close the wrong section.
    Util::ObjectPrinter fallback;
    Util::ObjectPrinter &p = printer ? *printer : fallback;
    p.Begin(label);
    body(p);
    p.End();
}

// A memory amount in KB, with its size for people.
std::string Kb(uint64 kb) { return std::to_string(kb) + " KB (" + Resgrp_SizeString(kb << 10) + ")"; }

// Joins the first CpuLoad::NumQuantiles values with single spaces and no leading or trailing
// space. For example, {5, 9, 12} gives "5 9 12". The q pointer must reach at least that many
// entries.
std::string Quantiles(uint32 const *q) {
    std::string out;
    for (uint32 i = 0; i < CpuLoad::NumQuantiles; ++i) out += (i ? " " : "") + std::to_string(q[i]);
    return out;
}

// Both tables are indexed directly by the numeric enum value. The bounds checks below (m < 4, st <
// 5) must match the table lengths.
char const *const kHtModes[] = {"any", "internal", "none", "invalid"};
char const *const kMemStates[] = {"high", "soft", "hard", "low", "unknown"};

// Writes fields into the caller's current section without opening one of its own. Each caller is
// responsible for the surrounding Begin and End.
void Load(Util::ObjectPrinter &p, CpuLoad const &l) {
    p.Field("Average run", l.avgRunTime);
    p.Field("Average active", l.avgActiveTime);
    p.Field("Average limited", l.avgMaxLimited);
    // Each quantile array becomes one space-separated field rather than a field per entry.
    p.Field("Run deciles", Quantiles(l.runQuantile));
    p.Field("Active deciles", Quantiles(l.activeQuantile));
    p.Field("Limited deciles", Quantiles(l.limitedQuantile));
}

}  // namespace

// The label is taken by value and forwarded to With, which opens the outer section under it.
void Resgrp_Print(Util::ObjectPrinter *printer, std::string label, AffinityInfo const &info) {
    With(printer, label, [&](Util::ObjectPrinter &p) {
        // The enum is cast to unsigned, so any out-of-range value becomes a large index and still
        // fails the < 4 check.
        unsigned m = unsigned(info.hyperThreading);
        // Values 0 to 3 print as their table name, for example 1 gives "internal". Anything else
        // prints as its decimal number. That number's c_str points into a temporary that lasts
        // only until the end of this statement, so Field must read it during the call.
        p.Field("Hyper-threading sharing", m < 4 ? kHtModes[m] : std::to_string(m).c_str());
    });
}

void Resgrp_Print(Util::ObjectPrinter *printer, std::string label, CpuLoad const &load) {
    // A single load record is printed flat inside the labelled section.
    With(printer, label, [&](Util::ObjectPrinter &p) { Load(p, load); });
}

void Resgrp_Print(Util::ObjectPrinter *printer, std::string label, CpuLoadHistory const &h) {
    With(printer, label, [&](Util::ObjectPrinter &p) {
        // Each of the three windows gets its own nested section, opened and closed here, always in
        // the order 1, 5, then 15 minutes. The sample count and period follow after the nested
        // sections, at the outer level.
        p.Begin("1 minute");
        Load(p, h.loadHistory_1min);
        p.End();
        p.Begin("5 minutes");
        Load(p, h.loadHistory_5min);
        p.End();
        p.Begin("15 minutes");
        Load(p, h.loadHistory_15min);
        p.End();
        p.Field("Samples", h.sampleCount);
        p.Field("Sample period (s)", h.samplePeriod);
    });
}

void Resgrp_Print(Util::ObjectPrinter *printer, std::string label, PowerStats const &s) {
    With(printer, label, [&](Util::ObjectPrinter &p) {
        // Power and energy are printed as raw numbers with the units only in the field names.
        p.Field("Power (W)", s.power);
        p.Field("Energy (J)", s.energy);
    });
}

void Resgrp_Print(Util::ObjectPrinter *printer, std::string label, CpuStats const &s) {
    With(printer, label, [&](Util::ObjectPrinter &p) {
        // Every field here is printed raw, with no conversion. The microsecond and MHz units
        // appear only in the labels.
        p.Field("Virtual processors", s.groupSize);
        p.Field("Virtual machines", s.numVsmps);
        p.Field("Used (us)", s.usedTime);
        p.Field("Latency (us)", s.cpuLatency);
        p.Field("Swap latency (us)", s.swapLatency);
        p.Field("Compress latency (us)", s.compressLatency);
        p.Field("Effective reservation (MHz)", s.effectiveMin);
        p.Field("Virtual time (us)", s.virtualTime);
        p.Field("Virtual time limit (us)", s.virtualTimeLimit);
        p.Field("Virtual time aged (us)", s.virtualTimeAged);
        p.Field("Entitlement (%)", s.entitlementRatio);
    });
}

void Resgrp_Print(Util::ObjectPrinter *printer, std::string label, CpuTimes const &t) {
    With(printer, label, [&](Util::ObjectPrinter &p) {
        // All fourteen times are printed raw, in this fixed order. Values are not checked against
        // each other, for example used against up time.
        p.Field("Up (us)", t.upTime);
        p.Field("Used (us)", t.usedTime);
        p.Field("System (us)", t.systemTime);
        p.Field("System overlap (us)", t.sysOverlapTime);
        p.Field("Run (us)", t.runTime);
        p.Field("Wait (us)", t.waitTime);
        p.Field("Busy wait (us)", t.busyWaitTime);
        p.Field("Total wait (us)", t.totalWaitTime);
        p.Field("Co-stop (us)", t.coStopTime);
        p.Field("Idle (us)", t.idleTime);
        p.Field("Ready (us)", t.readyTime);
        p.Field("Limited (us)", t.maxLimitedTime);
        p.Field("Kernel (us)", t.qorTime);
        p.Field("Guest (us)", t.guestTime);
    });
}

void Resgrp_Print(Util::ObjectPrinter *printer, std::string label, VcpuStats const &s) {
    With(printer, label, [&](Util::ObjectPrinter &p) {
        // Only the two latency fields are shown for a virtual CPU.
        p.Field("Swap latency (us)", s.swapLatency);
        p.Field("Compress latency (us)", s.compressLatency);
    });
}

void Resgrp_Print(Util::ObjectPrinter *printer, std::string label, HostCpuStats const &s) {
    With(printer, label, [&](Util::ObjectPrinter &p) {
        // The halted and core-halted times are printed alongside elapsed time without any ratio
        // being computed.
        p.Field("Used (us)", s.usedTime);
        p.Field("Idle (us)", s.idleTime);
        p.Field("Halted (us)", s.haltTime);
        p.Field("Core halted (us)", s.coreHaltTime);
        p.Field("Elapsed (us)", s.elapsedTime);
    });
}

void Resgrp_Print(Util::ObjectPrinter *printer, std::string label, HostMemoryStats const &s) {
    With(printer, label, [&](Util::ObjectPrinter &p) {
        // Every amount here except State goes through Kb, which shifts left by 10 to get bytes for
        // the size string. For example, 2048 KB becomes 2097152 bytes.
        p.Field("Managed", Kb(s.managed));
        p.Field("Kernel", Kb(s.kernel));
        p.Field("Free", Kb(s.free));
        p.Field("Minimum free", Kb(s.minFree));
        p.Field("Reserved", Kb(s.reservedMem));
        p.Field("Available", Kb(s.availMem));
        unsigned st = unsigned(s.state);
        // Uses the same lookup as hyper-threading but with five states. For example, 3 gives "low"
        // and 7 gives "7". The temporary string has the same lifetime limit as above.
        p.Field("State", st < 5 ? kMemStates[st] : std::to_string(st).c_str());
        p.Field("Machines' memory", Kb(s.totalSize));
        p.Field("Machines' overhead", Kb(s.totalOvhd));
        p.Field("Shared", Kb(s.totalShared));
        p.Field("Touched", Kb(s.totalTouched));
        p.Field("Allocated", Kb(s.totalAlloc));
        p.Field("Swapped", Kb(s.totalSwapped));
        p.Field("Ballooned", Kb(s.totalBalloon));
    });
}

void Resgrp_Print(Util::ObjectPrinter *printer, std::string label, HostMemMapStats const &s) {
    With(printer, label, [&](Util::ObjectPrinter &p) {
        // Every mapping amount is treated as KB and formatted through Kb.
        p.Field("Total", Kb(s.totalMemory));
        p.Field("Shared copy-on-write", Kb(s.sharedCow));
        p.Field("Shared common", Kb(s.sharedCommon));
        p.Field("Kernel heap", Kb(s.sysHeapSize));
        p.Field("Kernel heap free", Kb(s.sysHeapFree));
        p.Field("Kernel code", Kb(s.sysCodeSize));
        p.Field("Kernel use", Kb(s.sysMemUsage));
    });
}

void Resgrp_Print(Util::ObjectPrinter *printer, std::string label, HostPowerStats const &s) {
    With(printer, label, [&](Util::ObjectPrinter &p) {
        p.Field("Power (W)", s.power);
        // Unlike PowerStats, the host record adds a power cap between power and energy.
        p.Field("Power cap (W)", s.powerCap);
        p.Field("Energy (J)", s.energy);
    });
}

void Resgrp_Print(Util::ObjectPrinter *printer, std::string label, HostCapacity const &c) {
    With(printer, label, [&](Util::ObjectPrinter &p) {
        // These are MHz and MB, not KB, so they bypass Kb and print as raw numbers.
        p.Field("CPU (MHz)", c.cpu);
        p.Field("CPU reserved (MHz)", c.cpuReserved);
        p.Field("Memory (MB)", c.memory);
        p.Field("Memory reserved (MB)", c.memoryReserved);
    });
}

void Resgrp_Print(Util::ObjectPrinter *printer, std::string label, MemoryStats const &s) {
    With(printer, label, [&](Util::ObjectPrinter &p) {
        // The client count is printed raw, and every memory amount after it goes through Kb.
        p.Field("Clients", s.numClients);
        p.Field("Shared", Kb(s.sharedMemory));
        p.Field("Shared zero", Kb(s.sharedZeroMemory));
        p.Field("Copy-on-write", Kb(s.cowMemory));
        p.Field("Ballooned", Kb(s.balloonedMemory));
        p.Field("Swapped", Kb(s.swappedMemory));
        p.Field("Mapped", Kb(s.mappedMemory));
        p.Field("Active", Kb(s.activeMemory));
        p.Field("Overhead", Kb(s.overheadMemory));
        p.Field("Working set", Kb(s.workingSetEstimate));
        p.Field("Reservation", Kb(s.baseMin));
        p.Field("Limit", Kb(s.baseMax));
        p.Field("Effective reservation", Kb(s.effectiveMin));
        p.Field("Target", Kb(s.targetAllocation));
        p.Field("Consumed", Kb(s.consumedMemory));
    });
}

void Resgrp_Print(Util::ObjectPrinter *printer, std::string label, MemoryClientStats const &s) {
    With(printer, label, [&](Util::ObjectPrinter &p) {
        p.Field("Size", Kb(s.memSize));
        p.Field("Touched", Kb(s.touched));
        p.Field("Mapped", Kb(s.mapped));
        p.Field("Target", Kb(s.targetSize));
        p.Field("Shared", Kb(s.shared));
        p.Field("Overhead", Kb(s.overhead));
        p.Field("Swapped", Kb(s.swapped));
        p.Field("Ballooned", Kb(s.balloonSize));
        // The responsive flag and the swap file name print as given, with no KB formatting.
        p.Field("Responsive", s.clientResponsive);
        p.Field("Swap file", s.swapFileName);
        // User reservation and limit come last, after the swap file, and are formatted as KB.
        p.Field("Reservation", Kb(s.userMin));
        p.Field("Limit", Kb(s.userMax));
    });
}

void Resgrp_Print(Util::ObjectPrinter *printer, std::string label, NumaStats const &s) {
    With(printer, label, [&](Util::ObjectPrinter &p) {
        // The node count comes from NumaStatsAccess and bounds the loop below. When it is zero,
        // only "Nodes" is printed.
        uint32 n = NumaStatsAccess::Nodes(s);
        p.Field("Nodes", n);
        // Each node gets one field named by its index, such as "Node 0", whose value combines
        // local and remote amounts in one string, "local ... KB (...), remote ... KB (...)".
        for (uint32 i = 0; i < n; ++i)
            p.Field("Node " + std::to_string(i),
                    "local " + Kb(NumaStatsAccess::Local(s, i)) + ", remote " + Kb(NumaStatsAccess::Remote(s, i)));
    });
}

void Resgrp_Print(Util::ObjectPrinter *printer, std::string label, ResourceAllocation const &a) {
    With(printer, label, [&](Util::ObjectPrinter &p) {
        // Any unset part of the allocation prints this same text instead of a value.
        std::string const notSet = "not set";
        // The reservation is formatted with std::to_string on GetMinimum. The other parts use the
        // allocation's own string getters.
        p.Field("Reservation", a.HasMinimum() ? std::to_string(a.GetMinimum()) : notSet);
        p.Field("Limit", a.HasMaximum() ? a.GetMaximumString() : notSet);
        p.Field("Shares", a.HasShares() ? a.GetSharesString() : notSet);
        p.Field("Minimum limit", a.HasMinLimit() ? a.GetMinLimitString() : notSet);
        p.Field("Units", a.HasUnits() ? a.GetUnitsString() : notSet);
    });
}

void Resgrp_Print(Util::ObjectPrinter *printer, std::string label, VMSwapInfo const &s) {
    With(printer, label, [&](Util::ObjectPrinter &p) {
        // The swap file name is printed as is, and its size and swapped amounts are formatted as
        // KB.
        p.Field("Swap file", s.swapFile);
        p.Field("Swap file size", Kb(s.swapFileSize));
        p.Field("Swapped", Kb(s.swapped));
    });
}

void Resgrp_Print(Util::ObjectPrinter *printer, std::string label, VMOverheadStats const &s) {
    With(printer, label, [&](Util::ObjectPrinter &p) {
        // All three overhead amounts are treated as KB.
        p.Field("Overhead", Kb(s.overhead));
        p.Field("Overhead maximum", Kb(s.overheadMax));
        p.Field("Overhead touched", Kb(s.overheadTouched));
    });
}

void Resgrp_Print(Util::ObjectPrinter *printer, std::string label, FaultToleranceStats const &s) {
    With(printer, label, [&](Util::ObjectPrinter &p) {
        // The protection flag, bandwidth and lag print raw, with units only in the labels.
        p.Field("Protected", s.protectedByPeer);
        p.Field("Log bandwidth (KB/s)", s.logBandwidth);
        p.Field("Secondary lag (us)", s.secondaryLag);
    });
}

void Resgrp_Print(Util::ObjectPrinter *printer, std::string label, VscsiStats const &s) {
    With(printer, label, [&](Util::ObjectPrinter &p) {
        // Counts and latency are printed raw. Block counts are not converted to sizes.
        p.Field("Reads", s.reads);
        p.Field("Writes", s.writes);
        p.Field("Blocks read", s.blocksRead);
        p.Field("Blocks written", s.blocksWritten);
        p.Field("Latency (us)", s.latency);
    });
}

}  // namespace Resource
}  // namespace QorCtl
