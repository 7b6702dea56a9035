// Hardware records: boot-order entries and their type names, and the PCI
// bus-scan record's address text.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "hardware/boot.h"
#include "hardware/pci.h"

using HostCtl::Hardware::BootDevice;
using QorCtl::Hardware::SimplePciDevice;

// A default BootDevice has zero index and priority, an empty description, the reserved type and is
// disabled; the loop then expects GetTypeString to return the BootNames entry at the same index as
// each type value.
TEST(RecordsBootDevice, NewRecordIsEmptyAndEveryTypeHasItsOwnName) {
    BootDevice d;
    EXPECT_EQ(0u, d.deviceIndex);
    EXPECT_EQ("", d.description);
    EXPECT_EQ(0u, d.priority);
    EXPECT_EQ(BootDevice::BOOT_DEV_RESERVED, d.type);
    EXPECT_FALSE(d.enabled);

    std::set<std::string> names;
    // The loop includes BOOT_DEV_UNK itself, and each pass adds one name to the set, so two types
    // sharing a name would leave fewer than the twelve distinct names expected below.
    for (int t = BootDevice::BOOT_DEV_RESERVED; t <= BootDevice::BOOT_DEV_UNK; ++t) {
        d.type = static_cast<BootDevice::BootDeviceType>(t);
        EXPECT_EQ(BootDevice::BootNames[t], d.GetTypeString());
        EXPECT_FALSE(d.GetTypeString().empty());
        names.insert(d.GetTypeString());
    }
    EXPECT_EQ(12u, names.size());
    d.type = BootDevice::BOOT_DEV_HARDDISK;
    // One fixed name checks the actual text of the table, not only that the names are non-empty
    // and distinct.
    EXPECT_EQ("Hard Disk", d.GetTypeString());
}

TEST(RecordsBootDevice, TypeOutsideTheEnumerationReadsAsUnknown) {
    // Scripts set the type from any int; the name table must not be
    // indexed past either end.
    BootDevice d;
    // The values cover numbers just past the enumeration, a negative one and both ends of the
    // 32-bit int range, and each must give the BOOT_DEV_UNK name.
    for (int t : {12, 99, -1, -2147483647 - 1, 2147483647}) {
        d.type = static_cast<BootDevice::BootDeviceType>(t);
        EXPECT_EQ(BootDevice::BootNames[BootDevice::BOOT_DEV_UNK], d.GetTypeString()) << t;
    }
}

// The segment is padded to four hex digits, bus and slot to two, and the function to one, all in
// lower case; segment 0, bus 3, slot 0x1f and function 7 give 0000:03:1f.7.
TEST(RecordsSimplePciDevice, AddressTextIsZeroPaddedLowerCaseHex) {
    EXPECT_EQ("0000:00:00.0", SimplePciDevice().GetSBDFString());
    EXPECT_EQ("0000:03:1f.7", SimplePciDevice(0, 3, 0x1f, 7).GetSBDFString());
    EXPECT_EQ("ffff:ff:0a.1", SimplePciDevice(0xffff, 0xff, 0x0a, 1).GetSBDFString());
    // The four-argument constructor fills only the address, so the vendor and revision IDs stay
    // zero.
    SimplePciDevice d(0x12, 0xab, 2, 3);
    EXPECT_EQ(0u, d.vendorId);
    EXPECT_EQ(0u, d.revisionId);
}

TEST(RecordsSimplePciDevice, ParsesFullAndShortFormsAndRoundTrips) {
    SimplePciDevice d;
    // Upper-case hex digits are accepted on input but come back in lower case, so this text does
    // not round-trip exactly.
    ASSERT_TRUE(d.SetSBDFString("0001:0A:1F.7"));
    EXPECT_EQ(1u, d.seg);
    EXPECT_EQ(0x0au, d.bus);
    EXPECT_EQ(0x1fu, d.slot);
    EXPECT_EQ(7u, d.func);
    // Fields shorter than their padded width are also accepted, so 3:4.5 reads as bus 3, slot 4,
    // function 5.
    ASSERT_TRUE(d.SetSBDFString("3:4.5"));  // no segment: segment 0
    EXPECT_EQ("0000:03:04.5", d.GetSBDFString());
    // These strings are already in the padded lower-case form, so parsing and then formatting must
    // reproduce them exactly.
    for (std::string s : {"0000:00:00.0", "abcd:ef:1e.6", "ffff:ff:1f.7"}) {
        SimplePciDevice p;
        ASSERT_TRUE(p.SetSBDFString(s)) << s;
        EXPECT_EQ(s, p.GetSBDFString());
    }
}

TEST(RecordsSimplePciDevice, MalformedOrOutOfRangeTextChangesNothing) {
    // The list covers missing or extra separators, too many digits in a field, slot 0x20 and
    // function 8 past their ranges, surrounding spaces, a non-hex digit, signs, swapped separators
    // and a trailing NUL byte that is counted in the string's length.
    const std::vector<std::string> bad = {
        "",
        ":",
        "0:0",
        "0.0",
        "00:00:00:00.0",
        "0000:00:00",
        "0000:00:00.",
        "0000:00:.0",
        ":00:00.0",
        "00000:00:00.0",
        "0000:000:00.0",
        "0000:00:000.0",
        "0000:00:00.00",
        "0000:00:20.0",
        "0000:00:00.8",
        "0000:00:00.0 ",
        " 0000:00:00.0",
        "0000:0g:00.0",
        "0000:00:00.-1",
        "+0:00:00.0",
        "0000:00.00:0",
        std::string("0000:00:00.1\0", 13),
    };
    // Every field of 0005:06:07.1 is nonzero, so any field written before a refusal would show in
    // the formatted text.
    SimplePciDevice d(5, 6, 7, 1);
    for (auto const &s : bad) {
        EXPECT_FALSE(d.SetSBDFString(s)) << s;
        EXPECT_EQ("0005:06:07.1", d.GetSBDFString()) << s;
    }
}

// Equality and ordering use only segment, bus, slot and function: b differs from a only in
// vendorId, yet the two compare equal and neither orders before the other.
TEST(RecordsSimplePciDevice, EqualityAndOrderFollowTheAddressOnly) {
    SimplePciDevice a(0, 1, 2, 3), b(0, 1, 2, 3);
    b.vendorId = 0x8086;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a < b || b < a);
    // The list is ascending, with segment the most significant field, then bus, slot and function;
    // each neighbouring pair differs in the field that decides their order.
    std::vector<SimplePciDevice> sorted = {SimplePciDevice(0, 1, 2, 3), SimplePciDevice(0, 1, 2, 4),
                                           SimplePciDevice(0, 1, 3, 0), SimplePciDevice(0, 2, 0, 0),
                                           SimplePciDevice(1, 0, 0, 0)};
    // Each pair is checked both ways and for inequality, so the order must be strict.
    for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        EXPECT_TRUE(sorted[i] < sorted[i + 1]) << i;
        EXPECT_FALSE(sorted[i + 1] < sorted[i]) << i;
        EXPECT_FALSE(sorted[i] == sorted[i + 1]) << i;
    }
}
