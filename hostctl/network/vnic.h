// Console virtual NICs. The rest of their interface is declared with their
// own bindings.
#ifndef HOSTCTL_NETWORK_VNIC_H
#define HOSTCTL_NETWORK_VNIC_H

#include "annotate.h"
#include "network/info.h"
#include "types.h"

namespace HostCtl {
namespace Network {

// A virtual NIC of the service console.
class Vnic : public virtual HostCtl::Network::NetworkInterface {};

}  // namespace Network
}  // namespace HostCtl

#endif
