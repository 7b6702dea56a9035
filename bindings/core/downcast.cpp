// The module's own downcast functions (see downcast.h).
#include "downcast.h"

// Default visibility keeps these functions in the shared object's dynamic symbol table under their
// mangled C++ names, whatever the build's default visibility.
#define QORCTL_EXPORT __attribute__((visibility("default")))

QORCTL_EXPORT QorCtl::Adv::AdvancedIntegerOptionImpl *CastAdvInt(HostCtl::Adv::AdvancedOption *option) {
    return dynamic_cast<QorCtl::Adv::AdvancedIntegerOptionImpl *>(option);
}

QORCTL_EXPORT QorCtl::Adv::AdvancedStringOptionImpl *CastAdvString(HostCtl::Adv::AdvancedOption *option) {
    return dynamic_cast<QorCtl::Adv::AdvancedStringOptionImpl *>(option);
}
