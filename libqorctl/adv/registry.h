// This process's view of the advanced options: one snapshot cell per option
// and branch, shared by every handle on it, and the library's own option and
// branch objects, one per path, made when first reached and kept for the
// life of the process.
//
// A cell holds the object as last read from the live state: when it was
// first reached, at its last Refresh, or after a change made through this
// process. Getters read the cell without touching the live state.
#ifndef LIBQORCTL_ADV_REGISTRY_H
#define LIBQORCTL_ADV_REGISTRY_H

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../host/model.h"
#include "adv/option.h"

namespace QorCtl {
namespace Adv {

// A lock for a few instructions' work: one atomic exchange to take when
// free, as cheap as a getter must be.
class SpinLock {
public:
    void lock() {
        while (flag_.exchange(true, std::memory_order_acquire))
            while (flag_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
    void unlock() { flag_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> flag_{false};
};

struct OptionCell {
    // What never changes for an option of the host.
    std::string path, branch, name;
    bool isString = false, hidden = false;
    uint32 intDefault = 0, intMin = 0, intMax = 0;
    std::string strDefault, validChars, description;

    // The value as last read; strValue under valueLock.
    std::atomic<uint32> intValue{0};
    std::atomic<bool> gone{false};
    mutable SpinLock valueLock;
    std::string strValue;

    // Throws "Advanced option <path> no longer exists" once the option was
    // found removed.
    void CheckLive() const {
        if (gone.load(std::memory_order_acquire)) Store::Gone(Model::kOptionKind, path);
    }
    std::string StrValue() const {
        std::lock_guard<SpinLock> lock(valueLock);
        return strValue;
    }
    void Assign(Model::OptionState const &state);
    Model::OptionState State() const;
};

struct BranchCell {
    std::string path, name;
    std::atomic<bool> gone{false};
    mutable SpinLock lock;                                // guards the three lists
    std::vector<HostCtl::Adv::AdvancedOption *> options;  // every option, in order
    std::vector<HostCtl::Adv::AdvancedOption *> visible;  // the options not hidden
    std::vector<std::string> branchPaths;                 // the sub-branches

    void CheckLive() const {
        if (gone.load(std::memory_order_acquire)) Store::Gone(Model::kBranchKind, path);
    }
};

// The cells of a path, read from the live state when first asked for; both
// throw HostCtlException for an unknown path.
OptionCell *OptionCellFor(std::string const &path);
BranchCell *BranchCellFor(std::string const &path);

// Re-read one cell from the live state; a removed object marks the cell
// gone and throws. A branch re-reads its options too.
void RefreshOption(OptionCell *cell);
void RefreshBranch(BranchCell *cell);
// Re-read every cell of this process (after a reboot or a loaded
// configuration).
void RefreshAllSnapshots();
// A change committed by this process: the cell takes the committed state.
void Committed(Model::OptionState const &state);

// Both throw HostCtlException for an unknown path.
HostCtl::Adv::AdvancedOption *LibraryOption(std::string const &path);
HostCtl::Adv::AdvancedOptionBranch *LibraryBranch(std::string const &path);

// "/Net/Tcpip" -> {"Net", "Tcpip"}; "/" -> {}.
std::vector<std::string> SplitPath(std::string const &path);

}  // namespace Adv
}  // namespace QorCtl

#endif
