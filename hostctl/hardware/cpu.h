// Processors and the processor view of the hardware area: the logical
// processors (Cpu), their packages, caches and identification, and the
// host-wide processor facts (CpuInfo): counts, hyperthreading, hardware
// virtualization and replay support.
#ifndef HOSTCTL_HARDWARE_CPU_H
#define HOSTCTL_HARDWARE_CPU_H

#include <map>
#include <string>
#include <tr1/unordered_map>
#include <vector>

#include "annotate.h"
#include "lib/object.h"
#include "types.h"

// Feature masks a virtual machine applies to the host's processor features;
// scripts only hold them. A feature named in hidden is reported as "0".
struct QC_HIDDEN VMFeatureMasks {
    std::vector<std::string> hidden;
};

namespace HostCtl {
namespace Hardware {

// One processor cache level, filled by Cpu::GetL2CacheData/GetL3CacheData.
// Sizes in bytes; cpuCount is the number of logical processors sharing it.
class CpuCache {
public:
    CpuCache() : size(0), assoc(0), lineSize(0), cpuCount(0) {}

    uint64 size;
    uint64 assoc;
    uint64 lineSize;
    uint64 cpuCount;
};

// The identification registers of a processor (leaf 0 and leaf 1).
struct QC_HIDDEN CpuId {
    uint32 maxLeaf = 0;
    std::string vendor;
    uint32 signature = 0;  // leaf 1 EAX: stepping, model, family, type
    uint32 features = 0;   // leaf 1 EDX
};

// One logical processor.
class Cpu : public virtual HostCtl::Lib::HostCtlObject {
public:
    virtual uint32 GetId() = 0;
    virtual int GetFamily() = 0;
    virtual int GetModel() = 0;
    virtual int GetType() = 0;
    virtual int GetStepping() = 0;
    // Core and bus clock, in Hz.
    virtual uint64 GetCpuSpeed() = 0;
    virtual uint64 GetBusSpeed() = 0;
    virtual std::string GetVendorName() = 0;
    virtual HostCtl::Hardware::CpuId GetCpuId() = 0;
    virtual uint32 GetCpuPackageId() = 0;
    virtual void GetL2CacheData(HostCtl::Hardware::CpuCache &cache) = 0;
    virtual void GetL3CacheData(HostCtl::Hardware::CpuCache &cache) = 0;
    virtual uint32 GetApicId() = 0;
    // The NUMA node the processor belongs to.
    virtual uint32 GetNode() = 0;
};

// One processor package (socket) and its logical processors; scripts only
// hold these objects.
class QC_HIDDEN CpuPackage {
public:
    CpuPackage(uint32 id, std::vector<uint32> cpus, uint32 cores) : id_(id), cpus_(std::move(cpus)), cores_(cores) {}
    uint32 GetId() const { return id_; }
    std::vector<uint32> const &GetCpuIds() const { return cpus_; }
    uint32 GetNumCores() const { return cores_; }

private:
    uint32 id_;
    std::vector<uint32> cpus_;
    uint32 cores_;
};

class CpuInfo : public virtual HostCtl::Lib::HostCtlObject {
public:
    // Hardware-assisted virtualization.
    enum HVSupport : int { HV_NOTPRESENT = 0, HV_NOTSUPPORTED = 1, HV_DISABLED = 2, HV_ENABLED = 3 };
    // Why the processors cannot record and replay with hardware assistance;
    // HV_REPLAY_SUPPORTED when nothing stands in the way.
    enum HVReplayDisabledReason : int {
        HV_REPLAY_SUPPORTED = 0,
        HV_REPLAY_INCOMPATIBLE_CPU = 1,
        HV_REPLAY_HV_DISABLED = 2,
        HV_REPLAY_CPUID_MAXVAL = 3,
        HV_REPLAY_OLD_BIOS = 4,
        HV_REPLAY_INTERNAL_ERROR = 5
    };

    virtual uint32 GetNumCpuPackages() = 0;
    virtual uint32 GetNumCpuCores() = 0;
    virtual uint32 GetNumLicensableCpuCores() = 0;
    virtual uint32 GetNumCpuThreads() = 0;
    // Active: the processors run two threads per core now. Available: they
    // can. Enabled: the setting, which takes effect when the host boots.
    virtual bool GetHyperthreadingActive() = 0;
    virtual bool GetHyperthreadingAvailable() = 0;
    virtual bool GetHyperthreadingEnabled() = 0;
    virtual void SetHyperthreadingEnabled(bool enabled) = 0;
    QC_RESULT_NAME("std::vector< Cpu *,std::allocator< HostCtl::Hardware::Cpu * > >")
    virtual std::vector<HostCtl::Hardware::Cpu *> GetCpus() = 0;
    QC_RESULT_NAME("std::vector< CpuPackage *,std::allocator< CpuPackage * > >")
    virtual std::vector<HostCtl::Hardware::CpuPackage *> GetCpuPackages() = 0;
    // An HVSupport value.
    virtual int GetHVSupport() = 0;
    virtual bool GetHVReplayCapable() = 0;
    // The first reason of GetHVReplayDisabledReasons.
    virtual int GetHVReplayDisabledReason() = 0;
    virtual std::vector<HostCtl::Hardware::CpuInfo::HVReplayDisabledReason> GetHVReplayDisabledReasons() = 0;
    virtual std::string GetHVReplayDisabledReasonString(HostCtl::Hardware::CpuInfo::HVReplayDisabledReason reason) = 0;
    virtual bool GetHwMmuSupported() = 0;
    virtual bool GetSLC64Capable() = 0;
    virtual bool GetNVOA() = 0;
    // The processor features a virtual machine sees ("cpuid.<FLAG>" -> "1"
    // or "0"), after the masks given (either may be null).
    QC_RESULT_NAME("std::map< std::string,std::string >")
    virtual std::map<std::string, std::string> GetHostFeatureCapability(VMFeatureMasks const *first = nullptr,
                                                                        VMFeatureMasks const *second = nullptr) = 0;
    // Adds the host's processor parameters to params.
    QC_NOTHROW virtual void GetHostParameters(std::tr1::unordered_map<std::string, std::string> &params) = 0;
};

}  // namespace Hardware
}  // namespace HostCtl

namespace QorCtl {
namespace Hardware {

// A handle on logical processor id of the host. Getters read the snapshot
// taken when the processor was first read; a processor the host does not
// have throws "CPU <id> no longer exists".
class CpuImpl : public virtual HostCtl::Hardware::Cpu, public virtual QorCtl::Lib::QorCtlObject {
public:
    explicit CpuImpl(uint32 id);

    uint32 GetId() override;
    int GetFamily() override;
    int GetModel() override;
    int GetType() override;
    int GetStepping() override;
    uint64 GetCpuSpeed() override;
    uint64 GetBusSpeed() override;
    std::string GetVendorName() override;
    HostCtl::Hardware::CpuId GetCpuId() override;
    uint32 GetCpuPackageId() override;
    void GetL2CacheData(HostCtl::Hardware::CpuCache &cache) override;
    void GetL3CacheData(HostCtl::Hardware::CpuCache &cache) override;
    uint32 GetApicId() override;
    uint32 GetNode() override;
    void Refresh() override;
    void LoadConfig() override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
    std::string GetName() const override;

private:
    uint32 id_;
};

// The host's processor view; every object is a handle on the same view.
class QC_NO_RELATION("HostCtl::Hardware::CpuInfo") CpuInfoImpl : public virtual HostCtl::Hardware::CpuInfo,
                                                                 public virtual QorCtl::Lib::QorCtlObject {
public:
    CpuInfoImpl();

    uint32 GetNumCpuPackages() override;
    uint32 GetNumCpuCores() override;
    uint32 GetNumLicensableCpuCores() override;
    uint32 GetNumCpuThreads() override;
    bool GetHyperthreadingActive() override;
    bool GetHyperthreadingAvailable() override;
    bool GetHyperthreadingEnabled() override;
    int GetHVSupport() override;
    bool GetHVReplayCapable() override;
    bool GetSLC64Capable() override;
    int GetHVReplayDisabledReason() override;
    std::vector<HostCtl::Hardware::CpuInfo::HVReplayDisabledReason> GetHVReplayDisabledReasons() override;
    std::string GetHVReplayDisabledReasonString(QC_NAME("CpuInfo::HVReplayDisabledReason")
                                                    HostCtl::Hardware::CpuInfo::HVReplayDisabledReason reason) override;
    bool GetHwMmuSupported() override;
    bool GetNVOA() override;
    // The processors' model name ("Qorvane QX-3600 @ 3.60GHz", or what the machine reports).
    HC_THROWS std::string GetModelName();
    // Processor id; an id the host does not have throws.
    HC_THROWS HostCtl::Hardware::Cpu *GetCpuById(uint32 id);
    void SetHyperthreadingEnabled(bool enabled) override;
    std::vector<HostCtl::Hardware::Cpu *> GetCpus() override;
    QC_RESULT_NAME("std::map< std::string,std::string >")
    std::map<std::string, std::string> GetHostFeatureCapability(VMFeatureMasks const *first = nullptr,
                                                                VMFeatureMasks const *second = nullptr) override;
    QC_RESULT_NAME("std::vector< HostCtl::Hardware::CpuPackage *,std::allocator< HostCtl::Hardware::CpuPackage * > >")
    std::vector<HostCtl::Hardware::CpuPackage *> GetCpuPackages() override;
    void Refresh() override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
    std::string GetName() const override;
    void LoadConfig() override;
    void GetHostParameters(std::tr1::unordered_map<std::string, std::string> &params) override;
};

}  // namespace Hardware
}  // namespace QorCtl

#endif
