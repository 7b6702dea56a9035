// What the network area's object files share (net_objects.cpp,
// net_root.cpp).
#ifndef LIBQORCTL_NETWORK_NET_OBJECTS_H
#define LIBQORCTL_NETWORK_NET_OBJECTS_H

#include <vector>

#include "network/port.h"

namespace QorCtl {
namespace Network {

// Re-reads this process's switch and port group snapshots, marking those of
// removed objects gone.
void RefreshAllSnapshots();
// The ports in use on every standard switch.
std::vector<HostCtl::Network::Port *> AllPorts();

}  // namespace Network
}  // namespace QorCtl

#endif
