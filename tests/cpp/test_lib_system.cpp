// The library's system area: the host's clock against the machine's, user
// variables, kernel options and their own rules, log levels, firewall,
// read cache and dump space; values that take effect at the next boot, the
// configuration file, and a second process.
#include <ctime>
#include <fstream>
#include <sstream>

#include "hardware/info.h"

#include "../../libqorctl/system/sys_model.h"
#include "system/info.h"
#include "test_lib_support.h"

using namespace libtest;
using HostCtl::System::DateTime;
using QorCtl::System::KernelOpts;
using QorCtl::System::SystemInfoImpl;
namespace SM = QorCtl::SysModel;

namespace {

// Each test of this group starts from its own fresh live state, so values set in one test never
// reach another; the helpers below only add shortcuts to the host.
class SystemLib : public LibFixture {
protected:
    // The cast gives the implementation type so the tests can call members such as SetUserVar and
    // GetConfigFileValue; if the host handed out another type it would yield null and the first
    // call would crash.
    SystemInfoImpl *Sys() { return dynamic_cast<SystemInfoImpl *>(Host()->GetSystemInfo()); }
    // Saving must come first: the reboot boots from the saved configuration, which is how the
    // tests turn configured, next-boot values into runtime values.
    void SaveAndReboot() {
        Host()->SaveConfig();
        Host()->Reboot();
    }
    // Fields left out default to zero, so Date(2027, 2, 29) means midnight; taking uint32 lets a
    // year such as 4294967295 reach the range check without being narrowed first.
    static DateTime Date(uint32 y, uint32 mo, uint32 d, uint32 h = 0, uint32 mi = 0, uint32 s = 0) {
        DateTime t;
        t.year = y;
        t.month = mo;
        t.day = d;
        t.hour = h;
        t.min = mi;
        t.sec = s;
        return t;
    }
};

TEST_F(SystemLib, TheHostsClockRunsAtAnOffsetFromTheMachines) {
    // Read before the change, so the later check can show that setting the host's date left the
    // machine's clock where it was.
    time_t machineBefore = std::time(nullptr);
    Sys()->SetDateTime(Date(2031, 2, 3, 4, 5, 6));
    DateTime now = Sys()->GetDateTime();
    EXPECT_EQ(now.year, 2031u);
    EXPECT_EQ(now.month, 2u);
    EXPECT_EQ(now.day, 3u);
    // Only an upper bound: 5 * 60 + 6 + 5 = 311 seconds past the hour allows up to five seconds to
    // pass between setting and reading.
    EXPECT_LE(now.min * 60 + now.sec, 5u * 60 + 6 + 5);
    // The first 13 characters are "YYYY-MM-DD HH", so this checks date and hour in the formatted
    // form.
    EXPECT_EQ(Sys()->GetFormattedDateTime().substr(0, 13), "2031-02-03 04");
    // The machine's clock did not move with it.
    EXPECT_LE(std::labs(long(std::time(nullptr) - machineBefore)), 5);
    // The offset survives the reboot: it is the host's configuration.
    SaveAndReboot();
    // The year holds only because the offset was saved and loaded again at boot.
    EXPECT_EQ(Sys()->GetDateTime().year, 2031u);
}

TEST_F(SystemLib, ImpossibleDatesAreRefusedAndChangeNothing) {
    struct {
        DateTime when;
        char const *reason;
    } const cases[] = {
        {Date(2027, 2, 29), "has no day 29 (the month has 28)"},
        {Date(2027, 13, 1), "has no month 13"},
        {Date(2027, 4, 31), "has no day 31"},
        {Date(2027, 1, 0), "has no day 0"},
        {Date(2027, 1, 1, 24), "is not a time of day"},
        {Date(2027, 1, 1, 0, 60), "is not a time of day"},
        {Date(1969, 12, 31, 23, 59, 59), "outside the years 1970 to 9999"},
        {Date(10000, 1, 1), "outside the years 1970 to 9999"},
        {Date(4294967295u, 1, 1), "outside the years"},
    };
    for (auto const &c : cases) {
        // ErrorOf gives "" when nothing is thrown, and find of a non-empty reason in "" is npos,
        // so an accepted date fails the expectation.
        std::string error = ErrorOf([&] { Sys()->SetDateTime(c.when); });
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // Still "0" after all nine attempts shows that no refused date moved the offset.
    EXPECT_EQ(Sys()->GetConfigFileValue("timeOffset"), "0");
    // 2028 is a leap year, so day 29 of month 2 is accepted where 2027 refused it; 23:59:59 is the
    // top of each time field.
    Sys()->SetDateTime(Date(2028, 2, 29, 23, 59, 59));  // a leap day
    EXPECT_NE(Sys()->GetConfigFileValue("timeOffset"), "0");
}

TEST_F(SystemLib, UserVariables) {
    struct {
        char const *name;
        bool ok;
    } const names[] = {{"a", true},   {"_x.y-1", true}, {"Build2", true}, {"", false},
                       {"1a", false}, {"a b", false},   {"a=b", false},   {"-a", false}};
    for (auto const &n : names) {
        std::string error = ErrorOf([&] { Sys()->SetUserVar(n.name, "v"); });
        // The error is empty exactly when the name is allowed, and HasUserVar confirms that a
        // refused name was not stored.
        EXPECT_EQ(error.empty(), n.ok) << n.name << ": " << error;
        EXPECT_EQ(Sys()->HasUserVar(n.name), n.ok) << n.name;
    }
    // A 65-character name is refused as too long.
    EXPECT_NE(ErrorOf([&] { Sys()->SetUserVar(std::string(65, 'v'), "x"); }).find("too long"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { Sys()->SetUserVar("a", "line\nbreak"); }).find("control character"), std::string::npos);
    // Still "v": the refused value with a newline did not overwrite the earlier one.
    EXPECT_EQ(Sys()->GetUserVar("a"), "v");
    Sys()->SetUserVar("a", "changed");
    // Names are listed one per line in the order first set; setting "a" again neither moved nor
    // duplicated it.
    EXPECT_EQ(Sys()->GetConfigFileValue("uservars"), "a\n_x.y-1\nBuild2");
    Sys()->DelUserVar("_x.y-1");
    // A second delete of the same name throws instead of passing silently.
    EXPECT_NE(ErrorOf([&] { Sys()->DelUserVar("_x.y-1"); }).find("No user variable"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { Sys()->GetUserVar("nope"); }).find("No user variable \"nope\""), std::string::npos);
    SaveAndReboot();
    EXPECT_EQ(Sys()->GetUserVar("a"), "changed");
    EXPECT_FALSE(Sys()->HasUserVar("_x.y-1"));
}

// Each kernel option checks values by its own type and limits: the bool takes "false" and "1" and
// stores them upper-case, numbers refuse signs and trailing letters, and the label refuses tabs
// and 65 bytes.
TEST_F(SystemLib, KernelOptionValuesFollowTheirOwnRules) {
    struct {
        char const *option, *value, *stored;  // stored: nullptr when refused
    } const cases[] = {
        {"vga", "false", "FALSE"},
        {"vga", "1", "TRUE"},
        {"vga", "maybe", nullptr},
        {"maxVMs", "4096", "4096"},
        {"maxVMs", "4097", nullptr},
        {"maxVMs", "0", nullptr},
        {"maxVMs", "12abc", nullptr},
        {"maxVMs", "+5", nullptr},
        {"debugLogToSerial", "2", "2"},
        {"debugLogToSerial", "3", nullptr},
        {"timerCalibrationOffset", "-1000000", "-1000000"},
        {"timerCalibrationOffset", "-1000001", nullptr},
        {"logPort", "com2", "com2"},
        {"logPort", "com9", nullptr},
        {"logPort", "com1|com2", nullptr},
        {"bootLabel", "lab host", "lab host"},
        {"bootLabel", "tab\there", nullptr},
        {"bootLabel", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", nullptr},  // 65 bytes
    };
    KernelOpts opts;
    for (auto const &c : cases) {
        // The value before the attempt, so a refused value can be shown to leave the option
        // unchanged.
        std::string before = opts.GetOption(c.option);
        std::string error = ErrorOf([&] { opts.SetOption(std::string(c.option), std::string(c.value)); });
        EXPECT_EQ(error.empty(), c.stored != nullptr) << c.option << "=" << c.value << ": " << error;
        // stored is the normalized form, so "1" must read back as "TRUE".
        EXPECT_EQ(opts.GetOption(c.option), c.stored ? c.stored : before) << c.option;
    }
    EXPECT_NE(ErrorOf([&] { opts.GetOption("nonesuch"); }).find("No kernel option"), std::string::npos);
    // Asking for a typed value of the wrong type throws and names both types.
    EXPECT_NE(ErrorOf([&] { opts.GetOptionBool("maxVMs"); }).find("is of type uint32, not bool"), std::string::npos);
}

TEST_F(SystemLib, KernelOptionsTakeEffectAtTheNextBoot) {
    KernelOpts opts;
    // Empty while no option has been set.
    EXPECT_EQ(opts.GetCmdline(), "");
    opts.SetOption(std::string("maxVMs"), uint32(2000));
    opts.SetOption(std::string("vga"), false);
    EXPECT_EQ(opts.GetOptionUint32("maxVMs"), 2000u);
    // The runtime value stays 1024, the value the host booted with, until the next boot.
    EXPECT_EQ(opts.GetRuntimeValueUint32("maxVMs"), 1024u);
    EXPECT_EQ(Sys()->GetSupportedVMs(), 1024);
    // The command line for the next boot holds the options set so far, with the stored forms of
    // their values.
    EXPECT_EQ(opts.GetCmdline(), "maxVMs=2000 vga=FALSE");
    // What the running host booted with, so still empty.
    EXPECT_EQ(Sys()->GetBootCommandLine(), "");
    // Changing it again keeps the value the host booted with.
    opts.SetOption(std::string("maxVMs"), uint32(3000));
    EXPECT_EQ(opts.GetRuntimeValue("maxVMs"), "1024");
    SaveAndReboot();
    // The reboot applies the last value set, 3000, not the 2000 set earlier.
    EXPECT_EQ(opts.GetRuntimeValue("maxVMs"), "3000");
    EXPECT_EQ(Sys()->GetVMLimitsInfo().maxVMs, 3000u);
    EXPECT_EQ(Sys()->GetBootCommandLine(), "maxVMs=3000 vga=FALSE");
    EXPECT_FALSE(opts.GetRuntimeValueBool("vga"));
}

TEST_F(SystemLib, LogLevels) {
    EXPECT_EQ(Sys()->GetLogLevelNames().size(), 6u);
    Sys()->SetLogLevel("Net", 6);
    EXPECT_EQ(Sys()->GetLogLevel("Net").currentLevel, 6);
    // 7 is one above the top of the range.
    EXPECT_NE(ErrorOf([&] { Sys()->SetLogLevel("Net", 7); }).find("out of range [0, 6]"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { Sys()->SetLogLevel("Nett", 1); }).find("No log component"), std::string::npos);
    Sys()->SetDefaultLogLevel("Net");
    // SetDefaultLogLevel puts the current level back to the component's default.
    EXPECT_EQ(Sys()->GetLogLevel("Net").currentLevel, Sys()->GetLogLevel("Net").defaultLevel);
    EXPECT_EQ(Sys()->GetAllLogLevels().size(), 6u);
}

TEST_F(SystemLib, FirewallRulesAndRulesets) {
    HostCtl::System::FirewallRule rule;
    rule.id = "backup";
    rule.port = 9000;
    rule.protocol = "tcp";
    rule.direction = "inbound";
    EXPECT_TRUE(Sys()->AddFirewallDynamicRule(rule).success);
    HostCtl::System::FirewallRule same = rule;
    same.id = "backup2";
    // Refused although the id differs: the existing rule already covers tcp port 9000.
    EXPECT_NE(ErrorOf([&] { Sys()->AddFirewallDynamicRule(same); }).find("already covers tcp port 9000"),
              std::string::npos);
    // The unary plus turns each captureless lambda into a plain function pointer, so the braced
    // list has a single element type.
    for (auto change : {+[](HostCtl::System::FirewallRule &r) { r.port = 0; },
                        +[](HostCtl::System::FirewallRule &r) { r.protocol = "icmp"; },
                        +[](HostCtl::System::FirewallRule &r) { r.direction = "both"; },
                        +[](HostCtl::System::FirewallRule &r) { r.id = ""; }}) {
        HostCtl::System::FirewallRule bad = same;
        change(bad);
        EXPECT_NE(ErrorOf([&] { Sys()->AddFirewallDynamicRule(bad); }), "");
    }
    EXPECT_EQ(Sys()->GetFirewallDynamicRules().size(), 1u);
    // An unknown id is reported in the result's success flag rather than thrown.
    EXPECT_FALSE(Sys()->RemoveFirewallDynamicRule("nope").success);
    EXPECT_TRUE(Sys()->RemoveFirewallDynamicRule("backup").success);
    HostCtl::System::FirewallRuleset *ssh = Sys()->GetFirewallRulesetById("sshServer");
    ssh->SetEnabled(false);
    EXPECT_FALSE(Sys()->GetFirewallRulesetById("sshServer")->IsEnabled());
    Sys()->LoadFirewallRulesets();
    // The pointer fetched before reloading stays usable and shows the reloaded state: the disabled
    // flag was not kept.
    EXPECT_TRUE(ssh->IsEnabled());
    // An unknown ruleset id throws instead of returning null.
    EXPECT_NE(ErrorOf([&] { Sys()->GetFirewallRulesetById("telnet"); }), "");
}

TEST_F(SystemLib, ReadCacheAndSettingsWithTheirOwnLimits) {
    Sys()->SetCbrcEnabled(true);
    EXPECT_TRUE(Sys()->GetCbrcConfiguredEnabled());
    // Enabling changes the configured value only; the read cache runs, with per-disk overhead,
    // only after a reboot.
    EXPECT_FALSE(Sys()->GetCbrcRuntimeEnabled());
    EXPECT_EQ(Sys()->GetCbrcOverheadPerVmdk(), 0u);
    // Restoring puts the configured value back to off.
    Sys()->RestoreCbrc();
    EXPECT_FALSE(Sys()->GetCbrcConfiguredEnabled());
    Sys()->SetCbrcEnabled(true);
    SaveAndReboot();
    EXPECT_TRUE(Sys()->GetCbrcRuntimeEnabled());
    EXPECT_GT(Sys()->GetCbrcOverheadPerVmdk(), 0u);

    EXPECT_NE(ErrorOf([&] { Sys()->GetCacheConfiguration()->SetCacheSizeMB(99); }), "");
    EXPECT_NE(ErrorOf([&] { Sys()->GetSwapInfo()->Configure(true, "", 1024); }).find("without a datastore"),
              std::string::npos);
    Sys()->GetSwapInfo()->Configure(true, "datastore1", 2048);
    EXPECT_EQ(Sys()->GetSwapInfo()->GetSizeMB(), 2048u);
    EXPECT_NE(ErrorOf([&] { Sys()->SetMaintenanceModeState(HostCtl::System::MAINTENANCE_MODE_INVALID_STATE); }), "");
    Sys()->SetMaintenanceModeState(HostCtl::System::MAINTENANCE_MODE_ENABLED);
    EXPECT_EQ(Sys()->GetMaintenanceModeState(), HostCtl::System::MAINTENANCE_MODE_ENABLED);
    EXPECT_NE(ErrorOf([&] { Sys()->SetDriverVMClaimPolicy(HostCtl::System::DriverVMClaimPolicy(2)); }), "");
    EXPECT_NE(ErrorOf([&] { Sys()->SetKeyboardLayout("Klingon"); }), "");
    Sys()->SetKeyboardLayout("German");
    // Control characters are refused, yet the newline and tab accepted just below are allowed in a
    // welcome message.
    EXPECT_NE(ErrorOf([&] { Sys()->SetWelcomeMessage(std::string("bell\a")); }).find("control character"),
              std::string::npos);
    Sys()->SetWelcomeMessage("Lab host\n\tno changes on Fridays");
    HostCtl::System::SoftwareUuid zero;
    EXPECT_NE(ErrorOf([&] { Sys()->SetTorvaneUuid(zero); }), "");
    SaveAndReboot();
    EXPECT_EQ(Sys()->GetKeyboardLayout(), "German");
    EXPECT_EQ(Sys()->GetWelcomeMessage(), "Lab host\n\tno changes on Fridays");
    // All three settings were saved and came back at boot.
    EXPECT_EQ(Sys()->GetSwapInfo()->GetDatastore(), "datastore1");
}

TEST_F(SystemLib, LiveCoreDumpsUseUpTheScratchSpace) {
    uint64 one = 256ull << 20;  // a 512th of the default host's memory
    EXPECT_TRUE(Sys()->CheckScratchCapacity(one));
    EXPECT_TRUE(Sys()->CheckDumpTargetCapacity());
    // A dump with an empty name is refused.
    EXPECT_NE(ErrorOf([&] { Sys()->PerformLiveCoreDump(""); }), "");
    int made = 0;
    std::string error;
    while (made < 100 && (error = ErrorOf([&] { Sys()->PerformLiveCoreDump("test"); })).empty()) ++made;
    EXPECT_EQ(made, 16);
    EXPECT_NE(error.find("scratch space has 0 MB free"), std::string::npos) << error;
    // With the scratch space full, even one more 256 MB check fails.
    EXPECT_FALSE(Sys()->CheckScratchCapacity(one));
}

// A configuration file edited by hand is held to the same rules as a
// script: a broken entry of either area is refused and nothing changes.
TEST_F(SystemLib, HandEditedConfigurationIsHeldToTheRules) {
    // Seals edited text so it passes the file's checksum and reaches the rule checks: cuts
    // everything from "checksum crc32 " on (npos keeps all), runs the standard reflected CRC-32
    // with all-ones start and final inversion over the rest, and appends the trailer with 8
    // lowercase hex digits.
    auto sealed = [](std::string body) {
        body = body.substr(0, body.find("checksum crc32 "));
        uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char ch : body) {
            crc ^= ch;
            for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", crc ^ 0xFFFFFFFFu);
        return body + "checksum crc32 " + hex + "\n";
    };
    std::string path = dir_ + "/edited.conf";
    // Points the host at a file in the test's scratch directory.
    Host()->SetConfigFile(path);
    KernelOpts().SetOption(std::string("maxVMs"), uint32(2000));
    Sys()->SetUserVar("site", "lab");
    // Swapping devices 0 and 1 makes the saved file hold bootOrder="1,0,2,3,4", which the third
    // case breaks.
    dynamic_cast<QorCtl::Hardware::HardwareInfoImpl *>(Host()->GetHardwareInfo())->SwapBootDeviceOrder(0, 1);
    Host()->SaveConfig();
    std::stringstream saved;
    saved << std::ifstream(path.c_str()).rdbuf();
    struct {
        char const *from, *to, *reason;
    } const cases[] = {
        {"value=\"2000\"", "value=\"99999\"", "is out of range [1, 4096]"},
        {"system.uservar \"site\"", "system.uservar \"1site\"", "names start with a letter"},
        {"bootOrder=\"1,0,2,3,4\"", "bootOrder=\"1,1,2,3,4\"", "does not name each of the 5 boot devices once"},
    };
    // Changed after saving, so a refused load that applied any part of the file would show up as
    // "lab" here.
    Sys()->SetUserVar("site", "changed since");
    for (auto const &c : cases) {
        std::string text = saved.str();
        size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from << " in\n" << text;
        // Only the first match is replaced, then sealed, so just this one entry is broken.
        text.replace(at, std::string(c.from).size(), c.to);
        std::ofstream(path.c_str()) << sealed(text);
        std::string error = ErrorOf([&] { Host()->LoadConfig(); });
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(Sys()->GetUserVar("site"), "changed since");
    }
    // The saved text is written back unchanged, checksum and all, so this load succeeds and undoes
    // the later change.
    std::ofstream(path.c_str()) << saved.str();
    Host()->LoadConfig();
    EXPECT_EQ(Sys()->GetUserVar("site"), "lab");
    EXPECT_EQ(KernelOpts().GetOption("maxVMs"), "2000");
}

TEST_F(SystemLib, AnotherProcessSeesTheChange) {
    Sys()->SetWelcomeMessage("from the parent");
    EXPECT_EQ(InChild([] {
                  // The child opens its own connection to the store instead of reusing the one it
                  // inherited from the parent.
                  QorCtl::Store::Reconnect();
                  // A new object, not the parent's, so the message it reads must come from the
                  // store.
                  SystemInfoImpl s;
                  // Throwing makes InChild report exit status 1.
                  if (s.GetWelcomeMessage() != "from the parent") throw 1;
                  s.SetUserVar("child", "was here");
              }),
              0);
    // The parent reads the child's write through its own connection.
    EXPECT_EQ(Sys()->GetUserVar("child"), "was here");
}

}  // namespace
