// The root of the hardware area: the platform's identity, the boot order,
// power management, and the processor, memory, NUMA and PCI views.
#ifndef HOSTCTL_HARDWARE_INFO_H
#define HOSTCTL_HARDWARE_INFO_H

#include <string>
#include <vector>

#include "annotate.h"
#include "hardware/boot.h"
#include "hardware/cpu.h"
#include "hardware/memory.h"
#include "hardware/numa.h"
#include "lib/object.h"
#include "types.h"

namespace HostCtl {
namespace Hardware {

class PciInfo;

// The platform UUID as 16 raw bytes and as text.
class HardwareUuid {
public:
    static const int UUID_SIZE = 16;

    HardwareUuid();

    uint8 uuid[HostCtl::Hardware::HardwareUuid::UUID_SIZE];
    std::string uuidStr;
};

// The power-management view; scripts only hold it.
class QC_HIDDEN PowerInfo {
public:
    virtual ~PowerInfo() {}
    // "Balanced", "High Performance", ...
    virtual std::string GetCurrentPolicy() = 0;
    // What the platform offers ("ACPI P-states, ACPI C-states"), "" if none.
    virtual std::string GetHardwareSupport() = 0;
};

class HardwareInfo : public virtual HostCtl::Lib::HostCtlObject {
public:
    virtual HostCtl::Hardware::PciInfo *GetPciInfo() = 0;
    virtual bool IsSmcPresent() = 0;
    QC_RESULT_NAME("MemoryInfo") virtual HostCtl::Hardware::MemoryInfo *GetMemoryInfo() = 0;
    QC_RESULT_NAME("CpuInfo") virtual HostCtl::Hardware::CpuInfo *GetCpuInfo() = 0;
    QC_RESULT_NAME("PowerInfo") virtual HostCtl::Hardware::PowerInfo *GetPowerInfo() = 0;
    virtual std::string GetPowerManagementCurrentPolicy() = 0;
    virtual std::string GetPowerManagementHardwareSupport() = 0;
    QC_RESULT_NAME("NumaInfo") virtual HostCtl::Hardware::NumaInfo *GetNumaInfo() = 0;
    virtual HostCtl::Hardware::HardwareUuid GetHardwareUuid() = 0;
    virtual std::string GetProductName() = 0;
    virtual std::string GetVendorName() = 0;
    virtual std::string GetSerialNumber() = 0;
    // Seconds since the host booted.
    virtual uint64 GetHardwareUptime() = 0;
    // The boot order: copies, first device first, priority 0 upwards.
    virtual std::vector<HostCtl::Hardware::BootDevice> GetBootDevices() = 0;
    // Exchanges the places of the devices at positions a and b of the boot
    // order; takes effect at the next boot, as the firmware reads it.
    virtual void SwapBootDeviceOrder(uint32 a, uint32 b) = 0;
    virtual bool IsIPMISupported() = 0;
};

}  // namespace Hardware
}  // namespace HostCtl

namespace QorCtl {
namespace Hardware {

// The host's hardware root; every object is a handle on the same hardware.
class QC_NO_RELATION("HostCtl::Hardware::HardwareInfo") HardwareInfoImpl
    : public virtual HostCtl::Hardware::HardwareInfo,
      public virtual QorCtl::Lib::QorCtlObject {
public:
    HardwareInfoImpl();

    // The PCI view is not part of the simulated host yet: throws.
    HostCtl::Hardware::PciInfo *GetPciInfo() override;
    bool IsSmcPresent() override;
    HostCtl::Hardware::MemoryInfo *GetMemoryInfo() override;
    HostCtl::Hardware::CpuInfo *GetCpuInfo() override;
    HostCtl::Hardware::PowerInfo *GetPowerInfo() override;
    std::string GetPowerManagementCurrentPolicy() override;
    std::string GetPowerManagementHardwareSupport() override;
    HostCtl::Hardware::NumaInfo *GetNumaInfo() override;
    HostCtl::Hardware::HardwareUuid GetHardwareUuid() override;
    std::string GetProductName() override;
    std::string GetVendorName() override;
    std::string GetSerialNumber() override;
    uint64 GetHardwareUptime() override;
    std::vector<HostCtl::Hardware::BootDevice> GetBootDevices() override;
    void SwapBootDeviceOrder(uint32 a, uint32 b) override;
    bool IsIPMISupported() override;
    // Re-reads the hardware inventory and settings from the live state.
    void Refresh() override;
    void LoadConfig() override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
    std::string GetName() const override;

    // Where the host's hardware inventory comes from: "default" (the
    // built-in host) or "machine" (read from this Linux machine when the
    // host booted with QORCTL_HOST=machine).
    HC_THROWS static std::string GetInventorySource();
};

}  // namespace Hardware
}  // namespace QorCtl

#endif
