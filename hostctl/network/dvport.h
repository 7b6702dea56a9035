// Distributed ports and their records. The rest of their interface is
// declared with the distributed ports' own bindings.
#ifndef HOSTCTL_NETWORK_DVPORT_H
#define HOSTCTL_NETWORK_DVPORT_H

#include "annotate.h"
#include "network/connection.h"
#include "types.h"

namespace HostCtl {
namespace Network {

// A VLAN id range of a distributed port's trunk.
class DVPortVlanRange;

// A port of a distributed switch, as a place a host interface connects to.
class DVPort : public virtual HostCtl::Network::ConnectionPoint {};

}  // namespace Network
}  // namespace HostCtl

#endif
