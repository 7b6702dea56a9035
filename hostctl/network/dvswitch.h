// Distributed switches as this host sees them. The rest of their interface
// is declared with the distributed switches' own bindings.
#ifndef HOSTCTL_NETWORK_DVSWITCH_H
#define HOSTCTL_NETWORK_DVSWITCH_H

#include "annotate.h"
#include "network/vswitch.h"
#include "types.h"

namespace HostCtl {
namespace Network {

// A distributed switch as this host sees it.
class DVSwitch : public virtual HostCtl::Network::Portset {};

}  // namespace Network
}  // namespace HostCtl

#endif
