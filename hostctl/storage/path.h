// Paths from adapters to logical units: one per adapter, channel, target
// and LUN number that leads to a device.
#ifndef HOSTCTL_STORAGE_PATH_H
#define HOSTCTL_STORAGE_PATH_H

#include <string>

#include "annotate.h"
#include "lib/object.h"
#include "storage/adapter.h"
#include "storage/psa.h"
#include "storage/statistics.h"
#include "types.h"

namespace HostCtl {
namespace Storage {

class Lun;

class ScsiPath : public virtual HostCtl::Lib::HostCtlObject {
public:
    // A path is active or standby while it works (standby paths take I/O
    // when the active ones fail), dead when it does not, off when turned
    // off; turning it on again gives it back the state its link has.
    enum PathState : int {
        PATH_STATE_ACTIVE = 0,
        PATH_STATE_OFF = 1,
        PATH_STATE_DEAD = 2,
        PATH_STATE_STANDBY = 3,
        PATH_STATE_DEVICE_CHANGED = 4,
        PATH_STATE_UNKNOWN = 65535
    };

    // "<adapter uid>-<target uid>-<device uid>".
    virtual std::string GetIdentifier() = 0;
    // "qhba2:C0:T1:L12".
    virtual std::string GetRuntimeName() = 0;
    virtual std::string GetAdapterIdentifier() = 0;
    virtual std::string GetTargetIdentifier() = 0;
    virtual bool IsUniqueIdentifier() = 0;
    virtual bool IsPersistableIdentifier() = 0;
    virtual std::string GetDeviceIdentifier() = 0;
    QC_RESULT_NAME("Lun") virtual HostCtl::Storage::Lun *GetDevice() = 0;
    virtual std::string GetAdapterName() = 0;
    virtual std::string GetMultipathPluginIdentifier() = 0;
    virtual uint32 GetChannelNumber() = 0;
    virtual uint32 GetTargetNumber() = 0;
    virtual uint32 GetLun() = 0;
    virtual int GetState() = 0;
    virtual std::string GetStateString() = 0;
    // Scripts turn paths off (PATH_STATE_OFF) and on (PATH_STATE_ACTIVE);
    // other states come from the link and are refused.
    virtual void SetState(HostCtl::Storage::ScsiPath::PathState state) = 0;
    virtual uint64 GetMaxIOSize() = 0;
    // The adapter the path runs over.
    virtual HostCtl::Storage::ScsiInterface *GetAdapter() = 0;
    // The plugin that claimed the path; throws when it is unclaimed.
    virtual HostCtl::Storage::PsaMultipathPlugin *GetMultipathPlugin() = 0;
    // Claim gives an unclaimed path to the plugin of the first loaded
    // multipathing claim rule it matches; Unclaim takes it from its plugin
    // (refused for the last usable path of a device in use). An unclaimed
    // path carries no I/O.
    virtual void Claim() = 0;
    virtual void Unclaim() = 0;
    // The claiming plugin's configuration of the path.
    virtual HostCtl::Storage::PsaScsiPathConfig *GetScsiPathConfig() = 0;
    // Fibre Channel and iSCSI paths only.
    virtual HostCtl::Storage::TransportMapping *GetTransportMapping() = 0;
    // The path's share of its device's counters.
    virtual void GetScsiStats(HostCtl::Storage::ScsiStats &stats) = 0;
};

}  // namespace Storage
}  // namespace HostCtl

namespace QorCtl {
namespace Storage {

struct PathCell;

// The library's path objects: handles on one path of the host, with a
// snapshot shared by every handle on it in this process (as LunImpl). They
// are made only by the library, which keeps them for the life of the
// process. A ScsiPath to the library, not to scripts: the bindings record
// no relation between the two.
class QC_NO_RELATION("HostCtl::Storage::ScsiPath") ScsiPathImpl : public virtual HostCtl::Storage::ScsiPath,
                                                                  public virtual HostCtl::Lib::HostCtlObject {
public:
    std::string GetIdentifier() override;
    std::string GetRuntimeName() override;
    std::string GetAdapterIdentifier() override;
    std::string GetTargetIdentifier() override;
    bool IsUniqueIdentifier() override;
    bool IsPersistableIdentifier() override;
    std::string GetDeviceIdentifier() override;
    HostCtl::Storage::Lun *GetDevice() override;
    std::string GetAdapterName() override;
    std::string GetMultipathPluginIdentifier() override;
    uint32 GetChannelNumber() override;
    uint32 GetTargetNumber() override;
    uint32 GetLun() override;
    int GetState() override;
    std::string GetStateString() override;
    void SetState(HostCtl::Storage::ScsiPath::PathState state) override;
    uint64 GetMaxIOSize() override;
    HostCtl::Storage::ScsiInterface *GetAdapter() override;
    HostCtl::Storage::PsaMultipathPlugin *GetMultipathPlugin() override;
    void Claim() override;
    void Unclaim() override;
    HostCtl::Storage::PsaScsiPathConfig *GetScsiPathConfig() override;
    HostCtl::Storage::TransportMapping *GetTransportMapping() override;
    void GetScsiStats(HostCtl::Storage::ScsiStats &stats) override;
    // The device's unique identifier.
    virtual std::string GetDeviceUid();
    // The library's path with this identifier (GetIdentifier).
    QC_BORROWED HC_THROWS static QorCtl::Storage::ScsiPathImpl *GetPathByUid(std::string uid);
    // The library's path with this runtime name.
    QC_BORROWED HC_THROWS static QorCtl::Storage::ScsiPathImpl *GetPath(std::string name);
    // Re-reads the path; throws once it is gone.
    void Refresh() override;
    // Re-reads the path's configuration (its on/off state): as Refresh.
    void LoadConfig() override;
    HC_THROWS void Print(QorCtl::Util::ObjectPrinter *printer);
    // The runtime name.
    std::string GetName() const override;

    // The ScsiPath side of this object.
    QC_HIDDEN HostCtl::Storage::ScsiPath *AsPath() { return this; }
    QC_HIDDEN explicit ScsiPathImpl(QorCtl::Storage::PathCell *cell) : cell_(cell) {}

private:
    // The path's configuration lives in the host's live state; there is
    // nothing of its own to save.
    void SaveConfig() override;
    void Print(std::ostream &out) override;
    // A path has no children.
    std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override;
    QorCtl::Storage::PathCell *cell_;
};

}  // namespace Storage
}  // namespace QorCtl

#endif
