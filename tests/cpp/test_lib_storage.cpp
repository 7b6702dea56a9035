// The storage area of the simulated host: its kinds in the object store,
// the rules every write passes whoever makes it, devices appearing and
// going away under another process, and what the configuration file keeps.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "../../libqorctl/storage/registry.h"
#include "storage/info_impl.h"
#include "test_lib_support.h"

using namespace libtest;
using HostCtl::Storage::Lun;
using HostCtl::Storage::ScsiPath;
using QorCtl::Store::Object;
using QorCtl::Store::Txn;

namespace {

// kFc is the device the tests treat as the FC disk with several paths, and kLocal is the local
// disk; both are used throughout as store ids and device names.
char const kFc[] = "naa.600a098038303053453f463045727a6b";
char const kLocal[] = "mpx.qhba0:C0:T0:L0";

// Asks the host factory each time instead of keeping a pointer, so a test always gets the host's
// current storage root.
HostCtl::Storage::StorageInfo *Root() { return HostCtl::HostFactory::GetHost()->GetStorageInfo(); }

// Refresh on the root: every implementation object is a handle on it.
void Rescan() { QorCtl::Storage::StorageInfoImpl().Refresh(); }

// Keeps the listing's order, so comparing two results also checks that devices keep their
// positions.
std::vector<std::string> Ids(std::vector<Lun *> const &luns) {
    std::vector<std::string> ids;
    for (Lun *l : luns) ids.push_back(l->GetIdentifier());
    return ids;
}

}  // namespace

class LibStorage : public LibFixture {};

// Each case's write runs in its own transaction and must be refused with the case's words; the
// reads at the end show that no refused write left a change behind.
TEST_F(LibStorage, StoreRulesHoldForEveryWriter) {
    // Direct writes to the store meet the same rules as the library's
    // setters: unique printable display names, paths only off or on, and
    // references to devices and adapters that exist.
    struct Case {
        char const *name;
        std::function<void(Txn &)> write;
        char const *words;
    };
    // Returns a write that sets a device's displayName directly in the store; the inner lambda
    // captures id and name by value because it runs only after rename has returned.
    auto rename = [](char const *id, std::string name) {
        return [=](Txn &txn) {
            Object o = txn.Get(QorCtl::Storage::kDeviceKind, id);
            o.rec.Set("displayName", name);
            txn.Update(o);
        };
    };
    // KFc's current display name, reused so that renaming kLocal to it is a duplicate.
    std::string fcName = Root()->GetDeviceByName(kFc)->GetDisplayName();
    Case cases[] = {
        {"duplicate", rename(kLocal, fcName), "already used by device"},
        {"empty", rename(kLocal, ""), "needs a display name"},
        {"control", rename(kLocal, "a\tb"), "control character"},
        {"long", rename(kLocal, std::string(300, 'x')), "too long"},
        {"off=2",
         [](Txn &txn) {
             // Path records are keyed by runtime name; their off field may only be 0 or 1.
             Object o = txn.Get(QorCtl::Storage::kPathKind, "qhba2:C0:T0:L12");
             o.rec.Set("off", int64_t(2));
             txn.Update(o);
         },
         "off is 0 or 1"},
        {"fixed field",
         [](Txn &txn) {
             Object o = txn.Get(QorCtl::Storage::kDeviceKind, kLocal);
             o.rec.Set("vendor", "OTHER");
             txn.Update(o);
         },
         "cannot be changed"},
        {"device with paths", [](Txn &txn) { txn.Remove(QorCtl::Storage::kDeviceKind, kFc); }, "refers to it"},
    };
    // Every case is wrapped in ErrorOf, so a refusal is turned into its message and the loop goes
    // on to the next case.
    for (Case const &c : cases) {
        std::string error = ErrorOf([&] { QorCtl::Store::Write(c.write); });
        EXPECT_NE(error.find(c.words), std::string::npos) << c.name << ": " << error;
    }
    // Passing true rereads the listing, so the checks below see the store as it is and not an
    // earlier snapshot.
    Root()->GetLuns(true);
    EXPECT_EQ(Root()->GetDeviceByName(kFc)->GetDisplayName(), fcName);
    EXPECT_EQ(Root()->GetPathByName("qhba2:C0:T0:L12")->GetState(), ScsiPath::PATH_STATE_ACTIVE);
}

TEST_F(LibStorage, DevicesAddedAndRemovedByAnotherProcessShowAfterARescan) {
    std::vector<std::string> before = Ids(Root()->GetLuns());
    // The built-in host starts with nine devices.
    ASSERT_EQ(before.size(), 9u);
    // Taken before another process changes the device list, and checked at the end to be
    // unaffected by the removals.
    Lun *local = Root()->GetDeviceByName(kLocal);
    // Another process finds a new disk behind the iSCSI adapter.
    ASSERT_EQ(InChild([] {
                  // The child copies an existing iSCSI device and one of its paths under new ids,
                  // clears the new device's uids, and points the new path at the new device as LUN
                  // 1; both inserts share one transaction, so the path's reference to the device
                  // is checked against the device inserted with it.
                  QorCtl::Store::Write([](Txn &txn) {
                      Object d = txn.Get(QorCtl::Storage::kDeviceKind, "naa.6001405abcdef0123456789abcdef012");
                      d.id = "naa.6001405abcdef0123456789abcdef099";
                      d.rec.Set("displayName", "new iSCSI disk").Set("uids", "");
                      txn.Insert(d);
                      Object p = txn.Get(QorCtl::Storage::kPathKind, "qhba64:C0:T0:L0");
                      p.id = "qhba64:C0:T0:L1";
                      p.rec.Set("device", d.id).Set("lun", int64_t(1));
                      txn.Insert(p);
                  });
              }),
              0);
    // Without true the root returns the listing as it was last read, so the child's insert is not
    // yet visible.
    EXPECT_EQ(Ids(Root()->GetLuns()), before);  // the listing as last read
    std::vector<std::string> after = Ids(Root()->GetLuns(true));
    ASSERT_EQ(after.size(), 10u);
    // The new device comes last, after the nine seen before.
    EXPECT_EQ(after.back(), "naa.6001405abcdef0123456789abcdef099");
    Lun *added = Root()->GetDeviceByName("new iSCSI disk");
    ASSERT_EQ(added->GetPaths().size(), 1u);
    EXPECT_EQ(added->GetPaths()[0]->GetRuntimeName(), "qhba64:C0:T0:L1");

    // Another process turns the new disk's path off and removes it.
    ASSERT_EQ(InChild([] {
                  // This child uses the library's own calls rather than raw store writes: it turns
                  // the path off, then deletes the device by display name.
                  HostCtl::Storage::StorageInfo *root = HostCtl::HostFactory::GetHost()->GetStorageInfo();
                  root->GetPathByName("qhba64:C0:T0:L1")->SetState(ScsiPath::PATH_STATE_OFF);
                  root->DeleteLunState("new iSCSI disk");
              }),
              0);
    // The handle still answers from the data it last read, even though the device is gone from the
    // store.
    EXPECT_EQ(added->GetVendor(), "LIOSIM");  // the snapshot, until a rescan
    // Refreshing the root also refreshes every handle, so the listing drops the device and the
    // handle's data reads start failing.
    Rescan();
    EXPECT_EQ(Ids(Root()->GetLuns()), before);
    EXPECT_NE(ErrorOf([&] { added->GetVendor(); }).find("no longer exists"), std::string::npos);
    // The identifier is still readable from the dead handle, unlike its vendor, which failed to
    // read above.
    EXPECT_EQ(added->GetIdentifier(), "naa.6001405abcdef0123456789abcdef099");
    EXPECT_EQ(local->GetStatus(), Lun::LUN_STATUS_ON);
}

// Only settings that differ from the built-in host go into the file; a reservation is running
// state, so it is neither saved nor kept across a reboot.
TEST_F(LibStorage, ConfigurationKeepsSettingsNotRunningState) {
    std::string conf = dir_ + "/host.conf";
    Host()->SetConfigFile(conf);
    Root()->GetDeviceByName(kLocal)->SetDisplayName("boot disk");
    Root()->GetPathByName("qhba3:C0:T0:L12")->SetState(ScsiPath::PATH_STATE_OFF);
    // Running state (a reservation, counters) is not configuration.
    Root()->GetDeviceByName(kFc)->Reserve();
    Host()->SaveConfig();
    std::ifstream in(conf);
    std::stringstream text;
    text << in.rdbuf();
    // Cuts the storage section out of the file: from its header up to the next section header or
    // the checksum line, whichever comes first, keeping that last newline.
    std::string storage = text.str().substr(text.str().find("[storage]"));
    storage = storage.substr(0, std::min(storage.find("\n["), storage.find("\nchecksum")) + 1);
    // The renamed disk is saved with userName=1, the turned-off path with off=1, and the claim
    // rules and modules in full; nothing records kFc's reservation.
    EXPECT_EQ(storage,
              "[storage]\n"
              "storage.device \"mpx.qhba0:C0:T0:L0\" displayName=\"boot disk\" userName=1\n"
              "storage.path \"qhba3:C0:T0:L12\" off=1\n"
              "storage.claimrule \"MP:50\" class=\"MP\" number=50 plugin=\"NMP\" transport=\"usb\" vendor=\"*\" "
              "model=\"*\" adapter=\"*\" channel=4294967295 target=4294967295 lun=4294967295 device=\"*\" loaded=1\n"
              "storage.claimrule \"MP:60\" class=\"MP\" number=60 plugin=\"HPP\" transport=\"block\" vendor=\"*\" "
              "model=\"*\" adapter=\"*\" channel=4294967295 target=4294967295 lun=4294967295 device=\"*\" loaded=1\n"
              "storage.claimrule \"MP:65535\" class=\"MP\" number=65535 plugin=\"NMP\" transport=\"*\" vendor=\"*\" "
              "model=\"*\" adapter=\"*\" channel=4294967295 target=4294967295 lun=4294967295 device=\"*\" loaded=1\n"
              "storage.module \"nmp\" plugin=\"NMP\" kind=\"MP\" version=\"1.0.0\" options=\"\"\n"
              "storage.module \"hpp\" plugin=\"HPP\" kind=\"MP\" version=\"1.0.0\" options=\"\"\n");
    // A reboot with the file set clears running state and applies the saved settings again.
    Host()->Reboot();
    EXPECT_FALSE(Root()->GetDeviceByName(kFc)->IsReserved());
    EXPECT_EQ(Root()->GetDeviceByName("boot disk")->GetIdentifier(), kLocal);
    EXPECT_EQ(Root()->GetPathByName("qhba3:C0:T0:L12")->GetState(), ScsiPath::PATH_STATE_OFF);
    // The seed is the same on every boot: SMART data included.
    HostCtl::Storage::SmartStats a = Root()->GetDeviceByName(kLocal)->GetSmartStats();
    Host()->SetConfigFile("");
    // With no configuration file, the reboot gives the built-in host, so the disk gets back its
    // default display name.
    Host()->Reboot();
    HostCtl::Storage::SmartStats b = Root()->GetDeviceByName(kLocal)->GetSmartStats();
    // The SMART values match after both reboots, so they do not depend on the configuration file.
    for (int i = 0; i < HostCtl::Storage::SMART_STAT_MAX_PARAM; ++i)
        EXPECT_EQ(a.params[i].value, b.params[i].value) << i;
    EXPECT_EQ(Root()->GetDeviceByName(kLocal)->GetDisplayName(), "Local QSIM Disk (mpx.qhba0:C0:T0:L0)");
}

namespace {

// Made on first use and never deleted, so every test in the process shares the same implementation
// object.
QorCtl::Storage::StorageInfoImpl &Impl() {
    static QorCtl::Storage::StorageInfoImpl *impl = new QorCtl::Storage::StorageInfoImpl;
    return *impl;
}

// The claim rule class named MP, used by every claim rule call below.
HostCtl::Storage::PSAClaimRuleClass Mp() { return Impl().GetClaimRuleClass("MP"); }

// Moves the live state's clock for a device's paths back, as if their I/O
// stamps were taken seconds ago.
void Age(std::string const &device, int64_t ms) {
    // All of the device's paths, found by their owner, are shifted back in one transaction; a
    // later stats read then counts that many milliseconds of I/O.
    QorCtl::Store::Write([&](Txn &txn) {
        for (Object p : txn.Children(QorCtl::Storage::kPathKind, device)) {
            p.rec.Set("ioStamp", p.rec.Int("ioStamp") - ms);
            txn.Update(p);
        }
    });
}

}  // namespace

// A new rule sends kFc's paths to HPP; until it is loaded, claiming still follows the host's
// rules, and afterwards it overrides them.
TEST_F(LibStorage, ClaimRulesDecideWhichPluginClaimsAPath) {
    // A rule that sends the FC disk's paths to HPP: configured, not yet
    // loaded, so claiming still follows the host's rules.
    HostCtl::Storage::PsaClaimRule rule;
    rule.number = 200;
    rule.ruleClass = Mp();
    rule.plugin = "HPP";
    rule.device = kFc;
    Impl().AddPsaClaimRule(rule);
    // With the first flag set, the new rule is counted with the host's three, four in all; with
    // only the second set it is not, leaving three.
    EXPECT_EQ(Impl().GetPsaClaimRules(true, false, Mp()).size(), 4u);
    EXPECT_EQ(Impl().GetPsaClaimRules(false, true, Mp()).size(), 3u);
    // A second rule with the same number is refused.
    EXPECT_NE(ErrorOf([&] { Impl().AddPsaClaimRule(rule); }).find("already exists"), std::string::npos);
    rule.number = 201;
    // A rule naming a plugin that is not registered is refused.
    rule.plugin = "NOSUCH";
    EXPECT_NE(ErrorOf([&] { Impl().AddPsaClaimRule(rule); }).find("not registered"), std::string::npos);

    // Unclaiming and claiming again while rule 200 is only configured gives the paths to NMP.
    Root()->UnclaimPathsByDevice(kFc);
    Root()->ClaimPaths();
    EXPECT_EQ(Root()->GetDeviceByName(kFc)->GetPaths()[0]->GetMultipathPluginIdentifier(), "NMP");
    EXPECT_EQ(Root()->GetPathByName("qhba2:C0:T0:L12")->GetMultipathPlugin()->GetName(), "nmp");
    Impl().LoadPsaClaimRules(Mp());
    Root()->UnclaimPathsByDevice(kFc);
    // Once the rules are loaded, these paths belong to HPP, so claiming only for NMP leaves the
    // device without any claimed path.
    Root()->ClaimPaths("NMP");  // the rules give these paths to HPP: NMP claims none
    EXPECT_EQ(Root()->GetDeviceByName(kFc)->GetStatus(), Lun::LUN_STATUS_NOT_CONNECTED);
    // Running the loaded rules lets HPP claim the paths, so the device is on again.
    Impl().RunPsaClaimRules(Mp());
    EXPECT_EQ(Root()->GetPathByName("qhba2:C0:T0:L12")->GetMultipathPlugin()->GetName(), "hpp");
    EXPECT_EQ(Root()->GetDeviceByName(kFc)->GetStatus(), Lun::LUN_STATUS_ON);

    // Clearing keeps the host's rules; unregistered plugins lose theirs.
    Impl().ClearPsaClaimRules(Mp());
    // Clearing drops rule 200 but keeps the host's three rules.
    EXPECT_EQ(Impl().GetPsaClaimRules(true, true, Mp()).size(), 3u);
    // HPP's paths are released before its module is unregistered; then only rules naming
    // still-registered plugins remain, two of the host's three.
    Root()->UnclaimPathsByPlugin("HPP");
    Root()->UnRegisterModule("hpp");
    Impl().RemoveUnregisteredClaimRules(Mp());
    EXPECT_EQ(Impl().GetPsaClaimRules(true, true, Mp()).size(), 2u);
    EXPECT_EQ(Root()->GetPsaPluginNames(), std::vector<std::string>{"NMP"});
    Impl().RestoreMultipath();  // the NVMe disk's block path now goes to NMP
    // After the restore the device still reports HPP as its plugin name while its path reports
    // nmp.
    EXPECT_EQ(Root()->GetDeviceByName("eui.0025385b71b0f1e2")->GetMultipathPluginName(), "HPP");
    EXPECT_EQ(Root()->GetPathByName("qhba33:C0:T0:L0")->GetMultipathPlugin()->GetName(), "nmp");
}

TEST_F(LibStorage, CountersAdvanceWhilePathsCarryIo) {
    HostCtl::Storage::ScsiStats first, second, third, path;
    Lun *fc = Root()->GetDeviceByName(kFc);
    fc->GetScsiStats(first);
    // Ten seconds of aged stamps give the device new commands to count.
    Age(kFc, 10000);
    fc->GetScsiStats(second);
    EXPECT_GT(second.commands, first.commands);
    // Every command is a read or a write, and each read moves 16 blocks.
    EXPECT_EQ(second.readOps + second.writeOps, second.commands);
    EXPECT_EQ(second.blocksRead, second.readOps * 16);
    // Two active paths carry the device's load (the standby ones none).
    Root()->GetPathByName("qhba2:C0:T0:L12")->GetScsiStats(path);
    EXPECT_GT(path.commands, 0u);
    EXPECT_LT(path.commands, second.commands);
    Root()->GetPathByName("qhba2:C0:T1:L12")->GetScsiStats(path);
    EXPECT_EQ(path.commands, 0u);

    // Off, the device does no I/O; turning an active path off aborts the
    // command it carried.
    fc->SetStatus(Lun::LUN_STATUS_OFF);
    fc->GetScsiStats(second);
    EXPECT_EQ(second.aborts, 2u);
    Age(kFc, 10000);
    fc->GetScsiStats(third);
    // While the device is off, aging its paths adds no commands.
    EXPECT_EQ(third.commands, second.commands);
    fc->SetStatus(Lun::LUN_STATUS_ON);
    Age(kFc, 5000);
    // GetStorageStatistics belongs to LunImpl, so the public Lun handle is cast down to reach it.
    HostCtl::Storage::StorageStatistics stats = dynamic_cast<QorCtl::Storage::LunImpl *>(fc)->GetStorageStatistics();
    EXPECT_GT(stats.commands, third.commands);
    EXPECT_EQ(stats.totalTime, stats.totalTimeReads + stats.totalTimeWrites);
    // A write takes a third longer than a read.
    ASSERT_GT(stats.readOps, 0u);
    ASSERT_GT(stats.writeOps, 0u);
    // A write takes four thirds as long as a read, checked by cross-multiplying the per-op
    // averages in integers: a 300 read and a 400 write give 400 times 3 equal to 300 times 4.
    EXPECT_EQ(stats.totalTimeWrites / stats.writeOps * 3, stats.totalTimeReads / stats.readOps * 4);
    // A reset is counted once on each of the device's four usable paths.
    fc->Reset();  // seen on each of the four usable paths
    fc->GetScsiStats(third);
    EXPECT_EQ(third.resets, 4u);

    // A world's share follows its disk shares among the device's worlds.
    auto *disk = dynamic_cast<QorCtl::Storage::DiskLunImpl *>(QorCtl::Storage::LunImpl::GetLun(kFc));
    HostCtl::Resource::DiskResourceAllocation one(1000), three(3000);
    disk->SetDiskResourceAllocation(7, one);
    disk->SetDiskResourceAllocation(8, three);
    HostCtl::Storage::ScsiStats w7, w8, none;
    fc->GetWorldScsiStats(7, w7);
    fc->GetWorldScsiStats(8, w8);
    fc->GetWorldScsiStats(9, none);
    // The tolerance is 3 commands plus one thousandth of world 8's count.
    EXPECT_NEAR(double(w8.commands), 3.0 * double(w7.commands), 3.0 + double(w8.commands) / 1000);
    EXPECT_EQ(none.commands, 0u);
}

TEST_F(LibStorage, PartitionTablesAreChecked) {
    // Each bad table must be refused and leave the disk's existing single partition unchanged.
    auto *sata = dynamic_cast<QorCtl::Storage::DiskLunImpl *>(
        QorCtl::Storage::LunImpl::GetLun("t10.ATA_____QSIM_SATA_2TB______________________WD2T0001"));
    using HostCtl::Storage::Partition;
    struct Case {
        char const *name;
        std::vector<Partition> table;
        char const *words;
    };
    Case cases[] = {
        {"overlap", {Partition(1, 2048, 10000, 6, "g"), Partition(2, 9000, 20000, 6, "g")}, "overlaps partition 1"},
        {"twice", {Partition(1, 2048, 10000, 6, "g"), Partition(1, 20000, 30000, 6, "g")}, "listed twice"},
        {"beyond", {Partition(1, 2048, 3907029168ULL, 6, "g")}, "not within"},
        {"number", {Partition(129, 2048, 10000, 6, "g")}, "1 to 128"},
        {"empty type", {Partition(1, 2048, 10000, 0, "g")}, "no type"},
        {"guid", {Partition(1, 2048, 10000, 6, "a;b")}, "semicolon"},
        {"mbr", std::vector<Partition>(5, Partition(1, 2048, 10000, 6, "g")), "at most 4"},
    };
    for (Case const &c : cases) {
        std::vector<Partition *> ptrs;
        // SetPartitionTable takes non-const pointers, so the const cases are cast for the call.
        for (Partition const &p : c.table) ptrs.push_back(const_cast<Partition *>(&p));
        // Only the five-entry case uses an MSDOS label; every other case is checked under GPT.
        auto label = std::string(c.name) == "mbr" ? HostCtl::Storage::PARTITION_LABEL_MSDOS
                                                  : HostCtl::Storage::PARTITION_LABEL_GPT;
        std::string error = ErrorOf([&] { sata->SetPartitionTable(ptrs, label); });
        EXPECT_NE(error.find(c.words), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(sata->GetPartitions().size(), 1u) << c.name;
    }
    // A valid table given out of order: partition 2 first, then partition 1.
    Partition a(1, 2048, 10000, 6, "g1"), b(2, 10001, 20000, 252, "g2");
    // The call returns the number of partitions written, and the label then reads back as 1.
    EXPECT_EQ(sata->SetPartitionTable({&b, &a}, HostCtl::Storage::PARTITION_LABEL_MSDOS), 2);
    EXPECT_EQ(sata->GetLunLabel(), 1);
    ASSERT_EQ(sata->GetPartitions().size(), 2u);
    // In the table's order, numbered as given.
    EXPECT_EQ(dynamic_cast<HostCtl::Lib::HostCtlObject *>(sata->GetPartitions()[0])->GetName(),
              "t10.ATA_____QSIM_SATA_2TB______________________WD2T0001:2");
    // A dump partition on a local disk can hold the host's dumps.
    Root()->SetDiagnosticPartition(std::string("t10.ATA_____QSIM_SATA_2TB______________________WD2T0001") + ":2", true);
    // Partition 2 holds the type the dump check accepts, so setting it as the diagnostic partition
    // makes it the active one.
    EXPECT_EQ(Root()->GetActiveDiagnosticPartition(),
              Root()->GetPartitionByName("t10.ATA_____QSIM_SATA_2TB______________________WD2T0001:2"));
    // A new table without partition 2 is refused while the host still uses it for dumps.
    EXPECT_NE(ErrorOf([&] { sata->SetPartitionTable({&a}); }).find("in use"), std::string::npos);
}

TEST_F(LibStorage, ValuesTheLibraryHandsOut) {
    auto *fc = QorCtl::Storage::LunImpl::GetLun(kFc);
    Lun::UidType type = Lun::LUN_UID_TYPE_ERROR;
    uint8 *bytes = nullptr;
    uint32 length = 0;
    // GetUuid fills the type, a pointer to the raw bytes and their length; kFc's identifier is of
    // the NAA type and takes 16 bytes.
    fc->GetUuid(type, &bytes, length);
    EXPECT_EQ(type, Lun::LUN_UID_TYPE_NAA);
    ASSERT_EQ(length, 16u);
    EXPECT_EQ(bytes[0], 0x60);
    EXPECT_EQ(bytes[15], 0x6b);
    QorCtl::Storage::LunImpl::GetLun("mpx.qhba0:C0:T0:L0")->GetUuid(type, &bytes, length);
    // The local disk's uid is a serial number, read here as text.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes), length), "QSIM00000001");
    EXPECT_EQ(type, Lun::LUN_UID_TYPE_SERIALNUM);

    std::string reason;
    EXPECT_TRUE(fc->IsAccessibleWithReason(reason));
    // Detaching makes the device inaccessible, gives a reason, and lists it among detached
    // devices; it is attached again afterwards.
    fc->SetDetached(true);
    EXPECT_FALSE(fc->IsAccessibleWithReason(reason));
    EXPECT_EQ(reason, "the device is detached");
    auto detached = QorCtl::Storage::LunImpl::GetDetachedList();
    ASSERT_EQ(detached.size(), 1u);
    EXPECT_EQ(detached[0].first, kFc);
    fc->SetDetached(false);

    // Acceleration: arrays offload, local SSDs only unmap.
    struct Case {
        char const *device;
        int ats, del;
    } cases[] = {{kFc, 1, 1}, {"naa.5000c500a1b2c3d4", 2, 1}, {kLocal, 2, 2}};
    for (Case const &c : cases) {
        auto *l = QorCtl::Storage::LunImpl::GetLun(c.device);
        EXPECT_EQ(l->GetZEPAAtsStatus().state, c.ats) << c.device;
        EXPECT_EQ(l->GetZEPADeleteStatus().state, c.del) << c.device;
    }
    // A Qor state of 7 converts to state 0.
    EXPECT_EQ(QorCtl::Storage::LunImpl::ZEPAStateFromQorState(7).state, 0);

    // Cluster-wide I/O control figures need I/O control on.
    auto *disk = dynamic_cast<QorCtl::Storage::DiskLunImpl *>(fc);
    HostCtl::Storage::StorageIormInfo info;
    info.latencyMicroseconds = 1500;
    info.slots = 16;
    // Cluster-wide statistics are refused until I/O control is enabled on the disk, and a slot
    // count of 65 is refused as over the queue depth.
    EXPECT_NE(ErrorOf([&] { disk->SetClusterWideStats(info); }).find("not enabled"), std::string::npos);
    disk->SetIORMState(HostCtl::Storage::DiskLun::DISKLUN_IORM_ENABLE);
    disk->SetClusterWideStats(info);
    EXPECT_EQ(disk->GetClusterWideStats().slots, 16u);
    info.slots = 65;
    EXPECT_NE(ErrorOf([&] { disk->SetClusterWideStats(info); }).find("queue depth"), std::string::npos);

    // Vendor providers are configuration: kept, listed, removed.
    Impl().UpdatePernetVendorProvider({"acme", "https://acme.example/pernet"});
    // Only http URLs are accepted for a provider; an ftp URL is refused.
    EXPECT_NE(ErrorOf([&] { Impl().UpdatePernetVendorProvider({"bad", "ftp://x"}); }).find("http"), std::string::npos);
    std::vector<HostCtl::Storage::VendorProviderInfo> providers;
    // An empty name lists every provider, one here; once it is removed, asking for it by name is
    // an error.
    Impl().GetPernetVendorProviders("", providers);
    ASSERT_EQ(providers.size(), 1u);
    EXPECT_EQ(providers[0].url, "https://acme.example/pernet");
    Impl().RemovePernetVendorProvider("acme");
    EXPECT_NE(ErrorOf([&] { Impl().GetPernetVendorProviders("acme", providers); }).find("No vendor provider"),
              std::string::npos);
}
