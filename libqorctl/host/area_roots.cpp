#include "area_roots.h"

#include "../adv/registry.h"
#include "model.h"
#include "store.h"
#include "hardware/info.h"
#include "lib/config_file.h"
#include "network/info.h"
#include "resource/info.h"
#include "storage/info_impl.h"
#include "system/info.h"
#include "util/object_printer.h"

namespace QorCtl {
namespace Area {

namespace {

// An area root: knows its name and what the area covers, and prints both.
template <class Area>
class AreaRoot : public virtual Area, public virtual QorCtl::Lib::QorCtlObject {
public:
    AreaRoot(char const *name, char const *covers) : name_(name), covers_(covers) {}
    // The area has no objects of its own yet, so there is nothing to
    // re-read; Refresh only checks that the host's live state answers.
    void Refresh() override { Store::Open(); }
    std::string GetName() const override { return name_; }
    void Print(Util::ObjectPrinter *printer) override {
        Util::ObjectPrinter fallback;
        Util::ObjectPrinter &p = printer ? *printer : fallback;
        p.Begin("Area " + name_);
        p.Field("Host", Model::HostName());
        p.Field("Covers", covers_);
        p.End();
    }

private:
    std::string name_, covers_;
};

template <class Area>
AreaRoot<Area> *Make(char const *name, char const *covers, std::vector<HostCtl::Lib::HostCtlObject *> &all) {
    AreaRoot<Area> *root = new AreaRoot<Area>(name, covers);
    all.push_back(root);
    return root;
}

}  // namespace

AreaRoots const &Roots() {
    static AreaRoots *roots = [] {
        AreaRoots *r = new AreaRoots;
        auto &all = r->all;
        QorCtl::Hardware::HardwareInfoImpl *hardware = new QorCtl::Hardware::HardwareInfoImpl;
        r->hardware = hardware;
        all.push_back(hardware);
        // The resource area has a root of its own.
        Resource::ResourceInfoImpl *resource = new Resource::ResourceInfoImpl;
        r->resource = resource;
        all.push_back(resource);
        // The storage and network areas have roots of their own.
        Storage::StorageInfoImpl *storage = new Storage::StorageInfoImpl;
        r->storage = storage->AsStorageInfo();
        all.push_back(storage);
        QorCtl::Network::NetworkInfoImpl *network = new QorCtl::Network::NetworkInfoImpl;
        r->network = network;
        all.push_back(network);
        all.push_back(Adv::LibraryBranch("/"));
        r->qorAccess = Make<HostCtl::Security::QorAccessInfo>("access", "access control", all);
        r->security = Make<HostCtl::Security::SecurityInfo>("security", "security settings", all);
        QorCtl::System::SystemInfoImpl *system = new QorCtl::System::SystemInfoImpl;
        r->system = system;
        all.push_back(system);
        r->device = Make<HostCtl::Drivers::DeviceInfo>("devices", "device drivers", all);
        r->melvar = Make<HostCtl::Melvar::MelvarInfo>("melvar", "the virtual-SAN area", all);
        r->orlume = Make<HostCtl::Orlume::OrlumeInfo>("orlume", "the flash-cache area", all);
        r->graphics = Make<HostCtl::Graphics::GraphicsInfo>("graphics", "graphics devices", all);
        return r;
    }();
    return *roots;
}

}  // namespace Area
}  // namespace QorCtl
