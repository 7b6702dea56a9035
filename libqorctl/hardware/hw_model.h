// The hardware area of the simulated host, kept in the host's object store
// (host/store.h). Kinds, referenced kinds first:
//
//   hw.boot      boot devices (id "0", "1", ...): description, type, enabled
//   hw.platform  one object "platform": identity, processor model, memory,
//                and the settings (hyperthreading, boot order, service
//                console memory, power policy)
//   hw.numa      NUMA nodes (id "0", ...): memory range
//   hw.cpu       logical processors (id "0", ...): package, core, thread,
//                APIC id, node (a reference to hw.numa)
//
// All four are fixed: the inventory comes from the seed, scripts change only
// the platform's settings. The seed is the built-in host, or this Linux
// machine when the host boots with QORCTL_HOST=machine; which one is kept in
// the live state, so that loading a configuration keeps the inventory the
// host booted with.
#ifndef LIBQORCTL_HARDWARE_HW_MODEL_H
#define LIBQORCTL_HARDWARE_HW_MODEL_H

#include <map>
#include <string>
#include <vector>

#include "../host/store.h"
#include "types.h"

namespace QorCtl {
namespace HwModel {

extern char const kBoot[], kPlatform[], kNuma[], kCpu[];
extern char const kPlatformId[];  // "platform"

struct CpuState {
    uint32 id = 0, package = 0, core = 0, thread = 0, apic = 0, node = 0;
};

struct NodeState {
    uint32 id = 0;
    uint64 begin = 0, length = 0;
};

struct BootState {
    uint32 index = 0;  // the device's id
    std::string description;
    int type = 0;
    bool enabled = false;
};

// The whole hardware area as one process last read it.
struct HwState {
    std::string source;  // "default" or "machine"
    std::string vendor, product, serial, uuid;
    std::string cpuVendor, modelName, flags;  // flags: blank-separated
    int family = 0, model = 0, stepping = 0;
    uint64 speedHz = 0, busHz = 0;
    uint64 l2Size = 0, l3Size = 0;
    uint64 physMem = 0;
    int hvSupport = 0;
    bool htAvailable = false, htEnabled = false, htActive = false;
    bool ipmi = false, smc = false;
    std::string powerPolicy, powerSupport;
    uint32 cosReserved = 0, cosActive = 0;  // megabytes
    std::string bootedAt;                   // UTC "YYYY-MM-DD HH:MM:SS"
    std::vector<CpuState> cpus;             // every logical processor, by id
    std::vector<NodeState> nodes;
    std::vector<BootState> boot;  // in boot order
    std::vector<uint32> bootOrder;

    bool HasFlag(std::string const &flag) const;
    // The processors the host runs now: with hyperthreading inactive, one
    // thread per core.
    std::vector<CpuState> ActiveCpus() const;
    CpuState const *FindCpu(uint32 id) const;  // active processors only
    NodeState const *FindNode(uint32 id) const;
    uint32 NumPackages() const;
    uint32 NumCores() const;
    uint64 KernelMemory() const;  // bytes
};

// This process's snapshot, read on first use; Refresh re-reads it.
HwState Snapshot();
HwState Refresh();

// Changes a setting of the platform in one write transaction; change edits
// the record (or throws to refuse); the snapshot follows.
void ChangePlatform(std::function<void(Store::Txn &, Store::Record &)> const &change);

// The order of boot devices in its stored form ("0,1,2") and back.
std::string EncodeOrder(std::vector<uint32> const &order);
bool DecodeOrder(std::string const &text, std::vector<uint32> &out);

[[noreturn]] void Refuse(std::string const &message);

// Reads the inventory of this Linux machine as a seed would (for tests and
// the seed): objects in insertion order.
std::vector<Store::Object> MachineInventory(std::string const &root = "");

}  // namespace HwModel
}  // namespace QorCtl

#endif
