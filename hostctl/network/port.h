// Switch ports as the host sees them at run time: one port per uplink and
// per attached host interface, numbered within the switch. The rest of their
// interface is declared with the ports' own bindings.
#ifndef HOSTCTL_NETWORK_PORT_H
#define HOSTCTL_NETWORK_PORT_H

#include "annotate.h"
#include "lib/object.h"
#include "types.h"

namespace HostCtl {
namespace Network {

// One port of a virtual switch. Port objects belong to the library; one
// whose client left the switch throws HostCtlException.
class Port : public virtual HostCtl::Lib::HostCtlObject {};

// Traffic counters of one VLAN on an uplink.
class VlanStats {};

}  // namespace Network
}  // namespace HostCtl

namespace QorCtl {
namespace Network {

// The library's port objects.
class QC_NO_RELATION("HostCtl::Network::Port") PortImpl : public virtual HostCtl::Network::Port,
                                                          public virtual HostCtl::Lib::HostCtlObject {
public:
    virtual ~PortImpl();
};

}  // namespace Network
}  // namespace QorCtl

#endif
