// The system area of the simulated host, kept in the host's object store
// (host/store.h) and saved in the configuration file's [system] section.
// Kinds:
//
//   system.settings   one object "system": boot facts (from the seed)
//                     and the host-wide settings (clock offset, welcome
//                     message, firewall and cache switches, swap, ...)
//   system.uservar    user variables (id: the name), made and removed by
//                     scripts
//   system.loglevel   log components (id: the name): level and default
//   system.kernelopt  kernel boot options (id: the name): type, default,
//                     limits, the value configured for the next boot
//   system.fwruleset  firewall rulesets (id: "sshServer"): enabled or not
//   system.fwrule     firewall rules added at run time (id: the rule's id)
//
// Settings that take effect at boot (kernel options, the read cache) keep
// the value the host booted with beside the live state until the next boot.
#ifndef LIBQORCTL_SYSTEM_SYS_MODEL_H
#define LIBQORCTL_SYSTEM_SYS_MODEL_H

#include <string>
#include <vector>

#include "../host/store.h"
#include "types.h"

namespace QorCtl {
namespace SysModel {

extern char const kSettings[], kUserVar[], kLogLevel[], kKernelOpt[], kRuleset[], kRule[];
extern char const kSettingsId[];  // "system"

// Kernel option types, as KernelOption::OptionType::Kind.
enum OptType : int { OPT_STRING = 0, OPT_BOOL = 1, OPT_INT32 = 2, OPT_UINT8 = 3, OPT_UINT32 = 4 };

struct KernelOptState {
    std::string name;
    int type = OPT_STRING;
    std::string value, runtime, defaultValue, description;
    int64_t min = 0, max = 0;
    std::string choices;  // string options: "a|b|c", or "" for any
    bool save = true, show = true;
};

// "" when value is acceptable for the option, else why not; canonical gets
// the value as stored ("TRUE", "12").
std::string CheckOptionValue(KernelOptState const &option, std::string const &value, std::string *canonical);
// "" when name is a valid user variable name, else why not.
std::string CheckUserVarName(std::string const &name);

KernelOptState OptionOf(Store::Txn &txn, Store::Object const &o);
// The option named, read in its own transaction; unknown names throw.
KernelOptState GetOption(std::string const &name);
std::vector<KernelOptState> AllOptions();
void SetOption(std::string const &name, std::string const &value);

// The settings record, read in its own transaction.
Store::Record Settings();
// Changes the settings record in one write transaction (change may refuse
// by throwing); returns the record as committed.
Store::Record ChangeSettings(std::function<void(Store::Txn &, Store::Record &)> const &change);

// A value that takes effect at boot: the one the host booted with.
std::string AtBoot(Store::Txn &txn, std::string const &key, std::string const &current);
// Keeps current as the value the host booted with, unless this boot kept
// one already; call before changing such a value.
void Latch(Store::Txn &txn, std::string const &key, std::string const &current);

[[noreturn]] void Refuse(std::string const &message);

}  // namespace SysModel
}  // namespace QorCtl

#endif
