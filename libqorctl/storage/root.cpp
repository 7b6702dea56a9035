// The storage root of the library: lists and lookups over the host's
// storage, the host-wide storage settings (software iSCSI, diagnostic
// partition, swap), claim rules and registered modules. File systems,
// diagnostic files and iSCSI port binding need objects the host does not
// have: the root answers as a host without any does (empty lists, "no such"
// errors).
#include <algorithm>
#include <set>

#include "registry.h"
#include "../host/model.h"
#include "lib/exception.h"
#include "storage/info_impl.h"
#include "util/object_printer.h"

namespace HS = HostCtl::Storage;
using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;

// The plugin wildcard: ClaimMatching treats a plugin argument equal to "*" as matching any plugin,
// and ClaimPaths lets it through without checking that a module registers it.
std::string const HostCtl::Storage::PsaClaimRule::MATCH_ALL_STR = "*";

namespace QorCtl {
namespace Storage {

namespace {

// Marked noreturn, so methods whose last statement is a Refuse or a helper built on it, such as
// SmartActivateDiagnosticFile and FormatFileSystem, need no return statement; every refusal
// carries the message plus a VobMessage holding the id and one argument.
[[noreturn]] void Refuse(std::string const &message, char const *id, std::string const &arg) {
    throw HostCtlException(message, VobMessage(id, {arg}));
}

// Reads the single setting object under the id kSettingId in its own read transaction and returns
// a copy of its record, so two calls can see different states if a write falls between them.
Store::Record Settings() {
    Store::Record rec;
    Store::Read([&](Store::Txn &txn) { rec = txn.Get(kSettingKind, kSettingId).rec; });
    return rec;
}

// Read, change and write back in one write transaction; when change refuses by throwing, Update is
// never reached, so a refused setting change leaves the stored record as it was.
void ChangeSettings(std::function<void(Store::Txn &, Store::Record &)> const &change) {
    Store::Write([&](Store::Txn &txn) {
        Store::Object o = txn.Get(kSettingKind, kSettingId);
        change(txn, o.rec);
        txn.Update(o);
    });
}

// Claim-rule classes are numbered by position in RuleClassNames: a negative value or one at or
// past the count is refused, any other picks the name at that index.
std::string ClassName(HS::PSAClaimRuleClass c) {
    std::vector<std::string> names = RuleClassNames();
    if (c.value < 0 || size_t(c.value) >= names.size())
        Refuse("Claim-rule class " + std::to_string(c.value) + " is unknown", "storage.claimrule.class",
               std::to_string(c.value));
    return names[size_t(c.value)];
}

// The rules of a class as library objects: copies the caller owns inside a
// vector it owns, or the library's own rule for GetPsaClaimRule.
HS::PsaClaimRule RuleOf(Store::Object const &o) {
    // Copies the rule's fields out of its record; the class is stored as text and turned back into
    // its number with RuleClassNumber, and loaded is true for any nonzero stored value.
    HS::PsaClaimRule r;
    r.number = uint32(o.rec.Int("number"));
    r.ruleClass.value = RuleClassNumber(o.rec.Text("class"));
    r.plugin = o.rec.Text("plugin");
    r.transport = o.rec.Text("transport");
    r.vendor = o.rec.Text("vendor");
    r.model = o.rec.Text("model");
    r.adapter = o.rec.Text("adapter");
    r.channel = uint32(o.rec.Int("channel"));
    r.target = uint32(o.rec.Int("target"));
    r.lun = uint32(o.rec.Int("lun"));
    r.device = o.rec.Text("device");
    r.loaded = o.rec.Int("loaded") != 0;
    return r;
}

// Rules handed out by GetPsaClaimRule(s): the library keeps them (scripts
// hold borrowed pointers and pointers inside the vectors they own).
std::mutex rulesMutex;
// One heap object per "<class number>:<rule number>" key, e.g. "0:200", made on first use and
// overwritten with the latest read each time, so repeated lookups of one rule return the same
// pointer and earlier holders see the newest fields.
HS::PsaClaimRule *KeptRule(HS::PsaClaimRule const &rule) {
    // Allocated once and never deleted, so the map and the rules in it stay valid until the
    // process ends.
    static auto *kept = new std::map<std::string, HS::PsaClaimRule *>;
    std::lock_guard<std::mutex> lock(rulesMutex);
    HS::PsaClaimRule *&slot = (*kept)[std::to_string(rule.ruleClass.value) + ":" + std::to_string(rule.number)];
    if (!slot) slot = new HS::PsaClaimRule;
    *slot = rule;
    return slot;
}

// Claims (plugin not empty) or unclaims the paths that match.
void ClaimMatching(std::string const &plugin, uint32 channel, uint32 target, uint32 lun, bool claim,
                   std::function<bool(Store::Txn &, Store::Object const &)> const &select) {
    // All matching paths change in one write transaction: a refusal for any path (the
    // last-usable-path rule below) throws out of Write and none of the claims or unclaims take
    // effect.
    Store::Write([&](Store::Txn &txn) {
        std::set<std::string> devices;
        // Taken by value because the path is re-read and edited before it is written back.
        for (Store::Object p : txn.List(kPathKind)) {
            if (!select(txn, p)) continue;
            // MATCH_ALL_NUM matches any value, otherwise the numbers must be equal; e.g. channel
            // and lun both MATCH_ALL_NUM with target 1 match "qhba2:C0:T1:L12" and every other
            // path on target 1.
            auto matches = [](uint32 want, int64_t have) {
                return want == HS::PsaClaimRule::MATCH_ALL_NUM || int64_t(want) == have;
            };
            if (!matches(channel, p.rec.Int("channel")) || !matches(target, p.rec.Int("target")) ||
                !matches(lun, p.rec.Int("lun")))
                continue;
            // The device's I/O is counted up to now under the old claim before the plugin changes,
            // so counters advanced by the old state are not lost or credited to the new one.
            AdvanceIo(txn, p.rec.Text("device"));
            // AdvanceIo writes path records, so the copy read by List is stale; updating it
            // without this re-read would write the old counters back.
            p = txn.Get(kPathKind, p.id);
            if (claim) {
                // Claiming only fills unclaimed paths; a path that already has a plugin keeps it
                // even when its rules would now choose another.
                if (!p.rec.Text("plugin").empty()) continue;
                // The chosen plugin comes from the first loaded MP rule the path matches; a named
                // request only claims paths whose rules pick that same plugin, e.g.
                // ClaimPaths("A", ...) skips a path whose rules give "B".
                std::string chosen = MatchClaimRule(txn, p, "MP");
                if (chosen.empty() || (plugin != HS::PsaClaimRule::MATCH_ALL_STR && chosen != plugin)) continue;
                p.rec.Set("plugin", chosen);
            } else {
                // Unclaiming touches only paths claimed by the named plugin, or by any plugin for
                // the wildcard; unclaimed paths are skipped.
                std::string current = p.rec.Text("plugin");
                if (current.empty() || (plugin != HS::PsaClaimRule::MATCH_ALL_STR && current != plugin)) continue;
                std::string device = p.rec.Text("device");
                // Only a usable path of an in-use device is guarded: if it is the sole usable
                // child (the count includes this path, whose record is not yet changed), removing
                // its plugin would leave the device unreachable, so the whole call is refused.
                if (PathUsable(p.rec) && DeviceInUse(txn, device)) {
                    int usable = 0;
                    for (Store::Object const &q : txn.Children(kPathKind, device)) usable += PathUsable(q.rec);
                    if (usable == 1)
                        Refuse("Path " + p.id + " is the last usable path of device " + device + ", which is in use (" +
                                   DeviceUse(txn, device) + ")",
                               "storage.path.lastpath", p.id);
                }
                // An empty plugin field is what marks a path unclaimed.
                p.rec.Set("plugin", "");
            }
            txn.Update(p);
            devices.insert(p.rec.Text("device"));
        }
        // Cells are re-read once per touched device after all path writes, so each device's cell
        // and its paths take the state this transaction commits.
        for (std::string const &d : devices) RetrackDevice(txn, d);
    });
}

// Selector for calls that restrict paths only by plugin, channel, target and lun.
bool Always(Store::Txn &, Store::Object const &) { return true; }

// Rules 0 to 100 and 65535 are the host's own: scripts neither add nor
// remove them, and clearing a class keeps them.
bool HostsOwnRule(uint32 number) { return number <= 100 || number == 65535; }

// The names the diagnostic partition settings accept: "<device>:<n>",
// also by the device's display name or another identifier.
std::string PartitionName(std::string const &name) {
    // The last colon splits off the number, so a device named by a display name that itself
    // contains colons still splits correctly, e.g. "naa.600a0980...:3" gives device
    // "naa.600a0980..." and suffix ":3".
    size_t colon = name.rfind(':');
    if (colon == std::string::npos)
        Refuse("No partition " + Model::Quote(name) + " on this host", "storage.partition.unknown", name);
    // A name without a colon and a device part that resolves to nothing both get the same "no
    // partition" refusal, so callers see one error for either fault.
    std::string device = name.substr(0, colon);
    std::string id;
    try {
        id = ResolveDevice(device, true);
    } catch (HostCtlException const &) {
        Refuse("No partition " + Model::Quote(name) + " on this host", "storage.partition.unknown", name);
    }
    // The device part is replaced by its identifier and the ":<number>" suffix is kept as given,
    // so settings always store the "<identifier>:<n>" form whatever name the script used.
    return id + name.substr(colon);
}

// Candidates are only on devices with at least one usable path, and only partitions
// CheckDumpPartition accepts with an empty string; the order is the store's device list order and
// then table order, and the first entry is the one the find and smart-activate methods pick.
std::vector<std::string> PotentialDumpPartitions() {
    std::vector<std::string> out;
    Store::Read([&](Store::Txn &txn) {
        for (Store::Object const &d : txn.List(kDeviceKind)) {
            bool usable = false;
            for (Store::Object const &p : txn.Children(kPathKind, d.id)) usable = usable || PathUsable(p.rec);
            if (!usable) continue;
            // Faults in a table text are ignored here (no why is asked for); whatever entries the
            // parser returns are still checked.
            for (PartitionEntry const &e : ParsePartitionTable(d.rec.Text("partTable"), nullptr)) {
                std::string name = d.id + ":" + std::to_string(e.number);
                if (CheckDumpPartition(txn, name).empty()) out.push_back(name);
            }
        }
    });
    return out;
}

// Shared "no such" refusal for file-system lookups, which always fail because the host mounts
// none; what names the kind of object in the message.
[[noreturn]] void NoFileSystem(std::string const &what, std::string const &name) {
    Refuse("No " + what + " " + Model::Quote(name) + " on this host", "storage.filesystem.unknown", name);
}

// Refusal for any named datastore: the host has none, so every datastore name is unknown.
[[noreturn]] void NoDatastore(std::string const &name) {
    Refuse("No datastore " + Model::Quote(name) + " on this host", "storage.datastore.unknown", name);
}

// AdapterFor already throws for an unknown name; this adds a refusal for a known adapter that is
// not iSCSI, and returns the name unchanged on success.
std::string IscsiAdapter(std::string const &name) {
    HS::ScsiInterface *a = AdapterFor(name);
    if (!dynamic_cast<HS::iScsiInterface *>(a))
        Refuse("Storage adapter " + name + " is not an iSCSI adapter", "storage.adapter.notiscsi", name);
    return name;
}

}  // namespace

StorageInfoImpl::StorageInfoImpl() {}

// ---- adapters ----

std::vector<HS::ScsiInterface *> StorageInfoImpl::GetScsiInterfaces() { return Adapters(); }
HS::ScsiInterface *StorageInfoImpl::GetScsiInterface(std::string name) { return AdapterFor(name); }

// Unlike GetScsiInterface, an unknown name yields false instead of an exception; the software
// iSCSI adapter counts only while enabled, because Adapters lists it only then.
bool StorageInfoImpl::IsValidScsiInterface(std::string name) {
    for (HS::ScsiInterface *a : Adapters())
        if (a->GetName() == name) return true;
    return false;
}

// Filtering is by dynamic_cast, so an adapter appears in every typed list whose interface its
// class derives from.
std::vector<HS::FibreChannelInterface *> StorageInfoImpl::GetFibreChannelInterfaces() {
    return AdaptersOf<HS::FibreChannelInterface>();
}
std::vector<HS::FibreChannelOverEthernetInterface *> StorageInfoImpl::GetFibreChannelOverEthernetInterfaces() {
    return AdaptersOf<HS::FibreChannelOverEthernetInterface>();
}
std::vector<HS::iScsiInterface *> StorageInfoImpl::GetiScsiInterfaces() { return AdaptersOf<HS::iScsiInterface>(); }
std::vector<HS::BlockScsiInterface *> StorageInfoImpl::GetBlockScsiInterfaces() {
    return AdaptersOf<HS::BlockScsiInterface>();
}
std::vector<HS::IdeScsiInterface *> StorageInfoImpl::GetIdeScsiInterfaces() {
    return AdaptersOf<HS::IdeScsiInterface>();
}
std::vector<HS::ParallelScsiInterface *> StorageInfoImpl::GetParallelScsiInterfaces() {
    return AdaptersOf<HS::ParallelScsiInterface>();
}
std::vector<HS::SerialAttachedScsiInterface *> StorageInfoImpl::GetSerialAttachedScsiInterfaces() {
    return AdaptersOf<HS::SerialAttachedScsiInterface>();
}
std::vector<HS::UsbInterface *> StorageInfoImpl::GetUsbInterfaces() { return AdaptersOf<HS::UsbInterface>(); }
std::vector<HS::SataInterface *> StorageInfoImpl::GetSataInterfaces() { return AdaptersOf<HS::SataInterface>(); }

// Boot from iSCSI is refused before anything changes; otherwise the flag is set and Rescan
// re-reads the device and path lists so that the library's view follows the new adapter set.
void StorageInfoImpl::EnableSoftwareiScsi(bool enableBoot) {
    if (enableBoot) Refuse("The host has no iSCSI boot firmware table to boot from", "storage.iscsi.boot", "");
    ChangeSettings([](Store::Txn &, Store::Record &s) { s.Set("swIscsi", int64_t(1)); });
    Rescan();
}

// Gives the number of iSCSI-transport adapters counted while turning the setting off, or 0 when
// software iSCSI was already off.
int StorageInfoImpl::DisableSoftwareiScsi() {
    int removed = 0;
    Store::Write([&](Store::Txn &txn) {
        Store::Object s = txn.Get(kSettingKind, kSettingId);
        // Already off: returning from the lambda writes nothing, and the Rescan below still runs.
        if (!s.rec.Int("swIscsi")) return;
        // Every iSCSI adapter must be free of usable paths first; one usable path on any of them
        // refuses the call and the setting stays on.
        for (Store::Object const &a : txn.List(kAdapterKind)) {
            if (a.rec.Text("transport") != "iscsi") continue;
            for (Store::Object const &p : txn.List(kPathKind))
                if (p.rec.Text("adapter") == a.id && PathUsable(p.rec))
                    Refuse("The software iSCSI adapter " + a.id + " still carries path " + p.id +
                               "; turn its paths off first",
                           "storage.iscsi.inuse", a.id);
            ++removed;
        }
        s.rec.Set("swIscsi", int64_t(0));
        txn.Update(s);
    });
    Rescan();
    return removed;
}

// Read fresh from the store on every call, not from a cached snapshot.
bool StorageInfoImpl::HasSoftwareiScsiEnabled() { return Settings().Int("swIscsi") != 0; }

// ---- logical units ----

std::vector<HS::Lun *> StorageInfoImpl::GetLuns(bool rescan) {
    // With rescan the host's lists are re-read first (at most once under a scoped cache); without
    // it the cells already known are returned.
    if (rescan) RescanCached();
    std::vector<HS::Lun *> out;
    for (DeviceCell *d : Devices()) out.push_back(d->handle->AsLun());
    return out;
}

// Accepts the identifier, display name or another identifier of the device; the removal itself,
// and whatever refusal applies, is RemoveDevice's.
void StorageInfoImpl::DeleteLunState(std::string name) { RemoveDevice(DeviceFor(ResolveDevice(name, true))); }

std::vector<HS::DiskLun *> StorageInfoImpl::GetDiskLuns() {
    std::vector<HS::DiskLun *> out;
    // Only disk devices have a disk side; cells found removed are skipped.
    for (DeviceCell *d : Devices())
        if (d->disk && !d->gone.load()) out.push_back(d->disk);
    return out;
}

std::vector<HS::Lun *> StorageInfoImpl::GetCdroms() {
    std::vector<HS::Lun *> out;
    for (DeviceCell *d : Devices()) {
        if (d->gone.load()) continue;
        // Both CD-ROM types count; cells found removed are skipped before the type is asked for.
        int type = d->handle->GetLunType();
        if (type == HS::Lun::LUN_TYPE_CDROM || type == HS::Lun::LUN_TYPE_IDE_CDROM) out.push_back(d->handle->AsLun());
    }
    return out;
}

// ---- diagnostic partitions ----

HS::DiagnosticPartition *StorageInfoImpl::GetActiveDiagnosticPartition() {
    // Active needs both the active flag and a configured name; a flag with an empty name gives
    // null too.
    Store::Record s = Settings();
    if (!s.Int("diagActive") || s.Text("diagPartition").empty()) return nullptr;
    return DiagnosticPartitionFor(s.Text("diagPartition"));
}

// The configured partition is returned whether or not it is active.
HS::DiagnosticPartition *StorageInfoImpl::GetConfiguredDiagnosticPartition() {
    std::string name = Settings().Text("diagPartition");
    return name.empty() ? nullptr : DiagnosticPartitionFor(name);
}

// An empty name clears the setting: activate && !id.empty() is then false, so
// SetDiagnosticPartition("", true) stores partition "" with active 0. Only the device part of a
// nonempty name is resolved here; the number after the colon is stored as given.
void StorageInfoImpl::SetDiagnosticPartition(std::string name, bool activate) {
    std::string id = name.empty() ? name : PartitionName(name);
    ChangeSettings([&](Store::Txn &, Store::Record &s) {
        s.Set("diagPartition", id).Set("diagActive", int64_t(activate && !id.empty()));
    });
}

// Null when no partition qualifies; otherwise the first candidate, without configuring it.
HS::DiagnosticPartition *StorageInfoImpl::FindDiagnosticPartition() {
    std::vector<std::string> found = PotentialDumpPartitions();
    return found.empty() ? nullptr : DiagnosticPartitionFor(found.front());
}

std::vector<HS::DiagnosticPartition *> StorageInfoImpl::GetPotentialDiagnosticPartitions() {
    std::vector<HS::DiagnosticPartition *> out;
    for (std::string const &name : PotentialDumpPartitions()) out.push_back(DiagnosticPartitionFor(name));
    return out;
}

// The refusal is thrown inside the transaction, before Update, so with nothing configured the
// active flag stays unchanged.
void StorageInfoImpl::ActivateDiagnosticPartition() {
    ChangeSettings([](Store::Txn &, Store::Record &s) {
        if (s.Text("diagPartition").empty())
            Refuse("No diagnostic partition is configured to activate", "storage.diag.none", "");
        s.Set("diagActive", int64_t(1));
    });
}

// Deactivating twice refuses the second time, since the flag is then 0.
void StorageInfoImpl::DeactivateDiagnosticPartition() {
    ChangeSettings([](Store::Txn &, Store::Record &s) {
        if (!s.Int("diagActive")) Refuse("No diagnostic partition is active", "storage.diag.inactive", "");
        s.Set("diagActive", int64_t(0));
    });
}

// Goes through GetActiveDiagnosticPartition, so it is true only when the flag is set and a
// partition is named.
bool StorageInfoImpl::IsActiveDiagnosticPartitionEnabled() { return GetActiveDiagnosticPartition() != nullptr; }

void StorageInfoImpl::UnconfigureDiagnosticPartition() {
    ChangeSettings([](Store::Txn &, Store::Record &s) { s.Set("diagPartition", "").Set("diagActive", int64_t(0)); });
}

// A configured partition is used as is, even when it is not among the candidates; only with none
// configured is the first candidate taken. Either way it is stored and activated.
HS::DiagnosticPartition *StorageInfoImpl::SmartActivateDiagnosticPartition() {
    std::string name = Settings().Text("diagPartition");
    if (name.empty()) {
        std::vector<std::string> found = PotentialDumpPartitions();
        // No configured partition and no candidate: nothing is written.
        if (found.empty()) Refuse("The host has no partition that can hold core dumps", "storage.diag.none", "");
        name = found.front();
    }
    ChangeSettings([&](Store::Txn &, Store::Record &s) { s.Set("diagPartition", name).Set("diagActive", int64_t(1)); });
    return DiagnosticPartitionFor(name);
}

// Does nothing when a partition is configured, and checks for a candidate first so a host without
// one is left alone instead of getting the smart-activate refusal.
void StorageInfoImpl::AutoConfigStorage() {
    if (!Settings().Text("diagPartition").empty()) return;
    if (!PotentialDumpPartitions().empty()) SmartActivateDiagnosticPartition();
}

uint64 StorageInfoImpl::GetRecommendedDumpSize() {
    // The kernel's own memory and a share per device and path it tracks.
    uint64 devices = 0, paths = 0;
    Store::Read([&](Store::Txn &txn) {
        devices = txn.List(kDeviceKind).size();
        paths = txn.List(kPathKind).size();
    });
    // Sizes are in bytes: 2560 MiB, plus 4 MiB per device and 1 MiB per path in the store; e.g. 3
    // devices and 6 paths give 2578 MiB, 2703228928 bytes.
    return (uint64(2560) << 20) + devices * (uint64(4) << 20) + paths * (uint64(1) << 20);
}

// Walks every device's table regardless of its paths, keeps partitions of the given type, and with
// unused drops those PartitionInUse reports; the names are gathered inside the read and the
// objects made after it closes.
std::vector<HS::DiskLunPartition *> StorageInfoImpl::GetPotentialDiskPartitions(
    bool unused, HS::DiskLunPartition::PartitionType type) {
    std::vector<std::string> names;
    Store::Read([&](Store::Txn &txn) {
        for (Store::Object const &d : txn.List(kDeviceKind))
            for (PartitionEntry const &e : ParsePartitionTable(d.rec.Text("partTable"), nullptr)) {
                std::string name = d.id + ":" + std::to_string(e.number);
                // The entry's type is compared to the enum as int, so the table's numeric types
                // must use the enum's values.
                if (int(e.type) == int(type) && !(unused && PartitionInUse(txn, name))) names.push_back(name);
            }
    });
    std::vector<HS::DiskLunPartition *> out;
    for (std::string const &n : names) out.push_back(PartitionFor(n));
    return out;
}

// Null when no swap partition is set.
HS::DiskLunPartition *StorageInfoImpl::GetUWSwapPartition() {
    std::string name = Settings().Text("swapPartition");
    return name.empty() ? nullptr : PartitionFor(name);
}

// An empty name clears both fields (size 0); a nonempty one is normalized like the diagnostic
// partition and the size is stored as given.
void StorageInfoImpl::SetUWSwapPartition(std::string name, int sizeMb) {
    std::string id = name.empty() ? name : PartitionName(name);
    ChangeSettings([&](Store::Txn &, Store::Record &s) {
        s.Set("swapPartition", id).Set("swapSize", int64_t(id.empty() ? 0 : sizeMb));
    });
}

// ---- diagnostic files: they live on datastores, and the host has none ----

HS::DiagnosticFile *StorageInfoImpl::GetActiveDiagnosticFile() { return GetConfiguredDiagnosticFile(); }

// A configured file could only be on a datastore, and the host has none, so a nonempty setting
// refuses with the file's path; an empty one gives null. The active-file getter forwards here and
// behaves the same.
HS::DiagnosticFile *StorageInfoImpl::GetConfiguredDiagnosticFile() {
    std::string file = Settings().Text("diagFile");
    if (!file.empty()) NoDatastore(file);
    return nullptr;
}

// With a file configured there is nothing to switch on, so the call returns without changing
// anything.
void StorageInfoImpl::ActivateDiagnosticFile() {
    if (Settings().Text("diagFile").empty())
        Refuse("No diagnostic file is configured to activate", "storage.diagfile.none", "");
}

// Active means a nonempty file setting; when one is set, the call returns without change.
void StorageInfoImpl::DeactivateDiagnosticFile() {
    if (!IsActiveDiagnosticFileEnabled()) Refuse("No diagnostic file is active", "storage.diagfile.inactive", "");
}

// Every datastore name is unknown, so this always throws and its bool is never returned.
bool StorageInfoImpl::DeactivateDiagnosticFileOnDatastore(std::string const &datastore) { NoDatastore(datastore); }

// SmartActivateDiagnosticFile always refuses, so smart reactivation throws before
// ActivateDiagnosticFile; without smart it behaves as ActivateDiagnosticFile.
void StorageInfoImpl::ReactivateDiagnosticFile(bool smart) {
    if (smart && !SmartActivateDiagnosticFile()) return;
    ActivateDiagnosticFile();
}

HS::DiagnosticFile *StorageInfoImpl::FindDiagnosticFile() {
    Store::Open();
    return nullptr;  // no datastore to hold one
}

bool StorageInfoImpl::IsActiveDiagnosticFileEnabled() { return !Settings().Text("diagFile").empty(); }

// An empty path unconfigures the file instead of storing "".
void StorageInfoImpl::SetDiagnosticFile(std::string path, bool activate) {
    if (path.empty()) {
        UnconfigureDiagnosticFile();
        return;
    }
    ChangeSettings([&](Store::Txn &, Store::Record &s) {
        s.Set("diagFile", path);  // the setting's check refuses a file on no datastore
        (void)activate;
    });
}

void StorageInfoImpl::UnconfigureDiagnosticFile() {
    ChangeSettings([](Store::Txn &, Store::Record &s) { s.Set("diagFile", ""); });
}

std::vector<HS::DiagnosticFile *> StorageInfoImpl::GetPotentialDiagnosticFiles() {
    Store::Open();
    return {};
}

HS::DiagnosticFile *StorageInfoImpl::SmartActivateDiagnosticFile() {
    Refuse("The host has no datastore to hold a diagnostic file", "storage.diagfile.none", "");
}

// The size check comes first, so a zero size is reported even when the datastore is also unknown;
// a nonzero size always ends in the datastore refusal.
void StorageInfoImpl::CreateDiagnosticFile(uint64 size, std::string const &datastore, std::string const &name) {
    if (size == 0) Refuse("A diagnostic file needs a size", "storage.diagfile.size", name);
    NoDatastore(datastore);
}

// A zero size is replaced by the recommended dump size, so this never hits the size refusal and
// always ends in the datastore refusal.
void StorageInfoImpl::AutoAddDiagnosticFile(uint64 size, std::string const &datastore, std::string const &name) {
    CreateDiagnosticFile(size == 0 ? GetRecommendedDumpSize() : size, datastore, name);
}

// ---- file systems: none are mounted ----

std::vector<HS::FileSystem *> StorageInfoImpl::GetFileSystems() {
    Store::Open();
    return {};
}
std::vector<HS::UnresolvedKobfsVolume *> StorageInfoImpl::GetUnresolvedVolumes() {
    Store::Open();
    return {};
}
std::vector<HS::NetworkFileSystem *> StorageInfoImpl::GetNetworkFileSystems() {
    Store::Open();
    return {};
}
std::vector<HS::NetworkFileSystem *> StorageInfoImpl::GetV3NetworkFileSystems() { return GetNetworkFileSystems(); }
std::vector<HS::NetworkFileSystem *> StorageInfoImpl::GetV41NetworkFileSystems() { return GetNetworkFileSystems(); }

// A named lookup refuses, since no file system exists; an empty name lists them all, which is
// none.
std::vector<HS::VmFileSystem *> StorageInfoImpl::GetKobfsFileSystems(std::string name) {
    if (!name.empty()) NoFileSystem("file system", name);
    Store::Open();
    return {};
}

std::vector<HS::VmFileSystem *> StorageInfoImpl::GetKobfsFileSystemsList(std::string name) {
    return GetKobfsFileSystems(name);
}

std::vector<HS::VFATFileSystem *> StorageInfoImpl::GetVFATFileSystems() {
    Store::Open();
    return {};
}
std::vector<HS::UFSFileSystem *> StorageInfoImpl::GetUFSFileSystems() {
    Store::Open();
    return {};
}
std::vector<HS::MelvarFileSystem *> StorageInfoImpl::GetMelvarFileSystems() {
    Store::Open();
    return {};
}
std::vector<HS::PernetFileSystem *> StorageInfoImpl::GetPernetFileSystems() {
    Store::Open();
    return {};
}

// Arguments are checked before the mount: e.g. share "vol" is refused as malformed, while "/vol"
// gets past the check and reaches the mount refusal, which always follows.
HS::NetworkFileSystem *StorageInfoImpl::AddNetworkFileSystem(std::string host, std::string share, std::string volume) {
    if (host.empty() || share.empty() || share[0] != '/' || volume.empty())
        Refuse("A network file system needs a server, an absolute share path and a volume name", "storage.nfs.args",
               volume);
    Refuse("Cannot mount " + Model::Quote(host + ":" + share) + ": the server does not answer", "storage.nfs.mount",
           host);
}

// Only the first server is passed on; any others in the list take no part.
HS::NetworkFileSystem *StorageInfoImpl::AddV41NetworkFileSystem(std::vector<std::string> hosts, std::string share,
                                                                std::string volume) {
    if (hosts.empty()) Refuse("A network file system needs a server", "storage.nfs.args", volume);
    return AddNetworkFileSystem(hosts.front(), share, volume);
}

void StorageInfoImpl::RemoveNetworkFileSystem(std::string volume) { NoFileSystem("network file system", volume); }

// Insert or update in one transaction: o starts with the new name and an empty record, Find fills
// it when the provider exists, and only the url is set before writing it back.
void StorageInfoImpl::UpdatePernetVendorProvider(HS::VendorProviderInfo const &provider) {
    Store::Write([&](Store::Txn &txn) {
        Store::Object o{kProviderKind, provider.name, Store::Record()};
        bool found = txn.Find(kProviderKind, provider.name, o);
        o.rec.Set("url", provider.url);
        if (found)
            txn.Update(o);
        else
            txn.Insert(o);
    });
}

// An unknown name refuses; there is no silent no-op removal.
void StorageInfoImpl::RemovePernetVendorProvider(std::string const &name) {
    Store::Write([&](Store::Txn &txn) {
        Store::Object o;
        if (!txn.Find(kProviderKind, name, o))
            Refuse("No vendor provider " + Model::Quote(name) + " on this host", "storage.provider.unknown", name);
        txn.Remove(kProviderKind, name);
    });
}

// An empty name lists every provider; a name filters by id and refuses when nothing matches. The
// caller's vector is assigned only after the checks pass, so on refusal it is left as it was.
void StorageInfoImpl::GetPernetVendorProviders(std::string const &name,
                                               std::vector<HS::VendorProviderInfo> &providers) {
    std::vector<HS::VendorProviderInfo> found;
    Store::Read([&](Store::Txn &txn) {
        for (Store::Object const &o : txn.List(kProviderKind))
            if (name.empty() || o.id == name) found.push_back(HS::VendorProviderInfo{o.id, o.rec.Text("url")});
    });
    if (!name.empty() && found.empty())
        Refuse("No vendor provider " + Model::Quote(name) + " on this host", "storage.provider.unknown", name);
    providers = found;
}

void StorageInfoImpl::RestorePernetVendorProvider() { Store::Open(); }
void StorageInfoImpl::RestorePernetContainer() { Store::Open(); }

HS::PernetFileSystem *StorageInfoImpl::AddPernetFileSystem(std::string const &name, std::string &container,
                                                           std::vector<std::string> const &providers, bool readOnly) {
    (void)readOnly;
    // The checks run in order (some provider, each provider registered), and the container refusal
    // naming the first provider always follows when they pass; container is not changed.
    if (providers.empty()) Refuse("A pernet container needs a vendor provider", "storage.pernet.args", name);
    Store::Read([&](Store::Txn &txn) {
        for (std::string const &p : providers) {
            Store::Object o;
            if (!txn.Find(kProviderKind, p, o))
                Refuse("No vendor provider " + Model::Quote(p) + " on this host", "storage.provider.unknown", p);
        }
    });
    Refuse("Vendor provider " + Model::Quote(providers.front()) + " offers no container " + Model::Quote(container),
           "storage.pernet.container", name);
}

void StorageInfoImpl::RemovePernetFileSystem(std::string name) { NoFileSystem("pernet file system", name); }
HS::VmFileSystem *StorageInfoImpl::GetFileSystemByUUID(std::string uuid) { NoFileSystem("file system", uuid); }
HS::VmFileSystem *StorageInfoImpl::GetFileSystemByLabel(std::string label) { NoFileSystem("file system", label); }
HS::VmFileSystem *StorageInfoImpl::GetFileSystemByPath(std::string path) { NoFileSystem("file system at", path); }
HS::NetworkFileSystem *StorageInfoImpl::GetNetworkFileSystemByLabel(std::string label) {
    NoFileSystem("network file system", label);
}
HS::MelvarFileSystem *StorageInfoImpl::GetMelvarFileSystemByPath(std::string path) {
    NoFileSystem("file system at", path);
}
HS::PernetFileSystem *StorageInfoImpl::GetPernetFileSystemByPath(std::string const &path) {
    NoFileSystem("file system at", path);
}
HS::ObjectStoreFileSystem *StorageInfoImpl::GetObjectStoreFileSystemByPath(std::string const &path) {
    NoFileSystem("file system at", path);
}

// Each check refuses before the next runs: version, block size, partition name, existence, in use;
// a request passing all of them still ends in the refusal at the end, so nothing is ever
// formatted.
HS::VmFileSystem *StorageInfoImpl::FormatFileSystem(std::string partition, std::string label,
                                                    HS::VmFileSystem::KobfsVersion version, uint32 blockSize,
                                                    uint32 maxFiles) {
    (void)maxFiles;
    if (version != HS::VmFileSystem::KOBFS_VERSION_2 && version != HS::VmFileSystem::KOBFS_VERSION_3 &&
        version != HS::VmFileSystem::KOBFS_VERSION_5 && version != HS::VmFileSystem::KOBFS_VERSION_L)
        Refuse("File-system version " + std::to_string(int(version)) + " is unknown", "storage.format.version",
               partition);
    // A nonzero power of two has one set bit, so x & (x - 1) is 0: 8192 & 8191 is 0 and passes,
    // 3000 & 2999 is 2992 and is refused; 0 also passes this check.
    if (blockSize != 0 && (blockSize & (blockSize - 1)))
        Refuse("Block size " + std::to_string(blockSize) + " is not a power of two", "storage.format.block", partition);
    // PartitionName resolves only the device part; the existence check below confirms that the
    // number names an entry of its table.
    std::string id = PartitionName(partition);
    bool inUse = false;
    Store::Read([&](Store::Txn &txn) {
        std::string device;
        PartitionEntry e;
        if (!FindPartition(txn, id, device, e))
            Refuse("No partition " + Model::Quote(partition) + " on this host", "storage.partition.unknown", partition);
        inUse = PartitionInUse(txn, id);
    });
    // The in-use answer is taken inside the read and the refusal raised after it closes.
    if (inUse) Refuse("Partition " + id + " is in use (dumps or swap)", "storage.partition.inuse", id);
    Refuse("Cannot format " + id + " as " + Model::Quote(label) + ": this host does not make block file systems",
           "storage.format.unsupported", id);
}

void StorageInfoImpl::RescanKobfs() { RescanCached(); }

// Rescans (at most once under a scoped cache) and reports false, as there is nothing to mount.
bool StorageInfoImpl::AutomountVolumes() {
    RescanCached();
    return false;  // no unresolved volume to mount
}

void StorageInfoImpl::DeleteKobfsFileSystemState(std::string name) { NoFileSystem("file system", name); }

HS::iScsiBootTables StorageInfoImpl::GetiScsiBootTables() {
    Store::Open();
    return HS::iScsiBootTables();  // the host did not boot from iSCSI: both tables are empty
}

// ---- plugins and claim rules ----

bool StorageInfoImpl::IsValidPsaPluginName(std::string name) {
    // GetPsaPluginNames lists only modules of kind "MP", so a registered Filter or VAAI plugin is
    // not valid here; ClaimPaths and UnclaimPathsByPlugin rely on this check.
    std::vector<std::string> names = GetPsaPluginNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::string> StorageInfoImpl::GetPsaPluginNames() {
    std::vector<std::string> out;
    Store::Read([&](Store::Txn &txn) {
        for (Store::Object const &m : txn.List(kModuleKind))
            if (m.rec.Text("kind") == "MP") out.push_back(m.rec.Text("plugin"));
    });
    return out;
}

std::vector<HS::PsaPlugin *> StorageInfoImpl::GetPsaPlugins() { return Plugins(nullptr); }

std::vector<HS::PsaMultipathPlugin *> StorageInfoImpl::GetPsaMultipathPlugins() {
    std::vector<HS::PsaMultipathPlugin *> out;
    for (HS::PsaPlugin *p : Plugins("MP")) out.push_back(dynamic_cast<HS::PsaMultipathPlugin *>(p));
    return out;
}

// Plugins that do not cast to the filter type are left out instead of appearing as null.
std::vector<HS::PsaFilterPlugin *> StorageInfoImpl::GetPsaFilterPlugins() {
    std::vector<HS::PsaFilterPlugin *> out;
    for (HS::PsaPlugin *p : Plugins("Filter"))
        if (auto *f = dynamic_cast<HS::PsaFilterPlugin *>(p)) out.push_back(f);
    return out;
}

std::vector<HS::PsaZepaPlugin *> StorageInfoImpl::GetPsaZepaPlugins() {
    std::vector<HS::PsaZepaPlugin *> out;
    for (HS::PsaPlugin *p : Plugins("VAAI"))
        if (auto *z = dynamic_cast<HS::PsaZepaPlugin *>(p)) out.push_back(z);
    return out;
}

std::vector<HS::ScsiPath *> StorageInfoImpl::GetScsiPaths() {
    std::vector<HS::ScsiPath *> out;
    for (PathCell *p : AllPaths()) out.push_back(p->handle->AsPath());
    return out;
}

// Both flags false gives an empty list; configured alone includes every rule of the class, loaded
// or not.
std::vector<HS::PsaClaimRule *> StorageInfoImpl::GetPsaClaimRules(bool configured, bool loaded,
                                                                  HS::PSAClaimRuleClass ruleClass) {
    std::string cls = ClassName(ruleClass);
    std::vector<HS::PsaClaimRule> rules;
    Store::Read([&](Store::Txn &txn) {
        for (Store::Object const &o : txn.List(kRuleKind)) {
            if (o.rec.Text("class") != cls) continue;
            // Every rule is configured; loaded ones are also in the
            // running host.
            if (configured || (loaded && o.rec.Int("loaded"))) rules.push_back(RuleOf(o));
        }
    });
    // Ordered by rule number ascending, e.g. rules 300 and 150 come back as 150, 300.
    std::sort(rules.begin(), rules.end(),
              [](HS::PsaClaimRule const &a, HS::PsaClaimRule const &b) { return a.number < b.number; });
    std::vector<HS::PsaClaimRule *> out;
    for (HS::PsaClaimRule const &r : rules) out.push_back(KeptRule(r));
    return out;
}

// Checks run in order: class known, number not reserved, no rule with this id, plugin registered;
// the id is "<class name>:<number>", e.g. "MP:200".
void StorageInfoImpl::AddPsaClaimRule(HS::PsaClaimRule &rule) {
    std::string cls = ClassName(rule.ruleClass);
    if (HostsOwnRule(rule.number))
        Refuse("Claim-rule numbers 0 to 100 and 65535 are the host's own; use 101 to 65534",
               "storage.claimrule.reserved", std::to_string(rule.number));
    Store::Write([&](Store::Txn &txn) {
        std::string id = cls + ":" + std::to_string(rule.number);
        Store::Object existing;
        if (txn.Find(kRuleKind, id, existing))
            Refuse("Claim rule " + std::to_string(rule.number) + " of class " + cls + " already exists",
                   "storage.claimrule.exists", id);
        bool registered = false;
        for (Store::Object const &m : txn.List(kModuleKind))
            registered = registered || m.rec.Text("plugin") == rule.plugin;
        if (!registered)
            Refuse("Plugin " + Model::Quote(rule.plugin) + " is not registered on this host", "storage.plugin.unknown",
                   rule.plugin);
        Store::Record rec;
        rec.Set("class", cls).Set("number", int64_t(rule.number)).Set("plugin", rule.plugin);
        rec.Set("transport", rule.transport).Set("vendor", rule.vendor).Set("model", rule.model);
        rec.Set("adapter", rule.adapter).Set("channel", int64_t(rule.channel)).Set("target", int64_t(rule.target));
        // New rules are stored unloaded: claiming uses loaded rules only, so the rule takes effect
        // after LoadPsaClaimRules for its class.
        rec.Set("lun", int64_t(rule.lun)).Set("device", rule.device).Set("loaded", int64_t(0));
        txn.Insert({kRuleKind, id, rec});
    });
    // Reached only after the write commits, so a refused add leaves the caller's rule untouched.
    rule.loaded = false;
}

// Existence is checked before reservation, so removing an absent number in 0 to 100 reports "No
// claim rule" rather than the reserved-rule refusal.
void StorageInfoImpl::RemovePsaClaimRule(uint32 number, HS::PSAClaimRuleClass ruleClass) {
    std::string id = ClassName(ruleClass) + ":" + std::to_string(number);
    Store::Write([&](Store::Txn &txn) {
        Store::Object o;
        if (!txn.Find(kRuleKind, id, o))
            Refuse("No claim rule " + id + " on this host", "storage.claimrule.unknown", id);
        if (HostsOwnRule(number))
            Refuse("Claim rule " + id + " is the host's own and stays", "storage.claimrule.reserved", id);
        txn.Remove(kRuleKind, id);
    });
}

// Unknown rules refuse; a found one is returned through KeptRule, the same pointer as earlier
// lookups of that rule.
HS::PsaClaimRule *StorageInfoImpl::GetPsaClaimRule(uint32 number, HS::PSAClaimRuleClass ruleClass) {
    std::string id = ClassName(ruleClass) + ":" + std::to_string(number);
    HS::PsaClaimRule rule;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        if (!txn.Find(kRuleKind, id, o))
            Refuse("No claim rule " + id + " on this host", "storage.claimrule.unknown", id);
        rule = RuleOf(o);
    });
    return KeptRule(rule);
}

// Drops the class's rules whose plugin no module registers; unlike ClearPsaClaimRules it does not
// spare the host's own numbers.
void StorageInfoImpl::RemoveUnregisteredClaimRules(HS::PSAClaimRuleClass ruleClass) {
    std::string cls = ClassName(ruleClass);
    Store::Write([&](Store::Txn &txn) {
        std::set<std::string> plugins;
        for (Store::Object const &m : txn.List(kModuleKind)) plugins.insert(m.rec.Text("plugin"));
        for (Store::Object const &o : txn.List(kRuleKind))
            if (o.rec.Text("class") == cls && !plugins.count(o.rec.Text("plugin"))) txn.Remove(kRuleKind, o.id);
    });
}

// Removes every rule of the class except numbers 0 to 100 and 65535.
void StorageInfoImpl::ClearPsaClaimRules(HS::PSAClaimRuleClass ruleClass) {
    std::string cls = ClassName(ruleClass);
    Store::Write([&](Store::Txn &txn) {
        for (Store::Object const &o : txn.List(kRuleKind))
            if (o.rec.Text("class") == cls && !HostsOwnRule(uint32(o.rec.Int("number")))) txn.Remove(kRuleKind, o.id);
    });
}

// MP claims every unclaimed path with the plugin its loaded rules choose; Filter attaches filters
// on every device; the other classes change nothing.
void StorageInfoImpl::RunPsaClaimRules(HS::PSAClaimRuleClass ruleClass) {
    std::string cls = ClassName(ruleClass);
    if (cls == "MP") {
        ClaimMatching(HS::PsaClaimRule::MATCH_ALL_STR, HS::PsaClaimRule::MATCH_ALL_NUM, HS::PsaClaimRule::MATCH_ALL_NUM,
                      HS::PsaClaimRule::MATCH_ALL_NUM, true, Always);
        return;
    }
    if (cls == "Filter")
        for (DeviceCell *d : Devices()) AttachFilters(d);
}

// Already-loaded rules are skipped so only rules that change are written.
void StorageInfoImpl::LoadPsaClaimRules(HS::PSAClaimRuleClass ruleClass) {
    std::string cls = ClassName(ruleClass);
    Store::Write([&](Store::Txn &txn) {
        for (Store::Object o : txn.List(kRuleKind)) {
            if (o.rec.Text("class") != cls || o.rec.Int("loaded")) continue;
            o.rec.Set("loaded", int64_t(1));
            txn.Update(o);
        }
    });
}

void StorageInfoImpl::SetPsaAutoClaiming(bool enable, HS::PSAClaimRuleClass ruleClass, bool wait) {
    // One bit per class number in the stored mask: class number 2 gives bit 4; with mask 5,
    // disabling class 0 leaves 4.
    int bit = 1 << RuleClassNumber(ClassName(ruleClass));
    ChangeSettings([&](Store::Txn &, Store::Record &s) {
        int64_t mask = s.Int("autoClaim");
        s.Set("autoClaim", enable ? (mask | bit) : (mask & ~int64_t(bit)));
    });
    // Turning auto-claiming on claims what waits; the simulated host does
    // it before returning whether or not the caller waits.
    (void)wait;
    // Only enabling runs the rules; disabling leaves existing claims as they are.
    if (enable) RunPsaClaimRules(ruleClass);
}

void StorageInfoImpl::UnclaimPaths(std::string plugin, uint32 channel, uint32 target, uint32 lun) {
    ClaimMatching(plugin, channel, target, lun, false, Always);
}

// Only MP plugins pass this check; unclaiming then applies the last-usable-path rule to each path.
void StorageInfoImpl::UnclaimPathsByPlugin(std::string plugin) {
    if (!IsValidPsaPluginName(plugin))
        Refuse("Plugin " + Model::Quote(plugin) + " is not registered on this host", "storage.plugin.unknown", plugin);
    UnclaimPaths(plugin);
}

// Any name of the device is accepted; the selector limits unclaiming to its paths, and a device in
// use still keeps its last usable path.
void StorageInfoImpl::UnclaimPathsByDevice(std::string device) {
    std::string id = ResolveDevice(device, true);
    ClaimMatching(HS::PsaClaimRule::MATCH_ALL_STR, HS::PsaClaimRule::MATCH_ALL_NUM, HS::PsaClaimRule::MATCH_ALL_NUM,
                  HS::PsaClaimRule::MATCH_ALL_NUM, false,
                  [&](Store::Txn &, Store::Object const &p) { return p.rec.Text("device") == id; });
}

void StorageInfoImpl::DetachFiltersFromDevice(std::string device, std::string filter) {
    DeviceCell *cell = DeviceFor(ResolveDevice(device, true));
    // Empty is refused here, so this method always detaches one named filter and never every one.
    if (filter.empty()) Refuse("Name the filter to detach from device " + cell->id, "storage.device.filter", cell->id);
    DetachFilters(cell, filter);
}

void StorageInfoImpl::AttachFiltersToDevice(std::string device) {
    AttachFilters(DeviceFor(ResolveDevice(device, true)));
}

void StorageInfoImpl::ClaimPaths(std::string plugin, uint32 channel, uint32 target, uint32 lun) {
    // The wildcard skips the registration check, since it names no single plugin.
    if (plugin != HS::PsaClaimRule::MATCH_ALL_STR && !IsValidPsaPluginName(plugin))
        Refuse("Plugin " + Model::Quote(plugin) + " is not registered on this host", "storage.plugin.unknown", plugin);
    ClaimMatching(plugin, channel, target, lun, true, Always);
}

std::string StorageInfoImpl::GetClaimRuleClassString(HS::PSAClaimRuleClass ruleClass) { return ClassName(ruleClass); }

HS::PSAClaimRuleClass StorageInfoImpl::GetClaimRuleClass(std::string name) {
    int n = RuleClassNumber(name);
    // A negative number from RuleClassNumber means the name is unknown.
    if (n < 0) Refuse("Claim-rule class " + Model::Quote(name) + " is unknown", "storage.claimrule.class", name);
    HS::PSAClaimRuleClass c;
    c.value = n;
    return c;
}

// Key=value lines for the first module whose plugin matches, with paths the number of paths
// claimed by that plugin, e.g. "module=m\nkind=MP\nversion=1\noptions=\npaths=2\n".
std::string StorageInfoImpl::GetPluginConfigString(std::string name) {
    std::string text;
    Store::Read([&](Store::Txn &txn) {
        for (Store::Object const &m : txn.List(kModuleKind)) {
            if (m.rec.Text("plugin") != name) continue;
            int claimed = 0;
            for (Store::Object const &p : txn.List(kPathKind)) claimed += p.rec.Text("plugin") == name;
            text = "module=" + m.id + "\nkind=" + m.rec.Text("kind") + "\nversion=" + m.rec.Text("version") +
                   "\noptions=" + m.rec.Text("options") + "\npaths=" + std::to_string(claimed) + "\n";
            // Leaves the lambda after the first matching module.
            return;
        }
    });
    // A found module always yields text starting "module=", so empty text means no module
    // registers the plugin.
    if (text.empty())
        Refuse("Plugin " + Model::Quote(name) + " is not registered on this host", "storage.plugin.unknown", name);
    return text;
}

// Throws when the name resolves to no device, and otherwise answers from the store, not from the
// cells.
bool StorageInfoImpl::CheckLunInUse(std::string const &name) {
    std::string id = ResolveDevice(name, true);
    bool inUse = false;
    Store::Read([&](Store::Txn &txn) { inUse = DeviceInUse(txn, id); });
    return inUse;
}

bool StorageInfoImpl::IsValidPsaClaimRuleClass(std::string name) { return RuleClassNumber(name) >= 0; }
std::vector<std::string> StorageInfoImpl::GetPsaClaimRuleClasses() { return RuleClassNames(); }

void StorageInfoImpl::WaitForPathDiscovery() { Store::Open(); }
void StorageInfoImpl::WaitForDeviceDiscovery() { Store::Open(); }

// ---- lookups ----

HS::Lun *StorageInfoImpl::GetDeviceByName(std::string name) {
    // Accepts the identifier, display name or another identifier.
    return DeviceFor(ResolveDevice(name, true))->handle->AsLun();
}

HS::Lun *StorageInfoImpl::GetDeviceByDevfsPath(std::string path) {
    static char const prefix[] = "/dev/disks/";
    // sizeof prefix counts the terminating null, so sizeof prefix - 1 is the 11 characters of
    // "/dev/disks/".
    if (path.compare(0, sizeof prefix - 1, prefix) != 0)
        Refuse("No storage device at " + Model::Quote(path) + " (device paths start with " + prefix + ")",
               "storage.device.unknown", path);
    // After the prefix only the device's identifier is accepted (anyName false), e.g.
    // "/dev/disks/naa.600a0980..." resolves to "naa.600a0980...".
    return DeviceFor(ResolveDevice(path.substr(sizeof prefix - 1), false))->handle->AsLun();
}

HS::DiskLunPartition *StorageInfoImpl::GetPartitionByName(std::string name) {
    return PartitionFor(PartitionName(name));
}

// The number is appended as given; PartitionFor throws when the device has no such entry.
HS::DiskLunPartition *StorageInfoImpl::GetPartitionByNumber(std::string device, uint16 number) {
    return PartitionFor(ResolveDevice(device, true) + ":" + std::to_string(number));
}

HS::DiskLunPartition *StorageInfoImpl::GetPartitionByDevfsPath(std::string path) {
    static char const prefix[] = "/dev/disks/";
    if (path.compare(0, sizeof prefix - 1, prefix) != 0)
        Refuse("No partition at " + Model::Quote(path) + " (device paths start with " + prefix + ")",
               "storage.partition.unknown", path);
    std::string name = path.substr(sizeof prefix - 1);
    size_t colon = name.rfind(':');
    if (colon == std::string::npos)
        Refuse("No partition at " + Model::Quote(path) + " (a partition's path ends in :<number>)",
               "storage.partition.unknown", path);
    // The device part must be the identifier, and the ":<number>" suffix is kept, e.g.
    // "/dev/disks/naa.x:3" becomes "naa.x:3".
    return PartitionFor(ResolveDevice(name.substr(0, colon), false) + name.substr(colon));
}

// Keyed by identifier and read straight from the store, so it reflects the latest committed names
// without a rescan.
std::map<std::string, std::string> StorageInfoImpl::GetDisplayNameMap() {
    std::map<std::string, std::string> out;
    Store::Read([&](Store::Txn &txn) {
        for (Store::Object const &d : txn.List(kDeviceKind)) out[d.id] = d.rec.Text("displayName");
    });
    return out;
}

HS::ScsiPath *StorageInfoImpl::GetPathByName(std::string const &name) {
    // The runtime name or the path identifier resolves to the runtime name that keys the cell.
    return PathFor(ResolvePath(name))->handle->AsPath();
}

// ---- registered modules ----

void StorageInfoImpl::RegisterModule(std::string const &name, std::string const &plugin, std::string const &kind,
                                     std::string const &version, std::string const &options) {
    // Only the module name must be new; two modules may name the same plugin, and the plugin is
    // not checked against anything.
    Store::Write([&](Store::Txn &txn) {
        Store::Object o;
        if (txn.Find(kModuleKind, name, o))
            Refuse("Module " + Model::Quote(name) + " is already registered", "storage.module.exists", name);
        Store::Record rec;
        rec.Set("plugin", plugin).Set("kind", kind).Set("version", version).Set("options", options);
        txn.Insert({kModuleKind, name, rec});
    });
}

// Refused while any path is claimed by the module's plugin; claim rules naming that plugin stay,
// and RemoveUnregisteredClaimRules can drop them afterwards.
void StorageInfoImpl::UnRegisterModule(std::string const &name) {
    Store::Write([&](Store::Txn &txn) {
        Store::Object o;
        if (!txn.Find(kModuleKind, name, o))
            Refuse("Module " + Model::Quote(name) + " is not registered", "storage.module.unknown", name);
        std::string plugin = o.rec.Text("plugin");
        for (Store::Object const &p : txn.List(kPathKind))
            if (p.rec.Text("plugin") == plugin)
                Refuse("Module " + name + " cannot be unregistered: its plugin " + plugin + " claims path " + p.id,
                       "storage.module.inuse", name);
        txn.Remove(kModuleKind, name);
    });
}

// Module names in the order the store lists them.
std::vector<std::string> StorageInfoImpl::GetRegistered() {
    std::vector<std::string> out;
    Store::Read([&](Store::Txn &txn) {
        for (Store::Object const &m : txn.List(kModuleKind)) out.push_back(m.id);
    });
    return out;
}

// Data is read outside the lock and copied into one kept object per name, made on first use and
// overwritten on each call, so the pointer stays valid and always holds the latest read.
HS::StorageInfo::RegisteredModuleData *StorageInfoImpl::GetRegisteredModule(std::string const name) {
    static std::mutex mutex;
    static auto *kept = new std::map<std::string, RegisteredModuleData *>;
    RegisteredModuleData data;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        if (!txn.Find(kModuleKind, name, o))
            Refuse("Module " + Model::Quote(name) + " is not registered", "storage.module.unknown", name);
        data = RegisteredModuleData{o.id, o.rec.Text("plugin"), o.rec.Text("kind"), o.rec.Text("version"),
                                    o.rec.Text("options")};
    });
    std::lock_guard<std::mutex> lock(mutex);
    RegisteredModuleData *&slot = (*kept)[name];
    if (!slot) slot = new RegisteredModuleData;
    *slot = data;
    return slot;
}

bool StorageInfoImpl::IsRegisteredPsaPluginName(std::string const &plugin, std::string const &kind) {
    bool found = false;
    Store::Read([&](Store::Txn &txn) {
        for (Store::Object const &m : txn.List(kModuleKind))
            found = found || (m.rec.Text("plugin") == plugin && m.rec.Text("kind") == kind);
    });
    return found;
}

// ---- iSCSI port binding: no host interface is bound to an adapter ----

void StorageInfoImpl::GetiScsiBoundNicListWithPathStatus(std::string adapter,
                                                         std::vector<HS::iScsiNicProperties> &nics) {
    // Only validates the adapter; the caller's list is not touched.
    IscsiAdapter(adapter);
    (void)nics;  // nothing bound: the list is left as given
}

// Every NIC must exist in the network area's "net.pnic" kind; the outputs are reset only after all
// of them pass, so a refusal leaves them as given.
void StorageInfoImpl::GetiScsiPnicMigrationStatus(std::vector<std::string> pnics,
                                                  std::map<std::string, HS::iScsiNetworkPortalStatus> &byAdapter,
                                                  HS::iScsiNetworkPortalStatus &overall) {
    Store::Read([&](Store::Txn &txn) {
        for (std::string const &p : pnics) {
            Store::Object o;
            if (!txn.Find("net.pnic", p, o))
                Refuse("No physical NIC " + Model::Quote(p) + " on this host", "storage.iscsi.pnic", p);
        }
    });
    byAdapter.clear();
    overall = HS::ISCSI_NETWORK_NOT_USED;
}

void StorageInfoImpl::GetiScsiMigrationDependancy(std::string pnic,
                                                  std::map<std::string, std::vector<std::string>> &dependants) {
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        // An unknown NIC refuses before the map is cleared.
        if (!txn.Find("net.pnic", pnic, o))
            Refuse("No physical NIC " + Model::Quote(pnic) + " on this host", "storage.iscsi.pnic", pnic);
    });
    dependants.clear();
}

void StorageInfoImpl::GetiScsiVnicPathStatusMap(std::string adapter,
                                                std::map<std::string, HS::iScsiNetworkPortalStatus> &status) {
    // Validates the adapter, then clears the map, as no interface is bound.
    IscsiAdapter(adapter);
    status.clear();
}

std::vector<std::string> StorageInfoImpl::GetiScsiVnicPathList(std::string adapter) {
    IscsiAdapter(adapter);
    return {};
}

// Result codes: 1 when the interface is unknown, 2 when its port group is unknown or its switch
// has other than exactly one uplink, 0 with exactly one; e.g. a switch with two uplinks gives 2.
int StorageInfoImpl::CheckVnicCompliance(std::string vnic) {
    int result = 0;
    Store::Read([&](Store::Txn &txn) {
        Store::Object iface;
        if (!txn.Find("net.interface", vnic, iface)) {
            result = 1;
            return;
        }
        Store::Object pg;
        if (!txn.Find("net.portgroup", iface.rec.Text("portgroup"), pg)) {
            result = 2;
            return;
        }
        int uplinks = 0;
        for (Store::Object const &u : txn.List("net.uplink")) uplinks += u.rec.Text("switch") == pg.rec.Text("switch");
        result = uplinks == 1 ? 0 : 2;
    });
    return result;
}

// ---- the root as a host object ----

void StorageInfoImpl::Refresh() { RescanCached(); }
std::string StorageInfoImpl::GetName() const { return "storage"; }

// Children come in the order adapters, devices, paths.
std::vector<HostCtl::Lib::HostCtlObject *> StorageInfoImpl::GetChildren() {
    std::vector<HostCtl::Lib::HostCtlObject *> out;
    for (HS::ScsiInterface *a : Adapters()) out.push_back(a);
    for (DeviceCell *d : Devices()) out.push_back(d->handle);
    for (PathCell *p : AllPaths()) out.push_back(p->handle);
    return out;
}

// Loading configuration just re-reads the host's lists and every cell.
void StorageInfoImpl::LoadConfig() { Rescan(); }
void StorageInfoImpl::LoadLateConfig() { Rescan(); }
void StorageInfoImpl::RestoreIscsi() { Rescan(); }
void StorageInfoImpl::RestoreNetworkFilesystems() { Store::Open(); }
void StorageInfoImpl::RestoreV3NetworkFilesystems() { Store::Open(); }
void StorageInfoImpl::RestoreV41NetworkFilesystems() { Store::Open(); }

void StorageInfoImpl::RestoreMultipath() {
    // Every path goes back to the plugin its rules give it.
    ClaimMatching(HS::PsaClaimRule::MATCH_ALL_STR, HS::PsaClaimRule::MATCH_ALL_NUM, HS::PsaClaimRule::MATCH_ALL_NUM,
                  HS::PsaClaimRule::MATCH_ALL_NUM, true, Always);
}

void StorageInfoImpl::RestorePsaConfig() {
    HS::PSAClaimRuleClass c;
    // Loads every class by number from 0 to one less than the count, so rules added since the last
    // load count when the claim below runs.
    for (int i = 0; i < int(RuleClassNames().size()); ++i) {
        c.value = i;
        LoadPsaClaimRules(c);
    }
    RestoreMultipath();
}

void StorageInfoImpl::RestoreForceMountedKobfs() { Store::Open(); }

bool StorageInfoImpl::CanResolveHostNames() {
    // Names resolve once a host interface is up on the network.
    bool any = false;
    // True as soon as the network area has any interface object.
    Store::Read([&](Store::Txn &txn) { any = !txn.List("net.interface").empty(); });
    return any;
}

int StorageInfoImpl::SoftwareiScsiBootEnabled() { return GetiScsiBootTables().GetPrimary().valid ? 1 : 0; }

// Adapter enabling passes false for boot, since true would be refused.
void StorageInfoImpl::MountiScsiBootLun(bool enableAdapter, bool waitForDevice) {
    (void)waitForDevice;
    if (!GetiScsiBootTables().GetPrimary().valid)
        Refuse("The host did not boot from iSCSI: there is no boot device to mount", "storage.iscsi.boot", "");
    if (enableAdapter) EnableSoftwareiScsi(false);
}

void StorageInfoImpl::Print(Util::ObjectPrinter *printer) {
    Util::ObjectPrinter fallback;
    // A null printer writes to a local printer instead.
    Util::ObjectPrinter &p = printer ? *printer : fallback;
    Store::Record s = Settings();
    p.Begin("Area storage");
    p.Field("Host", Model::HostName());
    p.Field("Adapters", uint32(Adapters().size()));
    p.Field("Devices", uint32(Devices().size()));
    p.Field("Paths", uint32(AllPaths().size()));
    p.Field("Software iSCSI", s.Int("swIscsi") != 0);
    p.Field("Diagnostic partition", s.Text("diagPartition").empty() ? std::string("none") : s.Text("diagPartition"));
    p.End();
}

uint64 StorageInfoImpl::GetRecommendedMinScratchPartitionSize(uint64 diskSize) {
    uint64 const gib = uint64(1) << 30;
    // Under 1 GiB is refused; otherwise an eighth of the disk capped at 4 GiB: 16 GiB gives 2 GiB,
    // 64 GiB gives 4 GiB.
    if (diskSize < gib)
        Refuse("A disk of " + std::to_string(diskSize) + " bytes is too small for a scratch partition",
               "storage.scratch.small", std::to_string(diskSize));
    return std::min<uint64>(4 * gib, diskSize / 8);
}

HS::FileSystem *StorageInfoImpl::GetScratchPartition() {
    Store::Open();
    return nullptr;  // scratch space lives on a file system; none is mounted
}

}  // namespace Storage
}  // namespace QorCtl

// ---- StorageInfo's own ----

std::string HostCtl::Storage::StorageInfo::ShowUsage(std::string const &topic) {
    // Each row pairs a topic with its usage line; an empty topic prints every row, each prefixed
    // "storage ".
    static char const *const topics[][2] = {
        {"device", "device list | device show DEVICE | device set DEVICE --display-name NAME"},
        {"path", "path list [--device DEVICE] | path set PATH on|off"},
        {"adapter", "adapter list"},
        {"claimrule", "claim rules: classes MP, Filter, VAAI, VAAI_Filter; numbers 0 to 65535"},
    };
    std::string out;
    for (auto const &t : topics)
        if (topic.empty() || topic == t[0]) out += std::string("storage ") + t[1] + "\n";
    // Empty output means the topic matched no row.
    if (out.empty()) out = "storage: no help on " + topic + "; topics are device, path, adapter, claimrule\n";
    return out;
}
