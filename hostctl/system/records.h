// Value records and enumerations of the system area, and the objects it
// hands out that scripts only hold.
#ifndef HOSTCTL_SYSTEM_RECORDS_H
#define HOSTCTL_SYSTEM_RECORDS_H

#include <string>
#include <vector>

#include "annotate.h"
#include "types.h"

namespace HostCtl {
namespace System {

enum DriverVMCapability : int { DRIVERVM_DISABLED = 0, DRIVERVM_INCAPABLE = 1, DRIVERVM_ENABLED = 2 };
enum DriverVMClaimPolicy : int { DRIVERVM_CLAIM_MANUAL = 0, DRIVERVM_CLAIM_AUTO = 1 };
enum MaintenanceMode : int {
    MAINTENANCE_MODE_UNKNOWN = 0,
    MAINTENANCE_MODE_ENABLED = 1,
    MAINTENANCE_MODE_DISABLED = 2,
    MAINTENANCE_MODE_INVALID_STATE = 3
};
enum TPMState : int { TPM_NOT_PRESENT = 0, TPM_PRESENT = 1 };
enum DRTMState : int { DRTM_ENABLED = 0, DRTM_DISABLED = 1 };

// A date and time of the host's clock (UTC): day 1-31, month 1-12, year,
// hour 0-23, min and sec 0-59.
class DateTime {
public:
    DateTime() : day(0), month(0), year(0), hour(0), min(0), sec(0) {}

    uint32 day;
    uint32 month;
    uint32 year;
    uint32 hour;
    uint32 min;
    uint32 sec;
};

// Options of the next boot.
class BootOptions {
public:
    BootOptions() : auditMode(false), fsCheck(false), rollback(false) {}

    bool auditMode;
    bool fsCheck;
    bool rollback;
};

// One named log component: its level now and by default (0 quiet to 6
// most verbose).
class LogLevel {
public:
    LogLevel() : currentLevel(0), defaultLevel(0) {}

    std::string name;
    int currentLevel;
    int defaultLevel;
};

// The system or kernel UUID: 16 raw bytes and the text.
class SoftwareUuid {
public:
    static const int UUID_SIZE = 16;

    SoftwareUuid();

    uint8 uuid[HostCtl::System::SoftwareUuid::UUID_SIZE];
    std::string uuidStr;
};

class VMLimitsInfo {
public:
    VMLimitsInfo() : maxVMs(0), maxVCPUs(0) {}

    uint32 maxVMs;
    uint32 maxVCPUs;
};

// The content-based read cache's configuration (sizes in megabytes).
class QC_HIDDEN CacheConfiguration {
public:
    virtual ~CacheConfiguration() {}
    virtual uint32 GetCacheSizeMB() = 0;
    // Refused outside 100 to 2048 megabytes.
    virtual void SetCacheSizeMB(uint32 megabytes) = 0;
};

// The host's swap configuration: whether the host swaps, to which
// datastore ("" for none) and at most how much (megabytes).
class QC_HIDDEN SwapInfo {
public:
    virtual ~SwapInfo() {}
    virtual bool IsEnabled() = 0;
    virtual std::string GetDatastore() = 0;
    virtual uint32 GetSizeMB() = 0;
    // Enabling needs a datastore; size 256 to 65536 megabytes.
    virtual void Configure(bool enabled, std::string const &datastore, uint32 sizeMB) = 0;
};

// The scheduler's view: processors it schedules on.
class QC_HIDDEN Sched {
public:
    virtual ~Sched() {}
    virtual uint32 GetNumPcpus() = 0;
};

class QC_HIDDEN SnmpAgentConfig {
public:
    virtual ~SnmpAgentConfig() {}
    virtual bool IsEnabled() = 0;
    virtual uint32 GetPort() = 0;
};

// A firewall ruleset of the host (a service's ports).
class QC_HIDDEN FirewallRuleset {
public:
    virtual ~FirewallRuleset() {}
    virtual std::string GetId() = 0;
    virtual bool IsEnabled() = 0;
    virtual void SetEnabled(bool enabled) = 0;
};

// A rule added at run time: id, port, protocol ("tcp" or "udp") and
// direction ("inbound" or "outbound").
struct QC_HIDDEN FirewallRule {
    std::string id;
    uint32 port = 0;
    std::string protocol;
    std::string direction;
};

struct QC_HIDDEN DynamicRulesetOpStatus {
    bool success = false;
    std::string message;
};

}  // namespace System
}  // namespace HostCtl

#endif
