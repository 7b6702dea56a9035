// The memory view of the hardware area: physical memory, what the kernel
// and the service console use, and the kernel's memory heaps.
#ifndef HOSTCTL_HARDWARE_MEMORY_H
#define HOSTCTL_HARDWARE_MEMORY_H

#include <string>
#include <vector>

#include "annotate.h"
#include "lib/object.h"
#include "types.h"

namespace HostCtl {
namespace Hardware {

// Statistics of one kernel memory heap (sizes in bytes, shares in percent).
class Heap {
public:
    Heap()
        : growable(false),
          currentSize(0),
          currentAllocation(0),
          currentAvailable(0),
          currentReleasable(0),
          percentFreeOfCurrent(0),
          percentFreeOfMax(0),
          precentReleasable(0),
          maxSize(0),
          maxAvailable(0) {}

    std::string name;
    bool growable;
    uint64 currentSize;
    uint64 currentAllocation;
    uint64 currentAvailable;
    uint64 currentReleasable;
    uint64 percentFreeOfCurrent;
    uint64 percentFreeOfMax;
    uint64 precentReleasable;
    uint64 maxSize;
    uint64 maxAvailable;
};

// Sizes in bytes, except the service console's reservation (megabytes).
class MemoryInfo : public virtual HostCtl::Lib::HostCtlObject {
public:
    virtual uint64 GetPhysicalMemory() = 0;
    // Memory the host may place kernel data in (all of it: no memory is
    // marked unreliable by the firmware of the simulated host).
    virtual uint64 GetReliableMemory() = 0;
    // What the kernel uses, and what is left for virtual machines.
    virtual uint64 GetTorvaneMemory() = 0;
    virtual uint64 GetTorvaneFreeMemory() = 0;
    // The service console's memory since the host booted.
    virtual uint64 GetServiceConsoleMemory() = 0;
    // The reservation in megabytes, taking effect when the host boots.
    virtual uint32 GetServiceConsoleReservedMem() = 0;
    // Changes the reservation. Without force it must lie between the
    // default and a quarter of physical memory; with force any value from
    // 128 megabytes to half of physical memory is taken.
    virtual void SetServiceConsoleReservedMem(uint32 megabytes, bool force = false) = 0;
    QC_RESULT_NAME("std::vector< HostCtl::Hardware::Heap *,std::allocator< HostCtl::Hardware::Heap * > >")
    virtual std::vector<HostCtl::Hardware::Heap *> GetHeapStats() = 0;
};

}  // namespace Hardware
}  // namespace HostCtl

namespace QorCtl {
namespace Hardware {

// The host's memory view; every object is a handle on the same view.
class MemoryInfoImpl : public virtual HostCtl::Hardware::MemoryInfo, public virtual QorCtl::Lib::QorCtlObject {
public:
    // The service console's reservation on a new host, in megabytes.
    static const uint32 DEFAULT_COS_MEMORY = 272;

    MemoryInfoImpl();

    uint64 GetPhysicalMemory() override;
    uint64 GetReliableMemory() override;
    uint64 GetTorvaneMemory() override;
    uint64 GetTorvaneFreeMemory() override;
    uint64 GetServiceConsoleMemory() override;
    uint32 GetServiceConsoleReservedMem() override;
    void SetServiceConsoleReservedMem(uint32 megabytes, bool force = false) override;
    QC_RESULT_NAME("std::vector< HostCtl::Hardware::Heap *,std::allocator< HostCtl::Hardware::Heap * > >")
    std::vector<HostCtl::Hardware::Heap *> GetHeapStats() override;
    // Pages of physical memory (GetPageSize bytes each).
    HC_THROWS uint64 GetPageSize();
    HC_THROWS uint64 GetTotalPages();
    HC_THROWS uint64 GetFreePages();
    HC_THROWS uint64 GetSharedPages();
    HC_THROWS uint64 GetCommonPages();
    // The kernel's own heap, its code and everything it uses, in bytes.
    HC_THROWS uint64 GetSystemHeapSize();
    HC_THROWS uint64 GetSystemHeapFree();
    HC_THROWS uint64 GetSystemCodeSize();
    HC_THROWS uint64 GetSystemMemoryUsage();
    HC_THROWS uint64 GetNumNUMANodes();
    void Refresh() override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
    std::string GetName() const override;
    void LoadConfig() override;
};

}  // namespace Hardware
}  // namespace QorCtl

#endif
