// The storage root's part of the host model: its settings, claim rules,
// registered modules, vendor providers and per-world disk allocations, and
// the partition tables and uses of devices they rely on.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "registry.h"
#include "../host/model.h"
#include "lib/exception.h"
#include "storage/partition.h"
#include "storage/psa.h"

namespace QorCtl {
namespace Storage {

using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;

// Kind names under which this root's records are kept in the store; the one storage setting record
// always uses the id kSettingId.
char const kSettingKind[] = "storage.setting";
char const kRuleKind[] = "storage.claimrule";
char const kModuleKind[] = "storage.module";
char const kProviderKind[] = "storage.provider";
char const kAllocKind[] = "storage.worldalloc";
char const kSettingId[] = "host";

char const *const kIoCounters[8] = {"ioCmds",     "ioBlocksRead", "ioBlocksWritten", "ioReadOps",
                                    "ioWriteOps", "ioAborts",     "ioResets",        "ioConflicts"};

char const kGuidEfiSys[] = "c12a7328-f81f-11d2-ba4b-00a0c93ec93b";
char const kGuidVfat[] = "ebd0a0a2-b9e5-4433-87c0-68b6b72699c7";
char const kGuidDump[] = "5f0a3c1e-7d52-4b8e-9c61-2d7e40b1a8f3";
char const kGuidMelvar[] = "3b8e4f21-6a0d-4c9b-b2e7-91c5d0f4a6e2";
char const kGuidTorvane[] = "a7d1e9c4-2b6f-4e83-8f05-c3b2a1d09e74";

namespace {

// Refuses bytes below 0x20 and 0x7f, but bytes 0x80 and above pass. An empty string also counts as
// printable, so callers that need a value test for emptiness themselves.
bool Printable(std::string const &text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// A name of the storage stack: letters, digits, "_", "-" and ".".
bool NameLike(std::string const &text) {
    // Empty names and names over 64 bytes fail before the character scan.
    if (text.empty() || text.size() > 64) return false;
    for (unsigned char c : text)
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') return false;
    return true;
}

// Only plain decimal digits are accepted, so signs, spaces and an empty string fail before
// strtoull. Twenty digits can still exceed 2^64-1, as "18446744073709551616" does; strtoull
// reports that through ERANGE, which the check below rejects.
bool ParseU64(std::string const &text, uint64_t &out) {
    if (text.empty() || text.size() > 20) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    errno = 0;
    char *end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (errno || *end) return false;
    out = v;
    return true;
}

// Keeps empty pieces: "a;;b" gives "a", "" and "b", and an empty text gives one empty piece. This
// is why ParsePartitionTable tests for empty text before splitting.
std::vector<std::string> Split(std::string const &text, char sep) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (true) {
        size_t next = text.find(sep, pos);
        out.push_back(text.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    return out;
}

// Validates the single storage setting record and returns the first failing rule's message. An
// empty string means the record is accepted.
std::string CheckSetting(Store::Txn &txn, Store::Object const &o) {
    std::string diag = o.rec.Text("diagPartition");
    if (!diag.empty()) {
        // The part type and locality of the diagnostic partition are checked only when one is
        // named.
        std::string why = CheckDumpPartition(txn, diag);
        if (!why.empty()) return why;
    }
    if (o.rec.Int("diagActive") != 0 && o.rec.Int("diagActive") != 1) return "diagActive is 0 or 1";
    if (o.rec.Int("diagActive") && diag.empty()) return "No diagnostic partition is configured to activate";
    // Any non-empty diagFile is refused here, whatever it names.
    if (!o.rec.Text("diagFile").empty())
        return "No datastore holds the diagnostic file " + Model::Quote(o.rec.Text("diagFile"));
    int64_t sw = o.rec.Int("swIscsi");
    if (sw != 0 && sw != 1) return "swIscsi is 0 or 1";
    int64_t claim = o.rec.Int("autoClaim");
    if (claim < 0 || claim > 15) return "autoClaim is a combination of the four rule classes";
    std::string swap = o.rec.Text("swapPartition");
    int64_t size = o.rec.Int("swapSize");
    // With no swap partition the size must be 0; the seed sets both that way.
    if (swap.empty()) return size == 0 ? std::string() : "A swap size needs a swap partition";
    PartitionEntry entry;
    std::string device;
    if (!FindPartition(txn, swap, device, entry)) return "No partition " + Model::Quote(swap) + " on this host";
    // Size in MB from the inclusive sector range. Start 2048 and end 2099199 are 2097152 sectors;
    // with 512-byte blocks that is 1073741824 bytes, or 1024 MB, which is the highest swapSize
    // accepted there.
    uint64_t mb = (entry.end - entry.start + 1) * uint64_t(BlockSizeOf(txn, device)) / (1024 * 1024);
    if (size < 1 || uint64_t(size) > mb)
        return "Swap size " + std::to_string(size) + " MB on partition " + swap + " is out of range [1, " +
               std::to_string(mb) + "]";
    // The swap partition may not be the one named for dumps.
    if (swap == diag) return "Partition " + swap + " holds the host's core dumps";
    return std::string();
}

// A rule's id must equal its class, ":" and its number, the form SeedRoot builds. A rule with
// class "MP" and number 50 must therefore be named "MP:50".
std::string CheckRule(Store::Txn &, Store::Object const &o) {
    std::string cls = o.rec.Text("class");
    if (RuleClassNumber(cls) < 0) return "Claim-rule class " + Model::Quote(cls) + " is unknown";
    int64_t number = o.rec.Int("number");
    if (number < 0 || number > 65535)
        return "Claim-rule number " + std::to_string(number) + " is out of range [0, 65535]";
    if (o.id != cls + ":" + std::to_string(number)) return "Claim rule " + o.id + " is misnamed";
    if (!NameLike(o.rec.Text("plugin"))) return "Claim rule " + o.id + " names no valid plugin";
    // Match fields must be non-empty; the seeded rules use "*" rather than leaving them blank.
    for (char const *f : {"transport", "vendor", "model", "adapter", "device"})
        if (!Printable(o.rec.Text(f)) || o.rec.Text(f).empty() || o.rec.Text(f).size() > 256)
            return "Claim rule " + o.id + ": " + f + " is empty, too long or contains a control character";
    for (char const *f : {"channel", "target", "lun"}) {
        int64_t v = o.rec.Int(f);
        // Channel, target and LUN run from 0 up to the PSA match-all number; the seeded rules
        // store 0xFFFFFFFF in all three.
        if (v < 0 || v > int64_t(HostCtl::Storage::PsaClaimRule::MATCH_ALL_NUM))
            return "Claim rule " + o.id + ": " + f + " " + std::to_string(v) + " is out of range";
    }
    if (o.rec.Int("loaded") != 0 && o.rec.Int("loaded") != 1) return "Claim rule " + o.id + ": loaded is 0 or 1";
    return std::string();
}

// Module ids, plugins and kinds follow NameLike; version and options may be empty, as the seeded
// modules' options are.
std::string CheckModule(Store::Txn &, Store::Object const &o) {
    if (!NameLike(o.id)) return "Module name " + Model::Quote(o.id) + " is not valid";
    if (!NameLike(o.rec.Text("plugin"))) return "Module " + o.id + " names no valid plugin";
    if (!NameLike(o.rec.Text("kind"))) return "Module " + o.id + " has no valid kind";
    for (char const *f : {"version", "options"})
        if (!Printable(o.rec.Text(f)) || o.rec.Text(f).size() > 256)
            return "Module " + o.id + ": " + f + " is too long or contains a control character";
    return std::string();
}

std::string CheckProvider(Store::Txn &, Store::Object const &o) {
    if (!NameLike(o.id)) return "Vendor provider name " + Model::Quote(o.id) + " is not valid";
    std::string url = o.rec.Text("url");
    // compare on the leading bytes makes a URL shorter than the prefix fail the scheme test.
    // Spaces and control characters are refused anywhere in the address.
    if ((url.compare(0, 8, "https://") != 0 && url.compare(0, 7, "http://") != 0) || !Printable(url) ||
        url.find(' ') != std::string::npos || url.size() > 1024)
        return "Vendor provider " + o.id + " needs an http:// or https:// address";
    return std::string();
}

std::string CheckAlloc(Store::Txn &, Store::Object const &o) {
    int64_t world = o.rec.Int("world");
    // World ids run from 1 to UINT32_MAX; 0 and negative values are refused.
    if (world < 1 || world > int64_t(UINT32_MAX)) return "World " + std::to_string(world) + " is not a world id";
    int64_t shares = o.rec.Int("shares");
    // Shares are accepted from 1 to 10000, or as one of the four highest 32-bit values, 4294967292
    // to 4294967295, which the message calls share levels.
    if (!((shares >= 1 && shares <= 10000) || (shares >= 4294967292LL && shares <= 4294967295LL)))
        return "Disk shares " + std::to_string(shares) + " for world " + std::to_string(world) +
               " are out of range [1, 10000] (or a share level)";
    int64_t limit = o.rec.Int("limit");
    // -1 is the only value below 1 that passes.
    if (limit != -1 && (limit < 1 || limit > 10000000))
        return "Disk limit " + std::to_string(limit) + " for world " + std::to_string(world) +
               " is out of range [1, 10000000] (-1: unlimited)";
    return std::string();
}

// Field helpers here default to read-only fields; Text can also name the kind that a field refers
// to.
Store::FieldSpec Int(char const *name, bool settable = false) { return Store::FieldSpec::Int(name, settable); }
Store::FieldSpec Text(char const *name, bool settable = false, char const *ref = "") {
    return Store::FieldSpec::Text(name, settable, ref);
}

// One seeded claim rule; SeedRoot fills every other match field with wildcards.
struct RuleSeed {
    char const *cls;
    int number;
    char const *plugin, *transport;
};

RuleSeed const kRules[] = {
    {"MP", 50, "NMP", "usb"},
    {"MP", 60, "HPP", "block"},
    {"MP", 65535, "NMP", "*"},
};

}  // namespace

// ---- partition tables ----

std::vector<PartitionEntry> ParsePartitionTable(std::string const &text, std::string *why) {
    // Parses "number,start,end,type,guid" entries separated by ";". For "1,2048,4095,6,abc" the
    // entry gets number 1, sectors 2048 to 4095, type 6 and GUID "abc". One malformed entry
    // discards the whole table and, when why is given, describes that entry. Empty text gives an
    // empty table and leaves why untouched.
    std::vector<PartitionEntry> out;
    if (text.empty()) return out;
    for (std::string const &item : Split(text, ';')) {
        std::vector<std::string> f = Split(item, ',');
        uint64_t number = 0, type = 0;
        PartitionEntry e;
        if (f.size() != 5 || !ParseU64(f[0], number) || !ParseU64(f[1], e.start) || !ParseU64(f[2], e.end) ||
            !ParseU64(f[3], type) || number > 128 || type > 255) {
            if (why) *why = "entry " + Model::Quote(item) + " is not number,start,end,type,guid";
            return {};
        }
        e.number = uint32_t(number);
        e.type = unsigned(type);
        e.guid = f[4];
        out.push_back(e);
    }
    return out;
}

// Writes the same form ParsePartitionTable reads. A GUID holding a comma or semicolon would not
// survive the round trip, and CheckPartitionTable refuses such GUIDs.
std::string RenderPartitionTable(std::vector<PartitionEntry> const &table) {
    std::string text;
    for (PartitionEntry const &e : table) {
        if (!text.empty()) text += ";";
        text += std::to_string(e.number) + "," + std::to_string(e.start) + "," + std::to_string(e.end) + "," +
                std::to_string(e.type) + "," + e.guid;
    }
    return text;
}

// Returns the first problem in table order. Sector ranges are inclusive and must lie within blocks
// 1 to numBlocks-1.
std::string CheckPartitionTable(std::string const &device, std::vector<PartitionEntry> const &table,
                                uint64_t numBlocks) {
    for (size_t i = 0; i < table.size(); ++i) {
        PartitionEntry const &e = table[i];
        std::string name = "Partition " + std::to_string(e.number) + " of device " + device;
        if (e.number < 1 || e.number > 128) return name + ": numbers run from 1 to 128";
        if (e.start < 1 || e.end < e.start || e.end >= numBlocks)
            return name + ": sectors " + std::to_string(e.start) + " to " + std::to_string(e.end) +
                   " are not within the device's " + std::to_string(numBlocks) + " sectors";
        if (e.type == HostCtl::Storage::DiskLunPartition::PART_TYPE_EMPTY) return name + " has no type";
        if (e.guid.size() > 64 || !Printable(e.guid) || e.guid.find_first_of(",;") != std::string::npos)
            return name + ": the type GUID is too long or contains a control character, comma or semicolon";
        // Each entry is compared with every earlier one, so a duplicate or overlap is reported
        // against the first entry it collides with. [10,20] and [20,30] overlap because both hold
        // sector 20.
        for (size_t j = 0; j < i; ++j) {
            PartitionEntry const &o = table[j];
            if (o.number == e.number) return name + " is listed twice";
            if (e.start <= o.end && o.start <= e.end) return name + " overlaps partition " + std::to_string(o.number);
        }
    }
    return std::string();
}

// A partition name is the device id, ":" and the partition number, split at the last colon.
// "mpx.qhba0:C0:T0:L0:7" is therefore partition 7 of device "mpx.qhba0:C0:T0:L0". device and entry
// are set only when true is returned.
bool FindPartition(Store::Txn &txn, std::string const &name, std::string &device, PartitionEntry &entry) {
    size_t colon = name.rfind(':');
    uint64_t number = 0;
    if (colon == std::string::npos || !ParseU64(name.substr(colon + 1), number)) return false;
    Store::Object o;
    if (!txn.Find(kDeviceKind, name.substr(0, colon), o)) return false;
    // A stored table that fails to parse yields no entries, so no partition on that device is
    // found.
    for (PartitionEntry const &e : ParsePartitionTable(o.rec.Text("partTable"), nullptr)) {
        if (e.number == number) {
            device = o.id;
            entry = e;
            return true;
        }
    }
    return false;
}

int64_t BlockSizeOf(Store::Txn &txn, std::string const &device) {
    return txn.Get(kDeviceKind, device).rec.Int("blockSize");
}

// A dump partition must exist, carry the dump part type and sit on a device whose local flag is
// set.
std::string CheckDumpPartition(Store::Txn &txn, std::string const &name) {
    std::string device;
    PartitionEntry entry;
    if (!FindPartition(txn, name, device, entry)) return "No partition " + Model::Quote(name) + " on this host";
    if (entry.type != HostCtl::Storage::DiskLunPartition::PART_TYPE_TORVANE_DUMP)
        return "Partition " + name + " is not a diagnostic partition (type " + std::to_string(entry.type) + ")";
    if (!txn.Get(kDeviceKind, device).rec.Int("local"))
        return "Partition " + name + " is not on a local disk; dumps go to local disks only";
    return std::string();
}

// Compares whole names with the stored setting; without a setting record no partition counts as in
// use.
bool PartitionInUse(Store::Txn &txn, std::string const &partition) {
    Store::Object s;
    if (!txn.Find(kSettingKind, kSettingId, s)) return false;
    return s.rec.Text("diagPartition") == partition || s.rec.Text("swapPartition") == partition;
}

// Returns the first reason a device is busy, in this order: dump partition, swap partition,
// reservation, mount. An empty result means free, and a device not in the store also gets an empty
// result.
std::string DeviceUse(Store::Txn &txn, std::string const &device) {
    Store::Object d;
    if (!txn.Find(kDeviceKind, device, d)) return std::string();
    Store::Object s;
    if (txn.Find(kSettingKind, kSettingId, s)) {
        // The trailing colon keeps device "d1" from matching partition "d10:1".
        std::string prefix = device + ":";
        if (s.rec.Text("diagPartition").compare(0, prefix.size(), prefix) == 0)
            return "its partition " + s.rec.Text("diagPartition") + " holds the host's core dumps";
        if (s.rec.Text("swapPartition").compare(0, prefix.size(), prefix) == 0)
            return "its partition " + s.rec.Text("swapPartition") + " holds the host's swap";
    }
    if (d.rec.Int("reserved")) return "the host holds a reservation on it";
    if (d.rec.Int("mounted")) return "it is mounted";
    return std::string();
}

bool DeviceInUse(Store::Txn &txn, std::string const &device) { return !DeviceUse(txn, device).empty(); }

// ---- the root's kinds ----

std::vector<Store::KindSpec> RootKinds() {
    Store::KindSpec setting;
    setting.name = kSettingKind;
    setting.what = "Storage setting";
    setting.fields = {Int("swIscsi", true),   Text("diagPartition", true), Int("diagActive", true),
                      Text("diagFile", true), Text("swapPartition", true), Int("swapSize", true),
                      Int("autoClaim", true)};
    setting.check = CheckSetting;

    Store::KindSpec rule;
    rule.name = kRuleKind;
    rule.what = "Claim rule";
    rule.fixed = false;
    rule.fields = {Text("class"),   Int("number"),  Text("plugin"), Text("transport"), Text("vendor"), Text("model"),
                   Text("adapter"), Int("channel"), Int("target"),  Int("lun"),        Text("device"), Int("loaded")};
    rule.check = CheckRule;

    Store::KindSpec module;
    module.name = kModuleKind;
    module.what = "Storage module";
    module.fixed = false;
    module.fields = {Text("plugin"), Text("kind"), Text("version"), Text("options")};
    module.check = CheckModule;

    Store::KindSpec provider;
    provider.name = kProviderKind;
    provider.what = "Vendor provider";
    provider.fixed = false;
    provider.fields = {Text("url")};
    provider.check = CheckProvider;

    Store::KindSpec alloc;
    alloc.name = kAllocKind;
    alloc.what = "Disk allocation";
    alloc.fixed = false;
    // The device field refers to records of kDeviceKind and serves as the allocation's owner
    // field.
    alloc.fields = {Text("device", false, kDeviceKind), Int("world"), Int("shares"), Int("limit")};
    alloc.ownerField = "device";
    alloc.check = CheckAlloc;
    return {setting, rule, module, provider, alloc};
}

// Inserts the setting record, the three claim rules of kRules and two modules. The values pass the
// checks above, for example swapSize 0 with an empty swapPartition, and autoClaim 15 at the top of
// its range.
void SeedRoot(Store::Txn &txn) {
    Store::Record s;
    // The seeded dump partition uses the device:number form that FindPartition parses.
    s.Set("swIscsi", int64_t(1)).Set("diagPartition", "mpx.qhba0:C0:T0:L0:7").Set("diagActive", int64_t(1));
    s.Set("diagFile", "").Set("swapPartition", "").Set("swapSize", int64_t(0)).Set("autoClaim", int64_t(15));
    txn.Insert({kSettingKind, kSettingId, s});
    for (RuleSeed const &r : kRules) {
        Store::Record rec;
        rec.Set("class", r.cls).Set("number", int64_t(r.number)).Set("plugin", r.plugin);
        rec.Set("transport", r.transport).Set("vendor", "*").Set("model", "*").Set("adapter", "*");
        // 0xFFFFFFFF is stored as a positive 64-bit value, not as -1.
        rec.Set("channel", int64_t(0xFFFFFFFFu)).Set("target", int64_t(0xFFFFFFFFu)).Set("lun", int64_t(0xFFFFFFFFu));
        rec.Set("device", "*").Set("loaded", int64_t(1));
        txn.Insert({kRuleKind, std::string(r.cls) + ":" + std::to_string(r.number), rec});
    }
    struct ModuleSeed {
        char const *name, *plugin, *kind, *version;
    };
    static ModuleSeed const modules[] = {
        {"nmp", "NMP", "MP", "1.0.0"},
        {"hpp", "HPP", "MP", "1.0.0"},
    };
    for (ModuleSeed const &m : modules) {
        Store::Record rec;
        rec.Set("plugin", m.plugin).Set("kind", m.kind).Set("version", m.version).Set("options", "");
        txn.Insert({kModuleKind, m.name, rec});
    }
}

}  // namespace Storage
}  // namespace QorCtl
