// Host virtual NICs and console NICs, and their registries. The network root
// reaches the registries and the management interface; the rest of their
// interface is declared with their own bindings.
#ifndef HOSTCTL_NETWORK_QORNIC_H
#define HOSTCTL_NETWORK_QORNIC_H

#include "annotate.h"
#include "network/info.h"
#include "types.h"

namespace HostCtl {
namespace Network {

// A virtual NIC of the host's own network stack.
class QorNic : public virtual HostCtl::Network::NetworkInterface {};

// The registry of the host's virtual NICs.
class TorvaneNicInfo {
public:
    virtual ~TorvaneNicInfo();
};

// The registry of the service console's NICs.
class ConsoleNicInfo {
public:
    virtual ~ConsoleNicInfo();
};

}  // namespace Network
}  // namespace HostCtl

#endif
