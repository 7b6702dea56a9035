// Statistics of the simulated host's resource area, derived from the clock
// and the tree: nothing is written when they are read. Every virtual
// machine's processor load moves smoothly within its own band (a slow wave
// with a phase of its own), and the times are the load's integral, so they
// only grow.
#ifndef LIBQORCTL_RESOURCE_RES_STATS_H
#define LIBQORCTL_RESOURCE_RES_STATS_H

#include <vector>

#include "res_model.h"
#include "resource/stats.h"

namespace QorCtl {
namespace ResStats {

// The share of one processor (0 to 1) each virtual processor of vm uses at
// time t (seconds since the epoch).
double Load(ResModel::Group const &vm, double t);
// Processor-seconds each virtual processor used between from and to.
double Used(ResModel::Group const &vm, double from, double to);
// When the machine started: its creation, or the host's boot if later.
double Started(ResModel::Group const &vm, double boot);

// A group's figures over its virtual machines (the machine itself for one).
HostCtl::Resource::CpuStats GroupCpuStats(std::vector<ResModel::Group> const &vms, ResModel::Group const &g,
                                          double boot, double now);
HostCtl::Resource::MemoryStats GroupMemoryStats(std::vector<ResModel::Group> const &vms, ResModel::Group const &g,
                                                double boot, double now);
HostCtl::Resource::MemoryClientStats ClientStats(ResModel::Group const &vm, double boot, double now);
HostCtl::Resource::CpuTimes VcpuTimes(ResModel::Group const &vm, double boot, double now);
// The load of the machines over the minutes before now, in unit.
HostCtl::Resource::CpuLoad LoadOver(std::vector<ResModel::Group> const &vms, unsigned minutes, int unit, double now);

}  // namespace ResStats
}  // namespace QorCtl

#endif
