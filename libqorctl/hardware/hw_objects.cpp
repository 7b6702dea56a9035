// The library's hardware objects over the hardware area of the host's
// object store (hw_model.h). Every object is a handle: getters read this
// process's snapshot of the area, Refresh re-reads it, setters change the
// live state and the snapshot follows. The processor, memory and NUMA views
// and the objects they hand out are kept for the life of the process.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <set>

#include "hardware/info.h"
#include "hw_model.h"
#include "lib/exception.h"
#include "util/object_printer.h"

namespace HostCtl {
namespace Hardware {

// Zeroes every byte of the binary UUID, so bytes that GetHardwareUuid cannot parse stay zero.
HardwareUuid::HardwareUuid() {
    for (int i = 0; i < UUID_SIZE; ++i) uuid[i] = 0;
}

}  // namespace Hardware
}  // namespace HostCtl

namespace QorCtl {
namespace Hardware {

using HostCtl::Hardware::CpuInfo;
using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;
using HwModel::CpuState;
using HwModel::HwState;

// Definition of the class's static constant, giving it storage for any odr-use; its value comes
// from the class declaration.
const uint32 MemoryInfoImpl::DEFAULT_COS_MEMORY;

namespace {

// Bytes per mebibyte: turns the service console's megabyte counts into bytes and physMem back into
// megabytes.
constexpr uint64 kMiB = 1024ull * 1024;
// The fixed page size GetPageSize reports and the page counts divide byte totals by.
constexpr uint64 kPageSize = 4096;

// Prints through printer, or to standard output when it is null.
template <class F>
void PrintWith(QorCtl::Util::ObjectPrinter *printer, F f) {
    // Default-constructed printer used when none is passed; it lives only for the call of f.
    QorCtl::Util::ObjectPrinter fallback;
    f(printer ? *printer : fallback);
}

// The message gives the active ids as 0 up to the last active CPU's id, or "none", and mentions
// hyperthreading when it is available but not active. Example: active CPUs 0 to 7, htAvailable
// true, htActive false, id 12 gives "No CPU 12 on this host (its CPUs are 0 to 7; hyperthreading
// is not active)".
[[noreturn]] void NoCpu(uint32 id, HwState const &s) {
    std::string ids = s.ActiveCpus().empty() ? "none" : "0 to " + std::to_string(s.ActiveCpus().back().id);
    throw HostCtlException("No CPU " + std::to_string(id) + " on this host (its CPUs are " + ids +
                               (s.htActive || !s.htAvailable ? "" : "; hyperthreading is not active") + ")",
                           VobMessage("hw.cpu.unknown", {std::to_string(id)}));
}

// The message reports how many nodes the snapshot has, not which ids they carry.
[[noreturn]] void NoNode(uint32 id, HwState const &s) {
    throw HostCtlException(
        "No NUMA node " + std::to_string(id) + " on this host (it has " + std::to_string(s.nodes.size()) + ")",
        VobMessage("hw.numa.unknown", {std::to_string(id)}));
}

// Kept for the life of the process: scripts hold them borrowed.
struct Objects {
    // Guards all four maps; every lookup-or-create runs under it, so two threads never make two
    // objects for one key.
    std::mutex mutex;
    // Keyed by CPU id; entries are never removed, so a pointer handed out stays valid after its
    // CPU leaves the snapshot, and its getters then throw through CpuOf.
    std::map<uint32, CpuImpl *> cpus;
    std::map<uint32, NumaNodeImpl *> nodes;
    // GetCpuPackages overwrites these objects in place on each call, so earlier holders see the
    // new counts.
    std::map<uint32, HostCtl::Hardware::CpuPackage *> packages;
    // Keyed by heap name; GetHeapStats refills the same four entries on each call.
    std::map<std::string, HostCtl::Hardware::Heap *> heaps;
};
// Allocated once and never deleted, so kept objects stay valid through static destruction; the
// function-local static makes first creation thread-safe.
Objects &Kept() {
    static Objects *o = new Objects;
    return *o;
}

// Returns the one CpuImpl for an id, creating it on first use; it does not check the id against
// the snapshot, so GetCpuById validates with CpuOf first.
HostCtl::Hardware::Cpu *KeptCpu(uint32 id) {
    Objects &o = Kept();
    std::lock_guard<std::mutex> lock(o.mutex);
    // operator[] inserts a null pointer for a new id, and the reference lets the next line fill
    // that map slot directly.
    CpuImpl *&slot = o.cpus[id];
    if (!slot) slot = new CpuImpl(id);
    return slot;
}

// Collects kept CPU objects for active CPUs in ActiveCpus order; any negative node selects all of
// them, otherwise only those whose node equals it.
std::vector<HostCtl::Hardware::Cpu *> CpusOf(HwState const &s, int node) {
    std::vector<HostCtl::Hardware::Cpu *> out;
    for (CpuState const &c : s.ActiveCpus())
        if (node < 0 || c.node == uint32(node)) out.push_back(KeptCpu(c.id));
    return out;
}

class PowerInfoImpl : public HostCtl::Hardware::PowerInfo {
public:
    // Each call takes a fresh snapshot, so the values follow Refresh and setters without caching.
    std::string GetCurrentPolicy() override { return HwModel::Snapshot().powerPolicy; }
    std::string GetHardwareSupport() override { return HwModel::Snapshot().powerSupport; }
};

// The views the root hands out.
CpuInfoImpl *TheCpuInfo() {
    // Created on first call and never freed; every Get*Info call returns this same pointer.
    static CpuInfoImpl *v = new CpuInfoImpl;
    return v;
}
MemoryInfoImpl *TheMemoryInfo() {
    static MemoryInfoImpl *v = new MemoryInfoImpl;
    return v;
}
NumaInfoImpl *TheNumaInfo() {
    static NumaInfoImpl *v = new NumaInfoImpl;
    return v;
}
PowerInfoImpl *ThePowerInfo() {
    static PowerInfoImpl *v = new PowerInfoImpl;
    return v;
}

// Leaf-1 EDX bits of the flags the kernel names.
struct FlagBit {
    // Flag name as it appears in the snapshot's flag list, looked up with HasFlag.
    char const *flag;
    // Bit position in the leaf-1 EDX feature word that GetCpuId fills; bits with no entry stay
    // clear.
    int bit;
};
FlagBit const kEdx[] = {{"fpu", 0},  {"vme", 1},   {"de", 2},    {"pse", 3},   {"tsc", 4},    {"msr", 5},
                        {"pae", 6},  {"mce", 7},   {"cx8", 8},   {"apic", 9},  {"sep", 11},   {"mtrr", 12},
                        {"pge", 13}, {"mca", 14},  {"cmov", 15}, {"pat", 16},  {"pse36", 17}, {"clflush", 19},
                        {"mmx", 23}, {"fxsr", 24}, {"sse", 25},  {"sse2", 26}, {"ss", 27},    {"ht", 28}};

// The list is never empty and holds HV_REPLAY_SUPPORTED only when no other reason applied, so
// front() is the first reason found. Example: vmx present and hvSupport HV_DISABLED gives
// {HV_REPLAY_HV_DISABLED}; neither vmx nor svm and hvSupport HV_NOTPRESENT gives
// {HV_REPLAY_INCOMPATIBLE_CPU} once.
std::vector<CpuInfo::HVReplayDisabledReason> ReplayReasons(HwState const &s) {
    std::vector<CpuInfo::HVReplayDisabledReason> out;
    // Replay needs the processor's hardware virtualisation extensions.
    if (!s.HasFlag("vmx") && !s.HasFlag("svm")) out.push_back(CpuInfo::HV_REPLAY_INCOMPATIBLE_CPU);
    // Absent or unsupported extensions also mean an incompatible processor; the empty check keeps
    // that reason from being listed twice.
    if (s.hvSupport == CpuInfo::HV_NOTPRESENT || s.hvSupport == CpuInfo::HV_NOTSUPPORTED) {
        if (out.empty()) out.push_back(CpuInfo::HV_REPLAY_INCOMPATIBLE_CPU);
    } else if (s.hvSupport == CpuInfo::HV_DISABLED) {
        out.push_back(CpuInfo::HV_REPLAY_HV_DISABLED);
    }
    if (out.empty()) out.push_back(CpuInfo::HV_REPLAY_SUPPORTED);
    return out;
}

// Reads "year-month-day hour:minute:second" as UTC and returns seconds since then; text with fewer
// than six numbers, or a boot time not before now, gives 0.
uint64 UptimeSeconds(std::string const &bootedAt) {
    struct tm tm = {};
    if (std::sscanf(bootedAt.c_str(), "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec) != 6)
        return 0;
    // struct tm counts years from 1900 and months from zero, so the parsed calendar values are
    // shifted before timegm, which reads the fields as UTC rather than local time.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    time_t booted = timegm(&tm), now = std::time(nullptr);
    // Clamps to zero so a clock behind the boot stamp cannot wrap the unsigned result.
    return now > booted ? uint64(now - booted) : 0;
}

}  // namespace

// ---- HardwareInfoImpl ----

HardwareInfoImpl::HardwareInfoImpl() {}

// Print shows the value "machine" as this machine and any other value as the built-in host.
std::string HardwareInfoImpl::GetInventorySource() { return HwModel::Snapshot().source; }

// Always throws, so callers get the hw.pci.unavailable message rather than a null view.
HostCtl::Hardware::PciInfo *HardwareInfoImpl::GetPciInfo() {
    throw HostCtlException("The PCI view of the hardware is not available on this host",
                           VobMessage("hw.pci.unavailable", {}));
}

bool HardwareInfoImpl::IsSmcPresent() { return HwModel::Snapshot().smc; }
HostCtl::Hardware::MemoryInfo *HardwareInfoImpl::GetMemoryInfo() { return TheMemoryInfo(); }
HostCtl::Hardware::CpuInfo *HardwareInfoImpl::GetCpuInfo() { return TheCpuInfo(); }
HostCtl::Hardware::PowerInfo *HardwareInfoImpl::GetPowerInfo() { return ThePowerInfo(); }
std::string HardwareInfoImpl::GetPowerManagementCurrentPolicy() { return HwModel::Snapshot().powerPolicy; }
std::string HardwareInfoImpl::GetPowerManagementHardwareSupport() { return HwModel::Snapshot().powerSupport; }
HostCtl::Hardware::NumaInfo *HardwareInfoImpl::GetNumaInfo() { return TheNumaInfo(); }

// Keeps the text form as stored and fills the byte array two hex digits at a time, skipping
// dashes. Example: "12ab-34" gives bytes 0x12, 0xab, 0x34. Parsing stops after UUID_SIZE bytes, at
// a pair sscanf cannot read, or when fewer than two characters remain; unfilled bytes stay zero
// from the constructor.
HostCtl::Hardware::HardwareUuid HardwareInfoImpl::GetHardwareUuid() {
    HostCtl::Hardware::HardwareUuid u;
    u.uuidStr = HwModel::Snapshot().uuid;
    int n = 0;
    // i + 1 < size makes sure a full pair of characters remains before reading.
    for (size_t i = 0; i + 1 < u.uuidStr.size() && n < HostCtl::Hardware::HardwareUuid::UUID_SIZE;) {
        if (u.uuidStr[i] == '-') {
            ++i;
            continue;
        }
        unsigned byte = 0;
        if (std::sscanf(u.uuidStr.c_str() + i, "%2x", &byte) != 1) break;
        u.uuid[n++] = uint8(byte);
        i += 2;
    }
    return u;
}

std::string HardwareInfoImpl::GetProductName() { return HwModel::Snapshot().product; }
std::string HardwareInfoImpl::GetVendorName() { return HwModel::Snapshot().vendor; }
std::string HardwareInfoImpl::GetSerialNumber() { return HwModel::Snapshot().serial; }
uint64 HardwareInfoImpl::GetHardwareUptime() { return UptimeSeconds(HwModel::Snapshot().bootedAt); }

// Priority is the position in the snapshot's boot list, so position 0 comes first; the stored type
// integer is converted directly to the enum.
std::vector<HostCtl::Hardware::BootDevice> HardwareInfoImpl::GetBootDevices() {
    std::vector<HostCtl::Hardware::BootDevice> out;
    HwState s = HwModel::Snapshot();
    for (size_t i = 0; i < s.boot.size(); ++i) {
        HostCtl::Hardware::BootDevice d;
        d.deviceIndex = s.boot[i].index;
        d.description = s.boot[i].description;
        d.priority = uint32(i);
        d.type = HostCtl::Hardware::BootDevice::BootDeviceType(s.boot[i].type);
        d.enabled = s.boot[i].enabled;
        out.push_back(d);
    }
    return out;
}

// Decodes the record's bootOrder, swaps two positions and writes it back inside a platform change,
// so the live state changes and the snapshot follows. A position at or past the count is refused,
// naming a when a is out of range and b otherwise; equal positions leave the order as it was.
void HardwareInfoImpl::SwapBootDeviceOrder(uint32 a, uint32 b) {
    HwModel::ChangePlatform([&](Store::Txn &, Store::Record &r) {
        std::vector<uint32> order;
        HwModel::DecodeOrder(r.Text("bootOrder"), order);
        if (a >= order.size() || b >= order.size())
            HwModel::Refuse("Boot order position " + std::to_string(a >= order.size() ? a : b) +
                            " does not exist: the host has " + std::to_string(order.size()) +
                            " boot devices, at positions 0 to " + std::to_string(order.size() - 1));
        std::swap(order[a], order[b]);
        r.Set("bootOrder", HwModel::EncodeOrder(order));
    });
}

bool HardwareInfoImpl::IsIPMISupported() { return HwModel::Snapshot().ipmi; }
// Re-reads the hardware area into this process's snapshot; every later getter sees the new values.
void HardwareInfoImpl::Refresh() { HwModel::Refresh(); }
void HardwareInfoImpl::LoadConfig() { QorCtlObject::LoadConfig(); }
std::string HardwareInfoImpl::GetName() const { return "hardware"; }

// Takes one snapshot before printing so all fields come from the same read.
void HardwareInfoImpl::Print(QorCtl::Util::ObjectPrinter *printer) {
    HwState s = HwModel::Snapshot();
    PrintWith(printer, [&](QorCtl::Util::ObjectPrinter &p) {
        p.Begin("Hardware");
        p.Field("Vendor", s.vendor);
        p.Field("Product", s.product);
        p.Field("Serial Number", s.serial);
        p.Field("UUID", s.uuid);
        p.Field("Inventory", s.source == "machine" ? "this machine" : "built-in host");
        p.Field("CPU Packages", s.NumPackages());
        p.Field("CPU Cores", s.NumCores());
        p.Field("CPU Threads", uint32(s.ActiveCpus().size()));
        p.Field("Physical Memory", s.physMem);
        p.Field("NUMA Nodes", uint32(s.nodes.size()));
        p.Field("Power Policy", s.powerPolicy);
        p.End();
    });
}

// ---- CpuImpl ----

CpuImpl::CpuImpl(uint32 id) : id_(id) {}

namespace {
// Returns a copy of the CPU's state or throws through NoCpu; getters that only need the check
// discard the result, so a handle to a vanished CPU raises instead of reporting stale data.
CpuState CpuOf(uint32 id, HwState const &s) {
    CpuState const *c = s.FindCpu(id);
    if (!c) NoCpu(id, s);
    return *c;
}
}  // namespace

// Validates first so a handle whose CPU is no longer active throws rather than returning its id.
uint32 CpuImpl::GetId() {
    CpuOf(id_, HwModel::Snapshot());
    return id_;
}
// Family, model, stepping, speeds and vendor are host-wide snapshot fields, so every active CPU
// reports the same values; CpuOf only checks this one exists.
int CpuImpl::GetFamily() {
    HwState s = HwModel::Snapshot();
    CpuOf(id_, s);
    return s.family;
}
int CpuImpl::GetModel() {
    HwState s = HwModel::Snapshot();
    CpuOf(id_, s);
    return s.model;
}
int CpuImpl::GetType() {
    CpuOf(id_, HwModel::Snapshot());
    return 0;  // an original OEM processor
}
int CpuImpl::GetStepping() {
    HwState s = HwModel::Snapshot();
    CpuOf(id_, s);
    return s.stepping;
}
uint64 CpuImpl::GetCpuSpeed() {
    HwState s = HwModel::Snapshot();
    CpuOf(id_, s);
    return s.speedHz;
}
uint64 CpuImpl::GetBusSpeed() {
    HwState s = HwModel::Snapshot();
    CpuOf(id_, s);
    return s.busHz;
}
std::string CpuImpl::GetVendorName() {
    HwState s = HwModel::Snapshot();
    CpuOf(id_, s);
    return s.cpuVendor;
}

// Packs the leaf-1 signature: stepping in bits 0-3, model low nibble 4-7, base family 8-11, model
// high nibble 16-19, extended family 20-27; families above 0xf become base 0xf plus the remainder
// in the extended field. Example: family 6, model 0x55, stepping 4 gives 0x00050654; family 0x17,
// model 1, stepping 2 gives 0x00800f12.
HostCtl::Hardware::CpuId CpuImpl::GetCpuId() {
    HwState s = HwModel::Snapshot();
    CpuOf(id_, s);
    HostCtl::Hardware::CpuId id;
    id.maxLeaf = 0x16;
    id.vendor = s.cpuVendor;
    uint32 family = uint32(s.family), model = uint32(s.model);
    uint32 baseFamily = family > 0xf ? 0xf : family, extFamily = family > 0xf ? family - 0xf : 0;
    id.signature = (uint32(s.stepping) & 0xf) | ((model & 0xf) << 4) | (baseFamily << 8) |
                   (((model >> 4) & 0xf) << 16) | ((extFamily & 0xff) << 20);
    // Each kEdx flag found in the snapshot sets its bit in features.
    for (auto const &f : kEdx)
        if (s.HasFlag(f.flag)) id.features |= 1u << f.bit;
    return id;
}

uint32 CpuImpl::GetCpuPackageId() { return CpuOf(id_, HwModel::Snapshot()).package; }

// L2 sharers are the active CPUs on the same package and core, that is this core's hardware
// threads; associativity and line size are fixed figures. With no L2 size every field reads zero.
void CpuImpl::GetL2CacheData(HostCtl::Hardware::CpuCache &cache) {
    HwState s = HwModel::Snapshot();
    CpuState c = CpuOf(id_, s);
    uint64 sharing = 0;
    // The comparison adds as 0 or 1, counting matches.
    for (CpuState const &o : s.ActiveCpus()) sharing += o.package == c.package && o.core == c.core;
    cache.size = s.l2Size;
    cache.assoc = s.l2Size ? 16 : 0;
    cache.lineSize = s.l2Size ? 64 : 0;
    cache.cpuCount = s.l2Size ? sharing : 0;
}

// L3 counts every active CPU in the package as a sharer; a package of 8 cores with 2 threads each
// gives cpuCount 16.
void CpuImpl::GetL3CacheData(HostCtl::Hardware::CpuCache &cache) {
    HwState s = HwModel::Snapshot();
    CpuState c = CpuOf(id_, s);
    uint64 sharing = 0;
    for (CpuState const &o : s.ActiveCpus()) sharing += o.package == c.package;
    cache.size = s.l3Size;
    cache.assoc = s.l3Size ? 11 : 0;
    cache.lineSize = s.l3Size ? 64 : 0;
    cache.cpuCount = s.l3Size ? sharing : 0;
}

uint32 CpuImpl::GetApicId() { return CpuOf(id_, HwModel::Snapshot()).apic; }
uint32 CpuImpl::GetNode() { return CpuOf(id_, HwModel::Snapshot()).node; }

// Re-reads the whole area first, then throws if this CPU is gone from the new snapshot, so the
// refresh itself still takes effect.
void CpuImpl::Refresh() { CpuOf(id_, HwModel::Refresh()); }
void CpuImpl::LoadConfig() { QorCtlObject::LoadConfig(); }
std::string CpuImpl::GetName() const { return "cpu" + std::to_string(id_); }

// Topology fields come from this CPU's own state; model and speed are host-wide.
void CpuImpl::Print(QorCtl::Util::ObjectPrinter *printer) {
    HwState s = HwModel::Snapshot();
    CpuState c = CpuOf(id_, s);
    PrintWith(printer, [&](QorCtl::Util::ObjectPrinter &p) {
        p.Begin("CPU " + std::to_string(id_));
        p.Field("Package", c.package);
        p.Field("Core", c.core);
        p.Field("Thread", c.thread);
        p.Field("APIC Id", c.apic);
        p.Field("NUMA Node", c.node);
        p.Field("Model", s.modelName);
        p.Field("Speed (Hz)", s.speedHz);
        p.End();
    });
}

// ---- CpuInfoImpl ----

CpuInfoImpl::CpuInfoImpl() {}

uint32 CpuInfoImpl::GetNumCpuPackages() { return HwModel::Snapshot().NumPackages(); }
uint32 CpuInfoImpl::GetNumCpuCores() { return HwModel::Snapshot().NumCores(); }
// Every core is reported as licensable.
uint32 CpuInfoImpl::GetNumLicensableCpuCores() { return HwModel::Snapshot().NumCores(); }
// Counts only the active CPUs in the snapshot.
uint32 CpuInfoImpl::GetNumCpuThreads() { return uint32(HwModel::Snapshot().ActiveCpus().size()); }
bool CpuInfoImpl::GetHyperthreadingActive() { return HwModel::Snapshot().htActive; }
bool CpuInfoImpl::GetHyperthreadingAvailable() { return HwModel::Snapshot().htAvailable; }
bool CpuInfoImpl::GetHyperthreadingEnabled() { return HwModel::Snapshot().htEnabled; }
int CpuInfoImpl::GetHVSupport() { return HwModel::Snapshot().hvSupport; }

// True only when the list holds just HV_REPLAY_SUPPORTED, which ReplayReasons adds only when
// nothing else was found.
bool CpuInfoImpl::GetHVReplayCapable() {
    return ReplayReasons(HwModel::Snapshot()).front() == CpuInfo::HV_REPLAY_SUPPORTED;
}

bool CpuInfoImpl::GetSLC64Capable() { return HwModel::Snapshot().HasFlag("lm"); }
// Returns the first reason; when several apply the processor check comes before the firmware
// check.
int CpuInfoImpl::GetHVReplayDisabledReason() { return ReplayReasons(HwModel::Snapshot()).front(); }

std::vector<CpuInfo::HVReplayDisabledReason> CpuInfoImpl::GetHVReplayDisabledReasons() {
    return ReplayReasons(HwModel::Snapshot());
}

// A value outside the six cases falls out of the switch and throws hw.replay.reason.
std::string CpuInfoImpl::GetHVReplayDisabledReasonString(CpuInfo::HVReplayDisabledReason reason) {
    switch (reason) {
        case HV_REPLAY_SUPPORTED:
            return "Record and replay is supported";
        case HV_REPLAY_INCOMPATIBLE_CPU:
            return "The processors do not support record and replay";
        case HV_REPLAY_HV_DISABLED:
            return "Hardware virtualization is disabled in the firmware";
        case HV_REPLAY_CPUID_MAXVAL:
            return "The firmware limits the processor identification leaves";
        case HV_REPLAY_OLD_BIOS:
            return "The firmware is too old for record and replay";
        case HV_REPLAY_INTERNAL_ERROR:
            return "Record and replay support could not be determined";
    }
    throw HostCtlException(
        "Unknown reason " + std::to_string(int(reason)) + " for record and replay being unavailable (known: 0 to 5)",
        VobMessage("hw.replay.reason", {std::to_string(int(reason))}));
}

// Either flag name is enough.
bool CpuInfoImpl::GetHwMmuSupported() {
    HwState s = HwModel::Snapshot();
    return s.HasFlag("ept") || s.HasFlag("npt");
}

// Needs the extensions enabled as well as hardware MMU support.
bool CpuInfoImpl::GetNVOA() { return HwModel::Snapshot().hvSupport == HV_ENABLED && GetHwMmuSupported(); }
std::string CpuInfoImpl::GetModelName() { return HwModel::Snapshot().modelName; }

// Checks the id against the current snapshot before handing out the kept object, so an unknown id
// throws and no CpuImpl is created for it.
HostCtl::Hardware::Cpu *CpuInfoImpl::GetCpuById(uint32 id) {
    CpuOf(id, HwModel::Snapshot());
    return KeptCpu(id);
}

// Stores only htEnabled; htActive and htAvailable are separate fields, so this call does not
// change the active CPU count here.
void CpuInfoImpl::SetHyperthreadingEnabled(bool enabled) {
    HwModel::ChangePlatform([&](Store::Txn &, Store::Record &r) { r.Set("htEnabled", int64_t(enabled)); });
}

// -1 selects every active CPU.
std::vector<HostCtl::Hardware::Cpu *> CpuInfoImpl::GetCpus() { return CpusOf(HwModel::Snapshot(), -1); }

// Each space-separated flag becomes "cpuid." plus the flag upper-cased, valued "0" when either
// non-null mask lists the flag in hidden and "1" otherwise. Example: flags "sse2 avx" with avx
// hidden give cpuid.AVX 0 and cpuid.SSE2 1; a repeated flag yields one key.
std::map<std::string, std::string> CpuInfoImpl::GetHostFeatureCapability(VMFeatureMasks const *first,
                                                                         VMFeatureMasks const *second) {
    std::map<std::string, std::string> out;
    // The trailing space ends the last flag, so find never returns npos inside the loop.
    std::string flags = HwModel::Snapshot().flags + " ";
    size_t pos = 0;
    while (pos < flags.size()) {
        size_t end = flags.find(' ', pos);
        std::string f = flags.substr(pos, end - pos);
        pos = end + 1;
        // Consecutive spaces yield empty pieces, which are skipped.
        if (f.empty()) continue;
        std::string key = "cpuid." + f;
        // Offset 6 skips "cpuid." so only the flag part is upper-cased.
        std::transform(key.begin() + 6, key.end(), key.begin() + 6, [](unsigned char c) { return std::toupper(c); });
        bool hidden = false;
        for (VMFeatureMasks const *m : {first, second})
            if (m && std::find(m->hidden.begin(), m->hidden.end(), f) != m->hidden.end()) hidden = true;
        out[key] = hidden ? "0" : "1";
    }
    return out;
}

// Groups active CPUs by package and counts distinct cores in each, returning one kept object per
// package in ascending id. Existing objects are overwritten with the new values so pointers held
// earlier see them; a package with no active CPUs is left out but its object stays kept.
std::vector<HostCtl::Hardware::CpuPackage *> CpuInfoImpl::GetCpuPackages() {
    HwState s = HwModel::Snapshot();
    std::map<uint32, std::vector<uint32>> cpus;
    std::map<uint32, std::set<uint32>> cores;
    for (CpuState const &c : s.ActiveCpus()) {
        cpus[c.package].push_back(c.id);
        cores[c.package].insert(c.core);
    }
    // The lock is taken only after grouping, so just the map access is serialised.
    Objects &o = Kept();
    std::lock_guard<std::mutex> lock(o.mutex);
    std::vector<HostCtl::Hardware::CpuPackage *> out;
    for (auto const &p : cpus) {
        HostCtl::Hardware::CpuPackage fresh(p.first, p.second, uint32(cores[p.first].size()));
        HostCtl::Hardware::CpuPackage *&slot = o.packages[p.first];
        if (!slot)
            slot = new HostCtl::Hardware::CpuPackage(fresh);
        else
            *slot = fresh;
        out.push_back(slot);
    }
    return out;
}

void CpuInfoImpl::Refresh() { HwModel::Refresh(); }

void CpuInfoImpl::Print(QorCtl::Util::ObjectPrinter *printer) {
    HwState s = HwModel::Snapshot();
    PrintWith(printer, [&](QorCtl::Util::ObjectPrinter &p) {
        p.Begin("CPU Info");
        p.Field("Model", s.modelName);
        p.Field("Packages", s.NumPackages());
        p.Field("Cores", s.NumCores());
        p.Field("Threads", uint32(s.ActiveCpus().size()));
        p.Field("Hyperthreading Available", s.htAvailable);
        p.Field("Hyperthreading Enabled", s.htEnabled);
        p.Field("Hyperthreading Active", s.htActive);
        p.End();
    });
}

std::string CpuInfoImpl::GetName() const { return "cpu"; }
void CpuInfoImpl::LoadConfig() { QorCtlObject::LoadConfig(); }

// Fills keys from one snapshot, overwriting existing ones and leaving others; a HostCtlException
// from the snapshot is swallowed, while other exceptions still propagate.
void CpuInfoImpl::GetHostParameters(std::tr1::unordered_map<std::string, std::string> &params) {
    try {
        HwState s = HwModel::Snapshot();
        params["cpu.vendor"] = s.cpuVendor;
        params["cpu.model"] = s.modelName;
        params["cpu.family"] = std::to_string(s.family);
        params["cpu.packages"] = std::to_string(s.NumPackages());
        params["cpu.cores"] = std::to_string(s.NumCores());
        params["cpu.threads"] = std::to_string(s.ActiveCpus().size());
        params["cpu.speedHz"] = std::to_string(s.speedHz);
        params["memory.physical"] = std::to_string(s.physMem);
    } catch (HostCtlException const &) {
        // Declares no exception: a host that cannot be read adds nothing.
    }
}

// ---- MemoryInfoImpl ----

MemoryInfoImpl::MemoryInfoImpl() {}

uint64 MemoryInfoImpl::GetPhysicalMemory() { return HwModel::Snapshot().physMem; }
// All physical memory is reported as reliable.
uint64 MemoryInfoImpl::GetReliableMemory() { return HwModel::Snapshot().physMem; }
uint64 MemoryInfoImpl::GetTorvaneMemory() { return HwModel::Snapshot().KernelMemory(); }

// Free memory is physical memory less kernel memory and the active service console, cosActive
// being in MB; it clamps to zero when the used total reaches physical memory.
uint64 MemoryInfoImpl::GetTorvaneFreeMemory() {
    HwState s = HwModel::Snapshot();
    uint64 used = s.KernelMemory() + uint64(s.cosActive) * kMiB;
    return s.physMem > used ? s.physMem - used : 0;
}

uint64 MemoryInfoImpl::GetServiceConsoleMemory() { return uint64(HwModel::Snapshot().cosActive) * kMiB; }
uint32 MemoryInfoImpl::GetServiceConsoleReservedMem() { return HwModel::Snapshot().cosReserved; }

// Limits are in MB: normally DEFAULT_COS_MEMORY up to a quarter of physical memory, with force 128
// up to half. Example: 8192 MB physical allows up to 2048 unforced and 128 to 4096 forced. physMem
// is read from the record being changed rather than the snapshot, and only cosReserved is written,
// not the cosActive the usage figures read.
void MemoryInfoImpl::SetServiceConsoleReservedMem(uint32 megabytes, bool force) {
    HwModel::ChangePlatform([&](Store::Txn &, Store::Record &r) {
        uint64 physMb = uint64(r.Int("physMem")) / kMiB;
        uint64 lo = force ? 128 : DEFAULT_COS_MEMORY, hi = force ? physMb / 2 : physMb / 4;
        if (megabytes < lo || megabytes > hi)
            HwModel::Refuse("Service console memory of " + std::to_string(megabytes) + " MB is out of range [" +
                            std::to_string(lo) + ", " + std::to_string(hi) + "]" +
                            (force ? std::string() : "; force allows 128 MB up to half of the host's memory"));
        r.Set("cosReserved", int64_t(megabytes));
    });
}

// The figures are derived from the snapshot rather than measured: the kernel heap is a quarter of
// kernel memory with a sixth in use, and the storage heap grows 512 KiB per active CPU.
std::vector<HostCtl::Hardware::Heap *> MemoryInfoImpl::GetHeapStats() {
    HwState s = HwModel::Snapshot();
    // The kernel's heaps: sizes follow the host's memory and processors.
    struct {
        char const *name;
        uint64 max, used;
        bool growable;
    } const heaps[] = {
        {"kernel", s.KernelMemory() / 4, s.KernelMemory() / 6, true},
        {"netPktHeap", 128 * kMiB, 24 * kMiB, true},
        {"storage", 64 * kMiB + 512 * 1024 * uint64(s.ActiveCpus().size()), 11 * kMiB, true},
        {"config", 16 * kMiB, 3 * kMiB, false},
    };
    Objects &o = Kept();
    std::lock_guard<std::mutex> lock(o.mutex);
    std::vector<HostCtl::Hardware::Heap *> out;
    // Growable heaps report twice their use capped at max as the current size; fixed ones sit at
    // max. Example: storage on 8 CPUs has max 68 MiB and use 11 MiB, so current 22 MiB, available
    // 11 MiB, releasable 5.5 MiB, 50 percent free of current.
    for (auto const &h : heaps) {
        // Kept by name, so repeated calls reuse and refill the same objects.
        HostCtl::Hardware::Heap *&slot = o.heaps[h.name];
        if (!slot) slot = new HostCtl::Hardware::Heap;
        HostCtl::Hardware::Heap &x = *slot;
        x.name = h.name;
        x.growable = h.growable;
        x.maxSize = h.max;
        x.currentSize = h.growable ? std::min(h.max, h.used * 2) : h.max;
        x.currentAllocation = h.used;
        x.currentAvailable = x.currentSize - h.used;
        x.currentReleasable = x.currentAvailable / 2;
        x.percentFreeOfCurrent = x.currentAvailable * 100 / x.currentSize;
        x.maxAvailable = h.max - h.used;
        x.percentFreeOfMax = x.maxAvailable * 100 / h.max;
        x.precentReleasable = x.currentReleasable * 100 / x.currentSize;
        out.push_back(slot);
    }
    return out;
}

uint64 MemoryInfoImpl::GetPageSize() { return kPageSize; }
uint64 MemoryInfoImpl::GetTotalPages() { return HwModel::Snapshot().physMem / kPageSize; }
// Derived from GetTorvaneFreeMemory, so kernel and service-console memory are excluded.
uint64 MemoryInfoImpl::GetFreePages() { return GetTorvaneFreeMemory() / kPageSize; }
uint64 MemoryInfoImpl::GetSharedPages() { return 0; }  // no virtual machine runs pages shared
uint64 MemoryInfoImpl::GetCommonPages() { return 0; }
uint64 MemoryInfoImpl::GetSystemHeapSize() { return HwModel::Snapshot().KernelMemory() / 4; }
// Matches the kernel heap row of GetHeapStats: a quarter of kernel memory less the sixth in use.
// Example: 12 GiB kernel memory gives size 3 GiB and free 1 GiB.
uint64 MemoryInfoImpl::GetSystemHeapFree() { return GetSystemHeapSize() - HwModel::Snapshot().KernelMemory() / 6; }
uint64 MemoryInfoImpl::GetSystemCodeSize() { return 48 * kMiB; }

// The same used total GetTorvaneFreeMemory subtracts from physical memory.
uint64 MemoryInfoImpl::GetSystemMemoryUsage() {
    HwState s = HwModel::Snapshot();
    return s.KernelMemory() + uint64(s.cosActive) * kMiB;
}

uint64 MemoryInfoImpl::GetNumNUMANodes() { return HwModel::Snapshot().nodes.size(); }
void MemoryInfoImpl::Refresh() { HwModel::Refresh(); }

void MemoryInfoImpl::Print(QorCtl::Util::ObjectPrinter *printer) {
    HwState s = HwModel::Snapshot();
    PrintWith(printer, [&](QorCtl::Util::ObjectPrinter &p) {
        p.Begin("Memory");
        p.Field("Physical Memory", s.physMem);
        p.Field("Kernel Memory", s.KernelMemory());
        p.Field("Service Console Reserved (MB)", s.cosReserved);
        p.Field("NUMA Nodes", uint32(s.nodes.size()));
        p.End();
    });
}

std::string MemoryInfoImpl::GetName() const { return "memory"; }
void MemoryInfoImpl::LoadConfig() { QorCtlObject::LoadConfig(); }

// ---- NUMA ----

NumaInfoImpl::NumaInfoImpl() {}

int NumaInfoImpl::GetNumNumaNodes() { return int(HwModel::Snapshot().nodes.size()); }

// One kept object per node in snapshot order, created on first sight; objects for nodes that later
// vanish stay kept and throw on use.
std::vector<HostCtl::Hardware::NumaNode *> NumaInfoImpl::GetNumaNodes() {
    HwState s = HwModel::Snapshot();
    Objects &o = Kept();
    std::lock_guard<std::mutex> lock(o.mutex);
    std::vector<HostCtl::Hardware::NumaNode *> out;
    for (HwModel::NodeState const &n : s.nodes) {
        NumaNodeImpl *&slot = o.nodes[n.id];
        if (!slot) slot = new NumaNodeImpl(uint8(n.id));
        out.push_back(slot);
    }
    return out;
}

void NumaInfoImpl::Refresh() { HwModel::Refresh(); }

void NumaInfoImpl::Print(QorCtl::Util::ObjectPrinter *printer) {
    HwState s = HwModel::Snapshot();
    PrintWith(printer, [&](QorCtl::Util::ObjectPrinter &p) {
        p.Begin("NUMA");
        for (HwModel::NodeState const &n : s.nodes)
            p.Field("Node " + std::to_string(n.id),
                    std::to_string(n.begin) + " + " + std::to_string(n.length) + " bytes");
        p.End();
    });
}

std::string NumaInfoImpl::GetName() const { return "numa"; }
void NumaInfoImpl::LoadConfig() { QorCtlObject::LoadConfig(); }

NumaNodeImpl::NumaNodeImpl(uint8 id) : id_(id) {}

namespace {
// Copies the node's state or throws through NoNode, so a handle to a vanished node raises.
HwModel::NodeState NodeOf(uint32 id, HwState const &s) {
    HwModel::NodeState const *n = s.FindNode(id);
    if (!n) NoNode(id, s);
    return *n;
}
}  // namespace

// Returns the stored id without consulting the snapshot, unlike CpuImpl::GetId.
int NumaNodeImpl::GetId() { return id_; }
uint64 NumaNodeImpl::GetMemoryRangeBegin() { return NodeOf(id_, HwModel::Snapshot()).begin; }
uint64 NumaNodeImpl::GetMemoryRangeLength() { return NodeOf(id_, HwModel::Snapshot()).length; }

// Checks the node still exists, then picks the active CPUs whose node field equals this id.
std::vector<HostCtl::Hardware::Cpu *> NumaNodeImpl::GetCpus() {
    HwState s = HwModel::Snapshot();
    NodeOf(id_, s);
    return CpusOf(s, id_);
}

// Re-reads the area first, then throws if this node is gone from the new snapshot.
void NumaNodeImpl::Refresh() { NodeOf(id_, HwModel::Refresh()); }

void NumaNodeImpl::Print(QorCtl::Util::ObjectPrinter *printer) {
    HwState s = HwModel::Snapshot();
    HwModel::NodeState n = NodeOf(id_, s);
    PrintWith(printer, [&](QorCtl::Util::ObjectPrinter &p) {
        p.Begin("NUMA Node " + std::to_string(id_));
        p.Field("Memory Begin", n.begin);
        p.Field("Memory Length", n.length);
        // Counting through CpusOf also creates kept CPU objects for this node's CPUs.
        p.Field("CPUs", uint32(CpusOf(s, id_).size()));
        p.End();
    });
}

std::string NumaNodeImpl::GetName() const { return "node" + std::to_string(id_); }
void NumaNodeImpl::LoadConfig() { QorCtlObject::LoadConfig(); }

}  // namespace Hardware
}  // namespace QorCtl
