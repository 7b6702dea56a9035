// Layout of a policy branch: one value per set attribute under the
// attribute's name (first letter lower case); booleans "true"/"false",
// numbers in decimal. Lists (uplink order, IPv6 addresses, routes) are child
// branches with values "0", "1", ...; a present list branch marks the
// attribute set even when empty. Link criteria are "<value>" or
// "<value> ignore" ("set"/"ignore" for the beacon); the teaming policy is
// its name from TeamPolicyStr.
#include <cerrno>
#include <cstdlib>

#include "addrtext.h"
#include "config_branch.h"
#include "ip_routing.h"

using namespace HostCtl::Network;
using QorCtl::Config::ConfigBranch;
using QorCtl::Network::AddrText::Fail;

namespace QorCtl {
namespace Network {

// Load and Save index this table by TeamPolicyType value, so its order must follow that enum and
// it needs a name for each value below TEAM_POLICY_LAST_ELEMENT.
char const *NetworkPolicySerializer::TeamPolicyStr[] = {
    "none", "loadbalance_ip", "loadbalance_srcmac", "loadbalance_srcid", "failover_explicit",
};

NetworkPolicySerializer::NetworkPolicySerializer() {}

namespace {

// Every Load and Save overload starts here, so a null branch pointer fails before anything is read
// or cleared.
ConfigBranch &Need(ConfigBranchPtr const &branch) {
    if (!branch) Fail("no configuration branch given");
    return *branch;
}

// Quotes the key and the raw stored text; being noreturn, it ends the load at the first malformed
// value.
[[noreturn]] void BadValue(std::string const &key, std::string const &value, char const *what) {
    Fail("configuration value " + key + " = '" + value + "' is not " + what);
}

// Reads the values of one branch with checked conversions.
class Reader {
public:
    // Holds a reference, so the branch must outlive the Reader; each Load overload keeps one on
    // its stack for the length of the call.
    explicit Reader(ConfigBranch &branch) : branch_(branch) {}

    bool Text(char const *key, std::string &out) { return branch_.GetValue(key, out); }

    // Only the exact words "true" and "false" pass; "True" or "1" fail instead of reading as
    // false, and out is written only on success.
    bool Bool(char const *key, bool &out) {
        std::string v;
        if (!branch_.GetValue(key, v)) return false;
        if (v != "true" && v != "false") BadValue(key, v, "true or false");
        out = v == "true";
        return true;
    }

    bool Unsigned(char const *key, uint64 max, uint64 &out) {
        std::string v;
        if (!branch_.GetValue(key, v)) return false;
        out = ParseUnsigned(key, v, max);
        return true;
    }

    // A leading minus is stripped before the digit check, so a lone "-" fails as an empty number.
    // The magnitude may reach 2147483648 only when negative: "-2147483648" yields INT_MIN through
    // the 64-bit negation, while "2147483648" fails the second check.
    bool Signed(char const *key, int &out) {
        std::string v;
        if (!branch_.GetValue(key, v)) return false;
        bool negative = !v.empty() && v[0] == '-';
        uint64 magnitude = ParseUnsigned(key, negative ? v.substr(1) : v, 2147483648ULL);
        if (!negative && magnitude > 2147483647ULL) BadValue(key, v, "a 32-bit integer");
        out = negative ? int(-int64(magnitude)) : int(magnitude);
        return true;
    }

    // A list branch; false when absent.
    bool List(char const *name, std::vector<std::string> &out) {
        // Passing false means lookup only, so reading never creates a branch; an absent list
        // leaves out untouched and reports false.
        ConfigBranchPtr child = branch_.GetBranch(name, false);
        if (!child) return false;
        out.clear();
        std::string v;
        while (child->GetValue(std::to_string(out.size()), v)) out.push_back(v);
        // Values are read as "0", "1", ... up to the first missing index and then compared with
        // the key count, so a hole or an extra key fails: keys "0", "1", "3" read two values, stop
        // at "2", and 2 != 3.
        if (out.size() != child->GetKeys().size()) Fail(std::string("configuration list ") + name + " has gaps");
        return true;
    }

    // Static so ReadCriterion can use it without a Reader. Signs, blanks, leading zeros other than
    // a lone "0" and more than 20 digits fail before strtoull runs; 20 digits admit every uint64,
    // and ERANGE catches the 20-digit texts beyond it.
    static uint64 ParseUnsigned(std::string const &key, std::string const &v, uint64 max) {
        if (v.empty() || v.size() > 20 || v.find_first_not_of("0123456789") != std::string::npos ||
            (v.size() > 1 && v[0] == '0'))
            BadValue(key, v, "a decimal number");
        // strtoull sets errno only on failure, so it is cleared first to keep a stale ERANGE from
        // rejecting a good value.
        errno = 0;
        unsigned long long n = std::strtoull(v.c_str(), nullptr, 10);
        if (errno == ERANGE || n > max) BadValue(key, v, "in range");
        return n;
    }

private:
    ConfigBranch &branch_;
};

// Writes exactly the two words that Reader::Bool accepts.
std::string BoolText(bool b) { return b ? "true" : "false"; }

// The child is created if needed and cleared, so a shorter list leaves no stale indices to trip
// the gap check; an empty vector still leaves an empty branch, which Load reads as a present list.
void WriteList(ConfigBranch &branch, char const *name, std::vector<std::string> const &items) {
    ConfigBranchPtr child = branch.GetBranch(name, true);
    child->Clear();
    for (size_t i = 0; i < items.size(); ++i) child->SetValue(std::to_string(i), items[i]);
}

// "<network> <gateway>" of a route.
std::pair<std::string, std::string> SplitRoute(std::string const &entry) {
    // Splits at the first space only: "a b c" gives network "a" and gateway "b c".
    size_t space = entry.find(' ');
    if (space == std::string::npos) Fail("configuration route '" + entry + "' has no gateway");
    return {entry.substr(0, space), entry.substr(space + 1)};
}

}  // namespace

// ---- IpConfig ----

bool NetworkPolicySerializer::LoadConfiguration(ConfigBranchPtr branch, IpConfig &policy) {
    // An empty branch means nothing was saved: false is returned and policy is left as it was.
    ConfigBranch &b = Need(branch);
    if (b.IsEmpty()) return false;
    Reader r(b);
    // Built in a fresh object and assigned at the end, so a value that fails to parse leaves the
    // caller's policy unchanged; the other loads follow the same pattern.
    IpConfig c;
    std::string text;
    bool flag;
    // With ipv4None stored as true, the IPv4 address, netmask, broadcast and useDhcp keys are not
    // read even if present.
    if (r.Bool("ipv4None", flag) && flag) {
        c.SetIpv4UseNone();
    } else {
        if (r.Text("ipv4Address", text)) c.SetIpv4Address(Ipv4Address(text));
        if (r.Text("ipv4Netmask", text)) c.SetIpv4Netmask(Ipv4Address(text));
        if (r.Text("ipv4Broadcast", text)) c.SetIpv4Broadcast(Ipv4Address(text));
        if (r.Bool("useDhcp", flag)) c.SetUseDhcp(flag, false);
    }
    if (r.Bool("useIpv6Dhcp", flag)) c.SetUseIpv6Dhcp(flag);
    if (r.Bool("useIpv6RouterAdvertised", flag)) c.SetUseIpv6RouterAdvertised(flag);
    if (r.Bool("dhcpDns", flag)) c.SetDhcpDns(flag);
    std::vector<std::string> networks;
    if (r.List("ipv6Networks", networks))
        for (std::string const &n : networks) c.AddIpv6Network(Ipv6Network(n));
    policy = c;
    return true;
}

void NetworkPolicySerializer::SaveConfiguration(ConfigBranchPtr branch, IpConfig &policy) {
    ConfigBranch &b = Need(branch);
    // Cleared first so keys from an earlier save do not survive; every boolean is then written
    // whether or not it was ever set.
    b.Clear();
    b.SetValue("ipv4None", BoolText(policy.GetIpv4UseNone()));
    b.SetValue("useDhcp", BoolText(policy.GetUseDhcp()));
    b.SetValue("useIpv6Dhcp", BoolText(policy.GetUseIpv6Dhcp()));
    b.SetValue("useIpv6RouterAdvertised", BoolText(policy.GetUseIpv6RouterAdvertised()));
    b.SetValue("dhcpDns", BoolText(policy.GetDhcpDns()));
    Ipv4Address a = policy.GetIpv4Address(), m = policy.GetIpv4Netmask(), c = policy.GetIpv4Broadcast();
    // A zero binary address counts as unset and is not written, so a reload does not call the
    // matching setter.
    if (a.GetBinaryAddress()) b.SetValue("ipv4Address", a.GetStringAddress());
    if (m.GetBinaryAddress()) b.SetValue("ipv4Netmask", m.GetStringAddress());
    if (c.GetBinaryAddress()) b.SetValue("ipv4Broadcast", c.GetStringAddress());
    std::vector<std::string> networks;
    for (Ipv6Network &n : policy.GetIpv6Network()) networks.push_back(n.GetStringAddress());
    // Written even when empty, so a reload sees a present, empty list.
    WriteList(b, "ipv6Networks", networks);
}

// ---- IpRouting ----

bool NetworkPolicySerializer::LoadConfiguration(ConfigBranchPtr branch, IpRouting &policy) {
    ConfigBranch &b = Need(branch);
    if (b.IsEmpty()) return false;
    Reader r(b);
    IpRouting routing;
    std::string text;
    // Save writes all three gateway keys every time, so a branch it produced always has them.
    if (r.Text("ipv4Gateway", text)) routing.ipv4Gateway = Ipv4Address(text);
    if (r.Text("ipv4GatewayDevice", text)) routing.ipv4GatewayDevice = text;
    if (r.Text("ipv6Gateway", text)) routing.ipv6Gateway = Ipv6Address(text);
    std::vector<std::string> routes;
    // An entry without a space fails through SplitRoute.
    if (r.List("ipv4Routes", routes))
        for (std::string const &entry : routes) {
            auto parts = SplitRoute(entry);
            routing.ipv4Routes.emplace_back(Ipv4Network(parts.first), Ipv4Address(parts.second));
        }
    // The vector is reused: List clears it before filling, and an absent list skips the loop, so
    // no IPv4 entries carry over.
    if (r.List("ipv6Routes", routes))
        for (std::string const &entry : routes) {
            auto parts = SplitRoute(entry);
            routing.ipv6Routes.emplace_back(Ipv6Network(parts.first), Ipv6Address(parts.second));
        }
    policy = routing;
    return true;
}

void NetworkPolicySerializer::SaveConfiguration(ConfigBranchPtr branch, IpRouting &policy) {
    ConfigBranch &b = Need(branch);
    b.Clear();
    b.SetValue("ipv4Gateway", policy.ipv4Gateway.GetStringAddress());
    b.SetValue("ipv4GatewayDevice", policy.ipv4GatewayDevice);
    b.SetValue("ipv6Gateway", policy.ipv6Gateway.GetStringAddress());
    std::vector<std::string> routes;
    // Each route becomes network and gateway joined by one space, the form SplitRoute splits on
    // load.
    for (auto &route : policy.ipv4Routes)
        routes.push_back(route.first.GetStringAddress() + " " + route.second.GetStringAddress());
    WriteList(b, "ipv4Routes", routes);
    // Cleared so the IPv6 list does not start with the IPv4 entries.
    routes.clear();
    for (auto &route : policy.ipv6Routes)
        routes.push_back(route.first.GetStringAddress() + " " + route.second.GetStringAddress());
    WriteList(b, "ipv6Routes", routes);
}

// ---- LinkCriteriaSelectionPolicy ----

namespace {

// "<number>" or "<number> ignore".
bool ReadCriterion(ConfigBranch &b, char const *key, uint32 &value, bool &ignore) {
    std::string v;
    if (!b.GetValue(key, v)) return false;
    std::string const suffix = " " + LinkCriteriaSelectionPolicy::IGNORE_STR;
    // The suffix counts only with text before it, so a value equal to the bare suffix is parsed
    // whole and fails as a number; "100" plus the suffix gives 100 with ignore true, plain "100"
    // gives ignore false.
    ignore = v.size() > suffix.size() && v.compare(v.size() - suffix.size(), suffix.size(), suffix) == 0;
    value = uint32(Reader::ParseUnsigned(key, ignore ? v.substr(0, v.size() - suffix.size()) : v, 0xffffffffU));
    return true;
}

void WriteCriterion(ConfigBranch &b, char const *key, uint32 value, bool ignore) {
    // Appends the same space and IGNORE_STR that ReadCriterion strips.
    b.SetValue(key, std::to_string(value) + (ignore ? " " + LinkCriteriaSelectionPolicy::IGNORE_STR : ""));
}

}  // namespace

bool NetworkPolicySerializer::LoadConfiguration(ConfigBranchPtr branch, LinkCriteriaSelectionPolicy &policy) {
    ConfigBranch &b = Need(branch);
    if (b.IsEmpty()) return false;
    LinkCriteriaSelectionPolicy p;
    uint32 value;
    bool ignore;
    // Each criterion is set only when its key is present; absent keys keep the defaults of a new
    // policy.
    if (ReadCriterion(b, "exactSpeed", value, ignore)) p.SetExactSpeed(value, ignore);
    if (ReadCriterion(b, "minimumSpeed", value, ignore)) p.SetMinimumSpeed(value, ignore);
    if (ReadCriterion(b, "percentError", value, ignore)) p.SetPercentError(value, ignore);
    if (ReadCriterion(b, "duplex", value, ignore)) {
        // Duplex uses the numeric criterion form with 1 for true; any number other than 0 or 1 is
        // refused.
        if (value > 1) BadValue("duplex", std::to_string(value), "0 or 1");
        p.SetDuplex(value == 1, ignore);
    }
    std::string beacon;
    if (b.GetValue("beacon", beacon)) {
        // The flag passed is true for IGNORE_STR, mirroring Save, which writes IGNORE_STR when
        // IgnoreBeacon holds.
        if (beacon != "set" && beacon != LinkCriteriaSelectionPolicy::IGNORE_STR)
            BadValue("beacon", beacon, "set or ignore");
        p.SetBeacon(beacon != "set");
    }
    policy = p;
    return true;
}

void NetworkPolicySerializer::SaveConfiguration(ConfigBranchPtr branch, LinkCriteriaSelectionPolicy &policy) {
    ConfigBranch &b = Need(branch);
    // Only criteria whose Has check passes are written, so unset ones stay absent on reload rather
    // than reading back as zero.
    b.Clear();
    LinkCriteriaSelectionPolicy &p = policy;
    if (p.HasExactSpeed()) WriteCriterion(b, "exactSpeed", p.GetExactSpeed(), p.IgnoreExactSpeed());
    if (p.HasMinimumSpeed()) WriteCriterion(b, "minimumSpeed", p.GetMinimumSpeed(), p.IgnoreMinimumSpeed());
    if (p.HasPercentError()) WriteCriterion(b, "percentError", p.GetPercentError(), p.IgnorePercentError());
    // Written as 1 or 0 so Load's duplex check accepts it.
    if (p.HasDuplex()) WriteCriterion(b, "duplex", p.GetDuplex() ? 1 : 0, p.IgnoreDuplex());
    if (p.HasBeacon()) b.SetValue("beacon", p.IgnoreBeacon() ? LinkCriteriaSelectionPolicy::IGNORE_STR : "set");
}

// ---- NicCapabilities ----

bool NetworkPolicySerializer::LoadConfiguration(ConfigBranchPtr branch, NicCapabilities &policy) {
    ConfigBranch &b = Need(branch);
    if (b.IsEmpty()) return false;
    Reader r(b);
    uint64 flags = 0, mask = 0;
    // Return values are ignored: a missing flags or mask stays 0, so a branch holding only one of
    // them still loads.
    r.Unsigned("flags", ~uint64(0), flags);
    r.Unsigned("mask", ~uint64(0), mask);
    policy = NicCapabilities(flags, mask);
    return true;
}

void NetworkPolicySerializer::SaveConfiguration(ConfigBranchPtr branch, NicCapabilities &policy) {
    ConfigBranch &b = Need(branch);
    b.Clear();
    // Both are always written, so a saved branch is never empty and always reloads as configured.
    b.SetValue("flags", std::to_string(policy.GetFlags()));
    b.SetValue("mask", std::to_string(policy.GetMask()));
}

// ---- NicTeamingPolicy ----

bool NetworkPolicySerializer::LoadConfiguration(ConfigBranchPtr branch, NicTeamingPolicy &policy) {
    ConfigBranch &b = Need(branch);
    if (b.IsEmpty()) return false;
    Reader r(b);
    NicTeamingPolicy p;
    std::string text;
    bool flag;
    int count;
    if (r.Text("teamingPolicy", text)) {
        int found = -1;
        // A linear scan over the known names; an unknown name fails rather than falling back to a
        // default.
        for (int i = 0; i < NicTeamingPolicy::TEAM_POLICY_LAST_ELEMENT; ++i)
            if (text == TeamPolicyStr[i]) found = i;
        if (found < 0) BadValue("teamingPolicy", text, "a teaming policy name");
        p.SetTeamingPolicy(NicTeamingPolicy::TeamPolicyType(found));
    }
    if (r.Bool("reversePolicy", flag)) p.SetReversePolicy(flag);
    if (r.Bool("notifySwitchOnFailure", flag)) p.SetNotifySwitchOnFailure(flag);
    // A present linkCriteria branch sets criteria even when empty: the nested load then returns
    // false and a default LinkCriteriaSelectionPolicy is stored.
    if (ConfigBranchPtr criteria = b.GetBranch("linkCriteria", false)) {
        LinkCriteriaSelectionPolicy c;
        LoadConfiguration(criteria, c);
        p.SetLinkCriteria(c);
    }
    std::vector<std::string> order;
    if (r.List("uplinkOrder", order)) p.SetUplinkOrder(order);
    if (r.Bool("rollingRestoration", flag)) p.SetRollingRestoration(flag);
    if (r.Signed("maxActiveUplinks", count)) p.SetMaxActiveUplinks(count);
    policy = p;
    return true;
}

void NetworkPolicySerializer::SaveConfiguration(ConfigBranchPtr branch, NicTeamingPolicy &policy) {
    ConfigBranch &b = Need(branch);
    NicTeamingPolicy &p = policy;
    int team = p.GetTeamingPolicy();
    // Checked before Clear, so an unknown policy number fails with the branch still holding its
    // old content and TeamPolicyStr is never indexed out of range.
    if (p.HasTeamingPolicy() && (team < 0 || team >= NicTeamingPolicy::TEAM_POLICY_LAST_ELEMENT))
        Fail("teaming policy " + std::to_string(team) + " is not a known policy");
    b.Clear();
    if (p.HasTeamingPolicy()) b.SetValue("teamingPolicy", TeamPolicyStr[team]);
    if (p.HasReversePolicy()) b.SetValue("reversePolicy", BoolText(p.GetReversePolicy()));
    if (p.HasNotifySwitchOnFailure()) b.SetValue("notifySwitchOnFailure", BoolText(p.GetNotifySwitchOnFailure()));
    if (p.HasLinkCriteria()) {
        // The nested overload takes a non-const reference, so it gets a local copy; its own Clear
        // empties only the linkCriteria child.
        LinkCriteriaSelectionPolicy c = p.GetLinkCriteria();
        SaveConfiguration(b.GetBranch("linkCriteria", true), c);
    }
    if (p.HasUplinkOrder()) WriteList(b, "uplinkOrder", p.GetUplinkOrder());
    if (p.HasRollingRestoration()) b.SetValue("rollingRestoration", BoolText(p.GetRollingRestoration()));
    if (p.HasMaxActiveUplinks()) b.SetValue("maxActiveUplinks", std::to_string(p.GetMaxActiveUplinks()));
}

// ---- PortSecurityPolicy ----

bool NetworkPolicySerializer::LoadConfiguration(ConfigBranchPtr branch, PortSecurityPolicy &policy) {
    ConfigBranch &b = Need(branch);
    if (b.IsEmpty()) return false;
    Reader r(b);
    PortSecurityPolicy p;
    bool flag;
    if (r.Bool("allowPromiscuous", flag)) p.SetAllowPromiscuous(flag);
    if (r.Bool("allowMacAddressChange", flag)) p.SetAllowMacAddressChange(flag);
    if (r.Bool("allowForgedTransmits", flag)) p.SetAllowForgedTransmits(flag);
    policy = p;
    return true;
}

void NetworkPolicySerializer::SaveConfiguration(ConfigBranchPtr branch, PortSecurityPolicy &policy) {
    ConfigBranch &b = Need(branch);
    b.Clear();
    PortSecurityPolicy &p = policy;
    // Only set permissions are written, so an all-unset policy leaves an empty branch, which the
    // next load reports as false.
    if (p.HasAllowPromiscuous()) b.SetValue("allowPromiscuous", BoolText(p.GetAllowPromiscuous()));
    if (p.HasAllowMacAddressChange()) b.SetValue("allowMacAddressChange", BoolText(p.GetAllowMacAddressChange()));
    if (p.HasAllowForgedTransmits()) b.SetValue("allowForgedTransmits", BoolText(p.GetAllowForgedTransmits()));
}

// ---- ShapingPolicy ----

bool NetworkPolicySerializer::LoadConfiguration(ConfigBranchPtr branch, ShapingPolicy &policy) {
    ConfigBranch &b = Need(branch);
    if (b.IsEmpty()) return false;
    Reader r(b);
    ShapingPolicy p;
    uint64 n;
    bool flag;
    // Each value may use the full uint64 range.
    if (r.Unsigned("peakBps", ~uint64(0), n)) p.SetPeakBps(n);
    if (r.Unsigned("averageBps", ~uint64(0), n)) p.SetAverageBps(n);
    if (r.Unsigned("burstSize", ~uint64(0), n)) p.SetBurstSize(n);
    if (r.Bool("enabled", flag)) p.SetEnabled(flag);
    policy = p;
    return true;
}

void NetworkPolicySerializer::SaveConfiguration(ConfigBranchPtr branch, ShapingPolicy &policy) {
    ConfigBranch &b = Need(branch);
    b.Clear();
    ShapingPolicy &p = policy;
    if (p.HasPeakBps()) b.SetValue("peakBps", std::to_string(p.GetPeakBps()));
    if (p.HasAverageBps()) b.SetValue("averageBps", std::to_string(p.GetAverageBps()));
    if (p.HasBurstSize()) b.SetValue("burstSize", std::to_string(p.GetBurstSize()));
    if (p.HasEnabled()) b.SetValue("enabled", BoolText(p.GetEnabled()));
}

}  // namespace Network
}  // namespace QorCtl
