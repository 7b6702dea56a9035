// The storage root, logical units, paths and identifiers of the library.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "registry.h"
#include "../host/model.h"
#include "lib/exception.h"
#include "storage/device_state.h"
#include "storage/info_impl.h"
#include "util/object_printer.h"

using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;

HostCtl::Storage::StorageInfo::~StorageInfo() {}
HostCtl::Storage::DiskLun::~DiskLun() {}

namespace QorCtl {
namespace Storage {

namespace {

// Returns the caller's printer when one is given, else the fallback. The fallback lives in the
// caller's frame, so the returned reference stays valid only for that call.
Util::ObjectPrinter &Printer(Util::ObjectPrinter *given, Util::ObjectPrinter &fallback) {
    return given ? *given : fallback;
}

// ---- scoped caches ----

std::atomic<int> globalCaches{0};
// Counts the non-global scoped caches open on this thread, while globalCaches counts global ones
// across all threads. Caching is on while either count is positive.
thread_local int threadCaches = 0;
// Counts the times caching started; a rescan made while caching remembers
// the count and is not repeated until caching starts again.
std::atomic<unsigned long> cacheEpoch{1};
// Holds the cacheEpoch value of the last rescan made while caching, or 0 when the last rescan ran
// outside caching.
std::atomic<unsigned long> rescannedEpoch{0};
std::mutex rescanMutex;

// Thread scopes count only for the thread that opened them; global scopes count for every thread.
bool Caching() { return threadCaches > 0 || globalCaches.load() > 0; }

}  // namespace

// Serialized by rescanMutex so two threads cannot both see an unrescanned epoch. Worked case: a
// scope opens with nothing cached, moving cacheEpoch from 1 to 2. The first call rescans and
// stores 2, so later calls in that period return early. Once every scope has closed, each call
// rescans and stores 0. Because cacheEpoch starts at 1 and only grows, 0 never matches it.
void RescanCached() {
    std::lock_guard<std::mutex> lock(rescanMutex);
    bool caching = Caching();
    unsigned long epoch = cacheEpoch.load();
    if (caching && rescannedEpoch.load() == epoch) return;
    Rescan();
    rescannedEpoch.store(caching ? epoch : 0);
}

}  // namespace Storage
}  // namespace QorCtl

namespace HostCtl {
namespace Storage {

// The epoch moves only when no cache is active yet, so nested scopes share one caching period and
// its single rescan. It must move before the counter rises, or Caching() would already be true and
// the bump would be skipped.
StorageInfoScopedCache::StorageInfoScopedCache(bool global) : global_(global) {
    using namespace QorCtl::Storage;
    if (!Caching()) cacheEpoch.fetch_add(1);
    if (global_)
        globalCaches.fetch_add(1);
    else
        ++threadCaches;
}

// The thread count is only lowered while positive, so it never drops below zero.
StorageInfoScopedCache::~StorageInfoScopedCache() {
    using namespace QorCtl::Storage;
    if (global_)
        globalCaches.fetch_sub(1);
    else if (threadCaches > 0)
        --threadCaches;
}

// Moves this scope's count from the thread counter to the global one. The global counter rises
// before the thread counter falls, so Caching() stays true for this thread throughout. A second
// call returns at once.
void StorageInfoScopedCache::EnableGlobal() {
    using namespace QorCtl::Storage;
    if (global_) return;
    global_ = true;
    globalCaches.fetch_add(1);
    if (threadCaches > 0) --threadCaches;
}

// ---- DurableName ----

DurableName::DurableName(LunInquirySource source, uint32 length, uint8 *data)
    : source_(source), data_(data ? std::string(reinterpret_cast<char const *>(data), length) : std::string()) {}

// A defaulted copy, so the source and the byte string are copied member by member.
DurableName::DurableName(DurableName const &other) = default;

LunInquirySource DurableName::GetSource() const { return source_; }

std::string DurableName::GetStringData() const { return data_; }

// Escapes control bytes, bytes 0x7f and above, and the backslash itself as \xHH. For example, the
// bytes 'A', 0x0a, '\\' give "A\x0a\x5c". Escaping the backslash keeps a literal "\x" in the data
// from reading like an escape.
std::string DurableName::GetPrintableStringData() const {
    std::string out;
    for (unsigned char c : data_) {
        if (c < 0x20 || c >= 0x7f || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

}  // namespace Storage
}  // namespace HostCtl

namespace QorCtl {
namespace Storage {

// ---- DeviceUidImpl ----

DeviceUidImpl::DeviceUidImpl(std::string uid) : uid_(std::move(uid)) {}
// Only the uid string is copied; every base subobject is default-constructed.
DeviceUidImpl::DeviceUidImpl(DeviceUidImpl const &other)
    : HostCtl::Lib::HostCtlObject(), HostCtl::Storage::DeviceUid(), QorCtl::Lib::QorCtlObject(), uid_(other.uid_) {}
std::string DeviceUidImpl::GetUid() { return uid_; }
// These three answers are computed from the stored uid on each call; nothing is cached.
bool DeviceUidImpl::IsGloballyUnique() { return UidUnique(uid_); }
bool DeviceUidImpl::IsPersistable() { return UidPersistable(uid_); }
int DeviceUidImpl::IsCorrelatable() { return UidCorrelatable(uid_); }

// Any confidence value outside the three known ones prints as "unknown".
std::string DeviceUidImpl::IsCorrelatableString() {
    switch (IsCorrelatable()) {
        case CONFIDENCE_NO:
            return "no";
        case CONFIDENCE_YES:
            return "yes";
        case CONFIDENCE_MAYBE:
            return "maybe";
        default:
            return "unknown";
    }
}

// The uid is fixed at construction, so there is nothing to reload.
void DeviceUidImpl::Refresh() {}
std::string DeviceUidImpl::GetName() const { return uid_; }

void DeviceUidImpl::Print(Util::ObjectPrinter *printer) {
    Util::ObjectPrinter fallback;
    Util::ObjectPrinter &p = Printer(printer, fallback);
    p.Begin("Device identifier " + uid_);
    p.Field("Globally unique", IsGloballyUnique());
    p.Field("Persistable", IsPersistable());
    p.Field("Correlatable", IsCorrelatableString());
    p.End();
}

// ---- LunImpl ----

std::string const LunImpl::ZRL_FAKE = "fake";
std::string const LunImpl::ZRL_ERROR = "error";

// The name is resolved through ResolveDevice, then the object attaches to the cell DeviceFor
// returns. Copies keep the same cell_, so they see the same state and handles.
LunImpl::LunImpl(std::string name, bool anyName) : cell_(DeviceFor(ResolveDevice(name, anyName))) {}
LunImpl::LunImpl(LunImpl const &other)
    : HostCtl::Lib::HostCtlObject(), HostCtl::Storage::Lun(), QorCtl::Lib::QorCtlObject(), cell_(other.cell_) {}
LunImpl::~LunImpl() {}

std::string LunImpl::GetIdentifier() { return cell_->id; }
// Record-backed getters read the record on every call, so they reflect changes made since
// construction.
std::string LunImpl::GetDisplayName() { return cell_->Rec().Text("displayName"); }

void LunImpl::SetDisplayName(std::string name, bool userConfigured) {
    QorCtl::Storage::SetDisplayName(cell_, name, userConfigured);
}

// Reaches its true result only after CheckLive returns for this cell.
bool LunImpl::IsDisplayNameSettable() {
    cell_->CheckLive();
    return true;
}

bool LunImpl::HasDisplayName() { return !cell_->Rec().Text("displayName").empty(); }
bool LunImpl::HasUserConfiguredDisplayName() { return cell_->Rec().Int("userName") != 0; }

// Returns the first uid, in DeviceUidsOf order, that UidUnique accepts. When none qualifies, it
// falls back to the device id.
std::string LunImpl::GetExternalId() {
    for (std::string const &u : DeviceUidsOf(cell_->id, cell_->Rec()))
        if (UidUnique(u)) return u;
    return cell_->id;
}

std::string LunImpl::GetMultipathPluginName() { return cell_->Rec().Text("plugin"); }
int LunImpl::GetLunType() { return int(cell_->Rec().Int("type")); }
std::string LunImpl::GetLunTypeString() { return LunTypeName(GetLunType()); }

// The path is built from the id alone after the live check; the record is not consulted.
std::string LunImpl::GetDevfsPath() {
    cell_->CheckLive();
    return "/dev/disks/" + cell_->id;
}

uint32 LunImpl::GetQueueDepth() { return uint32(cell_->Rec().Int("queueDepth")); }
std::string LunImpl::GetVendor() { return cell_->Rec().Text("vendor"); }
std::string LunImpl::GetModel() { return cell_->Rec().Text("model"); }
std::string LunImpl::GetRevision() { return cell_->Rec().Text("revision"); }
unsigned char LunImpl::GetScsiLevel() { return static_cast<unsigned char>(cell_->Rec().Int("scsiLevel")); }

bool LunImpl::IsPseudoLun() {
    cell_->CheckLive();
    return false;
}

int LunImpl::GetStatus() {
    cell_->CheckLive();
    return DeviceStatus(cell_);
}

// Any status without a replaced name falls through to LunStatusName.
std::string LunImpl::GetStatusString() {
    int status = GetStatus();
    // The names scripts may have replaced (cvar) win for the states they name.
    if (status == LUN_STATUS_OFF && HostCtl::Storage::OFF) return HostCtl::Storage::OFF;
    return LunStatusName(status);
}

int LunImpl::GetDeviceAvailable() {
    cell_->CheckLive();
    return DeviceAvailability(cell_);
}

bool LunImpl::IsLocal() { return cell_->Rec().Int("local") != 0; }

// Block count times block size in 64-bit arithmetic; for example, 2097152 blocks of 512 bytes
// gives 1073741824.
uint64 LunImpl::GetSize() {
    Store::Record r = cell_->Rec();
    return uint64(r.Int("numBlocks")) * uint64(r.Int("blockSize"));
}

uint64 LunImpl::GetNumBlocks() { return uint64(cell_->Rec().Int("numBlocks")); }
uint64 LunImpl::GetBlockSize() { return uint64(cell_->Rec().Int("blockSize")); }
// Only LUN_STATUS_ON counts as accessible. IsOffline is its exact complement, so off, dead and
// quiesced devices are all offline.
bool LunImpl::IsAccessible() { return GetStatus() == LUN_STATUS_ON; }

// Resolves the name with any naming accepted, then asks that device's shared handle.
bool LunImpl::IsAccessible(std::string const &deviceName) { return GetLun(deviceName, true)->IsAccessible(); }

bool LunImpl::IsOffline() { return GetStatus() != LUN_STATUS_ON; }
bool LunImpl::IsRemovableDevice() { return cell_->Rec().Int("removable") != 0; }
bool LunImpl::IsSSD() { return cell_->Rec().Int("ssd") != 0; }

int LunImpl::GetThinProvState() {
    // Local disks are thick; the arrays' volumes do not say.
    return IsLocal() ? THINP_STATE_NO : THINP_STATE_UNKNOWN;
}

std::vector<std::string> LunImpl::GetUids() { return DeviceUidsOf(cell_->id, cell_->Rec()); }

// The uid list is read before the cell mutex is taken. Handle objects are built only the first
// time and stored in the cell. Later calls return those same pointers even if the record's uids
// have since changed.
std::vector<HostCtl::Storage::DeviceUid *> LunImpl::GetDeviceUids() {
    std::vector<std::string> uids = GetUids();
    std::lock_guard<std::mutex> lock(cell_->mutex);
    if (cell_->uids.empty())
        for (std::string const &u : uids) cell_->uids.push_back(new DeviceUidImpl(u));
    return cell_->uids;
}

// Built once per cell: the serial first, then the device id, each under its own inquiry source.
// DurableName copies the bytes into its own string, so the local strings may end when this block
// does. An empty serial still yields an entry with empty data.
std::vector<HostCtl::Storage::DurableName *> LunImpl::GetDurableNames() {
    Store::Record r = cell_->Rec();
    std::lock_guard<std::mutex> lock(cell_->mutex);
    if (cell_->durableNames.empty()) {
        std::string serial = r.Text("serial");
        std::string id = cell_->id;
        cell_->durableNames.push_back(new HostCtl::Storage::DurableName(
            HostCtl::Storage::LUN_INQUIRY_VPD_SERIAL, uint32(serial.size()), reinterpret_cast<uint8 *>(&serial[0])));
        cell_->durableNames.push_back(new HostCtl::Storage::DurableName(
            HostCtl::Storage::LUN_INQUIRY_VPD_DEVICE_ID, uint32(id.size()), reinterpret_cast<uint8 *>(&id[0])));
    }
    return cell_->durableNames;
}

// Each path cell's shared handle is returned; no new path objects are made.
std::vector<HostCtl::Storage::ScsiPath *> LunImpl::GetPaths() {
    std::vector<HostCtl::Storage::ScsiPath *> out;
    for (PathCell *p : cell_->Paths()) out.push_back(p->handle->AsPath());
    return out;
}

std::vector<uint64> LunImpl::GetWorldLeaders() {
    cell_->CheckLive();
    return {};  // no world of the simulated host holds a device open
}

std::vector<HostCtl::Storage::LunHandle> LunImpl::GetHandles() {
    cell_->CheckLive();
    return {};
}

// The "smart" text holds one "value,worst,threshold,validbits" group per parameter, separated by
// ';'. Bits 1, 2 and 4 mark value, worst and threshold valid as -1. For example, "100,90,10,5"
// gives 100, 90, 10 with value and threshold valid and worst not. Fields sscanf cannot read stay
// 0. Parameters past the last group keep their zero from stats{}.
HostCtl::Storage::SmartStats LunImpl::GetSmartStats() {
    Store::Record r = cell_->Rec();
    std::string text = r.Text("smart");
    if (text.empty())
        throw HostCtlException("Device " + cell_->id + " reports no SMART data (only local disks do)",
                               VobMessage("storage.device.nosmart", {cell_->id}));
    HostCtl::Storage::SmartStats stats{};
    size_t pos = 0;
    for (int i = 0; i < HostCtl::Storage::SMART_STAT_MAX_PARAM && pos <= text.size(); ++i) {
        int value = 0, worst = 0, threshold = 0, valid = 0;
        std::sscanf(text.c_str() + pos, "%d,%d,%d,%d", &value, &worst, &threshold, &valid);
        HostCtl::Storage::SmartStat &s = stats.params[i];
        s.value = value;
        s.worst = worst;
        s.threshold = threshold;
        s.valid.value = (valid & 1) ? -1 : 0;
        s.valid.worst = (valid & 2) ? -1 : 0;
        s.valid.threshold = (valid & 4) ? -1 : 0;
        size_t semi = text.find(';', pos);
        // With no further ';', pos moves past the end, which stops the loop at the next test.
        pos = semi == std::string::npos ? text.size() + 1 : semi + 1;
    }
    return stats;
}

// Any device not marked local counts as RDM capable.
bool LunImpl::IsRdmCapable() { return !IsLocal(); }

bool LunImpl::IsPE() {
    cell_->CheckLive();
    return false;
}

// Setters go through ChangeDevice with key-to-integer pairs, booleans stored as 0 or 1. Getters
// read the same keys back from the record.
void LunImpl::SetDetached(bool detached) { ChangeDevice(cell_, {{"detached", int64_t(detached)}}); }
bool LunImpl::IsDetached() { return cell_->Rec().Int("detached") != 0; }

void LunImpl::SetPerenniallyReserved(bool reserved) { ChangeDevice(cell_, {{"perennial", int64_t(reserved)}}); }

bool LunImpl::IsPerenniallyReserved() { return cell_->Rec().Int("perennial") != 0; }

void LunImpl::SetQueueFullParameters(uint32 sampleSize, uint32 threshold) {
    ChangeDevice(cell_, {{"qfSample", int64_t(sampleSize)}, {"qfThreshold", int64_t(threshold)}});
}

uint32 LunImpl::GetQueueFullSampleSize() { return uint32(cell_->Rec().Int("qfSample")); }
uint32 LunImpl::GetQueueFullThreshold() { return uint32(cell_->Rec().Int("qfThreshold")); }
void LunImpl::SetNumReqOutstanding(uint32 count) { ChangeDevice(cell_, {{"numReq", int64_t(count)}}); }
uint32 LunImpl::GetNumReqOutstanding() { return uint32(cell_->Rec().Int("numReq")); }

// DeleteState removes the device's stored state, and NameDevice resets its display name; both act
// on this object's cell.
void LunImpl::DeleteState() { RemoveDevice(cell_); }
void LunImpl::NameDevice() { ResetDisplayName(cell_); }

// Partition 0 names the whole device as its plain id. Partition 3 gives "<id>:3".
std::string LunImpl::GetPartitionName(uint16 number) {
    cell_->CheckLive();
    return number == 0 ? cell_->id : cell_->id + ":" + std::to_string(number);
}

void LunImpl::LoadConfig() { RefreshDevice(cell_); }

// Throws when the named device is not detached; otherwise it clears the detached flag, which
// reattaches it.
void LunImpl::RemoveDetachedEntry(std::string name) {
    LunImpl *lun = GetLun(name, true);
    if (!lun->IsDetached())
        throw HostCtlException("Device " + lun->GetIdentifier() + " is not detached",
                               VobMessage("storage.device.attached", {lun->GetIdentifier()}));
    lun->SetDetached(false);
}

// Returns the cell's shared handle rather than a new object; its ownership stays with the cell.
LunImpl *LunImpl::GetLun(std::string name, bool anyName) { return DeviceFor(ResolveDevice(name, anyName))->handle; }

std::string LunImpl::ResolveRuntimeLunName(std::string const &name) { return ResolveDevice(name, true); }

// Maps raw states 0 to 3 onto the four LUN statuses; any other value throws, naming the state.
int LunImpl::ConvertQorLunStateToLunStatus(uint32 state) {
    switch (state) {
        case 0:
            return LUN_STATUS_ON;
        case 1:
            return LUN_STATUS_OFF;
        case 2:
            return LUN_STATUS_DEAD;
        case 3:
            return LUN_STATUS_QUIESCED;
        default:
            throw HostCtlException("Unknown device state " + std::to_string(state),
                                   VobMessage("storage.device.state", {std::to_string(state)}));
    }
}

void LunImpl::Refresh() { RefreshDevice(cell_); }
std::string LunImpl::GetName() const { return cell_->id; }

// Paths come first, then device uids; the uid handles are created on first use by GetDeviceUids.
std::vector<HostCtl::Lib::HostCtlObject *> LunImpl::GetChildren() {
    std::vector<HostCtl::Lib::HostCtlObject *> out;
    for (PathCell *p : cell_->Paths()) out.push_back(p->handle);
    for (HostCtl::Storage::DeviceUid *u : GetDeviceUids()) out.push_back(u);
    return out;
}

// One record snapshot is read and used for the text fields, so they come from a single read.
void LunImpl::Print(Util::ObjectPrinter *printer) {
    Store::Record r = cell_->Rec();
    Util::ObjectPrinter fallback;
    Util::ObjectPrinter &p = Printer(printer, fallback);
    p.Begin("Device " + cell_->id);
    p.Field("Display Name", r.Text("displayName"));
    p.Field("Type", GetLunTypeString());
    p.Field("Vendor", r.Text("vendor"));
    p.Field("Model", r.Text("model"));
    p.Field("Revision", r.Text("revision"));
    p.Field("Size", GetSize());
    p.Field("Status", GetStatusString());
    p.Field("Paths", uint32(cell_->Paths().size()));
    p.End();
}

// ---- DiskLunImpl ----

DiskLunImpl::DiskLunImpl(std::string name) : LunImpl(name, false) {
    // Only the exact name is accepted, unlike LunImpl's anyName. The type is checked after the
    // base has attached to the cell, and non-disk devices are rejected.
    if (cell_->Rec().Int("type") != LUN_TYPE_DISK)
        throw HostCtlException("Device " + cell_->id + " is not a disk",
                               VobMessage("storage.device.notdisk", {cell_->id}));
}

// Each base is default-constructed, and the shared cell comes through LunImpl's copy.
DiskLunImpl::DiskLunImpl(DiskLunImpl const &other)
    : HostCtl::Storage::DiskLun(),
      HostCtl::Lib::HostCtlObject(),
      HostCtl::Storage::Lun(),
      QorCtl::Lib::QorCtlObject(),
      LunImpl(other) {}

int DiskLunImpl::GetIORMState() { return int(cell_->Rec().Int("iorm")); }
void DiskLunImpl::SetIORMState(long state) { ChangeDevice(cell_, {{"iorm", int64_t(state)}}); }
uint32 DiskLunImpl::GetLatencyThreshold() { return uint32(cell_->Rec().Int("latency")); }

void DiskLunImpl::SetLatencyThreshold(uint32 milliseconds) {
    ChangeDevice(cell_, {{"latency", int64_t(milliseconds)}});
}

uint32 DiskLunImpl::GetMaxQueueDepth() { return uint32(cell_->Rec().Int("maxQueueDepth")); }

// For example, a depth of 2^64-1 is stored as INT64_MAX rather than wrapping to a negative value.
void DiskLunImpl::SetMaxQueueDepth(uint64 depth) {
    // Beyond the store's integers is out of range all the same.
    int64_t d = depth > uint64(INT64_MAX) ? INT64_MAX : int64_t(depth);
    ChangeDevice(cell_, {{"maxQueueDepth", d}});
}

void DiskLunImpl::Refresh() { LunImpl::Refresh(); }
std::vector<HostCtl::Lib::HostCtlObject *> DiskLunImpl::GetChildren() { return LunImpl::GetChildren(); }

// The general device block is printed first, then a separate disk block, both through the same
// printer.
void DiskLunImpl::Print(Util::ObjectPrinter *printer) {
    Util::ObjectPrinter fallback;
    Util::ObjectPrinter &p = Printer(printer, fallback);
    LunImpl::Print(&p);
    Store::Record r = cell_->Rec();
    p.Begin("Disk " + cell_->id);
    p.Field("I/O control", int(r.Int("iorm")));
    p.Field("Latency threshold (ms)", int(r.Int("latency")));
    p.Field("Maximum queue depth", int(r.Int("maxQueueDepth")));
    p.End();
}

// ---- ScsiPathImpl ----

std::string ScsiPathImpl::GetIdentifier() { return PathIdentifierOf(cell_); }
std::string ScsiPathImpl::GetRuntimeName() {
    cell_->CheckLive();
    return cell_->id;
}

// Takes two lookups: the adapter name from the path record, then that adapter object's uid inside
// a read transaction.
std::string ScsiPathImpl::GetAdapterIdentifier() {
    std::string adapter = cell_->Rec().Text("adapter");
    std::string uid;
    Store::Read([&](Store::Txn &txn) { uid = txn.Get(kAdapterKind, adapter).rec.Text("uid"); });
    return uid;
}

std::string ScsiPathImpl::GetTargetIdentifier() { return cell_->Rec().Text("targetUid"); }
bool ScsiPathImpl::IsUniqueIdentifier() { return UidUnique(GetDeviceIdentifier()); }
bool ScsiPathImpl::IsPersistableIdentifier() { return UidPersistable(GetDeviceIdentifier()); }
std::string ScsiPathImpl::GetDeviceIdentifier() { return cell_->Rec().Text("device"); }
// Looks up the device through the path's stored device id and returns its shared handle as a Lun.
HostCtl::Storage::Lun *ScsiPathImpl::GetDevice() { return DeviceFor(GetDeviceIdentifier())->handle->AsLun(); }
std::string ScsiPathImpl::GetAdapterName() { return cell_->Rec().Text("adapter"); }
std::string ScsiPathImpl::GetMultipathPluginIdentifier() { return GetDevice()->GetMultipathPluginName(); }
uint32 ScsiPathImpl::GetChannelNumber() { return uint32(cell_->Rec().Int("channel")); }
uint32 ScsiPathImpl::GetTargetNumber() { return uint32(cell_->Rec().Int("target")); }
uint32 ScsiPathImpl::GetLun() { return uint32(cell_->Rec().Int("lun")); }
int ScsiPathImpl::GetState() { return PathStateOf(cell_->Rec()); }
std::string ScsiPathImpl::GetStateString() { return PathStateName(GetState()); }

// Only off and active can be requested; SetPathOff then receives true for off and false for
// active.
void ScsiPathImpl::SetState(PathState state) {
    if (state != PATH_STATE_OFF && state != PATH_STATE_ACTIVE)
        throw HostCtlException("Path " + cell_->id + " cannot be set to state " + std::to_string(int(state)) +
                                   "; paths are turned off (" + std::to_string(int(PATH_STATE_OFF)) + ") and on (" +
                                   std::to_string(int(PATH_STATE_ACTIVE)) + ")",
                               VobMessage("storage.path.state", {cell_->id}));
    SetPathOff(cell_, state == PATH_STATE_OFF);
}

// Sized by the adapter's transport: 65536 bytes for usb, 1048576 for parallel, and 33554432 for
// any other transport, including an empty one.
uint64 ScsiPathImpl::GetMaxIOSize() {
    std::string adapter = GetAdapterName();
    // What the adapter's transport moves in one command.
    std::string transport;
    Store::Read([&](Store::Txn &txn) { transport = txn.Get(kAdapterKind, adapter).rec.Text("transport"); });
    if (transport == "usb") return 65536;
    if (transport == "parallel") return 1048576;
    return 33554432;
}

std::string ScsiPathImpl::GetDeviceUid() { return GetDeviceIdentifier(); }
// The uid is resolved to a path name first, then the cell's shared handle is returned.
ScsiPathImpl *ScsiPathImpl::GetPathByUid(std::string uid) { return PathFor(ResolvePath(uid))->handle; }

// Existence is checked in a read transaction first, so an unknown name raises the named path error
// before PathFor is reached.
ScsiPathImpl *ScsiPathImpl::GetPath(std::string name) {
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        if (!txn.Find(kPathKind, name, o))
            throw HostCtlException("No storage path " + Model::Quote(name) + " on this host",
                                   VobMessage("storage.path.unknown", {name}));
    });
    return PathFor(name)->handle;
}

void ScsiPathImpl::Refresh() { RefreshPath(cell_); }
void ScsiPathImpl::LoadConfig() { RefreshPath(cell_); }

void ScsiPathImpl::Print(Util::ObjectPrinter *printer) {
    Store::Record r = cell_->Rec();
    Util::ObjectPrinter fallback;
    Util::ObjectPrinter &p = Printer(printer, fallback);
    p.Begin("Path " + cell_->id);
    p.Field("Device", r.Text("device"));
    p.Field("Adapter", r.Text("adapter"));
    p.Field("Target", r.Text("targetUid"));
    p.Field("State", PathStateName(PathStateOf(r)));
    p.End();
}

std::string ScsiPathImpl::GetName() const { return cell_->id; }

std::vector<HostCtl::Lib::HostCtlObject *> ScsiPathImpl::GetChildren() {
    cell_->CheckLive();
    return {};
}

void ScsiPathImpl::SaveConfig() { cell_->CheckLive(); }

// Wraps the stream in a printer and reuses the printer overload, so both outputs match.
void ScsiPathImpl::Print(std::ostream &out) {
    Util::ObjectPrinter printer(out);
    Print(&printer);
}

}  // namespace Storage
}  // namespace QorCtl
