// The roots of the library's object model.
//
// Every live host object (options and branches, the host, the area roots and
// everything below them) is a HostCtlObject; every implementation object is
// also a QorCtlObject. Both are virtual bases, so a pointer to any of them is
// found through the object's virtual table.
//
// The host's live state is shared by every process on the machine: the
// first use by any process boots it (the built-in default host, then the
// saved configuration file), and every process sees every committed change.
// Its place is the environment variable QORCTL_STATE, else
// /run/qorctl/host.db.
//
// The configuration is host-wide: SaveConfig and LoadConfig on any object
// write or read the configuration of the whole host, in the file named by
// SetConfigFile, else by the environment variable QORCTL_CONFIG, else
// /var/lib/qorctl/host.conf.
#ifndef HOSTCTL_LIB_OBJECT_H
#define HOSTCTL_LIB_OBJECT_H

#include <iosfwd>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "annotate.h"
#include "types.h"

namespace QorCtl {
namespace Util {
class ObjectPrinter;
}
namespace Config {
class ConfigFile;
}
}  // namespace QorCtl

namespace HostCtl {
namespace Lib {

// Every virtual method of a host object declares HostCtlException unless
// marked otherwise; overrides in derived classes inherit their facts.
class QC_VIRTUALS_THROW(HC_EXCEPTION) HostCtlObject {
public:
    virtual ~HostCtlObject();
    // Re-reads the object from the host; throws if it no longer exists.
    virtual void Refresh() = 0;
    // Writes the host's configuration to the configuration file.
    virtual void SaveConfig() = 0;
    // Replaces the host's configuration by the one in the configuration
    // file; a file that fails any check is refused and nothing changes.
    virtual void LoadConfig() = 0;
    // Writes the object as indented "label: value" lines.
    virtual void Print(std::ostream &out) = 0;
    // The object's name (for options and branches, their path).
    QC_NOTHROW virtual std::string GetName() const = 0;
    // The objects below this one; they belong to the library.
    virtual std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() = 0;
};

}  // namespace Lib
}  // namespace HostCtl

namespace QorCtl {
namespace Lib {

class QorCtlObject : public virtual HostCtl::Lib::HostCtlObject {
public:
    // Opens the host's live state, booting the host if no process has yet;
    // throws when the state cannot be opened or the host cannot boot (an
    // unreadable or damaged configuration file). Optional: the first use of
    // any object does the same.
    HC_THROWS static void Init();

    void Refresh() override = 0;
    void SaveConfig() override;
    void LoadConfig() override;
    void Print(std::ostream &out) override;
    std::string GetName() const override = 0;
    std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override;
    // Prints under a heading line "label:" (none when label is empty), every
    // line starting with prefix.
    virtual void Print(std::ostream &out, std::string label, std::string prefix);
    // Prints through printer; a null printer prints to standard output.
    virtual void Print(QorCtl::Util::ObjectPrinter *printer) = 0;
    // Chooses the configuration file for the whole host; an empty path goes
    // back to QORCTL_CONFIG or the default.
    QC_NOTHROW virtual void SetConfigFile(std::string path);

    void MarkConfigDirty() {}
    bool IsConfigDirty() { return true; }

    // The configuration file in use (shared; see lib/config_file.h).
    static boost::shared_ptr<QorCtl::Config::ConfigFile> GetConfigFile();
};

}  // namespace Lib
}  // namespace QorCtl

#endif
