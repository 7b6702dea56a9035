/*
 * Defines the store area "system", which holds kinds for host settings, user variables, log
 * levels, kernel options, firewall rulesets and firewall rules. Each kind has a check that returns
 * an empty string to accept a record, or a message to refuse it, plus seed records. A static
 * AreaRegistration hands the area to the store. Kernel options are read and changed inside
 * Store::Read and Store::Write transactions, and CheckOptionValue validates values and gives their
 * canonical form. Latch and AtBoot keep in store metadata the value a setting had before its first
 * change under the current "boots" value; OptionOf reports that value as runtime.
 */
#include "sys_model.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "../host/model.h"
#include "lib/exception.h"

namespace QorCtl {
namespace SysModel {

using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;

char const kSettings[] = "system.settings";
char const kUserVar[] = "system.uservar";
char const kLogLevel[] = "system.loglevel";
char const kKernelOpt[] = "system.kernelopt";
char const kRuleset[] = "system.fwruleset";
char const kRule[] = "system.fwrule";
char const kSettingsId[] = "system";

// Throws with the message both as its text and as the argument of "sys.refused", so every refused
// change is reported the same way.
void Refuse(std::string const &message) { throw HostCtlException(message, VobMessage("sys.refused", {message})); }

namespace {

constexpr size_t kMaxUserVarName = 64;
constexpr size_t kMaxUserVarValue = 1024;
constexpr size_t kMaxWelcome = 4096;
constexpr int kMaxLogLevel = 6;

// Seed for one kernel option. Choices are alternatives separated by "|". For a string option
// without choices, max is the length limit in bytes.
struct SeedOption {
    char const *name;
    int type;
    char const *defaultValue;
    int64_t min, max;
    char const *choices;
    bool show;
    char const *description;
};
SeedOption const kOptions[] = {
    {"maxVMs", OPT_UINT32, "1024", 1, 4096, "", true, "Most virtual machines the host runs at once"},
    {"maxPCPUs", OPT_UINT32, "768", 1, 4096, "", true, "Most physical processors the kernel uses"},
    {"netPktHeapMaxSize", OPT_UINT32, "512", 64, 2048, "", true, "Size of the network packet heap (MB)"},
    {"serialBaudRate", OPT_UINT32, "115200", 9600, 115200, "", true, "Speed of the serial console (bits/s)"},
    {"numaEnabled", OPT_BOOL, "TRUE", 0, 1, "", true, "Schedule and place memory by NUMA node"},
    {"vga", OPT_BOOL, "TRUE", 0, 1, "", true, "Use the VGA console"},
    {"memCheckEveryWord", OPT_BOOL, "FALSE", 0, 1, "", false, "Check every word of memory at boot"},
    {"debugLogToSerial", OPT_UINT8, "0", 0, 2, "", true, "Kernel log on the serial port: 0 off, 1 on, 2 verbose"},
    {"timerCalibrationOffset", OPT_INT32, "0", -1000000, 1000000, "", false,
     "Correction of the timer calibration (parts per billion)"},
    {"logPort", OPT_STRING, "none", 0, 0, "none|com1|com2|com3|com4", true, "Serial port for the kernel log"},
    {"tty2Port", OPT_STRING, "default", 0, 0, "default|none|com1|com2", true, "Serial port for the second console"},
    {"bootLabel", OPT_STRING, "", 0, 64, "", true, "Text shown by the boot loader (printable, at most 64 bytes)"},
};

struct SeedLevel {
    char const *name;
    int level;
};
// Each component starts at its seeded level, which is also stored as its default.
SeedLevel const kLevels[] = {{"Default", 3}, {"Storage", 3},   {"Net", 3},
                             {"Kernel", 3},  {"HostAgent", 4}, {"Syslog", 2}};

struct SeedRuleset {
    char const *id;
    int port;
    bool enabled;
    char const *description;
};
SeedRuleset const kRulesets[] = {
    {"sshServer", 22, true, "SSH server"},  {"sshClient", 22, false, "SSH client"},
    {"ntpClient", 123, true, "NTP client"}, {"httpClient", 80, false, "HTTP client"},
    {"snmp", 161, false, "SNMP server"},    {"nfsClient", 2049, false, "NFS client"},
    {"dhcp", 68, true, "DHCP client"},      {"syslog", 514, false, "Syslog"},
};

// Bounds are inclusive; returns an empty string when value lies in [lo, hi].
std::string Range(std::string const &what, int64_t value, int64_t lo, int64_t hi) {
    if (value < lo || value > hi)
        return what + " " + std::to_string(value) + " is out of range [" + std::to_string(lo) + ", " +
               std::to_string(hi) + "]";
    return std::string();
}

// limit counts bytes, and lines lets multi-line text keep newlines and tabs. For "ab\x01" the
// message names position 2.
std::string CheckText(std::string const &what, std::string const &text, size_t limit, bool lines) {
    if (text.size() > limit)
        return what + " is too long (" + std::to_string(text.size()) + " bytes, at most " + std::to_string(limit) + ")";
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = text[i];
        if ((c < 0x20 && !(lines && (c == '\n' || c == '\t'))) || c == 0x7f)
            return what + " contains the control character " + Model::Quote(text.substr(i, 1)) + " at position " +
                   std::to_string(i);
    }
    return std::string();
}

// strtoll must consume the whole text, so "0x10" and "12a" fail. "-5" passes, but "+5" and " 5"
// are refused explicitly. Twenty characters can still overflow, which strtoll flags with ERANGE.
bool ParseInt(std::string const &text, int64_t &out) {
    if (text.empty() || text.size() > 20) return false;
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno || *end || text[0] == '+' || text[0] == ' ') return false;
    out = v;
    return true;
}

// Each rule runs only while why is still empty, so the first failure is the one reported.
std::string CheckSettings(Store::Txn &, Store::Object const &o) {
    Store::Record const &r = o.rec;
    std::string why = CheckText("Welcome message", r.Text("welcome"), kMaxWelcome, true);
    // The host's clock stays within years 1970 to 9999.
    if (why.empty()) why = Range("Clock offset (seconds)", r.Int("timeOffset"), -4000000000LL, 250000000000LL);
    // Each of these flags must be 0 or 1.
    for (char const *f : {"auditMode", "fsCheck", "rollback", "fwEnabled", "fwAllow", "fwOtherL4", "fwPassIGMP", "cbrc",
                          "debugTerminal", "driverVMDefault", "swapEnabled"})
        if (why.empty()) why = Range(std::string("Setting ") + f, r.Int(f), 0, 1);
    if (why.empty()) why = Range("Maintenance mode state", r.Int("maintenance"), 1, 2);  // enabled or disabled
    if (why.empty()) why = Range("Driver VM claim policy", r.Int("driverVMClaim"), 0, 1);
    if (why.empty()) why = Range("Read cache size (MB)", r.Int("cbrcCacheMb"), 100, 2048);
    // Refused only when swap is on; a datastore name may stay set while swap is off.
    if (why.empty() && r.Int("swapEnabled") && r.Text("swapDatastore").empty())
        why = "Swap cannot be enabled without a datastore to swap to";
    if (why.empty()) why = Range("Swap size (MB)", r.Int("swapSizeMb"), 256, 65536);
    if (why.empty()) why = CheckText("Swap datastore", r.Text("swapDatastore"), 256, false);
    if (why.empty()) why = CheckText("System alert", r.Text("alert"), 1024, false);
    if (why.empty()) why = Range("ASLR seed", r.Int("aslrSeed"), 0, 0xffffffffLL);
    // With driverVMCap at 1, the driver VM cannot be made the default; the seed sets driverVMCap
    // to 0.
    if (why.empty() && r.Int("driverVMDefault") && r.Int("driverVMCap") == 1)
        why = "This host cannot run a driver VM (no usable IOMMU)";
    return why;
}

// Names follow CheckUserVarName; values may hold up to kMaxUserVarValue bytes without newlines.
std::string CheckUserVar(Store::Txn &, Store::Object const &o) {
    std::string why = CheckUserVarName(o.id);
    if (why.empty()) why = CheckText("Value of user variable " + o.id, o.rec.Text("value"), kMaxUserVarValue, false);
    return why;
}

std::string CheckLevel(Store::Txn &, Store::Object const &o) {
    return Range("Log level of " + o.id, o.rec.Int("level"), 0, kMaxLogLevel);
}

// Stored values must already be canonical. "true" for a bool option parses but is refused, because
// its canonical form is "TRUE"; "007" for a number is refused because its canonical form is "7".
// SetOption stores the canonical form, so values written through it pass.
std::string CheckKernelOpt(Store::Txn &txn, Store::Object const &o) {
    KernelOptState s = OptionOf(txn, o);
    std::string canonical;
    std::string why = CheckOptionValue(s, s.value, &canonical);
    if (why.empty() && canonical != s.value)
        why = "Kernel option " + o.id + " holds " + Model::Quote(s.value) + " instead of " + Model::Quote(canonical);
    return why;
}

std::string CheckRule(Store::Txn &txn, Store::Object const &o) {
    Store::Record const &r = o.rec;
    // Ids need 1 to 64 bytes and no control characters.
    std::string why = o.id.empty() || o.id.size() > 64 ? "Firewall rule ids have 1 to 64 characters" : "";
    if (why.empty()) why = CheckText("Firewall rule id", o.id, 64, false);
    if (why.empty()) why = Range("Port of firewall rule " + o.id, r.Int("port"), 1, 65535);
    if (why.empty() && r.Text("protocol") != "tcp" && r.Text("protocol") != "udp")
        why = "Protocol of firewall rule " + o.id + " is " + Model::Quote(r.Text("protocol")) +
              ", not \"tcp\" or \"udp\"";
    if (why.empty() && r.Text("direction") != "inbound" && r.Text("direction") != "outbound")
        why = "Direction of firewall rule " + o.id + " is " + Model::Quote(r.Text("direction")) +
              ", not \"inbound\" or \"outbound\"";
    // A rule with another id and the same port, protocol and direction is refused. The loop does
    // not stop at the first match, so the message names the last such rule in the listing.
    if (why.empty())
        for (Store::Object const &other : txn.List(kRule))
            if (other.id != o.id && other.rec.Int("port") == r.Int("port") &&
                other.rec.Text("protocol") == r.Text("protocol") && other.rec.Text("direction") == r.Text("direction"))
                why = "Firewall rule " + other.id + " already covers " + r.Text("protocol") + " port " +
                      std::to_string(r.Int("port")) + " " + r.Text("direction");
    return why;
}

// Values for the single settings record, chosen to pass CheckSettings: maintenance 2, cbrcCacheMb
// 400, and swapSizeMb 1024 with swap off and no datastore.
Store::Record SeedSettings() {
    Store::Record r;
    r.Set("systemUuid", "5f3c9a1e-7d42-4b8e-9c61-2a0d8e4f7b13").Set("bootNicMac", "00:1b:21:3c:4d:10");
    r.Set("statelessMac", "").Set("bootFsUuid", "5f3c9a22-1c0e8a4d-7e21-001b213c4d10");
    r.Set("bootDevice", "mpx.qhba0:C0:T0:L0").Set("bootVolume", "/volumes/5f3c9a22-1c0e8a4d-7e21-001b213c4d10");
    r.Set("bootPartition", int64_t(5)).Set("pxe", int64_t(0)).Set("statelessCache", int64_t(0));
    r.Set("statefulInstall", int64_t(1)).Set("tpm", int64_t(1)).Set("drtm", int64_t(1)).Set("dmar", int64_t(1));
    r.Set("iommu", int64_t(2)).Set("dmaPolicy", int64_t(1)).Set("ipmi", int64_t(1)).Set("apei", int64_t(1));
    r.Set("driverVMCap", int64_t(0)).Set("maxVCPUs", int64_t(4096)).Set("dumpEnabled", int64_t(1));
    r.Set("dumpSizeMb", int64_t(2560)).Set("scratchMb", int64_t(4096));
    r.Set("timeOffset", int64_t(0)).Set("welcome", "");
    r.Set("auditMode", int64_t(0)).Set("fsCheck", int64_t(0)).Set("rollback", int64_t(0));
    r.Set("keyboard", "US Default").Set("maintenance", int64_t(2));
    r.Set("fwEnabled", int64_t(1)).Set("fwAllow", int64_t(0)).Set("fwOtherL4", int64_t(0));
    r.Set("fwPassIGMP", int64_t(1)).Set("cbrc", int64_t(0)).Set("cbrcCacheMb", int64_t(400));
    r.Set("debugTerminal", int64_t(0)).Set("driverVMClaim", int64_t(0)).Set("driverVMDefault", int64_t(0));
    r.Set("aslrSeed", int64_t(0)).Set("torvaneUuid", "5f3c9a1e-0000-4000-8000-001b213c4d10");
    r.Set("swapEnabled", int64_t(0)).Set("swapDatastore", "").Set("swapSizeMb", int64_t(1024));
    r.Set("alert", "");
    return r;
}

// Inserts the settings record, one level record per component and one kernel option per kOptions
// entry, with its default as value and save set to 1. It also inserts the firewall rulesets. No
// firewall rules or user variables are seeded.
void Seed(Store::Txn &txn) {
    txn.Insert({kSettings, kSettingsId, SeedSettings()});
    for (SeedLevel const &l : kLevels)
        txn.Insert(
            {kLogLevel, l.name, Store::Record().Set("level", int64_t(l.level)).Set("default", int64_t(l.level))});
    for (SeedOption const &o : kOptions) {
        Store::Record r;
        r.Set("type", int64_t(o.type)).Set("value", o.defaultValue).Set("default", o.defaultValue);
        r.Set("min", o.min).Set("max", o.max).Set("choices", o.choices);
        r.Set("show", int64_t(o.show)).Set("save", int64_t(1)).Set("description", o.description);
        txn.Insert({kKernelOpt, o.name, r});
    }
    for (SeedRuleset const &s : kRulesets)
        txn.Insert({kRuleset, s.id,
                    Store::Record()
                        .Set("enabled", int64_t(s.enabled))
                        .Set("port", int64_t(s.port))
                        .Set("description", s.description)});
}

// In this file fields default to settable; read-only fields pass false.
Store::FieldSpec Int(char const *name, bool settable = true) { return Store::FieldSpec::Int(name, settable); }
Store::FieldSpec Text(char const *name, bool settable = true) { return Store::FieldSpec::Text(name, settable); }

Store::AreaSpec SysArea() {
    Store::KindSpec settings;
    settings.name = kSettings;
    settings.what = "System settings";
    // The boot and hardware fields are read-only; the remaining fields can be set and are
    // validated by CheckSettings.
    settings.fields = {Text("systemUuid", false),
                       Text("bootNicMac", false),
                       Text("statelessMac", false),
                       Text("bootFsUuid", false),
                       Text("bootDevice", false),
                       Text("bootVolume", false),
                       Int("bootPartition", false),
                       Int("pxe", false),
                       Int("statelessCache", false),
                       Int("statefulInstall", false),
                       Int("tpm", false),
                       Int("drtm", false),
                       Int("dmar", false),
                       Int("iommu", false),
                       Int("dmaPolicy", false),
                       Int("ipmi", false),
                       Int("apei", false),
                       Int("driverVMCap", false),
                       Int("maxVCPUs", false),
                       Int("dumpEnabled", false),
                       Int("dumpSizeMb", false),
                       Int("scratchMb", false),
                       Int("timeOffset"),
                       Text("welcome"),
                       Int("auditMode"),
                       Int("fsCheck"),
                       Int("rollback"),
                       Text("keyboard"),
                       Int("maintenance"),
                       Int("fwEnabled"),
                       Int("fwAllow"),
                       Int("fwOtherL4"),
                       Int("fwPassIGMP"),
                       Int("cbrc"),
                       Int("cbrcCacheMb"),
                       Int("debugTerminal"),
                       Int("driverVMClaim"),
                       Int("driverVMDefault"),
                       Int("aslrSeed"),
                       Text("torvaneUuid"),
                       Int("swapEnabled"),
                       Text("swapDatastore"),
                       Int("swapSizeMb"),
                       Text("alert")};
    settings.check = CheckSettings;

    Store::KindSpec uservar;
    uservar.name = kUserVar;
    uservar.what = "User variable";
    uservar.fixed = false;
    uservar.fields = {Text("value")};
    uservar.check = CheckUserVar;

    Store::KindSpec level;
    level.name = kLogLevel;
    level.what = "Log component";
    level.fields = {Int("level"), Int("default", false)};
    level.check = CheckLevel;

    Store::KindSpec kopt;
    kopt.name = kKernelOpt;
    kopt.what = "Kernel option";
    // Only value is settable; type, bounds, choices and flags stay as seeded.
    kopt.fields = {Int("type", false), Text("value"),      Text("default", false),
                   Int("min", false),  Int("max", false),  Text("choices", false),
                   Int("show", false), Int("save", false), Text("description", false)};
    kopt.check = CheckKernelOpt;

    Store::KindSpec ruleset;
    ruleset.name = kRuleset;
    ruleset.what = "Firewall ruleset";
    ruleset.fields = {Int("enabled"), Int("port", false), Text("description", false)};
    // Only the enabled flag can change, and it must be 0 or 1.
    ruleset.check = [](Store::Txn &, Store::Object const &o) {
        return Range("Setting enabled of firewall ruleset " + o.id, o.rec.Int("enabled"), 0, 1);
    };

    Store::KindSpec rule;
    rule.name = kRule;
    rule.what = "Firewall rule";
    rule.fixed = false;
    rule.fields = {Int("port"), Text("protocol"), Text("direction")};
    rule.check = CheckRule;

    Store::AreaSpec area;
    area.name = "system";
    area.rank = 1;  // its section after those of the options, network and storage
    area.kinds = {settings, uservar, level, kopt, ruleset, rule};
    area.seed = Seed;
    return area;
}

// Constructed during static initialization from the spec SysArea builds.
Store::AreaRegistration registration(SysArea());

}  // namespace

// Names have 1 to 64 bytes and start with an ASCII letter or "_"; later characters may also be
// digits, "." or "-". "a.b-1" passes, while "9x" fails at position 0. An over-long name is shown
// cut to its first 40 characters.
std::string CheckUserVarName(std::string const &name) {
    if (name.empty()) return "User variable names cannot be empty";
    if (name.size() > kMaxUserVarName)
        return "User variable name " + Model::Quote(name.substr(0, 40) + "...") + " is too long (" +
               std::to_string(name.size()) + " characters, at most " + std::to_string(kMaxUserVarName) + ")";
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
                  (i > 0 && ((c >= '0' && c <= '9') || c == '.' || c == '-'));
        if (!ok)
            return "User variable name " + Model::Quote(name) + " has " + Model::Quote(name.substr(i, 1)) +
                   " at position " + std::to_string(i) +
                   "; names start with a letter or '_' and go on with letters, digits, '_', '.' or '-'";
    }
    return std::string();
}

// Checks value against the option's type and returns an empty string when it fits. In that case
// *canonical is set when a pointer is given; on failure it is left untouched.
std::string CheckOptionValue(KernelOptState const &o, std::string const &value, std::string *canonical) {
    std::string shown = "Value " + Model::Quote(value) + " for kernel option " + o.name;
    switch (o.type) {
        case OPT_BOOL: {
            std::string v;
            // ASCII upper-casing makes the match case-insensitive, so "yes" becomes "YES" and is
            // canonicalized to "TRUE".
            for (char c : value) v += char(c >= 'a' && c <= 'z' ? c - 32 : c);
            if (v == "TRUE" || v == "1" || v == "YES" || v == "ON") {
                if (canonical) *canonical = "TRUE";
            } else if (v == "FALSE" || v == "0" || v == "NO" || v == "OFF") {
                if (canonical) *canonical = "FALSE";
            } else {
                return shown + " is not a truth value (TRUE or FALSE)";
            }
            return std::string();
        }
        case OPT_INT32:
        case OPT_UINT8:
        case OPT_UINT32: {
            int64_t v = 0;
            if (!ParseInt(value, v)) return shown + " is not a decimal number";
            // The type's range is narrowed by the option's own bounds. maxVMs is OPT_UINT32, so
            // [0, 4294967295] meets [1, 4096] and gives [1, 4096]. debugLogToSerial, an OPT_UINT8,
            // gives [0, 2].
            int64_t lo = o.type == OPT_INT32 ? INT32_MIN : 0;
            int64_t hi = o.type == OPT_INT32 ? INT32_MAX : o.type == OPT_UINT8 ? 255 : 0xffffffffLL;
            lo = std::max(lo, o.min);
            hi = std::min(hi, o.max);
            if (v < lo || v > hi)
                return shown + " is out of range [" + std::to_string(lo) + ", " + std::to_string(hi) + "]";
            // The canonical text is the parsed number printed again, so "-0" becomes "0".
            if (canonical) *canonical = std::to_string(v);
            return std::string();
        }
        // Options of any other type are treated as text.
        default: {
            if (!o.choices.empty()) {
                // Wrapping in "|" makes the match whole-choice: "com1" is found in
                // "|none|com1|com2|" but "com" is not. A value holding "|" is refused, so
                // "com1|com2" cannot match two choices, and an empty value is never found.
                std::string all = "|" + o.choices + "|";
                if (all.find("|" + value + "|") == std::string::npos || value.find('|') != std::string::npos)
                    return shown + " is not one of " + o.choices;
            } else {
                // Without choices, max is the byte limit, for example 64 for bootLabel.
                std::string why = CheckText("Kernel option " + o.name, value, size_t(o.max), false);
                if (!why.empty()) return why;
            }
            if (canonical) *canonical = value;
            return std::string();
        }
    }
}

// Copies a stored option into a KernelOptState. runtime is the value latched under the current
// "boots" value, if there is one, or else the stored value.
KernelOptState OptionOf(Store::Txn &txn, Store::Object const &o) {
    KernelOptState s;
    s.name = o.id;
    s.type = int(o.rec.Int("type"));
    s.value = o.rec.Text("value");
    s.runtime = AtBoot(txn, "sys.kopt." + o.id, s.value);
    s.defaultValue = o.rec.Text("default");
    s.description = o.rec.Text("description");
    s.min = o.rec.Int("min");
    s.max = o.rec.Int("max");
    s.choices = o.rec.Text("choices");
    s.save = o.rec.Int("save") != 0;
    s.show = o.rec.Int("show") != 0;
    return s;
}

// Throws when no option has that name.
KernelOptState GetOption(std::string const &name) {
    KernelOptState s;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        if (!txn.Find(kKernelOpt, name, o))
            throw HostCtlException("No kernel option " + Model::Quote(name) + " (see the list of kernel options)",
                                   VobMessage("sys.kernelopt.unknown", {name}));
        s = OptionOf(txn, o);
    });
    return s;
}

std::vector<KernelOptState> AllOptions() {
    std::vector<KernelOptState> out;
    Store::Read([&](Store::Txn &txn) {
        for (Store::Object const &o : txn.List(kKernelOpt)) out.push_back(OptionOf(txn, o));
    });
    return out;
}

// Validates first, then latches the value in force before the change, then stores the canonical
// form; a refused value throws before anything is updated. Only the first change under one "boots"
// value sets the latch, so runtime keeps the earlier value across repeated changes.
void SetOption(std::string const &name, std::string const &value) {
    Store::Write([&](Store::Txn &txn) {
        Store::Object o;
        if (!txn.Find(kKernelOpt, name, o))
            throw HostCtlException("No kernel option " + Model::Quote(name) + " (see the list of kernel options)",
                                   VobMessage("sys.kernelopt.unknown", {name}));
        KernelOptState s = OptionOf(txn, o);
        std::string canonical;
        std::string why = CheckOptionValue(s, value, &canonical);
        if (!why.empty()) Refuse(why);
        Latch(txn, "sys.kopt." + name, s.value);
        o.rec.Set("value", canonical);
        txn.Update(o);
    });
}

Store::Record Settings() {
    Store::Record r;
    Store::Read([&](Store::Txn &txn) { r = txn.Get(kSettings, kSettingsId).rec; });
    return r;
}

// The cbrc flag is latched before change runs, so its earlier value is kept. Returns the record as
// it was written.
Store::Record ChangeSettings(std::function<void(Store::Txn &, Store::Record &)> const &change) {
    Store::Object o;
    Store::Write([&](Store::Txn &txn) {
        o = txn.Get(kSettings, kSettingsId);
        Latch(txn, "sys.cbrc", std::to_string(o.rec.Int("cbrc")));
        change(txn, o.rec);
        txn.Update(o);
    });
    return o.rec;
}

// Metadata entries read "<boots>:<value>", and the first colon ends the prefix, so the value may
// contain colons. With boots "12", an entry "12:TRUE" gives "TRUE", while "11:TRUE" or a missing
// entry gives current.
std::string AtBoot(Store::Txn &txn, std::string const &key, std::string const &current) {
    std::string latched = txn.Meta(key), boots = txn.Meta("boots");
    size_t colon = latched.find(':');
    if (colon != std::string::npos && latched.substr(0, colon) == boots) return latched.substr(colon + 1);
    return current;
}

// Writes only when there is no entry or the entry carries another "boots" value, so the first
// value latched under the current one is kept.
void Latch(Store::Txn &txn, std::string const &key, std::string const &current) {
    std::string latched = txn.Meta(key), boots = txn.Meta("boots");
    size_t colon = latched.find(':');
    if (colon == std::string::npos || latched.substr(0, colon) != boots) txn.SetMeta(key, boots + ":" + current);
}

}  // namespace SysModel
}  // namespace QorCtl
