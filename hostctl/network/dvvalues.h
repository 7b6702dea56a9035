// Values that distributed switching and opaque networks hand around: the
// parameters of a distributed port or opaque network a host interface
// connects to, and the version of a distributed switch. The records of
// distributed ports are completed with the distributed ports' bindings.
#ifndef HOSTCTL_NETWORK_DVVALUES_H
#define HOSTCTL_NETWORK_DVVALUES_H

#include <string>

#include "annotate.h"
#include "types.h"

namespace HostCtl {
namespace Network {

// Where a connection to a distributed port leads: empty for a connection
// point that is not a distributed port.
class DVPortParam {};

// Where a connection to an opaque network leads: empty for a connection
// point that is not an opaque network. Scripts only hold and pass it.
class QC_HIDDEN OpaqueNetworkParam {
public:
    std::string networkId;
    std::string networkType;
};

// The version of a distributed switch ("" where unknown). Scripts only hold
// and pass it.
class QC_HIDDEN VDSVersion {
public:
    std::string version;
};

// A switch of an external network manager.
class QC_HIDDEN OpaqueSwitch {
public:
    virtual ~OpaqueSwitch();
};

}  // namespace Network
}  // namespace HostCtl

#endif
