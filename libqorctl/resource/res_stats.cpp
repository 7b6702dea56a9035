/*
 * Derives processor, memory and load figures for groups of virtual machines from the clock, the
 * host's boot time and each machine's record, and writes nothing. Load gives each machine a sine
 * wave around a base share, with base, amplitude and phase taken from its world number. Used is
 * the exact integral of that wave, so accumulated times grow with now. The group and client
 * functions run Started and Used over each machine and derive latencies, overhead and memory sizes
 * as fixed fractions of those totals, while LoadOver samples Load to give averages and sorted
 * deciles.
 */
#include "res_stats.h"

#include <algorithm>
#include <cmath>

#include "resource/group.h"

namespace QorCtl {
namespace ResStats {

using namespace HostCtl::Resource;
using ResModel::Group;

namespace {

// With this period, w in Load and Used is 2π/600 radians a second, so each machine's load repeats
// every ten minutes.
constexpr double kPeriod = 600.0;  // seconds of one wave
constexpr double kPi = 3.14159265358979323846;

double Base(Group const &vm) { return 0.15 + double(vm.world % 7) * 0.05; }       // 0.15 .. 0.45
// The smallest base equals the largest amplitude, so Load never drops below zero and Used never
// shrinks as the end time grows.
double Amplitude(Group const &vm) { return 0.05 + double(vm.world % 3) * 0.05; }  // 0.05 .. 0.15
// Phase takes eleven evenly spaced steps of a full turn, so world numbers eleven apart move in
// step.
double Phase(Group const &vm) { return double(vm.world % 11) / 11.0 * 2 * kPi; }

uint64 Us(double seconds) { return seconds <= 0 ? 0 : uint64(seconds * 1e6); }

}  // namespace

double Load(Group const &vm, double t) {
    double w = 2 * kPi / kPeriod;
    return Base(vm) + Amplitude(vm) * std::sin(w * t + Phase(vm));
}

// This is the integral of Load in closed form. Over one whole period the cosine terms cancel, so a
// machine with base 0.25 uses 0.25 × 600 = 150 processor-seconds.
double Used(Group const &vm, double from, double to) {
    if (to <= from) return 0;
    double w = 2 * kPi / kPeriod;
    double ph = Phase(vm);
    return Base(vm) * (to - from) - Amplitude(vm) / w * (std::cos(w * to + ph) - std::cos(w * from + ph));
}

double Started(Group const &vm, double boot) { return std::max(double(vm.created), boot); }

CpuStats GroupCpuStats(std::vector<Group> const &vms, Group const &g, double boot, double now) {
    CpuStats s;
    double used = 0, latency = 0;
    for (Group const &vm : vms) {
        s.groupSize += vm.vcpus;
        ++s.numVsmps;
        // Used is per virtual processor, so it is scaled by vcpus. The latency total is kept at
        // two percent of use.
        double u = Used(vm, Started(vm, boot), now) * vm.vcpus;
        used += u;
        latency += u * 0.02;
    }
    s.usedTime = Us(used);
    s.cpuLatency = Us(latency);
    s.swapLatency = Us(latency / 50);
    s.compressLatency = Us(latency / 80);
    s.effectiveMin = uint64(g.cpuMin);
    s.virtualTime = Us(used * 1.01);
    // cpuMax over kCpuMhz turns the cap into a number of processors, which is multiplied by the
    // seconds since boot. An unlimited cap reports 0.
    s.virtualTimeLimit = g.cpuMax == ResModel::kUnlimited ? 0 : Us((now - boot) * g.cpuMax / ResModel::kCpuMhz);
    s.virtualTimeAged = Us(used * 0.98);
    // An empty group, or one whose machines have no vcpus, reports a ratio of 0.
    s.entitlementRatio = s.groupSize ? 100 : 0;
    return s;
}

MemoryClientStats ClientStats(Group const &vm, double boot, double now) {
    MemoryClientStats m;
    uint64 size = uint64(vm.memSize) * 1024;  // KB
    double up = now - Started(vm, boot);
    // Memory is touched as the machine runs: most of it within ten minutes.
    double warm = 1 - std::exp(-up / 600.0);
    double active = 0.2 + Load(vm, now);
    m.memSize = size;
    // active is 0.2 plus Load, so the factor min(1, active + 0.3) lies between 0.5 and 1. touched
    // also scales with warm, which is about 0.63 after 600 seconds up.
    m.touched = uint64(size * warm * std::min(1.0, active + 0.3));
    m.touchedWrite = m.touched / 3;
    m.mapped = uint64(size * warm * 0.9);
    m.targetSize = size;
    m.shared = m.mapped / 10;
    m.zero = m.shared / 2;
    m.sharedSaved = m.shared / 3;
    // Overhead in KB is 30 MB, plus 2 MB per virtual processor, plus half a percent of memory. For
    // example, 2 vcpus and 4096 MB give 30720 + 4096 + 20971 = 55787.
    m.overhead = 30 * 1024 + uint64(vm.vcpus) * 2048 + size / 200;
    m.overheadMax = m.overhead + m.overhead / 4;
    m.overheadTouched = m.overhead * 3 / 4;
    m.minCommitTarget = uint64(vm.memMin) * 1024 + m.overhead;
    m.commitTarget = m.mapped + m.overhead;
    m.commitCharged = m.commitTarget;
    m.clientResponsive = true;
    m.balloonMax = size * 65 / 100;
    m.cowHint = m.shared / 4;
    m.uwOverhead = 8192;
    m.usedCacheSize = 0;
    // When configFile has no slash, rfind gives npos, npos + 1 wraps to 0, and the swap file name
    // has no directory.
    m.swapFileName = vm.configFile.substr(0, vm.configFile.rfind('/') + 1) + vm.displayName + "-" +
                     std::to_string(vm.world) + ".vswp";
    m.userMin = uint64(vm.memMin) * 1024;
    m.userMax = vm.memMax == ResModel::kUnlimited ? size : std::min(size, uint64(vm.memMax) * 1024);
    m.userMinLimit = vm.memMinLimit == ResModel::kUnlimited ? size : uint64(vm.memMinLimit) * 1024;
    return m;
}

MemoryStats GroupMemoryStats(std::vector<Group> const &vms, Group const &g, double boot, double now) {
    MemoryStats s;
    for (Group const &vm : vms) {
        MemoryClientStats c = ClientStats(vm, boot, now);
        ++s.numClients;
        s.sharedMemory += c.shared;
        s.sharedZeroMemory += c.zero;
        s.cowMemory += c.cowHint;
        s.mappedMemory += c.mapped;
        s.activeMemory += uint64(c.touched * (0.3 + Load(vm, now)));
        s.overheadMemory += c.overhead;
        s.workingSetEstimate += c.touched;
        // sharedSaved is a thirtieth of mapped, so this sum cannot wrap below zero.
        s.consumedMemory += c.mapped - c.sharedSaved + c.overhead;
        s.targetAllocation += c.targetSize + c.overhead;
    }
    s.baseMin = uint64(g.memMin) * 1024;
    s.baseMax = g.memMax == ResModel::kUnlimited ? uint64(ResModel::kHostMemoryMb) * 1024 : uint64(g.memMax) * 1024;
    // effectiveMin is baseMax when consumption passes baseMax and baseMax is the larger of the
    // two; otherwise it is baseMin.
    s.effectiveMin = std::max(s.baseMin, s.consumedMemory > s.baseMax ? s.baseMax : s.baseMin);
    return s;
}

CpuTimes VcpuTimes(Group const &vm, double boot, double now) {
    CpuTimes t;
    double start = Started(vm, boot);
    double up = now - start;
    double used = Used(vm, start, now);
    double ready = used * 0.01, costop = used * 0.002;
    t.upTime = Us(up);
    t.usedTime = Us(used);
    t.runTime = Us(used * 0.97);
    t.systemTime = Us(used * 0.03);
    t.sysOverlapTime = Us(used * 0.005);
    t.readyTime = Us(ready);
    t.coStopTime = Us(costop);
    // Wait is the uptime not spent running, ready or co-stopped, clamped at zero. Idle and
    // busy-wait time are fractions of it.
    double wait = std::max(0.0, up - used * 0.97 - ready - costop);
    t.waitTime = Us(wait);
    t.idleTime = Us(wait * 0.95);
    t.busyWaitTime = Us(wait * 0.01);
    t.totalWaitTime = Us(wait + ready + costop);
    t.maxLimitedTime = vm.cpuMax == ResModel::kUnlimited ? 0 : Us(ready / 4);
    t.guestTime = Us(used * 0.9);
    t.qorTime = Us(used * 0.1);
    return t;
}

CpuLoad LoadOver(std::vector<Group> const &vms, unsigned minutes, int unit, double now) {
    CpuLoad out;
    double span = minutes * 60.0;
    // Ten samples spread over the interval: averages and deciles.
    std::vector<double> run, active, limited;
    double sumRun = 0, sumActive = 0, sumLimited = 0;
    const int samples = CpuLoad::NumQuantiles;
    for (int i = 0; i < samples; ++i) {
        // Samples sit at the middles of ten equal slices. For one minute they fall at now - 57,
        // now - 51, ... now - 3 seconds.
        double t = now - span + span * (i + 0.5) / samples;
        double r = 0, a = 0, l = 0;
        for (Group const &vm : vms) {
            double load = Load(vm, t) * vm.vcpus;
            r += load;
            a += std::min(double(vm.vcpus), load * 1.1);
            if (vm.cpuMax != ResModel::kUnlimited) l += load * 0.02;
        }
        run.push_back(r);
        active.push_back(a);
        limited.push_back(l);
        sumRun += r;
        sumActive += a;
        sumLimited += l;
    }
    // In processors; converted to the unit asked for.
    auto conv = [unit](double cpus) -> uint32 {
        // Any other unit gives percent of one processor. The +0.5 rounds to the nearest whole
        // number.
        double v = unit == CpuLoadUnit::MSEC  ? cpus * 1000
                   : unit == CpuLoadUnit::MHZ ? cpus * ResModel::kCpuMhz
                                              : cpus * 100;
        return uint32(v + 0.5);
    };
    out.avgRunTime = conv(sumRun / samples);
    out.avgActiveTime = conv(sumActive / samples);
    out.avgMaxLimited = conv(sumLimited / samples);
    std::sort(run.begin(), run.end());
    std::sort(active.begin(), active.end());
    std::sort(limited.begin(), limited.end());
    for (int i = 0; i < samples; ++i) {
        out.runQuantile[i] = conv(run[i]);
        out.activeQuantile[i] = conv(active[i]);
        out.limitedQuantile[i] = conv(limited[i]);
    }
    return out;
}

}  // namespace ResStats
}  // namespace QorCtl
