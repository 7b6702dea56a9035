// The module's own downcast functions, defined in downcast.cpp and part of
// _qorctl itself: exported from it under their C++ names, so other native
// code that loads the module can call them, and bound as Python functions.
#ifndef QORCTL_BINDINGS_CORE_DOWNCAST_H
#define QORCTL_BINDINGS_CORE_DOWNCAST_H

#include "adv/option_impl.h"
#include "annotate.h"

// Run-time checked downcasts from an option to its implementation: null for
// a null argument or an option of the other kind.
QC_BORROWED QorCtl::Adv::AdvancedIntegerOptionImpl *CastAdvInt(HostCtl::Adv::AdvancedOption *option);
QC_BORROWED QorCtl::Adv::AdvancedStringOptionImpl *CastAdvString(HostCtl::Adv::AdvancedOption *option);

#endif
