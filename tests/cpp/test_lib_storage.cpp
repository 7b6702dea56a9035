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

char const kFc[] = "naa.600a098038303053453f463045727a6b";
char const kLocal[] = "mpx.qhba0:C0:T0:L0";

HostCtl::Storage::StorageInfo *Root() { return HostCtl::HostFactory::GetHost()->GetStorageInfo(); }

// Refresh on the root: every implementation object is a handle on it.
void Rescan() { QorCtl::Storage::StorageInfoImpl().Refresh(); }

std::vector<std::string> Ids(std::vector<Lun *> const &luns) {
    std::vector<std::string> ids;
    for (Lun *l : luns) ids.push_back(l->GetIdentifier());
    return ids;
}

}  // namespace

class LibStorage : public LibFixture {};

TEST_F(LibStorage, StoreRulesHoldForEveryWriter) {
    // Direct writes to the store meet the same rules as the library's
    // setters: unique printable display names, paths only off or on, and
    // references to devices and adapters that exist.
    struct Case {
        char const *name;
        std::function<void(Txn &)> write;
        char const *words;
    };
    auto rename = [](char const *id, std::string name) {
        return [=](Txn &txn) {
            Object o = txn.Get(QorCtl::Storage::kDeviceKind, id);
            o.rec.Set("displayName", name);
            txn.Update(o);
        };
    };
    std::string fcName = Root()->GetDeviceByName(kFc)->GetDisplayName();
    Case cases[] = {
        {"duplicate", rename(kLocal, fcName), "already used by device"},
        {"empty", rename(kLocal, ""), "needs a display name"},
        {"control", rename(kLocal, "a\tb"), "control character"},
        {"long", rename(kLocal, std::string(300, 'x')), "too long"},
        {"off=2",
         [](Txn &txn) {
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
    for (Case const &c : cases) {
        std::string error = ErrorOf([&] { QorCtl::Store::Write(c.write); });
        EXPECT_NE(error.find(c.words), std::string::npos) << c.name << ": " << error;
    }
    Root()->GetLuns(true);
    EXPECT_EQ(Root()->GetDeviceByName(kFc)->GetDisplayName(), fcName);
    EXPECT_EQ(Root()->GetPathByName("qhba2:C0:T0:L12")->GetState(), ScsiPath::PATH_STATE_ACTIVE);
}

TEST_F(LibStorage, DevicesAddedAndRemovedByAnotherProcessShowAfterARescan) {
    std::vector<std::string> before = Ids(Root()->GetLuns());
    ASSERT_EQ(before.size(), 9u);
    Lun *local = Root()->GetDeviceByName(kLocal);
    // Another process finds a new disk behind the iSCSI adapter.
    ASSERT_EQ(InChild([] {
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
    EXPECT_EQ(Ids(Root()->GetLuns()), before);  // the listing as last read
    std::vector<std::string> after = Ids(Root()->GetLuns(true));
    ASSERT_EQ(after.size(), 10u);
    EXPECT_EQ(after.back(), "naa.6001405abcdef0123456789abcdef099");
    Lun *added = Root()->GetDeviceByName("new iSCSI disk");
    ASSERT_EQ(added->GetPaths().size(), 1u);
    EXPECT_EQ(added->GetPaths()[0]->GetRuntimeName(), "qhba64:C0:T0:L1");

    // Another process turns the new disk's path off and removes it.
    ASSERT_EQ(InChild([] {
                  HostCtl::Storage::StorageInfo *root = HostCtl::HostFactory::GetHost()->GetStorageInfo();
                  root->GetPathByName("qhba64:C0:T0:L1")->SetState(ScsiPath::PATH_STATE_OFF);
                  root->DeleteLunState("new iSCSI disk");
              }),
              0);
    EXPECT_EQ(added->GetVendor(), "LIOSIM");  // the snapshot, until a rescan
    Rescan();
    EXPECT_EQ(Ids(Root()->GetLuns()), before);
    EXPECT_NE(ErrorOf([&] { added->GetVendor(); }).find("no longer exists"), std::string::npos);
    EXPECT_EQ(added->GetIdentifier(), "naa.6001405abcdef0123456789abcdef099");
    EXPECT_EQ(local->GetStatus(), Lun::LUN_STATUS_ON);
}

TEST_F(LibStorage, ConfigurationKeepsNamesAndPathStatesOnly) {
    std::string conf = dir_ + "/host.conf";
    Host()->SetConfigFile(conf);
    Root()->GetDeviceByName(kLocal)->SetDisplayName("boot disk");
    Root()->GetPathByName("qhba3:C0:T0:L12")->SetState(ScsiPath::PATH_STATE_OFF);
    Host()->SaveConfig();
    std::ifstream in(conf);
    std::stringstream text;
    text << in.rdbuf();
    std::string storage = text.str().substr(text.str().find("[storage]"));
    storage = storage.substr(0, std::min(storage.find("\n["), storage.find("\nchecksum")) + 1);
    EXPECT_EQ(storage,
              "[storage]\n"
              "storage.device \"mpx.qhba0:C0:T0:L0\" displayName=\"boot disk\" userName=1\n"
              "storage.path \"qhba3:C0:T0:L12\" off=1\n");
    Host()->Reboot();
    EXPECT_EQ(Root()->GetDeviceByName("boot disk")->GetIdentifier(), kLocal);
    EXPECT_EQ(Root()->GetPathByName("qhba3:C0:T0:L12")->GetState(), ScsiPath::PATH_STATE_OFF);
    // The seed is the same on every boot: SMART data included.
    HostCtl::Storage::SmartStats a = Root()->GetDeviceByName(kLocal)->GetSmartStats();
    Host()->SetConfigFile("");
    Host()->Reboot();
    HostCtl::Storage::SmartStats b = Root()->GetDeviceByName(kLocal)->GetSmartStats();
    for (int i = 0; i < HostCtl::Storage::SMART_STAT_MAX_PARAM; ++i)
        EXPECT_EQ(a.params[i].value, b.params[i].value) << i;
    EXPECT_EQ(Root()->GetDeviceByName(kLocal)->GetDisplayName(), "Local QSIM Disk (mpx.qhba0:C0:T0:L0)");
}
