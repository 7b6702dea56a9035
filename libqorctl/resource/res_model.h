// The resource area of the simulated host, kept in the host's object store
// (host/store.h). One kind:
//
//   resources.group   resource groups and running virtual machines (id: the
//               group's identifier in decimal, which never changes; the
//               owner is the parent group, "" for the root)
//
// Amounts are kept in the host's units: CPU in MHz, memory in MB; a limit or
// minimum limit without bound is kUnlimited. A virtual machine is a group
// with the RES_GROUP_VM flag and a world id.
//
// The tree's rules (names, paths, admission control) are the kind's check,
// so a loaded configuration file is held to them as a script is; what only
// a script can do (rename, move, delete) is checked by the operation.
#ifndef LIBQORCTL_RESOURCE_RES_MODEL_H
#define LIBQORCTL_RESOURCE_RES_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "../host/store.h"
#include "types.h"

namespace QorCtl {
namespace ResModel {

extern char const kGroup[];  // "resources.group"

constexpr uint64_t kRootId = 1;
constexpr int64_t kUnlimited = 4294967295LL;
// The host's processors and memory as the resource area shares them out.
constexpr uint32 kHostCpus = 8;
constexpr uint32 kCpuMhz = 2400;
constexpr uint32 kHostCpuMhz = kHostCpus * kCpuMhz;
constexpr uint32 kHostMemoryMb = 65536;
constexpr uint32 kPageKb = 4;

// Event codes of ResourceInfo::GetEvents.
enum Event : uint32 { kCreated = 1, kChanged = 2, kMoved = 3, kRenamed = 4, kDeleted = 5, kStopped = 6 };

// One group as read from the store.
struct Group {
    uint64_t id = 0;
    uint64_t parent = 0;  // 0: the root
    std::string name;
    uint32 flags = 0;
    int64_t cpuMin = 0, cpuMax = kUnlimited, cpuShares = 0, cpuMinLimit = kUnlimited;
    int64_t memMin = 0, memMax = kUnlimited, memShares = 0, memMinLimit = kUnlimited;
    int64_t latency = 0;
    int64_t created = 0;  // seconds since the epoch
    // Virtual machines only.
    uint64_t world = 0;
    uint32 vcpus = 0;
    uint32 memSize = 0;  // MB
    std::string displayName, uuid, vcUuid, configFile, affinity, disks, health;
    int64_t htSharing = 0;

    bool IsVm() const;
    static Group From(Store::Object const &o);
    Store::Object ToObject() const;
};

std::string IdText(uint64_t id);
// Reads within a transaction; Get throws "Resource group <id> no longer
// exists".
bool FindGroup(Store::Txn &txn, uint64_t id, Group &out);
Group GetGroup(Store::Txn &txn, uint64_t id);
std::vector<Group> AllGroups(Store::Txn &txn);
std::vector<Group> ChildrenOf(Store::Txn &txn, uint64_t id);
std::string PathOf(Store::Txn &txn, Group const &g);
// The group at a normalized path, 0 when none.
uint64_t FindPath(Store::Txn &txn, std::string const &normalized);
// A free identifier (never one in use, nor one handed out before).
uint64_t NewId(Store::Txn &txn);
void AddEvent(Store::Txn &txn, Event code);
std::vector<uint32> Events(Store::Txn &txn);

// The reservation g holds from its parent: its own, or what its members
// hold when that is more (an expandable reservation), in MHz or MB.
int64_t Effective(Store::Txn &txn, Group const &g, bool cpu);
// "" when name may name a group, else why not.
std::string CheckName(std::string const &name);
// Seconds since the epoch of the host's boot.
double BootTime(Store::Txn &txn);
double Now();

// Refusals: HostCtlException with a message to act on.
[[noreturn]] void Refuse(std::string const &message, std::string const &id);

}  // namespace ResModel
}  // namespace QorCtl

#endif
