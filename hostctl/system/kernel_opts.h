// Kernel boot options: the options the kernel knows, with their types,
// defaults and own rules, the values configured for the next boot and those
// the running kernel booted with.
#ifndef HOSTCTL_SYSTEM_KERNEL_OPTS_H
#define HOSTCTL_SYSTEM_KERNEL_OPTS_H

#include <string>
#include <vector>

#include "annotate.h"
#include "types.h"

namespace HostCtl {
namespace System {

// One kernel option as SystemInfo::GetKernelOptions lists it; scripts only
// hold these objects.
class QC_HIDDEN KernelOption {
public:
    // The option's value type.
    struct OptionType {
        enum Kind : int { STRING = 0, BOOL = 1, INT32 = 2, UINT8 = 3, UINT32 = 4 };
        int kind = STRING;
    };

    std::string name;
    OptionType type;
    std::string value;         // configured for the next boot
    std::string runtimeValue;  // what the kernel booted with
    std::string defaultValue;
    std::string description;
    bool save = true;  // kept in the configuration
    bool show = true;  // listed for users
};

}  // namespace System
}  // namespace HostCtl

namespace QorCtl {
namespace System {

// Reads and changes the kernel's boot options. Values are text in the
// option's type: "TRUE"/"FALSE" for booleans, decimal numbers. A value
// that breaks an option's rule (its type's range, its own limits) is
// refused with the reason; a name the kernel does not know is refused.
// Changes take effect when the host boots; GetRuntimeValue* give what the
// running kernel booted with.
class QC_ALL_THROW(HC_EXCEPTION) KernelOpts {
public:
    HC_THROWS KernelOpts();
    HC_THROWS KernelOpts(KernelOpts const &other);

    HostCtl::System::KernelOption::OptionType GetOptionType(std::string name);
    std::string GetOptionDescription(std::string name);
    bool GetOptionSave(std::string name);
    bool GetOptionShow(std::string name);
    std::vector<std::string> GetOptionNames();
    void SetOption(std::string name, std::string value);
    void SetOption(std::string name, bool value);
    void SetOption(std::string name, int32 value);
    void SetOption(std::string name, uint8 value);
    void SetOption(std::string name, uint32 value);
    // The value configured for the next boot, as text and typed; a typed
    // getter refuses an option of another type.
    std::string GetOption(std::string name);
    bool GetOptionBool(std::string name);
    int32 GetOptionInt32(std::string name);
    uint8 GetOptionUint8(std::string name);
    uint32 GetOptionUint32(std::string name);
    std::string GetOptionDefault(std::string name);
    std::string GetOptionDefaultString(std::string name);
    bool GetOptionDefaultBool(std::string name);
    int32 GetOptionDefaultInt32(std::string name);
    uint8 GetOptionDefaultUint8(std::string name);
    uint32 GetOptionDefaultUint32(std::string name);
    std::string GetRuntimeValue(std::string name);
    std::string GetRuntimeValueString(std::string name);
    bool GetRuntimeValueBool(std::string name);
    int32 GetRuntimeValueInt32(std::string name);
    uint8 GetRuntimeValueUint8(std::string name);
    uint32 GetRuntimeValueUint32(std::string name);
    // The boot command line: every option that differs from its default,
    // "name=value" separated by blanks.
    std::string GetCmdline();
    // "string", "bool", "int32", "uint8", "uint32".
    QC_NOTHROW static std::string GetOptionTypeString(HostCtl::System::KernelOption::OptionType type);
};

}  // namespace System
}  // namespace QorCtl

#endif
