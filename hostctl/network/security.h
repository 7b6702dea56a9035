// Security settings of a switch: BPDU filtering, DHCP server blocking, IP
// source guard, IP discovery and dynamic ARP inspection.
#ifndef HOSTCTL_NETWORK_SECURITY_H
#define HOSTCTL_NETWORK_SECURITY_H

#include "annotate.h"
#include "types.h"

namespace HostCtl {
namespace Network {

// How a switch learns the IP addresses behind its ports. Its settings are
// declared with the filtering records' bindings.
class IpDiscoveryConfig {};

// Dynamic ARP inspection of a switch. Its settings are declared with the
// filtering records' bindings.
class DAIConfig {};

// A switch's security settings; a new record has everything off.
class SwitchSecurityConfig {
public:
    bool bpduFilterEnabled = false;
    bool dhcpServerBlockEnabled = false;
    bool ipSrcGuardEnabled = false;
    HostCtl::Network::IpDiscoveryConfig ipDiscoveryConf;
    HostCtl::Network::DAIConfig dynamicArpInspectionConf;
};

}  // namespace Network
}  // namespace HostCtl

#endif
