/*
 * Gives scripts handles on advanced options and option branches; each handle wraps a shared cell
 * from the registry that caches one option's or branch's data. Getters check that the cell is
 * live, then read it. Setters go through Model and pass the committed state to Committed, so every
 * handle on the same path sees the new value at once. Branches list their options and sub-branches
 * from their cell and return the registry's handles, one per path, which is why lookups compare
 * full paths.
 */
#include "adv/option_impl.h"

#include <algorithm>

#include "registry.h"
#include "../host/model.h"
#include "lib/exception.h"
#include "util/object_printer.h"

using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;

namespace HostCtl {
namespace Adv {

int AdvancedIntegerOption::GetType() const { return ADV_OPTION_INT_TYPE; }

int AdvancedStringOption::GetType() const { return ADV_OPTION_STRING_TYPE; }

}  // namespace Adv
}  // namespace HostCtl

namespace QorCtl {
namespace Adv {

namespace {

// Shared by the integer and string handles; a null printer means a local printer on std::cout. The
// state is copied once, so all lines show one value even if a commit lands meanwhile. String
// options show a quoted default and valid characters, integer ones their default, minimum and
// maximum.
void PrintOption(Util::ObjectPrinter *printer, OptionCell const *cell) {
    cell->CheckLive();
    Model::OptionState o = cell->State();
    Util::ObjectPrinter fallback;
    Util::ObjectPrinter &p = printer ? *printer : fallback;
    p.Begin("Option " + o.path);
    p.Field("Type", o.isString ? "string" : "integer");
    p.Field("Value", o.ValueText());
    if (o.isString) {
        p.Field("Default", Model::Quote(o.strDefault));
        p.Field("Valid characters", Model::Quote(o.validChars));
    } else {
        p.Field("Default", o.intDefault);
        p.Field("Minimum", o.intMin);
        p.Field("Maximum", o.intMax);
    }
    p.Field("Hidden", o.hidden);
    p.Field("Description", o.description);
    p.End();
}

// A name within one branch: not empty and without '/'.
bool IsPlainName(std::string const &name) { return !name.empty() && name.find('/') == std::string::npos; }

}  // namespace

// ---- AdvancedOptionImpl ----

AdvancedOptionImpl::AdvancedOptionImpl(std::vector<std::string> const &branch, std::string const &name, int type)
    : cell_(OptionCellFor(Model::JoinPath(branch, name))) {
    // The cell's kind decides: asking for an integer handle on a string option's path throws
    // adv.option.type instead of giving a handle that reads the wrong value field. An unknown path
    // has already failed inside OptionCellFor.
    int actual = cell_->isString ? ADV_OPTION_STRING_TYPE : ADV_OPTION_INT_TYPE;
    if (actual != type)
        throw HostCtlException(
            "Option " + cell_->path + " is " +
                (cell_->isString ? "a string option, not an integer option" : "an integer option, not a string option"),
            VobMessage("adv.option.type", {cell_->path}));
    // Path and name come from the cell, so they are the forms the registry keys on, not the text
    // the caller passed.
    path_ = cell_->path;
    name_ = cell_->name;
}

std::string AdvancedOptionImpl::GetOptionName() {
    // Every getter calls CheckLive before reading; the cell's gone flag is set when a refresh no
    // longer finds the option in the store.
    cell_->CheckLive();
    return name_;
}

std::string AdvancedOptionImpl::GetOptionPath() {
    cell_->CheckLive();
    return path_;
}

std::string AdvancedOptionImpl::GetDescription() {
    cell_->CheckLive();
    return cell_->description;
}

// Model returns the committed state; Committed copies it into the shared cell, so other handles on
// this path see it without a Refresh.
void AdvancedOptionImpl::SetToDefault() { Committed(Model::SetToDefault(path_)); }

// Rereads this option from the store into the shared cell.
void AdvancedOptionImpl::Refresh() { RefreshOption(cell_); }

bool AdvancedOptionImpl::IsHidden() {
    cell_->CheckLive();
    return cell_->hidden;
}

std::string AdvancedOptionImpl::GetName() const { return path_; }

void AdvancedOptionImpl::Print(Util::ObjectPrinter *printer) { PrintOption(printer, cell_); }

// Returns the registry's single handle for path, created on first use.
HostCtl::Adv::AdvancedOption *AdvancedOptionImpl::FindOption(std::string const &path) { return LibraryOption(path); }

// ---- AdvancedIntegerOptionImpl ----

AdvancedIntegerOptionImpl::AdvancedIntegerOptionImpl(std::vector<std::string> const &branch, std::string const &name)
    : AdvancedOptionImpl(branch, name, ADV_OPTION_INT_TYPE) {}

// A copy shares the cell pointer, so it sees every change the original sees.
AdvancedIntegerOptionImpl::AdvancedIntegerOptionImpl(AdvancedIntegerOptionImpl const &other) = default;

uint32 AdvancedIntegerOptionImpl::GetDefaultValue() {
    cell_->CheckLive();
    return cell_->intDefault;
}

uint32 AdvancedIntegerOptionImpl::GetMinimum() {
    cell_->CheckLive();
    return cell_->intMin;
}

uint32 AdvancedIntegerOptionImpl::GetMaximum() {
    cell_->CheckLive();
    return cell_->intMax;
}

uint32 AdvancedIntegerOptionImpl::GetValue() {
    cell_->CheckLive();
    // A relaxed atomic load without the value lock; a lone integer needs no pairing with the
    // string value.
    return cell_->intValue.load(std::memory_order_relaxed);
}

// The committed state then updates the cell, as in SetToDefault.
void AdvancedIntegerOptionImpl::SetValue(uint32 value) { Committed(Model::SetIntValue(path_, value)); }

void AdvancedIntegerOptionImpl::Print(Util::ObjectPrinter *printer) { PrintOption(printer, cell_); }

bool AdvancedIntegerOptionImpl::IsHidden() { return AdvancedOptionImpl::IsHidden(); }

void AdvancedIntegerOptionImpl::SetToDefault() { AdvancedOptionImpl::SetToDefault(); }

void AdvancedIntegerOptionImpl::Refresh() { AdvancedOptionImpl::Refresh(); }

std::string AdvancedIntegerOptionImpl::GetName() const { return AdvancedOptionImpl::GetName(); }

// ---- AdvancedStringOptionImpl ----

AdvancedStringOptionImpl::AdvancedStringOptionImpl(std::vector<std::string> const &branch, std::string const &name)
    : AdvancedOptionImpl(branch, name, ADV_OPTION_STRING_TYPE) {}

AdvancedStringOptionImpl::AdvancedStringOptionImpl(AdvancedStringOptionImpl const &other) = default;

std::string AdvancedStringOptionImpl::GetDefaultValue() {
    cell_->CheckLive();
    return cell_->strDefault;
}

std::string AdvancedStringOptionImpl::GetValidCharacters() {
    cell_->CheckLive();
    return cell_->validChars;
}

std::string AdvancedStringOptionImpl::GetValue() {
    cell_->CheckLive();
    return cell_->StrValue();
}

void AdvancedStringOptionImpl::SetValue(std::string const &value) { Committed(Model::SetStringValue(path_, value)); }

bool AdvancedStringOptionImpl::IsHidden() { return AdvancedOptionImpl::IsHidden(); }

void AdvancedStringOptionImpl::Print(Util::ObjectPrinter *printer) { PrintOption(printer, cell_); }

void AdvancedStringOptionImpl::SetToDefault() { AdvancedOptionImpl::SetToDefault(); }

void AdvancedStringOptionImpl::Refresh() { AdvancedOptionImpl::Refresh(); }

std::string AdvancedStringOptionImpl::GetName() const { return AdvancedOptionImpl::GetName(); }

// ---- AdvancedOptionBranchImpl ----

AdvancedOptionBranchImpl::AdvancedOptionBranchImpl() : path_("/"), cell_(BranchCellFor("/")) {}

// An unknown branch throws inside BranchCellFor; path_ takes the cell's path.
AdvancedOptionBranchImpl::AdvancedOptionBranchImpl(std::vector<std::string> const &path, std::string const &name)
    : cell_(BranchCellFor(Model::JoinPath(path, name))) {
    path_ = cell_->path;
}

AdvancedOptionBranchImpl::AdvancedOptionBranchImpl(AdvancedOptionBranchImpl const &other) = default;

std::string AdvancedOptionBranchImpl::GetBranchName() {
    cell_->CheckLive();
    return cell_->name;
}

// Without an argument, hidden options are left out.
std::vector<HostCtl::Adv::AdvancedOption *> AdvancedOptionBranchImpl::GetOptions() { return GetOptions(false); }

std::vector<HostCtl::Adv::AdvancedOption *> AdvancedOptionBranchImpl::GetOptions(bool includeHidden) {
    cell_->CheckLive();
    // Returns a copy taken under the spin lock, so the caller's list stays as it is when a refresh
    // swaps the cell's lists.
    std::lock_guard<SpinLock> lock(cell_->lock);
    return includeHidden ? cell_->options : cell_->visible;
}

HostCtl::Adv::AdvancedOption *AdvancedOptionBranchImpl::GetOptionByName(std::string const &name) {
    cell_->CheckLive();
    // Only a plain name is searched: "Tcp" is joined to this branch's path and compared with each
    // handle's full path, hidden options included. An empty name, "a/b", or a name that is not
    // found all throw adv.option.unknown.
    if (IsPlainName(name)) {
        std::string path = Model::JoinPath(SplitPath(path_), name);
        std::lock_guard<SpinLock> lock(cell_->lock);
        for (HostCtl::Adv::AdvancedOption *o : cell_->options)
            if (dynamic_cast<AdvancedOptionImpl *>(o)->GetName() == path) return o;
    }
    throw HostCtlException("No advanced option " + Model::Quote(name) + " in branch " + path_,
                           VobMessage("adv.option.unknown", {path_, name}));
}

std::vector<HostCtl::Adv::AdvancedOptionBranch *> AdvancedOptionBranchImpl::GetBranches() {
    cell_->CheckLive();
    std::vector<std::string> paths;
    {
        std::lock_guard<SpinLock> lock(cell_->lock);
        // Paths are copied and the spin lock is released before LibraryBranch, which takes the
        // registry mutex and may read the store.
        paths = cell_->branchPaths;
    }
    std::vector<HostCtl::Adv::AdvancedOptionBranch *> result;
    for (std::string const &p : paths) result.push_back(LibraryBranch(p));
    return result;
}

HostCtl::Adv::AdvancedOptionBranch *AdvancedOptionBranchImpl::GetBranchByName(std::string const &name) {
    cell_->CheckLive();
    if (IsPlainName(name)) {
        std::string path = Model::JoinPath(SplitPath(path_), name);
        bool known;
        {
            std::lock_guard<SpinLock> lock(cell_->lock);
            known = std::find(cell_->branchPaths.begin(), cell_->branchPaths.end(), path) != cell_->branchPaths.end();
        }
        // Going through LibraryBranch returns the same handle each time.
        if (known) return LibraryBranch(path);
    }
    throw HostCtlException("No advanced option branch " + Model::Quote(name) + " in branch " + path_,
                           VobMessage("adv.branch.unknown", {path_, name}));
}

void AdvancedOptionBranchImpl::Print(Util::ObjectPrinter *printer) {
    cell_->CheckLive();
    Util::ObjectPrinter fallback;
    Util::ObjectPrinter &p = printer ? *printer : fallback;
    // Hidden options are printed too, marked " (hidden)". Sub-branches print through the same
    // printer inside this Begin/End, so they nest one level deeper, e.g. "Branch /:" then "
    // Branch /Net:".
    std::vector<HostCtl::Adv::AdvancedOption *> options = GetOptions(true);
    p.Begin("Branch " + path_);
    for (HostCtl::Adv::AdvancedOption *option : options) {
        Model::OptionState o = OptionCellFor(option->GetName())->State();
        p.Field(o.name, o.ValueText() + (o.hidden ? " (hidden)" : ""));
    }
    for (HostCtl::Adv::AdvancedOptionBranch *b : GetBranches()) dynamic_cast<AdvancedOptionBranchImpl *>(b)->Print(&p);
    p.End();
}

void AdvancedOptionBranchImpl::Refresh() { RefreshBranch(cell_); }

std::string AdvancedOptionBranchImpl::GetName() const { return path_; }

// Sub-branches first, then every option, hidden ones included.
std::vector<HostCtl::Lib::HostCtlObject *> AdvancedOptionBranchImpl::GetChildren() {
    std::vector<HostCtl::Lib::HostCtlObject *> children;
    for (HostCtl::Adv::AdvancedOptionBranch *b : GetBranches()) children.push_back(b);
    for (HostCtl::Adv::AdvancedOption *o : GetOptions(true)) children.push_back(o);
    return children;
}

}  // namespace Adv
}  // namespace QorCtl
