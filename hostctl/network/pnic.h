// Physical NICs, including the FCoE-capable ones, and the records of their
// SR-IOV virtual functions. The network root lists and finds them; the rest
// of their interface is declared with the NICs' own bindings.
#ifndef HOSTCTL_NETWORK_PNIC_H
#define HOSTCTL_NETWORK_PNIC_H

#include "annotate.h"
#include "lib/object.h"
#include "network/address.h"
#include "types.h"

namespace HostCtl {
namespace Network {

// A physical NIC of the host. Every NIC object belongs to the library; one
// whose NIC left the host throws HostCtlException.
class Pnic : public virtual HostCtl::Lib::HostCtlObject {
public:
    // The NIC's own (burnt-in) address.
    virtual HostCtl::Network::MacAddress GetMacAddress() = 0;
};

// A physical NIC that can carry Fibre Channel over Ethernet.
class FcoePnic {
public:
    virtual ~FcoePnic();
};

// One virtual function of an SR-IOV physical NIC.
class SriovNicVFInfo {};

// Counters of one virtual function of an SR-IOV physical NIC.
class SriovNicVFStats {};

}  // namespace Network
}  // namespace HostCtl

#endif
