// The library's system root and kernel-option reader over the system area
// of the host's object store (sys_model.h). Settings are read from the live
// state at each call (they are few and small); every change is one write
// transaction, validated by the area's rules.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>

#include "../hardware/hw_model.h"
#include "../host/model.h"
#include "sys_model.h"
#include "lib/exception.h"
#include "system/info.h"
#include "util/object_printer.h"

namespace HostCtl {
namespace System {

// Zeroes every byte, so a default-made UUID reads as all zero. UuidOf relies on this for any bytes
// its text does not fill, and SetTorvaneUuid refuses an all-zero UUID.
SoftwareUuid::SoftwareUuid() {
    for (int i = 0; i < UUID_SIZE; ++i) uuid[i] = 0;
}

}  // namespace System
}  // namespace HostCtl

namespace QorCtl {
namespace System {

using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;
namespace SM = SysModel;

namespace {

constexpr int64_t kMinTime = 0;               // 1970-01-01 00:00:00
constexpr int64_t kMaxTime = 253402300799LL;  // 9999-12-31 23:59:59
// The number of bytes in a mebibyte. It turns the settings' MB sizes into bytes: for example, a
// scratchMb of 4 gives 4 * 1048576 = 4194304 bytes.
constexpr uint64 kMiB = 1024ull * 1024;

// The only layout names SetKeyboardLayout and LoadKeyboardMappings accept, matched exactly,
// including case and spaces. GetKeyboardLayouts returns them in this order.
char const *const kLayouts[] = {"US Default", "United Kingdom", "German",     "French",  "Swiss German",
                                "Spanish",    "Italian",        "Japanese",   "Danish",  "Norwegian",
                                "Swedish",    "Finnish",        "Portuguese", "Belgian", "Russian"};

// The machine's own clock, in seconds since the epoch. HostTime adds the stored offset to it, and
// SetDateTime derives that offset from it, so the offset is always relative to this clock.
int64_t Now() { return int64_t(std::time(nullptr)); }

// The host's clock: the machine's plus the configured offset.
int64_t HostTime() { return Now() + SM::Settings().Int("timeOffset"); }

// Parses hex pairs into bytes and skips dashes, so "12ab-cd" gives the bytes 0x12, 0xab and 0xcd.
// The text is also kept in uuidStr exactly as given, and bytes the text does not reach stay zero.
HostCtl::System::SoftwareUuid UuidOf(std::string const &text) {
    HostCtl::System::SoftwareUuid u;
    u.uuidStr = text;
    int n = 0;
    // Requiring i + 1 < size means at least two characters must remain, so a lone trailing digit
    // is ignored. The n bound stops filling at UUID_SIZE bytes, so any longer text is dropped.
    for (size_t i = 0; i + 1 < text.size() && n < HostCtl::System::SoftwareUuid::UUID_SIZE;) {
        if (text[i] == '-') {
            ++i;
            continue;
        }
        unsigned byte = 0;
        // When no hex digit can be read here, sscanf returns 0 and parsing stops. The bytes parsed
        // so far are kept and the rest stay zero.
        if (std::sscanf(text.c_str() + i, "%2x", &byte) != 1) break;
        u.uuid[n++] = uint8(byte);
        i += 2;
    }
    return u;
}

// Renders an integer field as decimal text, so GetConfigFileValue can return text and integer
// settings alike as strings.
std::string Int(Store::Record const &r, char const *f) { return std::to_string(r.Int(f)); }

// Increments a counter kept in the store's metadata, reading and writing it in one write
// transaction. An absent or non-numeric value reads as 0 through atoll, so the first call stores
// "1". Notices to other services are recorded as these counts.
void Count(std::string const &key) {
    Store::Write([&](Store::Txn &txn) { txn.SetMeta(key, std::to_string(std::atoll(txn.Meta(key).c_str()) + 1)); });
}

// Reads and writes the cbrcCacheMb setting directly. No range is checked at this level.
class CacheConfigurationImpl : public HostCtl::System::CacheConfiguration {
public:
    uint32 GetCacheSizeMB() override { return uint32(SM::Settings().Int("cbrcCacheMb")); }
    void SetCacheSizeMB(uint32 megabytes) override {
        // Widens the value to int64_t because record integer fields are set as int64_t here.
        SM::ChangeSettings([&](Store::Txn &, Store::Record &r) { r.Set("cbrcCacheMb", int64_t(megabytes)); });
    }
};

// Swap state is three fields of the settings record.
class SwapInfoImpl : public HostCtl::System::SwapInfo {
public:
    bool IsEnabled() override { return SM::Settings().Int("swapEnabled") != 0; }
    std::string GetDatastore() override { return SM::Settings().Text("swapDatastore"); }
    uint32 GetSizeMB() override { return uint32(SM::Settings().Int("swapSizeMb")); }
    void Configure(bool enabled, std::string const &datastore, uint32 sizeMB) override {
        SM::ChangeSettings([&](Store::Txn &, Store::Record &r) {
            // Set returns the record, so the calls chain. All three fields change in the single
            // ChangeSettings transaction rather than in three separate ones.
            r.Set("swapEnabled", int64_t(enabled)).Set("swapDatastore", datastore).Set("swapSizeMb", int64_t(sizeMB));
        });
    }
};

class SchedImpl : public HostCtl::System::Sched {
public:
    // Counts the active CPUs in a fresh hardware snapshot on each call, so the result follows CPUs
    // as they are brought up or taken down.
    uint32 GetNumPcpus() override { return uint32(HwModel::Snapshot().ActiveCpus().size()); }
};

// Keeps no SNMP setting of its own: its state is the "enabled" field of the firewall ruleset with
// id "snmp", read in a new transaction on each call.
class SnmpImpl : public HostCtl::System::SnmpAgentConfig {
public:
    // The agent runs when its firewall ruleset is open.
    bool IsEnabled() override {
        bool on = false;
        Store::Read([&](Store::Txn &txn) { on = txn.Get(SM::kRuleset, "snmp").rec.Int("enabled") != 0; });
        return on;
    }
    // Fixed: no stored value can change the port.
    uint32 GetPort() override { return 161; }
};

// A handle that holds only the ruleset id. Every call reads or writes the store, so a handle that
// scripts keep always shows the current state.
class RulesetImpl : public HostCtl::System::FirewallRuleset {
public:
    explicit RulesetImpl(std::string id) : id_(std::move(id)) {}
    std::string GetId() override { return id_; }
    bool IsEnabled() override {
        bool on = false;
        Store::Read([&](Store::Txn &txn) { on = txn.Get(SM::kRuleset, id_).rec.Int("enabled") != 0; });
        return on;
    }
    void SetEnabled(bool enabled) override {
        // Reads the ruleset, changes only "enabled" and updates it in one write transaction, so
        // the ruleset's other fields are kept.
        Store::Write([&](Store::Txn &txn) {
            Store::Object o = txn.Get(SM::kRuleset, id_);
            o.rec.Set("enabled", int64_t(enabled));
            txn.Update(o);
        });
    }

private:
    std::string id_;
};

// Kept for the life of the process: scripts hold them borrowed.
struct Kept {
    // Guards all four maps. The getters hold it only while they fill slots, after their store
    // reads are done.
    std::mutex mutex;
    // Keyed by ruleset id, with one heap handle per id that is never freed. Pointers given out
    // stay valid even after the id leaves the store.
    std::map<std::string, RulesetImpl *> rulesets;
    // Keyed by rule id, refreshed from the store by GetFirewallDynamicRules.
    std::map<std::string, HostCtl::System::FirewallRule *> rules;
    // Keyed by option name, overwritten with fresh values by GetKernelOptions.
    std::map<std::string, HostCtl::System::KernelOption *> options;
    // Keyed by component name, overwritten by GetAllLogLevels.
    std::map<std::string, HostCtl::System::LogLevel *> levels;
};
// Built on first use and never destroyed, so no destructor runs at process exit while scripts may
// still hold the pointers.
Kept &TheKept() {
    static Kept *k = new Kept;
    return *k;
}

template <class T>
T *Once() {
    // Gives one heap instance per type, created on the first call and never freed. Every later
    // call returns the same pointer.
    static T *t = new T;
    return t;
}

// Wraps a stored OptType integer in the library's OptionType without checking its range.
HostCtl::System::KernelOption::OptionType TypeOf(int kind) {
    HostCtl::System::KernelOption::OptionType t;
    t.kind = kind;
    return t;
}

// Builds a command line from the options whose chosen value differs from their default, separated
// by spaces and in the order given. For example, a (default 1, value 2) and b (default x, value x)
// give "a=2". If every option is at its default, the result is "". With runtime true the booted
// values are compared; with false, the values configured for the next boot.
std::string Join(std::vector<SM::KernelOptState> const &options, bool runtime) {
    std::string out;
    for (SM::KernelOptState const &o : options) {
        std::string const &v = runtime ? o.runtime : o.value;
        // The separator is added only from the second entry on, so there is never a leading space.
        if (v != o.defaultValue) out += (out.empty() ? "" : " ") + o.name + "=" + v;
    }
    return out;
}

[[noreturn]] void NoUserVar(std::string const &name) {
    // Throws out of whatever store transaction lambda calls it, so the caller's Read or Write ends
    // with this exception.
    throw HostCtlException("No user variable " + Model::Quote(name) + " on this host",
                           VobMessage("sys.uservar.unknown", {name}));
}

[[noreturn]] void NoLevel(std::string const &name) {
    // The message names only the components listed in this text.
    throw HostCtlException(
        "No log component " + Model::Quote(name) + " (components: Default, Storage, Net, Kernel, HostAgent, Syslog)",
        VobMessage("sys.loglevel.unknown", {name}));
}

}  // namespace

// Holds no state of its own. Every getter reads the store, so separate instances see the same
// data.
SystemInfoImpl::SystemInfoImpl() {}

// ---- modules and migrations: the host has no loadable modules yet ----

HostCtl::System::Module *SystemInfoImpl::GetModuleByName(std::string name) {
    // Always throws. GetLoadedModules, GetModules and GetModuleNamespacesLoaded return empty
    // lists, and IsModuleLoaded returns false.
    throw HostCtlException("No kernel module " + Model::Quote(name) + " on this host",
                           VobMessage("sys.module.unknown", {name}));
}
std::vector<HostCtl::System::Module *> SystemInfoImpl::GetLoadedModules() { return {}; }
bool SystemInfoImpl::IsModuleLoaded(std::string &) { return false; }
std::vector<HostCtl::System::Module *> SystemInfoImpl::GetModules() { return {}; }
std::vector<HostCtl::System::ModuleNamespace> SystemInfoImpl::GetModuleNamespacesLoaded() { return {}; }

HostCtl::System::Migration *SystemInfoImpl::GetMigration(uint32 worldId, HostCtl::Network::Ipv4Address,
                                                         uint64 migrationId) {
    // Always throws. The address argument is not used, and the message key carries only the
    // migration id, although the text also names the world.
    throw HostCtlException(
        "No migration " + std::to_string(migrationId) + " of world " + std::to_string(worldId) + " on this host",
        VobMessage("sys.migration.unknown", {std::to_string(migrationId)}));
}

// ---- user variables ----

bool SystemInfoImpl::HasUserVar(std::string name) {
    bool found = false;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        // The found object is discarded; only whether the name exists matters.
        found = txn.Find(SM::kUserVar, name, o);
    });
    return found;
}

std::string SystemInfoImpl::GetUserVar(std::string name) {
    std::string value;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        // An unknown name throws out of the Read, so GetUserVar never returns a value for a
        // missing variable.
        if (!txn.Find(SM::kUserVar, name, o)) NoUserVar(name);
        value = o.rec.Text("value");
    });
    return value;
}

void SystemInfoImpl::SetUserVar(std::string name, std::string value) {
    // The name is checked before any transaction opens, so a bad name never reaches the store. The
    // value itself is not checked, and "" is stored like any other text.
    std::string why = SM::CheckUserVarName(name);
    if (!why.empty()) SM::Refuse(why);
    Store::Write([&](Store::Txn &txn) {
        Store::Object o{SM::kUserVar, name, Store::Record().Set("value", value)};
        Store::Object existing;
        // Chooses Update or Insert by whether the name already exists. The check and the write
        // share one write transaction.
        if (txn.Find(SM::kUserVar, name, existing))
            txn.Update(o);
        else
            txn.Insert(o);
    });
}

void SystemInfoImpl::DelUserVar(std::string name) {
    Store::Write([&](Store::Txn &txn) {
        Store::Object o;
        // A missing name throws instead of being ignored, so deleting the same variable twice
        // fails the second time.
        if (!txn.Find(SM::kUserVar, name, o)) NoUserVar(name);
        txn.Remove(SM::kUserVar, name);
    });
}

// ---- identity and boot ----

HostCtl::System::SoftwareUuid SystemInfoImpl::GetSystemUuid() { return UuidOf(SM::Settings().Text("systemUuid")); }
std::string SystemInfoImpl::GetBootNicMacAddress() { return SM::Settings().Text("bootNicMac"); }
std::string SystemInfoImpl::GetBootFsUUID() { return SM::Settings().Text("bootFsUuid"); }

// A HostCtlException from reading the settings becomes "", so callers get an empty device instead
// of an error. Other exceptions still propagate.
std::string SystemInfoImpl::GetBootDevice() {
    try {
        return SM::Settings().Text("bootDevice");
    } catch (HostCtlException const &) {
        return std::string();
    }
}

HostCtl::System::BootOptions SystemInfoImpl::GetBootOptions() {
    // Reads the settings once, so all three flags come from the same record. Any nonzero value
    // counts as true.
    Store::Record r = SM::Settings();
    HostCtl::System::BootOptions b;
    b.auditMode = r.Int("auditMode") != 0;
    b.fsCheck = r.Int("fsCheck") != 0;
    b.rollback = r.Int("rollback") != 0;
    return b;
}

// True whenever the stored text is nonempty, without checking that it parses as a UUID.
bool SystemInfoImpl::HasSystemUuid() { return !SM::Settings().Text("systemUuid").empty(); }
HostCtl::System::SoftwareUuid SystemInfoImpl::GetTorvaneUuid() { return UuidOf(SM::Settings().Text("torvaneUuid")); }

void SystemInfoImpl::SetTorvaneUuid(HostCtl::System::SoftwareUuid uuid) {
    bool zero = true;
    // The all-zero check covers every byte of the array.
    for (uint8 b : uuid.uuid) zero = zero && b == 0;
    if (zero) SM::Refuse("The kernel UUID cannot be all zero");
    // 32 hex digits plus 4 dashes make 36 characters, and one more is for the terminating NUL.
    char text[37];
    uint8 const *u = uuid.uuid;
    // Writes lowercase hex in 8-4-4-4-12 groups. GetTorvaneUuid parses this back with UuidOf,
    // which skips the dashes and so returns the same bytes.
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", u[0], u[1],
                  u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12], u[13], u[14], u[15]);
    SM::ChangeSettings([&](Store::Txn &, Store::Record &r) { r.Set("torvaneUuid", text); });
}

std::string SystemInfoImpl::GetStatelessBootNicMacAddress() { return SM::Settings().Text("statelessMac"); }
bool SystemInfoImpl::IsPxeBooted() { return SM::Settings().Int("pxe") != 0; }
bool SystemInfoImpl::IsStatelessCacheBooted() { return SM::Settings().Int("statelessCache") != 0; }
bool SystemInfoImpl::IsStatefulInstallBooted() { return SM::Settings().Int("statefulInstall") != 0; }
// Uses the runtime values, so this shows the options the host booted with, not those configured
// for the next boot.
std::string SystemInfoImpl::GetBootCommandLine() { return Join(SM::AllOptions(), true); }

// As with GetBootDevice, a HostCtlException while reading becomes "".
std::string SystemInfoImpl::GetBootVolume() {
    try {
        return SM::Settings().Text("bootVolume");
    } catch (HostCtlException const &) {
        return std::string();
    }
}

// There is never a boot file system object; callers always get null.
HostCtl::Storage::VFATFileSystem *SystemInfoImpl::GetBootFileSystem() { return nullptr; }

// A HostCtlException while reading gives TELMOR_PARTITION_INVALID instead of a number.
int SystemInfoImpl::GetBootPartition() {
    try {
        return int(SM::Settings().Int("bootPartition"));
    } catch (HostCtlException const &) {
        return TELMOR_PARTITION_INVALID;
    }
}

// ---- the clock ----

HostCtl::System::DateTime SystemInfoImpl::GetDateTime() {
    // The host clock is the machine's seconds plus timeOffset, broken down in UTC.
    time_t t = time_t(HostTime());
    struct tm tm;
    gmtime_r(&t, &tm);
    HostCtl::System::DateTime d;
    d.day = uint32(tm.tm_mday);
    // tm_mon counts from 0 and tm_year from 1900, so both are shifted to calendar values: tm_mon 0
    // becomes month 1.
    d.month = uint32(tm.tm_mon + 1);
    d.year = uint32(tm.tm_year + 1900);
    d.hour = uint32(tm.tm_hour);
    d.min = uint32(tm.tm_min);
    d.sec = uint32(tm.tm_sec);
    return d;
}

void SystemInfoImpl::SetDateTime(HostCtl::System::DateTime d) {
    // Days per month in a common year. February gets one more day below in leap years.
    static int const days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    char shown[80];
    // The input is formatted before any check, so every refusal message repeats what the caller
    // passed, even values out of range.
    std::snprintf(shown, sizeof shown, "%u-%02u-%02u %02u:%02u:%02u", d.year, d.month, d.day, d.hour, d.min, d.sec);
    std::string what = std::string("Date and time ") + shown + " ";
    if (d.year < 1970 || d.year > 9999) SM::Refuse(what + "is outside the years 1970 to 9999");
    if (d.month < 1 || d.month > 12) SM::Refuse(what + "has no month " + std::to_string(d.month) + " (1 to 12)");
    // The Gregorian rule: divisible by 4 but not by 100, or divisible by 400. So 2000 is a leap
    // year and 2100 is not.
    bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    // The leap flag converts to 1 only for February, giving 29 in leap years.
    uint32 last = uint32(days[d.month - 1] + (d.month == 2 && leap));
    if (d.day < 1 || d.day > last)
        SM::Refuse(what + "has no day " + std::to_string(d.day) + " (the month has " + std::to_string(last) + ")");
    // A seconds value of 60 is refused, so a leap second cannot be set.
    if (d.hour > 23 || d.min > 59 || d.sec > 59) SM::Refuse(what + "is not a time of day (00:00:00 to 23:59:59)");
    struct tm tm = {};
    tm.tm_year = int(d.year) - 1900;
    tm.tm_mon = int(d.month) - 1;
    tm.tm_mday = int(d.day);
    tm.tm_hour = int(d.hour);
    tm.tm_min = int(d.min);
    tm.tm_sec = int(d.sec);
    // timegm reads the fields as UTC, the same zone gmtime_r uses in the getters. Setting a time
    // and reading it back therefore gives no time-zone shift.
    int64_t wanted = int64_t(timegm(&tm));
    // The same 1970 to 9999 span as the year check, this time measured on the computed seconds.
    if (wanted < kMinTime || wanted > kMaxTime) SM::Refuse(what + "is outside the years 1970 to 9999");
    // Only the offset is stored. For example, with the machine at 1000 and wanted at 4600 the
    // offset is 3600, and the host clock then runs one hour ahead while ticking with the
    // machine's.
    SM::ChangeSettings([&](Store::Txn &, Store::Record &r) { r.Set("timeOffset", wanted - Now()); });
}

std::string SystemInfoImpl::GetFormattedDateTime() {
    time_t t = time_t(HostTime());
    struct tm tm;
    gmtime_r(&t, &tm);
    char buf[40];
    // The text "YYYY-MM-DD HH:MM:SS UTC" is 23 characters, well inside the buffer.
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buf;
}

// ---- welcome message, kernel options, log levels ----

std::string SystemInfoImpl::GetWelcomeMessage() { return SM::Settings().Text("welcome"); }

void SystemInfoImpl::SetWelcomeMessage(std::string text) {
    // The notice is counted only after ChangeSettings returns; if the change is refused, the
    // exception skips it.
    SM::ChangeSettings([&](Store::Txn &, Store::Record &r) { r.Set("welcome", text); });
    NotifyDCUI();
}

std::vector<HostCtl::System::KernelOption *> SystemInfoImpl::GetKernelOptions(bool all) {
    // All options are read before the lock is taken, so no store transaction runs while the mutex
    // is held.
    std::vector<SM::KernelOptState> states = SM::AllOptions();
    Kept &k = TheKept();
    std::lock_guard<std::mutex> lock(k.mutex);
    std::vector<HostCtl::System::KernelOption *> out;
    for (SM::KernelOptState const &s : states) {
        // With all false, options marked show false are left out.
        if (!all && !s.show) continue;
        // operator[] creates a null entry for a new name, and the next line fills it. Existing
        // slots are overwritten, so pointers from earlier calls see the new values.
        HostCtl::System::KernelOption *&slot = k.options[s.name];
        if (!slot) slot = new HostCtl::System::KernelOption;
        slot->name = s.name;
        slot->type = TypeOf(s.type);
        slot->value = s.value;
        slot->runtimeValue = s.runtime;
        slot->defaultValue = s.defaultValue;
        slot->description = s.description;
        slot->save = s.save;
        slot->show = s.show;
        out.push_back(slot);
    }
    return out;
}

HostCtl::System::LogLevel SystemInfoImpl::GetLogLevel(std::string name) {
    HostCtl::System::LogLevel l;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        // An unknown component throws out of the Read.
        if (!txn.Find(SM::kLogLevel, name, o)) NoLevel(name);
        l.name = name;
        l.currentLevel = int(o.rec.Int("level"));
        l.defaultLevel = int(o.rec.Int("default"));
    });
    return l;
}

void SystemInfoImpl::SetLogLevel(std::string name, uint32 level) {
    Store::Write([&](Store::Txn &txn) {
        Store::Object o;
        if (!txn.Find(SM::kLogLevel, name, o)) NoLevel(name);
        // The range is 0 to 6, checked after the name, so an unknown component is reported before
        // a bad level.
        if (level > 6) SM::Refuse("Log level " + std::to_string(level) + " for " + name + " is out of range [0, 6]");
        o.rec.Set("level", int64_t(level));
        txn.Update(o);
    });
    // Counted only when the write transaction did not throw.
    NotifyTwsyslogd();
}

std::vector<std::string> SystemInfoImpl::GetLogLevelNames() {
    std::vector<std::string> out;
    Store::Read([&](Store::Txn &txn) {
        // Names come in the store's listing order.
        for (Store::Object const &o : txn.List(SM::kLogLevel)) out.push_back(o.id);
    });
    return out;
}

std::vector<HostCtl::System::LogLevel *> SystemInfoImpl::GetAllLogLevels() {
    std::vector<HostCtl::System::LogLevel> levels;
    // Each level is read in its own transaction through GetLogLevel, so the list is not one
    // snapshot of the store.
    for (std::string const &n : GetLogLevelNames()) levels.push_back(GetLogLevel(n));
    Kept &k = TheKept();
    std::lock_guard<std::mutex> lock(k.mutex);
    std::vector<HostCtl::System::LogLevel *> out;
    for (HostCtl::System::LogLevel const &l : levels) {
        HostCtl::System::LogLevel *&slot = k.levels[l.name];
        if (!slot) slot = new HostCtl::System::LogLevel;
        *slot = l;
        out.push_back(slot);
    }
    return out;
}

// Takes two transactions: it reads the stored default, then writes it as the level. An unknown
// name throws from GetLogLevel before anything is written.
void SystemInfoImpl::SetDefaultLogLevel(std::string name) { SetLogLevel(name, uint32(GetLogLevel(name).defaultLevel)); }

// ---- cache, swap, scheduler, SNMP ----

HostCtl::System::CacheConfiguration *SystemInfoImpl::GetCacheConfiguration() { return Once<CacheConfigurationImpl>(); }
HostCtl::System::SnmpAgentConfig *SystemInfoImpl::GetSnmpAgentConfig() { return Once<SnmpImpl>(); }
HostCtl::System::SwapInfo *SystemInfoImpl::GetSwapInfo() { return Once<SwapInfoImpl>(); }
HostCtl::System::Sched *SystemInfoImpl::GetSched() { return Once<SchedImpl>(); }

// Writes only the configured switch. GetCbrcRuntimeEnabled reports the booted value through AtBoot
// instead.
void SystemInfoImpl::SetCbrcEnabled(bool enabled) {
    SM::ChangeSettings([&](Store::Txn &, Store::Record &r) { r.Set("cbrc", int64_t(enabled)); });
}

bool SystemInfoImpl::GetCbrcRuntimeEnabled() {
    std::string v;
    Store::Read([&](Store::Txn &txn) {
        // AtBoot is given the key "sys.cbrc" and the configured value as decimal text. Only the
        // exact text "1" counts as on.
        v = SM::AtBoot(txn, "sys.cbrc", std::to_string(txn.Get(SM::kSettings, SM::kSettingsId).rec.Int("cbrc")));
    });
    return v == "1";
}

bool SystemInfoImpl::GetCbrcConfiguredEnabled() { return SM::Settings().Int("cbrc") != 0; }

uint64 SystemInfoImpl::GetCbrcOverheadPerVmdk() {
    // The digest of a disk: a share of the cache, while the cache runs.
    return GetCbrcRuntimeEnabled() ? uint64(SM::Settings().Int("cbrcCacheMb")) * kMiB / 1024 : 0;
}

void SystemInfoImpl::RestoreCbrc() {
    // Back to the configuration the host booted with.
    Store::Write([&](Store::Txn &txn) {
        // Reads, sets and updates in one write transaction, so the booted value is worked out from
        // the same record that is then changed.
        Store::Object o = txn.Get(SM::kSettings, SM::kSettingsId);
        std::string booted = SM::AtBoot(txn, "sys.cbrc", std::to_string(o.rec.Int("cbrc")));
        // A booted value of "1" gives 1; any other text gives 0.
        o.rec.Set("cbrc", int64_t(booted == "1"));
        txn.Update(o);
    });
}

// ---- driver VM, maintenance, platform facts ----

int SystemInfoImpl::GetDriverVMCapability() {
    Store::Record r = SM::Settings();
    // An incapable host reports incapable, whatever the default flag says.
    if (r.Int("driverVMCap") == HostCtl::System::DRIVERVM_INCAPABLE) return HostCtl::System::DRIVERVM_INCAPABLE;
    // On a capable host, a nonzero default flag gives enabled and zero gives disabled.
    return r.Int("driverVMDefault") ? HostCtl::System::DRIVERVM_ENABLED : HostCtl::System::DRIVERVM_DISABLED;
}

void SystemInfoImpl::SetDefaultDriverVM() {
    // Sets the default flag without looking at capability; GetDriverVMCapability still reports
    // incapable if the host is.
    SM::ChangeSettings([&](Store::Txn &, Store::Record &r) { r.Set("driverVMDefault", int64_t(1)); });
}

int SystemInfoImpl::GetDriverVMClaimPolicy() { return int(SM::Settings().Int("driverVMClaim")); }

void SystemInfoImpl::SetDriverVMClaimPolicy(HostCtl::System::DriverVMClaimPolicy policy) {
    // Only the manual and auto policies are stored; any other value is refused before the settings
    // change.
    if (policy != HostCtl::System::DRIVERVM_CLAIM_MANUAL && policy != HostCtl::System::DRIVERVM_CLAIM_AUTO)
        SM::Refuse("Driver VM claim policy " + std::to_string(int(policy)) +
                   " is not DRIVERVM_CLAIM_MANUAL (0) or "
                   "DRIVERVM_CLAIM_AUTO (1)");
    SM::ChangeSettings([&](Store::Txn &, Store::Record &r) { r.Set("driverVMClaim", int64_t(policy)); });
}

void SystemInfoImpl::SetMaintenanceModeState(HostCtl::System::MaintenanceMode state) {
    // Only the enabled and disabled states are accepted; any other value is refused before the
    // write.
    if (state != HostCtl::System::MAINTENANCE_MODE_ENABLED && state != HostCtl::System::MAINTENANCE_MODE_DISABLED)
        SM::Refuse(
            "Maintenance mode can only be entered (MAINTENANCE_MODE_ENABLED, 1) or left "
            "(MAINTENANCE_MODE_DISABLED, 2), not set to " +
            std::to_string(int(state)));
    SM::ChangeSettings([&](Store::Txn &, Store::Record &r) { r.Set("maintenance", int64_t(state)); });
}

int SystemInfoImpl::GetMaintenanceModeState() { return int(SM::Settings().Int("maintenance")); }
int SystemInfoImpl::GetTPMState() { return int(SM::Settings().Int("tpm")); }
int SystemInfoImpl::GetDRTMState() { return int(SM::Settings().Int("drtm")); }
bool SystemInfoImpl::IsDMAREnabled() { return SM::Settings().Int("dmar") != 0; }
int SystemInfoImpl::GetIpmiSupport() { return int(SM::Settings().Int("ipmi")); }

bool SystemInfoImpl::GetAPEISupport() {
    // A HostCtlException while reading gives false.
    try {
        return SM::Settings().Int("apei") != 0;
    } catch (HostCtlException const &) {
        return false;
    }
}

int SystemInfoImpl::GetIOMMUType() { return int(SM::Settings().Int("iommu")); }
int SystemInfoImpl::GetDMAPolicy() { return int(SM::Settings().Int("dmaPolicy")); }

// Uses the option's runtime value, the one the host booted with, parsed with atoll, so non-numeric
// text gives 0. An unknown option throws from GetOption.
int SystemInfoImpl::GetSupportedVMs() { return int(std::atoll(SM::GetOption("maxVMs").runtime.c_str())); }

HostCtl::System::VMLimitsInfo SystemInfoImpl::GetVMLimitsInfo() {
    HostCtl::System::VMLimitsInfo l;
    // maxVMs and maxVCPUs come from separate reads: the first from a kernel option, the second
    // from the settings.
    l.maxVMs = uint32(GetSupportedVMs());
    l.maxVCPUs = uint32(SM::Settings().Int("maxVCPUs"));
    return l;
}

void SystemInfoImpl::SetASLRSeed(uint32 seed) {
    SM::ChangeSettings([&](Store::Txn &, Store::Record &r) { r.Set("aslrSeed", int64_t(seed)); });
}

void SystemInfoImpl::SetSystemAlert(std::string text) {
    SM::ChangeSettings([&](Store::Txn &, Store::Record &r) { r.Set("alert", text); });
}

bool SystemInfoImpl::GetDebugTerminalEnabled() { return SM::Settings().Int("debugTerminal") != 0; }

void SystemInfoImpl::SetDebugTerminalEnabled(bool enabled) {
    SM::ChangeSettings([&](Store::Txn &, Store::Record &r) { r.Set("debugTerminal", int64_t(enabled)); });
}

// ---- firewall ----

bool SystemInfoImpl::IsFirewallEnabled() { return SM::Settings().Int("fwEnabled") != 0; }

void SystemInfoImpl::SetFirewallEnabled(bool enabled) {
    SM::ChangeSettings([&](Store::Txn &, Store::Record &r) { r.Set("fwEnabled", int64_t(enabled)); });
}

void SystemInfoImpl::DestroyFirewallFilters() {
    // Removes every dynamic rule in one transaction and leaves rulesets and settings alone. Kept
    // rule objects stay in memory, but GetFirewallDynamicRules no longer returns them.
    Store::Write([](Store::Txn &txn) {
        for (Store::Object const &o : txn.List(SM::kRule)) txn.Remove(SM::kRule, o.id);
    });
}

std::vector<HostCtl::System::FirewallRuleset *> SystemInfoImpl::GetFirewallRulesets() {
    std::vector<std::string> ids;
    // The ids are collected before the lock is taken, so no store read runs under the mutex.
    Store::Read([&](Store::Txn &txn) {
        for (Store::Object const &o : txn.List(SM::kRuleset)) ids.push_back(o.id);
    });
    Kept &k = TheKept();
    std::lock_guard<std::mutex> lock(k.mutex);
    std::vector<HostCtl::System::FirewallRuleset *> out;
    for (std::string const &id : ids) {
        // The same id always gets the same handle, so repeated calls return equal pointers.
        RulesetImpl *&slot = k.rulesets[id];
        if (!slot) slot = new RulesetImpl(id);
        out.push_back(slot);
    }
    return out;
}

HostCtl::System::FirewallRuleset *SystemInfoImpl::GetFirewallRulesetById(std::string const &id) {
    // A linear search through the kept handles; it also refreshes the handle map through
    // GetFirewallRulesets.
    for (HostCtl::System::FirewallRuleset *r : GetFirewallRulesets())
        if (r->GetId() == id) return r;
    throw HostCtlException("No firewall ruleset " + Model::Quote(id) + " on this host",
                           VobMessage("sys.ruleset.unknown", {id}));
}

bool SystemInfoImpl::GetFirewallDefaultAction() { return SM::Settings().Int("fwAllow") != 0; }

void SystemInfoImpl::SetFirewallDefaultAction(bool allow) {
    SM::ChangeSettings([&](Store::Txn &, Store::Record &r) { r.Set("fwAllow", int64_t(allow)); });
}

void SystemInfoImpl::LoadFirewallRulesets() {
    Store::Write([](Store::Txn &txn) {
        // Iterates over copies because o.rec is replaced before Update. Rulesets without a seeded
        // record keep their current state, and seeded ones missing from the store are not
        // re-created.
        for (Store::Object o : txn.List(SM::kRuleset)) {
            Store::Record seeded;
            if (txn.Seeded(SM::kRuleset, o.id, seeded)) {
                o.rec = seeded;
                txn.Update(o);
            }
        }
    });
}

HostCtl::System::DynamicRulesetOpStatus SystemInfoImpl::AddFirewallDynamicRule(HostCtl::System::FirewallRule &rule) {
    Store::Write([&](Store::Txn &txn) {
        Store::Object existing;
        // A duplicate id throws instead of returning a failed status, and the store is left
        // unchanged.
        if (txn.Find(SM::kRule, rule.id, existing))
            SM::Refuse("A firewall rule with id " + Model::Quote(rule.id) + " already exists");
        Store::Record r;
        // Only port, protocol and direction are stored; the port is widened to int64_t.
        r.Set("port", int64_t(rule.port)).Set("protocol", rule.protocol).Set("direction", rule.direction);
        txn.Insert({SM::kRule, rule.id, r});
    });
    HostCtl::System::DynamicRulesetOpStatus s;
    s.success = true;
    s.message = "Added firewall rule " + rule.id;
    return s;
}

HostCtl::System::DynamicRulesetOpStatus SystemInfoImpl::RemoveFirewallDynamicRule(std::string const &id) {
    HostCtl::System::DynamicRulesetOpStatus s;
    Store::Write([&](Store::Txn &txn) {
        Store::Object existing;
        // Unlike adding, a missing id is reported through the status rather than thrown.
        s.success = txn.Find(SM::kRule, id, existing);
        if (s.success) txn.Remove(SM::kRule, id);
    });
    s.message = s.success ? "Removed firewall rule " + id : "No firewall rule " + Model::Quote(id);
    return s;
}

std::vector<HostCtl::System::FirewallRule *> SystemInfoImpl::GetFirewallDynamicRules() {
    std::vector<Store::Object> rules;
    // The list is copied out of the Read, so the slots are filled under the lock with no
    // transaction open.
    Store::Read([&](Store::Txn &txn) { rules = txn.List(SM::kRule); });
    Kept &k = TheKept();
    std::lock_guard<std::mutex> lock(k.mutex);
    std::vector<HostCtl::System::FirewallRule *> out;
    for (Store::Object const &o : rules) {
        HostCtl::System::FirewallRule *&slot = k.rules[o.id];
        if (!slot) slot = new HostCtl::System::FirewallRule;
        slot->id = o.id;
        // Stored as int64_t and narrowed back to uint32 on the way out.
        slot->port = uint32(o.rec.Int("port"));
        slot->protocol = o.rec.Text("protocol");
        slot->direction = o.rec.Text("direction");
        out.push_back(slot);
    }
    return out;
}

bool SystemInfoImpl::IsFirewallOtherL4Allowed() { return SM::Settings().Int("fwOtherL4") != 0; }

void SystemInfoImpl::SetFirewallOtherL4Allowed(bool allowed) {
    SM::ChangeSettings([&](Store::Txn &, Store::Record &r) { r.Set("fwOtherL4", int64_t(allowed)); });
}

bool SystemInfoImpl::IsFirewallPassIGMP() { return SM::Settings().Int("fwPassIGMP") != 0; }

void SystemInfoImpl::SetFirewallPassIGMP(bool pass) {
    SM::ChangeSettings([&](Store::Txn &, Store::Record &r) { r.Set("fwPassIGMP", int64_t(pass)); });
}

// ---- dumps, scratch, symbolic links ----

bool SystemInfoImpl::IsDumpTargetEnabled() {
    // A HostCtlException while reading gives false, so a host without dump settings has no dump
    // target.
    try {
        return SM::Settings().Int("dumpEnabled") != 0;
    } catch (HostCtlException const &) {
        return false;
    }
}

void SystemInfoImpl::SendVobWhenDumpConfigurationChanged() { Count("sys.notices.dump"); }

bool SystemInfoImpl::CheckDumpTargetCapacity() {
    // A dump holds the kernel's memory: a 64th of the host's memory.
    uint64 needed = HwModel::Snapshot().physMem / 64;
    // False whenever the dump target is disabled, whatever the size.
    return IsDumpTargetEnabled() && uint64(SM::Settings().Int("dumpSizeMb")) * kMiB >= needed;
}

namespace {
uint64 ScratchFree(Store::Txn &txn) {
    // scratchMb is in MiB, while the used count in metadata is in bytes; an absent count reads as
    // 0.
    uint64 total = uint64(txn.Get(SM::kSettings, SM::kSettingsId).rec.Int("scratchMb")) * kMiB;
    uint64 used = uint64(std::atoll(txn.Meta("sys.scratchUsed").c_str()));
    // Clamps at 0 when used exceeds total, instead of wrapping the unsigned subtraction.
    return total > used ? total - used : 0;
}
}  // namespace

bool SystemInfoImpl::CheckScratchCapacity(uint64 &needed) {
    uint64 free = 0;
    // needed is only read, never changed.
    Store::Read([&](Store::Txn &txn) { free = ScratchFree(txn); });
    return free >= needed;
}

std::string SystemInfoImpl::PerformLiveCoreDump(std::string reason) {
    // A reason is required and may not contain control characters, meaning bytes below 0x20 and
    // DEL. Bytes from 0x80 up pass because of the unsigned char cast.
    std::string why = reason.empty() ? "A live core dump needs a reason" : "";
    for (char c : reason)
        if (why.empty() && (static_cast<unsigned char>(c) < 0x20 || c == 0x7f))
            why = "The reason of a live core dump cannot contain control characters";
    if (!why.empty()) SM::Refuse(why);
    // For example, 64 GiB of memory gives a 128 MiB dump.
    uint64 size = HwModel::Snapshot().physMem / 512;
    std::string name;
    Store::Write([&](Store::Txn &txn) {
        uint64 free = ScratchFree(txn);
        // The free space check, the used-space update and the dump counter all sit in one write
        // transaction, so each dump is charged exactly once.
        if (free < size)
            SM::Refuse("The scratch space has " + std::to_string(free / kMiB) + " MB free; a live core dump needs " +
                       std::to_string(size / kMiB) + " MB");
        // Used scratch space only grows here; this method never releases space.
        uint64 used = uint64(std::atoll(txn.Meta("sys.scratchUsed").c_str())) + size;
        txn.SetMeta("sys.scratchUsed", std::to_string(used));
        int64_t n = std::atoll(txn.Meta("sys.dumps").c_str()) + 1;
        txn.SetMeta("sys.dumps", std::to_string(n));
        // Dump numbers start at 1 because an absent counter reads as 0.
        name = "/scratch/core/qorcore-live." + std::to_string(n) + ".zdump";
    });
    return name;
}

void SystemInfoImpl::LiveCoreDumpOnWorldPanic(uint32 worldId, Bool enabled) {
    // World 0 is refused before the store is touched.
    if (worldId == 0) SM::Refuse("World 0 is the idle world; it cannot panic");
    // Enabling stores "1" and disabling stores "", so an empty or absent key both mean off.
    Store::Write([&](Store::Txn &txn) { txn.SetMeta("sys.panicDump." + std::to_string(worldId), enabled ? "1" : ""); });
}

void SystemInfoImpl::SetupSymlinks(bool recreate, bool verbose) {
    (void)verbose;
    Store::Record r = SM::Settings();
    // The settings are read outside the write transaction, and a host without a boot volume is
    // refused first.
    if (r.Text("bootVolume").empty()) SM::Refuse("The host has no boot volume to link /bootbank to");
    Store::Write([&](Store::Txn &txn) {
        // A target already recorded is kept unless recreate is set; verbose has no effect.
        if (recreate || txn.Meta("sys.links").empty()) txn.SetMeta("sys.links", r.Text("bootVolume"));
    });
}

// ---- keyboard ----

std::vector<std::string> SystemInfoImpl::GetKeyboardLayouts() {
    // A new copy on each call, so callers may change it freely.
    return std::vector<std::string>(std::begin(kLayouts), std::end(kLayouts));
}

std::string SystemInfoImpl::GetKeyboardLayout() { return SM::Settings().Text("keyboard"); }

void SystemInfoImpl::SetKeyboardLayout(std::string layout) {
    std::vector<std::string> all = GetKeyboardLayouts();
    // An exact match against the layout list is required.
    if (std::find(all.begin(), all.end(), layout) == all.end())
        SM::Refuse("Keyboard layout " + Model::Quote(layout) + " is not one the host has (see the list of layouts)");
    SM::ChangeSettings([&](Store::Txn &, Store::Record &r) { r.Set("keyboard", layout); });
}

void SystemInfoImpl::LoadKeyboardMappings() {
    std::string layout = GetKeyboardLayout();
    std::vector<std::string> all = GetKeyboardLayouts();
    // The stored layout is checked against the list again before the notice is counted.
    if (std::find(all.begin(), all.end(), layout) == all.end())
        SM::Refuse("The configured keyboard layout " + Model::Quote(layout) + " has no mapping");
    Count("sys.notices.keyboard");
}

// ---- the rest ----

std::string SystemInfoImpl::GetConfigFileValue(std::string key) {
    std::string value;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        // Handles three kinds of key. "uservars" gives the variable names, one per line.
        // "uservar.NAME" gives that variable's value, or "" if it is absent. Any other key is
        // looked up as a settable settings field.
        if (key == "uservars") {
            for (Store::Object const &v : txn.List(SM::kUserVar)) value += (value.empty() ? "" : "\n") + v.id;
            return;
        }
        // "uservar." is 8 characters, so for "uservar.foo" substr(8) looks up "foo".
        if (key.compare(0, 8, "uservar.") == 0) {
            if (txn.Find(SM::kUserVar, key.substr(8), o)) value = o.rec.Text("value");
            return;
        }
        o = txn.Get(SM::kSettings, SM::kSettingsId);
        auto const &fields = Store::Kind(SM::kSettings).fields;
        for (Store::FieldSpec const &f : fields)
            if (f.settable && f.name == key) value = f.isText ? o.rec.Text(key) : Int(o.rec, key.c_str());
    });
    return value;
}

void SystemInfoImpl::NotifyDCUI() { Count("sys.notices.dcui"); }
void SystemInfoImpl::NotifyTwsyslogd() { Count("sys.notices.syslog"); }

void SystemInfoImpl::Print(QorCtl::Util::ObjectPrinter *printer) {
    Util::ObjectPrinter fallback;
    // A null printer falls back to a local default printer.
    Util::ObjectPrinter &p = printer ? *printer : fallback;
    p.Begin("System");
    p.Field("Date and Time", GetFormattedDateTime());
    // Each field below is read in its own transaction, so the printed fields need not come from
    // one snapshot.
    p.Field("System UUID", SM::Settings().Text("systemUuid"));
    p.Field("Boot Device", GetBootDevice());
    p.Field("Keyboard", GetKeyboardLayout());
    p.Field("Firewall", IsFirewallEnabled());
    p.Field("Kernel Options", GetBootCommandLine());
    p.End();
}

// Refreshing reopens the store; the object itself holds nothing to reload.
void SystemInfoImpl::Refresh() { Store::Open(); }
std::string SystemInfoImpl::GetName() const { return "system"; }
void SystemInfoImpl::LoadConfig() { QorCtlObject::LoadConfig(); }

// ---- KernelOpts ----

namespace {
// Fetches the option and refuses it when its stored type differs from the one asked for. For
// example, a bool request on an int32 option is refused with "is of type int32, not bool".
SM::KernelOptState Typed(std::string const &name, int type) {
    SM::KernelOptState s = SM::GetOption(name);
    static char const *const names[] = {"string", "bool", "int32", "uint8", "uint32"};
    if (s.type != type) SM::Refuse("Kernel option " + name + " is of type " + names[s.type] + ", not " + names[type]);
    return s;
}
// Only the exact text "TRUE" is true; "true" and "1" read as false.
bool AsBool(std::string const &v) { return v == "TRUE"; }
// atoll parses leading digits and gives 0 for text that does not start with a number.
int64_t AsInt(std::string const &v) { return std::atoll(v.c_str()); }
}  // namespace

KernelOpts::KernelOpts() { Store::Open(); }
// The copy constructor copies nothing; like the default constructor, it only opens the store.
KernelOpts::KernelOpts(KernelOpts const &) { Store::Open(); }

HostCtl::System::KernelOption::OptionType KernelOpts::GetOptionType(std::string name) {
    return TypeOf(SM::GetOption(name).type);
}
std::string KernelOpts::GetOptionDescription(std::string name) { return SM::GetOption(name).description; }
bool KernelOpts::GetOptionSave(std::string name) { return SM::GetOption(name).save; }
bool KernelOpts::GetOptionShow(std::string name) { return SM::GetOption(name).show; }

std::vector<std::string> KernelOpts::GetOptionNames() {
    std::vector<std::string> out;
    for (SM::KernelOptState const &s : SM::AllOptions()) out.push_back(s.name);
    return out;
}

// Not type-checked here: SM::SetOption alone decides whether the text is accepted.
void KernelOpts::SetOption(std::string name, std::string value) { SM::SetOption(name, value); }
void KernelOpts::SetOption(std::string name, bool value) {
    // The type is checked before the store write, so a mismatch refuses with nothing changed.
    Typed(name, SM::OPT_BOOL);
    SM::SetOption(name, value ? "TRUE" : "FALSE");
}
void KernelOpts::SetOption(std::string name, int32 value) {
    Typed(name, SM::OPT_INT32);
    SM::SetOption(name, std::to_string(value));
}
// A small number also sets options of the wider types and booleans (0, 1),
// as scripts pass plain ints.
void KernelOpts::SetOption(std::string name, uint8 value) {
    // Only string options are refused here. Any other type receives the number as decimal text,
    // for example 7 as "7", and SM::SetOption's own checks decide whether it is accepted.
    SM::KernelOptState s = SM::GetOption(name);
    if (s.type == SM::OPT_STRING) Typed(name, SM::OPT_UINT8);
    SM::SetOption(name, std::to_string(value));
}
void KernelOpts::SetOption(std::string name, uint32 value) {
    SM::KernelOptState s = SM::GetOption(name);
    // int32 and uint32 options pass; others are refused. Range limits are left to SM::SetOption.
    if (s.type != SM::OPT_UINT32 && s.type != SM::OPT_INT32) Typed(name, SM::OPT_UINT32);
    SM::SetOption(name, std::to_string(value));
}

// Returns the untyped value configured for the next boot, not the booted one.
std::string KernelOpts::GetOption(std::string name) { return SM::GetOption(name).value; }
bool KernelOpts::GetOptionBool(std::string name) { return AsBool(Typed(name, SM::OPT_BOOL).value); }
// The parsed value is narrowed to the requested width.
int32 KernelOpts::GetOptionInt32(std::string name) { return int32(AsInt(Typed(name, SM::OPT_INT32).value)); }
uint8 KernelOpts::GetOptionUint8(std::string name) { return uint8(AsInt(Typed(name, SM::OPT_UINT8).value)); }
uint32 KernelOpts::GetOptionUint32(std::string name) { return uint32(AsInt(Typed(name, SM::OPT_UINT32).value)); }
// Returns the untyped default for any option type.
std::string KernelOpts::GetOptionDefault(std::string name) { return SM::GetOption(name).defaultValue; }
std::string KernelOpts::GetOptionDefaultString(std::string name) { return Typed(name, SM::OPT_STRING).defaultValue; }
bool KernelOpts::GetOptionDefaultBool(std::string name) { return AsBool(Typed(name, SM::OPT_BOOL).defaultValue); }
int32 KernelOpts::GetOptionDefaultInt32(std::string name) {
    return int32(AsInt(Typed(name, SM::OPT_INT32).defaultValue));
}
uint8 KernelOpts::GetOptionDefaultUint8(std::string name) {
    return uint8(AsInt(Typed(name, SM::OPT_UINT8).defaultValue));
}
uint32 KernelOpts::GetOptionDefaultUint32(std::string name) {
    return uint32(AsInt(Typed(name, SM::OPT_UINT32).defaultValue));
}
// Returns the value the host booted with, untyped.
std::string KernelOpts::GetRuntimeValue(std::string name) { return SM::GetOption(name).runtime; }
std::string KernelOpts::GetRuntimeValueString(std::string name) { return Typed(name, SM::OPT_STRING).runtime; }
bool KernelOpts::GetRuntimeValueBool(std::string name) { return AsBool(Typed(name, SM::OPT_BOOL).runtime); }
int32 KernelOpts::GetRuntimeValueInt32(std::string name) { return int32(AsInt(Typed(name, SM::OPT_INT32).runtime)); }
uint8 KernelOpts::GetRuntimeValueUint8(std::string name) { return uint8(AsInt(Typed(name, SM::OPT_UINT8).runtime)); }
uint32 KernelOpts::GetRuntimeValueUint32(std::string name) {
    return uint32(AsInt(Typed(name, SM::OPT_UINT32).runtime));
}
// Uses the configured next-boot values, where GetBootCommandLine uses the booted ones.
std::string KernelOpts::GetCmdline() { return Join(SM::AllOptions(), false); }

std::string KernelOpts::GetOptionTypeString(HostCtl::System::KernelOption::OptionType type) {
    static char const *const names[] = {"string", "bool", "int32", "uint8", "uint32"};
    // Kinds outside 0 to 4 give "unknown" instead of indexing past the names array.
    return type.kind >= 0 && type.kind <= 4 ? names[type.kind] : "unknown";
}

}  // namespace System
}  // namespace QorCtl
