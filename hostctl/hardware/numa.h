// NUMA: the NUMA view of the hardware area and its nodes. Every processor
// of the host is in exactly one node; the nodes' memory ranges do not
// overlap.
#ifndef HOSTCTL_HARDWARE_NUMA_H
#define HOSTCTL_HARDWARE_NUMA_H

#include <vector>

#include "annotate.h"
#include "hardware/cpu.h"
#include "lib/object.h"
#include "types.h"

namespace HostCtl {
namespace Hardware {

// One NUMA node: its processors and its memory range (bytes).
class NumaNode : public virtual HostCtl::Lib::HostCtlObject {
public:
    QC_NOTHROW virtual int GetId() = 0;
    virtual std::vector<HostCtl::Hardware::Cpu *> GetCpus() = 0;
    virtual uint64 GetMemoryRangeBegin() = 0;
    virtual uint64 GetMemoryRangeLength() = 0;
};

class NumaInfo : public virtual HostCtl::Lib::HostCtlObject {
public:
    virtual int GetNumNumaNodes() = 0;
    QC_RESULT_NAME("std::vector< NumaNode *,std::allocator< HostCtl::Hardware::NumaNode * > >")
    virtual std::vector<HostCtl::Hardware::NumaNode *> GetNumaNodes() = 0;
};

}  // namespace Hardware
}  // namespace HostCtl

namespace QorCtl {
namespace Hardware {

// The host's NUMA view; every object is a handle on the same view.
class NumaInfoImpl : public virtual HostCtl::Hardware::NumaInfo, public virtual QorCtl::Lib::QorCtlObject {
public:
    NumaInfoImpl();

    int GetNumNumaNodes() override;
    std::vector<HostCtl::Hardware::NumaNode *> GetNumaNodes() override;
    void Refresh() override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
    std::string GetName() const override;
    void LoadConfig() override;
};

// A handle on NUMA node id; a node the host does not have throws "NUMA
// node <id> no longer exists" (GetId excepted).
class NumaNodeImpl : public virtual HostCtl::Hardware::NumaNode, public virtual QorCtl::Lib::QorCtlObject {
public:
    explicit NumaNodeImpl(uint8 id);

    int GetId() override;
    uint64 GetMemoryRangeBegin() override;
    uint64 GetMemoryRangeLength() override;
    std::vector<HostCtl::Hardware::Cpu *> GetCpus() override;
    void Refresh() override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
    std::string GetName() const override;
    void LoadConfig() override;

private:
    uint8 id_;
};

}  // namespace Hardware
}  // namespace QorCtl

#endif
