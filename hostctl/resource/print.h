// Printing of resource records, and sizes for people.
//
// Resgrp_Print(printer, label, record) prints one resource record through an
// ObjectPrinter: a heading line "label:" and one "name: value" line per
// field below it (an allocation's unset values print as "not set", memory
// amounts also as a size for people). A null printer prints to standard
// output.
#ifndef HOSTCTL_RESOURCE_PRINT_H
#define HOSTCTL_RESOURCE_PRINT_H

#include <string>

#include "annotate.h"
#include "resource/allocation.h"
#include "resource/stats.h"
#include "types.h"

namespace QorCtl {
namespace Util {
class ObjectPrinter;
}

namespace Resource {

void Resgrp_Print(QorCtl::Util::ObjectPrinter *printer, std::string label, HostCtl::Resource::AffinityInfo const &info);
void Resgrp_Print(QorCtl::Util::ObjectPrinter *printer, std::string label, HostCtl::Resource::CpuLoad const &load);
void Resgrp_Print(QorCtl::Util::ObjectPrinter *printer, std::string label,
                  HostCtl::Resource::CpuLoadHistory const &history);
void Resgrp_Print(QorCtl::Util::ObjectPrinter *printer, std::string label, HostCtl::Resource::PowerStats const &stats);
void Resgrp_Print(QorCtl::Util::ObjectPrinter *printer, std::string label, HostCtl::Resource::CpuStats const &stats);
void Resgrp_Print(QorCtl::Util::ObjectPrinter *printer, std::string label, HostCtl::Resource::CpuTimes const &times);
void Resgrp_Print(QorCtl::Util::ObjectPrinter *printer, std::string label, HostCtl::Resource::VcpuStats const &stats);
void Resgrp_Print(QorCtl::Util::ObjectPrinter *printer, std::string label,
                  HostCtl::Resource::HostCpuStats const &stats);
void Resgrp_Print(QorCtl::Util::ObjectPrinter *printer, std::string label,
                  HostCtl::Resource::HostMemoryStats const &stats);
void Resgrp_Print(QorCtl::Util::ObjectPrinter *printer, std::string label,
                  HostCtl::Resource::HostMemMapStats const &stats);
void Resgrp_Print(QorCtl::Util::ObjectPrinter *printer, std::string label,
                  HostCtl::Resource::HostPowerStats const &stats);
void Resgrp_Print(QorCtl::Util::ObjectPrinter *printer, std::string label,
                  HostCtl::Resource::HostCapacity const &capacity);
void Resgrp_Print(QorCtl::Util::ObjectPrinter *printer, std::string label, HostCtl::Resource::MemoryStats const &stats);
void Resgrp_Print(QorCtl::Util::ObjectPrinter *printer, std::string label,
                  HostCtl::Resource::MemoryClientStats const &stats);
void Resgrp_Print(QorCtl::Util::ObjectPrinter *printer, std::string label, HostCtl::Resource::NumaStats const &stats);
void Resgrp_Print(QorCtl::Util::ObjectPrinter *printer, std::string label,
                  HostCtl::Resource::ResourceAllocation const &alloc);
void Resgrp_Print(QorCtl::Util::ObjectPrinter *printer, std::string label, HostCtl::Resource::VMSwapInfo const &info);
void Resgrp_Print(QorCtl::Util::ObjectPrinter *printer, std::string label,
                  HostCtl::Resource::VMOverheadStats const &stats);
void Resgrp_Print(QorCtl::Util::ObjectPrinter *printer, std::string label,
                  HostCtl::Resource::FaultToleranceStats const &stats);
void Resgrp_Print(QorCtl::Util::ObjectPrinter *printer, std::string label, HostCtl::Resource::VscsiStats const &stats);

// A byte count in binary units: below 1024 as "<n> B", otherwise with two
// decimals in the largest unit that keeps the number below 1024 once
// rounded: KiB, MiB, GiB, TiB, PiB, EiB. 0 -> "0 B", 1536 -> "1.50 KiB",
// 1073741824 -> "1.00 GiB", 1048575 -> "1.00 MiB".
std::string Resgrp_SizeString(uint64 bytes);

}  // namespace Resource
}  // namespace QorCtl

#endif
