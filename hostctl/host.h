// The host: the entry to the whole object graph.
//
//     HostCtl::Host *host = HostCtl::HostFactory::GetHost();
//     host->GetAdvancedOptions()->GetBranchByName("Net")->GetOptions();
//
// The host object and every object reached from it belong to the library.
#ifndef HOSTCTL_HOST_H
#define HOSTCTL_HOST_H

#include <string>

#include "adv/option.h"
#include "annotate.h"
#include "hardware/info.h"
#include "lib/object.h"
#include "network/info.h"
#include "resource/info.h"
#include "storage/info.h"
#include "system/info.h"
#include "types.h"

// Areas that scripts can hold but not look into.
namespace HostCtl {
namespace Security {
class QorAccessInfo;
class SecurityInfo;
}  // namespace Security
namespace Drivers {
class DeviceInfo;
}
namespace Melvar {
class MelvarInfo;
}
namespace Orlume {
class OrlumeInfo;
}
namespace Graphics {
class GraphicsInfo;
}
}  // namespace HostCtl

namespace HostCtl {

class Host;

class HostFactory {
public:
    // The host this process controls (owned by the library).
    HC_THROWS QC_BORROWED static HostCtl::Host *GetHost();
};

class Host : public virtual HostCtl::Lib::HostCtlObject {
public:
    virtual HostCtl::Hardware::HardwareInfo *GetHardwareInfo() = 0;
    virtual HostCtl::Resource::ResourceInfo *GetResourceInfo() = 0;
    virtual HostCtl::Storage::StorageInfo *GetStorageInfo() = 0;
    virtual HostCtl::Network::NetworkInfo *GetNetworkInfo() = 0;
    // The root branch of the advanced-option tree.
    virtual HostCtl::Adv::AdvancedOptionBranch *GetAdvancedOptions() = 0;
    virtual HostCtl::Security::QorAccessInfo *GetQorAccessInfo() = 0;
    virtual HostCtl::Security::SecurityInfo *GetSecurityInfo() = 0;
    virtual HostCtl::System::SystemInfo *GetSystemInfo() = 0;
    virtual HostCtl::Drivers::DeviceInfo *GetDeviceInfo() = 0;
    virtual HostCtl::Melvar::MelvarInfo *GetMelvarInfo() = 0;
    virtual HostCtl::Orlume::OrlumeInfo *GetOrlumeInfo() = 0;
    virtual HostCtl::Graphics::GraphicsInfo *GetGraphicsInfo() = 0;
};

}  // namespace HostCtl

namespace QorCtl {

// A handle on the host: every HostImpl sees the same host, and its getters
// return the same library-owned area roots as the factory's host.
class HostImpl : public virtual HostCtl::Host, public virtual QorCtl::Lib::QorCtlObject {
public:
    HostImpl();
    HostImpl(QorCtl::HostImpl const &other);

    HostCtl::Hardware::HardwareInfo *GetHardwareInfo() override;
    HostCtl::Resource::ResourceInfo *GetResourceInfo() override;
    HostCtl::Storage::StorageInfo *GetStorageInfo() override;
    HostCtl::Network::NetworkInfo *GetNetworkInfo() override;
    HostCtl::Adv::AdvancedOptionBranch *GetAdvancedOptions() override;
    HostCtl::Security::QorAccessInfo *GetQorAccessInfo() override;
    HostCtl::Security::SecurityInfo *GetSecurityInfo() override;
    HostCtl::System::SystemInfo *GetSystemInfo() override;
    HostCtl::Drivers::DeviceInfo *GetDeviceInfo() override;
    HostCtl::Melvar::MelvarInfo *GetMelvarInfo() override;
    HostCtl::Orlume::OrlumeInfo *GetOrlumeInfo() override;
    HostCtl::Graphics::GraphicsInfo *GetGraphicsInfo() override;
    void Refresh() override;
    void LoadConfig() override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
    // Drops the host's live state and boots it again, as a machine's reboot
    // does: the built-in default host, then the saved configuration file if
    // there is one, in one step seen by every process. Throws
    // HostCtlException, the live state unchanged, when the file cannot be
    // read or fails a check.
    HC_THROWS void Reboot();
    // The host name.
    std::string GetName() const override;

protected:
    // The area roots, in the order of the getters.
    std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override;
};

}  // namespace QorCtl

#endif
