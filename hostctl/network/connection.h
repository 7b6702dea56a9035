// Connections of clients to switch ports, and the places an interface can be
// attached to.
#ifndef HOSTCTL_NETWORK_CONNECTION_H
#define HOSTCTL_NETWORK_CONNECTION_H

#include <string>
#include <vector>

#include "annotate.h"
#include "lib/object.h"
#include "network/dvvalues.h"
#include "network/port.h"
#include "types.h"

namespace HostCtl {
namespace Network {

class Portset;

// The connection id of a port that has no client connected (all 32 bits
// set).
extern const uint32 INVALID_CONNECTION_ID;

// Where a host interface is attached: a standard port group, a distributed
// port or an opaque network.
class ConnectionPoint : public virtual HostCtl::Lib::HostCtlObject {
public:
    // Values of GetType().
    enum { CONN_TYPE_NONE = 0, CONN_TYPE_PG = 1, CONN_TYPE_DVP = 2, CONN_TYPE_OPAQUE_NET = 3 };

    // The switch the connection point belongs to.
    virtual std::string GetPortsetName() = 0;
    virtual HostCtl::Network::Portset *GetPortset() = 0;
    // The switch ports of the host interfaces attached here.
    virtual std::vector<HostCtl::Network::Port *> GetPorts() = 0;
    // Renames the connection point; the new name follows the host's rules
    // for network object names and is not in use.
    virtual void SetName(std::string const &name) = 0;
    // True when a host interface is attached; the second form also lists
    // the interfaces' names in users (replacing what it held).
    virtual bool IsInUse() = 0;
    virtual bool IsInUse(std::vector<std::string> &users) = 0;
    // Still present on the host.
    virtual bool IsValid() = 0;
    QC_NOTHROW virtual int GetType() = 0;
    QC_NOTHROW virtual std::string GetPortGroupName() = 0;
    // Where a connection here leads on a distributed switch or an opaque
    // network (empty for a standard port group).
    QC_NOTHROW virtual HostCtl::Network::DVPortParam GetDVPortParam() = 0;
    QC_NOTHROW virtual HostCtl::Network::OpaqueNetworkParam GetOpaqueNetworkParam() = 0;
};

}  // namespace Network
}  // namespace HostCtl

#endif
