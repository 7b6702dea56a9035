/*
 * Keeps one cell and one handle per option or branch path for the life of the process, so every
 * script object on a path shares the same cached data. Cells are made from a store read or a Model
 * call. Track fixes an option's type, limits and description when its cell is first made and
 * afterwards only updates the value. Fill rebuilds a branch's option and sub-branch lists. The
 * registry mutex guards only the maps and is not held while handles are built or the store is
 * read.
 */
#include "registry.h"

#include <map>
#include <memory>
#include <mutex>

#include "adv/option_impl.h"
#include "lib/exception.h"

namespace QorCtl {
namespace Adv {

namespace {

// Keyed by path; entries are never erased, so pointers handed out stay valid.
struct Registry {
    std::mutex mutex;
    std::map<std::string, OptionCell *> optionCells;
    std::map<std::string, BranchCell *> branchCells;
    std::map<std::string, HostCtl::Adv::AdvancedOption *> options;
    std::map<std::string, HostCtl::Adv::AdvancedOptionBranch *> branches;
};

// Never destroyed: scripts may hold these objects until the process ends,
// and a cell outlives every handle on it.
Registry &TheRegistry() {
    static Registry *registry = new Registry;
    return *registry;
}

// The cell for state, made or brought up to date.
OptionCell *Track(Model::OptionState const &state) {
    Registry &r = TheRegistry();
    OptionCell *cell;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // operator[] inserts a null slot the first time a path is seen. Fixed fields are set only
        // here; a later state with other limits or description leaves them as they are.
        OptionCell *&slot = r.optionCells[state.path];
        if (!slot) {
            slot = new OptionCell;
            slot->path = state.path;
            slot->branch = state.branch;
            slot->name = state.name;
            slot->isString = state.isString;
            slot->hidden = state.hidden;
            slot->intDefault = state.intDefault;
            slot->intMin = state.intMin;
            slot->intMax = state.intMax;
            slot->strDefault = state.strDefault;
            slot->validChars = state.validChars;
            slot->description = state.description;
        }
        cell = slot;
    }
    // Runs outside the mutex. Assign takes only the cell's value lock and clears gone, so a
    // tracked state revives a cell that a refresh had marked gone.
    cell->Assign(state);
    return cell;
}

HostCtl::Adv::AdvancedOption *HandleFor(OptionCell *cell) {
    Registry &r = TheRegistry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.options.find(cell->path);
        if (it != r.options.end()) return it->second;
    }
    // Built without the mutex because the handle's constructor calls OptionCellFor, which takes
    // it. If two threads both build a handle, the slot check keeps the first and deletes the
    // other, so every caller gets the same handle.
    std::vector<std::string> branch = SplitPath(cell->branch);
    HostCtl::Adv::AdvancedOption *made;
    if (cell->isString)
        made = new AdvancedStringOptionImpl(branch, cell->name);
    else
        made = new AdvancedIntegerOptionImpl(branch, cell->name);
    std::lock_guard<std::mutex> lock(r.mutex);
    HostCtl::Adv::AdvancedOption *&slot = r.options[cell->path];
    if (slot)
        delete made;  // another thread was first
    else
        slot = made;
    return slot;
}

// Reads the branch at path and its options in one read transaction; false
// when it does not exist.
bool ReadBranch(std::string const &path, Model::BranchState &branch, std::vector<Model::OptionState> &options) {
    bool found = false;
    Store::Read([&](Store::Txn &txn) {
        Store::Object b;
        if (!txn.Find(Model::kBranchKind, path, b)) return;
        found = true;
        branch.path = b.id;
        branch.name = b.rec.Text("name");
        for (Store::Object const &sub : txn.Children(Model::kBranchKind, b.id)) branch.branches.push_back(sub.id);
        for (Store::Object const &o : txn.Children(Model::kOptionKind, b.id)) options.push_back(Model::OptionOf(o));
    });
    return found;
}

// Handles are made before the spin lock is taken, since HandleFor takes the registry mutex. Both
// lists are then swapped in together, so readers never see one updated without the other; visible
// holds the same handles without hidden options.
void Fill(BranchCell *cell, Model::BranchState const &branch, std::vector<Model::OptionState> const &options) {
    std::vector<HostCtl::Adv::AdvancedOption *> all, visible;
    for (Model::OptionState const &o : options) {
        HostCtl::Adv::AdvancedOption *handle = HandleFor(Track(o));
        all.push_back(handle);
        if (!o.hidden) visible.push_back(handle);
    }
    std::lock_guard<SpinLock> lock(cell->lock);
    cell->options.swap(all);
    cell->visible.swap(visible);
    cell->branchPaths = branch.branches;
}

}  // namespace

void OptionCell::Assign(Model::OptionState const &state) {
    std::lock_guard<SpinLock> lock(valueLock);
    strValue = state.strValue;
    intValue.store(state.intValue, std::memory_order_relaxed);
    gone.store(false, std::memory_order_release);
}

// Fixed fields are read without a lock, since only Track's first creation writes them. The value
// pair is read under valueLock, so intValue and strValue come from one Assign.
Model::OptionState OptionCell::State() const {
    Model::OptionState o;
    o.path = path;
    o.branch = branch;
    o.name = name;
    o.isString = isString;
    o.hidden = hidden;
    o.intDefault = intDefault;
    o.intMin = intMin;
    o.intMax = intMax;
    o.strDefault = strDefault;
    o.validChars = validChars;
    o.description = description;
    std::lock_guard<SpinLock> lock(valueLock);
    o.intValue = intValue.load(std::memory_order_relaxed);
    o.strValue = strValue;
    return o;
}

// Skips the leading '/' and splits at each further '/': "/Net/Tcp" gives {"Net","Tcp"}, "/" gives
// nothing, and "/Net/" gives {"Net"}.
std::vector<std::string> SplitPath(std::string const &path) {
    std::vector<std::string> parts;
    std::string p = Model::NormalizePath(path);
    for (size_t pos = 1; pos < p.size();) {
        size_t slash = p.find('/', pos);
        if (slash == std::string::npos) slash = p.size();
        parts.push_back(p.substr(pos, slash - pos));
        pos = slash + 1;
    }
    return parts;
}

OptionCell *OptionCellFor(std::string const &path) {
    std::string p = Model::NormalizePath(path);
    Registry &r = TheRegistry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.optionCells.find(p);
        if (it != r.optionCells.end()) return it->second;
    }
    // A known path costs no store read; otherwise Model fetches the current state.
    return Track(Model::GetOption(p));  // throws for an unknown path
}

BranchCell *BranchCellFor(std::string const &path) {
    std::string p = Model::NormalizePath(path);
    Registry &r = TheRegistry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.branchCells.find(p);
        if (it != r.branchCells.end()) return it->second;
    }
    Model::BranchState branch;
    std::vector<Model::OptionState> options;
    // The store is read before the mutex is taken; a missing branch goes to Model::GetBranch only
    // for its error.
    if (!ReadBranch(p, branch, options)) Model::GetBranch(p);  // throws the unknown-branch error
    BranchCell *cell;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        BranchCell *&slot = r.branchCells[p];
        if (!slot) {
            slot = new BranchCell;
            slot->path = branch.path;
            slot->name = branch.name;
        }
        cell = slot;
    }
    // Reached only on a path's first lookup; later lookups return the cell as last filled, until
    // RefreshBranch refills it.
    Fill(cell, branch, options);
    return cell;
}

void RefreshOption(OptionCell *cell) {
    bool found = false;
    Model::OptionState state;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        found = txn.Find(Model::kOptionKind, cell->path, o);
        if (found) state = Model::OptionOf(o);
    });
    if (!found) {
        cell->gone.store(true, std::memory_order_release);
        Store::Gone(Model::kOptionKind, cell->path);
    }
    cell->Assign(state);
}

void RefreshBranch(BranchCell *cell) {
    Model::BranchState branch;
    std::vector<Model::OptionState> options;
    if (!ReadBranch(cell->path, branch, options)) {
        cell->gone.store(true, std::memory_order_release);
        Store::Gone(Model::kBranchKind, cell->path);
    }
    cell->gone.store(false, std::memory_order_release);
    Fill(cell, branch, options);
}

void RefreshAllSnapshots() {
    std::vector<OptionCell *> options;
    std::vector<BranchCell *> branches;
    {
        Registry &r = TheRegistry();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (auto const &kv : r.optionCells) options.push_back(kv.second);
        for (auto const &kv : r.branchCells) branches.push_back(kv.second);
    }
    // All options are read in one transaction, so every cell is compared against one view: a
    // tracked path missing from it is marked gone, and the others take the new value.
    std::map<std::string, Model::OptionState> now;
    std::map<std::string, bool> branchesNow;
    Store::Read([&](Store::Txn &txn) {
        for (Store::Object const &o : txn.List(Model::kOptionKind)) now[o.id] = Model::OptionOf(o);
    });
    for (OptionCell *cell : options) {
        auto it = now.find(cell->path);
        if (it == now.end())
            cell->gone.store(true, std::memory_order_release);
        else
            cell->Assign(it->second);
    }
    // Each branch is refreshed with its own read; an error for one does not stop the rest.
    for (BranchCell *cell : branches) {
        try {
            RefreshBranch(cell);
        } catch (HostCtl::Lib::HostCtlException const &) {
            // marked gone; its handles say so when used
        }
    }
}

// Track updates the cell that every handle on the path reads.
void Committed(Model::OptionState const &state) { Track(state); }

HostCtl::Adv::AdvancedOption *LibraryOption(std::string const &path) { return HandleFor(OptionCellFor(path)); }

HostCtl::Adv::AdvancedOptionBranch *LibraryBranch(std::string const &path) {
    BranchCell *cell = BranchCellFor(path);
    Registry &r = TheRegistry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.branches.find(cell->path);
        if (it != r.branches.end()) return it->second;
    }
    HostCtl::Adv::AdvancedOptionBranch *made;
    if (cell->path == "/") {
        made = new AdvancedOptionBranchImpl();
    } else {
        // "/Net/Tcp" splits into parent {"Net"} and name "Tcp", the form the branch constructor
        // joins back.
        std::vector<std::string> parts = SplitPath(cell->path);
        std::string name = parts.back();
        parts.pop_back();
        made = new AdvancedOptionBranchImpl(parts, name);
    }
    // The same double check as in HandleFor keeps one handle per path.
    std::lock_guard<std::mutex> lock(r.mutex);
    HostCtl::Adv::AdvancedOptionBranch *&slot = r.branches[cell->path];
    if (slot)
        delete made;
    else
        slot = made;
    return slot;
}

}  // namespace Adv
}  // namespace QorCtl
