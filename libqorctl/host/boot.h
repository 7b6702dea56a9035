// What booting the host needs from the configuration file.
#ifndef LIBQORCTL_HOST_BOOT_H
#define LIBQORCTL_HOST_BOOT_H

#include <string>

#include "store.h"

namespace QorCtl {
namespace Boot {

// Applies the saved configuration file (the one SaveConfig writes) inside
// the boot transaction txn, over the freshly seeded host. Returns its path,
// or "" when there is no such file; a file that cannot be read or fails a
// check throws HostCtlException and the host does not boot.
std::string ApplySavedConfiguration(Store::Txn &txn);

}  // namespace Boot
}  // namespace QorCtl

#endif
