// The library's advanced-option objects. Each is a handle on one option or
// branch of the host. Getters read a snapshot taken when the object was
// first reached in this process; Refresh re-reads it from the host's live
// state (a branch re-reads its options too), and a setter changes the live
// state and the snapshot. Handles on the same option in one process share
// the snapshot. Once the option or branch is found removed from the host,
// every method throws HostCtlException ("... no longer exists"). Objects returned by branches and FindOption belong
// to the library; objects built with the constructors belong to the caller.
#ifndef HOSTCTL_ADV_OPTION_IMPL_H
#define HOSTCTL_ADV_OPTION_IMPL_H

#include <string>
#include <vector>

#include "adv/option.h"
#include "annotate.h"
#include "lib/object.h"
#include "types.h"

namespace QorCtl {
namespace Adv {

// This process's snapshot of one option or branch, shared by every handle
// on it (defined inside the library).
struct OptionCell;
struct BranchCell;

class AdvancedOptionImpl : public virtual HostCtl::Adv::AdvancedOption, public virtual QorCtl::Lib::QorCtlObject {
public:
    std::string GetOptionName() override;
    std::string GetOptionPath() override;
    std::string GetDescription() override;
    void SetToDefault() override;
    void Refresh() override;
    // Hidden options are left out of AdvancedOptionBranch::GetOptions().
    virtual bool IsHidden();
    // The option's path.
    std::string GetName() const override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
    // The library's object for a path such as "/Net/TcpipHeapSize" (the
    // leading '/' may be left out).
    HC_THROWS QC_BORROWED static HostCtl::Adv::AdvancedOption *FindOption(std::string const &path);

protected:
    // A handle on option name in the branch whose path components are
    // branch; throws HostCtlException if there is no such option.
    AdvancedOptionImpl(std::vector<std::string> const &branch, std::string const &name, int type);
    AdvancedOptionImpl(AdvancedOptionImpl const &other) = default;
    std::string path_;
    QorCtl::Adv::OptionCell *cell_;

private:
    std::string name_;
};

class AdvancedIntegerOptionImpl : public virtual HostCtl::Adv::AdvancedIntegerOption,
                                  public virtual QorCtl::Adv::AdvancedOptionImpl {
public:
    // A handle on the integer option name in the branch whose path
    // components are branch ({"Net"}, "TcpipHeapSize").
    AdvancedIntegerOptionImpl(std::vector<std::string> const &branch, std::string const &name);
    AdvancedIntegerOptionImpl(QorCtl::Adv::AdvancedIntegerOptionImpl const &other);

    uint32 GetDefaultValue() override;
    uint32 GetMinimum() override;
    uint32 GetMaximum() override;
    uint32 GetValue() override;
    void SetValue(uint32 value) override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
    bool IsHidden() override;
    void SetToDefault() override;
    void Refresh() override;
    std::string GetName() const override;
};

class AdvancedStringOptionImpl : public virtual HostCtl::Adv::AdvancedStringOption,
                                 public virtual QorCtl::Adv::AdvancedOptionImpl {
public:
    AdvancedStringOptionImpl(std::vector<std::string> const &branch, std::string const &name);
    AdvancedStringOptionImpl(QorCtl::Adv::AdvancedStringOptionImpl const &other);

    std::string GetDefaultValue() override;
    std::string GetValidCharacters() override;
    std::string GetValue() override;
    void SetValue(std::string const &value) override;
    bool IsHidden() override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
    void SetToDefault() override;
    void Refresh() override;
    std::string GetName() const override;
};

class AdvancedOptionBranchImpl : public virtual HostCtl::Adv::AdvancedOptionBranch,
                                 public virtual QorCtl::Lib::QorCtlObject {
public:
    // The root branch.
    AdvancedOptionBranchImpl();
    // The branch name below the branch whose path components are path
    // ({}, "Net" is "/Net"); throws HostCtlException if there is none.
    AdvancedOptionBranchImpl(std::vector<std::string> const &path, std::string const &name);
    AdvancedOptionBranchImpl(QorCtl::Adv::AdvancedOptionBranchImpl const &other);

    std::string GetBranchName() override;
    std::vector<HostCtl::Adv::AdvancedOption *> GetOptions() override;
    HostCtl::Adv::AdvancedOption *GetOptionByName(std::string const &name) override;
    std::vector<HostCtl::Adv::AdvancedOptionBranch *> GetBranches() override;
    HostCtl::Adv::AdvancedOptionBranch *GetBranchByName(std::string const &name) override;
    // The branch's options; hidden ones too when includeHidden is set.
    virtual std::vector<HostCtl::Adv::AdvancedOption *> GetOptions(bool includeHidden);
    // The branch with its options and, recursively, its sub-branches.
    void Print(QorCtl::Util::ObjectPrinter *printer) override;
    void Refresh() override;
    // The branch's path, "/Net" ("/" for the root).
    std::string GetName() const override;

protected:
    // Sub-branches, then every option (hidden ones included).
    std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override;

private:
    std::string path_;
    QorCtl::Adv::BranchCell *cell_;
};

}  // namespace Adv
}  // namespace QorCtl

// The downcasts CastAdvInt and CastAdvString belong to the _qorctl module,
// not to the library: bindings/core/downcast.h.

#endif
