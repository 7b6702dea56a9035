// The library's resource groups and virtual machines over the resource area
// of the host's object store (res_model.h).
//
// Each group this process reaches has one snapshot cell and one library
// object, kept for the life of the process. Getters of the group's own
// settings read the cell; the tree (members, paths) and the statistics are
// read from the live state at each call. A setter changes the live state in
// one transaction, then the cell; once a group is found removed its cell is
// marked gone and every method throws "... no longer exists".
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "../host/model.h"
#include "lib/exception.h"
#include "res_model.h"
#include "res_records.h"
#include "res_stats.h"
#include "resource/group.h"
#include "resource/print.h"
#include "storage/lun.h"
#include "util/object_printer.h"

namespace HostCtl {
namespace Resource {

// The group name and path size limits are defined here only; nothing in this file checks names or
// paths against them.
const int ResourceGroup::MAX_RGNAME_SZ = 64;
const int ResourceGroup::MAX_RGPATH_SZ = 512;
// The latency levels map to the strings below through kLatencyNames. UNDEF (-1) can be read back
// and printed, but both setters refuse it: SetLatencySensitivity accepts only LOW through AUTO,
// and SetLatencySensitivityString skips the UNDEF entry.
const int64 ResourceGroup::LATENCY_SENSITIVE_UNDEF = -1;
const int64 ResourceGroup::LATENCY_SENSITIVE_LOW = 0;
const int64 ResourceGroup::LATENCY_SENSITIVE_NORMAL = 1;
const int64 ResourceGroup::LATENCY_SENSITIVE_MEDIUM = 2;
const int64 ResourceGroup::LATENCY_SENSITIVE_HIGH = 3;
const int64 ResourceGroup::LATENCY_SENSITIVE_AUTO = 4;
const std::string ResourceGroup::LATENCY_SENSITIVE_UNDEF_STR = "undefined";
const std::string ResourceGroup::LATENCY_SENSITIVE_LOW_STR = "low";
const std::string ResourceGroup::LATENCY_SENSITIVE_NORMAL_STR = "normal";
const std::string ResourceGroup::LATENCY_SENSITIVE_MEDIUM_STR = "medium";
const std::string ResourceGroup::LATENCY_SENSITIVE_HIGH_STR = "high";
const std::string ResourceGroup::LATENCY_SENSITIVE_AUTO_STR = "auto";

CpuLoadUnit::CpuLoadUnit(Unit u) : unit(u) {}
// Starts with no nodes; GetNumaStats fills it through NumaStatsAccess::Fill.
NumaStats::NumaStats() : nodes_(0), localMemory_(), remoteMemory_() {}
NumaStats::~NumaStats() {}

// Splits on '/', drops empty and "." parts, puts "host" in front unless it is already the first
// part, then resolves ".." against the parts kept so far. Example: "/a/./b/../c" gives raw [a, b,
// .., c], becomes [host, a, b, .., c] and ends as "host/a/c". An empty path gives "host".
std::string ResourceGroup::NormalizePath(std::string path) {
    std::vector<std::string> raw, parts;
    size_t pos = 0;
    // Uses <= so that a trailing part with no slash after it is still read. The loop leaves by the
    // break once no slash remains.
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        // With no further slash the substring runs to the end of the path.
        std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (!part.empty() && part != ".") raw.push_back(part);
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    // A path that does not start at "host" is taken as starting at the root. For example, "a/b"
    // becomes "host/a/b" here.
    if (raw.empty() || raw[0] != "host") raw.insert(raw.begin(), "host");
    for (std::string const &part : raw) {
        if (part != "..") {
            parts.push_back(part);
        } else if (parts.size() <= 1) {
            return std::string();  // above the root
        } else {
            parts.pop_back();
        }
    }
    std::string out;
    // Joins the parts with single slashes, giving no leading or trailing '/'.
    for (std::string const &p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// Normalizes first, so the parts always start with "host". Example: "a/../b" gives ["host", "b"].
// A path that climbs above the root gives an empty vector.
void ResourceGroup::GetPathVector(std::string path, std::vector<std::string> &parts) {
    parts.clear();
    std::string norm = NormalizePath(path);
    size_t pos = 0;
    // The emptiness test keeps an invalid path from yielding one empty part.
    while (!norm.empty() && pos <= norm.size()) {
        size_t slash = norm.find('/', pos);
        parts.push_back(norm.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos));
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
}

namespace {
// Share values from RESOURCE_SHARES_HIGH upward are treated as named levels. Anything smaller is a
// plain share count and is used as it is.
bool IsLevel(uint32 shares) { return shares >= uint32(ResourceAllocation::RESOURCE_SHARES_HIGH); }
uint32 LevelValue(uint32 shares, uint32 low, uint32 normal, uint32 high) {
    if (shares == uint32(ResourceAllocation::RESOURCE_SHARES_LOW)) return low;
    if (shares == uint32(ResourceAllocation::RESOURCE_SHARES_NORMAL)) return normal;
    if (shares == uint32(ResourceAllocation::RESOURCE_SHARES_HIGH)) return high;
    // Any other level value gives 0 shares.
    return 0;  // none
}
}  // namespace

// CPU: a level is 500, 1000 or 2000 shares per virtual processor (one for a
// group that is not a machine); a number is itself.
uint32 ResourceGroup::GetCpuNumericShareValue() {
    // GetCpuAllocation returns a new object that the caller owns, so the unique_ptr frees it.
    std::unique_ptr<CpuResourceAllocation> a(GetCpuAllocation());
    uint32 shares = a->GetShares();
    if (!IsLevel(shares)) return shares;
    uint64 units = 1;
    // For a virtual machine a level scales with its virtual processors; any other group counts as
    // one. Example: a 4-processor machine at high gives 2000 * 4 = 8000, and a plain group at
    // normal gives 1000.
    if (VirtualMachine *vm = dynamic_cast<VirtualMachine *>(this)) units = vm->GetNumVcpus();
    return uint32(LevelValue(shares, 500, 1000, 2000) * units);
}

// Memory: a level is 5, 10 or 20 shares per MB of the machine's memory (of
// the group's reservation for other groups, at least 1 MB); a number is
// itself.
uint64 ResourceGroup::GetMemNumericShareValue() {
    std::unique_ptr<MemoryResourceAllocation> a(GetMemoryAllocation());
    uint32 shares = a->GetShares();
    if (!IsLevel(shares)) return shares;
    // GetMemoryAllocation reports in MB, so this is the reservation in MB, raised to at least 1.
    // Example: a group with no reservation at low gives 5 * 1 = 5.
    uint64 mb = std::max<uint64>(1, a->GetMinimum());
    if (VirtualMachine *vm = dynamic_cast<VirtualMachine *>(this))
        mb = std::max<uint64>(1, vm->GetMemoryClientStats().memSize / 1024);
    return uint64(LevelValue(shares, 5, 10, 20)) * mb;
}

}  // namespace Resource
}  // namespace HostCtl

namespace QorCtl {
namespace Resource {

using namespace HostCtl::Resource;
using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;
using ResModel::Group;
namespace RM = ResModel;

// Holds the state for one group id, shared with the library object made for that id. It keeps the
// last snapshot read from the store, the gone flag, and one slot for each record that a getter
// returns by reference.
struct GroupCell {
    uint64_t id = 0;
    // Guards the group and the record slots. It is mutable so that the const Get can lock it.
    mutable std::mutex mutex;
    Group group;
    // Once set, every Get throws. Assign clears it again.
    std::atomic<bool> gone{false};
    // Records handed out by reference: overwritten by the next call.
    MemoryStats memoryStats;
    CpuStats cpuStats;
    CpuTimes cpuTimes;
    VcpuStats vcpuStats;
    NumaStats numaStats;
    MemoryClientStats clientStats, worldStats;
    VMSwapInfo swapInfo;
    VMOverheadStats overheadStats;
    AffinityInfo affinityInfo;
    FaultToleranceStats ftStats;
    VscsiStats vscsiStats;
    VscsiInfo vscsiInfo;

    // Returns a copy of the snapshot. Callers also use it as a cheap check that the group is still
    // alive before they touch the store.
    Group Get() const {
        std::lock_guard<std::mutex> lock(mutex);
        if (gone.load()) RM::Refuse("Resource group " + RM::IdText(id) + " no longer exists", RM::IdText(id));
        return group;
    }
    // Clearing gone here means a group found again by ObjectFor or a refresh gets its cell back
    // into use.
    void Assign(Group const &g) {
        std::lock_guard<std::mutex> lock(mutex);
        group = g;
        gone.store(false);
    }
};

namespace {

// The concrete object for a group that is not a virtual machine. Registry::objects owns it.
struct GroupObject : ResourceGroupImpl {
    explicit GroupObject(GroupCell *cell) : ResourceGroupImpl(cell) {}
};
struct LeafObject : ResourceLeafImpl {
    // ResourceGroupImpl is not a direct base here, so naming it means it is a virtual base. As the
    // most derived class, LeafObject constructs that base itself.
    explicit LeafObject(GroupCell *cell) : ResourceGroupImpl(cell), ResourceLeafImpl(cell) {}
};

// Never destroyed: scripts may hold these objects until the process ends.
struct Registry {
    // Protects both maps. ObjectFor takes it before a cell's own mutex, so the lock order is
    // registry, then cell.
    std::mutex mutex;
    // Holds one cell per group id ever reached. Cells are never erased, so pointers held by
    // objects stay valid.
    std::map<uint64_t, GroupCell *> cells;
    // Holds one object per id. Its kind, group or machine, is fixed when the object is first made.
    std::map<uint64_t, ResourceGroupImpl *> objects;
};

Registry &TheRegistry() {
    // Allocated on the heap and never deleted, so the objects outlive the destruction of statics
    // at exit.
    static Registry *registry = new Registry;
    return *registry;
}

// Throws the same "no longer exists" refusal as GroupCell::Get, for paths that find the group
// missing in the store.
[[noreturn]] void Gone(uint64_t id) {
    RM::Refuse("Resource group " + RM::IdText(id) + " no longer exists", RM::IdText(id));
}

}  // namespace

// The library's object for a group read from the store.
ResourceGroupImpl *ObjectFor(Group const &g) {
    // Every lookup of a group from the store comes through here, so whoever reads a group also
    // refreshes its snapshot.
    Registry &r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The reference inserts a null entry for a new id. The test below then fills it.
    GroupCell *&cell = r.cells[g.id];
    if (!cell) {
        cell = new GroupCell;
        cell->id = g.id;
    }
    // Assigns even an existing cell, so the snapshot takes the values just read and a gone flag is
    // cleared.
    cell->Assign(g);
    ResourceGroupImpl *&object = r.objects[g.id];
    // The kind is chosen from IsVm on first sight only. RefreshAllSnapshots marks a cell gone if
    // that kind later changes.
    if (!object) object = g.IsVm() ? static_cast<ResourceGroupImpl *>(new LeafObject(cell)) : new GroupObject(cell);
    return object;
}

// The cast gives null when the object for this id was made as a plain group.
VirtualMachine *VmFor(Group const &g) { return dynamic_cast<ResourceLeafImpl *>(ObjectFor(g)); }

// Re-reads every known group in one read transaction, updating live cells and marking gone those
// that have disappeared.
void RefreshAllSnapshots() {
    Registry &r = TheRegistry();
    std::vector<GroupCell *> cells;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // Copies the cell pointers so that the store is read without holding the registry lock.
        for (auto const &kv : r.cells) cells.push_back(kv.second);
    }
    std::map<uint64_t, Group> now;
    Store::Read([&](Store::Txn &txn) {
        for (Group const &g : RM::AllGroups(txn)) now[g.id] = g;
    });
    for (GroupCell *c : cells) {
        auto it = now.find(c->id);
        // A group whose machine flag changed no longer fits its fixed object kind, so it is
        // treated as removed.
        if (it == now.end() || it->second.IsVm() != c->group.IsVm())
            c->gone.store(true);
        else
            c->Assign(it->second);
    }
}

// The virtual machines at or below g.
std::vector<Group> VmsBelow(Store::Txn &txn, Group const &g) {
    // Searches depth first in the order of ChildrenOf. A machine is its own only result, and its
    // children are never visited.
    std::vector<Group> out;
    if (g.IsVm()) {
        out.push_back(g);
        return out;
    }
    for (Group const &c : RM::ChildrenOf(txn, g.id)) {
        std::vector<Group> below = VmsBelow(txn, c);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

namespace {

// Reads with the group: throws "no longer exists" (and marks the cell) when
// it was removed.
template <class F>
void ReadWith(GroupCell *cell, F f) {
    // Refuses at once, without reading the store, when the cell is already known to be gone.
    cell->Get();
    bool found = true;
    Store::Read([&](Store::Txn &txn) {
        Group g;
        // f sees the group as it is in this transaction, not the snapshot.
        found = RM::FindGroup(txn, cell->id, g);
        if (found) f(txn, g);
    });
    // The cell is marked and the refusal thrown only after the read transaction has returned.
    if (!found) {
        cell->gone.store(true);
        Gone(cell->id);
    }
}

// A record handed out by reference: made from the group's committed state
// by make(txn, group), kept in the cell's slot until the next call.
template <class T, class F>
T &Refill(GroupCell *cell, T GroupCell::*slot, F make) {
    // make runs without the cell lock. Only the copy into the slot is locked.
    ReadWith(cell, [&](Store::Txn &txn, Group const &g) {
        T value = make(txn, g);
        std::lock_guard<std::mutex> lock(cell->mutex);
        cell->*slot = value;
    });
    // The reference points into the cell, so the next call of the same getter overwrites what an
    // earlier caller holds.
    return cell->*slot;
}

// Changes the group in one write transaction: change(txn, group) edits it
// (or refuses by throwing); it is then checked and written.
template <class F>
void Change(GroupCell *cell, RM::Event event, F change) {
    // Refuses a known-removed group before opening a write transaction.
    cell->Get();
    Group g;
    bool found = true;
    try {
        Store::Write([&](Store::Txn &txn) {
            found = RM::FindGroup(txn, cell->id, g);
            // Throwing here leaves the lambda before change, Update or the event run.
            if (!found) Gone(cell->id);
            change(txn, g);
            // The whole group record is written back, and any of change's edits go with it. Per
            // res_model.h, the kind's rules apply at this write.
            txn.Update(g.ToObject());
            // One event is added for each change that reaches this point.
            RM::AddEvent(txn, event);
        });
    } catch (...) {
        // found is false only when the group vanished. A refusal from change, or from the write,
        // leaves the cell usable.
        if (!found) cell->gone.store(true);
        throw;
    }
    // The snapshot takes the new values only after Store::Write has returned without throwing.
    cell->Assign(g);
}

// path and what only shape the message. what is the verb, such as "renamed".
void RefusePredefined(Group const &g, std::string const &path, char const *what) {
    if (g.flags & ResourceGroup::RES_GROUP_PREDEFINED)
        RM::Refuse("Resource group " + path + " is predefined by the host and cannot be " + what, path);
}

// An amount in the host's unit (MHz, MB) from one in units, for group at
// path; percent is of the host's capacity.
int64_t ToHost(uint32 value, ResourceAllocation::ResourceUnits units, bool cpu, char const *what) {
    // kUnlimited passes through unchanged in any unit.
    if (value == uint32(RM::kUnlimited)) return RM::kUnlimited;
    uint64 v = value;
    switch (units) {
        case ResourceAllocation::RESOURCE_UNITS_PERCENT:
            // A percentage above 100 is refused. The value is widened to 64 bits, so the product
            // cannot overflow.
            if (v > 100) RM::Refuse(std::string(what) + " of " + std::to_string(v) + " percent is above 100", what);
            // Example: 50 percent CPU gives 50 * 19200 / 100 = 9600 MHz, and 25 percent memory
            // gives 16384 MB.
            return int64_t(v * (cpu ? RM::kHostCpuMhz : RM::kHostMemoryMb) / 100);
        case ResourceAllocation::RESOURCE_UNITS_MHZ:
        case ResourceAllocation::RESOURCE_UNITS_MB:
            return int64_t(v);
        case ResourceAllocation::RESOURCE_UNITS_KB:
            // Conversions to MB round up. For example, 1500 KB becomes 2 MB.
            return int64_t((v + 1023) / 1024);
        case ResourceAllocation::RESOURCE_UNITS_PAGES:
            // Example: 300 pages are 1200 KB, which rounds up to 2 MB.
            return int64_t((v * RM::kPageKb + 1023) / 1024);
        case ResourceAllocation::RESOURCE_UNITS_BYTES:
            // Example: 1048577 bytes round up to 2 MB.
            return int64_t((v + 1048575) / 1048576);
        default:
            // Any unit not listed above is refused.
            RM::Refuse(std::string(what) + " cannot be given in " + ResourceAllocation::ResourceUnitStr[units] +
                           "; use " + (cpu ? "MHz or percent" : "MB, KB, pages, bytes or percent"),
                       what);
    }
}

// The other way; refused when it does not fit in 32 bits.
uint32 FromHost(int64_t value, ResourceAllocation::ResourceUnits units, bool cpu) {
    // Unlimited maps back to the 32-bit unlimited value in any unit.
    if (value == RM::kUnlimited) return uint32(RM::kUnlimited);
    uint64 v = uint64(value), out = v;
    switch (units) {
        case ResourceAllocation::RESOURCE_UNITS_PERCENT:
            // Percentages truncate. Example: 1000 MHz is 1000 * 100 / 19200 = 5 percent.
            out = v * 100 / (cpu ? RM::kHostCpuMhz : RM::kHostMemoryMb);
            break;
        case ResourceAllocation::RESOURCE_UNITS_KB:
            out = v * 1024;
            break;
        case ResourceAllocation::RESOURCE_UNITS_PAGES:
            // Example: 1 MB is 1024 / 4 = 256 pages.
            out = v * 1024 / RM::kPageKb;
            break;
        case ResourceAllocation::RESOURCE_UNITS_BYTES:
            // Example: 4096 MB is 4294967296 bytes, which the check below refuses.
            out = v * 1048576;
            break;
        default:
            // MHz, MB and any other unit keep the host amount as it is.
            break;
    }
    // A result equal to kUnlimited is refused too, since that value would read back as unlimited.
    if (out >= uint64(RM::kUnlimited))
        RM::Refuse(std::to_string(v) + (cpu ? " MHz" : " MB") + " does not fit in 32 bits as " +
                       ResourceAllocation::ResourceUnitStr[units] + "; ask in a larger unit",
                   "units");
    return uint32(out);
}

// Applies what alloc sets to the four values (in the host's unit).
void Apply(ResourceAllocation const &alloc, bool cpu, int64_t &min, int64_t &max, int64_t &shares, int64_t &minLimit) {
    // CheckIfValid is asked only to word the refusal. When it reports RA_OK but IsValid still
    // fails, the message blames the units.
    if (!alloc.IsValid())
        RM::Refuse(std::string(cpu ? "CPU" : "Memory") +
                       " allocation refused: " + ResourceAllocation::GetCheckResultString(alloc.CheckIfValid()) +
                       (alloc.CheckIfValid() == ResourceAllocation::RA_OK ? " but its units do not suit it" : ""),
                   "allocation");
    // An allocation without units is read as MHz for CPU and MB for memory.
    ResourceAllocation::ResourceUnits units =
        alloc.HasUnits() ? alloc.GetUnits()
                         : (cpu ? ResourceAllocation::RESOURCE_UNITS_MHZ : ResourceAllocation::RESOURCE_UNITS_MB);
    // A group that is not expandable stays so when only its reservation
    // changes: its minimum limit follows.
    bool fixedReservation = minLimit == min;
    if (alloc.HasMinimum()) min = ToHost(alloc.GetMinimum(), units, cpu, "A reservation");
    if (fixedReservation && !alloc.HasMinLimit()) minLimit = min;
    if (alloc.HasMaximum()) max = ToHost(alloc.GetMaximum(), units, cpu, "A limit");
    // An explicit minimum limit comes last, so it overrides the one that followed the reservation
    // above.
    if (alloc.HasMinLimit()) minLimit = ToHost(alloc.GetMinLimit(), units, cpu, "A minimum limit");
    // Shares are stored as given, either as a level value or as a count.
    if (alloc.HasShares()) shares = alloc.GetShares();
}

template <class A>
A *Allocation(Group const &g, bool cpu, ResourceAllocation::ResourceUnits units) {
    // The caller owns the result. Every caller in this file holds it in a unique_ptr.
    A *a = new A;
    try {
        a->SetUnits(units);
        // FromHost can refuse when an amount does not fit the asked unit. The catch then frees the
        // half-filled object.
        a->SetMinimum(FromHost(cpu ? g.cpuMin : g.memMin, units, cpu));
        a->SetMaximum(FromHost(cpu ? g.cpuMax : g.memMax, units, cpu));
        a->SetMinLimit(FromHost(cpu ? g.cpuMinLimit : g.memMinLimit, units, cpu));
        a->SetShares(uint32(cpu ? g.cpuShares : g.memShares));
    } catch (...) {
        delete a;
        throw;
    }
    return a;
}

// Reads the comma-separated processor list stored in a machine's affinity. Empty text gives an
// empty list, which means no affinity. strtoul turns text with no digits into 0.
std::vector<uint32> ParseCpus(std::string const &text) {
    std::vector<uint32> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t comma = text.find(',', pos);
        // When no comma remains, comma - pos is huge and substr takes the rest of the text.
        out.push_back(uint32(std::strtoul(text.substr(pos, comma - pos).c_str(), nullptr, 10)));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return out;
}

// Disk settings of a machine: "name=shares:limit" per disk, one a line.
std::map<std::string, std::pair<uint32, int64>> ParseDisks(std::string const &text) {
    std::map<std::string, std::pair<uint32, int64>> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl - pos);
        // Splits at the last '=' and the last ':'. A line without both, or with the ':' before the
        // '=', is skipped without error.
        size_t eq = line.rfind('='), colon = line.rfind(':');
        if (eq != std::string::npos && colon != std::string::npos && colon > eq)
            out[line.substr(0, eq)] = {uint32(std::strtoul(line.substr(eq + 1, colon - eq - 1).c_str(), nullptr, 10)),
                                       int64(std::strtoll(line.substr(colon + 1).c_str(), nullptr, 10))};
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return out;
}

// The inverse of ParseDisks. The map puts lines in name order, so the stored text is the same for
// the same settings.
std::string EncodeDisks(std::map<std::string, std::pair<uint32, int64>> const &disks) {
    std::string out;
    for (auto const &kv : disks)
        out += (out.empty() ? "" : "\n") + kv.first + "=" + std::to_string(kv.second.first) + ":" +
               std::to_string(kv.second.second);
    return out;
}

std::string DiskName(HostCtl::Storage::DiskLun &disk) {
    // A disk that is not a HostCtlObject has no name to key the settings by, so it is refused.
    HostCtl::Lib::HostCtlObject *o = dynamic_cast<HostCtl::Lib::HostCtlObject *>(&disk);
    if (!o) RM::Refuse("The disk given is not a device of this host", "disk");
    return o->GetName();
}

}  // namespace

// ---- ResourceGroupImpl ----

ResourceGroupImpl::ResourceGroupImpl(GroupCell *cell) : cell_(cell) {}

// Reads the group fresh, and ObjectFor refreshes or revives its cell. An unknown id is refused.
ResourceGroupImpl *ResourceGroupImpl::GetResourceGroup(uint64 id) {
    Group g;
    bool found = false;
    Store::Read([&](Store::Txn &txn) { found = RM::FindGroup(txn, id, g); });
    if (!found) RM::Refuse("No resource group with id " + std::to_string(id) + " on this host", std::to_string(id));
    return ObjectFor(g);
}

// Reads the id without Get, so it answers even after the group is gone.
uint64 ResourceGroupImpl::GetGroupId() { return cell_->id; }

// Built from the live tree at each call, so renames and moves of ancestors show at once.
std::string ResourceGroupImpl::GetPathName() {
    std::string path;
    ReadWith(cell_, [&](Store::Txn &txn, Group const &g) { path = RM::PathOf(txn, g); });
    return path;
}

std::string ResourceGroupImpl::GetGroupName() { return cell_->Get().name; }

// The name rules are checked before any transaction. The predefined check needs the store and so
// runs inside it.
void ResourceGroupImpl::SetGroupName(std::string name) {
    std::string why = RM::CheckName(name);
    if (!why.empty()) RM::Refuse(why, name);
    Change(cell_, RM::kRenamed, [&](Store::Txn &txn, Group &g) {
        RefusePredefined(g, RM::PathOf(txn, g), "renamed");
        g.name = name;
    });
}

// Only machines have a world. For a plain group this is the default 0.
uint64 ResourceGroupImpl::GetLeaderId() { return cell_->Get().world; }

uint64 ResourceGroupImpl::GetParentId() { return cell_->Get().parent; }

// Moves the group, with everything below it, under parentId in one write transaction.
void ResourceGroupImpl::SetParentId(uint64 parentId) {
    cell_->Get();
    bool found = true;
    try {
        Store::Write([&](Store::Txn &txn) {
            Group g;
            found = RM::FindGroup(txn, cell_->id, g);
            if (!found) Gone(cell_->id);
            std::string path = RM::PathOf(txn, g);
            RefusePredefined(g, path, "moved");
            Group parent;
            if (!RM::FindGroup(txn, parentId, parent))
                RM::Refuse("No resource group with id " + std::to_string(parentId) + " to move " + path + " below",
                           path);
            std::string target = RM::PathOf(txn, parent);
            if (parent.IsVm()) RM::Refuse("Virtual machine " + target + " cannot hold resource group " + path, path);
            // The check compares against path + "/", so host/ab is not taken as below host/a.
            // Example: moving host/a below host/a/b is refused.
            if (target == path || target.compare(0, path.size() + 1, path + "/") == 0)
                RM::Refuse("Resource group " + path + " cannot move below itself (" + target + ")", path);
            // Leaving the lambda commits nothing and adds no event when the parent is unchanged.
            // The snapshot is still refreshed below.
            if (g.parent == parentId) return;
            // Take the group and everything below it out and put them back
            // in order, so that a parent always comes before its members
            // (also in the configuration file).
            std::vector<Group> subtree;
            // Collects parent first, then members, so the order of subtree is top-down.
            std::function<void(Group const &)> collect = [&](Group const &at) {
                subtree.push_back(at);
                for (Group const &c : RM::ChildrenOf(txn, at.id)) collect(c);
            };
            collect(g);
            // Removes bottom-up, so no member is left without its parent while the subtree is
            // taken out.
            for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) txn.Remove(RM::kGroup, RM::IdText(it->id));
            // Only the top group's parent changes. Its members keep their parent ids.
            subtree[0].parent = parentId;
            for (Group const &m : subtree) txn.Insert(m.ToObject());
            RM::AddEvent(txn, RM::kMoved);
        });
    } catch (...) {
        if (!found) cell_->gone.store(true);
        throw;
    }
    // Refreshes this cell only. Members' cells keep their snapshots, whose parent fields did not
    // change.
    Refresh();
}

uint32 ResourceGroupImpl::GetGroupFlags() { return cell_->Get().flags; }

namespace {

// Deletes g and the empty groups below it.
void DeleteTree(Store::Txn &txn, Group const &g) {
    // Runs inside the caller's write transaction and throws to refuse.
    std::string path = RM::PathOf(txn, g);
    RefusePredefined(g, path, "deleted");
    // If g is itself a machine, it is its own result, so a machine is always refused here. Kill
    // removes a machine.
    std::vector<Group> vms = VmsBelow(txn, g);
    if (!vms.empty()) {
        std::string names;
        // Lists every machine in the way, by display name, so the refusal tells what to stop or
        // move.
        for (Group const &vm : vms) names += (names.empty() ? "" : ", ") + vm.displayName;
        RM::Refuse("Resource group " + path + " has running virtual machines (" + names +
                       "); stop them or move them to another group first",
                   path);
    }
    std::vector<uint64_t> order;
    // Collects members before their parent, so every group is removed before its parent.
    std::function<void(Group const &)> collect = [&](Group const &at) {
        for (Group const &c : RM::ChildrenOf(txn, at.id)) collect(c);
        order.push_back(at.id);
    };
    collect(g);
    for (uint64_t id : order) txn.Remove(RM::kGroup, RM::IdText(id));
    RM::AddEvent(txn, RM::kDeleted);
}

}  // namespace

// Deletes this group and its empty subtree in one write transaction.
void ResourceGroupImpl::DeleteGroup() {
    cell_->Get();
    bool found = true;
    try {
        Store::Write([&](Store::Txn &txn) {
            Group g;
            found = RM::FindGroup(txn, cell_->id, g);
            if (!found) Gone(cell_->id);
            DeleteTree(txn, g);
        });
    } catch (...) {
        if (!found) cell_->gone.store(true);
        throw;
    }
    // Refreshes all snapshots, so the cells of every removed member are marked gone as well, not
    // just this one.
    RefreshAllSnapshots();
}

void ResourceGroupImpl::DeleteGroup(std::string name) {
    // Only checks that this group still exists, marking the cell gone if not.
    ReadWith(cell_, [](Store::Txn &, Group const &) {});
    // The name resolves as in FindGroupPath: relative to this group unless it is absolute.
    ResourceGroupImpl *child = FindGroupPath(name);
    // "." or this group's own absolute path resolve to the group itself and are refused.
    if (child->GetGroupId() == cell_->id)
        RM::Refuse(
            "DeleteGroup with a name deletes a group below this one; " + Model::Quote(name) + " names the group itself",
            name);
    child->DeleteGroup();
}

// Reported in MB. The caller owns the result.
MemoryResourceAllocation *ResourceGroupImpl::GetMemoryAllocation() {
    return Allocation<MemoryResourceAllocation>(cell_->Get(), false, ResourceAllocation::RESOURCE_UNITS_MB);
}

MemoryResourceAllocation *ResourceGroupImpl::GetMemoryAllocation(ResourceAllocation::ResourceUnits units) {
    // MHz, BSHARES and out-of-range values are refused before any conversion.
    if (units == ResourceAllocation::RESOURCE_UNITS_MHZ || units < 0 ||
        units >= ResourceAllocation::RESOURCE_UNITS_INVALID || units == ResourceAllocation::RESOURCE_UNITS_BSHARES)
        RM::Refuse("A memory allocation cannot be given in units " + std::to_string(int(units)) +
                       "; use MB, KB, pages, bytes or percent",
                   "units");
    return Allocation<MemoryResourceAllocation>(cell_->Get(), false, units);
}

void ResourceGroupImpl::SetMemoryAllocation(MemoryResourceAllocation &alloc) {
    Change(cell_, RM::kChanged,
           [&](Store::Txn &, Group &g) { Apply(alloc, false, g.memMin, g.memMax, g.memShares, g.memMinLimit); });
}

CpuResourceAllocation *ResourceGroupImpl::GetCpuAllocation() {
    return Allocation<CpuResourceAllocation>(cell_->Get(), true, ResourceAllocation::RESOURCE_UNITS_MHZ);
}

void ResourceGroupImpl::SetCpuAllocation(CpuResourceAllocation &alloc) {
    Change(cell_, RM::kChanged,
           [&](Store::Txn &, Group &g) { Apply(alloc, true, g.cpuMin, g.cpuMax, g.cpuShares, g.cpuMinLimit); });
}

CpuResourceAllocation *ResourceGroupImpl::GetCpuAllocation(ResourceAllocation::ResourceUnits units) {
    // CPU can be reported only in MHz or percent.
    if (units != ResourceAllocation::RESOURCE_UNITS_MHZ && units != ResourceAllocation::RESOURCE_UNITS_PERCENT)
        RM::Refuse("A CPU allocation cannot be given in units " + std::to_string(int(units)) + "; use MHz or percent",
                   "units");
    return Allocation<CpuResourceAllocation>(cell_->Get(), true, units);
}

// Both allocations are applied in one change. If the memory allocation is refused, nothing is
// written and the CPU change is lost with it.
void ResourceGroupImpl::SetCpuMemoryAllocation(CpuResourceAllocation &cpu, MemoryResourceAllocation &memory) {
    Change(cell_, RM::kChanged, [&](Store::Txn &, Group &g) {
        Apply(cpu, true, g.cpuMin, g.cpuMax, g.cpuShares, g.cpuMinLimit);
        Apply(memory, false, g.memMin, g.memMax, g.memShares, g.memMinLimit);
    });
}

MemoryStats &ResourceGroupImpl::GetMemoryStats() {
    return Refill(cell_, &GroupCell::memoryStats, [&](Store::Txn &txn, Group const &g) {
        // Statistics cover the machines at or below the group. The record is kept in the cell's
        // slot.
        return ResStats::GroupMemoryStats(VmsBelow(txn, g), g, RM::BootTime(txn), RM::Now());
    });
}

CpuStats &ResourceGroupImpl::GetCpuStats() {
    return Refill(cell_, &GroupCell::cpuStats, [&](Store::Txn &txn, Group const &g) {
        return ResStats::GroupCpuStats(VmsBelow(txn, g), g, RM::BootTime(txn), RM::Now());
    });
}

namespace {
void CheckUnit(CpuLoadUnit const &unit) {
    // Only the three values from MSEC to MHZ are accepted.
    if (unit.unit < CpuLoadUnit::MSEC || unit.unit > CpuLoadUnit::MHZ)
        RM::Refuse("Load unit " + std::to_string(int(unit.unit)) + " is not one of MSEC (0), PCT (1), MHZ (2)", "unit");
}
}  // namespace

// Writes into the caller's record, not into a cell slot. The three windows are computed over the
// same machines at one instant.
void ResourceGroupImpl::GetCpuLoadHistory(CpuLoadUnit unit, CpuLoadHistory &history) {
    CheckUnit(unit);
    ReadWith(cell_, [&](Store::Txn &txn, Group const &g) {
        std::vector<Group> vms = VmsBelow(txn, g);
        double now = RM::Now();
        history.loadHistory_1min = ResStats::LoadOver(vms, 1, unit.unit, now);
        history.loadHistory_5min = ResStats::LoadOver(vms, 5, unit.unit, now);
        history.loadHistory_15min = ResStats::LoadOver(vms, 15, unit.unit, now);
        // The sample count and 6-second period are fixed values, not read from the store.
        history.sampleCount = CpuLoad::NumQuantiles;
        history.samplePeriod = 6;
    });
}

void ResourceGroupImpl::GetCpuLoad(CpuLoadInterval interval, CpuLoadUnit unit, CpuLoad &load) {
    CheckUnit(unit);
    // The interval's numeric value is passed where GetCpuLoadHistory passes 1, 5 or 15.
    if (interval != CPULOADINTERVAL_MIN1 && interval != CPULOADINTERVAL_MIN5 && interval != CPULOADINTERVAL_MIN15)
        RM::Refuse("Load interval " + std::to_string(int(interval)) + " is not 1, 5 or 15 minutes", "interval");
    ReadWith(cell_, [&](Store::Txn &txn, Group const &g) {
        load = ResStats::LoadOver(VmsBelow(txn, g), unsigned(interval), unit.unit, RM::Now());
    });
}

namespace {
// The machine below g running virtual processor vcpuId (world + 1 + index).
Group VmOfVcpu(Store::Txn &txn, Group const &g, uint32 vcpuId, std::string const &path) {
    // A machine's virtual processors are numbered world + 1 to world + vcpus. Example: world 100
    // with 2 processors has ids 101 and 102, and id 100 matches none of them.
    for (Group const &vm : VmsBelow(txn, g))
        if (vcpuId > vm.world && vcpuId <= vm.world + vm.vcpus) return vm;
    RM::Refuse("Virtual processor " + std::to_string(vcpuId) + " does not run in resource group " + path,
               std::to_string(vcpuId));
}
}  // namespace

// Kept in the cell's cpuTimes slot. ResourceLeafImpl forwards to this method.
CpuTimes &ResourceGroupImpl::GetCpuTimes(uint32 vcpuId) {
    return Refill(cell_, &GroupCell::cpuTimes, [&](Store::Txn &txn, Group const &g) {
        Group vm = VmOfVcpu(txn, g, vcpuId, RM::PathOf(txn, g));
        return ResStats::VcpuTimes(vm, RM::BootTime(txn), RM::Now());
    });
}

VcpuStats &ResourceGroupImpl::GetVcpuStats(uint32 vcpuId) {
    ReadWith(cell_, [&](Store::Txn &txn, Group const &g) {
        Group vm = VmOfVcpu(txn, g, vcpuId, RM::PathOf(txn, g));
        CpuTimes t = ResStats::VcpuTimes(vm, RM::BootTime(txn), RM::Now());
        std::lock_guard<std::mutex> lock(cell_->mutex);
        // Both latencies are derived from the processor's ready time. Example: readyTime 4000
        // gives a swap latency of 80 and a compress latency of 50.
        cell_->vcpuStats.swapLatency = t.readyTime / 50;
        cell_->vcpuStats.compressLatency = t.readyTime / 80;
    });
    return cell_->vcpuStats;
}

NumaStats &ResourceGroupImpl::GetNumaStats() {
    ReadWith(cell_, [&](Store::Txn &txn, Group const &g) {
        // Two nodes; a machine's memory lives on the node of its world.
        uint64 local[2] = {0, 0}, remote[2] = {0, 0};
        for (Group const &vm : VmsBelow(txn, g)) {
            uint64 kb = ResStats::ClientStats(vm, RM::BootTime(txn), RM::Now()).mapped;
            // Subtracting kb / 20 keeps local plus remote equal to kb. Example: 1000 KB gives 950
            // local and 50 remote.
            local[vm.world % 2] += kb - kb / 20;
            remote[vm.world % 2] += kb / 20;
        }
        std::lock_guard<std::mutex> lock(cell_->mutex);
        NumaStatsAccess::Fill(cell_->numaStats, 2, local, remote);
    });
    return cell_->numaStats;
}

void ResourceGroupImpl::GetPowerStats(PowerStats &stats) {
    ReadWith(cell_, [&](Store::Txn &txn, Group const &g) {
        double boot = RM::BootTime(txn), now = RM::Now(), watts = 0, joules = 0;
        // 12 W per fully used processor.
        for (Group const &vm : VmsBelow(txn, g)) {
            // Example: a machine at load 0.5 with 4 virtual processors adds 0.5 * 4 * 12 = 24 W.
            watts += ResStats::Load(vm, now) * vm.vcpus * 12;
            joules += ResStats::Used(vm, ResStats::Started(vm, boot), now) * vm.vcpus * 12;
        }
        // Power is rounded to the nearest whole value. Energy below is truncated.
        stats.power = uint64(watts + 0.5);
        stats.energy = uint64(joules);
    });
}

std::vector<VirtualMachine *> ResourceGroupImpl::GetVirtualMachines() {
    std::vector<Group> vms;
    // Objects are looked up only after the read transaction has ended. ObjectFor also refreshes
    // each machine's snapshot.
    ReadWith(cell_, [&](Store::Txn &txn, Group const &g) { vms = VmsBelow(txn, g); });
    std::vector<VirtualMachine *> out;
    for (Group const &vm : vms) out.push_back(VmFor(vm));
    return out;
}

std::vector<ResourceGroup *> ResourceGroupImpl::GetGroupMembers() {
    std::vector<Group> members;
    // Only direct members, machines included. VmsBelow is what descends further.
    ReadWith(cell_, [&](Store::Txn &txn, Group const &g) { members = RM::ChildrenOf(txn, g.id); });
    std::vector<ResourceGroup *> out;
    for (Group const &m : members) out.push_back(ObjectFor(m));
    return out;
}

std::vector<uint32> ResourceGroupImpl::GetVcpuList() {
    std::vector<uint32> out;
    ReadWith(cell_, [&](Store::Txn &txn, Group const &g) {
        for (Group const &vm : VmsBelow(txn, g))
            for (uint32 i = 0; i < vm.vcpus; ++i) out.push_back(uint32(vm.world + 1 + i));
    });
    return out;
}

int64 ResourceGroupImpl::GetLatencySensitivity() { return cell_->Get().latency; }

void ResourceGroupImpl::SetLatencySensitivity(int64 level) {
    // The range is checked before the transaction. Whether the group is a machine can only be
    // checked against the store.
    if (level < LATENCY_SENSITIVE_LOW || level > LATENCY_SENSITIVE_AUTO)
        RM::Refuse("Latency sensitivity " + std::to_string(level) + " is not one of low (0), normal (1), medium (2), " +
                       "high (3), auto (4)",
                   std::to_string(level));
    Change(cell_, RM::kChanged, [&](Store::Txn &txn, Group &g) {
        if (!g.IsVm())
            RM::Refuse(
                "Latency sensitivity is a setting of virtual machines; " + RM::PathOf(txn, g) + " is a resource group",
                RM::IdText(g.id));
        g.latency = level;
    });
}

namespace {
struct LatencyName {
    int64 level;
    std::string const *name;
};
// Used in both directions, number to name and name to number. Order does not matter, since each
// lookup scans the whole table.
LatencyName const kLatencyNames[] = {
    {ResourceGroup::LATENCY_SENSITIVE_UNDEF, &ResourceGroup::LATENCY_SENSITIVE_UNDEF_STR},
    {ResourceGroup::LATENCY_SENSITIVE_LOW, &ResourceGroup::LATENCY_SENSITIVE_LOW_STR},
    {ResourceGroup::LATENCY_SENSITIVE_NORMAL, &ResourceGroup::LATENCY_SENSITIVE_NORMAL_STR},
    {ResourceGroup::LATENCY_SENSITIVE_MEDIUM, &ResourceGroup::LATENCY_SENSITIVE_MEDIUM_STR},
    {ResourceGroup::LATENCY_SENSITIVE_HIGH, &ResourceGroup::LATENCY_SENSITIVE_HIGH_STR},
    {ResourceGroup::LATENCY_SENSITIVE_AUTO, &ResourceGroup::LATENCY_SENSITIVE_AUTO_STR},
};
}  // namespace

std::string ResourceGroupImpl::GetLatencySensitivityString() {
    int64 level = cell_->Get().latency;
    for (LatencyName const &l : kLatencyNames)
        if (l.level == level) return *l.name;
    // A level with no name is shown as its number.
    return std::to_string(level);
}

void ResourceGroupImpl::SetLatencySensitivityString(std::string const &level) {
    for (LatencyName const &l : kLatencyNames)
        if (level == *l.name && l.level != LATENCY_SENSITIVE_UNDEF) return SetLatencySensitivity(l.level);
    RM::Refuse("Latency sensitivity " + Model::Quote(level) + " is not one of low, normal, medium, high, auto", level);
}

ResourceGroup *ResourceGroupImpl::AddGroupMember(std::string name) {
    // A spec with only the name set, so the new group takes the defaults.
    ResourceGroupSpec settings;
    settings.name = name;
    return AddGroupMember(settings);
}

// Creates one member under this group in one write transaction and returns its object.
ResourceGroup *ResourceGroupImpl::AddGroupMember(ResourceGroupSpec &settings) {
    std::string why = RM::CheckName(settings.name);
    if (!why.empty()) RM::Refuse(why, settings.name);
    Group child;
    cell_->Get();
    bool found = true;
    try {
        Store::Write([&](Store::Txn &txn) {
            Group parent;
            found = RM::FindGroup(txn, cell_->id, parent);
            if (!found) Gone(cell_->id);
            if (parent.IsVm())
                RM::Refuse(
                    "Virtual machine " + RM::PathOf(txn, parent) + " cannot hold resource group " + settings.name,
                    settings.name);
            // NewId never gives out an id used before, so a deleted group's object cannot be
            // confused with a new one.
            child.id = RM::NewId(txn);
            child.parent = parent.id;
            child.name = settings.name;
            // Defaults are normal shares and normal latency. Reservations, limits and minimum
            // limits keep the Group defaults: 0, kUnlimited and kUnlimited.
            child.cpuShares = child.memShares = uint32(ResourceAllocation::RESOURCE_SHARES_NORMAL);
            child.latency = LATENCY_SENSITIVE_NORMAL;
            child.created = int64_t(RM::Now());
            // Apply runs only when the spec sets something, so an untouched allocation keeps the
            // defaults without going through its validity check.
            if (settings.cpu.HasMinimum() || settings.cpu.HasMaximum() || settings.cpu.HasShares() ||
                settings.cpu.HasMinLimit())
                Apply(settings.cpu, true, child.cpuMin, child.cpuMax, child.cpuShares, child.cpuMinLimit);
            if (settings.memory.HasMinimum() || settings.memory.HasMaximum() || settings.memory.HasShares() ||
                settings.memory.HasMinLimit())
                Apply(settings.memory, false, child.memMin, child.memMax, child.memShares, child.memMinLimit);
            txn.Insert(child.ToObject());
            RM::AddEvent(txn, RM::kCreated);
        });
    } catch (...) {
        if (!found) cell_->gone.store(true);
        throw;
    }
    // The object is made after commit, so a refused creation leaves no cell behind.
    return ObjectFor(child);
}

// The caller owns the result. It is freed here if reading throws.
HostCapacity *ResourceGroupImpl::GetGroupCapacity() {
    HostCapacity *c = new HostCapacity;
    try {
        ReadWith(cell_, [&](Store::Txn &txn, Group const &g) {
            // Holds this group's own reservation, in MHz and MB.
            c->cpu = uint32(g.cpuMin);
            c->memory = uint32(g.memMin);
            for (Group const &m : RM::ChildrenOf(txn, g.id)) {
                // Adds each direct member's effective reservation, counting expandable members at
                // what their own members hold. Example: members holding 1000 and 1500 MHz add
                // 2500.
                c->cpuReserved += uint32(RM::Effective(txn, m, true));
                c->memoryReserved += uint32(RM::Effective(txn, m, false));
            }
        });
    } catch (...) {
        delete c;
        throw;
    }
    return c;
}

void ResourceGroupImpl::Refresh() {
    // Re-reads the group and replaces the snapshot. A removed group marks the cell gone and
    // throws.
    ReadWith(cell_, [&](Store::Txn &, Group const &g) { cell_->Assign(g); });
}

// Reads the snapshot without the gone check, so the name stays readable after removal.
std::string ResourceGroupImpl::GetName() const {
    std::lock_guard<std::mutex> lock(cell_->mutex);
    return cell_->group.name;
}

std::vector<HostCtl::Lib::HostCtlObject *> ResourceGroupImpl::GetChildren() {
    std::vector<HostCtl::Lib::HostCtlObject *> out;
    for (ResourceGroup *m : GetGroupMembers()) out.push_back(m);
    return out;
}

void ResourceGroupImpl::LoadConfig() {
    // Loading may change the store, so the snapshot is re-read afterwards.
    QorCtlObject::LoadConfig();
    Refresh();
}

void ResourceGroupImpl::Print(Util::ObjectPrinter *printer) {
    Util::ObjectPrinter fallback;
    // Prints to a local printer when none is given.
    Util::ObjectPrinter &p = printer ? *printer : fallback;
    Group g = cell_->Get();
    p.Begin((g.IsVm() ? "Virtual machine " : "Resource group ") + GetPathName());
    p.Field("Id", g.id);
    p.Field("Flags", g.flags);
    std::unique_ptr<CpuResourceAllocation> cpu(GetCpuAllocation());
    std::unique_ptr<MemoryResourceAllocation> mem(GetMemoryAllocation());
    Resgrp_Print(&p, "CPU", *cpu);
    Resgrp_Print(&p, "Memory", *mem);
    p.End();
}

ResourceGroupImpl *ResourceGroupImpl::FindGroupPath(std::string path) {
    Group found;
    bool ok = false;
    ReadWith(cell_, [&](Store::Txn &txn, Group const &g) {
        // A path is absolute when it starts with "/", is "host" or starts with "host/". Anything
        // else is taken relative to this group.
        bool absolute = path.compare(0, 1, "/") == 0 || path == "host" || path.compare(0, 5, "host/") == 0;
        // Example: from host/a, "../b" gives host/a/../b and normalizes to host/b. An empty path
        // gives this group itself.
        std::string full = ResourceGroup::NormalizePath(absolute ? path : RM::PathOf(txn, g) + "/" + path);
        // A path that climbs above the root normalizes to "", becomes id 0 and is refused below.
        uint64_t id = full.empty() ? 0 : RM::FindPath(txn, full);
        if (id) ok = RM::FindGroup(txn, id, found);
    });
    if (!ok) RM::Refuse("No resource group " + Model::Quote(path) + " from " + GetPathName(), path);
    return ObjectFor(found);
}

bool ResourceGroupImpl::IsVirtualMachine() { return cell_->Get().IsVm(); }

// ---- ResourceLeafImpl ----

ResourceLeafImpl::ResourceLeafImpl(GroupCell *cell) : ResourceGroupImpl(cell) {}

VMSwapInfo &ResourceLeafImpl::GetSwapInfo() {
    ReadWith(cell_, [&](Store::Txn &txn, Group const &g) {
        MemoryClientStats m = ResStats::ClientStats(g, RM::BootTime(txn), RM::Now());
        std::lock_guard<std::mutex> lock(cell_->mutex);
        cell_->swapInfo.swapFile = m.swapFileName;
        // The swap file is the memory size less the reservation, both in KB, and never below 0.
        // Example: 4194304 KB with a 1024 MB reservation gives 3145728 KB.
        cell_->swapInfo.swapFileSize = m.memSize - std::min<uint64>(m.memSize, uint64(g.memMin) * 1024);
        cell_->swapInfo.swapped = m.swapped;
    });
    return cell_->swapInfo;
}

MemoryClientStats &ResourceLeafImpl::GetMemoryClientStats() {
    return Refill(cell_, &GroupCell::clientStats, [&](Store::Txn &txn, Group const &g) {
        return ResStats::ClientStats(g, RM::BootTime(txn), RM::Now());
    });
}

MemoryClientStats &ResourceLeafImpl::GetMemoryClientStats(uint64 worldId) {
    return Refill(cell_, &GroupCell::worldStats, [&](Store::Txn &txn, Group const &g) {
        // Accepts the machine's world and its processor worlds, world to world + vcpus. The same
        // machine-wide statistics are returned for any of them.
        if (worldId < g.world || worldId > g.world + g.vcpus)
            RM::Refuse("World " + std::to_string(worldId) + " is not a world of virtual machine " + g.displayName +
                           " (" + std::to_string(g.world) + " to " + std::to_string(g.world + g.vcpus) + ")",
                       std::to_string(worldId));
        return ResStats::ClientStats(g, RM::BootTime(txn), RM::Now());
    });
}

uint32 ResourceLeafImpl::GetNumVcpus() { return cell_->Get().vcpus; }

VMOverheadStats &ResourceLeafImpl::GetVMOverheadStats() {
    // Refills the clientStats slot first. m refers into that slot.
    MemoryClientStats const &m = GetMemoryClientStats();
    std::lock_guard<std::mutex> lock(cell_->mutex);
    cell_->overheadStats.overhead = m.overhead;
    cell_->overheadStats.overheadMax = m.overheadMax;
    cell_->overheadStats.overheadTouched = m.overheadTouched;
    return cell_->overheadStats;
}

AffinityInfo &ResourceLeafImpl::GetAffinityInfo() {
    Group g = cell_->Get();
    std::lock_guard<std::mutex> lock(cell_->mutex);
    // Only the hyper-threading mode is set, from the snapshot.
    cell_->affinityInfo.hyperThreading = AffinityInfo::HtShareMode(g.htSharing);
    return cell_->affinityInfo;
}

// An empty list means the machine is not tied to processors.
std::vector<uint32> ResourceLeafImpl::GetAffinity() { return ParseCpus(cell_->Get().affinity); }

// Every rule is checked inside the transaction against the machine's current processor count.
void ResourceLeafImpl::SetAffinity(std::vector<uint32> cpus) {
    Change(cell_, RM::kChanged, [&](Store::Txn &, Group &g) {
        std::set<uint32> seen;
        for (uint32 c : cpus) {
            if (c >= RM::kHostCpus)
                RM::Refuse("Processor " + std::to_string(c) + " does not exist; the host has processors 0 to " +
                               std::to_string(RM::kHostCpus - 1),
                           g.displayName);
            if (!seen.insert(c).second)
                RM::Refuse("Processor " + std::to_string(c) + " is named twice in the affinity of " + g.displayName,
                           g.displayName);
        }
        // An empty list clears the affinity. Otherwise it must name at least vcpus processors.
        // Example: a 4-processor machine with {0, 1} is refused.
        if (!cpus.empty() && cpus.size() < g.vcpus)
            RM::Refuse("Virtual machine " + g.displayName + " has " + std::to_string(g.vcpus) +
                           " virtual processors; its affinity must name at least as many processors (it names " +
                           std::to_string(cpus.size()) + ")",
                       g.displayName);
        std::string text;
        // Stored in the order given, comma separated, as ParseCpus reads it back.
        for (uint32 c : cpus) text += (text.empty() ? "" : ",") + std::to_string(c);
        g.affinity = text;
    });
}

// For a machine with more than one virtual processor, the count rule above refuses a single
// processor.
void ResourceLeafImpl::SetAffinity(uint32 cpu) { SetAffinity(std::vector<uint32>(1, cpu)); }

void ResourceLeafImpl::SetHtSharing(AffinityInfo::HtShareMode mode) {
    // Only the values from HT_SHARE_ANY up to HT_SHARE_INVALID, excluding INVALID itself, are
    // accepted.
    if (mode < AffinityInfo::HT_SHARE_ANY || mode >= AffinityInfo::HT_SHARE_INVALID)
        RM::Refuse("Hyper-threading sharing " + std::to_string(int(mode)) + " is not one of any (0), internal (1), " +
                       "none (2)",
                   std::to_string(int(mode)));
    Change(cell_, RM::kChanged, [&](Store::Txn &, Group &g) { g.htSharing = mode; });
}

std::string ResourceLeafImpl::GetUuid() { return cell_->Get().uuid; }
std::string ResourceLeafImpl::GetVcUuid() { return cell_->Get().vcUuid; }
std::string ResourceLeafImpl::GetConfigFile() { return cell_->Get().configFile; }

// Fast suspend and resume needs a machine not tied to processors and not
// highly latency sensitive.
bool ResourceLeafImpl::IsFsrReady() {
    // Both tests read the snapshot, not the store.
    Group g = cell_->Get();
    return g.affinity.empty() && g.latency != LATENCY_SENSITIVE_HIGH;
}

// The first virtual processor's id, as numbered in VmOfVcpu.
uint32 ResourceLeafImpl::GetCpuWorldLeader() { return uint32(cell_->Get().world + 1); }

void ResourceLeafImpl::SetDiskResourceAllocation(HostCtl::Storage::DiskLun &disk, DiskResourceAllocation &alloc) {
    std::string name = DiskName(disk);
    uint32 shares = alloc.GetShares();
    // Shares must be a level other than none, or a count from 100 to 4000. Example: 50 is refused
    // and 100 is kept.
    if (shares == uint32(ResourceAllocation::RESOURCE_SHARES_NONE) ||
        (shares < uint32(ResourceAllocation::RESOURCE_SHARES_HIGH) && (shares < 100 || shares > 4000)))
        RM::Refuse("Disk shares " + std::to_string(shares) + " are neither low, normal, high nor 100 to 4000", name);
    Change(cell_, RM::kChanged, [&](Store::Txn &, Group &g) {
        auto disks = ParseDisks(g.disks);
        auto it = disks.find(name);
        // Keeps the disk's limit. A disk with no entry yet gets -1, meaning no limit.
        int64 limit = it == disks.end() ? -1 : it->second.second;
        disks[name] = {shares, limit};
        g.disks = EncodeDisks(disks);
    });
}

DiskResourceAllocation *ResourceLeafImpl::GetDiskResourceAllocation(HostCtl::Storage::DiskLun &disk) {
    std::string name = DiskName(disk);
    auto disks = ParseDisks(cell_->Get().disks);
    auto it = disks.find(name);
    // The caller owns the result. A disk with no entry gets a default-constructed allocation.
    return it == disks.end() ? new DiskResourceAllocation() : new DiskResourceAllocation(it->second.first);
}

void ResourceLeafImpl::SetDiskResourceLimit(HostCtl::Storage::DiskLun &disk, int64 limit) {
    std::string name = DiskName(disk);
    // -1 means no limit. Any other value must lie between 16 and 1000000.
    if (limit != -1 && (limit < 16 || limit > 1000000))
        RM::Refuse("Disk limit " + std::to_string(limit) + " is neither -1 (none) nor 16 to 1000000 I/O per second",
                   name);
    Change(cell_, RM::kChanged, [&](Store::Txn &, Group &g) {
        auto disks = ParseDisks(g.disks);
        auto it = disks.find(name);
        // Keeps the disk's shares. A disk with no entry gets normal shares.
        uint32 shares = it == disks.end() ? uint32(ResourceAllocation::RESOURCE_SHARES_NORMAL) : it->second.first;
        disks[name] = {shares, limit};
        g.disks = EncodeDisks(disks);
    });
}

int64 ResourceLeafImpl::GetDiskResourceLimit(HostCtl::Storage::DiskLun &disk) {
    std::string name = DiskName(disk);
    auto disks = ParseDisks(cell_->Get().disks);
    auto it = disks.find(name);
    // -1 when the disk has no entry.
    return it == disks.end() ? -1 : it->second.second;
}

namespace {
[[noreturn]] void NoPeer(Group const &g) {
    RM::Refuse("Virtual machine " + g.displayName + " is not protected by fault tolerance; it has no peer", g.uuid);
}
}  // namespace

FaultToleranceStats &ResourceLeafImpl::GetFaultToleranceStats() {
    cell_->Get();
    std::lock_guard<std::mutex> lock(cell_->mutex);
    // Reset to an empty record on each call. The earlier Get throws first if the group is gone.
    cell_->ftStats = FaultToleranceStats();
    return cell_->ftStats;
}

// Always refuses, and a removed machine gets the "no longer exists" refusal first.
void ResourceLeafImpl::GoLivePeerVM() { NoPeer(cell_->Get()); }

void ResourceLeafImpl::SetLocalVMComponentHealth(VmComponentHealth &health) {
    // Only the three states are accepted. They are stored as given.
    if (health.state != "healthy" && health.state != "degraded" && health.state != "failed")
        RM::Refuse("Component health " + Model::Quote(health.state) + " is not healthy, degraded or failed",
                   health.state);
    Change(cell_, RM::kChanged, [&](Store::Txn &, Group &g) { g.health = health.state; });
}

void ResourceLeafImpl::GetPeerVMComponentHealth(VmComponentHealth &) { NoPeer(cell_->Get()); }

// Two virtual disks per machine: handles world * 100 and world * 100 + 1.
std::vector<uint64> ResourceLeafImpl::GetVscsiIds() {
    // Example: world 7 gives handles 700 and 701.
    Group g = cell_->Get();
    return {g.world * 100, g.world * 100 + 1};
}

namespace {
unsigned VscsiIndex(Group const &g, uint64 handle) {
    if (handle != g.world * 100 && handle != g.world * 100 + 1)
        RM::Refuse(
            "Virtual disk handle " + std::to_string(handle) + " does not belong to virtual machine " + g.displayName,
            std::to_string(handle));
    // Gives 0 for the first disk and 1 for the second.
    return unsigned(handle - g.world * 100);
}
}  // namespace

VscsiStats &ResourceLeafImpl::GetVscsiStats(uint64 handle) {
    ReadWith(cell_, [&](Store::Txn &txn, Group const &g) {
        unsigned index = VscsiIndex(g, handle);
        double busy = ResStats::Used(g, ResStats::Started(g, RM::BootTime(txn)), RM::Now());
        std::lock_guard<std::mutex> lock(cell_->mutex);
        VscsiStats &s = cell_->vscsiStats;
        // Counts grow with the machine's busy time. Disk 0 gets 120 reads and 60 writes per unit,
        // and disk 1 gets 40 and 25. Each operation counts 16 blocks.
        s.reads = uint64(busy * (index ? 40 : 120));
        s.writes = uint64(busy * (index ? 25 : 60));
        s.blocksRead = s.reads * 16;
        s.blocksWritten = s.writes * 16;
        // Latency ranges from 800 to 1200 by world % 5. Example: world 12 gives 1000.
        s.latency = 800 + (g.world % 5) * 100;
    });
    return cell_->vscsiStats;
}

std::string ResourceLeafImpl::GetVscsiName(uint64 handle) {
    Group g = cell_->Get();
    return "scsi0:" + std::to_string(VscsiIndex(g, handle));
}

VscsiInfo &ResourceLeafImpl::GetVscsiInfo(uint64 handle) {
    Group g = cell_->Get();
    unsigned index = VscsiIndex(g, handle);
    std::lock_guard<std::mutex> lock(cell_->mutex);
    cell_->vscsiInfo.name = "scsi0:" + std::to_string(index);
    cell_->vscsiInfo.worldId = g.world;
    // Disk 0 reports 40 * 1048576 and disk 1 reports 100 * 1048576.
    cell_->vscsiInfo.capacity = uint64(index ? 100 : 40) * 1024 * 1024;
    return cell_->vscsiInfo;
}

uint64 ResourceLeafImpl::GetKexCartelId() { return cell_->Get().world; }
std::string ResourceLeafImpl::GetDisplayName() { return cell_->Get().displayName; }
uint64 ResourceLeafImpl::GetCosProcessId() { return 30000 + cell_->Get().world; }
uint64 ResourceLeafImpl::GetVmmWorldId() { return cell_->Get().world + 1; }

void ResourceLeafImpl::Kill(KillType type) {
    // The type range is checked before the store is touched.
    if (type < VM_KILL_SIGTERM || type > VM_KILL_WUXHARDKILL)
        RM::Refuse("Kill type " + std::to_string(int(type)) + " is not one of 0 to 3", std::to_string(int(type)));
    cell_->Get();
    bool found = true;
    try {
        Store::Write([&](Store::Txn &txn) {
            Group g;
            found = RM::FindGroup(txn, cell_->id, g);
            if (!found) Gone(cell_->id);
            // Removes only the machine's own record, with no predefined check and no search below
            // it.
            txn.Remove(RM::kGroup, RM::IdText(g.id));
            RM::AddEvent(txn, RM::kStopped);
        });
    } catch (...) {
        if (!found) cell_->gone.store(true);
        throw;
    }
    // The cell is marked gone only after the commit, so every later call on this object throws.
    cell_->gone.store(true);
}

std::string ResourceLeafImpl::GetName() const { return ResourceGroupImpl::GetName(); }
void ResourceLeafImpl::Refresh() { ResourceGroupImpl::Refresh(); }

void ResourceLeafImpl::Print(Util::ObjectPrinter *printer) {
    Util::ObjectPrinter fallback;
    Util::ObjectPrinter &p = printer ? *printer : fallback;
    Group g = cell_->Get();
    p.Begin("Virtual machine " + g.displayName);
    p.Field("Path", GetPathName());
    p.Field("World", g.world);
    p.Field("Virtual processors", g.vcpus);
    // memSize is in MB, so shifting by 20 gives bytes. Example: 4096 MB gives 4294967296.
    p.Field("Memory", Resgrp_SizeString(uint64(g.memSize) << 20));
    p.Field("Configuration file", g.configFile);
    std::unique_ptr<CpuResourceAllocation> cpu(GetCpuAllocation());
    std::unique_ptr<MemoryResourceAllocation> mem(GetMemoryAllocation());
    Resgrp_Print(&p, "CPU", *cpu);
    Resgrp_Print(&p, "Memory", *mem);
    p.End();
}

uint32 ResourceLeafImpl::GetFdClientUsage(uint64 worldId) {
    Group g = cell_->Get();
    if (worldId < g.world || worldId > g.world + g.vcpus)
        RM::Refuse("World " + std::to_string(worldId) + " is not a world of virtual machine " + g.displayName,
                   std::to_string(worldId));
    // The machine's own world reports 24 + 4 per processor, and each processor world reports 3.
    // Example: 2 processors give 32.
    return worldId == g.world ? 24 + 4 * g.vcpus : 3;
}

CpuTimes &ResourceLeafImpl::GetCpuTimes(uint32 vcpuId) { return ResourceGroupImpl::GetCpuTimes(vcpuId); }
VcpuStats &ResourceLeafImpl::GetVcpuStats(uint32 vcpuId) { return ResourceGroupImpl::GetVcpuStats(vcpuId); }

}  // namespace Resource
}  // namespace QorCtl
