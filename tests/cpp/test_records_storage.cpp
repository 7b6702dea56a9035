// Storage records: SATP claim rules, LUN handles and the device state
// names that scripts may replace.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "storage/device_state.h"
#include "storage/lun_handle.h"
#include "storage/nmp/claim_rule.h"

using namespace HostCtl::Storage;
using HostCtl::Storage::Nmp::SatpClaimRule;

namespace {

// One string member of a claim rule: its setter and its getter.
struct Member {
    const char *name;
    // std::function wraps each member-function pointer, so a table entry is called with the rule
    // as its first argument.
    std::function<void(SatpClaimRule &, std::string)> set;
    std::function<std::string(SatpClaimRule const &)> get;
};

// The function-local static is built on the first call and shared by both tests; it lists the
// eleven string members, while the boolean force is checked separately.
const std::vector<Member> &Members() {
    static const std::vector<Member> m = {
        {"deviceUid", &SatpClaimRule::SetDeviceUid, &SatpClaimRule::GetDeviceUid},
        {"vendor", &SatpClaimRule::SetVendor, &SatpClaimRule::GetVendor},
        {"model", &SatpClaimRule::SetModel, &SatpClaimRule::GetModel},
        {"driver", &SatpClaimRule::SetDriver, &SatpClaimRule::GetDriver},
        {"transport", &SatpClaimRule::SetTransport, &SatpClaimRule::GetTransport},
        {"options", &SatpClaimRule::SetOptions, &SatpClaimRule::GetOptions},
        {"claimOptions", &SatpClaimRule::SetClaimOptions, &SatpClaimRule::GetClaimOptions},
        {"psp", &SatpClaimRule::SetPsp, &SatpClaimRule::GetPsp},
        {"pspOptions", &SatpClaimRule::SetPspOptions, &SatpClaimRule::GetPspOptions},
        {"description", &SatpClaimRule::SetDescription, &SatpClaimRule::GetDescription},
        {"ruleGroup", &SatpClaimRule::SetRuleGroup, &SatpClaimRule::GetRuleGroup},
    };
    return m;
}

}  // namespace

TEST(RecordsSatpClaimRule, EachAccessorPairOwnsOneMember) {
    SatpClaimRule r;
    // Every string member of a new rule is empty and force is false.
    for (auto const &m : Members()) EXPECT_EQ("", m.get(r)) << m.name;
    EXPECT_FALSE(r.GetForce());

    // Each member gets its own text, so if two setters wrote the same field, one getter would
    // return another member's value.
    for (auto const &m : Members()) m.set(r, std::string("value of ") + m.name);
    for (auto const &m : Members()) EXPECT_EQ(std::string("value of ") + m.name, m.get(r)) << m.name;
    r.SetForce(true);
    EXPECT_TRUE(r.GetForce());
    // Text is kept byte for byte, embedded NULs included.
    r.SetOptions(std::string("a\0b", 3));
    EXPECT_EQ(std::string("a\0b", 3), r.GetOptions());
}

TEST(RecordsSatpClaimRule, EqualityComparesEveryMember) {
    SatpClaimRule a;
    a.SetVendor("ACME");
    a.SetModel("Array");
    SatpClaimRule b = a;
    EXPECT_TRUE(a == b);
    for (auto const &m : Members()) {
        SatpClaimRule c = a;
        // Appending x changes one member at a time, so == must compare each listed member.
        m.set(c, m.get(c) + "x");
        EXPECT_FALSE(a == c) << m.name;
    }
    b.SetForce(true);
    EXPECT_FALSE(a == b);
    // Copies are independent.
    b = a;
    b.SetVendor("Other");
    EXPECT_EQ("ACME", a.GetVendor());
}

TEST(RecordsLunHandle, HoldsWorldAndPartition) {
    // A default handle holds world 0 and partition 0; the largest uint32 world ID is kept
    // unchanged.
    LunHandle none;
    EXPECT_EQ(0u, none.GetWorldID());
    EXPECT_EQ(0u, none.GetPartition());
    LunHandle h(4294967295u, 3);
    EXPECT_EQ(4294967295u, h.GetWorldID());
    EXPECT_EQ(3u, h.GetPartition());
}

TEST(RecordsDeviceState, NamesAreDistinctAndReplaceable) {
    // Pointers to the variables themselves let the test read each name and reassign one.
    char const **all[] = {&APD_START, &APD_TIMEOUT, &PDL, &DEGRADED, &OFF};
    std::set<std::string> names;
    for (auto p : all) {
        ASSERT_NE(nullptr, *p);
        EXPECT_NE(0u, std::strlen(*p));
        names.insert(*p);
    }
    // All five state names must differ from one another.
    EXPECT_EQ(5u, names.size());
    // OFF is a global pointer, so the saved value is put back to keep later tests seeing the
    // original name.
    char const *saved = OFF;
    OFF = "powered off";
    EXPECT_STREQ("powered off", OFF);
    OFF = saved;
}
