// IP routing, DNS and connections of the host's network stack instances.
//
// Declared here so far: the routing and DNS objects of a stack instance
// (the network root reaches them by the instance's key), the connection
// record, the stack instances themselves and the networks that stand for
// the default route. The network bindings complete RoutingInfoImpl in
// place with its bases, constructors and routing methods, and the routing,
// DNS and connection interfaces with their methods and fields.
#ifndef HOSTCTL_NETWORK_ROUTING_H
#define HOSTCTL_NETWORK_ROUTING_H

#include <string>

#include "annotate.h"
#include "lib/object.h"
#include "network/address.h"
#include "types.h"

namespace HostCtl {
namespace Network {

// The routing table of one network stack instance.
class RoutingInfo : public virtual HostCtl::Lib::HostCtlObject {};

// The DNS settings of one network stack instance.
class DnsConfig : public virtual HostCtl::Lib::HostCtlObject {};

// One connection of a network stack instance.
class TcpIpConnection {};

// A network stack instance of the host, by its key ("defaultTcpipStack").
// Scripts only hold one and pass it back.
class QC_HIDDEN NetstackInstance {
public:
    explicit NetstackInstance(std::string key) : key(key) {}
    virtual ~NetstackInstance();
    std::string const key;
};

// The host's IPsec settings. Scripts only hold them and pass them back.
class QC_HIDDEN IpSecConfig {
public:
    virtual ~IpSecConfig();
};

}  // namespace Network
}  // namespace HostCtl

namespace QorCtl {
namespace Network {

class RoutingInfoImpl {
public:
    // The networks of the default route, 0.0.0.0/0 and ::/0 unless a
    // script copies other networks into them.
    static HostCtl::Network::Ipv4Network DEFAULT_IPV4_ROUTE;
    static HostCtl::Network::Ipv6Network DEFAULT_IPV6_ROUTE;
};

}  // namespace Network
}  // namespace QorCtl

#endif
