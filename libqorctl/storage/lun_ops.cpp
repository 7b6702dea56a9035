// What logical units and paths do beyond their attributes: status,
// reservations, claiming, filters, CD-ROM mounts, statistics, hardware
// acceleration, partition tables and per-world allocations.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "registry.h"
#include "../host/model.h"
#include "lib/exception.h"
#include "storage/device_state.h"

namespace QorCtl {
namespace Storage {

using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;
namespace HS = HostCtl::Storage;

namespace {

// Throws a HostCtlException whose message identifier carries the single argument.
[[noreturn]] void Refuse(std::string const &message, char const *id, std::string const &arg) {
    throw HostCtlException(message, VobMessage(id, {arg}));
}

// compare clamps the length to what s holds, so strings shorter than the prefix do not match.
bool StartsWith(std::string const &s, char const *prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// Returns true as soon as any path of the device passes PathUsable, so a device without paths has
// none.
bool UsablePathIn(Store::Txn &txn, std::string const &device) {
    for (Store::Object const &p : txn.Children(kPathKind, device))
        if (PathUsable(p.rec)) return true;
    return false;
}

HS::ZEPAState Zepa(int state) {
    HS::ZEPAState z;
    z.state = state;
    return z;
}

// The device's uid bytes for GetUuid, kept for the process.
std::mutex uuidMutex;
// Never freed, like the handle tables. GetUuid returns pointers into these strings, so they must
// outlive each call.
std::map<std::string, std::string> &UuidBytes() {
    static auto *bytes = new std::map<std::string, std::string>;
    return *bytes;
}

}  // namespace

// ---- Lun ----

void LunImpl::GetUuid(HS::Lun::UidType &type, uint8 **data, uint32 &length) {
    Store::Record r = cell_->Rec();
    std::string id = cell_->id;
    std::string bytes;
    if (StartsWith(id, "naa.") || StartsWith(id, "eui.")) {
        // naa. identifiers give NAA and eui. ones give UNIQUE. For both, the text after the
        // four-character prefix is decoded as hex.
        type = StartsWith(id, "naa.") ? LUN_UID_TYPE_NAA : LUN_UID_TYPE_UNIQUE;
        // Hexadecimal digits two by two; anything else ends the bytes.
        std::string hex = id.substr(4);
        // Pairs are read while both digits are hex. naa.6001ab gives bytes 0x60 0x01 0xab, a lone
        // trailing digit is dropped, and naa.60zz gives just 0x60.
        for (size_t i = 0; i + 1 < hex.size() && std::isxdigit(static_cast<unsigned char>(hex[i])) &&
                           std::isxdigit(static_cast<unsigned char>(hex[i + 1]));
             i += 2)
            bytes += char(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
    } else if (StartsWith(id, "t10.")) {
        type = LUN_UID_TYPE_UNIQUE;
        // t10. identifiers are passed on as text, not decoded.
        bytes = id.substr(4);
    } else {
        // Devices without an identifier of their own are known by serial.
        type = LUN_UID_TYPE_SERIALNUM;
        bytes = r.Text("serial");
    }
    std::lock_guard<std::mutex> lock(uuidMutex);
    std::string &kept = UuidBytes()[id];
    // The kept string is replaced only when the bytes differ, so a pointer handed out earlier
    // keeps pointing at the same bytes while they stay the same.
    if (kept != bytes) kept = bytes;
    // data may be null to ask for the length only. With no bytes, the pointer is to an empty
    // string and length is 0.
    if (data) *data = reinterpret_cast<uint8 *>(&kept[0]);
    length = uint32(kept.size());
}

void LunImpl::SetStatus(HS::Lun::LunStatus status, bool persist) {
    // Only on and off can be set; any other status is refused before the store is touched.
    if (status != LUN_STATUS_ON && status != LUN_STATUS_OFF)
        Refuse("Device " + cell_->id + " cannot be set to status " + std::to_string(int(status)) + " (" +
                   LunStatusName(status) + "); devices are turned off (" + std::to_string(int(LUN_STATUS_OFF)) +
                   ") and on (" + std::to_string(int(LUN_STATUS_ON)) + ")",
               "storage.device.status", cell_->id);
    ChangeDeviceWith(cell_, [&](Store::Txn &txn, Store::Object &o) {
        // Turning a device off is refused while the host uses it; turning it on never is.
        if (status == LUN_STATUS_OFF && DeviceInUse(txn, o.id))
            Refuse("Device " + o.id + " cannot be turned off: " + DeviceUse(txn, o.id), "storage.device.inuse", o.id);
        for (Store::Object p : txn.Children(kPathKind, o.id)) {
            if (status == LUN_STATUS_OFF) {
                // A command in flight on an active path is aborted.
                if (PathUsable(p.rec) && PathStateOf(p.rec) == HS::ScsiPath::PATH_STATE_ACTIVE)
                    p.rec.Set("ioAborts", p.rec.Int("ioAborts") + 1);
                // A persistent change sets off and a run-time change sets runOff. Turning on
                // always clears runOff but clears off only when persisting, so a non-persistent on
                // leaves a saved off in place.
                p.rec.Set(persist ? "off" : "runOff", int64_t(1));
            } else {
                p.rec.Set("runOff", int64_t(0));
                if (persist) p.rec.Set("off", int64_t(0));
            }
            txn.Update(p);
        }
    });
}

int LunImpl::GetLunLabel() { return int(cell_->Rec().Int("partLabel")); }

HS::PsaDeviceConfig *LunImpl::GetDeviceConfig() {
    // A removed device throws here instead of getting a configuration handle.
    cell_->CheckLive();
    return DeviceConfigFor(cell_->id);
}

namespace {

HS::ScsiStats DeviceIo(DeviceCell *cell, Store::Record *device) {
    cell->CheckLive();
    HS::ScsiStats io;
    // This is a write transaction because AdvanceIo stores each path's new counters and stamp. The
    // device record is read in the same transaction, so the statistics use the record that matches
    // the counters.
    Store::Write([&](Store::Txn &txn) {
        io = SumIo(AdvanceIo(txn, cell->id));
        if (device) *device = txn.Get(kDeviceKind, cell->id).rec;
        RetrackDevice(txn, cell->id);
    });
    return io;
}

// The world's share of the device's counters: its shares among those of
// every world with an allocation on the device (none without one).
HS::ScsiStats WorldIo(DeviceCell *cell, uint32 worldId, Store::Record *device) {
    cell->CheckLive();
    HS::ScsiStats io;
    Store::Write([&](Store::Txn &txn) {
        HS::ScsiStats all = SumIo(AdvanceIo(txn, cell->id));
        uint64_t mine = 0, total = 0;
        // For example, allocations of 1000 and 3000 shares give the world with 1000 a quarter of
        // every counter. A world without an allocation gets zero, and with no allocations at all
        // total is 0 and ShareOf returns zeros.
        for (Store::Object const &a : txn.Children(kAllocKind, cell->id)) {
            uint64_t shares = uint64_t(a.rec.Int("shares"));
            // Under this mapping, a stored 4294967294 counts as 2000.
            if (shares > 10000) shares = 1000 * (4294967296ULL - shares);  // share levels: low 1000 to high 4000
            total += shares;
            if (a.rec.Int("world") == int64_t(worldId)) mine = shares;
        }
        io = ShareOf(all, mine, total);
        if (device) *device = txn.Get(kDeviceKind, cell->id).rec;
    });
    return io;
}

}  // namespace

HS::StorageStatistics LunImpl::GetStorageStatistics() {
    Store::Record device;
    HS::ScsiStats io = DeviceIo(cell_, &device);
    // Times are derived from the counters using the latency of this device's kind.
    return StatisticsOf(io, device);
}

void LunImpl::GetScsiStats(HS::ScsiStats &stats) { stats = DeviceIo(cell_, nullptr); }

HS::StorageStatistics LunImpl::GetWorldStorageStatistics(uint32 worldId) {
    Store::Record device;
    HS::ScsiStats io = WorldIo(cell_, worldId, &device);
    return StatisticsOf(io, device);
}

void LunImpl::GetWorldScsiStats(uint32 worldId, HS::ScsiStats &stats) { stats = WorldIo(cell_, worldId, nullptr); }

// Arrays (devices on a shared transport) offload all four operations; local
// solid-state disks only unmap; other local devices none.
HS::ZEPAState LunImpl::GetZEPAAtsStatus() {
    // ATS, clone and zero all follow this one test, so only non-local devices support them.
    return Zepa(IsLocal() ? HS::ZEPAState::ZEPA_UNSUPPORTED : HS::ZEPAState::ZEPA_SUPPORTED);
}
HS::ZEPAState LunImpl::GetZEPACloneStatus() { return GetZEPAAtsStatus(); }
HS::ZEPAState LunImpl::GetZEPAZeroStatus() { return GetZEPAAtsStatus(); }

HS::ZEPAState LunImpl::GetZEPADeleteStatus() {
    Store::Record r = cell_->Rec();
    // Unmap is supported on every non-local device, and on local devices only for solid-state
    // disks.
    bool unmap = !r.Int("local") || (r.Int("ssd") && r.Int("type") == LUN_TYPE_DISK);
    return Zepa(unmap ? HS::ZEPAState::ZEPA_SUPPORTED : HS::ZEPAState::ZEPA_UNSUPPORTED);
}

HS::ZEPAState LunImpl::GetZEPAState() {
    // Returns the first supported operation's state, so a local solid-state disk counts as
    // supported through unmap alone.
    for (HS::ZEPAState z : {GetZEPAAtsStatus(), GetZEPACloneStatus(), GetZEPAZeroStatus(), GetZEPADeleteStatus()})
        if (z.state == HS::ZEPAState::ZEPA_SUPPORTED) return z;
    return Zepa(HS::ZEPAState::ZEPA_UNSUPPORTED);
}

HS::ZEPAState LunImpl::ZEPAStateFromQorState(uint32 state) {
    // 1 maps to supported and 2 to unsupported; every other number is unknown.
    if (state == 1) return Zepa(HS::ZEPAState::ZEPA_SUPPORTED);
    if (state == 2) return Zepa(HS::ZEPAState::ZEPA_UNSUPPORTED);
    return Zepa(HS::ZEPAState::ZEPA_UNKNOWN);
}

namespace {

std::vector<std::string> FilterList(std::string const &text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string::npos) comma = text.size();
        // Empty pieces are skipped, so a,,b, gives a and b.
        if (comma > pos) out.push_back(text.substr(pos, comma - pos));
        pos = comma + 1;
    }
    return out;
}

std::string JoinFilters(std::vector<std::string> const &filters) {
    std::string out;
    for (std::string const &f : filters) out += (out.empty() ? "" : ",") + f;
    return out;
}

}  // namespace

// The list is rebuilt from scratch. Each path's first matching loaded Filter rule names a plugin,
// which is kept once in path order. The result replaces whatever was attached, including filters
// detached by hand.
void AttachFilters(DeviceCell *cell) {
    ChangeDeviceWith(cell, [&](Store::Txn &txn, Store::Object &o) {
        std::vector<std::string> filters;
        for (Store::Object const &p : txn.Children(kPathKind, o.id)) {
            std::string plugin = MatchClaimRule(txn, p, "Filter");
            if (!plugin.empty() && std::find(filters.begin(), filters.end(), plugin) == filters.end())
                filters.push_back(plugin);
        }
        o.rec.Set("filters", JoinFilters(filters));
    });
}

void DetachFilters(DeviceCell *cell, std::string const &filter) {
    ChangeDeviceWith(cell, [&](Store::Txn &, Store::Object &o) {
        std::vector<std::string> filters = FilterList(o.rec.Text("filters"));
        // An empty name detaches every filter. Otherwise the name must be attached, and only its
        // first entry is removed.
        if (filter.empty()) {
            filters.clear();
        } else {
            auto it = std::find(filters.begin(), filters.end(), filter);
            if (it == filters.end())
                Refuse("Filter " + Model::Quote(filter) + " is not attached to device " + o.id, "storage.device.filter",
                       o.id);
            filters.erase(it);
        }
        o.rec.Set("filters", JoinFilters(filters));
    });
}

void LunImpl::DetachAllFilters(HS::PsaFilterPlugin *filter) {
    std::string plugin;
    // Without a filter object, the empty name makes DetachFilters clear the whole list.
    if (filter) {
        // The plugin object is named after its module.
        std::string module = filter->GetName();
        // The module record maps the handle's name to the plugin name that the filter list holds.
        Store::Read([&](Store::Txn &txn) { plugin = txn.Get(kModuleKind, module).rec.Text("plugin"); });
    }
    DetachFilters(cell_, plugin);
}

void LunImpl::ClaimFilters() { AttachFilters(cell_); }

std::string LunImpl::GetConsoleDevice() {
    Store::Record r = cell_->Rec();
    if (!r.Int("console")) return std::string();
    // Only devices of type LUN_TYPE_CDROM get the cdrom directory. Every other device, IDE CD-ROMs
    // included, is under /dev/disks/.
    return (r.Int("type") == LUN_TYPE_CDROM ? "/dev/cdrom/" : "/dev/disks/") + cell_->id;
}

void LunImpl::SetConsoleDeviceStatus(bool enabled) {
    ChangeDeviceWith(cell_, [&](Store::Txn &, Store::Object &o) { o.rec.Set("console", int64_t(enabled)); });
}

void LunImpl::Reserve() {
    ChangeDeviceWith(cell_, [&](Store::Txn &txn, Store::Object &o) {
        // Reserving needs a usable path even when the device is already reserved.
        if (!UsablePathIn(txn, o.id))
            Refuse("Device " + o.id + " cannot be reserved: it has no usable path", "storage.device.reserve", o.id);
        if (!o.rec.Int("reserved")) {
            o.rec.Set("reserved", int64_t(1));
            return;
        }
        // A second reservation waits for the first; the device reports
        // the conflict on the path that carried it.
        o.rec.Set("resvPending", o.rec.Int("resvPending") + 1);
        // Only the first usable path in child order counts the conflict.
        for (Store::Object p : txn.Children(kPathKind, o.id)) {
            if (!PathUsable(p.rec)) continue;
            p.rec.Set("ioConflicts", p.rec.Int("ioConflicts") + 1);
            txn.Update(p);
            break;
        }
    });
}

void LunImpl::Release() {
    ChangeDeviceWith(cell_, [&](Store::Txn &, Store::Object &o) {
        if (!o.rec.Int("reserved"))
            Refuse("Device " + o.id + " is not reserved by this host", "storage.device.release", o.id);
        // Each pending reservation needs its own release, and reserved clears only when none wait.
        // For example, two reserves followed by two releases leave the device free.
        if (o.rec.Int("resvPending") > 0)
            o.rec.Set("resvPending", o.rec.Int("resvPending") - 1);  // the next waiting one takes it
        else
            o.rec.Set("reserved", int64_t(0));
    });
}

void LunImpl::Reset() {
    ChangeDeviceWith(cell_, [&](Store::Txn &txn, Store::Object &o) {
        if (!UsablePathIn(txn, o.id))
            Refuse("Device " + o.id + " cannot be reset: it has no usable path", "storage.device.reset", o.id);
        // A reset drops the reservation and every waiting one at once, and counts a reset on each
        // usable path.
        o.rec.Set("reserved", int64_t(0)).Set("resvPending", int64_t(0));
        for (Store::Object p : txn.Children(kPathKind, o.id)) {
            if (!PathUsable(p.rec)) continue;
            p.rec.Set("ioResets", p.rec.Int("ioResets") + 1);
            txn.Update(p);
        }
    });
}

bool LunImpl::IsReserved() { return cell_->Rec().Int("reserved") != 0; }
uint32 LunImpl::GetReservationsPending() { return uint32(cell_->Rec().Int("resvPending")); }

void LunImpl::UnclaimAllPaths() {
    ChangeDeviceWith(cell_, [&](Store::Txn &txn, Store::Object &o) {
        // The whole request is refused while the device is in use. Otherwise every path loses its
        // plugin, usable or not.
        if (DeviceInUse(txn, o.id))
            Refuse("The paths of device " + o.id + " cannot be unclaimed: " + DeviceUse(txn, o.id),
                   "storage.device.inuse", o.id);
        for (Store::Object p : txn.Children(kPathKind, o.id)) {
            p.rec.Set("plugin", "");
            txn.Update(p);
        }
    });
}

void LunImpl::MountCdrom() {
    ChangeDeviceWith(cell_, [&](Store::Txn &txn, Store::Object &o) {
        int type = int(o.rec.Int("type"));
        // The checks run in this order: kind, already mounted, usable path. The first failure is
        // the one reported.
        if (type != LUN_TYPE_CDROM && type != LUN_TYPE_IDE_CDROM)
            Refuse("Device " + o.id + " is not a CD-ROM", "storage.device.notcdrom", o.id);
        if (o.rec.Int("mounted")) Refuse("Device " + o.id + " is already mounted", "storage.device.mounted", o.id);
        if (!UsablePathIn(txn, o.id))
            Refuse("Device " + o.id + " cannot be mounted: it has no usable path", "storage.device.mount", o.id);
        o.rec.Set("mounted", int64_t(1));
    });
}

void LunImpl::UnmountCdrom() {
    ChangeDeviceWith(cell_, [&](Store::Txn &, Store::Object &o) {
        if (!o.rec.Int("mounted")) Refuse("Device " + o.id + " is not mounted", "storage.device.notmounted", o.id);
        o.rec.Set("mounted", int64_t(0));
    });
}

std::vector<std::pair<std::string, std::string>> LunImpl::GetDetachedList() {
    std::vector<std::pair<std::string, std::string>> out;
    Store::Read([&](Store::Txn &txn) {
        for (Store::Object const &d : txn.List(kDeviceKind))
            if (d.rec.Int("detached")) out.emplace_back(d.id, d.rec.Text("displayName"));
    });
    return out;
}

HS::Lun::LunStatus LunImpl::LunStatusStringToLunStatus(std::string status) {
    // Names are matched across the numeric range from on to online, and anything unmatched gives
    // unknown.
    for (int s = LUN_STATUS_ON; s <= LUN_STATUS_ONLINE; ++s)
        if (status == LunStatusName(s)) return HS::Lun::LunStatus(s);
    // The names scripts gave the off state (cvar) count too.
    if (HS::OFF && status == HS::OFF) return LUN_STATUS_OFF;
    return LUN_STATUS_UNKNOWN;
}

bool LunImpl::HasPathToInterfaceType(HS::ScsiInterface::ScsiInterfaceType type) {
    // Maps the transport names in adapter records to interface types. A transport not in the table
    // matches no type.
    static std::map<std::string, int> const byTransport = {
        {"block", HS::ScsiInterface::SCSI_IFACE_TYPE_BLOCK}, {"fc", HS::ScsiInterface::SCSI_IFACE_TYPE_FC},
        {"iscsi", HS::ScsiInterface::SCSI_IFACE_TYPE_ISCSI}, {"ide", HS::ScsiInterface::SCSI_IFACE_TYPE_IDE},
        {"sas", HS::ScsiInterface::SCSI_IFACE_TYPE_SAS},     {"sata", HS::ScsiInterface::SCSI_IFACE_TYPE_SATA},
        {"usb", HS::ScsiInterface::SCSI_IFACE_TYPE_USB},     {"parallel", HS::ScsiInterface::SCSI_IFACE_TYPE_PARALLEL},
        {"fcoe", HS::ScsiInterface::SCSI_IFACE_TYPE_FCOE}};
    bool found = false;
    std::vector<PathCell *> paths = cell_->Paths();
    Store::Read([&](Store::Txn &txn) {
        for (PathCell *p : paths) {
            Store::Record rec = p->Rec();
            // Unusable paths do not count, even if their adapter has the type asked for.
            if (!PathUsable(rec)) continue;
            auto it = byTransport.find(txn.Get(kAdapterKind, rec.Text("adapter")).rec.Text("transport"));
            if (it != byTransport.end() && it->second == int(type)) found = true;
        }
    });
    return found;
}

bool LunImpl::IsAccessibleWithReason(std::string &reason) {
    Store::Record r = cell_->Rec();
    int status = GetStatus();
    // Only the on status is accessible. Detachment is checked first, so a detached device reports
    // that reason whatever its status.
    if (status == LUN_STATUS_ON) {
        reason.clear();
        return true;
    }
    if (r.Int("detached"))
        reason = "the device is detached";
    else if (status == LUN_STATUS_OFF)
        reason = "every path of the device is turned off";
    else if (status == LUN_STATUS_NOT_CONNECTED)
        reason = "no path of the device is claimed";
    else
        reason = "no path of the device works";
    return false;
}

void LunImpl::RestorePersistentAttributes() {
    // The live state holds the saved attributes; re-reading every device
    // gives each handle of this process what the host has.
    Rescan();
}

// ---- DiskLun ----

std::vector<HS::DiskLunPartition *> DiskLunImpl::GetPartitions() {
    cell_->CheckLive();
    return PartitionsOf(cell_->id);
}

HS::DiskLunPartition *DiskLunImpl::GetPartitionByNumber(uint16 number) {
    cell_->CheckLive();
    // Partitions are named device:number, and PartitionFor throws when the number is not in the
    // table.
    return PartitionFor(cell_->id + ":" + std::to_string(number));
}

int DiskLunImpl::SetPartitionTable(std::vector<HS::Partition *> partitions, HS::PartitionLabel label) {
    // The checks that need no transaction come first: the label, then null entries, then the
    // four-entry limit of MBR.
    if (label != HS::PARTITION_LABEL_MSDOS && label != HS::PARTITION_LABEL_GPT)
        Refuse("Partition table kind " + std::to_string(int(label)) + " is not one a disk can have (1 MBR, 2 GPT)",
               "storage.partition.label", cell_->id);
    std::vector<PartitionEntry> table;
    for (HS::Partition *p : partitions) {
        if (!p)
            Refuse("A partition of the new table of device " + cell_->id + " is missing", "storage.partition.null",
                   cell_->id);
        table.push_back(
            PartitionEntry{p->GetNumber(), p->GetStartSector(), p->GetEndSector(), p->GetType(), p->GetGuid()});
    }
    if (label == HS::PARTITION_LABEL_MSDOS && table.size() > 4)
        Refuse("An MBR partition table holds at most 4 partitions", "storage.partition.count", cell_->id);
    ChangeDeviceWith(cell_, [&](Store::Txn &txn, Store::Object &o) {
        if (o.rec.Int("type") != LUN_TYPE_DISK)
            Refuse("Device " + o.id + " is not a disk", "storage.device.notdisk", o.id);
        // CheckPartitionTable returns an empty string when the table is accepted for the disk's
        // numBlocks, and otherwise the reason given in the refusal.
        std::string why = CheckPartitionTable(o.id, table, uint64_t(o.rec.Int("numBlocks")));
        if (!why.empty()) Refuse(why, "storage.partition.table", o.id);
        // A partition the host uses must stay as it is.
        std::vector<PartitionEntry> old = ParsePartitionTable(o.rec.Text("partTable"), nullptr);
        for (PartitionEntry const &e : old) {
            std::string name = o.id + ":" + std::to_string(e.number);
            if (!PartitionInUse(txn, name)) continue;
            bool kept = false;
            // A used partition counts as kept only if some new entry has the same number, start,
            // end and type; its GUID is not compared. Moving an in-use partition's start by one
            // sector is refused.
            for (PartitionEntry const &n : table)
                kept = kept || (n.number == e.number && n.start == e.start && n.end == e.end && n.type == e.type);
            if (!kept)
                Refuse("Partition " + name + " is in use (dumps or swap); the new table must keep it",
                       "storage.partition.inuse", name);
        }
        o.rec.Set("partTable", RenderPartitionTable(table)).Set("partLabel", int64_t(label));
    });
    // Returns the number of entries written, which is 0 for an empty table.
    return int(table.size());
}

HS::StorageIormInfo DiskLunImpl::GetClusterWideStats() {
    Store::Record r = cell_->Rec();
    HS::StorageIormInfo info;
    info.latencyMicroseconds = uint32(r.Int("iormLatency"));
    info.slots = uint32(r.Int("iormSlots"));
    info.ops = uint64(r.Int("iormOps"));
    return info;
}

void DiskLunImpl::SetClusterWideStats(HS::StorageIormInfo info) {
    ChangeDeviceWith(cell_, [&](Store::Txn &, Store::Object &o) {
        // Cluster figures are accepted only with the enable bit set, and only with at most as many
        // slots as the queue depth.
        if (!(o.rec.Int("iorm") & DISKLUN_IORM_ENABLE))
            Refuse("I/O control is not enabled on device " + o.id + "; the cluster reports nothing for it",
                   "storage.device.iorm", o.id);
        if (info.slots > uint32(o.rec.Int("queueDepth")))
            Refuse("I/O slots " + std::to_string(info.slots) + " exceed the queue depth of device " + o.id,
                   "storage.device.iorm", o.id);
        // The record holds signed 64-bit numbers, so larger operation counts are clamped to
        // INT64_MAX.
        int64_t ops = info.ops > uint64(INT64_MAX) ? INT64_MAX : int64_t(info.ops);
        o.rec.Set("iormLatency", int64_t(info.latencyMicroseconds)).Set("iormSlots", int64_t(info.slots));
        o.rec.Set("iormOps", ops);
    });
}

void DiskLunImpl::SetQALMPodID(int pod) {
    // Zero is a valid pod id; only negative ids are refused.
    if (pod < 0) Refuse("Pod " + std::to_string(pod) + " is not a pod id", "storage.device.pod", cell_->id);
    ChangeDevice(cell_, {{"qalmPod", int64_t(pod)}});
}

namespace {

// Allocation ids join device and world, so world 42 on disk1 is disk1#42.
std::string AllocId(std::string const &device, uint32 world) { return device + "#" + std::to_string(world); }

void SetAlloc(DeviceCell *cell, uint32 world, int64_t const *shares, int64_t const *limit) {
    ChangeDeviceWith(cell, [&](Store::Txn &txn, Store::Object &o) {
        Store::Object a{kAllocKind, AllocId(o.id, world), Store::Record()};
        bool found = txn.Find(kAllocKind, a.id, a);
        // A new allocation starts at 1000 shares with limit -1. After that, only the fields given
        // as non-null are set, so setting shares keeps an existing limit.
        if (!found)
            a.rec.Set("device", o.id)
                .Set("world", int64_t(world))
                .Set("shares", int64_t(1000))
                .Set("limit", int64_t(-1));
        if (shares) a.rec.Set("shares", *shares);
        if (limit) a.rec.Set("limit", *limit);
        if (found)
            txn.Update(a);
        else
            txn.Insert(a);
    });
}

Store::Record AllocOf(DeviceCell *cell, uint32 world) {
    cell->CheckLive();
    Store::Record rec;
    bool found = false;
    Store::Read([&](Store::Txn &txn) {
        Store::Object a;
        found = txn.Find(kAllocKind, AllocId(cell->id, world), a);
        if (found) rec = a.rec;
    });
    // A world without an allocation is refused rather than given the defaults SetAlloc would
    // create.
    if (!found)
        Refuse("World " + std::to_string(world) + " has no disk allocation on device " + cell->id,
               "storage.device.noalloc", cell->id);
    return rec;
}

}  // namespace

void DiskLunImpl::SetDiskResourceAllocation(uint32 worldId, HostCtl::Resource::DiskResourceAllocation &allocation) {
    int64_t shares = int64_t(allocation.GetShares());
    SetAlloc(cell_, worldId, &shares, nullptr);
}

HostCtl::Resource::DiskResourceAllocation DiskLunImpl::GetDiskResourceAllocation(uint32 worldId) {
    return HostCtl::Resource::DiskResourceAllocation(uint32(AllocOf(cell_, worldId).Int("shares")));
}

void DiskLunImpl::SetDiskResourceLimit(uint32 worldId, int64 limit) {
    int64_t l = limit;
    SetAlloc(cell_, worldId, nullptr, &l);
}

int64 DiskLunImpl::GetDiskResourceLimit(uint32 worldId) { return AllocOf(cell_, worldId).Int("limit"); }

// ---- ScsiPath ----

HS::ScsiInterface *ScsiPathImpl::GetAdapter() { return AdapterFor(cell_->Rec().Text("adapter")); }

HS::PsaMultipathPlugin *ScsiPathImpl::GetMultipathPlugin() {
    std::string plugin = cell_->Rec().Text("plugin");
    if (plugin.empty())
        Refuse("Path " + cell_->id + " is not claimed by a plugin", "storage.path.unclaimed", cell_->id);
    // The plugin is looked up by the plugin name in the path record, not by module.
    return MultipathPluginFor(plugin);
}

void ScsiPathImpl::Claim() {
    ChangePathWith(cell_, [&](Store::Txn &txn, Store::Object &o) {
        // Claiming an already claimed path is refused rather than re-evaluating the rules. The
        // plugin comes from the first loaded MP rule, lowest number first, that matches the path.
        if (!o.rec.Text("plugin").empty())
            Refuse("Path " + o.id + " is already claimed by " + o.rec.Text("plugin"), "storage.path.claimed", o.id);
        std::string plugin = MatchClaimRule(txn, o, "MP");
        if (plugin.empty()) Refuse("No loaded claim rule matches path " + o.id, "storage.path.norule", o.id);
        o.rec.Set("plugin", plugin);
    });
}

void ScsiPathImpl::Unclaim() {
    ChangePathWith(cell_, [&](Store::Txn &txn, Store::Object &o) {
        if (o.rec.Text("plugin").empty())
            Refuse("Path " + o.id + " is not claimed by a plugin", "storage.path.unclaimed", o.id);
        std::string device = o.rec.Text("device");
        // Only a usable path of an in-use device is guarded, because unclaiming the last usable
        // one would leave the device with none. An unusable path can always be unclaimed.
        if (PathUsable(o.rec) && DeviceInUse(txn, device)) {
            int usable = 0;
            for (Store::Object const &p : txn.Children(kPathKind, device)) usable += PathUsable(p.rec) ? 1 : 0;
            if (usable == 1)
                Refuse("Path " + o.id + " is the last usable path of device " + device + ", which is in use (" +
                           DeviceUse(txn, device) + ")",
                       "storage.path.lastpath", o.id);
        }
        o.rec.Set("plugin", "");
    });
}

HS::PsaScsiPathConfig *ScsiPathImpl::GetScsiPathConfig() {
    if (cell_->Rec().Text("plugin").empty())
        Refuse("Path " + cell_->id + " is not claimed by a plugin", "storage.path.unclaimed", cell_->id);
    // The configuration handle then exists only while the path stays claimed.
    return PathConfigFor(cell_->id);
}

HS::TransportMapping *ScsiPathImpl::GetTransportMapping() {
    cell_->CheckLive();
    // MappingFor throws unless the path's adapter is Fibre Channel or iSCSI.
    return MappingFor(cell_->id);
}

void ScsiPathImpl::GetScsiStats(HS::ScsiStats &stats) {
    cell_->CheckLive();
    std::string device = cell_->Rec().Text("device");
    Store::Write([&](Store::Txn &txn) {
        // Counters advance for every path of the device, not just this one. stats is left as
        // passed in if this path is no longer among the device's children.
        for (Store::Object const &p : AdvanceIo(txn, device))
            if (p.id == cell_->id) stats = SumIo({p});
        RetrackDevice(txn, device);
    });
}

}  // namespace Storage
}  // namespace QorCtl
