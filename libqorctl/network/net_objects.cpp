// The library's switch, port group and registry objects over the network
// area of the host's object store (net_model.h).
//
// Each switch and port group this process reaches has one snapshot cell and
// one library object, made when first reached and kept for the life of the
// process. Getters of a switch's or port group's own settings read the cell;
// lists (port groups, uplinks, ports in use) are read from the live state at
// each call. Refresh re-reads the cell; a setter changes the live state in
// one transaction and then the cell. Once an object is found removed, its
// cell is marked gone and every method throws "... no longer exists".
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

#include "../host/model.h"
#include "net_model.h"
#include "net_objects.h"
#include "lib/exception.h"
#include "network/dvswitch.h"
#include "network/info.h"
#include "network/portgroup.h"
#include "network/vswitch.h"
#include "util/object_printer.h"

namespace HostCtl {
namespace Network {

// Class-level defaults and limits of the portset interface. The system-wide port maximum is not
// kept here: GetMaxNumPortsSystemWide below returns NetModel's kMaxPortsSystemWide, which is 4096.
const uint32 Portset::DEF_NUM_PORTS = 128;
const uint32 Portset::MIN_NUM_PORTS = 8;
const uint32 Portset::MAX_VSNAME_SZ = 32;
const uint32 Portset::DEF_BEACON_INTERVAL = 1;
const uint32 Portset::DEF_BEACON_THRESHOLD = 3;
const uint32 Portset::DEF_MTU = 1500;
// MIN_VLAN_ID and MAX_VLAN_ID bound an inclusive range of 0 through 4095. SetVlanId below stores
// whatever uint16 it receives and does not consult them.
const uint16 PortGroup::MIN_VLAN_ID = 0;
const uint16 PortGroup::MAX_VLAN_ID = 4095;

uint32 Portset::GetMaxNumPortsSystemWide() { return QorCtl::NetModel::kMaxPortsSystemWide; }

}  // namespace Network
}  // namespace HostCtl

namespace QorCtl {
namespace Network {

using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;
namespace NM = NetModel;

// A class constant of NetworkInfoImpl. IsNetworkObjectNameValid below judges names through
// NetModel::CheckName and never reads this string.
const std::string NetworkInfoImpl::NetworkNameBlacklistChar = "\\/:*?\"<>|,;'`$&#%";
// A default path for the cache. SaveDVSCache and LoadDVSCache always take their path as an
// argument and do not read this constant.
const std::string NetworkInfoImpl::DefaultDVSCacheFile = "/var/lib/qorctl/dvsdata.db";

// The per-process snapshot of one switch or port group. The mutex guards id and rec; gone is
// atomic, so it can be tested without taking the lock. No code in this file deletes a cell, so a
// pointer to one stays valid for the life of the process.
struct NetCell {
    // Set once by Track and never changed afterwards, so RefreshCell and Change read it directly
    // without the lock.
    std::string kind;
    // Mutable so that the const accessors Id and Rec can lock it.
    mutable std::mutex mutex;
    // Only PortGroupImpl::SetName writes id after creation, and it does so while holding both the
    // registry lock and this mutex.
    std::string id;  // a port group's changes with its name
    // The record as last read from the store or last written by a setter. Getters of an object's
    // own settings read this record rather than the store.
    Store::Record rec;
    // Set when a read finds the object missing. It is cleared again by Assign when a later read
    // finds an object of the same kind and id.
    std::atomic<bool> gone{false};

    // Returns a copy under the lock, because SetName can rewrite id while other threads use the
    // cell.
    std::string Id() const {
        std::lock_guard<std::mutex> lock(mutex);
        return id;
    }
    // Returns a copy of the record and throws through Store::Gone when the cell is marked gone.
    // Every getter built on it therefore fails on a removed object instead of answering from a
    // stale snapshot.
    Store::Record Rec() const {
        std::lock_guard<std::mutex> lock(mutex);
        if (gone.load()) Store::Gone(kind, id);
        return rec;
    }
    // Tests the flag without the lock, and locks only through Id when it needs the id for the
    // message.
    void CheckLive() const {
        if (gone.load()) Store::Gone(kind, Id());
    }
    // Clearing gone here lets a name that is removed and then added again reuse its old cell.
    // Example: removing switch vs0 and creating vs0 again makes Track find the old cell, and this
    // call makes it live again.
    void Assign(Store::Record const &r) {
        std::lock_guard<std::mutex> lock(mutex);
        rec = r;
        gone.store(false);
    }
};

namespace {

// Gives the library's objects their protected constructors.
struct SwitchObject : VirtualSwitchImpl {
    // Exists only so this file can call VirtualSwitchImpl's protected constructor. The object is
    // stored and returned as a VirtualSwitchImpl pointer.
    explicit SwitchObject(NetCell *cell) : VirtualSwitchImpl(cell) {}
};
struct PortGroupObject : PortGroupImpl {
    explicit PortGroupObject(NetCell *cell) : PortGroupImpl(cell) {}
};

// Never destroyed: scripts may hold these objects until the process ends.
struct Registry {
    // Guards all four maps, but not the contents of the cells. Code here that needs both locks
    // takes this one first and then a cell's mutex, as RemoveSwitch and SetName do.
    std::mutex mutex;
    // Cells keyed by store id, one map per kind. A port group's key moves when SetName renames it.
    std::map<std::string, NetCell *> switchCells, groupCells;
    // One library object per cell. The key is the cell pointer, so a renamed port group keeps the
    // same object.
    std::map<NetCell *, VirtualSwitchImpl *> switches;
    std::map<NetCell *, PortGroupImpl *> groups;
};

// Built with new on the first call and never deleted, so no static destructor tears the registry
// down at exit. A function-local static is initialized once, even when the first calls are
// concurrent.
Registry &TheRegistry() {
    static Registry *registry = new Registry;
    return *registry;
}

// The cell of an object, made or brought up to date with what was read.
NetCell *Track(Store::Object const &o) {
    // Finds or creates the cell under the registry lock. It releases that lock before Assign takes
    // the cell's own mutex, so the two locks are never nested here. Example: the first reach of
    // switch vs0 creates a cell with kind net.switch and id vs0; every later reach returns that
    // same pointer and overwrites its record.
    Registry &r = TheRegistry();
    NetCell *cell;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // Any kind other than kSwitch goes to groupCells. Track is called only with switch and
        // port group objects.
        auto &cells = o.kind == NM::kSwitch ? r.switchCells : r.groupCells;
        // operator[] inserts a null entry for an id not seen before; the test below then fills it.
        NetCell *&slot = cells[o.id];
        if (!slot) {
            slot = new NetCell;
            slot->kind = o.kind;
            slot->id = o.id;
        }
        cell = slot;
    }
    // Also clears gone, so a successful read revives the cell for every handle that shares it.
    cell->Assign(o.rec);
    return cell;
}

// Keeps at most one VirtualSwitchImpl per cell. Repeated lookups of one switch therefore return
// the same pointer, and every handle a script holds shares one snapshot.
VirtualSwitchImpl *SwitchFor(Store::Object const &o) {
    NetCell *cell = Track(o);
    Registry &r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    VirtualSwitchImpl *&slot = r.switches[cell];
    if (!slot) slot = new SwitchObject(cell);
    return slot;
}

// The port group counterpart of SwitchFor, keyed by cell in the groups map.
PortGroupImpl *GroupFor(Store::Object const &o) {
    NetCell *cell = Track(o);
    Registry &r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    PortGroupImpl *&slot = r.groups[cell];
    if (!slot) slot = new PortGroupObject(cell);
    return slot;
}

// The cell's object, if this process has one, marked gone.
void MarkGone(char const *kind, std::string const &id) {
    // Only sets the flag; the cell and its library object stay in place. Later calls on that
    // object then throw through CheckLive or Rec. An id this process never reached has no cell, so
    // nothing happens for it.
    Registry &r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Compared as std::string because kind is a plain pointer: comparing characters matches
    // however the caller spelled the kind, where == on pointers would compare addresses.
    auto &cells = std::string(kind) == NM::kSwitch ? r.switchCells : r.groupCells;
    auto it = cells.find(id);
    if (it != cells.end()) it->second->gone.store(true);
}

// Re-reads one cell; a removed object marks it gone and throws.
void RefreshCell(NetCell *cell) {
    // The id is copied first because SetName may change the cell's id while this read runs.
    std::string id = cell->Id();
    Store::Object o;
    bool found = false;
    Store::Read([&](Store::Txn &txn) { found = txn.Find(cell->kind, id, o); });
    if (!found) {
        cell->gone.store(true);
        Store::Gone(cell->kind, id);
    }
    cell->Assign(o.rec);
}

// Changes the cell's object in one write transaction: change(txn, object)
// edits the object (or refuses by throwing); the store checks and writes it.
template <class F>
void Change(NetCell *cell, F change) {
    // Throws at once for a cell already known gone, without opening a write transaction.
    cell->CheckLive();
    std::string id = cell->Id();
    Store::Object o;
    // Distinguishes a missing object from a refusal thrown by change. Only the missing object
    // marks the cell gone; a refused edit, such as a duplicate uplink, leaves the cell live.
    bool found = true;
    try {
        Store::Write([&](Store::Txn &txn) {
            if (!txn.Find(cell->kind, id, o)) {
                found = false;
                Store::Gone(cell->kind, id);
            }
            // change runs before Update, so its edits to the object and any other writes it makes,
            // such as inserting uplinks, all go through the same Write call.
            change(txn, o);
            txn.Update(o);
        });
    } catch (...) {
        // Catches every exception only to set the flag, then rethrows it unchanged.
        if (!found) cell->gone.store(true);
        throw;
    }
    // The cell takes the record as this call edited it, so getters see the new value without
    // re-reading the store. When Write throws, this line is not reached and the old snapshot
    // stays.
    cell->Assign(o.rec);
}

// With all set, vswitch is ignored and the result is every switch's port groups, in switch list
// order. Otherwise a missing switch marks its cell gone and throws after the read. Library objects
// are made outside the transaction, and each Track refreshes a group's cell.
std::vector<HostCtl::Network::PortGroup *> GroupsOf(std::string const &vswitch, bool all) {
    std::vector<Store::Object> found;
    bool exists = true;
    Store::Read([&](Store::Txn &txn) {
        if (all) {
            for (Store::Object const &s : txn.List(NM::kSwitch))
                for (Store::Object const &g : txn.Children(NM::kPortGroup, s.id)) found.push_back(g);
            return;
        }
        Store::Object s;
        exists = txn.Find(NM::kSwitch, vswitch, s);
        if (exists) found = txn.Children(NM::kPortGroup, vswitch);
    });
    // In the all case exists stays true, so this branch cannot throw.
    if (!exists) {
        MarkGone(NM::kSwitch, vswitch);
        Store::Gone(NM::kSwitch, vswitch);
    }
    std::vector<HostCtl::Network::PortGroup *> out;
    for (Store::Object const &g : found) out.push_back(GroupFor(g));
    return out;
}

// The record is built with the host's defaults before the transaction. Inside it, checks run in
// this order: name, duplicate, count. Example: with a configured maximum of 8 and 8 switches
// listed, 8 >= 8 refuses a ninth. The port count itself is not tested here.
VirtualSwitchImpl *AddSwitch(std::string const &name, uint32 ports) {
    Store::Object made{NM::kSwitch, name, NM::NewSwitch(ports)};
    Store::Write([&](Store::Txn &txn) {
        std::string why = NM::CheckName("Virtual switch name", name, true);
        if (!why.empty()) NM::Refuse(why, name);
        Store::Object existing;
        if (txn.Find(NM::kSwitch, name, existing))
            NM::Refuse("A virtual switch named " + name + " already exists", name);
        uint32 max = NM::ConfiguredMaxSwitches(txn);
        if (txn.List(NM::kSwitch).size() >= max)
            NM::Refuse("The host already has its configured maximum of " + std::to_string(max) + " virtual switches",
                       name);
        txn.Insert(made);
    });
    // Runs after the commit. If this process had a cell for a removed switch of the same name,
    // Track reuses it and Assign makes it live again.
    return SwitchFor(made);
}

// A refusal from the first loop comes before anything is removed, so a refused call leaves the
// switch, its port groups and its uplinks untouched. Only the first interface found is named in
// the message.
void RemoveSwitch(std::string const &name) {
    Store::Write([&](Store::Txn &txn) {
        Store::Object s;
        if (!txn.Find(NM::kSwitch, name, s)) NM::NoSwitch(name);
        for (Store::Object const &g : txn.Children(NM::kPortGroup, name)) {
            std::vector<std::string> users = NM::UsersOfPortGroup(txn, g.id);
            if (!users.empty())
                NM::Refuse("Virtual switch " + name + " cannot be removed: its port group " + g.id +
                               " is in use by host interface " + users[0] + "; move or remove the interface first",
                           name);
        }
        // Removal runs as a second pass over the same children, after every port group has passed
        // the in-use test.
        for (Store::Object const &g : txn.Children(NM::kPortGroup, name)) NM::RemovePortGroupObject(txn, g.id);
        for (std::string const &u : NM::UplinksOf(txn, name)) NM::RemoveUplinkObject(txn, u);
        txn.Remove(NM::kSwitch, name);
    });
    // The port groups went with the switch.
    Registry &r = TheRegistry();
    // A port group cell is matched by the switch name in its last snapshot, with the cell's mutex
    // taken under the registry lock. Port groups this process never reached have no cell and need
    // no marking.
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto &g : r.groupCells) {
        bool mine = false;
        {
            std::lock_guard<std::mutex> cl(g.second->mutex);
            mine = g.second->rec.Has("switch") && g.second->rec.Text("switch") == name;
        }
        if (mine) g.second->gone.store(true);
    }
    auto it = r.switchCells.find(name);
    if (it != r.switchCells.end()) it->second->gone.store(true);
}

// Adds port group name to vswitch, with the record given (policies set) or
// a new port group's.
PortGroupImpl *AddGroup(std::string const &vswitch, std::string const &name, Store::Record const *record = nullptr) {
    // The name is the id of the port group, so the Find on kPortGroup below refuses a duplicate
    // name on any switch, not only on vswitch.
    Store::Object made{NM::kPortGroup, name, record ? *record : NM::NewPortGroup(vswitch)};
    // Records that the switch itself was missing. The catch below then marks the switch's cell
    // gone only in that case, and not when the name is refused.
    bool switchGone = false;
    try {
        Store::Write([&](Store::Txn &txn) {
            Store::Object s;
            if (!txn.Find(NM::kSwitch, vswitch, s)) {
                switchGone = true;
                Store::Gone(NM::kSwitch, vswitch);
            }
            std::string why = NM::CheckName("Port group name", name, false);
            if (!why.empty()) NM::Refuse(why, name);
            Store::Object existing;
            if (txn.Find(NM::kPortGroup, name, existing))
                NM::Refuse("A port group named " + name + " already exists on virtual switch " +
                               existing.rec.Text("switch") + "; port group names are unique on the host",
                           name);
            txn.Insert(made);
        });
    } catch (HostCtlException const &) {
        if (switchGone) MarkGone(NM::kSwitch, vswitch);
        throw;
    }
    return GroupFor(made);
}

// An empty vswitch accepts the group on any switch, which is how Destroy calls it. A group on a
// different switch is refused as if absent. Example: removing pg1 through vs1 while pg1 is on vs0
// gives "No port group ... on virtual switch vs1".
void RemoveGroup(std::string const &vswitch, std::string const &name) {
    Store::Write([&](Store::Txn &txn) {
        Store::Object g;
        if (!txn.Find(NM::kPortGroup, name, g) || (!vswitch.empty() && g.rec.Text("switch") != vswitch))
            NM::Refuse("No port group " + Model::Quote(name) +
                           (vswitch.empty() ? std::string(" on this host") : " on virtual switch " + vswitch),
                       name);
        std::vector<std::string> users = NM::UsersOfPortGroup(txn, name);
        if (!users.empty())
            NM::Refuse("Port group " + name + " cannot be removed: it is in use by host interface " + users[0] +
                           "; move or remove the interface first",
                       name);
        // The in-use test above has already established that no interface is attached, and
        // RemovePortGroupObject leaves interfaces alone.
        NM::RemovePortGroupObject(txn, name);
    });
    // Runs only after a commit; a refusal thrown inside the write skips it.
    MarkGone(NM::kPortGroup, name);
}

// Field names of the configured policies.
template <class P>
char const *PolicyField();
// Record field names of the four policies. CreatePortGroupEx spells the same names literally, so
// the two must stay in agreement.
template <>
char const *PolicyField<HostCtl::Network::PortSecurityPolicy>() {
    return "security";
}
template <>
char const *PolicyField<HostCtl::Network::NicCapabilities>() {
    return "caps";
}
template <>
char const *PolicyField<HostCtl::Network::ShapingPolicy>() {
    return "shaping";
}
template <>
char const *PolicyField<HostCtl::Network::NicTeamingPolicy>() {
    return "teaming";
}

// Decodes the stored text. Per the header, damaged text throws HostCtlException.
template <class P>
P Configured(Store::Record const &r) {
    return NM::DecodePolicy<P>(r.Text(PolicyField<P>()));
}

// The liveness test and the encoding both happen before Change, so a gone cell or an encoding
// failure throws without opening a write. Set replaces the whole stored policy text.
template <class P>
void SetConfigured(NetCell *cell, P const &policy) {
    cell->CheckLive();
    std::string text = NM::EncodePolicy(policy);
    Change(cell, [&](Store::Txn &, Store::Object &o) { o.rec.Set(PolicyField<P>(), text); });
}

// A switch's configured policy as the live state has it now.
template <class P>
P SwitchConfigured(std::string const &vswitch) {
    // Reads the switch from the store, not from any cell. A port group's effective policy
    // therefore uses the switch's current setting even when no switch handle has been refreshed. A
    // missing switch throws NoSwitch.
    Store::Object s;
    bool found = false;
    Store::Read([&](Store::Txn &txn) { found = txn.Find(NM::kSwitch, vswitch, s); });
    if (!found) NM::NoSwitch(vswitch);
    return Configured<P>(s.rec);
}

}  // namespace

// Re-reads every cell of this process (a loaded configuration, a reboot).
void RefreshAllSnapshots() {
    // Cell pointers are copied under the registry lock, and the cells are refreshed after
    // releasing it. RefreshCell opens a transaction and takes each cell's own lock, and neither
    // happens while this lock is held.
    std::vector<NetCell *> cells;
    {
        Registry &r = TheRegistry();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (auto &c : r.switchCells) cells.push_back(c.second);
        for (auto &c : r.groupCells) cells.push_back(c.second);
    }
    for (NetCell *c : cells) {
        try {
            // A removed object throws here after being marked gone. Swallowing the exception lets
            // the remaining cells still be refreshed.
            RefreshCell(c);
        } catch (HostCtlException const &) {
            // Marked gone: its handles say so.
        }
    }
}

// ---- VirtualSwitchImpl ----

VirtualSwitchImpl::VirtualSwitchImpl(NetCell *cell) : cell_(cell) {}

namespace {
// With add set, a missing switch is created with the given port count. An existing switch is
// adopted as it is, and ports is ignored. Either way the switch is read back and its cell tracked.
NetCell *SwitchCell(std::string const &name, bool add, uint32 ports) {
    if (add && !VirtualSwitchInfoImpl().SwitchExists(name)) AddSwitch(name, ports);
    Store::Object o;
    bool found = false;
    Store::Read([&](Store::Txn &txn) { found = txn.Find(NM::kSwitch, name, o); });
    if (!found) NM::NoSwitch(name);
    return Track(o);
}
}  // namespace

VirtualSwitchImpl::VirtualSwitchImpl(std::string name, uint32 ports) : cell_(SwitchCell(name, true, ports)) {}

VirtualSwitchImpl::VirtualSwitchImpl(std::string name) : cell_(SwitchCell(name, false, 0)) {}

// The copy shares cell_, so the copy and the original see one snapshot and one gone flag.
VirtualSwitchImpl::VirtualSwitchImpl(VirtualSwitchImpl const &other)
    : HostCtl::Lib::HostCtlObject(other),
      HostCtl::Network::Portset(other),
      HostCtl::Network::VirtualSwitch(other),
      QorCtl::Lib::QorCtlObject(other),
      cell_(other.cell_) {}

// Reading through Track also updates the snapshot of every other handle that shares this switch's
// cell.
VirtualSwitchImpl *VirtualSwitchImpl::Lookup(std::string const &name) {
    Store::Object o;
    bool found = false;
    Store::Read([&](Store::Txn &txn) { found = txn.Find(NM::kSwitch, name, o); });
    if (!found) NM::NoSwitch(name);
    return SwitchFor(o);
}

VirtualSwitchImpl *VirtualSwitchImpl::CreateVirtualSwitch(std::string name, uint32 ports) {
    return AddSwitch(name, ports);
}

// Reads the live port groups on every call. If the switch is missing, GroupsOf marks this cell
// gone and throws.
std::vector<HostCtl::Network::PortGroup *> VirtualSwitchImpl::GetPortGroups() {
    cell_->CheckLive();
    return GroupsOf(cell_->Id(), false);
}

// A linear search over the current groups. Port group names are unique on the host, so at most one
// entry can match.
HostCtl::Network::PortGroup *VirtualSwitchImpl::GetPortGroupByName(std::string name) {
    cell_->CheckLive();
    for (HostCtl::Network::PortGroup *g : GetPortGroups())
        if (g->GetPortGroupName() == name) return g;
    // Refuse is [[noreturn]], so the function needs no return after it.
    NM::Refuse("No port group " + Model::Quote(name) + " on virtual switch " + cell_->Id(), name);
}

HostCtl::Network::PortGroup *VirtualSwitchImpl::AddPortGroup(std::string name) {
    cell_->CheckLive();
    return AddGroup(cell_->Id(), name);
}

void VirtualSwitchImpl::RemovePortGroup(std::string name) {
    cell_->CheckLive();
    RemoveGroup(cell_->Id(), name);
}

// The NIC must exist as a net.pnic object. Since an uplink's id is the NIC's name, a NIC already
// serving any switch is refused, including this one. Example: with qmnic0 an uplink of vs0, adding
// it to vs1 is refused, and the message names vs0.
void VirtualSwitchImpl::AddUplink(std::string pnic) {
    Change(cell_, [&](Store::Txn &txn, Store::Object &s) {
        Store::Object nic, up;
        if (!txn.Find(NM::kPnic, pnic, nic))
            NM::Refuse("No physical NIC " + Model::Quote(pnic) + " on this host", pnic);
        if (txn.Find(NM::kUplink, pnic, up))
            NM::Refuse("Physical NIC " + pnic + " is already an uplink of virtual switch " + up.rec.Text("switch"),
                       pnic);
        // The uplink is a separate object; the switch record is left as it is. Change still
        // submits that record through Update.
        txn.Insert({NM::kUplink, pnic, Store::Record().Set("switch", s.id).Set("pnic", pnic)});
    });
}

// Refuses a NIC that does not serve this switch. Without force, it also refuses to remove the only
// uplink while any host interface uses the switch. Example: vs0 has uplinks [qmnic0] and interface
// qk0, so removing qmnic0 is refused; with [qmnic0, qmnic1] it proceeds.
void VirtualSwitchImpl::RemoveUplink(std::string pnic, bool force) {
    Change(cell_, [&](Store::Txn &txn, Store::Object &s) {
        Store::Object up;
        if (!txn.Find(NM::kUplink, pnic, up) || up.rec.Text("switch") != s.id)
            NM::Refuse("Physical NIC " + Model::Quote(pnic) + " is not an uplink of virtual switch " + s.id, pnic);
        // The users are read even when force is set, although the test below then ignores them.
        std::vector<std::string> users = NM::UsersOfSwitch(txn, s.id);
        if (!force && NM::UplinksOf(txn, s.id).size() == 1 && !users.empty())
            NM::Refuse("Physical NIC " + pnic + " is the last uplink of virtual switch " + s.id +
                           ", which host interface " + users[0] +
                           " uses; add another uplink first or remove it with force",
                       pnic);
        NM::RemoveUplinkObject(txn, pnic);
    });
}

// Stored as int64. The beacon interval range in NetModel, 1 to 60, is not tested in this method.
void VirtualSwitchImpl::SetBeaconInterval(uint32 seconds) {
    Change(cell_, [&](Store::Txn &, Store::Object &s) { s.rec.Set("beaconInterval", int64_t(seconds)); });
}

// Answers from the snapshot, which can lag the store until Refresh or a setter runs. It throws
// when the cell is gone.
uint32 VirtualSwitchImpl::GetBeaconInterval() { return uint32(cell_->Rec().Int("beaconInterval")); }

void VirtualSwitchImpl::EnableBeacon(bool enable) {
    // The bool is stored as 0 or 1, and IsBeaconEnabled reads any nonzero value as on.
    Change(cell_, [&](Store::Txn &, Store::Object &s) { s.rec.Set("beacon", int64_t(enable)); });
}

bool VirtualSwitchImpl::IsBeaconEnabled() { return cell_->Rec().Int("beacon") != 0; }

void VirtualSwitchImpl::SetBeaconThreshold(uint32 probes) {
    Change(cell_, [&](Store::Txn &, Store::Object &s) { s.rec.Set("beaconThreshold", int64_t(probes)); });
}

uint32 VirtualSwitchImpl::GetBeaconThreshold() { return uint32(cell_->Rec().Int("beaconThreshold")); }

// Returns the uplinks only when beacon is on and there are at least two of them. Example: beacon
// on with uplinks [a, b] gives [a, b]; with [a] alone it gives an empty list.
std::vector<std::string> VirtualSwitchImpl::NeedBeacon() {
    if (!IsBeaconEnabled()) return {};
    std::vector<std::string> uplinks = GetUplinks();
    return uplinks.size() >= 2 ? uplinks : std::vector<std::string>();
}

int VirtualSwitchImpl::GetCdpStatus() { return int(cell_->Rec().Int("cdp")); }

void VirtualSwitchImpl::SetCdpStatus(HostCtl::Network::CdpStatus status) {
    Change(cell_, [&](Store::Txn &, Store::Object &s) { s.rec.Set("cdp", int64_t(status)); });
}

// Uses the stored number as an index into CDP_STATUS.
std::string VirtualSwitchImpl::GetCdpStatusString() {
    int status = GetCdpStatus();
    return HostCtl::Network::CDP_STATUS[status];
}

// Returns the position of the matching text among the first four CDP_STATUS entries; that is the
// same number SetCdpStatus stores.
int VirtualSwitchImpl::ParseCdpStatus(std::string text) {
    for (int i = 0; i < 4; ++i)
        if (HostCtl::Network::CDP_STATUS[i] == text) return i;
    NM::Refuse("CDP status " + Model::Quote(text) + " is not one of \"down\", \"listen\", \"advertise\", \"both\"",
               text);
}

// Decodes the stored overlay names from the snapshot and refuses an index of kOverlays (4) or
// more. Example: index 4 gives "Overlay index 4 is out of range [0, 3]".
std::string VirtualSwitchImpl::GetOverlayForIndex(uint8 index) {
    std::vector<std::string> names = NM::DecodeOverlays(cell_->Rec().Text("overlays"));
    if (index >= NM::kOverlays)
        NM::Refuse("Overlay index " + std::to_string(index) + " is out of range [0, " +
                       std::to_string(NM::kOverlays - 1) + "]",
                   cell_->Id());
    return names[index];
}

// The index test runs inside the write, after the switch has been found. A line break is refused
// because the stored form keeps one name per line; the refusal throws before Set, so the edited
// vector is discarded.
void VirtualSwitchImpl::SetOverlayForIndex(uint8 index, std::string name) {
    Change(cell_, [&](Store::Txn &, Store::Object &s) {
        if (index >= NM::kOverlays)
            NM::Refuse("Overlay index " + std::to_string(index) + " is out of range [0, " +
                           std::to_string(NM::kOverlays - 1) + "]",
                       s.id);
        std::vector<std::string> names = NM::DecodeOverlays(s.rec.Text("overlays"));
        names[index] = name;
        if (name.find('\n') != std::string::npos)
            NM::Refuse("Overlay name " + Model::Quote(name) + " contains a line break", s.id);
        s.rec.Set("overlays", NM::EncodeOverlays(names));
    });
}

uint32 VirtualSwitchImpl::GetMTU() { return uint32(cell_->Rec().Int("mtu")); }

// The range kMinMtu to kMaxMtu is not tested here; in this file only AddDVSwitch tests it.
void VirtualSwitchImpl::SetMTU(uint32 mtu) {
    Change(cell_, [&](Store::Txn &, Store::Object &s) { s.rec.Set("mtu", int64_t(mtu)); });
}

// RemoveSwitch marks this cell, and the cells of its port groups, gone after the commit.
void VirtualSwitchImpl::Destroy() {
    cell_->CheckLive();
    RemoveSwitch(cell_->Id());
}

// The ports, MTU and beacon values come from a snapshot taken once. Ports in use, uplinks and port
// groups are read live, so one printout can mix both. A null printer falls back to a local one.
void VirtualSwitchImpl::Print(Util::ObjectPrinter *printer) {
    Store::Record r = cell_->Rec();
    Util::ObjectPrinter fallback;
    Util::ObjectPrinter &p = printer ? *printer : fallback;
    p.Begin("Virtual switch " + cell_->Id());
    p.Field("Ports", uint32(r.Int("ports")));
    p.Field("Ports in use", GetPortsInUse());
    p.Field("MTU", uint32(r.Int("mtu")));
    p.Field("CDP status", GetCdpStatusString());
    p.Field("Beacon", r.Int("beacon") != 0);
    std::string uplinks, groups;
    for (std::string const &u : GetUplinks()) uplinks += (uplinks.empty() ? "" : ", ") + u;
    for (HostCtl::Network::PortGroup *g : GetPortGroups())
        groups += (groups.empty() ? "" : ", ") + g->GetPortGroupName();
    p.Field("Uplinks", uplinks);
    p.Field("Port groups", groups);
    p.End();
}

void VirtualSwitchImpl::LoadConfig() { QorCtlObject::LoadConfig(); }

void VirtualSwitchImpl::SetNumPorts(uint32 ports) {
    Change(cell_, [&](Store::Txn &, Store::Object &s) { s.rec.Set("ports", int64_t(ports)); });
}

// Bit 1 is set when the switch has any uplink, and bit 2 when beacon is enabled. Example: one
// uplink with beacon off gives 1; no uplink with beacon on gives 2; both give 3.
uint32 VirtualSwitchImpl::GetFlags() { return (GetUplinks().empty() ? 0u : 1u) | (IsBeaconEnabled() ? 2u : 0u); }

std::string VirtualSwitchImpl::GetType() { return cell_->Rec().Text("type"); }

void VirtualSwitchImpl::SetType(std::string type) {
    Change(cell_, [&](Store::Txn &, Store::Object &s) { s.rec.Set("type", type); });
}

uint32 VirtualSwitchImpl::GetNumPorts() { return uint32(cell_->Rec().Int("ports")); }

// No separate configured count is kept, so this is the same number as GetNumPorts.
uint32 VirtualSwitchImpl::GetNumConfiguredPorts() { return GetNumPorts(); }

// Uplinks plus host interfaces on any of this switch's port groups. Example: 2 uplinks and 3
// interfaces give 5.
uint32 VirtualSwitchImpl::GetPortsInUse() { return uint32(GetUplinks().size()) + GetNumAccessPortsInUse(); }

// Clamped at zero rather than wrapping the unsigned subtraction. Example: 8 ports with 10 in use
// gives 0.
uint32 VirtualSwitchImpl::GetPortsAvailable() {
    uint32 ports = GetNumPorts(), used = GetPortsInUse();
    return used > ports ? 0 : ports - used;
}

// Ports minus uplinks, clamped the same way.
uint32 VirtualSwitchImpl::GetNumAccessPorts() {
    uint32 ports = GetNumPorts(), uplinks = uint32(GetUplinks().size());
    return uplinks > ports ? 0 : ports - uplinks;
}

// Counts every host interface on this switch's port groups in one read.
uint32 VirtualSwitchImpl::GetNumAccessPortsInUse() {
    cell_->CheckLive();
    std::string id = cell_->Id();
    size_t users = 0;
    Store::Read([&](Store::Txn &txn) { users = NM::UsersOfSwitch(txn, id).size(); });
    return uint32(users);
}

// Returns the uplinks in the order UplinksOf gives, which NeedBeacon, GetFlags and the port counts
// all rely on.
std::vector<std::string> VirtualSwitchImpl::GetUplinks() {
    cell_->CheckLive();
    std::string id = cell_->Id();
    std::vector<std::string> out;
    Store::Read([&](Store::Txn &txn) { out = NM::UplinksOf(txn, id); });
    return out;
}

// Tests liveness first, so a removed switch throws instead of returning the constant class name.
std::string VirtualSwitchImpl::GetSwitchClass() {
    cell_->CheckLive();
    return "etherswitch";
}

void VirtualSwitchImpl::Refresh() { RefreshCell(cell_); }

// The non-const overload throws for a removed switch. The const overload below skips that test, so
// a gone handle still has a name.
std::string VirtualSwitchImpl::GetName() {
    cell_->CheckLive();
    return cell_->Id();
}

std::string VirtualSwitchImpl::GetName() const { return cell_->Id(); }

// The children are the current port groups, read live.
std::vector<HostCtl::Lib::HostCtlObject *> VirtualSwitchImpl::GetChildren() {
    std::vector<HostCtl::Lib::HostCtlObject *> out;
    for (HostCtl::Network::PortGroup *g : GetPortGroups()) out.push_back(g);
    return out;
}

// Get returns the configured policy after Derive with the policy's default. GetConfigured returns
// only what is stored on the switch. Set replaces the stored text through SetConfigured.
#define QC_SWITCH_POLICY(P, Name)                                              \
    HostCtl::Network::P VirtualSwitchImpl::Get##Name() {                       \
        HostCtl::Network::P p = Configured<HostCtl::Network::P>(cell_->Rec()); \
        p.Derive(HostCtl::Network::P::GetDefaultPolicy());                     \
        return p;                                                              \
    }                                                                          \
    HostCtl::Network::P VirtualSwitchImpl::GetConfigured##Name() {             \
        return Configured<HostCtl::Network::P>(cell_->Rec());                  \
    }                                                                          \
    void VirtualSwitchImpl::Set##Name(HostCtl::Network::P policy) { SetConfigured(cell_, policy); }
QC_SWITCH_POLICY(PortSecurityPolicy, SecurityPolicy)
QC_SWITCH_POLICY(NicCapabilities, NicCapabilities)
QC_SWITCH_POLICY(ShapingPolicy, ShapingPolicy)
QC_SWITCH_POLICY(NicTeamingPolicy, TeamingPolicy)
#undef QC_SWITCH_POLICY

// ---- VirtualSwitchInfoImpl ----

VirtualSwitchInfoImpl::VirtualSwitchInfoImpl() {}

// Forwards to AddSwitch, with its checks and its single object per cell.
HostCtl::Network::VirtualSwitch *VirtualSwitchInfoImpl::AddVirtualSwitch(std::string const &name, uint32 ports) {
    return AddSwitch(name, ports);
}

void VirtualSwitchInfoImpl::RemoveVirtualSwitch(std::string const &name) { RemoveSwitch(name); }

// Each call lists switches from the store, and every Track refreshes the matching cell.
std::vector<HostCtl::Network::VirtualSwitch *> VirtualSwitchInfoImpl::GetVirtualSwitches() {
    std::vector<Store::Object> found;
    Store::Read([&](Store::Txn &txn) { found = txn.List(NM::kSwitch); });
    std::vector<HostCtl::Network::VirtualSwitch *> out;
    for (Store::Object const &s : found) out.push_back(SwitchFor(s));
    return out;
}

HostCtl::Network::VirtualSwitch *VirtualSwitchInfoImpl::GetVirtualSwitchByName(std::string const &name) {
    return VirtualSwitchImpl::Lookup(name);
}

// A plain existence read; it neither creates nor updates any cell.
bool VirtualSwitchInfoImpl::SwitchExists(std::string const &name) {
    bool found = false;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        found = txn.Find(NM::kSwitch, name, o);
    });
    return found;
}

// Every switch in this store is a standard switch of kind net.switch, so any existing name answers
// true.
bool VirtualSwitchInfoImpl::IsLegacySwitch(std::string const &name) { return SwitchExists(name); }

// The store is opened first, although the answer does not depend on it.
std::vector<std::string> VirtualSwitchInfoImpl::GetSupportedPortsetClasses() {
    Store::Open();
    return {"etherswitch"};
}

bool VirtualSwitchInfoImpl::IsOpaqueSwitch(std::string const &) {
    Store::Open();
    return false;
}

void VirtualSwitchInfoImpl::Refresh() {
    Store::Open();
    RefreshAllSnapshots();
}

void VirtualSwitchInfoImpl::SaveConfig() { QorCtlObject::SaveConfig(); }

void VirtualSwitchInfoImpl::LoadConfig() { QorCtlObject::LoadConfig(); }

std::string VirtualSwitchInfoImpl::GetName() const { return "Virtual switches"; }

// The dynamic_cast holds because GetVirtualSwitches builds every element through SwitchFor.
void VirtualSwitchInfoImpl::Print(Util::ObjectPrinter *printer) {
    Util::ObjectPrinter fallback;
    Util::ObjectPrinter &p = printer ? *printer : fallback;
    std::vector<HostCtl::Network::VirtualSwitch *> all = GetVirtualSwitches();
    p.Begin("Virtual switches");
    p.Field("Count", uint32(all.size()));
    for (HostCtl::Network::VirtualSwitch *s : all) dynamic_cast<VirtualSwitchImpl *>(s)->Print(&p);
    p.End();
}

std::vector<HostCtl::Lib::HostCtlObject *> VirtualSwitchInfoImpl::GetChildren() {
    std::vector<HostCtl::Lib::HostCtlObject *> out;
    for (HostCtl::Network::VirtualSwitch *s : GetVirtualSwitches()) out.push_back(s);
    return out;
}

// ---- PortGroupImpl ----

PortGroupImpl::PortGroupImpl(NetCell *cell) : cell_(cell) {}

namespace {
// A non-empty vswitch creates the group there when the name is free. The group must then be on
// that switch. Example: pg1 exists on vs0, so PortGroupImpl("pg1", "vs1") creates nothing and is
// refused, naming vs0. An empty vswitch only adopts an existing group.
NetCell *GroupCell(std::string const &name, std::string const &vswitch) {
    if (!vswitch.empty() && !PortGroupImpl::IsValidPortGroup(name)) PortGroupImpl::CreatePortGroup(name, vswitch);
    Store::Object o;
    bool found = false;
    Store::Read([&](Store::Txn &txn) { found = txn.Find(NM::kPortGroup, name, o); });
    if (!found) NM::NoPortGroup(name);
    if (!vswitch.empty() && o.rec.Text("switch") != vswitch)
        NM::Refuse("Port group " + name + " is on virtual switch " + o.rec.Text("switch") + ", not on " + vswitch,
                   name);
    return Track(o);
}
}  // namespace

PortGroupImpl::PortGroupImpl(std::string name, std::string vswitch) : cell_(GroupCell(name, vswitch)) {}

PortGroupImpl::PortGroupImpl(std::string name) : cell_(GroupCell(name, "")) {}

// The copy shares cell_ with the original, including its gone flag and any later rename.
PortGroupImpl::PortGroupImpl(PortGroupImpl const &other)
    : HostCtl::Lib::HostCtlObject(other),
      HostCtl::Network::ConnectionPoint(other),
      HostCtl::Network::PortGroup(other),
      QorCtl::Lib::QorCtlObject(other),
      cell_(other.cell_) {}

PortGroupImpl *PortGroupImpl::Lookup(std::string const &name) {
    Store::Object o;
    bool found = false;
    Store::Read([&](Store::Txn &txn) { found = txn.Find(NM::kPortGroup, name, o); });
    if (!found) NM::NoPortGroup(name);
    return GroupFor(o);
}

// The separate read gives a missing switch the NoSwitch message. AddGroup checks the switch again
// inside its own write.
PortGroupImpl *PortGroupImpl::CreatePortGroup(std::string name, std::string vswitch) {
    Store::Object s;
    bool found = false;
    Store::Read([&](Store::Txn &txn) { found = txn.Find(NM::kSwitch, vswitch, s); });
    if (!found) NM::NoSwitch(vswitch);
    return AddGroup(vswitch, name);
}

int PortGroupImpl::GetVlanId() { return int(cell_->Rec().Int("vlan")); }

// Any uint16 value reaches the store; the 0 to 4095 range is not tested in this method.
void PortGroupImpl::SetVlanId(uint16 vlanId) {
    Change(cell_, [&](Store::Txn &, Store::Object &g) { g.rec.Set("vlan", int64_t(vlanId)); });
}

// Looks the switch up by the name in the snapshot, so a removed switch throws NoSwitch.
HostCtl::Network::VirtualSwitch *PortGroupImpl::GetVirtualSwitch() {
    return VirtualSwitchImpl::Lookup(cell_->Rec().Text("switch"));
}

// The filters are checked before Change, so a refusal names the port group and opens no write.
// They are stored in the "1-10,20-20" form.
void PortGroupImpl::SetGuestVlanFilters(std::vector<HostCtl::Network::PortRange> filters) {
    std::string why = NM::CheckFilters(filters);
    if (!why.empty()) NM::Refuse(why + " for port group " + cell_->Id(), cell_->Id());
    Change(cell_, [&](Store::Txn &, Store::Object &g) { g.rec.Set("filters", NM::EncodeFilters(filters)); });
}

std::vector<HostCtl::Network::PortRange> PortGroupImpl::GetGuestVlanFilters() {
    return NM::DecodeFilters(cell_->Rec().Text("filters"));
}

// An empty vswitch lets RemoveGroup accept the group on whatever switch it is on.
void PortGroupImpl::Destroy() {
    cell_->CheckLive();
    RemoveGroup("", cell_->Id());
}

// No liveness test, so a gone group still answers its last known name.
std::string PortGroupImpl::GetPortGroupName() { return cell_->Id(); }

std::string PortGroupImpl::GetName() const { return cell_->Id(); }

// Renaming inserts a new object with the same record, points each attached interface at the new
// name, removes the old object, and records the old name. Example: renaming pg1 to pg2 leaves
// net.portgroup pg2, each qk interface's portgroup set to pg2, and net.uidold pg2 with uid pg1.
void PortGroupImpl::SetName(std::string const &name) {
    cell_->CheckLive();
    std::string old = cell_->Id();
    // Renaming to the current name writes nothing.
    if (name == old) return;
    Store::Object renamed;
    Store::Write([&](Store::Txn &txn) {
        Store::Object g;
        if (!txn.Find(NM::kPortGroup, old, g)) Store::Gone(NM::kPortGroup, old);
        std::string why = NM::CheckName("Port group name", name, false);
        if (!why.empty()) NM::Refuse(why, name);
        Store::Object existing;
        if (txn.Find(NM::kPortGroup, name, existing))
            NM::Refuse("A port group named " + name + " already exists on virtual switch " +
                           existing.rec.Text("switch") + "; port group names are unique on the host",
                       name);
        renamed = Store::Object{NM::kPortGroup, name, g.rec};
        // The new object is inserted before the interfaces are updated, so each interface's new
        // portgroup value names an object that already exists.
        txn.Insert(renamed);
        for (Store::Object i : txn.Children(NM::kInterface, old)) {
            i.rec.Set("portgroup", name);
            txn.Update(i);
        }
        // The name it had, for whoever still knows it by that name.
        NM::RemovePortGroupObject(txn, old);
        // Keyed by the new name, with uid holding the name just left; GetUidold reads it back.
        txn.Insert({NM::kUidOld, name, Store::Record().Set("portgroup", name).Set("uid", old)});
    });
    // After the commit, the old key is erased and the new key points to this cell. The groups map
    // is keyed by cell, so the same library object keeps serving this group.
    Registry &r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.groupCells.erase(old);
    NetCell *&slot = r.groupCells[name];
    // A different cell already under the new name belonged to an earlier group of that name, which
    // the duplicate test proved absent. It is marked gone so its handles do not take over this
    // group.
    if (slot && slot != cell_) slot->gone.store(true);
    slot = cell_;
    std::lock_guard<std::mutex> cl(cell_->mutex);
    cell_->id = name;
    cell_->rec = renamed.rec;
}

// Reports only the flag, without reading the store. A group removed elsewhere counts as a zombie
// only after some call has found it missing.
bool PortGroupImpl::IsZombie() { return cell_->gone.load(); }

// Returns the switch object itself as the Portset, looked up by the snapshot's switch name.
HostCtl::Network::Portset *PortGroupImpl::GetPortset() {
    return VirtualSwitchImpl::Lookup(cell_->Rec().Text("switch"));
}

std::string PortGroupImpl::GetPortsetName() { return cell_->Rec().Text("switch"); }

// kMaxFenceId (65535) is not tested in either the getter or the setter.
int PortGroupImpl::GetFenceId() { return int(cell_->Rec().Int("fence")); }

void PortGroupImpl::SetFenceId(int fenceId) {
    Change(cell_, [&](Store::Txn &, Store::Object &g) { g.rec.Set("fence", int64_t(fenceId)); });
}

void PortGroupImpl::Refresh() { RefreshCell(cell_); }

void PortGroupImpl::LoadConfig() { QorCtlObject::LoadConfig(); }

void PortGroupImpl::Print(Util::ObjectPrinter *printer) {
    Store::Record r = cell_->Rec();
    Util::ObjectPrinter fallback;
    Util::ObjectPrinter &p = printer ? *printer : fallback;
    p.Begin("Port group " + cell_->Id());
    p.Field("Virtual switch", r.Text("switch"));
    p.Field("VLAN id", int(r.Int("vlan")));
    p.Field("Guest VLAN filters", r.Text("filters"));
    p.Field("Active clients", GetActiveClients());
    p.End();
}

// A static test of any port group by name. It neither creates nor updates a cell.
bool PortGroupImpl::IsValidPortGroup(std::string name) {
    bool found = false;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        found = txn.Find(NM::kPortGroup, name, o);
    });
    return found;
}

// A flagged cell answers false without reading the store. A missing group answers false here
// without setting the flag.
bool PortGroupImpl::IsValid() {
    if (cell_->gone.load()) return false;
    return IsValidPortGroup(cell_->Id());
}

// Goes through GroupsOf in all mode, which also tracks each group's cell.
std::vector<std::string> PortGroupImpl::GetAllPortGroupNames() {
    std::vector<std::string> out;
    for (HostCtl::Network::PortGroup *g : GroupsOf("", true)) out.push_back(g->GetPortGroupName());
    return out;
}

uint32 PortGroupImpl::GetActiveClients() {
    std::vector<std::string> users;
    IsInUse(users);
    return uint32(users.size());
}

int PortGroupImpl::GetType() { return CONN_TYPE_PG; }

bool PortGroupImpl::IsInUse() {
    std::vector<std::string> users;
    return IsInUse(users);
}

// users is overwritten with the attached interfaces. A missing group marks the cell gone and
// throws, leaving users unchanged.
bool PortGroupImpl::IsInUse(std::vector<std::string> &users) {
    cell_->CheckLive();
    std::string id = cell_->Id();
    bool found = true;
    std::vector<std::string> out;
    Store::Read([&](Store::Txn &txn) {
        Store::Object g;
        found = txn.Find(NM::kPortGroup, id, g);
        if (found) out = NM::UsersOfPortGroup(txn, id);
    });
    if (!found) {
        cell_->gone.store(true);
        Store::Gone(NM::kPortGroup, id);
    }
    users = out;
    return !out.empty();
}

// A port group has no children, but a removed one still throws here.
std::vector<HostCtl::Lib::HostCtlObject *> PortGroupImpl::GetChildren() {
    cell_->CheckLive();
    return {};
}

// Get starts from the group's own configured policy, applies Derive with the switch's configured
// policy read live, then with the default. GetConfigured returns only the group's stored text. A
// removed switch makes Get throw NoSwitch.
#define QC_GROUP_POLICY(P, Name)                                                                                       \
    HostCtl::Network::P PortGroupImpl::Get##Name() {                                                                   \
        Store::Record r = cell_->Rec();                                                                                \
        HostCtl::Network::P p = Configured<HostCtl::Network::P>(r);                                                    \
        p.Derive(SwitchConfigured<HostCtl::Network::P>(r.Text("switch")));                                             \
        p.Derive(HostCtl::Network::P::GetDefaultPolicy());                                                             \
        return p;                                                                                                      \
    }                                                                                                                  \
    HostCtl::Network::P PortGroupImpl::GetConfigured##Name() { return Configured<HostCtl::Network::P>(cell_->Rec()); } \
    void PortGroupImpl::Set##Name(HostCtl::Network::P policy) { SetConfigured(cell_, policy); }
QC_GROUP_POLICY(PortSecurityPolicy, SecurityPolicy)
QC_GROUP_POLICY(NicCapabilities, NicCapabilities)
QC_GROUP_POLICY(ShapingPolicy, ShapingPolicy)
QC_GROUP_POLICY(NicTeamingPolicy, TeamingPolicy)
#undef QC_GROUP_POLICY

void PortGroupImpl::GetConfiguredNetPolicy(HostCtl::Network::NicTeamingPolicy &teaming,
                                           HostCtl::Network::PortSecurityPolicy &security,
                                           HostCtl::Network::ShapingPolicy &shaping,
                                           HostCtl::Network::NicCapabilities &capabilities) {
    // All four policies come from one snapshot, and every decode runs before any output is
    // assigned. Damaged text therefore throws with all four output parameters untouched.
    Store::Record r = cell_->Rec();
    HostCtl::Network::NicTeamingPolicy t = Configured<HostCtl::Network::NicTeamingPolicy>(r);
    HostCtl::Network::PortSecurityPolicy sec = Configured<HostCtl::Network::PortSecurityPolicy>(r);
    HostCtl::Network::ShapingPolicy sh = Configured<HostCtl::Network::ShapingPolicy>(r);
    HostCtl::Network::NicCapabilities c = Configured<HostCtl::Network::NicCapabilities>(r);
    teaming = t;
    security = sec;
    shaping = sh;
    capabilities = c;
}

// Starts from a new port group's record and overwrites the four policy fields, using the names
// PolicyField gives. The policies are encoded before the switch is checked.
PortGroupImpl *PortGroupImpl::CreatePortGroupEx(std::string const &name, std::string const &vswitch,
                                                HostCtl::Network::NicTeamingPolicy const &teaming,
                                                HostCtl::Network::PortSecurityPolicy const &security,
                                                HostCtl::Network::ShapingPolicy const &shaping,
                                                HostCtl::Network::NicCapabilities const &capabilities) {
    Store::Record policies = NM::NewPortGroup(vswitch);
    policies.Set("teaming", NM::EncodePolicy(teaming)).Set("security", NM::EncodePolicy(security));
    policies.Set("shaping", NM::EncodePolicy(shaping)).Set("caps", NM::EncodePolicy(capabilities));
    Store::Object s;
    bool found = false;
    Store::Read([&](Store::Txn &txn) { found = txn.Find(NM::kSwitch, vswitch, s); });
    if (!found) NM::NoSwitch(vswitch);
    return AddGroup(vswitch, name, &policies);
}

// ---- NetworkInfoImpl ----

NetworkInfoImpl::NetworkInfoImpl() {}

namespace {
// Built once and never deleted, so GetVirtualSwitchInfo returns the same pointer on every call.
VirtualSwitchInfoImpl *LibrarySwitchInfo() {
    static VirtualSwitchInfoImpl *info = new VirtualSwitchInfoImpl;
    return info;
}
}  // namespace

HostCtl::Network::VirtualSwitchInfo *NetworkInfoImpl::GetVirtualSwitchInfo() {
    Store::Open();
    return LibrarySwitchInfo();
}

// The fixed host limit of 127. The configured maximum that AddSwitch enforces is read separately,
// below.
uint32 NetworkInfoImpl::GetMaxVirtualSwitches() {
    Store::Open();
    return NM::kMaxSwitches;
}

uint32 NetworkInfoImpl::GetConfiguredMaxVirtualSwitches() {
    uint32 max = 0;
    Store::Read([&](Store::Txn &txn) { max = NM::ConfiguredMaxSwitches(txn); });
    return max;
}

// Only sets the field on the "network" config object. Switches already present are not removed;
// AddSwitch compares the count against this value. Example: set to 2 with 3 switches, the next
// AddSwitch is refused because 3 >= 2.
void NetworkInfoImpl::SetConfiguredMaxVirtualSwitches(uint32 count) {
    Store::Write([&](Store::Txn &txn) {
        Store::Object c = txn.Get(NM::kConfig, NM::kConfigId);
        c.rec.Set("maxSwitches", int64_t(count));
        txn.Update(c);
    });
}

std::vector<std::string> NetworkInfoImpl::GetAllPortGroupNames() { return PortGroupImpl::GetAllPortGroupNames(); }

// The ids of the net.netstack objects, such as defaultTcpipStack, in the store's listing order.
std::vector<std::string> NetworkInfoImpl::GetNetstackInstancePreDefinedKeys() {
    std::vector<std::string> out;
    Store::Read([&](Store::Txn &txn) {
        for (Store::Object const &n : txn.List(NM::kNetstack)) out.push_back(n.id);
    });
    return out;
}

namespace {

// Reads or changes one integer field of a network object of a fixed kind.
int64_t ReadSetting(char const *kind, std::string const &id, char const *field, char const *what) {
    // A missing object is refused with "No" plus what and the quoted id. Example: an unknown key k
    // gives "No network stack instance ... on this host".
    int64_t value = 0;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        if (!txn.Find(kind, id, o))
            NM::Refuse(std::string("No ") + what + " " + Model::Quote(id) + " on this host", id);
        value = o.rec.Int(field);
    });
    return value;
}

// The bool callers pass arrives as the int64 0 or 1.
void WriteSetting(char const *kind, std::string const &id, char const *field, int64_t value, char const *what) {
    Store::Write([&](Store::Txn &txn) {
        Store::Object o;
        if (!txn.Find(kind, id, o))
            NM::Refuse(std::string("No ") + what + " " + Model::Quote(id) + " on this host", id);
        o.rec.Set(field, value);
        txn.Update(o);
    });
}

}  // namespace

bool NetworkInfoImpl::IsQorIpv6GlobalRouterAdvEnabled(std::string const &key) {
    return ReadSetting(NM::kNetstack, key, "routerAdv", "network stack instance") != 0;
}

void NetworkInfoImpl::SetQorIpv6GlobalRouterAdvEnabled(bool enable, std::string const &key) {
    WriteSetting(NM::kNetstack, key, "routerAdv", enable, "network stack instance");
}

bool NetworkInfoImpl::IsCosIpv6Enabled() {
    return ReadSetting(NM::kConfig, NM::kConfigId, "cosIpv6", "network settings") != 0;
}

void NetworkInfoImpl::SetCosIpv6Enabled(bool enable) {
    WriteSetting(NM::kConfig, NM::kConfigId, "cosIpv6", enable, "network settings");
}

bool NetworkInfoImpl::IsQorIpv6Enabled() {
    return ReadSetting(NM::kConfig, NM::kConfigId, "qorIpv6", "network settings") != 0;
}

void NetworkInfoImpl::SetQorIpv6Enabled(bool enable) {
    WriteSetting(NM::kConfig, NM::kConfigId, "qorIpv6", enable, "network settings");
}

bool NetworkInfoImpl::GetQorIpv6Enabled() { return IsQorIpv6Enabled(); }

// The read is made only for its refusal on an unknown key. Any existing instance gets 1.
uint32 NetworkInfoImpl::GetNetstackInstanceState(std::string const &key) {
    ReadSetting(NM::kNetstack, key, "routerAdv", "network stack instance");
    return 1;
}

// Opens the store, then returns a fixed value that does not depend on it.
uint32 NetworkInfoImpl::GetNetstackInstanceMaxConnectionsDefault() {
    Store::Open();
    return 11000;
}

bool NetworkInfoImpl::GetNetstackInstanceIpv6EnabledDefault() {
    Store::Open();
    return true;
}

std::string NetworkInfoImpl::GetNetstackInstanceCongestionAlgoDefault() {
    Store::Open();
    return "newreno";
}

// Only whether CheckName returns an empty string matters, so the "Name" prefix never appears in
// any output.
bool NetworkInfoImpl::IsNetworkObjectNameValid(std::string const &name, bool isPortsetName) {
    return NM::CheckName("Name", name, isPortsetName).empty();
}

void NetworkInfoImpl::LoadConfig() { QorCtlObject::LoadConfig(); }

void NetworkInfoImpl::Refresh() {
    Store::Open();
    RefreshAllSnapshots();
}

std::string NetworkInfoImpl::GetName() const { return "network"; }

// Prints the configured maximum from the store, then nests the printout of the single switch info
// object.
void NetworkInfoImpl::Print(Util::ObjectPrinter *printer) {
    Util::ObjectPrinter fallback;
    Util::ObjectPrinter &p = printer ? *printer : fallback;
    p.Begin("Area network");
    p.Field("Host", Model::HostName());
    p.Field("Covers", "virtual switches, NICs, routing and DNS");
    p.Field("Maximum virtual switches", GetConfiguredMaxVirtualSwitches());
    LibrarySwitchInfo()->Print(&p);
    p.End();
}

std::vector<HostCtl::Network::PortGroup *> NetworkInfoImpl::GetAllPortGroups() { return GroupsOf("", true); }

std::vector<HostCtl::Lib::HostCtlObject *> NetworkInfoImpl::GetChildren() {
    Store::Open();
    return {LibrarySwitchInfo()};
}

}  // namespace Network
}  // namespace QorCtl

// ---- Ports ----

namespace QorCtl {
namespace Network {

PortImpl::~PortImpl() {}

namespace {

// A port of a switch in use by an uplink or a host interface.
class PortObject : public PortImpl, public QorCtl::Lib::QorCtlObject {
public:
    // Holds names only, with no cell. Each Refresh checks the store directly.
    PortObject(std::string vswitch, std::string client, bool uplink)
        : vswitch_(std::move(vswitch)), client_(std::move(client)), uplink_(uplink) {}

    // An uplink port is present while its uplink record names this switch. An interface port is
    // present while its port group exists on this switch. Example: if qk0 moves to a port group on
    // vs1, Refresh of vs0:qk0 throws net.port.gone.
    void Refresh() override {
        bool present = false;
        Store::Read([&](Store::Txn &txn) {
            Store::Object o, g;
            if (uplink_)
                present = txn.Find(NM::kUplink, client_, o) && o.rec.Text("switch") == vswitch_;
            else
                present = txn.Find(NM::kInterface, client_, o) &&
                          txn.Find(NM::kPortGroup, o.rec.Text("portgroup"), g) && g.rec.Text("switch") == vswitch_;
        });
        if (!present)
            throw HostCtlException("Port of " + client_ + " on virtual switch " + vswitch_ + " no longer exists",
                                   VobMessage("net.port.gone", {vswitch_, client_}));
    }
    std::string GetName() const override { return vswitch_ + ":" + client_; }
    void Print(Util::ObjectPrinter *printer) override {
        Util::ObjectPrinter fallback;
        Util::ObjectPrinter &p = printer ? *printer : fallback;
        p.Begin("Port " + GetName());
        p.Field("Client", client_);
        p.Field("Client type", uplink_ ? "uplink" : "host interface");
        p.End();
    }
    std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override { return {}; }

private:
    std::string vswitch_, client_;
    bool uplink_;
};

// One PortObject per key, kept for the life of the process. The same port is returned as the same
// pointer on every listing.
PortImpl *PortFor(std::string const &vswitch, std::string const &client, bool uplink) {
    static std::mutex mutex;
    static auto *ports = new std::map<std::string, PortImpl *>;
    std::lock_guard<std::mutex> lock(mutex);
    // The parts are joined with newlines and a trailing u or i. An uplink and an interface with
    // the same client name on one switch therefore get separate objects. Example key:
    // "vs0\nqmnic0\nu".
    PortImpl *&slot = (*ports)[vswitch + '\n' + client + (uplink ? "\nu" : "\ni")];
    if (!slot) slot = new PortObject(vswitch, client, uplink);
    return slot;
}

// The ports in use on a switch: its uplinks in order, then its host
// interfaces by name (only those on portGroup, when given, and then no
// uplinks). Throws when the switch or port group is gone.
std::vector<PortImpl *> PortsOf(std::string const &vswitch, std::string const &portGroup) {
    // With a port group given, vswitch is used only for naming the ports and for the gone path.
    // Only interfaces are listed.
    std::vector<std::string> uplinks, clients;
    bool found = true;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        if (!portGroup.empty()) {
            found = txn.Find(NM::kPortGroup, portGroup, o);
            if (found) clients = NM::UsersOfPortGroup(txn, portGroup);
            return;
        }
        found = txn.Find(NM::kSwitch, vswitch, o);
        if (!found) return;
        uplinks = NM::UplinksOf(txn, vswitch);
        clients = NM::UsersOfSwitch(txn, vswitch);
    });
    if (!found) {
        if (!portGroup.empty()) {
            MarkGone(NM::kPortGroup, portGroup);
            Store::Gone(NM::kPortGroup, portGroup);
        }
        MarkGone(NM::kSwitch, vswitch);
        Store::Gone(NM::kSwitch, vswitch);
    }
    // Clients are sorted by name; uplinks keep their store order. Example: uplinks [qmnic1,
    // qmnic0] and interfaces qk2 and qk0 list as qmnic1, qmnic0, qk0, qk2.
    std::sort(clients.begin(), clients.end());
    std::vector<PortImpl *> out;
    for (std::string const &u : uplinks) out.push_back(PortFor(vswitch, u, true));
    for (std::string const &c : clients) out.push_back(PortFor(vswitch, c, false));
    return out;
}

}  // namespace

// The dynamic_cast holds because GetVirtualSwitches builds each element with SwitchFor.
std::vector<HostCtl::Network::Port *> AllPorts() {
    std::vector<HostCtl::Network::Port *> out;
    for (HostCtl::Network::VirtualSwitch *s : VirtualSwitchInfoImpl().GetVirtualSwitches())
        for (PortImpl *p : PortsOf(dynamic_cast<VirtualSwitchImpl *>(s)->GetName(), "")) out.push_back(p);
    return out;
}

// ---- PortsetImpl ----

namespace {

struct PortsetObject : PortsetImpl {
    explicit PortsetObject(NetCell *cell) : PortsetImpl(cell) {}
};

// One PortsetImpl per cell. This map and its mutex are separate from the Registry.
PortsetImpl *PortsetFor(NetCell *cell) {
    static std::mutex mutex;
    static auto *portsets = new std::map<NetCell *, PortsetImpl *>;
    std::lock_guard<std::mutex> lock(mutex);
    PortsetImpl *&slot = (*portsets)[cell];
    if (!slot) slot = new PortsetObject(cell);
    return slot;
}

}  // namespace

PortsetImpl::PortsetImpl(NetCell *cell) : cell_(cell) {}

PortsetImpl *PortsetImpl::Lookup(std::string const &name) {
    Store::Object o;
    bool found = false;
    Store::Read([&](Store::Txn &txn) { found = txn.Find(NM::kSwitch, name, o); });
    if (!found) NM::NoSwitch(name);
    return PortsetFor(Track(o));
}

// Returns the VirtualSwitchImpl from the same Registry slot SwitchFor fills. Every forwarder below
// therefore shares the switch object's snapshot and gone flag.
VirtualSwitchImpl *PortsetImpl::Switch() {
    cell_->CheckLive();
    Registry &r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    VirtualSwitchImpl *&slot = r.switches[cell_];
    if (!slot) slot = new SwitchObject(cell_);
    return slot;
}

void PortsetImpl::Destroy() { Switch()->Destroy(); }
uint32 PortsetImpl::GetFlags() { return Switch()->GetFlags(); }
std::string PortsetImpl::GetName() { return Switch()->GetName(); }
// The const overload skips the liveness test and answers from the cell.
std::string PortsetImpl::GetName() const { return cell_->Id(); }
std::string PortsetImpl::GetType() { return Switch()->GetType(); }
void PortsetImpl::SetType(std::string type) { Switch()->SetType(type); }
uint32 PortsetImpl::GetNumPorts() { return Switch()->GetNumPorts(); }
void PortsetImpl::SetNumPorts(uint32 ports) { Switch()->SetNumPorts(ports); }
uint32 PortsetImpl::GetNumConfiguredPorts() { return Switch()->GetNumConfiguredPorts(); }
uint32 PortsetImpl::GetPortsInUse() { return Switch()->GetPortsInUse(); }
uint32 PortsetImpl::GetPortsAvailable() { return Switch()->GetPortsAvailable(); }
uint32 PortsetImpl::GetNumAccessPorts() { return Switch()->GetNumAccessPorts(); }
uint32 PortsetImpl::GetNumAccessPortsInUse() { return Switch()->GetNumAccessPortsInUse(); }
std::vector<std::string> PortsetImpl::GetUplinks() { return Switch()->GetUplinks(); }
std::string PortsetImpl::GetSwitchClass() { return Switch()->GetSwitchClass(); }

bool PortsetImpl::IsValidVirtualSwitch(std::string name) { return VirtualSwitchInfoImpl().SwitchExists(name); }

std::vector<PortImpl *> PortsetImpl::GetPortList() {
    cell_->CheckLive();
    return PortsOf(cell_->Id(), "");
}

// A standard switch has no distributed-switch UUID, so this returns an empty string once the
// switch is known live.
std::string PortsetImpl::GetDVSUUID() {
    cell_->CheckLive();
    return std::string();
}

void PortsetImpl::Restore() {
    // An empty edit: the switch is found again inside a write, its unchanged record is resubmitted
    // through Update, and the cell is refreshed. A missing switch marks the cell gone and throws.
    Change(cell_, [](Store::Txn &, Store::Object &) {});
}

void PortsetImpl::Refresh() { RefreshCell(cell_); }

void PortsetImpl::Print(Util::ObjectPrinter *printer) {
    Util::ObjectPrinter fallback;
    Util::ObjectPrinter &p = printer ? *printer : fallback;
    // The list is read once, and "Ports in use" is taken from its length, so the count and the
    // printed list agree within one printout.
    std::vector<PortImpl *> ports = GetPortList();
    p.Begin("Portset " + cell_->Id());
    p.Field("Type", GetType());
    p.Field("Ports", GetNumPorts());
    p.Field("Ports in use", uint32(ports.size()));
    std::string clients;
    for (PortImpl *port : ports) clients += (clients.empty() ? "" : ", ") + port->GetName();
    p.Field("Port list", clients);
    p.End();
}

std::vector<HostCtl::Lib::HostCtlObject *> PortsetImpl::GetChildren() {
    std::vector<HostCtl::Lib::HostCtlObject *> out;
    for (PortImpl *port : GetPortList()) out.push_back(port);
    return out;
}

namespace {
// The uplink must serve the switch.
void CheckUplinkOf(Store::Txn &txn, std::string const &vswitch, std::string const &uplink) {
    Store::Object up;
    if (!txn.Find(NM::kUplink, uplink, up) || up.rec.Text("switch") != vswitch)
        NM::Refuse("Physical NIC " + Model::Quote(uplink) + " is not an uplink of virtual switch " + vswitch, uplink);
}

// One VlanStats per (uplink, VLAN) pair, default-constructed and kept for the process. The same
// pointer is returned on every call.
HostCtl::Network::VlanStats *VlanStatsFor(std::string const &uplink, int64_t vlan) {
    static std::mutex mutex;
    static auto *stats = new std::map<std::pair<std::string, int64_t>, HostCtl::Network::VlanStats *>;
    std::lock_guard<std::mutex> lock(mutex);
    HostCtl::Network::VlanStats *&slot = (*stats)[{uplink, vlan}];
    if (!slot) slot = new HostCtl::Network::VlanStats;
    return slot;
}
}  // namespace

// Returns a newly allocated vector on each call; the VlanStats it points to are the shared ones
// from VlanStatsFor. The list is empty when the uplink's counters are off. Otherwise it holds one
// entry per distinct port group VLAN of the switch. Example: VLANs 10, 0 and 10 give [0, 10].
std::vector<HostCtl::Network::VlanStats *> *PortsetImpl::GetUplinkVlanStats(std::string uplink) {
    cell_->CheckLive();
    std::string id = cell_->Id();
    std::vector<int64_t> vlans;
    Store::Read([&](Store::Txn &txn) {
        Store::Object s, on;
        if (!txn.Find(NM::kSwitch, id, s)) Store::Gone(NM::kSwitch, id);
        CheckUplinkOf(txn, id, uplink);
        if (!txn.Find(NM::kVlanStats, uplink, on)) return;
        for (Store::Object const &g : txn.Children(NM::kPortGroup, id)) vlans.push_back(g.rec.Int("vlan"));
    });
    std::sort(vlans.begin(), vlans.end());
    vlans.erase(std::unique(vlans.begin(), vlans.end()), vlans.end());
    auto *out = new std::vector<HostCtl::Network::VlanStats *>;
    for (int64_t v : vlans) out->push_back(VlanStatsFor(uplink, v));
    return out;
}

// Idempotent: enabling counters that are already on, or disabling counters that are off, adds no
// object. Change still resubmits the switch record.
void PortsetImpl::SetUplinkVlanStatsEnabled(std::string uplink, bool enable) {
    Change(cell_, [&](Store::Txn &txn, Store::Object &s) {
        CheckUplinkOf(txn, s.id, uplink);
        Store::Object on;
        bool enabled = txn.Find(NM::kVlanStats, uplink, on);
        if (enable && !enabled) txn.Insert({NM::kVlanStats, uplink, Store::Record().Set("uplink", uplink)});
        if (!enable && enabled) txn.Remove(NM::kVlanStats, uplink);
    });
}

// ---- The rest of VirtualSwitchImpl ----

void VirtualSwitchImpl::RestoreUplinks() {
    // Builds the wanted order from the teaming policy's uplink order, keeping names that are host
    // NICs and not uplinks of another switch. The current uplinks not already listed follow.
    // Example: current [a, b] and order [b, c, x], where c is a free NIC and x is none, give [b,
    // c, a], so c is added.
    Change(cell_, [&](Store::Txn &txn, Store::Object &s) {
        HostCtl::Network::NicTeamingPolicy teaming = Configured<HostCtl::Network::NicTeamingPolicy>(s.rec);
        std::vector<std::string> current = NM::UplinksOf(txn, s.id), wanted;
        if (teaming.HasUplinkOrder())
            for (std::string const &n : teaming.GetUplinkOrder()) {
                Store::Object nic, up;
                if (!txn.Find(NM::kPnic, n, nic)) continue;
                if (txn.Find(NM::kUplink, n, up) && up.rec.Text("switch") != s.id) continue;
                if (std::find(wanted.begin(), wanted.end(), n) == wanted.end()) wanted.push_back(n);
            }
        for (std::string const &n : current)
            if (std::find(wanted.begin(), wanted.end(), n) == wanted.end()) wanted.push_back(n);
        // An unchanged order writes nothing beyond Change's resubmission of the switch.
        if (wanted == current) return;
        // Notes which uplinks had VLAN counters before RemoveUplinkObject takes away what refers
        // to each uplink, so the counters can be put back.
        std::vector<std::string> counted;
        for (std::string const &n : current) {
            Store::Object on;
            if (txn.Find(NM::kVlanStats, n, on)) counted.push_back(n);
            NM::RemoveUplinkObject(txn, n);
        }
        for (std::string const &n : wanted)
            txn.Insert({NM::kUplink, n, Store::Record().Set("switch", s.id).Set("pnic", n)});
        // Inserted after the uplinks, so each counter object's uplink already exists again. A
        // newly added uplink gets no counters.
        for (std::string const &n : counted) txn.Insert({NM::kVlanStats, n, Store::Record().Set("uplink", n)});
    });
}

// Throws, after marking the cell gone, when the switch has been removed; otherwise it only
// refreshes the snapshot.
void VirtualSwitchImpl::FcoeTestBusySwitch() {
    // No FCoE adapter of this host is bound to a NIC, so no uplink carries
    // FCoE traffic; what remains is that the switch is still there.
    RefreshCell(cell_);
}

// Only writes warnings to stderr and never throws. live holds this switch's uplinks whose NIC has
// link, in the policy's order when it has one, otherwise in switch order. Example: order [a, b, c]
// with uplinks [a, b], both with link, gives live [a, b], which draws the fewer-than-3 warning.
void VirtualSwitchImpl::CheckBeacon(HostCtl::Network::NicTeamingPolicy policy, std::string where) {
    try {
        std::string id = cell_->Id();
        bool beaconOn = false;
        std::vector<std::string> live;
        bool found = false;
        std::vector<std::string> order = policy.HasUplinkOrder() ? policy.GetUplinkOrder() : std::vector<std::string>();
        Store::Read([&](Store::Txn &txn) {
            Store::Object s, nic;
            found = txn.Find(NM::kSwitch, id, s);
            if (!found) return;
            beaconOn = s.rec.Int("beacon") != 0;
            std::vector<std::string> uplinks = NM::UplinksOf(txn, id);
            for (std::string const &u : order.empty() ? uplinks : order)
                if (std::find(uplinks.begin(), uplinks.end(), u) != uplinks.end() && txn.Find(NM::kPnic, u, nic) &&
                    nic.rec.Int("link") != 0)
                    live.push_back(u);
        });
        // A switch removed since the handle was made returns without any warning.
        if (!found) return;
        // Warnings apply only when the policy's link criteria ask for beacon and do not ignore it.
        bool wanted = policy.HasLinkCriteria() && policy.GetLinkCriteria().HasBeacon() &&
                      !policy.GetLinkCriteria().IgnoreBeacon();
        if (!wanted) return;
        // A non-empty where is placed before "on virtual switch" plus the id; an empty one gives
        // "Virtual switch" plus the id.
        std::string subject = where.empty() ? "Virtual switch " + id : where + " on virtual switch " + id;
        if (!beaconOn)
            std::fprintf(stderr, "Warning: %s asks for beacon probing, which is off on the switch\n", subject.c_str());
        if (live.size() < 3)
            std::fprintf(stderr,
                         "Warning: %s asks for beacon probing with %u uplink(s) with link; it needs at least 3 to "
                         "tell which one failed\n",
                         subject.c_str(), unsigned(live.size()));
    } catch (...) {
        // A check that cannot read the host has nothing to report.
    }
}

// ---- The rest of VirtualSwitchInfoImpl ----

namespace {
// LoadDVSCache requires the file's first line to equal this exactly.
char const kDvsCacheHeader[] = "qorctl distributed switch cache 1";

// An empty path, or one with an embedded NUL, is refused. fopen and ifstream receive c_str(),
// which would end the path at the first NUL.
void CheckPath(std::string const &path, char const *what) {
    if (path.empty() || path.find('\0') != std::string::npos)
        NM::Refuse(std::string(what) + " " + Model::Quote(path) + " is not a usable path", path);
}

[[noreturn]] void NoDVSwitch(std::string const &name) {
    throw HostCtlException(
        "No distributed switch " + Model::Quote(name) + " on this host; it takes part in no distributed switching",
        VobMessage("net.dvswitch.unknown", {name}));
}
}  // namespace

// Every call ends in a refusal: the first failing check supplies the reason, otherwise a closing
// message does. Example: a valid name with an id, no clash, 64 ports and MTU 1000 gives the MTU
// range message [1280, 9000]. Zero ports passes the range [0, 4096].
HostCtl::Network::DVSwitch *VirtualSwitchInfoImpl::AddDVSwitch(std::string const &name, std::string const &id,
                                                               std::string const &switchClass,
                                                               std::string const &uplinkPortGroup, uint32 ports,
                                                               uint32 mtu, bool) {
    std::string why = NM::CheckName("Distributed switch name", name, true);
    if (why.empty() && id.empty()) why = "Distributed switch " + name + " has no id";
    if (why.empty() && SwitchExists(name)) why = "A virtual switch named " + name + " already exists";
    if (why.empty() && ports > NM::kMaxPortsSystemWide)
        why = "Number of ports for distributed switch " + name + " " + std::to_string(ports) + " is out of range [0, " +
              std::to_string(NM::kMaxPortsSystemWide) + "]";
    if (why.empty() && (mtu < NM::kMinMtu || mtu > NM::kMaxMtu))
        why = "MTU of distributed switch " + name + " " + std::to_string(mtu) + " is out of range [" +
              std::to_string(NM::kMinMtu) + ", " + std::to_string(NM::kMaxMtu) + "]";
    if (why.empty())
        why = "Distributed switch " + name + " (class " + Model::Quote(switchClass) + ", uplink port group " +
              Model::Quote(uplinkPortGroup) +
              ") cannot be added: this host is managed by no distributed switch manager and supports only "
              "the portset classes \"etherswitch\"";
    NM::Refuse(why, name);
}

// Returns a newly allocated vector on each call, holding the portset object of every switch; each
// cell is refreshed through Track.
std::vector<HostCtl::Network::Portset *> *VirtualSwitchInfoImpl::GetAllSwitches() {
    std::vector<Store::Object> found;
    Store::Read([&](Store::Txn &txn) { found = txn.List(NM::kSwitch); });
    auto *out = new std::vector<HostCtl::Network::Portset *>;
    for (Store::Object const &s : found) out->push_back(PortsetFor(Track(s)));
    return out;
}

std::vector<HostCtl::Network::DVSwitch *> VirtualSwitchInfoImpl::GetDVSwitches() {
    Store::Open();
    return {};
}

std::vector<HostCtl::Network::DVSwitch *> VirtualSwitchInfoImpl::GetOpaqueDVSwitches() {
    Store::Open();
    return {};
}

std::vector<HostCtl::Network::OpaqueSwitch *> *VirtualSwitchInfoImpl::GetOpaqueSwitches() {
    Store::Open();
    return new std::vector<HostCtl::Network::OpaqueSwitch *>;
}

// Opens the store, then always throws, since this host has no distributed switches.
HostCtl::Network::DVSwitch *VirtualSwitchInfoImpl::GetDVSwitchByName(std::string const &name) {
    Store::Open();
    NoDVSwitch(name);
}

bool VirtualSwitchInfoImpl::IsDVSwitch(std::string const &) {
    Store::Open();
    return false;
}

// Writes the header and one name per distributed switch; with none, only the header. The text goes
// to path.tmp and is renamed over path, so path is either replaced whole or left as it was. On any
// failure the temporary file is removed and the call refuses.
void VirtualSwitchInfoImpl::SaveDVSCache(std::string const &path) {
    CheckPath(path, "Distributed switch cache");
    Store::Open();
    std::string text = std::string(kDvsCacheHeader) + "\n";
    for (HostCtl::Network::DVSwitch *s : GetDVSwitches()) text += s->GetName() + "\n";
    std::string tmp = path + ".tmp";
    std::FILE *f = std::fopen(tmp.c_str(), "w");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose's result is checked too, since buffered write errors can surface only when the file
    // is closed.
    if (f) ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(tmp.c_str());
        NM::Refuse("Distributed switch cache " + Model::Quote(path) + " cannot be written", path);
    }
}

// Reads the file and changes nothing. A header-only file is accepted. Any non-empty further line
// is refused, because IsDVSwitch answers false for every name.
void VirtualSwitchInfoImpl::LoadDVSCache(std::string const &path) {
    CheckPath(path, "Distributed switch cache");
    Store::Open();
    std::ifstream in(path.c_str());
    std::string line;
    if (!in || !std::getline(in, line))
        NM::Refuse("Distributed switch cache " + Model::Quote(path) + " cannot be read", path);
    if (line != kDvsCacheHeader) NM::Refuse("File " + Model::Quote(path) + " is not a distributed switch cache", path);
    while (std::getline(in, line))
        if (!line.empty() && !IsDVSwitch(line))
            NM::Refuse("Distributed switch cache " + Model::Quote(path) + " names distributed switch " +
                           Model::Quote(line) + ", which this host does not have",
                       path);
}

void VirtualSwitchInfoImpl::RemoveStaleDVSState() {
    // Distributed-switch state lives only with distributed switches; a host
    // with none has none that could be stale.
    try {
        // Any exception from opening the store is swallowed, so this call never throws.
        Store::Open();
    } catch (...) {
    }
}

// The path and port id are validated first, so those refusals come before the unknown-switch
// refusal that always follows.
void VirtualSwitchInfoImpl::LoadDVPort(std::string const &switchId, std::string const &portId,
                                       std::string const &path) {
    CheckPath(path, "Distributed port state");
    if (portId.empty()) NM::Refuse("A distributed port needs an id", switchId);
    Store::Open();
    NoDVSwitch(switchId);
}

void VirtualSwitchInfoImpl::SaveDVPort(std::string const &switchId, std::string const &portId, std::string const &path,
                                       HostCtl::Network::VDSVersion) {
    CheckPath(path, "Distributed port state");
    if (portId.empty()) NM::Refuse("A distributed port needs an id", switchId);
    Store::Open();
    NoDVSwitch(switchId);
}

// Each switch is resubmitted through PortsetImpl::Restore. The first switch that throws stops the
// loop, leaving later switches untouched.
void VirtualSwitchInfoImpl::CreatePPS() {
    for (HostCtl::Network::VirtualSwitch *s : GetVirtualSwitches())
        PortsetImpl::Lookup(dynamic_cast<VirtualSwitchImpl *>(s)->GetName())->Restore();
}

// ---- The rest of PortGroupImpl ----

std::string PortGroupImpl::GetUidold(bool *found) {
    // Returns an empty string with *found false when no former name is recorded; found may be
    // null. Example: after renaming pg1 to pg2, pg2 answers "pg1" with *found true.
    cell_->CheckLive();
    std::string id = cell_->Id(), uid;
    bool has = false, exists = true;
    Store::Read([&](Store::Txn &txn) {
        Store::Object g, o;
        exists = txn.Find(NM::kPortGroup, id, g);
        has = exists && txn.Find(NM::kUidOld, id, o);
        if (has) uid = o.rec.Text("uid");
    });
    if (!exists) {
        cell_->gone.store(true);
        Store::Gone(NM::kPortGroup, id);
    }
    if (found) *found = has;
    return uid;
}

// Refuses when no former name is recorded. Otherwise it removes the net.uidold object in the same
// write that resubmits the group.
void PortGroupImpl::RemoveUidold() {
    Change(cell_, [&](Store::Txn &txn, Store::Object &g) {
        Store::Object o;
        if (!txn.Find(NM::kUidOld, g.id, o)) NM::Refuse("Port group " + g.id + " has no former name to forget", g.id);
        txn.Remove(NM::kUidOld, g.id);
    });
}

// Starts from the configured policy in the snapshot, applies Derive with the given policy, and
// writes the result back whole through SetConfigured.
#define QC_GROUP_DERIVED(P, Name)                                              \
    void PortGroupImpl::SetDerived##Name(HostCtl::Network::P policy) {         \
        HostCtl::Network::P p = Configured<HostCtl::Network::P>(cell_->Rec()); \
        p.Derive(policy);                                                      \
        SetConfigured(cell_, p);                                               \
    }
QC_GROUP_DERIVED(PortSecurityPolicy, SecurityPolicy)
QC_GROUP_DERIVED(NicCapabilities, NicCapabilities)
QC_GROUP_DERIVED(NicTeamingPolicy, TeamingPolicy)
QC_GROUP_DERIVED(ShapingPolicy, ShapingPolicy)
#undef QC_GROUP_DERIVED

std::vector<HostCtl::Network::Port *> PortGroupImpl::GetPorts() {
    cell_->CheckLive();
    std::vector<HostCtl::Network::Port *> out;
    // Passing the group's id makes PortsOf list only this group's host interfaces, sorted, with no
    // uplinks.
    for (PortImpl *p : PortsOf(cell_->Rec().Text("switch"), cell_->Id())) out.push_back(p);
    return out;
}

// A default-constructed parameter, returned without a liveness test.
HostCtl::Network::DVPortParam PortGroupImpl::GetDVPortParam() { return HostCtl::Network::DVPortParam(); }

HostCtl::Network::OpaqueNetworkParam PortGroupImpl::GetOpaqueNetworkParam() {
    return HostCtl::Network::OpaqueNetworkParam();
}

}  // namespace Network
}  // namespace QorCtl
