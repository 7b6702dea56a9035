/*
 * Hands out one HostImpl, created on the first GetHost call and never deleted, whose area getters
 * return the objects held by Area::Roots() and whose advanced options come from the registry
 * branch at "/". Refresh, Reboot and Print work on the list in Area::Roots().all and on the shared
 * object store. Refresh makes each area refresh itself first and then has the store rerun every
 * registered area's snapshot hook. Print reads the committed options and boot information, so its
 * counts match the store at that moment.
 */
#include "host.h"

#include "../adv/registry.h"
#include "area_roots.h"
#include "model.h"
#include "store.h"
#include "lib/config_file.h"
#include "util/object_printer.h"

namespace HostCtl {

Host *HostFactory::GetHost() {
    // The function-local static is built once, even under concurrent first calls. It is never
    // freed, so the returned pointer stays valid until the process exits.
    static QorCtl::HostImpl *host = new QorCtl::HostImpl;  // owned by the library
    return host;
}

}  // namespace HostCtl

namespace QorCtl {

HostImpl::HostImpl() {}

HostImpl::HostImpl(HostImpl const &) = default;

HostCtl::Hardware::HardwareInfo *HostImpl::GetHardwareInfo() { return Area::Roots().hardware; }
HostCtl::Resource::ResourceInfo *HostImpl::GetResourceInfo() { return Area::Roots().resource; }
HostCtl::Storage::StorageInfo *HostImpl::GetStorageInfo() { return Area::Roots().storage; }
HostCtl::Network::NetworkInfo *HostImpl::GetNetworkInfo() { return Area::Roots().network; }
HostCtl::Adv::AdvancedOptionBranch *HostImpl::GetAdvancedOptions() { return Adv::LibraryBranch("/"); }
HostCtl::Security::QorAccessInfo *HostImpl::GetQorAccessInfo() { return Area::Roots().qorAccess; }
HostCtl::Security::SecurityInfo *HostImpl::GetSecurityInfo() { return Area::Roots().security; }
HostCtl::System::SystemInfo *HostImpl::GetSystemInfo() { return Area::Roots().system; }
HostCtl::Drivers::DeviceInfo *HostImpl::GetDeviceInfo() { return Area::Roots().device; }
HostCtl::Melvar::MelvarInfo *HostImpl::GetMelvarInfo() { return Area::Roots().melvar; }
HostCtl::Orlume::OrlumeInfo *HostImpl::GetOrlumeInfo() { return Area::Roots().orlume; }
HostCtl::Graphics::GraphicsInfo *HostImpl::GetGraphicsInfo() { return Area::Roots().graphics; }

void HostImpl::Refresh() {
    // Every area refreshes before Store::RefreshSnapshots runs the areas' snapshot hooks against
    // the committed state.
    for (HostCtl::Lib::HostCtlObject *area : Area::Roots().all) area->Refresh();
    Store::RefreshSnapshots();
}

void HostImpl::LoadConfig() { Lib::QorCtlObject::LoadConfig(); }

void HostImpl::Reboot() { Store::Reboot(); }

void HostImpl::Print(Util::ObjectPrinter *printer) {
    Util::ObjectPrinter fallback;
    // A null printer falls back to a default-constructed local one, so callers may pass nothing.
    Util::ObjectPrinter &p = printer ? *printer : fallback;
    std::vector<Model::OptionState> options = Model::AllOptions();
    unsigned changed = 0;
    // Each option whose value differs from its default adds 1. For example, 40 options with 2
    // changed print as "40 (2 changed)".
    for (Model::OptionState const &o : options) changed += !o.IsDefault();
    std::string areas;
    for (HostCtl::Lib::HostCtlObject *area : Area::Roots().all)
        areas += (areas.empty() ? "" : ", ") + (area == GetAdvancedOptions() ? "advanced options" : area->GetName());
    p.Begin("Host " + Model::HostName());
    Store::Info state = Store::GetInfo();
    p.Field("Live state", state.path);
    p.Field("Booted",
            state.bootedAt + " UTC" + (state.bootConfig.empty() ? ", defaults" : ", from " + state.bootConfig));
    p.Field("Configuration file", GetConfigFile()->GetPath());
    p.Field("Advanced options", std::to_string(options.size()) + " (" + std::to_string(changed) + " changed)");
    p.Field("Areas", areas);
    p.End();
}

std::string HostImpl::GetName() const { return Model::HostName(); }

std::vector<HostCtl::Lib::HostCtlObject *> HostImpl::GetChildren() { return Area::Roots().all; }

}  // namespace QorCtl
