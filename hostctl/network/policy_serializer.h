// Moving network policies between the configuration tree and the value
// objects. A configuration branch holds one policy: Save replaces the
// branch's contents, Load reads them back.
#ifndef HOSTCTL_NETWORK_POLICY_SERIALIZER_H
#define HOSTCTL_NETWORK_POLICY_SERIALIZER_H

#include <boost/shared_ptr.hpp>

#include "annotate.h"
#include "network/address.h"
#include "network/policy.h"
#include "types.h"

namespace QorCtl {
namespace Config {
class ConfigBranch;
}
}  // namespace QorCtl

// A branch of the configuration tree (scripts only hold it).
typedef boost::shared_ptr<QorCtl::Config::ConfigBranch> ConfigBranchPtr;

namespace HostCtl {
namespace Network {
// The routing part of a network stack's configuration (scripts only hold it).
class IpRouting;
}  // namespace Network
}  // namespace HostCtl

namespace QorCtl {
namespace Network {

// Load returns false, leaving the policy untouched, when the branch holds
// nothing; otherwise the policy is replaced by what the branch holds.
// Both throw HostCtlException for a null branch, a value that does not
// parse or is refused by the policy (the policy is then untouched), and
// Save for a teaming policy outside the known values.
// Every function of the serializer declares HostCtlException.
class QC_ALL_THROW(HC_EXCEPTION) NetworkPolicySerializer {
public:
    // Names of the teaming policies, indexed by TeamPolicyType.
    static char const *TeamPolicyStr[];

    NetworkPolicySerializer();
    static bool LoadConfiguration(ConfigBranchPtr branch, HostCtl::Network::IpConfig &policy);
    static bool LoadConfiguration(ConfigBranchPtr branch, HostCtl::Network::IpRouting &policy);
    static bool LoadConfiguration(ConfigBranchPtr branch, HostCtl::Network::LinkCriteriaSelectionPolicy &policy);
    static bool LoadConfiguration(ConfigBranchPtr branch, HostCtl::Network::NicCapabilities &policy);
    static bool LoadConfiguration(ConfigBranchPtr branch, HostCtl::Network::NicTeamingPolicy &policy);
    static bool LoadConfiguration(ConfigBranchPtr branch, HostCtl::Network::PortSecurityPolicy &policy);
    static bool LoadConfiguration(ConfigBranchPtr branch, HostCtl::Network::ShapingPolicy &policy);
    static void SaveConfiguration(ConfigBranchPtr branch, HostCtl::Network::IpConfig &policy);
    static void SaveConfiguration(ConfigBranchPtr branch, HostCtl::Network::IpRouting &policy);
    static void SaveConfiguration(ConfigBranchPtr branch, HostCtl::Network::LinkCriteriaSelectionPolicy &policy);
    static void SaveConfiguration(ConfigBranchPtr branch, HostCtl::Network::NicCapabilities &policy);
    static void SaveConfiguration(ConfigBranchPtr branch, HostCtl::Network::NicTeamingPolicy &policy);
    static void SaveConfiguration(ConfigBranchPtr branch, HostCtl::Network::PortSecurityPolicy &policy);
    static void SaveConfiguration(ConfigBranchPtr branch, HostCtl::Network::ShapingPolicy &policy);
};

}  // namespace Network
}  // namespace QorCtl

#endif
