// Switch discovery protocols: the names of the CDP status values and the
// well-known keys of the optional TLVs that LLDP neighbour information
// carries.
#ifndef HOSTCTL_NETWORK_DISCOVERY_H
#define HOSTCTL_NETWORK_DISCOVERY_H

#include <string>

#include "annotate.h"
#include "types.h"

namespace HostCtl {
namespace Network {

// What a switch does with the discovery protocol: nothing, listen to its
// neighbours, advertise itself, or both. The underlying type is fixed so that
// any number a script passes is a value of the type (the switch refuses the
// ones it does not know).
enum CdpStatus : int {
    PNIC_CDP_STATUS_DOWN = 0,
    PNIC_CDP_STATUS_LISTEN = 1,
    PNIC_CDP_STATUS_ADVERTISE = 2,
    PNIC_CDP_STATUS_BOTH = 3
};

// Names of the CDP status values, in their order: "down", "listen",
// "advertise", "both".
extern std::string CDP_STATUS[];

}  // namespace Network
}  // namespace HostCtl

// Keys of an LLDP neighbour's optional TLV map.
#define LLDP_KEY_SYS_CAP "Enabled Capabilities"
#define LLDP_KEY_TIMEOUT "TimeOut"
#define LLDP_KEY_SAMPLES "Samples"

#endif
