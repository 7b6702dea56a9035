// The library's hardware area: the inventory's consistency (default host,
// this machine, a machine described by files), settings that take effect at
// the next boot, refusals that change nothing, and a second process.
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>

#include "../../libqorctl/hardware/hw_model.h"
#include "hardware/info.h"
#include "test_lib_support.h"

using namespace libtest;
using QorCtl::Hardware::CpuInfoImpl;
using QorCtl::Hardware::HardwareInfoImpl;
using QorCtl::Hardware::MemoryInfoImpl;
using QorCtl::Hardware::NumaInfoImpl;
namespace HM = QorCtl::HwModel;

namespace {

// These helpers cast the host's interfaces to the library's implementation types so tests can
// reach implementation-only calls. They go through Host() on each use, so after a reboot they
// reach the new objects.
class HardwareLib : public LibFixture {
protected:
    HardwareInfoImpl *Hw() { return dynamic_cast<HardwareInfoImpl *>(Host()->GetHardwareInfo()); }
    CpuInfoImpl *Cpus() { return dynamic_cast<CpuInfoImpl *>(Hw()->GetCpuInfo()); }
    NumaInfoImpl *Numa() { return dynamic_cast<NumaInfoImpl *>(Hw()->GetNumaInfo()); }
    MemoryInfoImpl *Mem() { return dynamic_cast<MemoryInfoImpl *>(Hw()->GetMemoryInfo()); }

    // Settings that take effect at the next boot are saved first and then applied by the reboot.
    void SaveAndReboot() {
        Host()->SaveConfig();
        Host()->Reboot();
    }

    // Every rule of a consistent inventory, on whatever host is live.
    void ExpectConsistent() {
        // Counts reported by the API are checked against sets built from the listing itself. A
        // false from insert means the same CPU id appears twice.
        std::vector<HostCtl::Hardware::Cpu *> cpus = Cpus()->GetCpus();
        ASSERT_FALSE(cpus.empty());
        EXPECT_EQ(Cpus()->GetNumCpuThreads(), cpus.size());
        std::set<uint32> packages, ids;
        // Cores are keyed by (package, core) because core numbers repeat across packages. The core
        // number comes from the model snapshot.
        std::set<std::pair<uint32, uint32>> cores;
        HM::HwState s = HM::Snapshot();
        for (HostCtl::Hardware::Cpu *c : cpus) {
            EXPECT_TRUE(ids.insert(c->GetId()).second) << "CPU listed twice: " << c->GetId();
            packages.insert(c->GetCpuPackageId());
            for (HM::CpuState const &cs : s.cpus)
                if (cs.id == c->GetId()) cores.insert({cs.package, cs.core});
        }
        EXPECT_EQ(Cpus()->GetNumCpuPackages(), packages.size());
        EXPECT_EQ(Cpus()->GetNumCpuCores(), cores.size());
        EXPECT_EQ(Cpus()->GetCpuPackages().size(), packages.size());
        uint32 threadsPerCore = Cpus()->GetHyperthreadingActive() ? 2 : 1;
        // An exact thread-count check is made only on the default inventory, whose layout is
        // regular. A machine's inventory may not be.
        if (Cpus()->GetHyperthreadingAvailable() && s.source == "default") {
            EXPECT_EQ(cpus.size(), cores.size() * threadsPerCore);
        }
        if (!Cpus()->GetHyperthreadingActive()) {
            EXPECT_EQ(cpus.size(), cores.size());
        }
        // Every CPU in exactly one node, and in the node it names.
        std::map<uint32, int> seen;
        uint64 total = 0;
        std::vector<std::pair<uint64, uint64>> ranges;
        for (HostCtl::Hardware::NumaNode *n : Numa()->GetNumaNodes()) {
            for (HostCtl::Hardware::Cpu *c : n->GetCpus()) {
                ++seen[c->GetId()];
                EXPECT_EQ(c->GetNode(), uint32(n->GetId()));
            }
            uint64 b = n->GetMemoryRangeBegin(), l = n->GetMemoryRangeLength();
            EXPECT_GT(l, 0u);
            // Two ranges [b, b+l) and [first, first+second) overlap when each begins before the
            // other ends. For (0,100) and (100,50), 100 < 100 is false, so they do not overlap.
            for (auto const &r : ranges) EXPECT_FALSE(b < r.first + r.second && r.first < b + l) << "overlap";
            ranges.push_back({b, l});
            total += l;
        }
        EXPECT_EQ(seen.size(), cpus.size());
        for (auto const &kv : seen) EXPECT_EQ(kv.second, 1) << "CPU " << kv.first;
        // The nodes' memory together may not exceed physical memory, and the Torvane figures below
        // are bounded the same way.
        EXPECT_LE(total, Mem()->GetPhysicalMemory());
        EXPECT_EQ(uint64(Numa()->GetNumNumaNodes()), Mem()->GetNumNUMANodes());
        EXPECT_LE(Mem()->GetTorvaneFreeMemory() + Mem()->GetTorvaneMemory(), Mem()->GetPhysicalMemory());
    }
};

// The default host has 2 packages and 32 threads.
TEST_F(HardwareLib, DefaultInventoryIsConsistent) {
    ExpectConsistent();
    EXPECT_EQ(Cpus()->GetNumCpuPackages(), 2u);
    EXPECT_EQ(Cpus()->GetNumCpuThreads(), 32u);
    EXPECT_EQ(HardwareInfoImpl::GetInventorySource(), "default");
    HostCtl::Hardware::HardwareUuid u = Hw()->GetHardwareUuid();
    EXPECT_EQ(u.uuidStr.size(), 36u);
    // The raw bytes are the text's.
    char text[3];
    // The last raw byte, as two lowercase hex digits, must match the last two characters (34 and
    // 35) of the 36-character text. A byte of 0x5a must give "5a".
    std::snprintf(text, sizeof text, "%02x", u.uuid[15]);
    EXPECT_EQ(u.uuidStr.substr(34), text);
    EXPECT_NE(Hw()->GetVendorName(), "");
    EXPECT_NE(Hw()->GetSerialNumber(), "");
}

// Enabled is the stored setting and Active is what the host booted with. Toggling Enabled leaves
// Active and the thread count alone until the save and reboot, which halve 32 threads to 16.
TEST_F(HardwareLib, HyperthreadingChangesAtTheNextBoot) {
    ASSERT_TRUE(Cpus()->GetHyperthreadingActive());
    Cpus()->SetHyperthreadingEnabled(false);
    EXPECT_FALSE(Cpus()->GetHyperthreadingEnabled());
    EXPECT_TRUE(Cpus()->GetHyperthreadingActive());
    EXPECT_EQ(Cpus()->GetNumCpuThreads(), 32u);
    // Changing it back and forth keeps what the host booted with.
    Cpus()->SetHyperthreadingEnabled(true);
    Cpus()->SetHyperthreadingEnabled(false);
    EXPECT_TRUE(Cpus()->GetHyperthreadingActive());
    SaveAndReboot();
    EXPECT_FALSE(Cpus()->GetHyperthreadingActive());
    EXPECT_EQ(Cpus()->GetNumCpuThreads(), 16u);
    // The second thread of a core is gone; its handle says so.
    EXPECT_NE(ErrorOf([&] { Cpus()->GetCpuById(1); }).find("hyperthreading is not active"), std::string::npos);
    EXPECT_NO_THROW(Cpus()->GetCpuById(2));
    ExpectConsistent();
}

// Each write goes straight through a store transaction, not through the API, so these rules are
// enforced by the store for every writer. The boot order must name each of the 5 devices once: a
// missing entry, a duplicate, an unknown device 9 and a trailing empty entry are all refused.
TEST_F(HardwareLib, PlatformRulesHoldForEveryWrite) {
    struct {
        char const *field;
        QorCtl::Store::Value value;
        char const *reason;
    } const cases[] = {
        {"htEnabled", int64_t(2), "Hyperthreading setting 2 is out of range"},
        {"bootOrder", "0,1,2,3", "does not name each of the 5 boot devices once"},
        {"bootOrder", "0,1,2,3,3", "does not name each"},
        {"bootOrder", "0,1,2,3,9", "does not name each"},
        {"bootOrder", "0,1,2,3,4,", "does not name each"},
        {"cosReserved", int64_t(64), "Service console memory (MB) 64 is out of range"},
        {"powerPolicy", "Turbo", "is not one of"},
    };
    for (auto const &c : cases) {
        std::string error = ErrorOf([&] {
            QorCtl::Store::Write([&](QorCtl::Store::Txn &txn) {
                QorCtl::Store::Object p = txn.Get(HM::kPlatform, HM::kPlatformId);
                p.rec.Set(c.field, c.value);
                txn.Update(p);
            });
        });
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.field << ": " << error;
    }
    // A host without a second thread per core cannot enable it.
    std::string error = ErrorOf([&] {
        QorCtl::Store::Write([&](QorCtl::Store::Txn &txn) {
            QorCtl::Store::Object p = txn.Get(HM::kPlatform, HM::kPlatformId);
            p.rec.Set("htAvailable", int64_t(0));
            txn.Update(p);
        });
    });
    EXPECT_NE(error, "");
    // The refused write left htAvailable unchanged.
    EXPECT_TRUE(HM::Refresh().htAvailable);
}

// After a swap the priorities are renumbered to match the positions. A position outside 0 to 4 is
// refused, and the order is left as it was.
TEST_F(HardwareLib, BootOrderSwapsAndSurvivesTheReboot) {
    std::vector<HostCtl::Hardware::BootDevice> before = Hw()->GetBootDevices();
    ASSERT_EQ(before.size(), 5u);
    Hw()->SwapBootDeviceOrder(0, 3);
    std::vector<HostCtl::Hardware::BootDevice> after = Hw()->GetBootDevices();
    EXPECT_EQ(after[0].description, before[3].description);
    EXPECT_EQ(after[3].description, before[0].description);
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].priority, i);
    EXPECT_NE(ErrorOf([&] { Hw()->SwapBootDeviceOrder(1, 5); }).find("positions 0 to 4"), std::string::npos);
    EXPECT_EQ(Hw()->GetBootDevices()[1].description, after[1].description);
    SaveAndReboot();
    // The saved order survives the reboot: the device that was at position 3 boots first.
    EXPECT_EQ(Hw()->GetBootDevices()[0].deviceIndex, before[3].deviceIndex);
}

// The cases mark the limits. Without force the value must be from 272 MB to a quarter of physical
// memory; with force from 128 MB to half of it. A refused value leaves the stored one as it was.
TEST_F(HardwareLib, ServiceConsoleMemoryRulesAndBootTimeEffect) {
    EXPECT_EQ(Mem()->GetServiceConsoleReservedMem(), MemoryInfoImpl::DEFAULT_COS_MEMORY);
    uint64 physMb = Mem()->GetPhysicalMemory() >> 20;
    struct {
        uint32 mb;
        bool force, ok;
    } const cases[] = {
        {272, false, true},
        {271, false, false},
        {200, true, true},
        {127, true, false},
        {uint32(physMb / 4), false, true},
        {uint32(physMb / 4 + 1), false, false},
        {uint32(physMb / 2), true, true},
        {uint32(physMb / 2 + 1), true, false},
    };
    for (auto const &c : cases) {
        uint32 was = Mem()->GetServiceConsoleReservedMem();
        std::string error = ErrorOf([&] { Mem()->SetServiceConsoleReservedMem(c.mb, c.force); });
        EXPECT_EQ(error.empty(), c.ok) << c.mb << " " << c.force << ": " << error;
        EXPECT_EQ(Mem()->GetServiceConsoleReservedMem(), c.ok ? c.mb : was);
    }
    Mem()->SetServiceConsoleReservedMem(400);
    // The memory in effect stays at what the host booted with, 272 MB here, until the reboot
    // applies the stored 400 MB.
    EXPECT_EQ(Mem()->GetServiceConsoleMemory(), 272ull << 20);
    SaveAndReboot();
    EXPECT_EQ(Mem()->GetServiceConsoleMemory(), 400ull << 20);
}

TEST_F(HardwareLib, AnotherProcessSeesTheChange) {
    Cpus()->SetHyperthreadingEnabled(false);
    // In the child, the distinct thrown values tell which check failed, and 0 is expected. The
    // child reconnects to the store before reading. It sees the stored setting as disabled, while
    // the booted state still has hyperthreading active.
    EXPECT_EQ(InChild([] {
                  QorCtl::Store::Reconnect();
                  if (HM::Refresh().htEnabled) throw 1;
                  if (!HM::Snapshot().htActive) throw 2;
              }),
              0);
    // Refresh brings a handle of this process up to date with the state.
    QorCtl::Store::Write([](QorCtl::Store::Txn &txn) {
        QorCtl::Store::Object p = txn.Get(HM::kPlatform, HM::kPlatformId);
        p.rec.Set("powerPolicy", "Low Power");
        txn.Update(p);
    });
    // A direct store write is not seen by a handle that already read the policy until Refresh
    // reloads it.
    EXPECT_EQ(Hw()->GetPowerManagementCurrentPolicy(), "Balanced");
    Hw()->Refresh();
    EXPECT_EQ(Hw()->GetPowerManagementCurrentPolicy(), "Low Power");
}

TEST_F(HardwareLib, ThisMachineSeedsAConsistentInventory) {
    // The variable is set only while the new state file is opened, so the inventory is seeded from
    // this machine. It is removed at once, so later reboots do not carry the choice over.
    setenv("QORCTL_HOST", "machine", 1);
    UseState(dir_ + "-machine.db");
    unsetenv("QORCTL_HOST");
    EXPECT_EQ(HardwareInfoImpl::GetInventorySource(), "machine");
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    size_t processors = 0;
    while (std::getline(in, line)) processors += line.compare(0, 9, "processor") == 0;
    if (processors) {
        // Every processor of the machine, thread siblings included when
        // the machine runs them.
        EXPECT_EQ(HM::Snapshot().cpus.size(), processors);
    }
    ExpectConsistent();
    // Loading a configuration keeps the inventory the host booted with.
    Host()->SaveConfig();
    Host()->LoadConfig();
    EXPECT_EQ(HardwareInfoImpl::GetInventorySource(), "machine");
    // A reboot without the choice boots the built-in host again.
    Host()->Reboot();
    EXPECT_EQ(HardwareInfoImpl::GetInventorySource(), "default");
    // The pattern is outside the quotes, so files sharing the state file's name as a prefix are
    // removed too.
    std::string cmd = "rm -f '" + dir_ + "-machine.db'*";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST_F(HardwareLib, MachineFilesAreReadAsTheKernelWritesThem) {
    // Creates the parent directories with mkdir -p, then writes the text, so the tree under root
    // looks like the kernel's own files.
    auto write = [&](std::string const &path, std::string const &text) {
        std::string dir = path.substr(0, path.rfind('/'));
        std::string cmd = "mkdir -p '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::ofstream(path.c_str()) << text;
    };
    std::string root = dir_ + "/machine";
    std::string cpuinfo;
    // Two cores of two threads in one package; processors 0 and 2 share core 0.
    int const core[] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i)
        cpuinfo += "processor\t: " + std::to_string(i) +
                   "\nvendor_id\t: TestVendorId\ncpu family\t: 25\nmodel\t\t: 33\nmodel name\t: Test CPU\n"
                   "stepping\t: 2\ncpu MHz\t\t: 3400.000\ncache size\t: 512 KB\nphysical id\t: 0\ncore id\t\t: " +
                   std::to_string(core[i]) + "\napicid\t\t: " + std::to_string(i * 2) +
                   "\nflags\t\t: fpu tsc lm svm npt\n\n";
    write(root + "/proc/cpuinfo", cpuinfo);
    write(root + "/proc/meminfo", "MemTotal:        8000000 kB\nMemFree:  1 kB\n");
    write(root + "/sys/devices/system/node/node0/cpulist", "0-1\n");
    write(root + "/sys/devices/system/node/node0/meminfo", "Node 0 MemTotal:       4000000 kB\n");
    write(root + "/sys/devices/system/node/node1/cpulist", "2-3\n");
    write(root + "/sys/devices/system/node/node1/meminfo", "Node 1 MemTotal:       4000000 kB\n");
    write(root + "/sys/class/dmi/id/sys_vendor", "Test Vendor\n");
    write(root + "/sys/class/dmi/id/product_uuid", "0A1B2C3D-0000-1111-2222-333344445555\n");

    std::map<std::string, QorCtl::Store::Record> got;
    for (QorCtl::Store::Object const &o : HM::MachineInventory(root)) got[o.kind + "/" + o.id] = o.rec;
    QorCtl::Store::Record const &p = got[std::string(HM::kPlatform) + "/platform"];
    EXPECT_EQ(p.Text("cpuVendor"), "TestVendorId");
    EXPECT_EQ(p.Int("family"), 25);
    // "3400.000" MHz times 10^6 is 3,400,000,000 Hz.
    EXPECT_EQ(p.Int("speedHz"), 3400000000LL);
    EXPECT_EQ(p.Int("htAvailable"), 1);
    EXPECT_EQ(p.Int("hvSupport"), 3);
    EXPECT_EQ(p.Text("vendor"), "Test Vendor");
    EXPECT_EQ(p.Text("product"), "Unknown product");
    // The UUID is stored lower-cased. A product missing from the DMI files becomes "Unknown
    // product".
    EXPECT_EQ(p.Text("uuid"), "0a1b2c3d-0000-1111-2222-333344445555");
    // 8000000 kB times 1024 gives 8,192,000,000 bytes as the lower bound for physical memory.
    EXPECT_GE(p.Int("physMem"), 8000000LL * 1024);
    EXPECT_EQ(got[std::string(HM::kCpu) + "/2"].Int("thread"), 1);
    // Processor 2 is listed in node1's cpulist "2-3", so it belongs to node "1".
    EXPECT_EQ(got[std::string(HM::kCpu) + "/2"].Text("node"), "1");
    EXPECT_EQ(got[std::string(HM::kCpu) + "/1"].Int("core"), 1);
    QorCtl::Store::Record const &n1 = got[std::string(HM::kNuma) + "/1"];
    QorCtl::Store::Record const &n0 = got[std::string(HM::kNuma) + "/0"];
    // Node ranges are laid out back to back: node 1 begins where node 0 ends.
    EXPECT_EQ(n1.Int("begin"), n0.Int("begin") + n0.Int("length"));

    // Nothing readable: one processor, one node, still a valid inventory.
    std::vector<QorCtl::Store::Object> bare = HM::MachineInventory(dir_ + "/nothing");
    int cpus = 0, nodes = 0;
    for (QorCtl::Store::Object const &o : bare) {
        cpus += o.kind == HM::kCpu;
        nodes += o.kind == HM::kNuma;
    }
    EXPECT_EQ(cpus, 1);
    EXPECT_EQ(nodes, 1);
}

TEST_F(HardwareLib, HandlesOnMissingProcessorsAndNodes) {
    // Handles can be built for ids the host lacks; using one throws, naming the valid range 0 to
    // 31.
    QorCtl::Hardware::CpuImpl ghost(999);
    EXPECT_NE(ErrorOf([&] { ghost.GetFamily(); }).find("No CPU 999 on this host (its CPUs are 0 to 31)"),
              std::string::npos);
    QorCtl::Hardware::NumaNodeImpl node(7);
    // GetId answers from the handle itself, while memory queries look up the node and fail.
    EXPECT_EQ(node.GetId(), 7);
    EXPECT_NE(ErrorOf([&] { node.GetMemoryRangeBegin(); }).find("No NUMA node 7"), std::string::npos);
    HostCtl::Hardware::CpuCache l3;
    Cpus()->GetCpuById(0)->GetL3CacheData(l3);
    // The default host's 32 threads in 2 packages give 16 CPUs per package sharing its L3 cache.
    EXPECT_EQ(l3.cpuCount, 16u);
    EXPECT_NE(ErrorOf([&] { Hw()->GetPciInfo(); }), "");
}

}  // namespace
