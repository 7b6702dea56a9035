/*
 * Converts resource groups between the Group struct and generic store records, and registers a
 * "resources" store area that declares their fields, parent link, seed data and write check.
 * Group::From and Group::ToObject map each field by name, with ids kept as decimal text and parent
 * 0 stored as empty text. Lookups, the id counter and a capped event log all read and write
 * through a Store::Txn, the latter two as meta values. CheckGroup runs on each written group,
 * checking the record itself before CheckTree rebuilds the whole tree with the change applied to
 * check siblings, cycles, worlds, path lengths and admission control.
 */
#include "res_model.h"

#include <sys/time.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>

#include "../host/model.h"
#include "lib/exception.h"
#include "resource/allocation.h"
#include "resource/group.h"

namespace QorCtl {
namespace Resource {
// Re-reads this process's resource snapshots (res_objects.cpp).
void RefreshAllSnapshots();
}  // namespace Resource

namespace ResModel {

using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;
using HostCtl::Resource::ResourceAllocation;
using HostCtl::Resource::ResourceGroup;

// Kind name used by every store lookup here, and also the kind that the "parent" field refers to.
char const kGroup[] = "resources.group";

namespace {
// Meta key holding the next group id as decimal text.
char const kNextId[] = "res.next_id";
// Meta key holding event codes as comma-separated decimal text, oldest first, at most kMaxEvents
// of them.
char const kEvents[] = "res.events";
constexpr size_t kMaxEvents = 64;

// Turns a share level into its number so share counts can be compared against levels.
uint32 Level(ResourceAllocation::ResourceShares level) { return static_cast<uint32>(level); }
}  // namespace

// Always throws; the id becomes the argument of the "resource.refused" message.
void Refuse(std::string const &message, std::string const &id) {
    throw HostCtlException(message, VobMessage("resource.refused", {id}));
}

bool Group::IsVm() const { return (flags & ResourceGroup::RES_GROUP_VM) != 0; }

std::string IdText(uint64_t id) { return std::to_string(id); }

// Ids are parsed base 10, so empty or non-numeric text becomes 0; an empty parent also gives 0,
// which marks a group with no parent.
Group Group::From(Store::Object const &o) {
    Store::Record const &r = o.rec;
    Group g;
    g.id = std::strtoull(o.id.c_str(), nullptr, 10);
    g.parent = r.Text("parent").empty() ? 0 : std::strtoull(r.Text("parent").c_str(), nullptr, 10);
    g.name = r.Text("name");
    g.flags = uint32(r.Int("flags"));
    g.cpuMin = r.Int("cpuMin");
    g.cpuMax = r.Int("cpuMax");
    g.cpuShares = r.Int("cpuShares");
    g.cpuMinLimit = r.Int("cpuMinLimit");
    g.memMin = r.Int("memMin");
    g.memMax = r.Int("memMax");
    g.memShares = r.Int("memShares");
    g.memMinLimit = r.Int("memMinLimit");
    g.latency = r.Int("latency");
    g.created = r.Int("created");
    g.world = uint64_t(r.Int("world"));
    g.vcpus = uint32(r.Int("vcpus"));
    g.memSize = uint32(r.Int("memSize"));
    g.displayName = r.Text("displayName");
    g.uuid = r.Text("uuid");
    g.vcUuid = r.Text("vcUuid");
    g.configFile = r.Text("configFile");
    g.affinity = r.Text("affinity");
    g.disks = r.Text("disks");
    g.health = r.Text("health");
    g.htSharing = r.Int("htSharing");
    return g;
}

// Mirrors From: parent 0 is written as empty text so From reads it back as 0, and the id becomes
// the object's key rather than a field.
Store::Object Group::ToObject() const {
    Store::Record r;
    r.Set("parent", parent ? IdText(parent) : std::string()).Set("name", name).Set("flags", int64_t(flags));
    r.Set("cpuMin", cpuMin).Set("cpuMax", cpuMax).Set("cpuShares", cpuShares).Set("cpuMinLimit", cpuMinLimit);
    r.Set("memMin", memMin).Set("memMax", memMax).Set("memShares", memShares).Set("memMinLimit", memMinLimit);
    r.Set("latency", latency).Set("created", created).Set("world", int64_t(world));
    r.Set("vcpus", int64_t(vcpus)).Set("memSize", int64_t(memSize));
    r.Set("displayName", displayName).Set("uuid", uuid).Set("vcUuid", vcUuid).Set("configFile", configFile);
    r.Set("affinity", affinity).Set("disks", disks).Set("health", health).Set("htSharing", htSharing);
    return Store::Object{kGroup, IdText(id), r};
}

// Returns false and leaves out untouched when no group has this id.
bool FindGroup(Store::Txn &txn, uint64_t id, Group &out) {
    Store::Object o;
    if (!txn.Find(kGroup, IdText(id), o)) return false;
    out = Group::From(o);
    return true;
}

// Unlike FindGroup, absence is not reported through a return value; the result depends on what
// txn.Get does.
Group GetGroup(Store::Txn &txn, uint64_t id) { return Group::From(txn.Get(kGroup, IdText(id))); }

std::vector<Group> AllGroups(Store::Txn &txn) {
    std::vector<Group> out;
    for (Store::Object const &o : txn.List(kGroup)) out.push_back(Group::From(o));
    return out;
}

std::vector<Group> ChildrenOf(Store::Txn &txn, uint64_t id) {
    std::vector<Group> out;
    for (Store::Object const &o : txn.Children(kGroup, IdText(id))) out.push_back(Group::From(o));
    return out;
}

// Walks parent links upward, prefixing each name, e.g. web (parent 4 "user", whose parent is 1
// "host") gives "host/user/web". The 1000-step cap ends the walk if parents ever loop.
std::string PathOf(Store::Txn &txn, Group const &g) {
    std::string path = g.name;
    Group at = g;
    for (int depth = 0; at.parent != 0 && depth < 1000; ++depth) {
        at = GetGroup(txn, at.parent);
        path = at.name + "/" + path;
    }
    return path;
}

// Returns the id at the end of the path, or 0 when any part is not found. The first part must be
// the root's name; each later part picks the child of that name, e.g. "host/user/web" in the
// seeded tree goes 1, 4, 6.
uint64_t FindPath(Store::Txn &txn, std::string const &normalized) {
    std::vector<std::string> parts;
    ResourceGroup::GetPathVector(normalized, parts);
    if (parts.empty()) return 0;
    Group root;
    if (!FindGroup(txn, kRootId, root) || root.name != parts[0]) return 0;
    uint64_t at = kRootId;
    for (size_t i = 1; i < parts.size(); ++i) {
        uint64_t next = 0;
        for (Group const &c : ChildrenOf(txn, at))
            if (c.name == parts[i]) next = c.id;
        if (!next) return 0;
        at = next;
    }
    return at;
}

// Takes the larger of the stored counter and one past the highest existing id, so ids inserted
// without this function are never handed out again. Example: counter 11, highest id 14 gives 15
// and stores 16. A missing counter parses as 0.
uint64_t NewId(Store::Txn &txn) {
    uint64_t next = std::strtoull(txn.Meta(kNextId).c_str(), nullptr, 10);
    for (Group const &g : AllGroups(txn)) next = std::max(next, g.id + 1);
    txn.SetMeta(kNextId, IdText(next + 1));
    return next;
}

// Rebuilds the whole list and drops the oldest entries so that at most 64 remain; with 64 stored,
// adding one erases the first.
void AddEvent(Store::Txn &txn, Event code) {
    std::string text = txn.Meta(kEvents);
    std::vector<uint32> events;
    for (uint32 e : Events(txn)) events.push_back(e);
    events.push_back(code);
    if (events.size() > kMaxEvents) events.erase(events.begin(), events.end() - kMaxEvents);
    text.clear();
    for (uint32 e : events) text += (text.empty() ? "" : ",") + std::to_string(e);
    txn.SetMeta(kEvents, text);
}

// Empty text gives no events. Without a further comma, comma - pos with npos makes substr take the
// rest of the text.
std::vector<uint32> Events(Store::Txn &txn) {
    std::vector<uint32> out;
    std::string text = txn.Meta(kEvents);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t comma = text.find(',', pos);
        out.push_back(uint32(std::strtoul(text.substr(pos, comma - pos).c_str(), nullptr, 10)));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return out;
}

// Returns an empty string when the name is allowed, else the reason. Allowed: 1 to MAX_RGNAME_SZ
// ASCII letters, digits, '-', '_' or '.', except "." and "..". Long names are shown cut to 40
// characters.
std::string CheckName(std::string const &name) {
    if (name.empty()) return "A resource group name may not be empty";
    if (name.size() > size_t(ResourceGroup::MAX_RGNAME_SZ))
        return "Resource group name " + Model::Quote(name.substr(0, 40) + "...") + " is too long (" +
               std::to_string(name.size()) + " characters, at most " + std::to_string(ResourceGroup::MAX_RGNAME_SZ) +
               ")";
    if (name == "." || name == "..") return "Resource group name " + Model::Quote(name) + " is reserved";
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                  c == '.';
        if (!ok)
            return "Resource group name " + Model::Quote(name) + " contains " + Model::Quote(name.substr(i, 1)) +
                   " at position " + std::to_string(i) + "; use letters, digits, '-', '_' and '.'";
    }
    return std::string();
}

// Wall-clock seconds since the epoch, with microseconds as the fraction.
double Now() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return tv.tv_sec + tv.tv_usec / 1e6;
}

// Reads the "booted" meta as a UTC "YYYY-MM-DD HH:MM:SS" time; text shorter than 19 characters or
// not matching falls back to the current time.
double BootTime(Store::Txn &txn) {
    std::string booted = txn.Meta("booted");
    struct tm tm = {};
    if (booted.size() < 19 || !strptime(booted.c_str(), "%Y-%m-%d %H:%M:%S", &tm)) return Now();
    return double(timegm(&tm));
}

namespace {

// kUnlimited is shown as the word "unlimited" instead of a number.
std::string Amount(int64_t v, char const *unit) {
    return v == kUnlimited ? std::string("unlimited") : std::to_string(v) + " " + unit;
}

// Empty means valid. Negative values or values beyond 32 bits are out of range. From the HIGH
// level's number upward the value passes as a level code; below it, it must be an explicit count
// from 1 to 1000000.
std::string CheckShares(int64_t shares) {
    if (shares < 0 || shares > int64_t(0xffffffffLL)) return "out of range";
    if (shares >= int64_t(Level(ResourceAllocation::RESOURCE_SHARES_HIGH))) return std::string();
    if (shares < 1 || shares > 1000000) return "not a level nor a number between 1 and 1000000";
    return std::string();
}

// One allocation of a group: what ("CPU") and the four values.
std::string CheckAllocation(std::string const &path, char const *what, char const *unit, int64_t min, int64_t max,
                            int64_t shares, int64_t minLimit, int64_t capacity) {
    // Checks in a fixed order and returns the first failure: reservation within 0 to capacity,
    // limit within it or unlimited, reservation not above the limit, minimum limit unlimited or
    // not below the reservation, then shares. Example: min 5000, max 4000 gives "reservation 5000
    // MHz is above the limit 4000 MHz".
    std::string who = std::string(what) + " allocation of resource group " + path;
    if (min < 0 || min > capacity)
        return who + ": reservation " + std::to_string(min) + " " + unit + " is outside 0 to the host's " +
               std::to_string(capacity) + " " + unit;
    if (max != kUnlimited && (max < 0 || max > capacity))
        return who + ": limit " + std::to_string(max) + " " + unit + " is outside 0 to the host's " +
               std::to_string(capacity) + " " + unit + " (or unlimited)";
    if (max != kUnlimited && min > max)
        return who + ": reservation " + std::to_string(min) + " " + unit + " is above the limit " +
               std::to_string(max) + " " + unit;
    if (minLimit != kUnlimited && (minLimit < min || minLimit < 0))
        return who + ": minimum limit " + Amount(minLimit, unit) + " is below the reservation " + std::to_string(min) +
               " " + unit;
    std::string why = CheckShares(shares);
    if (!why.empty()) return who + ": shares " + std::to_string(shares) + " are " + why;
    return std::string();
}

// The tree's rules over the whole tree, with `changed` as it is about to be
// written: names unique among siblings, paths short enough, no cycles, and
// admission control.
struct Tree {
    // Every stored group by id, with the changed group replacing or adding its entry.
    std::map<uint64_t, Group> groups;
    // Parent id to child ids, filled by CheckTree only for parents present in groups.
    std::map<uint64_t, std::vector<uint64_t>> children;

    // Like PathOf but over the in-memory map, so it shows the tree as it would be after the write.
    // It stops at an id not in the map.
    std::string Path(uint64_t id) const {
        std::string path;
        for (int depth = 0; id != 0 && depth < 1000; ++depth) {
            auto it = groups.find(id);
            if (it == groups.end()) break;
            path = path.empty() ? it->second.name : it->second.name + "/" + path;
            id = it->second.parent;
        }
        return path;
    }

    // The reservation a group holds from its parent: its own, or (with an
    // expandable reservation) what its children need when that is more.
    // Sets why on the first refusal found.
    int64_t Reserved(uint64_t id, bool cpu, std::string &why) const {
        // at() throws for an unknown id; callers pass kRootId or ids taken from children.
        Group const &g = groups.at(id);
        int64_t own = cpu ? g.cpuMin : g.memMin;
        int64_t minLimit = cpu ? g.cpuMinLimit : g.memMinLimit;
        int64_t max = cpu ? g.cpuMax : g.memMax;
        int64_t need = 0;
        auto it = children.find(id);
        if (it != children.end())
            for (uint64_t c : it->second) need += Reserved(c, cpu, why);
        if (!why.empty()) return 0;
        char const *unit = cpu ? "MHz" : "MB";
        char const *what = cpu ? "CPU" : "memory";
        // Example: own 2400 with children holding 1200 and 1000 gives need 2200 and held 2400;
        // children holding 2000 and 1000 give need 3000, which only an expandable reservation may
        // cover.
        int64_t held = std::max(own, need);
        if (need > own) {
            // Expandable means the minimum limit is above the group's own reservation, as Seed
            // sets with kUnlimited.
            bool expandable = minLimit > own;
            if (!expandable) {
                why = "Admission control: the groups below " + Path(id) + " reserve " + std::to_string(need) + " " +
                      unit + " of " + what + ", more than its reservation of " + std::to_string(own) + " " + unit +
                      "; raise its reservation or lower theirs";
                return 0;
            }
            // A finite minimum limit caps how far the reservation may grow to cover the children.
            if (minLimit != kUnlimited && need > minLimit) {
                why = "Admission control: the groups below " + Path(id) + " reserve " + std::to_string(need) + " " +
                      unit + " of " + what + ", more than its expandable reservation allows (minimum limit " +
                      std::to_string(minLimit) + " " + unit + ")";
                return 0;
            }
        }
        // The limit is compared with held, so a reservation grown to cover the children must still
        // fit under the limit.
        if (max != kUnlimited && held > max) {
            why = "Admission control: resource group " + Path(id) + " would hold " + std::to_string(held) + " " + unit +
                  " of " + what + " for the groups below it, above its limit of " + std::to_string(max) + " " + unit;
            return 0;
        }
        return held;
    }
};

}  // namespace

// Same max of own reservation and children's sum as Tree::Reserved, but read from the store and
// with no rule checks.
int64_t Effective(Store::Txn &txn, Group const &g, bool cpu) {
    int64_t need = 0;
    for (Group const &c : ChildrenOf(txn, g.id)) need += Effective(txn, c, cpu);
    return std::max(cpu ? g.cpuMin : g.memMin, need);
}

namespace {

// Returns an empty string when the tree with changed applied keeps every rule, else the first
// broken one. Overlaying changed on the stored groups covers inserts and updates alike.
std::string CheckTree(Store::Txn &txn, Group const &changed) {
    Tree t;
    for (Group const &g : AllGroups(txn)) t.groups[g.id] = g;
    t.groups[changed.id] = changed;
    uint64_t roots = 0;
    for (auto const &kv : t.groups) {
        Group const &g = kv.second;
        if (g.parent == 0) {
            ++roots;
            continue;
        }
        if (!t.groups.count(g.parent)) continue;  // the store refuses the reference itself
        Group const &p = t.groups.at(g.parent);
        // Only the group being written is checked against a virtual machine parent.
        if (p.IsVm() && kv.first == changed.id)
            return "Virtual machine " + t.Path(p.id) + " cannot hold resource group " + g.name;
        t.children[g.parent].push_back(g.id);
    }
    if (changed.parent == 0 && changed.id != kRootId) return "Only the root resource group has no parent";
    // Cycles: every chain must reach the root.
    for (auto const &kv : t.groups) {
        uint64_t at = kv.first;
        size_t steps = 0;
        // A chain can take more steps than there are groups only by revisiting one. Example: 3
        // groups with A and B as each other's parents keep looping until steps reaches 4, above 3.
        while (at != 0 && t.groups.count(at) && steps <= t.groups.size()) {
            at = t.groups.at(at).parent;
            ++steps;
        }
        if (steps > t.groups.size()) return "Resource group " + kv.second.name + " would be its own ancestor";
    }
    // A world belongs to one machine: its main world and one per virtual
    // processor.
    std::map<uint64_t, uint64_t> worlds;
    for (auto const &kv : t.groups) {
        Group const &g = kv.second;
        if (!g.IsVm()) continue;
        // A machine holds its main world plus one per virtual processor, e.g. world 2101 with 2
        // processors claims 2101 to 2103.
        for (uint64_t w = g.world; w <= g.world + g.vcpus; ++w) {
            auto it = worlds.find(w);
            if (it != worlds.end() && it->second != g.id)
                return "Virtual machines " + t.groups.at(it->second).displayName + " and " + g.displayName +
                       " would share world " + std::to_string(w);
            worlds[w] = g.id;
        }
    }
    for (auto const &kv : t.children) {
        std::map<std::string, uint64_t> names;
        for (uint64_t c : kv.second) {
            std::string const &n = t.groups.at(c).name;
            // Only siblings need distinct names, since FindPath picks children by name.
            if (names.count(n))
                return "Resource group " + t.Path(kv.first) + " already has a member named " + Model::Quote(n) +
                       "; names must be unique among siblings";
            names[n] = c;
        }
    }
    for (auto const &kv : t.groups) {
        std::string path = t.Path(kv.first);
        if (path.size() > size_t(ResourceGroup::MAX_RGPATH_SZ))
            return "Resource group path " + Model::Quote(path.substr(0, 60) + "...") + " is too long (" +
                   std::to_string(path.size()) + " characters, at most " +
                   std::to_string(ResourceGroup::MAX_RGPATH_SZ) + ")";
    }
    // With no single root or no group at kRootId, admission control is skipped, as while groups
    // are being loaded.
    if (roots != 1 || !t.groups.count(kRootId)) return std::string();  // being loaded: the root comes first
    std::string why;
    // CPU is checked first; memory is checked only when CPU passes. The root's held reservation
    // must also fit the host's capacity.
    int64_t cpu = t.Reserved(kRootId, true, why);
    if (why.empty() && cpu > kHostCpuMhz)
        why = "Admission control: the resource groups reserve " + std::to_string(cpu) + " MHz of CPU, more than the " +
              "host's " + std::to_string(kHostCpuMhz) + " MHz";
    if (!why.empty()) return why;
    int64_t mem = t.Reserved(kRootId, false, why);
    if (why.empty() && mem > kHostMemoryMb)
        why = "Admission control: the resource groups reserve " + std::to_string(mem) + " MB of memory, more than " +
              "the host's " + std::to_string(kHostMemoryMb) + " MB";
    return why;
}

std::string CheckGroup(Store::Txn &txn, Store::Object const &o) {
    char *end = nullptr;
    uint64_t id = std::strtoull(o.id.c_str(), &end, 10);
    // The round trip through IdText rejects ids that parse to the same number but differ in text,
    // such as "007" or "+7".
    if (o.id.empty() || *end || id == 0 || IdText(id) != o.id)
        return "Resource group id " + Model::Quote(o.id) + " is not a number above 0";
    Group g = Group::From(o);
    std::string why = CheckName(g.name);
    if (!why.empty()) return why;
    std::string path = g.name;
    Group parent;
    // The parent's path is used only in messages; if the parent is not found, the name stands
    // alone.
    if (g.parent && FindGroup(txn, g.parent, parent)) path = PathOf(txn, parent) + "/" + g.name;
    why = CheckAllocation(path, "CPU", "MHz", g.cpuMin, g.cpuMax, g.cpuShares, g.cpuMinLimit, kHostCpuMhz);
    if (why.empty())
        why = CheckAllocation(path, "Memory", "MB", g.memMin, g.memMax, g.memShares, g.memMinLimit, kHostMemoryMb);
    if (!why.empty()) return why;
    // Rejects any flag above the low 16 bits and the 2048 bit.
    if (g.flags >> 16 || (g.flags & 2048)) return "Resource group " + g.name + " has unknown flags";
    if (g.latency < ResourceGroup::LATENCY_SENSITIVE_UNDEF || g.latency > ResourceGroup::LATENCY_SENSITIVE_AUTO)
        return "Latency sensitivity " + std::to_string(g.latency) + " of " + g.name + " is not a level";
    if (g.IsVm()) {
        if (g.world == 0 || g.vcpus == 0 || g.vcpus > 64)
            return "Virtual machine " + g.name + " needs a world id and 1 to 64 virtual processors";
        if (g.memSize == 0 || g.memSize > kHostMemoryMb)
            return "Virtual machine " + g.name + " has a memory size outside 1 to " + std::to_string(kHostMemoryMb) +
                   " MB";
        if (g.memMin > int64_t(g.memSize))
            return "Virtual machine " + g.displayName + " cannot reserve " + std::to_string(g.memMin) +
                   " MB of memory; it has " + std::to_string(g.memSize) + " MB";
        // A machine cannot reserve more than kCpuMhz per virtual processor, e.g. 2 processors
        // allow at most 2 * kCpuMhz.
        if (g.cpuMin > int64_t(g.vcpus) * kCpuMhz)
            return "Virtual machine " + g.displayName + " cannot reserve " + std::to_string(g.cpuMin) + " MHz; its " +
                   std::to_string(g.vcpus) + " virtual processors use at most " + std::to_string(g.vcpus * kCpuMhz) +
                   " MHz";
        if (g.htSharing < 0 || g.htSharing >= HostCtl::Resource::AffinityInfo::HT_SHARE_INVALID)
            return "Hyper-threading sharing " + std::to_string(g.htSharing) + " of " + g.name + " is not a mode";
    } else if (g.world || g.vcpus || g.memSize) {
        return "Resource group " + g.name + " is not a virtual machine but has a world";
    }
    // The whole-tree checks run last, only after the group passes on its own.
    return CheckTree(txn, g);
}

Store::FieldSpec Int(char const *name) { return Store::FieldSpec::Int(name, true); }
// ref names the kind a text field refers to, as "parent" does with kGroup below.
Store::FieldSpec Text(char const *name, char const *ref = "") { return Store::FieldSpec::Text(name, true, ref); }

// Inserts the predefined tree: host at the root, system (with kernel below it), user and services,
// an administrator pool web under user, and four machines. Ids run 1 to 10 in order.
void Seed(Store::Txn &txn) {
    typedef ResourceGroup RG;
    const int64_t normal = Level(ResourceAllocation::RESOURCE_SHARES_NORMAL);
    const int64_t high = Level(ResourceAllocation::RESOURCE_SHARES_HIGH);
    const int64_t low = Level(ResourceAllocation::RESOURCE_SHARES_LOW);
    std::string booted = txn.Meta("booted");
    int64_t now = int64_t(Now());
    // Every group built here is marked predefined; expandable groups get unlimited minimum limits,
    // others a minimum limit equal to their reservation.
    auto group = [&](uint64_t id, uint64_t parent, char const *name, uint32 flags, int64_t cpuMin, int64_t memMin,
                     int64_t shares, bool expandable) {
        Group g;
        g.id = id;
        g.parent = parent;
        g.name = name;
        g.flags = flags | RG::RES_GROUP_PREDEFINED;
        g.cpuMin = cpuMin;
        g.memMin = memMin;
        g.cpuShares = g.memShares = shares;
        g.cpuMinLimit = expandable ? kUnlimited : cpuMin;
        g.memMinLimit = expandable ? kUnlimited : memMin;
        g.latency = RG::LATENCY_SENSITIVE_NORMAL;
        g.created = now;
        return g;
    };
    std::vector<Group> groups = {
        group(kRootId, 0, "host", RG::RES_GROUP_SYSTEM, kHostCpuMhz, kHostMemoryMb, normal, false),
        group(2, 1, "system", RG::RES_GROUP_SYSTEM, 2400, 4096, high, true),
        group(3, 2, "kernel", RG::RES_GROUP_SYSTEM | RG::RES_GROUP_KERNEL_MANAGED, 1200, 2048, high, false),
        group(4, 1, "user", RG::RES_GROUP_USER_GROUP, 0, 0, normal, true),
        group(5, 1, "services", RG::RES_GROUP_UW | RG::RES_GROUP_PROTECTED, 0, 0, low, true),
    };
    // A pool made by the host's administrator, and the machines running.
    Group web = group(6, 4, "web", 0, 4800, 8192, high, true);
    // Clears the predefined flag the lambda added, so web counts as an administrator's pool.
    web.flags = 0;
    web.cpuMax = 9600;
    groups.push_back(web);
    struct Vm {
        uint64_t id, parent;
        char const *display;
        uint64_t world;
        uint32 vcpus, memSize;
        int64_t cpuMin, memMin;
    } const vms[] = {
        {7, 6, "web-01", 2101, 2, 4096, 0, 1024},
        {8, 6, "web-02", 2111, 2, 4096, 0, 1024},
        {9, 4, "db-01", 2201, 4, 16384, 2400, 8192},
        {10, 4, "build-01", 2301, 1, 2048, 0, 0},
    };
    for (Vm const &v : vms) {
        Group g;
        g.id = v.id;
        g.parent = v.parent;
        // The name comes from the world id, e.g. world 2101 gives "vm.2101", so names stay
        // distinct under a shared parent.
        g.name = "vm." + std::to_string(v.world);
        g.flags = RG::RES_GROUP_VM | RG::RES_GROUP_LEAF | RG::RES_GROUP_UW;
        g.cpuMin = v.cpuMin;
        g.memMin = v.memMin;
        g.cpuMinLimit = v.cpuMin;
        g.memMinLimit = v.memMin;
        g.cpuShares = g.memShares = normal;
        g.latency = RG::LATENCY_SENSITIVE_NORMAL;
        g.created = now;
        g.world = v.world;
        g.vcpus = v.vcpus;
        g.memSize = v.memSize;
        g.displayName = v.display;
        char uuid[64];
        // Both ids are formatted from the world number into a 64-byte buffer, which is reused for
        // the second one.
        std::snprintf(uuid, sizeof uuid, "564d%04x-1c2e-4f3a-9b7d-%012llx", unsigned(v.world),
                      (unsigned long long)(0x5e0000000000ULL + v.world));
        g.uuid = uuid;
        std::snprintf(uuid, sizeof uuid, "5020%04x-77aa-4c1b-8e2f-%012llx", unsigned(v.world),
                      (unsigned long long)(0x7a0000000000ULL + v.world));
        g.vcUuid = uuid;
        g.configFile = std::string("/volumes/datastore1/") + v.display + "/" + v.display + ".qvm";
        g.htSharing = HostCtl::Resource::AffinityInfo::HT_SHARE_ANY;
        groups.push_back(g);
    }
    for (Group const &g : groups) txn.Insert(g.ToObject());
    // Ten groups with ids 1 to 10 make the next id 11.
    txn.SetMeta(kNextId, IdText(groups.size() + 1));
    // The event log starts empty.
    txn.SetMeta(kEvents, "");
    (void)booted;
}

// Declares the single group kind, its fields, its parent link, CheckGroup as its write check, Seed
// and the snapshot refresh hook.
Store::AreaSpec ResArea() {
    Store::KindSpec group;
    group.name = kGroup;
    group.what = "Resource group";
    group.fixed = false;
    group.fields = {Text("parent", kGroup), Text("name"),        Int("flags"),   Int("cpuMin"),   Int("cpuMax"),
                    Int("cpuShares"),       Int("cpuMinLimit"),  Int("memMin"),  Int("memMax"),   Int("memShares"),
                    Int("memMinLimit"),     Int("latency"),      Int("created"), Int("world"),    Int("vcpus"),
                    Int("memSize"),         Text("displayName"), Text("uuid"),   Text("vcUuid"),  Text("configFile"),
                    Text("affinity"),       Text("disks"),       Text("health"), Int("htSharing")};
    // The parent field ties each group to its owner, making it the link that Children lists by.
    group.ownerField = "parent";
    group.check = CheckGroup;

    Store::AreaSpec area;
    area.name = "resources";
    area.kinds = {group};
    area.seed = Seed;
    area.refreshSnapshots = [] { Resource::RefreshAllSnapshots(); };
    return area;
}

// Built during static initialization, so the area is registered before any code in this program
// runs.
Store::AreaRegistration registration(ResArea());

}  // namespace
}  // namespace ResModel
}  // namespace QorCtl
