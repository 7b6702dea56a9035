// The resource area of the library: the store's rules for groups (also for
// writes that bypass the methods, as loading a file does), admission
// control with expandable reservations, the tree kept across a saved and
// loaded configuration, other processes' changes, and printing.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "../../libqorctl/resource/res_model.h"
#include "../../libqorctl/resource/res_stats.h"
#include "resource/group.h"
#include "resource/info.h"
#include "resource/print.h"
#include "test_lib_support.h"
#include "util/object_printer.h"

using namespace libtest;
using namespace HostCtl::Resource;
using QorCtl::Resource::ResourceGroupImpl;

namespace {

class ResourceLib : public LibFixture {
protected:
    ResourceInfo *Info() { return Host()->GetResourceInfo(); }
    ResourceGroup *Group(std::string const &path) { return Info()->FindResourceGroup(path); }
    static MemoryResourceAllocation Mem(uint32 min, uint32 minLimit) {
        MemoryResourceAllocation a;
        a.SetUnits(ResourceAllocation::RESOURCE_UNITS_MB);
        a.SetMinimum(min);
        a.SetMinLimit(minLimit);
        return a;
    }
};

// Each case writes one field of lab's stored record straight through a store transaction instead
// of a setter, and expects the refusal to contain the case's words; because id is lab's own id,
// the parent case makes lab its own ancestor.
TEST_F(ResourceLib, EveryWriteIsHeldToTheTreesRules) {
    ResourceGroup *lab = Group("host/user")->AddGroupMember("lab");
    std::string id = std::to_string(lab->GetGroupId());
    struct {
        char const *field;
        QorCtl::Store::Value value;
        char const *why;
    } const cases[] = {
        {"name", "web", "unique among siblings"},
        {"name", "a b", "contains"},
        {"cpuMin", int64_t(20000), "outside 0 to the host's 19200"},
        {"memMin", int64_t(60000), "Admission control"},
        {"cpuMax", int64_t(-5), "limit -5"},
        {"memMinLimit", int64_t(-1), "minimum limit"},
        {"parent", id, "its own ancestor"},
        {"parent", "77", "does not exist"},
        {"flags", int64_t(2048), "unknown flags"},
        {"world", int64_t(5), "not a virtual machine"},
        {"latency", int64_t(9), "not a level"},
    };
    // A machine's worlds are its own.
    std::string error = ErrorOf([&] {
        // Group 8's record is moved to world 2102, which the expected message shows another group
        // already holds, so the transaction must be refused.
        QorCtl::Store::Write([&](QorCtl::Store::Txn &txn) {
            QorCtl::Store::Object o = txn.Get(QorCtl::ResModel::kGroup, "8");  // web-02, worlds 2111 to 2113
            o.rec.Set("world", int64_t(2102));
            txn.Update(o);
        });
    });
    EXPECT_NE(error.find("would share world 2102"), std::string::npos) << error;
    // Each case runs in its own write transaction on a freshly read record, so a refusal in one
    // case leaves no change for the next case to start from.
    for (auto const &c : cases) {
        std::string error = ErrorOf([&] {
            QorCtl::Store::Write([&](QorCtl::Store::Txn &txn) {
                QorCtl::Store::Object o = txn.Get(QorCtl::ResModel::kGroup, id);
                o.rec.Set(c.field, c.value);
                txn.Update(o);
            });
        });
        EXPECT_NE(error.find(c.why), std::string::npos) << c.field << ": " << error;
    }
    // Lab's path is still the same after every refused write, so none of them renamed or moved it.
    EXPECT_EQ(lab->GetPathName(), "host/user/lab");
}

TEST_F(ResourceLib, ExpandableReservationsTakeFromTheParent) {
    // user reserves nothing of its own but is expandable: its members' 7200
    // MHz come from the root.
    std::unique_ptr<HostCapacity> cap(Group("host")->GetGroupCapacity());
    // The root's reserved CPU is system's 2400 plus the 4800 and 2400 reserved under user, 9600 in
    // all, because user reserves nothing itself and passes its members' need up to the root.
    EXPECT_EQ(cap->cpuReserved, 2400u + 4800u + 2400u);  // system; web and db-01 through user
    // Fixed first reserves exactly 100 MB with a limit of 100, so its members together can reserve
    // at most those 100 MB.
    ResourceGroup *fixed = Group("host/user")->AddGroupMember("fixed");
    MemoryResourceAllocation own = Mem(100, 100);
    fixed->SetMemoryAllocation(own);
    ResourceGroup *child = fixed->AddGroupMember("child");
    MemoryResourceAllocation hundred = Mem(100, 100);
    child->SetMemoryAllocation(hundred);
    MemoryResourceAllocation more = Mem(101, 101);
    // A 101 MB child exceeds fixed's 100 MB, so admission control refuses it, naming the parent's
    // reservation in the message.
    EXPECT_NE(ErrorOf([&] { child->SetMemoryAllocation(more); }).find("more than its reservation of 100 MB"),
              std::string::npos);
    // With a min limit of 150, fixed is expandable: the 1 MB its child needs beyond fixed's own
    // 100 is taken from above, and up to 150 MB fits.
    MemoryResourceAllocation expandable = Mem(100, 150);
    fixed->SetMemoryAllocation(expandable);
    child->SetMemoryAllocation(more);
    std::unique_ptr<MemoryResourceAllocation> got(child->GetMemoryAllocation());
    // The 101 MB request was accepted and is what the child now reports.
    EXPECT_EQ(got->GetMinimum(), 101u);
    // Shrinking the parent's room below what its members hold is refused.
    MemoryResourceAllocation shrink = Mem(100, 100);
    // A limit of 100 again would leave the child's 101 MB without room, so the change is refused
    // and fixed keeps its 150.
    EXPECT_NE(ErrorOf([&] { fixed->SetMemoryAllocation(shrink); }).find("Admission control"), std::string::npos);
}

// A is created before b and then moved below it, so loading must rebuild a parent that comes later
// in creation order; the rename after the save is there to be undone by the load.
TEST_F(ResourceLib, TheTreeSurvivesSaveAndLoadAfterMoves) {
    ResourceGroup *a = Group("host/user")->AddGroupMember("a");
    ResourceGroup *b = Group("host/user")->AddGroupMember("b");
    a->SetParentId(b->GetGroupId());  // a was made first, now below b
    Host()->SetConfigFile(dir_ + "/res.conf");
    Host()->SaveConfig();
    b->SetGroupName("renamed");
    // Loading the saved tree restores b's old name, so the existing handle a again resolves to
    // host/user/b/a.
    Host()->LoadConfig();
    EXPECT_EQ(a->GetPathName(), "host/user/b/a");
    // The group found by path after the load has the same id as the handle made before the save.
    EXPECT_EQ(Group("host/user/b/a")->GetGroupId(), a->GetGroupId());
    std::ifstream in(dir_ + "/res.conf");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("[resources]"), std::string::npos);
}

// A forked child deletes lab by id; afterwards this process's handle reports the group gone
// instead of returning its cached path or name.
TEST_F(ResourceLib, AnotherProcessSeesChangesAndRemovals) {
    ResourceGroup *lab = Group("host/services")->AddGroupMember("lab");
    uint64 id = lab->GetGroupId();
    EXPECT_EQ(InChild([&] {
                  // The child opens its own store connection before working on the shared state.
                  QorCtl::Store::Reconnect();
                  ResourceGroupImpl::GetResourceGroup(id)->DeleteGroup();
              }),
              0);
    EXPECT_NE(ErrorOf([&] { lab->GetPathName(); }).find("no longer exists"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { lab->GetGroupName(); }).find("no longer exists"), std::string::npos);
}

// Deleting a and then creating a group with the same name yields a larger id, so the old handle
// cannot reach the new group and instead reports that its group no longer exists.
TEST_F(ResourceLib, GroupIdsAreNotReused) {
    ResourceGroup *a = Group("host/user")->AddGroupMember("a");
    uint64 first = a->GetGroupId();
    a->DeleteGroup();
    ResourceGroup *b = Group("host/user")->AddGroupMember("a");
    EXPECT_GT(b->GetGroupId(), first);
    EXPECT_NE(ErrorOf([&] { a->GetGroupFlags(); }).find("no longer exists"), std::string::npos);
}

// Prints a CPU allocation with only shares set, then the host capacity: each record starts with
// its title and a colon, an unset reservation reads not set, and the capacity shows the host's
// 19200 MHz.
TEST_F(ResourceLib, RecordsPrint) {
    std::ostringstream out;
    QorCtl::Util::ObjectPrinter printer(out);
    CpuResourceAllocation alloc;
    alloc.SetShares("high");
    QorCtl::Resource::Resgrp_Print(&printer, "CPU", alloc);
    HostCapacity cap = Info()->GetHostCapacity();
    QorCtl::Resource::Resgrp_Print(&printer, "Capacity", cap);
    std::string text = out.str();
    EXPECT_NE(text.find("CPU:\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Reservation: not set"), std::string::npos) << text;
    EXPECT_NE(text.find("Shares: high"), std::string::npos) << text;
    EXPECT_NE(text.find("CPU (MHz): 19200"), std::string::npos) << text;
}

}  // namespace

namespace {

// Every path is both normalized and split; the parts joined with slashes must equal the normalized
// form. Paths count from host, empty or slash means host, dot segments and doubled slashes vanish,
// and a .. that climbs above host gives an empty result; hostile/x shows only a whole first
// segment named host is taken as the root.
TEST(ResourcePaths, NormalizeAndSplit) {
    struct {
        char const *path, *normalized;
    } const cases[] = {
        {"host", "host"},          {"/", "host"},           {"", "host"},
        {"user", "host/user"},     {"/user/", "host/user"}, {"host//user", "host/user"},
        {"./user/.", "host/user"}, {"user/..", "host"},     {"host/..", ""},
        {"../user", ""},           {"a/b/../../..", ""},    {"hostile/x", "host/hostile/x"},
    };
    for (auto const &c : cases) {
        EXPECT_EQ(ResourceGroup::NormalizePath(c.path), c.normalized) << c.path;
        // Parts starts non-empty, so the joined result matching the normalized path also proves
        // that GetPathVector replaces the vector's old contents.
        std::vector<std::string> parts{"left over"};
        ResourceGroup::GetPathVector(c.path, parts);
        std::string joined;
        // An empty normalized path requires an empty parts vector, since joining any part would
        // give a non-empty string.
        for (std::string const &p : parts) joined += (joined.empty() ? "" : "/") + p;
        EXPECT_EQ(joined, c.normalized) << c.path;
    }
}

// The times are the load's integral: summing the load over small steps
// gives the same, the load stays in its band, and the times only grow.
TEST(ResourceStatistics, TimesAreTheIntegralOfTheLoad) {
    // Each world gets its own half-hour window, starting at a time offset by its number.
    for (uint64_t world : {2101u, 2111u, 2201u, 2301u, 4242u}) {
        QorCtl::ResModel::Group vm;
        vm.world = world;
        vm.vcpus = 2;
        const double from = 1.8e9 + double(world), to = from + 1800;
        double sum = 0, last = 0;
        // The load is sampled at each second's midpoint, a midpoint sum that approximates the
        // integral, while Used from from to t+1 must never fall below the previous second's value.
        for (double t = from; t < to; t += 1) {
            double load = QorCtl::ResStats::Load(vm, t + 0.5);
            EXPECT_GT(load, 0.0);
            EXPECT_LT(load, 1.0);
            sum += load;
            double used = QorCtl::ResStats::Used(vm, from, t + 1);
            EXPECT_GE(used, last);
            last = used;
        }
        // Over the 1800 one-second steps, the midpoint sum must be within 0.01 of Used over the
        // whole window.
        EXPECT_NEAR(QorCtl::ResStats::Used(vm, from, to), sum, 0.01) << world;
        // An interval whose end comes before its start yields zero used time.
        EXPECT_EQ(QorCtl::ResStats::Used(vm, to, from), 0.0);
    }
}

// One four-vCPU world's load over 5 is read in three units: msec must be about 10 times pct and
// mhz about 24 times pct, each within one factor's worth, and the percentages must rise through
// the quantiles, bracket the average and stay at most 400 for four vCPUs.
TEST(ResourceStatistics, LoadUnitsAgree) {
    QorCtl::ResModel::Group vm;
    vm.world = 2201;
    vm.vcpus = 4;
    std::vector<QorCtl::ResModel::Group> vms{vm};
    const double now = 1.8e9;
    CpuLoad pct = QorCtl::ResStats::LoadOver(vms, 5, CpuLoadUnit::PCT, now);
    CpuLoad msec = QorCtl::ResStats::LoadOver(vms, 5, CpuLoadUnit::MSEC, now);
    CpuLoad mhz = QorCtl::ResStats::LoadOver(vms, 5, CpuLoadUnit::MHZ, now);
    EXPECT_NEAR(msec.avgRunTime, pct.avgRunTime * 10.0, 10.0);
    EXPECT_NEAR(mhz.avgRunTime, pct.avgRunTime * 24.0, 24.0);
    for (uint32 i = 1; i < CpuLoad::NumQuantiles; ++i) EXPECT_LE(pct.runQuantile[i - 1], pct.runQuantile[i]);
    EXPECT_LE(pct.runQuantile[0], pct.avgRunTime);
    EXPECT_GE(pct.runQuantile[CpuLoad::NumQuantiles - 1], pct.avgRunTime);
    EXPECT_LE(pct.avgRunTime, 4u * 100u);
}

}  // namespace
