/*
 * Implements optional-attribute network policies: link selection criteria, NIC teaming, traffic
 * shaping, port security and NIC capability flags. Each setter stores a value and sets that
 * attribute's bit in a set mask. Unset clears only bits, so stored values linger but count as
 * absent. Derive fills each attribute absent locally from a parent that has it, and
 * GetDefaultPolicy builds a populated policy that can serve as the last parent in such a chain.
 * Link criteria also keep a parallel ignore mask, and NicCapabilities packs booleans into flags_
 * with mask_ as its set mask.
 */
#include "network/policy.h"

// The four accessors of one optional attribute held in member with set bit.
#define POLICY_ATTRIBUTE(Class, Name, Type, member, bit)  \
    void Class::Set##Name(Type value) {                   \
        member = value;                                   \
        set_ |= bit;                                      \
    }                                                     \
    void Class::Unset##Name() { set_ &= ~uint32(bit); }   \
    bool Class::Has##Name() { return (set_ & bit) != 0; } \
    Type Class::Get##Name() { return member; }

// Derive: take the parent's value of an attribute not set here.
#define DERIVE(member, bit)                     \
    if (!(set_ & bit) && (parent.set_ & bit)) { \
        member = parent.member;                 \
        set_ |= bit;                            \
    }

namespace HostCtl {
namespace Network {

// ---- LinkCriteriaSelectionPolicy ----

const std::string LinkCriteriaSelectionPolicy::IGNORE_STR = "ignore";

// Nothing starts set or ignored; the stored zeros are placeholders until a setter marks their
// bits.
LinkCriteriaSelectionPolicy::LinkCriteriaSelectionPolicy()
    : set_(0), ignore_(0), exactSpeed_(0), minimumSpeed_(0), percentError_(0), duplex_(false) {}

// Every criterion, beacon included, is set and marked ignored. The values, such as the minimum
// speed of 10, are still stored and pass to children through Derive.
LinkCriteriaSelectionPolicy LinkCriteriaSelectionPolicy::GetDefaultPolicy() {
    LinkCriteriaSelectionPolicy p;
    p.SetExactSpeed(0, true);
    p.SetMinimumSpeed(10, true);
    p.SetPercentError(0, true);
    p.SetDuplex(false, true);
    p.SetBeacon(true);
    return p;
}

// The ignore bit follows the flag in both directions, so setting a criterion again replaces any
// earlier ignore choice for it.
void LinkCriteriaSelectionPolicy::Mark(uint32 bit, bool ignore) {
    set_ |= bit;
    ignore_ = ignore ? (ignore_ | bit) : (ignore_ & ~bit);
}

void LinkCriteriaSelectionPolicy::Derive(LinkCriteriaSelectionPolicy const &parent) {
    // This must be computed before the DERIVE steps grow set_. It then holds exactly the criteria
    // inherited here, including BEACON, which has no value and is inherited only by the mask line
    // below.
    uint32 taken = ~set_ & parent.set_;
    DERIVE(exactSpeed_, EXACT_SPEED)
    DERIVE(minimumSpeed_, MINIMUM_SPEED)
    DERIVE(percentError_, PERCENT_ERROR)
    DERIVE(duplex_, DUPLEX)
    set_ |= parent.set_ & BEACON;
    // Inherited criteria take the parent's ignore bits, and locally set ones keep their own.
    // Example: the child sets EXACT_SPEED, and the parent sets EXACT_SPEED and DUPLEX with DUPLEX
    // ignored. Then taken is DUPLEX, so the child gains an ignored duplex and its exact-speed
    // ignore bit is unchanged.
    ignore_ = (ignore_ & ~taken) | (parent.ignore_ & taken);
}

// True even when beacon is the only thing set.
bool LinkCriteriaSelectionPolicy::IsSet() { return set_ != 0; }

// Like POLICY_ATTRIBUTE plus an ignore flag. Unset also clears the ignore bit so Ignore##Name
// reports false for an absent criterion.
#define LINK_CRITERION(Name, Type, member, bit)                                 \
    void LinkCriteriaSelectionPolicy::Set##Name(Type value, bool ignore) {      \
        member = value;                                                         \
        Mark(bit, ignore);                                                      \
    }                                                                           \
    void LinkCriteriaSelectionPolicy::Unset##Name() {                           \
        set_ &= ~uint32(bit);                                                   \
        ignore_ &= ~uint32(bit);                                                \
    }                                                                           \
    bool LinkCriteriaSelectionPolicy::Has##Name() { return (set_ & bit) != 0; } \
    Type LinkCriteriaSelectionPolicy::Get##Name() { return member; }            \
    bool LinkCriteriaSelectionPolicy::Ignore##Name() { return (ignore_ & bit) != 0; }

LINK_CRITERION(ExactSpeed, uint32, exactSpeed_, EXACT_SPEED)
LINK_CRITERION(MinimumSpeed, uint32, minimumSpeed_, MINIMUM_SPEED)
LINK_CRITERION(PercentError, uint32, percentError_, PERCENT_ERROR)
LINK_CRITERION(Duplex, bool, duplex_, DUPLEX)

void LinkCriteriaSelectionPolicy::SetBeacon(bool ignore) { Mark(BEACON, ignore); }
// Beacon stores no value, so these two bits are its whole state.
void LinkCriteriaSelectionPolicy::UnsetBeacon() {
    set_ &= ~uint32(BEACON);
    ignore_ &= ~uint32(BEACON);
}
bool LinkCriteriaSelectionPolicy::HasBeacon() { return (set_ & BEACON) != 0; }
bool LinkCriteriaSelectionPolicy::IgnoreBeacon() { return (ignore_ & BEACON) != 0; }

// ---- NicTeamingPolicy ----

const int NicTeamingPolicy::DEF_TEAM_POLICY;

// Nothing is marked set; the member values are placeholders only.
NicTeamingPolicy::NicTeamingPolicy()
    : set_(0),
      teamingPolicy_(TeamPolicyType(DEF_TEAM_POLICY)),
      reversePolicy_(false),
      notifySwitchOnFailure_(false),
      rollingRestoration_(false),
      maxActiveUplinks_(0) {}

// Marks all attributes except uplink order and max active uplinks, which stay absent and are never
// supplied by this default.
NicTeamingPolicy NicTeamingPolicy::GetDefaultPolicy() {
    NicTeamingPolicy p;
    p.SetTeamingPolicy(TeamPolicyType(DEF_TEAM_POLICY));
    p.SetReversePolicy(true);
    p.SetNotifySwitchOnFailure(true);
    p.SetLinkCriteria(LinkCriteriaSelectionPolicy::GetDefaultPolicy());
    p.SetRollingRestoration(false);
    return p;
}

void NicTeamingPolicy::Derive(NicTeamingPolicy const &parent) {
    // Link criteria set on both sides are completed criterion by criterion.
    if ((set_ & LINK_CRITERIA) && (parent.set_ & LINK_CRITERIA)) linkCriteria_.Derive(parent.linkCriteria_);
    // When only the parent has link criteria, DERIVE copies the whole object with its own set and
    // ignore masks. Uplink order is likewise copied as an entire vector, never merged.
    DERIVE(teamingPolicy_, TEAMING_POLICY)
    DERIVE(reversePolicy_, REVERSE_POLICY)
    DERIVE(notifySwitchOnFailure_, NOTIFY_SWITCH)
    DERIVE(linkCriteria_, LINK_CRITERIA)
    DERIVE(uplinkOrder_, UPLINK_ORDER)
    DERIVE(rollingRestoration_, ROLLING_RESTORATION)
    DERIVE(maxActiveUplinks_, MAX_ACTIVE_UPLINKS)
}

bool NicTeamingPolicy::IsSet() { return set_ != 0; }

// Clears only the mask; Get still returns old values, but the next Derive overwrites each one from
// a parent that has it set.
void NicTeamingPolicy::UnsetAll() { set_ = 0; }

POLICY_ATTRIBUTE(NicTeamingPolicy, TeamingPolicy, NicTeamingPolicy::TeamPolicyType, teamingPolicy_, TEAMING_POLICY)
POLICY_ATTRIBUTE(NicTeamingPolicy, ReversePolicy, bool, reversePolicy_, REVERSE_POLICY)
POLICY_ATTRIBUTE(NicTeamingPolicy, NotifySwitchOnFailure, bool, notifySwitchOnFailure_, NOTIFY_SWITCH)
POLICY_ATTRIBUTE(NicTeamingPolicy, LinkCriteria, LinkCriteriaSelectionPolicy, linkCriteria_, LINK_CRITERIA)
POLICY_ATTRIBUTE(NicTeamingPolicy, UplinkOrder, std::vector<std::string>, uplinkOrder_, UPLINK_ORDER)
POLICY_ATTRIBUTE(NicTeamingPolicy, RollingRestoration, bool, rollingRestoration_, ROLLING_RESTORATION)
POLICY_ATTRIBUTE(NicTeamingPolicy, MaxActiveUplinks, int, maxActiveUplinks_, MAX_ACTIVE_UPLINKS)

// ---- ShapingPolicy ----

namespace {
// Peak equals average, so a filled-in default passes the peak-versus-average check in IsValid.
const uint64 DEFAULT_PEAK_BPS = 100000000;
const uint64 DEFAULT_AVERAGE_BPS = 100000000;
const uint64 DEFAULT_BURST_SIZE = 104857600;
}  // namespace

ShapingPolicy::ShapingPolicy() : set_(0), peakBps_(0), averageBps_(0), burstSize_(0), enabled_(false) {}

// All four attributes are set, with shaping disabled.
ShapingPolicy ShapingPolicy::GetDefaultPolicy() {
    ShapingPolicy p;
    p.SetPeakBps(DEFAULT_PEAK_BPS);
    p.SetAverageBps(DEFAULT_AVERAGE_BPS);
    p.SetBurstSize(DEFAULT_BURST_SIZE);
    p.SetEnabled(false);
    return p;
}

void ShapingPolicy::Derive(ShapingPolicy const &parent) {
    DERIVE(peakBps_, PEAK_BPS)
    DERIVE(averageBps_, AVERAGE_BPS)
    DERIVE(burstSize_, BURST_SIZE)
    DERIVE(enabled_, ENABLED)
}

bool ShapingPolicy::IsSet() { return set_ != 0; }

void ShapingPolicy::UnsetAll() { set_ = 0; }

// An absent attribute never fails a check; only set values are compared.
bool ShapingPolicy::IsValid() {
    // Any set rate or burst size must be nonzero.
    if (((set_ & PEAK_BPS) && !peakBps_) || ((set_ & AVERAGE_BPS) && !averageBps_) ||
        ((set_ & BURST_SIZE) && !burstSize_))
        return false;
    // Peak may not fall below average when both are set.
    if ((set_ & PEAK_BPS) && (set_ & AVERAGE_BPS) && peakBps_ < averageBps_) return false;
    uint32 all = PEAK_BPS | AVERAGE_BPS | BURST_SIZE;
    // Enabling demands all three numbers be set. Example: enabled true with only peak set fails,
    // while enabled false passes with nothing else set.
    return !((set_ & ENABLED) && enabled_ && (set_ & all) != all);
}

// Works on a copy, so this policy keeps its absent attributes. Example: only average 5000000 set
// gives peak and burst from the defaults, and peak 100000000 is at least average.
ShapingPolicy ShapingPolicy::FillValues() {
    ShapingPolicy filled(*this);
    filled.Derive(GetDefaultPolicy());
    return filled;
}

POLICY_ATTRIBUTE(ShapingPolicy, PeakBps, uint64, peakBps_, PEAK_BPS)
POLICY_ATTRIBUTE(ShapingPolicy, AverageBps, uint64, averageBps_, AVERAGE_BPS)
POLICY_ATTRIBUTE(ShapingPolicy, BurstSize, uint64, burstSize_, BURST_SIZE)
POLICY_ATTRIBUTE(ShapingPolicy, Enabled, bool, enabled_, ENABLED)

// ---- PortSecurityPolicy ----

PortSecurityPolicy::PortSecurityPolicy()
    : set_(0), allowPromiscuous_(false), allowMacAddressChange_(false), allowForgedTransmits_(false) {}

// Promiscuous mode is off, and MAC changes and forged transmits are allowed.
PortSecurityPolicy PortSecurityPolicy::GetDefaultPolicy() {
    PortSecurityPolicy p;
    p.SetAllowPromiscuous(false);
    p.SetAllowMacAddressChange(true);
    p.SetAllowForgedTransmits(true);
    return p;
}

// Each flag is taken from the parent only when absent here.
void PortSecurityPolicy::Derive(PortSecurityPolicy const &parent) {
    DERIVE(allowPromiscuous_, ALLOW_PROMISCUOUS)
    DERIVE(allowMacAddressChange_, ALLOW_MAC_CHANGE)
    DERIVE(allowForgedTransmits_, ALLOW_FORGED_TRANSMITS)
}

bool PortSecurityPolicy::IsSet() { return set_ != 0; }

void PortSecurityPolicy::UnsetAll() { set_ = 0; }

POLICY_ATTRIBUTE(PortSecurityPolicy, AllowPromiscuous, bool, allowPromiscuous_, ALLOW_PROMISCUOUS)
POLICY_ATTRIBUTE(PortSecurityPolicy, AllowMacAddressChange, bool, allowMacAddressChange_, ALLOW_MAC_CHANGE)
POLICY_ATTRIBUTE(PortSecurityPolicy, AllowForgedTransmits, bool, allowForgedTransmits_, ALLOW_FORGED_TRANSMITS)

// ---- NicCapabilities ----

namespace {
// Matches the 22 NIC_CAPABILITY bit numbers below, 0 to 21.
const int NIC_CAPABILITY_COUNT = 22;
// Bits 0 through 6 are on by default, so reordering the capability bits changes which ones default
// on.
const int NIC_DEFAULT_ON = 7;  // VlanTag .. ScatterGatherSpanPagesTx
}  // namespace

NicCapabilities::NicCapabilities() : flags_(0), mask_(0) {}

NicCapabilities::NicCapabilities(uint64 flags, uint64 mask) : flags_(flags), mask_(mask) {}

NicCapabilities NicCapabilities::GetDefaultPolicy() {
    uint64 all = (uint64(1) << NIC_CAPABILITY_COUNT) - 1;
    // The mask is 22 one bits, so every capability is marked set. The flags are (1<<7)-1, the
    // seven lowest bits on, with all others explicitly off.
    return NicCapabilities((uint64(1) << NIC_DEFAULT_ON) - 1, all);
}

void NicCapabilities::Derive(NicCapabilities const &parent) {
    // Bits the parent has set and this object lacks. Example: mask_ 0b01, parent mask 0b11 and
    // parent flags 0b10 give taken 0b10. Flag bit 1 becomes on, and mask_ becomes 0b11.
    uint64 taken = ~mask_ & parent.mask_;
    flags_ = (flags_ & ~taken) | (parent.flags_ & taken);
    mask_ |= taken;
}

bool NicCapabilities::IsSet() { return mask_ != 0; }

// Flag bits are left as they were; Derive overwrites them for every bit it takes.
void NicCapabilities::UnsetAll() { mask_ = 0; }

uint64 NicCapabilities::GetFlags() { return flags_; }

uint64 NicCapabilities::GetMask() { return mask_; }

// bit must be below 64 for the shift to be defined; the macro below uses 0 to 21.
void NicCapabilities::Put(int bit, bool enabled) {
    uint64 b = uint64(1) << bit;
    mask_ |= b;
    flags_ = enabled ? (flags_ | b) : (flags_ & ~b);
}

// Unlike UnsetAll, this also drops the flag, so Get##Name reports false for a cleared capability.
void NicCapabilities::Clear(int bit) {
    uint64 b = uint64(1) << bit;
    mask_ &= ~b;
    flags_ &= ~b;
}

// Has reads the set mask and Get reads the value, so Get is false both for "off" and for "absent".
#define NIC_CAPABILITY(Name, bit)                                        \
    void NicCapabilities::Set##Name(bool enabled) { Put(bit, enabled); } \
    void NicCapabilities::Unset##Name() { Clear(bit); }                  \
    bool NicCapabilities::Has##Name() { return (mask_ >> bit) & 1; }     \
    bool NicCapabilities::Get##Name() { return (flags_ >> bit) & 1; }

// These bit numbers fix the ranges that NIC_CAPABILITY_COUNT and NIC_DEFAULT_ON assume.
NIC_CAPABILITY(VlanTag, 0)
NIC_CAPABILITY(VlanUntag, 1)
NIC_CAPABILITY(ChecksumOffload, 2)
NIC_CAPABILITY(TcpSegmentationOffload, 3)
NIC_CAPABILITY(ScatterGatherTx, 4)
NIC_CAPABILITY(HighDMA, 5)
NIC_CAPABILITY(ScatterGatherSpanPagesTx, 6)
NIC_CAPABILITY(ChecksumOffloadIPv6, 7)
NIC_CAPABILITY(TcpSegmentationOffloadIPv6, 8)
NIC_CAPABILITY(TcpSegmentationOffload256k, 9)
NIC_CAPABILITY(UplinkReadOnlyInetHeaders, 10)
NIC_CAPABILITY(UPT, 11)
NIC_CAPABILITY(ENCAP, 12)
NIC_CAPABILITY(DCB, 13)
NIC_CAPABILITY(Offload8Offset, 14)
NIC_CAPABILITY(Offload16Offset, 15)
NIC_CAPABILITY(ChecksumOffloadIPv6ExtHdrs, 16)
NIC_CAPABILITY(TcpSegmentationOffloadIPv6ExtHdrs, 17)
NIC_CAPABILITY(Sched, 18)
NIC_CAPABILITY(SRIOV, 19)
NIC_CAPABILITY(AdjustHeaderAlignment, 20)
NIC_CAPABILITY(GenericOffload, 21)

// ---- MacConfig ----

MacConfig::MacConfig() : prefixLength(0), addrOp(ACL_ADDR_ANY) {}

}  // namespace Network
}  // namespace HostCtl
