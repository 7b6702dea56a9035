// Kernel modules. The system bindings define the classes here.
#ifndef HOSTCTL_SYSTEM_MODULE_H
#define HOSTCTL_SYSTEM_MODULE_H

#include <string>

#include "annotate.h"
#include "types.h"

namespace HostCtl {
namespace System {

// One kernel module, loaded or not.
class Module;
// A virtual machine's migration in progress.
class Migration;

// A namespace that loaded modules export symbols in; scripts only hold
// these records.
struct QC_HIDDEN ModuleNamespace {
    std::string name;
    std::string version;
};

}  // namespace System
}  // namespace HostCtl

#endif
