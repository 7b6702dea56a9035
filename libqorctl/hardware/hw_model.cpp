/*
 * Builds and serves the hardware area of the simulated host in the object store. Seeding inserts
 * boot devices, one platform record, NUMA nodes and logical processors, taken from a built-in
 * inventory or read from this Linux machine's /proc and /sys files. The per-kind check functions
 * return a reason to refuse an object, or an empty string. Read turns the stored objects into an
 * HwState, and Refresh, Snapshot and ChangePlatform keep one process-wide copy of it under a
 * mutex. Settings that act only at boot are latched in the store's metadata against the boot
 * count, so a change shows in the active value only after the next boot.
 */
#include "hw_model.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "../host/model.h"
#include "hardware/boot.h"
#include "lib/exception.h"

namespace QorCtl {
namespace HwModel {

using HostCtl::Hardware::BootDevice;
using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;

// Kind names as registered with the store; hw.cpu's node field names hw.numa as the kind it refers
// to.
char const kBoot[] = "hw.boot";
char const kPlatform[] = "hw.platform";
char const kNuma[] = "hw.numa";
char const kCpu[] = "hw.cpu";
// The id of the one platform object; every platform read and check looks it up under this id.
char const kPlatformId[] = "platform";

namespace {

constexpr uint64 kMiB = 1024ull * 1024;
constexpr uint64 kGiB = 1024 * kMiB;
// Lower bound in megabytes of the service console reservation, shared by the machine seed and
// CheckPlatform.
constexpr int64_t kMinCosMb = 128;

// The accepted power policy names, compared byte for byte by CheckPlatform.
char const *const kPolicies[] = {"Balanced", "High Performance", "Low Power", "Custom"};

std::string Num(uint64 v) { return std::to_string(v); }

}  // namespace

// The same text goes into the exception and into the "hw.refused" message, so a caller sees one
// wording whichever it reads.
void Refuse(std::string const &message) { throw HostCtlException(message, VobMessage("hw.refused", {message})); }

// Joins the indices with commas, with no comma before the first: {2,0,1} gives "2,0,1", and an
// empty order gives "".
std::string EncodeOrder(std::vector<uint32> const &order) {
    std::string out;
    for (uint32 i : order) out += (out.empty() ? "" : ",") + std::to_string(i);
    return out;
}

// Accepts only comma-separated runs of one to four decimal digits. An empty item, as in "0,,1",
// fails inside the loop.
bool DecodeOrder(std::string const &text, std::vector<uint32> &out) {
    out.clear();
    if (text.empty()) return true;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (item.empty() || item.size() > 4 || item.find_first_not_of("0123456789") != std::string::npos) return false;
        out.push_back(uint32(std::atoi(item.c_str())));
    }
    // getline yields no empty item after a final comma, so "0,1," would pass the loop with {0,1};
    // this test refuses it.
    return text.back() != ',';
}

// Padding both sides with blanks makes this a whole-word match: "sse" does not match a list
// holding only "sse2".
bool HwState::HasFlag(std::string const &flag) const {
    return (" " + flags + " ").find(" " + flag + " ") != std::string::npos;
}

// With hyperthreading inactive, only thread 0 of each core counts, so the default host's 32
// logical processors give 16.
std::vector<CpuState> HwState::ActiveCpus() const {
    std::vector<CpuState> out;
    for (CpuState const &c : cpus)
        if (htActive || c.thread == 0) out.push_back(c);
    return out;
}

// A thread that is inactive under the current setting is not found, even though its id is stored.
CpuState const *HwState::FindCpu(uint32 id) const {
    for (CpuState const &c : cpus)
        if (c.id == id && (htActive || c.thread == 0)) return &c;
    return nullptr;
}

NodeState const *HwState::FindNode(uint32 id) const {
    for (NodeState const &n : nodes)
        if (n.id == id) return &n;
    return nullptr;
}

// Counts over all stored processors, inactive threads included, so the result does not depend on
// hyperthreading.
uint32 HwState::NumPackages() const {
    std::set<uint32> p;
    for (CpuState const &c : cpus) p.insert(c.package);
    return uint32(p.size());
}

// A core is a distinct (package, core) pair; core ids repeat across packages, so the pair is
// needed.
uint32 HwState::NumCores() const {
    std::set<std::pair<uint32, uint32>> cores;
    for (CpuState const &c : cpus) cores.insert({c.package, c.core});
    return uint32(cores.size());
}

// Example: 128 GiB over two nodes gives 96 MiB + 2 GiB + 16 MiB = 2160 MiB.
uint64 HwState::KernelMemory() const {
    // Code and data of the kernel: a fixed part and a share of memory.
    return 96 * kMiB + physMem / 64 + uint64(nodes.size()) * 8 * kMiB;
}

// ---- the seeds ----

namespace {

// The built-in host's platform record. MachineInventory starts from it too and overwrites the
// fields it can read, so fields it never sets, such as busHz and smc, keep these values.
Store::Record PlatformRecord() {
    Store::Record r;
    r.Set("source", "default").Set("vendor", "Qorvane Systems").Set("product", "QS-2200 Rack Server");
    r.Set("serial", "QS22-7F3K9-0042").Set("uuid", "5a17c0de-0042-3510-8052-7a3e91c40d22");
    r.Set("cpuVendor", "QorvaneGenuine").Set("modelName", "Qorvane QX-3600 @ 3.60GHz");
    r.Set("flags",
          "fpu vme de pse tsc msr pae mce cx8 apic sep mtrr pge mca cmov pat pse36 clflush mmx fxsr sse "
          "sse2 ss ht syscall nx pdpe1gb rdtscp lm constant_tsc nopl xtopology pni pclmulqdq vmx ssse3 "
          "fma cx16 pcid sse4_1 sse4_2 x2apic movbe popcnt aes xsave avx f16c rdrand lahf_lm abm "
          "ept vpid avx2 bmi1 bmi2 erms invpcid avx512f");
    r.Set("family", int64_t(6)).Set("model", int64_t(85)).Set("stepping", int64_t(7));
    r.Set("speedHz", int64_t(3600000000LL)).Set("busHz", int64_t(100000000LL));
    r.Set("l2Size", int64_t(1 * kMiB)).Set("l3Size", int64_t(25344 * 1024));
    r.Set("physMem", int64_t(128 * kGiB)).Set("hvSupport", int64_t(3));
    r.Set("htAvailable", int64_t(1)).Set("ipmi", int64_t(1)).Set("smc", int64_t(0));
    r.Set("powerSupport", "ACPI P-states, ACPI C-states");
    r.Set("htEnabled", int64_t(1)).Set("cosReserved", int64_t(272)).Set("powerPolicy", "Balanced");
    return r;
}

struct SeedBoot {
    char const *description;
    BootDevice::BootDeviceType type;
    bool enabled;
};
// The boot devices of both inventories; a device's id is its index in this table.
SeedBoot const kBootDevices[] = {
    {"Hard Disk: QS RAID 1 (Integrated)", BootDevice::BOOT_DEV_HARDDISK, true},
    {"USB: Internal SD module", BootDevice::BOOT_DEV_USB, true},
    {"CD-ROM: SATA optical drive", BootDevice::BOOT_DEV_CDROM, true},
    {"Embedded Network: NIC 1 (PXE)", BootDevice::BOOT_DEV_EMBNET, true},
    {"Floppy: virtual media", BootDevice::BOOT_DEV_FLOPPY, false},
};

// Inserts the devices with ids "0", "1", ... in table order, which the boot order below relies on.
void InsertBoot(std::vector<Store::Object> &out) {
    for (size_t i = 0; i < sizeof kBootDevices / sizeof kBootDevices[0]; ++i) {
        Store::Record r;
        r.Set("description", kBootDevices[i].description).Set("type", int64_t(kBootDevices[i].type));
        r.Set("enabled", int64_t(kBootDevices[i].enabled));
        out.push_back({kBoot, std::to_string(i), r});
    }
}

// The initial boot order is table order: "0,1,2,3,4" for the five devices.
std::string BootOrderText() {
    std::vector<uint32> order;
    for (size_t i = 0; i < sizeof kBootDevices / sizeof kBootDevices[0]; ++i) order.push_back(uint32(i));
    return EncodeOrder(order);
}

// The node goes in as its id in text, because the node field is a reference to an hw.numa object.
Store::Object CpuObject(uint32 id, uint32 package, uint32 core, uint32 thread, uint32 apic, uint32 node) {
    Store::Record r;
    r.Set("package", int64_t(package)).Set("core", int64_t(core)).Set("thread", int64_t(thread));
    r.Set("apic", int64_t(apic)).Set("node", std::to_string(node));
    return {kCpu, std::to_string(id), r};
}

Store::Object NodeObject(uint32 id, uint64 begin, uint64 length) {
    Store::Record r;
    r.Set("begin", int64_t(begin)).Set("length", int64_t(length));
    return {kNuma, std::to_string(id), r};
}

// Two packages of 8 cores with 2 threads each; a node per package. Logical
// processors are numbered thread-major within a core, as the kernel does.
std::vector<Store::Object> DefaultInventory() {
    // Boot devices, then the platform, then nodes, then processors: CheckNode needs the platform
    // to exist first, and processors refer to nodes.
    std::vector<Store::Object> out;
    InsertBoot(out);
    Store::Record platform = PlatformRecord();
    platform.Set("bootOrder", BootOrderText());
    out.push_back({kPlatform, kPlatformId, platform});
    // Node 0 starts above the first 2 GiB hole below 4 GiB is left out.
    out.push_back(NodeObject(0, 0, 64 * kGiB - 512 * kMiB));
    // Node 1 covers the second 64 GiB.
    out.push_back(NodeObject(1, 64 * kGiB, 64 * kGiB));
    uint32 id = 0;
    // id counts up with thread innermost, so id = package*16 + core*2 + thread, and apic =
    // package*32 + core*2 + thread. For package 1, core 3, thread 1 that is id 23 and APIC id 39.
    for (uint32 package = 0; package < 2; ++package)
        for (uint32 core = 0; core < 8; ++core)
            for (uint32 thread = 0; thread < 2; ++thread, ++id)
                out.push_back(CpuObject(id, package, core, thread, package * 32 + core * 2 + thread, package));
    return out;
}

// Only the first line is read, with trailing blanks and line ends removed. A missing or empty file
// gives "".
std::string ReadLine(std::string const &path) {
    std::ifstream in(path.c_str());
    std::string line;
    if (!in || !std::getline(in, line)) return std::string();
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

// Leading blanks and tabs go, and trailing ones plus CR and LF. If a is found then b is found too,
// so substr never sees npos.
std::string Trim(std::string s) {
    size_t a = s.find_first_not_of(" \t");
    size_t b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// "0-3,8,10-11" -> {0,1,2,3,8,10,11}
std::vector<uint32> ParseList(std::string const &text) {
    std::vector<uint32> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        item = Trim(item);
        // Items that are blank after trimming are skipped, so "0-3,,8" parses like "0-3,8".
        if (item.empty()) continue;
        unsigned long lo = 0, hi = 0;
        if (std::sscanf(item.c_str(), "%lu-%lu", &lo, &hi) == 2) {
            // A reversed range such as "5-3" adds nothing, and one range adds at most 65536 ids.
            // Items that do not start with a number are dropped.
            for (unsigned long i = lo; i <= hi && i - lo < 65536; ++i) out.push_back(uint32(i));
        } else if (std::sscanf(item.c_str(), "%lu", &lo) == 1) {
            out.push_back(uint32(lo));
        }
    }
    return out;
}

// A printable value of at most 128 bytes (DMI strings are the firmware's).
std::string Clean(std::string const &text, char const *fallback) {
    std::string out;
    // Keeps printable ASCII only, and stops adding after 128 bytes; trimming happens after the
    // cut.
    for (char c : text)
        if (c >= 0x20 && c < 0x7f && out.size() < 128) out += c;
    out = Trim(out);
    // An empty result takes the fallback, which for the serial is itself empty.
    return out.empty() ? fallback : out;
}

}  // namespace

// root prefixes every path read, so a tree of copied /proc and /sys files can stand in for the
// machine. Files that cannot be opened yield nothing, and the steps below fall back to defaults.
std::vector<Store::Object> MachineInventory(std::string const &root) {
    struct Proc {
        uint32 id = 0, package = 0, core = 0, apic = 0;
        bool hasCore = false, hasApic = false;
    };
    std::vector<Proc> procs;
    Store::Record platform = PlatformRecord();
    platform.Set("source", "machine");
    {
        std::ifstream in((root + "/proc/cpuinfo").c_str());
        std::string line;
        Proc cur;
        bool open = false;
        // Pushes the processor being read, if one is open, and starts afresh. It runs on each
        // "processor" key, on each blank line and at end of file, so a block without a "processor"
        // key is dropped.
        auto flush = [&] {
            if (open) procs.push_back(cur);
            cur = Proc();
            open = false;
        };
        while (std::getline(in, line)) {
            size_t colon = line.find(':');
            if (colon == std::string::npos) {
                if (Trim(line).empty()) flush();
                continue;
            }
            std::string key = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
            unsigned long n = std::strtoul(value.c_str(), nullptr, 10);
            // strtoul reads the leading number of the value; "cpu MHz" needs its fraction, so it
            // is parsed again with strtod.
            if (key == "processor") {
                flush();
                open = true;
                cur.id = uint32(n);
            } else if (key == "physical id") {
                cur.package = uint32(n);
            } else if (key == "core id") {
                cur.core = uint32(n);
                cur.hasCore = true;
            } else if (key == "apicid") {
                cur.apic = uint32(n);
                cur.hasApic = true;
            } else if (procs.empty()) {
                // The model of the first processor stands for all.
                if (key == "vendor_id") platform.Set("cpuVendor", Clean(value, "Unknown"));
                if (key == "model name") platform.Set("modelName", Clean(value, "Unknown processor"));
                if (key == "cpu family") platform.Set("family", int64_t(n));
                if (key == "model") platform.Set("model", int64_t(n));
                if (key == "stepping") platform.Set("stepping", int64_t(n));
                // Example: "3600.000" gives 3600000000 Hz.
                if (key == "cpu MHz") platform.Set("speedHz", int64_t(std::strtod(value.c_str(), nullptr) * 1e6));
                // "25344 KB" parses as 25344 and is stored as 25344*1024 bytes in l3Size.
                if (key == "cache size") platform.Set("l3Size", int64_t(n * 1024));
                if (key == "flags") platform.Set("flags", value);
            }
        }
        flush();
    }
    // With no processor found there is one processor with id, package and core 0.
    if (procs.empty()) {
        // No processor list (not Linux, or /proc not mounted): one processor.
        procs.push_back(Proc());
    }
    // Sorting by id before counting threads means the lowest id of a core gets thread 0.
    std::sort(procs.begin(), procs.end(), [](Proc const &a, Proc const &b) { return a.id < b.id; });
    // Threads of a core, numbered in processor order.
    std::map<std::pair<uint32, uint32>, uint32> threads;
    bool smt = false;
    std::vector<uint32> threadOf;
    for (Proc &p : procs) {
        // Without core or APIC ids each processor is its own core, so no core has a second thread
        // and SMT stays off.
        if (!p.hasCore) p.core = p.id;
        if (!p.hasApic) p.apic = p.id;
        // Thread numbers count up per (package, core): the second processor of core (0,3) gets 1,
        // which marks the machine as SMT.
        uint32 t = threads[{p.package, p.core}]++;
        threadOf.push_back(t);
        if (t > 0) smt = true;
    }
    std::string flags = platform.Text("flags");
    // The blank padding matches whole flags only, as in HwState::HasFlag.
    bool vmx = (" " + flags + " ").find(" vmx ") != std::string::npos;
    bool svm = (" " + flags + " ").find(" svm ") != std::string::npos;
    platform.Set("hvSupport", int64_t(vmx || svm ? 3 : 0));
    platform.Set("htAvailable", int64_t(smt)).Set("htEnabled", int64_t(smt));
    platform.Set("l2Size", int64_t(0));

    // Memory: /proc/meminfo, and the nodes' own totals.
    uint64 memTotal = 0;
    {
        std::ifstream in((root + "/proc/meminfo").c_str());
        std::string line;
        // /proc/meminfo gives kB; only the number after "MemTotal:" is kept, times 1024.
        while (std::getline(in, line))
            if (line.compare(0, 9, "MemTotal:") == 0) memTotal = std::strtoull(line.c_str() + 9, nullptr, 10) * 1024;
    }
    struct Node {
        uint32 id;
        uint64 bytes = 0;
        std::vector<uint32> cpus;
    };
    std::vector<Node> nodes;
    std::string nodeDir = root + "/sys/devices/system/node";
    // A missing node directory leaves the list empty; the fallback below then makes a single node.
    if (DIR *d = ::opendir(nodeDir.c_str())) {
        while (struct dirent *e = ::readdir(d)) {
            std::string name = e->d_name;
            // Only entries named "node" plus one to five digits count, which also skips "." and
            // "..".
            if (name.compare(0, 4, "node") != 0 || name.size() == 4 ||
                name.find_first_not_of("0123456789", 4) != std::string::npos || name.size() > 9)
                continue;
            Node n;
            n.id = uint32(std::atoi(name.c_str() + 4));
            n.cpus = ParseList(ReadLine(nodeDir + "/" + name + "/cpulist"));
            std::ifstream in((nodeDir + "/" + name + "/meminfo").c_str());
            std::string line;
            while (std::getline(in, line)) {
                size_t at = line.find("MemTotal:");
                // A node's meminfo line reads like "Node 0 MemTotal: ... kB", so the key is
                // searched anywhere in the line.
                if (at != std::string::npos) n.bytes = std::strtoull(line.c_str() + at + 9, nullptr, 10) * 1024;
            }
            nodes.push_back(n);
        }
        ::closedir(d);
    }
    std::sort(nodes.begin(), nodes.end(), [](Node const &a, Node const &b) { return a.id < b.id; });
    // The single node gets the machine total; its cpulist is empty, so every processor falls to it
    // below.
    if (nodes.empty()) {
        Node n;
        n.id = 0;
        n.bytes = memTotal;
        nodes.push_back(n);
    }
    uint64 sum = 0;
    for (Node const &n : nodes) sum += n.bytes;
    // With neither total readable, the host gets 1 GiB.
    if (memTotal == 0 && sum == 0) memTotal = 1 * kGiB;
    uint64 phys = std::max(memTotal, sum);
    // A node without memory of its own still gets a range of a page, so
    // that every node has a place; the host's memory grows to hold it.
    platform.Set("physMem", int64_t(phys + nodes.size() * 4096));
    // At least the default reservation, at most half of memory.
    int64_t physMb = int64_t((phys + nodes.size() * 4096) / kMiB);
    // Example: 1 GiB plus one 4096-byte node page is 1024 MB; half is 512, capped to 272. With 200
    // MB, half is 100, raised to 128.
    platform.Set("cosReserved", int64_t(std::max<int64_t>(kMinCosMb, std::min<int64_t>(272, physMb / 2))));

    // DMI: what is readable (product_uuid and the serial need root).
    std::string dmi = root + "/sys/class/dmi/id/";
    platform.Set("vendor", Clean(ReadLine(dmi + "sys_vendor"), "Unknown vendor"));
    platform.Set("product", Clean(ReadLine(dmi + "product_name"), "Unknown product"));
    // The serial keeps an empty value when unreadable, since the fallback is "".
    platform.Set("serial", Clean(ReadLine(dmi + "product_serial"), ""));
    std::string uuid = ReadLine(dmi + "product_uuid");
    std::transform(uuid.begin(), uuid.end(), uuid.begin(), [](unsigned char c) { return std::tolower(c); });
    unsigned parts[5];
    char tail = 0;
    // The count is 5 only for exactly five hex groups: a character left after the fifth makes it
    // 6, and a malformed string fewer. Any other value becomes all zeros.
    if (uuid.size() != 36 || std::sscanf(uuid.c_str(), "%8x-%4x-%4x-%4x-%x%c", &parts[0], &parts[1], &parts[2],
                                         &parts[3], &parts[4], &tail) != 5)
        uuid = "00000000-0000-0000-0000-000000000000";
    platform.Set("uuid", uuid);
    platform.Set("ipmi", int64_t(0));
    // Any non-empty governor file counts as P-state support.
    bool cpufreq = !ReadLine(root + "/sys/devices/system/cpu/cpu0/cpufreq/scaling_governor").empty();
    platform.Set("powerSupport", cpufreq ? "ACPI P-states" : "");

    std::vector<Store::Object> out;
    InsertBoot(out);
    platform.Set("bootOrder", BootOrderText());
    out.push_back({kPlatform, kPlatformId, platform});
    uint64 begin = 0;
    std::map<uint32, uint32> nodeOf;
    // Nodes are laid end to end from address 0, each with its bytes plus one page. They never
    // overlap, and their total equals the physMem set above when the node totals reach memTotal,
    // so CheckNode accepts them.
    for (Node const &n : nodes) {
        uint64 length = n.bytes + 4096;
        out.push_back(NodeObject(n.id, begin, length));
        begin += length;
        // emplace keeps the first mapping, so a processor listed by two nodes belongs to the lower
        // node id.
        for (uint32 c : n.cpus) nodeOf.emplace(c, n.id);
    }
    for (size_t i = 0; i < procs.size(); ++i) {
        Proc const &p = procs[i];
        auto it = nodeOf.find(p.id);
        // A processor no node lists goes to the lowest node.
        out.push_back(CpuObject(p.id, p.package, p.core, threadOf[i], p.apic,
                                it == nodeOf.end() ? nodes.front().id : it->second));
    }
    return out;
}

// ---- the kinds' rules ----

namespace {

// Returns an empty string when lo <= value <= hi, else the message; callers treat empty as
// "accepted".
std::string Range(std::string const &what, int64_t value, int64_t lo, int64_t hi) {
    if (value < lo || value > hi)
        return what + " " + std::to_string(value) + " is out of range [" + std::to_string(lo) + ", " +
               std::to_string(hi) + "]";
    return std::string();
}

// The checks run in order, and only the first failure's reason is returned.
std::string CheckPlatform(Store::Txn &txn, Store::Object const &o) {
    Store::Record const &r = o.rec;
    // Hyperthreading may be enabled only where the inventory says it is available.
    std::string why = Range("Hyperthreading setting", r.Int("htEnabled"), 0, 1);
    if (why.empty() && r.Int("htEnabled") && !r.Int("htAvailable"))
        why = "Hyperthreading cannot be enabled: the processors of this host run one thread per core";
    // The upper bound is half of memory, but never below 128 MB, so 128 is accepted on a host with
    // less than 256 MB.
    int64_t physMb = r.Int("physMem") / int64_t(kMiB);
    if (why.empty())
        why = Range("Service console memory (MB)", r.Int("cosReserved"), kMinCosMb,
                    std::max<int64_t>(kMinCosMb, physMb / 2));
    // The refusal text is built first and cleared on an exact match with a listed policy.
    if (why.empty()) {
        why = "Power policy " + Model::Quote(r.Text("powerPolicy")) +
              " is not one of \"Balanced\", \"High Performance\", \"Low Power\", \"Custom\"";
        for (char const *p : kPolicies)
            if (r.Text("powerPolicy") == p) why.clear();
    }
    if (why.empty()) {
        std::vector<uint32> order;
        size_t devices = txn.List(kBoot).size();
        // The order must decode and name as many entries as there are boot devices.
        bool ok = DecodeOrder(r.Text("bootOrder"), order) && order.size() == devices;
        std::vector<bool> seen(devices, false);
        for (uint32 i : order) {
            // Each entry must be a device index and appear once. With five devices, "0,1,2,3,3"
            // fails at the second 3.
            if (!ok || i >= devices || seen[i]) {
                ok = false;
                break;
            }
            seen[i] = true;
        }
        if (!ok)
            why = "Boot order " + Model::Quote(r.Text("bootOrder")) + " does not name each of the " +
                  std::to_string(devices) + " boot devices once";
    }
    return why;
}

std::string CheckNode(Store::Txn &txn, Store::Object const &o) {
    Store::Object platform;
    // The platform is needed for the memory total; the seed inserts it before any node.
    if (!txn.Find(kPlatform, kPlatformId, platform)) return "NUMA node " + o.id + " comes before the platform";
    int64_t begin = o.rec.Int("begin"), length = o.rec.Int("length");
    if (begin < 0 || length <= 0) return "NUMA node " + o.id + " has no memory range";
    // The running total starts with this node's length and adds every other node, so it is the sum
    // over all nodes.
    int64_t total = length;
    for (Store::Object const &n : txn.List(kNuma)) {
        if (n.id == o.id) continue;
        // Ranges are half-open, [begin, begin+length): a node ending at 100 and one starting at
        // 100 do not overlap.
        int64_t b = n.rec.Int("begin"), l = n.rec.Int("length");
        total += l;
        if (begin < b + l && b < begin + length)
            return "Memory range of NUMA node " + o.id + " overlaps the range of node " + n.id;
    }
    if (total > platform.rec.Int("physMem"))
        return "The NUMA nodes' memory (" + Num(uint64(total)) + " bytes) exceeds the physical memory (" +
               Num(uint64(platform.rec.Int("physMem"))) + " bytes)";
    return std::string();
}

std::string CheckCpu(Store::Txn &txn, Store::Object const &o) {
    Store::Record const &r = o.rec;
    // The reference to a node must be set; the store's reference handling is what ties it to an
    // hw.numa object.
    if (r.Text("node").empty()) return "CPU " + o.id + " is in no NUMA node";
    for (char const *f : {"package", "core", "thread", "apic"})
        if (r.Int(f) < 0 || r.Int(f) > 0xffffffffLL) return std::string("CPU ") + o.id + " has no valid " + f;
    // No two processors may share package, core and thread, because ActiveCpus and NumCores count
    // by these.
    for (Store::Object const &c : txn.List(kCpu))
        if (c.id != o.id && c.rec.Int("package") == r.Int("package") && c.rec.Int("core") == r.Int("core") &&
            c.rec.Int("thread") == r.Int("thread"))
            return "CPU " + o.id + " and CPU " + c.id + " are the same thread of the same core";
    return std::string();
}

// The type must index the table of boot names.
std::string CheckBoot(Store::Txn &, Store::Object const &o) {
    return Range("Type of boot device " + o.id, o.rec.Int("type"), BootDevice::BOOT_DEV_RESERVED,
                 BootDevice::BOOT_DEV_UNK);
}

// Which inventory the host boots with: the environment at a boot; the one
// the host booted with when a loaded configuration re-seeds it.
void Seed(Store::Txn &txn) {
    // At a boot, or when no source is recorded yet, QORCTL_HOST picks the inventory. Otherwise the
    // recorded source is reused, so a loaded configuration re-seeds the inventory the host booted
    // with.
    std::string source = txn.Meta("hw.source");
    if (txn.Meta("booting") == "1" || source.empty()) {
        char const *env = std::getenv("QORCTL_HOST");
        // Only the exact value "machine" selects this machine; anything else, or no variable,
        // gives the built-in host.
        source = env && std::string(env) == "machine" ? "machine" : "default";
        txn.SetMeta("hw.source", source);
    }
    // MachineInventory is called with an empty root, so it reads the real /proc and /sys.
    for (Store::Object const &o : source == "machine" ? MachineInventory() : DefaultInventory()) txn.Insert(o);
}

// Fields are not settable unless asked; only htEnabled, bootOrder, cosReserved and powerPolicy
// below are.
Store::FieldSpec Int(char const *name, bool settable = false) { return Store::FieldSpec::Int(name, settable); }
Store::FieldSpec Text(char const *name, bool settable = false, char const *ref = "") {
    return Store::FieldSpec::Text(name, settable, ref);
}

Store::AreaSpec HwArea() {
    Store::KindSpec boot;
    boot.name = kBoot;
    boot.what = "Boot device";
    boot.fields = {Text("description"), Int("type"), Int("enabled")};
    boot.check = CheckBoot;

    Store::KindSpec platform;
    platform.name = kPlatform;
    platform.what = "Platform";
    platform.fields = {Text("source"),
                       Text("vendor"),
                       Text("product"),
                       Text("serial"),
                       Text("uuid"),
                       Text("cpuVendor"),
                       Text("modelName"),
                       Text("flags"),
                       Int("family"),
                       Int("model"),
                       Int("stepping"),
                       Int("speedHz"),
                       Int("busHz"),
                       Int("l2Size"),
                       Int("l3Size"),
                       Int("physMem"),
                       Int("hvSupport"),
                       Int("htAvailable"),
                       Int("ipmi"),
                       Int("smc"),
                       Text("powerSupport"),
                       Int("htEnabled", true),
                       Text("bootOrder", true),
                       Int("cosReserved", true),
                       Text("powerPolicy", true)};
    platform.check = CheckPlatform;

    Store::KindSpec numa;
    numa.name = kNuma;
    numa.what = "NUMA node";
    numa.fields = {Int("begin"), Int("length")};
    numa.check = CheckNode;

    Store::KindSpec cpu;
    cpu.name = kCpu;
    cpu.what = "CPU";
    cpu.fields = {Int("package"), Int("core"), Int("thread"), Int("apic"), Text("node", false, kNuma)};
    cpu.ownerField = "node";
    cpu.check = CheckCpu;

    Store::AreaSpec area;
    area.name = "hw";
    area.rank = 1;  // its section after those of the options, network and storage
    // The kinds are listed in the order the seed inserts them, referenced kinds before those that
    // refer to them.
    area.kinds = {boot, platform, numa, cpu};
    area.seed = Seed;
    // When the store re-reads snapshots, this process's hardware snapshot is re-read with them.
    area.refreshSnapshots = [] { Refresh(); };
    return area;
}

// The area registers during static initialization, when this object is constructed.
Store::AreaRegistration registration(HwArea());

// ---- this process's snapshot ----

std::mutex &SnapMutex() {
    // The mutex and snapshot are heap objects that are never destroyed, so they stay usable
    // through process exit.
    static std::mutex *m = new std::mutex;
    return *m;
}
HwState *&Snap() {
    static HwState *s = nullptr;
    return s;
}

// strtoul stops at the first non-digit and gives 0 for text without digits.
uint32 Id(std::string const &id) { return uint32(std::strtoul(id.c_str(), nullptr, 10)); }

// A setting that takes effect at boot: its value when the host booted
// (the live state's boot count), kept beside the state as "<boots>:<value>".
int64_t AtBoot(Store::Txn &txn, char const *key, int64_t current) {
    // A latch holds "<boots>:<value>". It applies only while its boot count equals the current
    // one: with boots "3" and "3:1" the result is 1 even if the setting is now 0, and after the
    // next boot the current setting is used.
    std::string latched = txn.Meta(key), boots = txn.Meta("boots");
    size_t colon = latched.find(':');
    if (colon != std::string::npos && latched.substr(0, colon) == boots) return std::atoll(latched.c_str() + colon + 1);
    return current;
}

void Latch(Store::Txn &txn, char const *key, int64_t current) {
    // Writes only when no latch exists for this boot, so the value from before the first change
    // since boot is kept.
    std::string latched = txn.Meta(key), boots = txn.Meta("boots");
    size_t colon = latched.find(':');
    if (colon == std::string::npos || latched.substr(0, colon) != boots)
        txn.SetMeta(key, boots + ":" + std::to_string(current));
}

// Turns the stored objects into an HwState within the caller's transaction; both snapshot paths
// build their copy here.
HwState Read(Store::Txn &txn) {
    HwState s;
    Store::Record p = txn.Get(kPlatform, kPlatformId).rec;
    s.source = p.Text("source");
    s.vendor = p.Text("vendor");
    s.product = p.Text("product");
    s.serial = p.Text("serial");
    s.uuid = p.Text("uuid");
    s.cpuVendor = p.Text("cpuVendor");
    s.modelName = p.Text("modelName");
    s.flags = p.Text("flags");
    s.family = int(p.Int("family"));
    s.model = int(p.Int("model"));
    s.stepping = int(p.Int("stepping"));
    s.speedHz = uint64(p.Int("speedHz"));
    s.busHz = uint64(p.Int("busHz"));
    s.l2Size = uint64(p.Int("l2Size"));
    s.l3Size = uint64(p.Int("l3Size"));
    s.physMem = uint64(p.Int("physMem"));
    s.hvSupport = int(p.Int("hvSupport"));
    s.htAvailable = p.Int("htAvailable") != 0;
    s.htEnabled = p.Int("htEnabled") != 0;
    // Hyperthreading is active only where available and enabled as of boot, per the latch.
    s.htActive = s.htAvailable && AtBoot(txn, "hw.htActive", p.Int("htEnabled")) != 0;
    s.ipmi = p.Int("ipmi") != 0;
    s.smc = p.Int("smc") != 0;
    s.powerPolicy = p.Text("powerPolicy");
    s.powerSupport = p.Text("powerSupport");
    s.cosReserved = uint32(p.Int("cosReserved"));
    // The service console reservation in effect is likewise the value latched at boot.
    s.cosActive = uint32(AtBoot(txn, "hw.cosActive", p.Int("cosReserved")));
    s.bootedAt = txn.Meta("booted");
    for (Store::Object const &n : txn.List(kNuma)) {
        NodeState ns;
        ns.id = Id(n.id);
        ns.begin = uint64(n.rec.Int("begin"));
        ns.length = uint64(n.rec.Int("length"));
        s.nodes.push_back(ns);
    }
    for (Store::Object const &c : txn.List(kCpu)) {
        CpuState cs;
        cs.id = Id(c.id);
        cs.package = uint32(c.rec.Int("package"));
        cs.core = uint32(c.rec.Int("core"));
        cs.thread = uint32(c.rec.Int("thread"));
        cs.apic = uint32(c.rec.Int("apic"));
        cs.node = Id(c.rec.Text("node"));
        s.cpus.push_back(cs);
    }
    // Processors are sorted by id, whatever order the store lists them in.
    std::sort(s.cpus.begin(), s.cpus.end(), [](CpuState const &a, CpuState const &b) { return a.id < b.id; });
    std::vector<BootState> devices;
    for (Store::Object const &b : txn.List(kBoot)) {
        BootState bs;
        bs.index = Id(b.id);
        bs.description = b.rec.Text("description");
        bs.type = int(b.rec.Int("type"));
        bs.enabled = b.rec.Int("enabled") != 0;
        devices.push_back(bs);
    }
    // Its result is not checked. Entries that name no device add nothing to boot, so boot follows
    // the stored order over the devices it names.
    DecodeOrder(p.Text("bootOrder"), s.bootOrder);
    for (uint32 i : s.bootOrder)
        for (BootState const &b : devices)
            if (b.index == i) s.boot.push_back(b);
    return s;
}

}  // namespace

// Reads inside a read transaction, then swaps the result into the shared snapshot. The store is
// read before the mutex is taken, so the mutex is held only for the copy.
HwState Refresh() {
    HwState s;
    // A copy is returned, so callers never hold a reference into the shared snapshot.
    Store::Read([&](Store::Txn &txn) { s = Read(txn); });
    std::lock_guard<std::mutex> lock(SnapMutex());
    if (!Snap()) Snap() = new HwState;
    *Snap() = s;
    return s;
}

HwState Snapshot() {
    {
        std::lock_guard<std::mutex> lock(SnapMutex());
        // The lock is released before Refresh, which takes the same mutex; std::mutex does not
        // allow being locked twice by one thread.
        if (Snap()) return *Snap();
    }
    return Refresh();
}

// Runs inside one write transaction, so the latches, the change and the re-read see the same
// state.
void ChangePlatform(std::function<void(Store::Txn &, Store::Record &)> const &change) {
    HwState s;
    Store::Write([&](Store::Txn &txn) {
        Store::Object p = txn.Get(kPlatform, kPlatformId);
        // What the host booted with stays in effect until the next boot.
        Latch(txn, "hw.htActive", p.rec.Int("htEnabled"));
        // Latching comes before change, so what is latched is the value the host booted with, not
        // the new one.
        Latch(txn, "hw.cosActive", p.rec.Int("cosReserved"));
        change(txn, p.rec);
        txn.Update(p);
        // The state is read inside the transaction, so the snapshot shows the record just updated.
        s = Read(txn);
    });
    // The shared snapshot is replaced only after Write has returned.
    std::lock_guard<std::mutex> lock(SnapMutex());
    if (!Snap()) Snap() = new HwState;
    *Snap() = s;
}

}  // namespace HwModel
}  // namespace QorCtl
