// The pluggable storage architecture: the plugins that claim paths, and the
// claim rules that say which plugin claims which paths. Rules are kept in
// classes ("MP" for multipathing, "Filter", "VAAI", "VAAI_Filter"); within
// a class they run in ascending rule number. The storage bindings complete
// the plugin classes here.
#ifndef HOSTCTL_STORAGE_PSA_H
#define HOSTCTL_STORAGE_PSA_H

#include <string>

#include "annotate.h"
#include "lib/object.h"
#include "types.h"

namespace HostCtl {
namespace Storage {

// A plugin of the storage stack (its name is GetName).
class PsaPlugin : public virtual HostCtl::Lib::HostCtlObject {};
// A plugin that claims paths and makes devices of them.
class PsaMultipathPlugin : public virtual PsaPlugin {};
// A plugin that filters the I/O of the devices it is attached to.
class PsaFilterPlugin : public virtual PsaPlugin {};
// A plugin for hardware-accelerated operations.
class PsaZepaPlugin : public virtual PsaPlugin {};
// A plugin's configuration of one device, and of one path.
class PsaDeviceConfig : public virtual HostCtl::Lib::HostCtlObject {};
class PsaScsiPathConfig : public virtual HostCtl::Lib::HostCtlObject {};

// A claim-rule class, as a value.
struct PSAClaimRuleClass {
    int32 value;
};

// One claim rule: its number and class, the plugin it gives paths to, and
// what it matches (every field that is not MATCH_ALL_STR, or 0xFFFFFFFF
// for the numbers, must match): transport, vendor and model, adapter,
// channel, target and LUN, or a device's identifier.
class PsaClaimRule {
public:
    // Matches anything.
    static std::string const MATCH_ALL_STR;
    static constexpr uint32 MATCH_ALL_NUM = 0xFFFFFFFFu;

    PsaClaimRule() = default;
    uint32 number = 0;
    HostCtl::Storage::PSAClaimRuleClass ruleClass{0};
    std::string plugin;
    std::string transport = MATCH_ALL_STR;
    std::string vendor = MATCH_ALL_STR;
    std::string model = MATCH_ALL_STR;
    std::string adapter = MATCH_ALL_STR;
    uint32 channel = MATCH_ALL_NUM;
    uint32 target = MATCH_ALL_NUM;
    uint32 lun = MATCH_ALL_NUM;
    std::string device = MATCH_ALL_STR;
    // Loaded into the running host (a rule only in the configuration is
    // not).
    bool loaded = true;
};

}  // namespace Storage
}  // namespace HostCtl

#endif
