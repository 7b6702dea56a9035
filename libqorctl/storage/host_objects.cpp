// The library's objects for the host's adapters, plugins, partitions,
// transport mappings and plugin configurations. Each is a handle on one
// object of the live state, made on first use and kept for the life of the
// process (scripts may hold them); Refresh re-reads whether its object is
// still there and every handle on a removed one throws "... no longer
// exists".
#include <functional>
#include <map>
#include <mutex>
#include <ostream>

#include "registry.h"
#include "../host/model.h"
#include "lib/config_file.h"
#include "lib/exception.h"
#include "lib/object.h"

namespace QorCtl {
namespace Storage {

using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;
namespace HS = HostCtl::Storage;

namespace {

// What every handle does as a HostCtlObject.
class Handle : public virtual HostCtl::Lib::HostCtlObject {
public:
    // what_ is the label Print shows, kind_ and id_ are what Store::Gone receives, and exists_ is
    // the test Refresh runs. Each predicate captures its id by value because the handle outlives
    // the call that made it.
    Handle(std::string what, std::string kind, std::string id, std::function<bool(Store::Txn &)> exists)
        : what_(std::move(what)), kind_(std::move(kind)), id_(std::move(id)), exists_(std::move(exists)) {}

    // The test runs inside a read transaction, and its outcome is acted on after that transaction
    // closes, so Store::Gone is called outside it.
    void Refresh() override {
        bool found = false;
        Store::Read([&](Store::Txn &txn) { found = exists_(txn); });
        if (!found) Store::Gone(kind_, id_);
    }
    // The object must still exist before the process-wide configuration file is saved. LoadConfig
    // skips that check.
    void SaveConfig() override {
        Refresh();
        QorCtl::Lib::QorCtlObject::GetConfigFile()->Save();
    }
    void LoadConfig() override { QorCtl::Lib::QorCtlObject::GetConfigFile()->Load(); }
    // Refreshing first means the handle of a removed object reports it gone rather than printing
    // its id.
    void Print(std::ostream &out) override {
        Refresh();
        out << what_ << ": " << id_ << "\n";
    }
    // There is no refresh here, so the name is still returned after the object is removed. Lookups
    // such as MultipathPluginFor use this name as the record id.
    std::string GetName() const override { return id_; }
    // These handles have no children; the call only checks that the object still exists.
    std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override {
        Refresh();
        return {};
    }

private:
    std::string what_, kind_, id_;
    std::function<bool(Store::Txn &)> exists_;
};

// Pairs an interface type with Handle, which supplies the HostCtlObject methods for each handle
// built through it.
template <class Iface>
class Object : public virtual Iface, public Handle {
public:
    Object(std::string what, std::string kind, std::string id, std::function<bool(Store::Txn &)> exists)
        : Handle(std::move(what), std::move(kind), std::move(id), std::move(exists)) {}
};

// One map per sort of object, never destroyed (see above).
template <class T>
struct Objects {
    std::mutex mutex;
    std::map<std::string, T *> byId;

    // operator[] inserts a null slot on first lookup, and make runs under the lock only while the
    // slot is null, so concurrent callers for one id share a single object. If make throws, the
    // null slot stays and the next call tries again. The object's type is fixed by the first call,
    // whatever later calls pass.
    T *Get(std::string const &id, std::function<T *()> const &make) {
        std::lock_guard<std::mutex> lock(mutex);
        T *&slot = byId[id];
        if (!slot) slot = make();
        return slot;
    }
};

template <class T>
Objects<T> &Table() {
    // There is one table per type, allocated on the first call. A function-local static is
    // initialized once, even with concurrent callers.
    static Objects<T> *table = new Objects<T>;
    return *table;
}

bool Exists(Store::Txn &txn, char const *kind, std::string const &id) {
    Store::Object o;
    return txn.Find(kind, id, o);
}

// ---- adapters ----

bool AdapterVisible(Store::Txn &txn, Store::Object const &adapter) {
    // Adapters other than iSCSI are always visible. iSCSI adapters are visible only while the host
    // setting swIscsi is non-zero.
    if (adapter.rec.Text("transport") != "iscsi") return true;
    return txn.Get(kSettingKind, kSettingId).rec.Int("swIscsi") != 0;
}

template <class T>
HS::ScsiInterface *MakeAdapter(std::string const &id) {
    // Existence includes visibility, so turning the iSCSI setting off makes each iSCSI adapter's
    // handle report it gone.
    return new Object<T>("Storage adapter", kAdapterKind, id, [id](Store::Txn &txn) {
        Store::Object o;
        return txn.Find(kAdapterKind, id, o) && AdapterVisible(txn, o);
    });
}

HS::ScsiInterface *AdapterObject(std::string const &id, std::string const &transport) {
    return Table<HS::ScsiInterface>().Get(id, [&]() -> HS::ScsiInterface * {
        if (transport == "fc") return MakeAdapter<HS::FibreChannelInterface>(id);
        if (transport == "iscsi") return MakeAdapter<HS::iScsiInterface>(id);
        if (transport == "block") return MakeAdapter<HS::BlockScsiInterface>(id);
        if (transport == "parallel") return MakeAdapter<HS::ParallelScsiInterface>(id);
        if (transport == "sas") return MakeAdapter<HS::SerialAttachedScsiInterface>(id);
        if (transport == "usb") return MakeAdapter<HS::UsbInterface>(id);
        if (transport == "sata") return MakeAdapter<HS::SataInterface>(id);
        if (transport == "ide") return MakeAdapter<HS::IdeScsiInterface>(id);
        if (transport == "fcoe") return MakeAdapter<HS::FibreChannelOverEthernetInterface>(id);
        // An unknown transport gets the plain adapter interface.
        return new Object<HS::ScsiInterface>("Storage adapter", kAdapterKind, id, [id](Store::Txn &txn) {
            Store::Object o;
            return txn.Find(kAdapterKind, id, o) && AdapterVisible(txn, o);
        });
    });
}

[[noreturn]] void NoAdapter(std::string const &name) {
    throw HostCtlException("No storage adapter " + Model::Quote(name) + " on this host",
                           VobMessage("storage.adapter.unknown", {name}));
}

// ---- plugins ----

HS::PsaPlugin *PluginObject(std::string const &module, std::string const &kind) {
    // Handles are keyed by module. kind picks the class only when the handle is first made, and
    // VAAI_Filter modules count as filter plugins.
    return Table<HS::PsaPlugin>().Get(module, [&]() -> HS::PsaPlugin * {
        auto exists = [module](Store::Txn &txn) { return Exists(txn, kModuleKind, module); };
        if (kind == "MP") return new Object<HS::PsaMultipathPlugin>("Multipath plugin", kModuleKind, module, exists);
        if (kind == "Filter" || kind == "VAAI_Filter")
            return new Object<HS::PsaFilterPlugin>("Filter plugin", kModuleKind, module, exists);
        if (kind == "VAAI") return new Object<HS::PsaZepaPlugin>("Acceleration plugin", kModuleKind, module, exists);
        return new Object<HS::PsaPlugin>("Storage plugin", kModuleKind, module, exists);
    });
}

}  // namespace

std::vector<HS::ScsiInterface *> Adapters() {
    std::vector<std::pair<std::string, std::string>> visible;
    // Ids and transports are gathered in one read, and the handles are made after it ends, so the
    // table lock is never taken inside a transaction.
    Store::Read([&](Store::Txn &txn) {
        for (Store::Object const &a : txn.List(kAdapterKind))
            if (AdapterVisible(txn, a)) visible.emplace_back(a.id, a.rec.Text("transport"));
    });
    std::vector<HS::ScsiInterface *> out;
    for (auto const &a : visible) out.push_back(AdapterObject(a.first, a.second));
    return out;
}

HS::ScsiInterface *AdapterFor(std::string const &name) {
    std::string transport;
    bool found = false;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        // A hidden iSCSI adapter counts as absent, so the lookup throws through NoAdapter.
        found = txn.Find(kAdapterKind, name, o) && AdapterVisible(txn, o);
        if (found) transport = o.rec.Text("transport");
    });
    if (!found) NoAdapter(name);
    return AdapterObject(name, transport);
}

std::vector<HS::PsaPlugin *> Plugins(char const *kind) {
    std::vector<Store::Object> modules;
    Store::Read([&](Store::Txn &txn) { modules = txn.List(kModuleKind); });
    std::vector<HS::PsaPlugin *> out;
    // A null kind takes every module. Asking for Filter also takes VAAI_Filter modules.
    for (Store::Object const &m : modules)
        if (!kind || m.rec.Text("kind") == kind ||
            (std::string(kind) == "Filter" && m.rec.Text("kind") == "VAAI_Filter"))
            out.push_back(PluginObject(m.id, m.rec.Text("kind")));
    return out;
}

// Handles are named by module, so each multipath module's record is read for its plugin field and
// compared with the requested name. Each module is read in its own transaction.
HS::PsaMultipathPlugin *MultipathPluginFor(std::string const &plugin) {
    for (HS::PsaPlugin *p : Plugins("MP")) {
        std::string name = p->GetName();
        std::string pluginName;
        Store::Read([&](Store::Txn &txn) {
            Store::Object o;
            if (txn.Find(kModuleKind, name, o)) pluginName = o.rec.Text("plugin");
        });
        if (pluginName == plugin) return dynamic_cast<HS::PsaMultipathPlugin *>(p);
    }
    throw HostCtlException("No multipath plugin " + Model::Quote(plugin) + " is registered on this host",
                           VobMessage("storage.plugin.unknown", {plugin}));
}

// ---- partitions ----

HS::DiskLunPartition *PartitionFor(std::string const &name) {
    std::string device;
    PartitionEntry entry;
    bool found = false;
    // The partition must exist before a handle is made or returned. An existing handle is reused
    // once the partition is found again.
    Store::Read([&](Store::Txn &txn) { found = FindPartition(txn, name, device, entry); });
    if (!found)
        throw HostCtlException("No partition " + Model::Quote(name) + " on this host",
                               VobMessage("storage.partition.unknown", {name}));
    HS::DiagnosticPartition *p = Table<HS::DiagnosticPartition>().Get(name, [&]() -> HS::DiagnosticPartition * {
        // Every partition handle has the diagnostic partition type. Its test re-finds the
        // partition by name, so a changed partition table can make it report gone.
        return new Object<HS::DiagnosticPartition>("Partition", "storage.partition", name, [name](Store::Txn &txn) {
            std::string d;
            PartitionEntry e;
            return FindPartition(txn, name, d, e);
        });
    });
    return p;
}

HS::DiagnosticPartition *DiagnosticPartitionFor(std::string const &name) {
    // PartitionFor only builds DiagnosticPartition objects, so this cast yields the handle, or
    // PartitionFor throws first.
    return dynamic_cast<HS::DiagnosticPartition *>(PartitionFor(name));
}

std::vector<HS::DiskLunPartition *> PartitionsOf(std::string const &device) {
    std::vector<PartitionEntry> table;
    Store::Read([&](Store::Txn &txn) {
        table = ParsePartitionTable(txn.Get(kDeviceKind, device).rec.Text("partTable"), nullptr);
    });
    std::vector<HS::DiskLunPartition *> out;
    // Names follow the device:number form that PartitionFor expects. Each lookup opens its own
    // read.
    for (PartitionEntry const &e : table) out.push_back(PartitionFor(device + ":" + std::to_string(e.number)));
    return out;
}

// ---- transport mappings and plugin configurations ----

HS::TransportMapping *MappingFor(std::string const &path) {
    std::string transport;
    Store::Read([&](Store::Txn &txn) {
        Store::Object p = txn.Get(kPathKind, path);
        // The transport comes from the adapter the path runs over.
        transport = txn.Get(kAdapterKind, p.rec.Text("adapter")).rec.Text("transport");
    });
    if (transport != "fc" && transport != "iscsi")
        throw HostCtlException(
            "Path " + path + " runs over a " + transport + " adapter, which has no transport mapping",
            VobMessage("storage.path.nomapping", {path}));
    // Mappings are plain objects with no existence test, cached per path. Their class is fixed by
    // the transport seen at first use.
    return Table<HS::TransportMapping>().Get(path, [&]() -> HS::TransportMapping * {
        if (transport == "fc") return new HS::FibreChannelTransportMapping;
        return new HS::iScsiTransportMapping;
    });
}

HS::PsaDeviceConfig *DeviceConfigFor(std::string const &device) {
    return Table<HS::PsaDeviceConfig>().Get(device, [&]() -> HS::PsaDeviceConfig * {
        // The configuration exists while the device record does.
        return new Object<HS::PsaDeviceConfig>("Device configuration", kDeviceKind, device,
                                               [device](Store::Txn &txn) { return Exists(txn, kDeviceKind, device); });
    });
}

HS::PsaScsiPathConfig *PathConfigFor(std::string const &path) {
    return Table<HS::PsaScsiPathConfig>().Get(path, [&]() -> HS::PsaScsiPathConfig * {
        return new Object<HS::PsaScsiPathConfig>("Path configuration", kPathKind, path, [path](Store::Txn &txn) {
            Store::Object o;
            // A path configuration counts as existing only while the path is claimed, so
            // unclaiming makes its handle report gone.
            return txn.Find(kPathKind, path, o) && !o.rec.Text("plugin").empty();
        });
    });
}

}  // namespace Storage
}  // namespace QorCtl
