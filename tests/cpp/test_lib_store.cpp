// The host's object store: the rules every write passes, areas that create
// and remove objects, several processes on one live state, handles whose
// object went away, processes killed in the middle of a change or a save.
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lib/config_file.h"
#include "test_lib_support.h"

using namespace libtest;
using QorCtl::Store::Object;
using QorCtl::Store::Record;
using QorCtl::Store::Txn;

namespace {

// An area the way the network area will look: switches, and port groups
// that belong to a switch. Scripts create and remove both.
QorCtl::Store::AreaSpec TestArea() {
    QorCtl::Store::FieldSpec mtu{"mtu", false, true, ""};
    QorCtl::Store::FieldSpec sw{"switch", true, true, "test.switch"};
    QorCtl::Store::FieldSpec vlan{"vlan", false, true, ""};
    QorCtl::Store::KindSpec switches;
    switches.name = "test.switch";
    switches.what = "Switch";
    switches.fields = {mtu};
    switches.fixed = false;
    switches.check = [](Txn &, Object const &o) {
        int64_t m = o.rec.Int("mtu");
        return m < 1280 || m > 9000 ? "MTU " + std::to_string(m) + " of " + o.id + " is out of range" : std::string();
    };
    QorCtl::Store::KindSpec groups;
    groups.name = "test.portgroup";
    groups.what = "Port group";
    groups.fields = {sw, vlan};
    groups.ownerField = "switch";
    groups.fixed = false;
    QorCtl::Store::AreaSpec area;
    area.name = "test";
    area.kinds = {switches, groups};
    area.seed = [](Txn &txn) {
        txn.Insert(Object{"test.switch", "vs0", Record().Set("mtu", int64_t(1500))});
        txn.Insert(Object{"test.portgroup", "Management", Record().Set("switch", "vs0").Set("vlan", int64_t(0))});
    };
    return area;
}
QorCtl::Store::AreaRegistration registration(TestArea());

Object Switch(std::string const &id, int64_t mtu) { return Object{"test.switch", id, Record().Set("mtu", mtu)}; }
Object Group(std::string const &id, std::string const &sw, int64_t vlan = 0) {
    return Object{"test.portgroup", id, Record().Set("switch", sw).Set("vlan", vlan)};
}

std::vector<std::string> Ids(std::string const &kind) {
    std::vector<std::string> ids;
    QorCtl::Store::Read([&](Txn &txn) {
        for (Object const &o : txn.List(kind)) ids.push_back(o.id);
    });
    return ids;
}

std::string Write(std::function<void(Txn &)> const &f) {
    return ErrorOf([&] { QorCtl::Store::Write(f); });
}

std::string FileText(std::string const &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

class LibStore : public LibFixture {};

TEST_F(LibStore, EveryWriteIsValidatedAndARefusedTransactionChangesNothing) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Ids("test.switch"), V{"vs0"});
    struct Case {
        char const *name;
        std::function<void(Txn &)> write;
        char const *error;
    } const cases[] = {
        {"reference to a missing object", [](Txn &t) { t.Insert(Group("VM Network", "vs9")); },
         "Port group VM Network refers to Switch vs9, which does not exist"},
        {"kind's own rule", [](Txn &t) { t.Insert(Switch("vs1", 100)); }, "MTU 100 of vs1 is out of range"},
        {"duplicate id", [](Txn &t) { t.Insert(Switch("vs0", 1500)); }, "Switch vs0 already exists"},
        {"undeclared field",
         [](Txn &t) {
             t.Insert(Object{"test.switch", "vs1", Record().Set("mtu", int64_t(1500)).Set("x", int64_t(1))});
         },
         "has fields its kind does not declare"},
        {"field of the wrong type",
         [](Txn &t) {
             t.Insert(Object{"test.switch", "vs1", Record().Set("mtu", "1500")});
         },
         "Switch vs1 needs the integer field mtu"},
        {"removing an object still referred to", [](Txn &t) { t.Remove("test.switch", "vs0"); },
         "Switch vs0 cannot be removed: Port group Management refers to it"},
        {"updating a removed object", [](Txn &t) { t.Update(Switch("vs7", 1500)); }, "Switch vs7 no longer exists"},
        {"a fixed kind's fixed field",
         [](Txn &t) {
             Object o = t.Get("adv.option", "/Net/TcpipHeapSize");
             o.rec.Set("max", int64_t(99999));
             t.Update(o);
         },
         "field max cannot be changed"},
        {"an option's own rule",
         [](Txn &t) {
             Object o = t.Get("adv.option", "/Net/TcpipHeapSize");
             o.rec.Set("value", int64_t(5000));
             t.Update(o);
         },
         "Value 5000 for option /Net/TcpipHeapSize is out of range [0, 1024]"},
    };
    for (Case const &c : cases) {
        // A good write first: the refusal must take it back too.
        std::string error = Write([&](Txn &t) {
            t.Insert(Switch("vs5", 9000));
            c.write(t);
        });
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(Ids("test.switch"), V{"vs0"}) << c.name;
        EXPECT_EQ(Ids("test.portgroup"), V{"Management"}) << c.name;
        EXPECT_EQ(IntOpt("/Net/TcpipHeapSize")->GetValue(), 32u) << c.name;
    }

    // Accepted writes, in creation order; owners list their objects.
    EXPECT_EQ(Write([](Txn &t) {
                  t.Insert(Switch("vs1", 9000));
                  t.Insert(Group("VM Network", "vs1", 10));
                  t.Insert(Group("Storage", "vs1", 20));
              }),
              "");
    EXPECT_EQ(Ids("test.switch"), (V{"vs0", "vs1"}));
    QorCtl::Store::Read([](Txn &t) {
        std::vector<Object> groups = t.Children("test.portgroup", "vs1");
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(groups[0].id, "VM Network");
        EXPECT_EQ(groups[1].rec.Int("vlan"), 20);
    });
    // Moving a port group frees its old switch for removal.
    EXPECT_EQ(Write([](Txn &t) {
                  t.Update(Group("Management", "vs1"));
                  t.Remove("test.switch", "vs0");
              }),
              "");
    EXPECT_EQ(Ids("test.switch"), V{"vs1"});
    // Writes happen only inside a write transaction.
    EXPECT_NE(ErrorOf([] {
                  QorCtl::Store::Read([](Txn &t) { t.Insert(Switch("vs2", 1500)); });
              }).find("inside a write transaction"),
              std::string::npos);
}

TEST_F(LibStore, CreatedObjectsAreConfigurationThatSurvivesAReboot) {
    std::string path = dir_ + "/host.conf";
    Host()->SetConfigFile(path);
    QorCtl::Store::Write([](Txn &t) {
        t.Insert(Switch("vs1", 9000));
        t.Insert(Group("VM \"Network\"", "vs1", 10));
    });
    IntOpt("/Net/TcpipHeapSize")->SetValue(100);
    Host()->SaveConfig();
    std::string text = FileText(path);
    EXPECT_EQ(text.rfind("QORCTL-HOST-CONFIG 2\n", 0), 0u);
    // Every area has its section; other areas may come between these two.
    EXPECT_NE(text.find("\n[adv]\nadv.option \"/Net/TcpipHeapSize\" value=100\n["), std::string::npos) << text;
    EXPECT_NE(text.find("\n[test]\ntest.switch \"vs0\" mtu=1500\ntest.switch \"vs1\" mtu=9000\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("test.portgroup \"VM \\\"Network\\\"\" switch=\"vs1\" vlan=10\n"), std::string::npos);

    // Gone from the live state, back after a reboot; a reboot without the
    // file is the built-in host.
    QorCtl::Store::Write([](Txn &t) {
        t.Remove("test.portgroup", "VM \"Network\"");
        t.Remove("test.switch", "vs1");
    });
    Host()->Reboot();
    EXPECT_EQ(Ids("test.switch"), (std::vector<std::string>{"vs0", "vs1"}));
    EXPECT_EQ(IntOpt("/Net/TcpipHeapSize")->GetValue(), 100u);
    unlink(path.c_str());
    Host()->Reboot();
    EXPECT_EQ(Ids("test.switch"), (std::vector<std::string>{"vs0"}));
    EXPECT_EQ(IntOpt("/Net/TcpipHeapSize")->GetValue(), 32u);
    EXPECT_EQ(QorCtl::Store::GetInfo().boots, 3);
}

TEST_F(LibStore, ProcessesShareOneHostWithoutInit) {
    auto heap = IntOpt("/Net/TcpipHeapSize");
    ASSERT_EQ(heap->GetValue(), 32u);
    // Another process changes the option; this one keeps its snapshot
    // until it refreshes.
    EXPECT_EQ(InChild([] { IntOpt("/Net/TcpipHeapSize")->SetValue(100); }), 0);
    EXPECT_EQ(heap->GetValue(), 32u);
    heap->Refresh();
    EXPECT_EQ(heap->GetValue(), 100u);
    // A fresh process sees it at once; so does its own child, forked after
    // both used the host.
    EXPECT_EQ(InChild([] {
                  if (IntOpt("/Net/TcpipHeapSize")->GetValue() != 100u) throw 1;
                  if (InChild([] { IntOpt("/Net/TcpipHeapSize")->SetValue(101); }) != 0) throw 2;
                  IntOpt("/Net/TcpipHeapSize")->Refresh();
                  if (IntOpt("/Net/TcpipHeapSize")->GetValue() != 101u) throw 3;
              }),
              0);
}

TEST_F(LibStore, ConcurrentWritersInManyProcessesLoseNothing) {
    char const *paths[] = {"/Net/MaxTxQueueLen", "/Net/MaxRxQueueLen", "/Disk/QueueDepth",
                           "/Mem/ShareScanRate", "/Misc/LogLevel",     "/Net/RxBurstSize"};
    unsigned const kWriters = 6, kRounds = 40;
    QorCtl::Store::Write([](Txn &t) { t.Insert(Switch("counter", 1280)); });
    std::vector<pid_t> pids;
    for (unsigned w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        if (pid == 0) {
            int status = 0;
            try {
                auto *o = IntOpt(paths[w]);
                for (unsigned r = 1; r <= kRounds; ++r) {
                    o->SetValue(1 + r % 5);
                    // One object all of them change: read, add, write.
                    QorCtl::Store::Write([](Txn &t) {
                        Object c = t.Get("test.switch", "counter");
                        c.rec.Set("mtu", c.rec.Int("mtu") + 1);
                        t.Update(c);
                    });
                }
                o->SetValue(2 + w % 4);  // the last round set 1
            } catch (...) {
                status = 1;
            }
            _exit(status);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (unsigned w = 0; w < kWriters; ++w) {
        IntOpt(paths[w])->Refresh();
        EXPECT_EQ(IntOpt(paths[w])->GetValue(), 2 + w % 4) << paths[w];
    }
    QorCtl::Store::Read(
        [&](Txn &t) { EXPECT_EQ(t.Get("test.switch", "counter").rec.Int("mtu"), int64_t(1280 + kWriters * kRounds)); });
}

TEST_F(LibStore, HandlesOnRemovedObjectsSayItAndReadNothingStale) {
    auto *option = IntOpt("/Net/Tcpip/DelayedAck");
    auto *branch = dynamic_cast<QorCtl::Adv::AdvancedOptionBranchImpl *>(
        HostCtl::HostFactory::GetHost()->GetAdvancedOptions()->GetBranchByName("Net")->GetBranchByName("Tcpip"));
    ASSERT_NE(branch, nullptr);
    size_t before = branch->GetOptions(true).size();
    // Removed by another process.
    EXPECT_EQ(InChild([] { QorCtl::Store::Write([](Txn &t) { t.Remove("adv.option", "/Net/Tcpip/DelayedAck"); }); }),
              0);
    std::string const gone = "Advanced option /Net/Tcpip/DelayedAck no longer exists";
    EXPECT_EQ(ErrorOf([&] { option->Refresh(); }), gone);
    EXPECT_EQ(ErrorOf([&] { option->GetValue(); }), gone);
    EXPECT_EQ(ErrorOf([&] { option->SetValue(1); }), gone);
    EXPECT_EQ(ErrorOf([&] { option->GetOptionPath(); }), gone);
    // Its branch lists it until it refreshes.
    EXPECT_EQ(branch->GetOptions(true).size(), before);
    branch->Refresh();
    EXPECT_EQ(branch->GetOptions(true).size(), before - 1);

    // Removed by this process, with the whole branch: a handle made by
    // a script says so as well.
    QorCtl::Adv::AdvancedIntegerOptionImpl own({"Net", "Tcpip"}, "RetransmitLimit");
    QorCtl::Store::Write([](Txn &t) {
        for (Object const &o : t.Children("adv.option", "/Net/Tcpip")) t.Remove(o.kind, o.id);
        t.Remove("adv.branch", "/Net/Tcpip");
    });
    HostCtl::HostFactory::GetHost()->Refresh();
    EXPECT_EQ(ErrorOf([&] { own.GetValue(); }), "Advanced option /Net/Tcpip/RetransmitLimit no longer exists");
    EXPECT_EQ(ErrorOf([&] { branch->GetOptions(); }), "Advanced option branch /Net/Tcpip no longer exists");
    // A reboot brings both back, and the same handles work again.
    Host()->Reboot();
    EXPECT_EQ(option->GetValue(), 1u);
    EXPECT_EQ(own.GetValue(), 15u);
}

TEST_F(LibStore, KilledInTheMiddleOfAChangeOrASaveLeavesAUsableHost) {
    std::string path = dir_ + "/host.conf";
    Host()->SetConfigFile(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool saving = attempt == 1;
        // The child says when its first change (and save) is done, so that
        // it is killed amid later ones however slowly it runs (valgrind).
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            for (uint32 i = 0;; ++i) {
                IntOpt("/Net/TcpipHeapSize")->SetValue(i % 1000);
                if (saving) Host()->SaveConfig();
                if (i == 0) close(ready[1]);
            }
        }
        close(ready[1]);
        char byte;
        ASSERT_EQ(read(ready[0], &byte, 1), 0);  // end of file: the first round is done
        close(ready[0]);
        usleep(150 * 1000);
        kill(pid, SIGKILL);
        int status;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        // A connection of its own, as a new process would open.
        UseState(dir_ + ".db");
        uint32 now = IntOpt("/Net/TcpipHeapSize")->GetValue();
        EXPECT_LT(now, 1000u);
        IntOpt("/Disk/QueueDepth")->SetValue(100);
        if (saving) {
            // The file is whole (the old one or the new one) and loads.
            EXPECT_NO_THROW(Host()->LoadConfig());
            // A temporary a killed save left behind goes with the next save.
            std::ofstream(path + ".tmp.AbC123") << "partial";
            Host()->SaveConfig();
            DIR *d = opendir(dir_.c_str());
            while (dirent *e = readdir(d))
                EXPECT_EQ(std::string(e->d_name).find(".tmp."), std::string::npos) << e->d_name;
            closedir(d);
        }
    }
}

TEST_F(LibStore, BootAppliesTheSavedFileAndAHostThatCannotBootSaysWhy) {
    std::string path = dir_ + "/host.conf";
    Host()->SetConfigFile(path);
    IntOpt("/Net/TcpipHeapSize")->SetValue(64);
    Host()->SaveConfig();
    std::string good = FileText(path);

    // A new live state boots from the file, without Init.
    UseState(dir_ + "/second.db");
    EXPECT_EQ(IntOpt("/Net/TcpipHeapSize")->GetValue(), 64u);
    EXPECT_EQ(QorCtl::Store::GetInfo().bootConfig, path);

    // A damaged file keeps the host from booting until it is mended; Init
    // says why.
    std::ofstream(path, std::ios::trunc) << good.substr(0, 40);
    setenv("QORCTL_STATE", (dir_ + "/third.db").c_str(), 1);
    QorCtl::Store::Reconnect();
    std::string error = ErrorOf([] { QorCtl::Lib::QorCtlObject::Init(); });
    EXPECT_EQ(error.rfind("The host cannot boot: Configuration file " + path, 0), 0u) << error;
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
    std::ofstream(path, std::ios::trunc) << good;
    EXPECT_NO_THROW(QorCtl::Lib::QorCtlObject::Init());
    QorCtl::Store::RefreshSnapshots();
    EXPECT_EQ(IntOpt("/Net/TcpipHeapSize")->GetValue(), 64u);

    // A state the library cannot create is a clear error.
    setenv("QORCTL_STATE", "/proc/qorctl/host.db", 1);
    QorCtl::Store::Reconnect();
    error = ErrorOf([] { QorCtl::Lib::QorCtlObject::Init(); });
    EXPECT_EQ(error.rfind("The host's live state /proc/qorctl/host.db cannot be used", 0), 0u) << error;
}
