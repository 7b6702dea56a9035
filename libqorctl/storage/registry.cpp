/*
 * Builds the "storage" area of the store and the live view of it. Seeding inserts a default host's
 * adapters, devices and paths, and the area spec declares their fields and which ones a caller may
 * set. Validators reject bad device and path records. A process-wide registry maps each device or
 * path id to one cell that is never freed, and Track* copies the current record into that cell, so
 * scripts can keep pointers. Lookups, rescans and changes read or write a store transaction and
 * then re-track the affected cells. Path state, device status and availability are derived from
 * the tracked records.
 */
#include "registry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "../host/model.h"
#include "lib/exception.h"

namespace QorCtl {
namespace Storage {

using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;
using HostCtl::Storage::Lun;
using HostCtl::Storage::ScsiPath;

// Store kind names; path fields refer to the other two kinds by these exact strings.
char const kAdapterKind[] = "storage.adapter";
char const kDeviceKind[] = "storage.device";
char const kPathKind[] = "storage.path";

namespace {

// ---- the default host's storage ----

struct AdapterSeed {
    // The uid becomes the adapter's "uid" field, the first part of every path identifier built on
    // this adapter.
    char const *id, *transport, *driver, *model, *uid;
};

// Each id becomes the adapter's store id, and paths name their adapter by it.
AdapterSeed const kAdapters[] = {
    {"qhba0", "parallel", "mptspi", "Ultra320 SCSI controller", "pscsi.qhba0"},
    {"qhba1", "sas", "sas3hba", "12Gb/s SAS HBA", "sas.500605b00a2c3f40"},
    {"qhba2", "fc", "fchba", "32Gb FC HBA port 1", "fc.20000024ff3c1a2e:21000024ff3c1a2e"},
    {"qhba3", "fc", "fchba", "32Gb FC HBA port 2", "fc.20000024ff3c1a2f:21000024ff3c1a2f"},
    {"qhba32", "usb", "usbstor", "USB storage controller", "usb.qhba32"},
    {"qhba33", "block", "nvmeblk", "NVMe controller", "block.qhba33"},
    {"qhba64", "iscsi", "iscsisw", "Software iSCSI adapter", "iqn.1998-01.net.qorsim:host-1-4a7c"},
};

// One device row; type is a Lun type constant and otherUids fills the newline-separated "uids"
// field.
struct DeviceSeed {
    char const *id;
    int type;
    char const *vendor, *model, *revision;
    int scsiLevel;
    int64_t numBlocks, blockSize;
    bool local, ssd, removable, smart;
    int queueDepth;
    char const *plugin, *otherUids, *serial, *displayName;
};

// Order matters: Seed passes each row's index to SmartText, so reordering rows changes the seeded
// SMART figures of every later device.
DeviceSeed const kDevices[] = {
    {"mpx.qhba0:C0:T0:L0", Lun::LUN_TYPE_DISK, "QSIM", "Virtual disk", "1.0", 2, 83886080, 512, true, false, false,
     true, 32, "NMP", "vml.0000000000766d686261303a303a30", "QSIM00000001", "Local QSIM Disk (mpx.qhba0:C0:T0:L0)"},
    {"naa.5000c500a1b2c3d4", Lun::LUN_TYPE_DISK, "QSIM", "SAS SSD 960G", "B02A", 6, 1875385008, 512, true, true, false,
     true, 254, "NMP", "vml.02000000005000c500a1b2c3d4", "S3Z9NB0K100201", "Local QSIM Disk (naa.5000c500a1b2c3d4)"},
    {"t10.ATA_____QSIM_SATA_2TB______________________WD2T0001", Lun::LUN_TYPE_DISK, "ATA", "QSIM SATA 2TB", "80.0", 6,
     3907029168, 512, true, false, false, true, 32, "NMP", "vml.0100000000202020202057443254303030315153494d",
     "WD2T0001", "Local ATA Disk (t10.ATA_____QSIM_SATA_2TB______________________WD2T0001)"},
    {"eui.0025385b71b0f1e2", Lun::LUN_TYPE_DISK, "NVMe", "QSIM NVMe 1.6T", "3B2Q", 7, 390721968, 4096, true, true,
     false, true, 1023, "HPP", "vml.010000000030303235333835623731", "S4YNNG0N100442",
     "Local NVMe Disk (eui.0025385b71b0f1e2)"},
    {"naa.600a098038303053453f463045727a6b", Lun::LUN_TYPE_DISK, "ARRAYSIM", "FlexBlock", "9800", 6, 4294967296, 512,
     false, false, false, false, 64, "NMP", "vml.0200ff0000600a098038303053453f463045727a6b466c6578", "80S0SE?F0Erz",
     "ARRAYSIM Fibre Channel Disk (naa.600a098038303053453f463045727a6b)"},
    {"naa.60060160a1b2c3d4e5f6a7b8c9d0e1f2", Lun::LUN_TYPE_DISK, "DGCSIM", "RAID 5", "0533", 4, 2147483648, 512, false,
     false, false, false, 32, "NMP", "vml.020001000060060160a1b2c3d4e5f6a7b8c9d0e1f2524149", "CKM00190100455",
     "DGCSIM Fibre Channel Disk (naa.60060160a1b2c3d4e5f6a7b8c9d0e1f2)"},
    {"naa.6001405abcdef0123456789abcdef012", Lun::LUN_TYPE_DISK, "LIOSIM", "iblock", "4.0", 6, 1073741824, 512, false,
     false, false, false, 128, "NMP", "vml.02000000006001405abcdef0123456789abcdef012696269", "abcdef0123456789",
     "LIOSIM iSCSI Disk (naa.6001405abcdef0123456789abcdef012)"},
    {"mpx.qhba32:C0:T0:L0", Lun::LUN_TYPE_DISK, "USBSIM", "Flash Drive", "1100", 2, 60437492, 512, true, false, true,
     false, 1, "NMP", "vml.0000000000766d68626133323a303a30", "4C530001",
     "Local USB Direct-Access (mpx.qhba32:C0:T0:L0)"},
    {"mpx.qhba32:C0:T1:L0", Lun::LUN_TYPE_CDROM, "USBSIM", "DVD-RW Drive", "1.02", 5, 0, 2048, true, false, true, false,
     1, "NMP", "vml.0005000000766d68626133323a313a30", "DVD00001", "Local USB CD-ROM (mpx.qhba32:C0:T1:L0)"},
};

// channel, target and lun together with the adapter form the path's store id (see RuntimeName).
struct PathSeed {
    char const *device, *adapter;
    int channel, target, lun;
    char const *targetUid;
    int linkState;
};

// Mixed states give the derived views something to show. The ARRAYSIM device has two active and
// two standby paths, all claimed, so availability is redundant. The DGCSIM device has one active
// and one dead path, 1 usable of 2, so it is degraded.
PathSeed const kPaths[] = {
    {"mpx.qhba0:C0:T0:L0", "qhba0", 0, 0, 0, "pscsi.0:0", ScsiPath::PATH_STATE_ACTIVE},
    {"naa.5000c500a1b2c3d4", "qhba1", 0, 4, 0, "sas.5000c500a1b2c3d5", ScsiPath::PATH_STATE_ACTIVE},
    {"t10.ATA_____QSIM_SATA_2TB______________________WD2T0001", "qhba1", 0, 5, 0, "sas.500605b00a2c3f45",
     ScsiPath::PATH_STATE_ACTIVE},
    {"eui.0025385b71b0f1e2", "qhba33", 0, 0, 0, "block.0", ScsiPath::PATH_STATE_ACTIVE},
    {"naa.600a098038303053453f463045727a6b", "qhba2", 0, 0, 12, "fc.200a00a098c81f20:200b00a098c81f20",
     ScsiPath::PATH_STATE_ACTIVE},
    {"naa.600a098038303053453f463045727a6b", "qhba2", 0, 1, 12, "fc.200a00a098c81f20:200c00a098c81f20",
     ScsiPath::PATH_STATE_STANDBY},
    {"naa.600a098038303053453f463045727a6b", "qhba3", 0, 0, 12, "fc.200a00a098c81f20:200d00a098c81f20",
     ScsiPath::PATH_STATE_ACTIVE},
    {"naa.600a098038303053453f463045727a6b", "qhba3", 0, 1, 12, "fc.200a00a098c81f20:200e00a098c81f20",
     ScsiPath::PATH_STATE_STANDBY},
    {"naa.60060160a1b2c3d4e5f6a7b8c9d0e1f2", "qhba2", 0, 2, 3, "fc.50060160c7e00f11:5006016047e00f11",
     ScsiPath::PATH_STATE_ACTIVE},
    {"naa.60060160a1b2c3d4e5f6a7b8c9d0e1f2", "qhba3", 0, 2, 3, "fc.50060160c7e00f11:5006016847e00f11",
     ScsiPath::PATH_STATE_DEAD},
    {"naa.6001405abcdef0123456789abcdef012", "qhba64", 0, 0, 0, "iqn.2003-01.org.liosim:array1,t,1",
     ScsiPath::PATH_STATE_ACTIVE},
    {"naa.6001405abcdef0123456789abcdef012", "qhba64", 0, 1, 0, "iqn.2003-01.org.liosim:array1,t,2",
     ScsiPath::PATH_STATE_ACTIVE},
    {"mpx.qhba32:C0:T0:L0", "qhba32", 0, 0, 0, "usb.0:0", ScsiPath::PATH_STATE_ACTIVE},
    {"mpx.qhba32:C0:T1:L0", "qhba32", 0, 1, 0, "usb.0:1", ScsiPath::PATH_STATE_ACTIVE},
};

// Linear search of kDevices. An unknown device yields empty text, which leaves its path unclaimed:
// PathUsable is then false and CountPaths skips the path.
std::string PluginOf(char const *device) {
    for (DeviceSeed const &d : kDevices)
        if (std::string(d.id) == device) return d.plugin;
    return std::string();
}

// Partition tables of the local disks: the boot disk's system partitions
// with its dump partition, and a data partition on the SATA disk.
std::string PartitionSeed(std::string const &device) {
    // Each entry is five comma-separated fields with ";" between entries. Devices not listed get
    // empty text, which Seed turns into partLabel 0 rather than 2.
    if (device == "mpx.qhba0:C0:T0:L0")
        return "1,64,204863,239," + std::string(kGuidEfiSys) + ";5,208896,8595455,6," + kGuidVfat +
               ";6,8597504,16984063,6," + kGuidVfat + ";7,16986112,21180415,252," + kGuidDump +
               ";8,21182464,83886046,250," + kGuidMelvar;
    if (device == "t10.ATA_____QSIM_SATA_2TB______________________WD2T0001")
        return "1,2048,3907029134,251," + std::string(kGuidTorvane);
    if (device == "naa.5000c500a1b2c3d4") return "1,2048,4196351,252," + std::string(kGuidDump);
    return std::string();
}

// For example adapter "qhba2", channel 0, target 1, lun 12 gives "qhba2:C0:T1:L12".
std::string RuntimeName(PathSeed const &p) {
    return std::string(p.adapter) + ":C" + std::to_string(p.channel) + ":T" + std::to_string(p.target) + ":L" +
           std::to_string(p.lun);
}

// Thirteen "value,worst,threshold,valid" entries, ";" between them; the
// numbers follow from the device's place in the table (a drive reports
// some parameters and not others).
std::string SmartText(unsigned n) {
    std::string text;
    for (unsigned i = 0; i < unsigned(HostCtl::Storage::SMART_STAT_MAX_PARAM); ++i) {
        // Worked values: n=0, i=0 gives value 97, worst 97, threshold 0, valid 7. n=1, i=2 gives
        // value 124 % 101 = 23, worst 23-3 = 20, threshold 7, valid 1.
        int value = int((97 + 13 * n + 7 * i) % 101);
        // Only values above 5 are lowered, and by at most 4, so worst never drops below 2 and
        // never exceeds value.
        int worst = value > 5 ? value - int((n + i) % 5) : value;
        int threshold = int((i * 3 + n) % 11);
        int valid = (n + i) % 4 == 3 ? 1 : 7;                                  // bit 0 value, 1 worst, 2 threshold
        // Parameter 8 is overwritten last, so its figures ignore the formula above.
        if (i == 8) value = 30 + int(n), worst = 45 + int(n), threshold = 70;  // temperature
        char buf[64];
        // The separator is left out only before the first entry, so the text never starts with
        // ";".
        std::snprintf(buf, sizeof buf, "%s%d,%d,%d,%d", text.empty() ? "" : ";", value, worst, threshold, valid);
        text += buf;
    }
    return text;
}

// Adapters and devices are inserted before the paths that refer to them. SeedRoot runs last, after
// all storage records exist.
void Seed(Store::Txn &txn) {
    for (AdapterSeed const &a : kAdapters) {
        Store::Record r;
        r.Set("transport", a.transport).Set("driver", a.driver).Set("model", a.model).Set("uid", a.uid);
        txn.Insert({kAdapterKind, a.id, r});
    }
    // n counts every device, including those with smart false, so a device's SMART text depends on
    // its table position.
    unsigned n = 0;
    for (DeviceSeed const &d : kDevices) {
        Store::Record r;
        r.Set("type", int64_t(d.type)).Set("vendor", d.vendor).Set("model", d.model);
        r.Set("revision", d.revision).Set("scsiLevel", int64_t(d.scsiLevel));
        r.Set("numBlocks", d.numBlocks).Set("blockSize", d.blockSize);
        r.Set("local", int64_t(d.local)).Set("ssd", int64_t(d.ssd)).Set("removable", int64_t(d.removable));
        r.Set("queueDepth", int64_t(d.queueDepth)).Set("plugin", d.plugin).Set("uids", d.otherUids);
        r.Set("serial", d.serial).Set("smart", d.smart ? SmartText(n) : std::string());
        r.Set("displayName", d.displayName).Set("userName", int64_t(0));
        r.Set("detached", int64_t(0)).Set("perennial", int64_t(0));
        r.Set("qfSample", int64_t(0)).Set("qfThreshold", int64_t(8));
        // Caps outstanding requests at 32 but never above the queue depth, e.g. 254 gives 32 and 1
        // gives 1. This keeps the seed inside CheckDevice's [1, queueDepth] range.
        r.Set("numReq", int64_t(d.queueDepth < 32 ? d.queueDepth : 32));
        r.Set("iorm", int64_t(0)).Set("latency", int64_t(30)).Set("maxQueueDepth", int64_t(d.queueDepth));
        // Label 2 marks a device that has a seeded table, 0 one without; CheckDevice accepts 0 to
        // 2.
        r.Set("partTable", PartitionSeed(d.id)).Set("partLabel", int64_t(PartitionSeed(d.id).empty() ? 0 : 2));
        r.Set("qalmPod", int64_t(0)).Set("reserved", int64_t(0)).Set("resvPending", int64_t(0));
        r.Set("mounted", int64_t(0)).Set("console", int64_t(1)).Set("filters", "");
        r.Set("iormLatency", int64_t(0)).Set("iormSlots", int64_t(0)).Set("iormOps", int64_t(0));
        txn.Insert({kDeviceKind, d.id, r});
        ++n;
    }
    for (PathSeed const &p : kPaths) {
        Store::Record r;
        r.Set("device", p.device).Set("adapter", p.adapter);
        r.Set("channel", int64_t(p.channel)).Set("target", int64_t(p.target)).Set("lun", int64_t(p.lun));
        r.Set("targetUid", p.targetUid).Set("linkState", int64_t(p.linkState)).Set("off", int64_t(0));
        r.Set("runOff", int64_t(0)).Set("plugin", PluginOf(p.device));
        // Every I/O counter starts at zero, in the same order the area spec declares them.
        for (char const *counter : kIoCounters) r.Set(counter, int64_t(0));
        // Milliseconds since the epoch at seeding time.
        r.Set("ioStamp",
              std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count());
        txn.Insert({kPathKind, RuntimeName(p), r});
    }
    SeedRoot(txn);
}

std::string Quoted(std::string const &text) { return Model::Quote(text); }

// An empty result means the table parsed and passed; a parse problem comes back prefixed with the
// device id. Passing checks go on to CheckPartitionTable against the device's block count.
std::string CheckPartitions(Store::Object const &o) {
    std::string why;
    std::vector<PartitionEntry> table = ParsePartitionTable(o.rec.Text("partTable"), &why);
    if (!why.empty()) return "Partition table of device " + o.id + ": " + why;
    return CheckPartitionTable(o.id, table, uint64_t(o.rec.Int("numBlocks")));
}

// Returns the first problem found as a message, or empty text when the record is valid. The cheap
// field checks come first and the scan over all devices for a duplicate name comes last.
std::string CheckDevice(Store::Txn &txn, Store::Object const &o) {
    std::string const &name = o.rec.Text("displayName");
    if (name.empty()) return "Device " + o.id + " needs a display name";
    // The limit counts bytes, not characters.
    if (name.size() > kMaxDisplayName)
        return "Display name for device " + o.id + " is too long (" + std::to_string(name.size()) + " bytes, at most " +
               std::to_string(kMaxDisplayName) + ")";
    // Reading bytes as unsigned char makes bytes 0x80 and above (UTF-8) pass. Only 0x00–0x1f and
    // 0x7f are rejected.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            return "Display name " + Quoted(name) + " for device " + o.id + " contains a control character";
    for (char const *flag : {"userName", "detached", "perennial"}) {
        int64_t v = o.rec.Int(flag);
        if (v != 0 && v != 1) return "Device " + o.id + ": " + flag + " is 0 or 1";
    }
    int64_t depth = o.rec.Int("queueDepth");
    int64_t sample = o.rec.Int("qfSample"), threshold = o.rec.Int("qfThreshold");
    if (sample < 0 || sample > 64)
        return "Queue-full sample size " + std::to_string(sample) + " for device " + o.id + " is out of range [0, 64]";
    // The upper bound is 16, lowered to the sample size when sampling is on. Sample 0 allows [1,
    // 16], sample 8 allows [1, 8], and sample 32 still allows [1, 16]. The message computes its
    // bound the same way.
    if (threshold < 1 || threshold > 16 || (sample > 0 && threshold > sample))
        return "Queue-full threshold " + std::to_string(threshold) + " for device " + o.id + " is out of range [1, " +
               std::to_string(sample > 0 && sample < 16 ? sample : 16) + "]";
    int64_t numReq = o.rec.Int("numReq");
    // queueDepth is not settable, so the record's own depth bounds numReq; maxQueueDepth below
    // uses the same bound.
    if (numReq < 1 || numReq > depth)
        return "Outstanding requests " + std::to_string(numReq) + " for device " + o.id + " are out of range [1, " +
               std::to_string(depth) + "]";
    int64_t iorm = o.rec.Int("iorm");
    // 0 to 7 is every combination of three bit flags.
    if (iorm < 0 || iorm > 7)
        return "I/O control state " + std::to_string(iorm) + " for device " + o.id +
               " is not a combination of the DISKLUN_ flags";
    int64_t latency = o.rec.Int("latency");
    if (latency < 5 || latency > 100)
        return "Latency threshold " + std::to_string(latency) + " ms for device " + o.id + " is out of range [5, 100]";
    int64_t maxDepth = o.rec.Int("maxQueueDepth");
    if (maxDepth < 1 || maxDepth > depth)
        return "Maximum queue depth " + std::to_string(maxDepth) + " for device " + o.id + " is out of range [1, " +
               std::to_string(depth) + "]";
    int64_t label = o.rec.Int("partLabel");
    if (label < 0 || label > 2)
        return "Partition table kind " + std::to_string(label) + " of device " + o.id + " is unknown";
    std::string partitions = CheckPartitions(o);
    if (!partitions.empty()) return partitions;
    // The record itself is skipped by id, so re-saving an unchanged name passes.
    for (Store::Object const &other : txn.List(kDeviceKind))
        if (other.id != o.id && other.rec.Text("displayName") == name)
            return "Display name " + Quoted(name) + " is already used by device " + other.id;
    return std::string();
}

// Only "off" is settable on a path, so it is the only field checked.
std::string CheckPath(Store::Txn &, Store::Object const &o) {
    int64_t off = o.rec.Int("off");
    if (off != 0 && off != 1) return "Path " + o.id + ": off is 0 or 1";
    return std::string();
}

// Fields default to read-only; StorageArea marks the caller-settable ones with true.
Store::FieldSpec Int(char const *name, bool settable = false) { return Store::FieldSpec::Int(name, settable); }

// A non-empty ref names the kind whose id the text must hold.
Store::FieldSpec Text(char const *name, bool settable = false, char const *ref = "") {
    return Store::FieldSpec::Text(name, settable, ref);
}

// Only HostCtlException is caught; any other exception leaves this function.
void RefreshSnapshots() {
    try {
        Rescan();
    } catch (HostCtlException const &) {
        // the cells stay as they were; their next use says why
    }
}

// The settable device fields are the ones CheckDevice validates. Device and path records are
// checked by CheckDevice and CheckPath.
Store::AreaSpec StorageArea() {
    Store::KindSpec adapter;
    adapter.name = kAdapterKind;
    adapter.what = "Storage adapter";
    adapter.fields = {Text("transport"), Text("driver"), Text("model"), Text("uid")};

    Store::KindSpec device;
    device.name = kDeviceKind;
    device.what = "Storage device";
    device.fields = {Int("type"),
                     Text("vendor"),
                     Text("model"),
                     Text("revision"),
                     Int("scsiLevel"),
                     Int("numBlocks"),
                     Int("blockSize"),
                     Int("local"),
                     Int("ssd"),
                     Int("removable"),
                     Int("queueDepth"),
                     Text("plugin"),
                     Text("uids"),
                     Text("serial"),
                     Text("smart"),
                     Text("displayName", true),
                     Int("userName", true),
                     Int("detached", true),
                     Int("perennial", true),
                     Int("qfSample", true),
                     Int("qfThreshold", true),
                     Int("numReq", true),
                     Int("iorm", true),
                     Int("latency", true),
                     Int("maxQueueDepth", true),
                     Text("partTable", true),
                     Int("partLabel", true),
                     Int("qalmPod", true),
                     Store::FieldSpec::LiveInt("reserved"),
                     Store::FieldSpec::LiveInt("resvPending"),
                     Store::FieldSpec::LiveInt("mounted"),
                     Store::FieldSpec::LiveInt("console"),
                     Store::FieldSpec::LiveText("filters"),
                     Store::FieldSpec::LiveInt("iormLatency"),
                     Store::FieldSpec::LiveInt("iormSlots"),
                     Store::FieldSpec::LiveInt("iormOps")};
    device.check = CheckDevice;

    Store::KindSpec path;
    path.name = kPathKind;
    path.what = "Storage path";
    // A path's device and adapter fields hold ids of the other two kinds.
    path.fields = {Text("device", false, kDeviceKind),
                   Text("adapter", false, kAdapterKind),
                   Int("channel"),
                   Int("target"),
                   Int("lun"),
                   Text("targetUid"),
                   Int("linkState"),
                   Int("off", true),
                   Store::FieldSpec::LiveInt("runOff"),
                   Store::FieldSpec::LiveText("plugin")};
    // Counters follow the fixed fields in kIoCounters order, then the timestamp.
    for (char const *counter : kIoCounters) path.fields.push_back(Store::FieldSpec::LiveInt(counter));
    path.fields.push_back(Store::FieldSpec::LiveInt("ioStamp"));
    // Names the path's device field as its owner; this file lists a device's paths with
    // txn.Children(kPathKind, device id).
    path.ownerField = "device";
    path.check = CheckPath;

    Store::AreaSpec area;
    area.name = "storage";
    area.kinds = {adapter, device, path};
    // The root kinds are appended after the three storage kinds.
    for (Store::KindSpec const &k : RootKinds()) area.kinds.push_back(k);
    area.seed = Seed;
    area.refreshSnapshots = RefreshSnapshots;
    return area;
}

// A namespace-scope object, so StorageArea runs and the area registers during static
// initialisation.
Store::AreaRegistration registration(StorageArea());

// ---- this process's cells ----

struct Registry {
    std::mutex mutex;
    std::map<std::string, DeviceCell *> devices;
    std::map<std::string, PathCell *> paths;
    // The root's lists, as the last rescan read them.
    bool listed = false;
    std::vector<DeviceCell *> deviceList;
    std::vector<PathCell *> pathList;
};

// Never destroyed: scripts may hold these objects until the process ends.
Registry &TheRegistry() {
    // A function-local static, so the first caller creates it once even with several threads.
    static Registry *registry = new Registry;
    return *registry;
}

// Finds or creates the cell under the registry lock, then copies the record in after releasing it.
// The same id always returns the same cell.
PathCell *TrackPath(Store::Object const &o) {
    Registry &r = TheRegistry();
    PathCell *cell;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // operator[] inserts a null slot for an unseen id, which the next lines fill.
        PathCell *&slot = r.paths[o.id];
        if (!slot) {
            slot = new PathCell;
            slot->kind = kPathKind;
            slot->id = o.id;
            // The handle keeps the cell pointer, so it lives as long as the cell.
            slot->handle = new ScsiPathImpl(slot);
        }
        cell = slot;
    }
    cell->Assign(o.rec);
    return cell;
}

// Paths are tracked before the registry lock is taken, because TrackPath takes that same
// non-recursive mutex. The disk or plain handle is chosen only when the cell is first created,
// from the type then stored.
DeviceCell *TrackDevice(Store::Txn &txn, Store::Object const &o) {
    std::vector<PathCell *> paths;
    for (Store::Object const &p : txn.Children(kPathKind, o.id)) paths.push_back(TrackPath(p));
    Registry &r = TheRegistry();
    DeviceCell *cell;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        DeviceCell *&slot = r.devices[o.id];
        if (!slot) {
            slot = new DeviceCell;
            slot->kind = kDeviceKind;
            slot->id = o.id;
            if (o.rec.Int("type") == Lun::LUN_TYPE_DISK) {
                DiskLunImpl *disk = new DiskLunImpl(slot);
                slot->handle = disk;
                slot->disk = disk;
            } else {
                slot->handle = new LunImpl(slot);
            }
        }
        cell = slot;
    }
    {
        // The path list is replaced under the cell's own mutex; the old list goes out with the
        // local vector.
        std::lock_guard<std::mutex> lock(cell->mutex);
        cell->paths.swap(paths);
    }
    cell->Assign(o.rec);
    return cell;
}

// Both lookups report a missing object with a message key and the name the caller gave.
[[noreturn]] void NoDevice(std::string const &name) {
    throw HostCtlException("No storage device " + Quoted(name) + " on this host",
                           VobMessage("storage.device.unknown", {name}));
}

[[noreturn]] void NoPath(std::string const &name) {
    throw HostCtlException("No storage path " + Quoted(name) + " on this host",
                           VobMessage("storage.path.unknown", {name}));
}

// Empty lines are dropped, e.g. "a\n\nb\n" gives {"a", "b"} and "" gives {}.
std::vector<std::string> Lines(std::string const &text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        if (nl > pos) out.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return out;
}

// Joins adapter uid, target uid and device id with "-". The first SAS path gives
// "sas.500605b00a2c3f40-sas.5000c500a1b2c3d5-naa.5000c500a1b2c3d4".
std::string PathIdentifier(Store::Txn &txn, Store::Object const &path) {
    Store::Object adapter = txn.Get(kAdapterKind, path.rec.Text("adapter"));
    return adapter.rec.Text("uid") + "-" + path.rec.Text("targetUid") + "-" + path.rec.Text("device");
}

}  // namespace

// The store id always comes first, followed by each non-empty line of "uids".
std::vector<std::string> DeviceUidsOf(std::string const &id, Store::Record const &rec) {
    std::vector<std::string> uids{id};
    for (std::string const &u : Lines(rec.Text("uids"))) uids.push_back(u);
    return uids;
}

// A tracked cell is returned without reading the store. Otherwise the device is read and tracked,
// and NoDevice throws from inside the read callback when the id is absent.
DeviceCell *DeviceFor(std::string const &id) {
    Registry &r = TheRegistry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.devices.find(id);
        if (it != r.devices.end()) return it->second;
    }
    DeviceCell *cell = nullptr;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        if (!txn.Find(kDeviceKind, id, o)) NoDevice(id);
        cell = TrackDevice(txn, o);
    });
    return cell;
}

PathCell *PathFor(std::string const &id) {
    Registry &r = TheRegistry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.paths.find(id);
        if (it != r.paths.end()) return it->second;
    }
    PathCell *cell = nullptr;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        if (!txn.Find(kPathKind, id, o)) NoPath(id);
        cell = TrackPath(o);
    });
    return cell;
}

// An exact id wins first. Otherwise each device is tested in list order: a display-name match
// stops the scan at once, while a uid match only records the id and the scan goes on. A later
// device whose uid or display name matches therefore replaces an earlier uid match.
std::string ResolveDevice(std::string const &name, bool anyName) {
    std::string id;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        if (txn.Find(kDeviceKind, name, o)) {
            id = o.id;
            return;
        }
        if (!anyName) return;
        for (Store::Object const &d : txn.List(kDeviceKind)) {
            if (d.rec.Text("displayName") == name) {
                id = d.id;
                return;
            }
            for (std::string const &u : Lines(d.rec.Text("uids")))
                if (u == name) id = d.id;
        }
    });
    if (id.empty()) NoDevice(name);
    return id;
}

// After the exact id, every path is compared by identifier, and the last match in list order wins.
std::string ResolvePath(std::string const &name) {
    std::string id;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        if (txn.Find(kPathKind, name, o)) {
            id = o.id;
            return;
        }
        for (Store::Object const &p : txn.List(kPathKind))
            if (PathIdentifier(txn, p) == name) id = p.id;
    });
    if (id.empty()) NoPath(name);
    return id;
}

// The record is copied out of the cell first, so the cell is not locked while the transaction
// runs.
std::string PathIdentifierOf(PathCell const *cell) {
    Store::Record rec = cell->Rec();
    std::string uid;
    Store::Read([&](Store::Txn &txn) { uid = PathIdentifier(txn, Store::Object{kPathKind, cell->id, rec}); });
    return uid;
}

// A device found in the store is re-tracked along with its paths. A missing device marks its cell
// and every path cell it last listed as gone, then reports the removal to the store.
void RefreshDevice(DeviceCell *cell) {
    bool found = false;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        found = txn.Find(kDeviceKind, cell->id, o);
        if (found) TrackDevice(txn, o);
    });
    if (!found) {
        cell->gone.store(true, std::memory_order_release);
        for (PathCell *p : cell->paths) p->gone.store(true, std::memory_order_release);
        Store::Gone(kDeviceKind, cell->id);
    }
}

// The owning device is re-tracked too, so its path list and derived status follow the path's new
// record.
void RefreshPath(PathCell *cell) {
    bool found = false;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        found = txn.Find(kPathKind, cell->id, o);
        if (found) {
            TrackPath(o);
            Store::Object d;
            if (txn.Find(kDeviceKind, o.rec.Text("device"), d)) TrackDevice(txn, d);
        }
    });
    if (!found) {
        cell->gone.store(true, std::memory_order_release);
        Store::Gone(kPathKind, cell->id);
    }
}

// Tracks everything in one read and then, under the registry lock, marks every tracked cell the
// read didn't return as gone. Paths are tracked twice, once through their device and once
// directly, which yields the same cells.
void Rescan() {
    std::vector<DeviceCell *> devices;
    std::vector<PathCell *> paths;
    Store::Read([&](Store::Txn &txn) {
        for (Store::Object const &d : txn.List(kDeviceKind)) devices.push_back(TrackDevice(txn, d));
        for (Store::Object const &p : txn.List(kPathKind)) paths.push_back(TrackPath(p));
    });
    Registry &r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::map<Cell *, bool> live;
    for (Cell *c : devices) live[c] = true;
    for (Cell *c : paths) live[c] = true;
    for (auto const &kv : r.devices)
        if (!live.count(kv.second)) kv.second->gone.store(true, std::memory_order_release);
    for (auto const &kv : r.paths)
        if (!live.count(kv.second)) kv.second->gone.store(true, std::memory_order_release);
    // Swapping makes the previous lists die with the locals.
    r.deviceList.swap(devices);
    r.pathList.swap(paths);
    r.listed = true;
}

// Returns a copy of the cached list. The first call rescans with the lock released, so another
// thread's rescan may land first, and the list returned is whichever was stored last.
std::vector<DeviceCell *> Devices() {
    Registry &r = TheRegistry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.listed) return r.deviceList;
    }
    Rescan();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.deviceList;
}

std::vector<PathCell *> AllPaths() {
    Registry &r = TheRegistry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.listed) return r.pathList;
    }
    Rescan();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.pathList;
}

// ---- changes ----

void SetDisplayName(DeviceCell *cell, std::string const &name, bool userConfigured) {
    // Every change first calls CheckLive on the cell. Each change writes in one transaction and
    // re-tracks inside it, so the cell shows the stored values.
    cell->CheckLive();
    Store::Write([&](Store::Txn &txn) {
        Store::Object o = txn.Get(kDeviceKind, cell->id);
        o.rec.Set("displayName", name).Set("userName", int64_t(userConfigured));
        txn.Update(o);
        TrackDevice(txn, o);
    });
}

// Restores the display name of the seeded record and clears userName. A device without a seeded
// record throws, and the transaction changes nothing.
void ResetDisplayName(DeviceCell *cell) {
    cell->CheckLive();
    Store::Write([&](Store::Txn &txn) {
        Store::Object o = txn.Get(kDeviceKind, cell->id);
        Store::Record seeded;
        if (!txn.Seeded(kDeviceKind, cell->id, seeded))
            throw HostCtlException("Device " + cell->id + " has no name of the host's own",
                                   VobMessage("storage.device.noname", {cell->id}));
        o.rec.Set("displayName", seeded.Text("displayName")).Set("userName", int64_t(0));
        txn.Update(o);
        TrackDevice(txn, o);
    });
}

// Fields are set as given, and any missing ones are added. Unlike ChangeDeviceWith, I/O is not
// advanced first.
void ChangeDevice(DeviceCell *cell, std::map<std::string, Store::Value> const &fields) {
    cell->CheckLive();
    Store::Write([&](Store::Txn &txn) {
        Store::Object o = txn.Get(kDeviceKind, cell->id);
        for (auto const &f : fields) o.rec.Set(f.first, f.second);
        txn.Update(o);
        TrackDevice(txn, o);
    });
}

// An abort is counted only when an on path that is usable and active is switched off. Turning off
// a standby path, or one already off, leaves ioAborts unchanged.
void SetPathOff(PathCell *cell, bool off) {
    ChangePathWith(cell, [&](Store::Txn &, Store::Object &o) {
        // A command in flight on an active path turned off is aborted.
        if (off && !o.rec.Int("off") && PathUsable(o.rec) && PathStateOf(o.rec) == ScsiPath::PATH_STATE_ACTIVE)
            o.rec.Set("ioAborts", o.rec.Int("ioAborts") + 1);
        o.rec.Set("off", int64_t(off));
    });
}

// I/O counters are advanced before the change so it starts from current figures. After the update
// the device is read again, so tracking sees the stored record.
void ChangeDeviceWith(DeviceCell *cell, std::function<void(Store::Txn &, Store::Object &)> const &change) {
    cell->CheckLive();
    Store::Write([&](Store::Txn &txn) {
        AdvanceIo(txn, cell->id);
        Store::Object o = txn.Get(kDeviceKind, cell->id);
        change(txn, o);
        txn.Update(o);
        TrackDevice(txn, txn.Get(kDeviceKind, cell->id));
    });
}

// The path is read once to learn its device, then read again because AdvanceIo may have rewritten
// it. The change must see the advanced counters.
void ChangePathWith(PathCell *cell, std::function<void(Store::Txn &, Store::Object &)> const &change) {
    cell->CheckLive();
    Store::Write([&](Store::Txn &txn) {
        Store::Object o = txn.Get(kPathKind, cell->id);
        AdvanceIo(txn, o.rec.Text("device"));
        o = txn.Get(kPathKind, cell->id);
        change(txn, o);
        txn.Update(o);
        TrackPath(o);
        TrackDevice(txn, txn.Get(kDeviceKind, o.rec.Text("device")));
    });
}

// Quietly does nothing when the device no longer exists.
void RetrackDevice(Store::Txn &txn, std::string const &id) {
    Store::Object o;
    if (txn.Find(kDeviceKind, id, o)) TrackDevice(txn, o);
}

// Refuses when the device is in use, and, unless detached, when any path is active or standby.
// Otherwise it removes the paths, the device's allocation children and the device in one write.
// After commit it marks the removed cells gone and drops them from the cached lists.
void RemoveDevice(DeviceCell *cell) {
    cell->CheckLive();
    std::vector<std::string> removedPaths;
    Store::Write([&](Store::Txn &txn) {
        Store::Object o = txn.Get(kDeviceKind, cell->id);
        std::vector<Store::Object> paths = txn.Children(kPathKind, o.id);
        if (DeviceInUse(txn, o.id))
            throw HostCtlException("Device " + o.id + " is in use (" + DeviceUse(txn, o.id) + ")",
                                   VobMessage("storage.device.inuse", {o.id}));
        for (Store::Object const &p : paths) {
            // A detached device skips the whole path check.
            if (o.rec.Int("detached")) break;
            int state = PathStateOf(p.rec);
            if (state == ScsiPath::PATH_STATE_ACTIVE || state == ScsiPath::PATH_STATE_STANDBY)
                throw HostCtlException("Device " + o.id + " still has a usable path (" + p.id + " is " +
                                           PathStateName(state) +
                                           "); detach it or turn its paths off before removing its state",
                                       VobMessage("storage.device.inuse", {o.id}));
        }
        for (Store::Object const &p : paths) {
            txn.Remove(kPathKind, p.id);
            removedPaths.push_back(p.id);
        }
        for (Store::Object const &a : txn.Children(kAllocKind, o.id)) txn.Remove(kAllocKind, a.id);
        txn.Remove(kDeviceKind, o.id);
    });
    cell->gone.store(true, std::memory_order_release);
    Registry &r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (std::string const &p : removedPaths) {
        auto it = r.paths.find(p);
        if (it != r.paths.end()) it->second->gone.store(true, std::memory_order_release);
    }
    // The root's lists lose what this process removed.
    r.deviceList.erase(std::remove(r.deviceList.begin(), r.deviceList.end(), cell), r.deviceList.end());
    // Drops every gone path from the list, including any that were marked gone earlier.
    r.pathList.erase(std::remove_if(r.pathList.begin(), r.pathList.end(), [](PathCell *p) { return p->gone.load(); }),
                     r.pathList.end());
}

// ---- derived facts ----

int PathStateOf(Store::Record const &path) {
    // A set off or runOff overrides the link state; a dead path with off set reads as off.
    return path.Int("off") || path.Int("runOff") ? int(ScsiPath::PATH_STATE_OFF) : int(path.Int("linkState"));
}

// Usable means claimed by a plugin and active or standby.
bool PathUsable(Store::Record const &path) {
    int state = PathStateOf(path);
    return !path.Text("plugin").empty() &&
           (state == ScsiPath::PATH_STATE_ACTIVE || state == ScsiPath::PATH_STATE_STANDBY);
}

char const *PathStateName(int state) {
    switch (state) {
        case ScsiPath::PATH_STATE_ACTIVE:
            return "active";
        case ScsiPath::PATH_STATE_OFF:
            return "off";
        case ScsiPath::PATH_STATE_DEAD:
            return "dead";
        case ScsiPath::PATH_STATE_STANDBY:
            return "standby";
        case ScsiPath::PATH_STATE_DEVICE_CHANGED:
            return "device changed";
        default:
            return "unknown";
    }
}

namespace {

// Unclaimed paths carry no I/O: they count for nothing.
void CountPaths(DeviceCell const *cell, int &total, int &usable, int &off) {
    // Copies each record under its path's mutex. off counts only paths that are not usable and are
    // off; dead paths count only toward total.
    total = usable = off = 0;
    for (PathCell *p : cell->Paths()) {
        Store::Record rec;
        {
            std::lock_guard<std::mutex> lock(p->mutex);
            rec = p->rec;
        }
        if (rec.Text("plugin").empty()) continue;
        ++total;
        if (PathUsable(rec))
            ++usable;
        else if (PathStateOf(rec) == ScsiPath::PATH_STATE_OFF)
            ++off;
    }
}

}  // namespace

// Detached wins over everything, then any usable path means on. No claimed paths means not
// connected, all claimed paths off means off, and otherwise dead, e.g. one off and one dead path
// gives dead.
int DeviceStatus(DeviceCell const *cell) {
    {
        std::lock_guard<std::mutex> lock(cell->mutex);
        if (cell->rec.Int("detached")) return Lun::LUN_STATUS_OFF;
    }
    int total, usable, off;
    CountPaths(cell, total, usable, off);
    if (usable > 0) return Lun::LUN_STATUS_ON;
    if (total == 0) return Lun::LUN_STATUS_NOT_CONNECTED;
    return off == total ? Lun::LUN_STATUS_OFF : Lun::LUN_STATUS_DEAD;
}

// Ignores the detached flag: only claimed, usable paths matter.
int DeviceAvailability(DeviceCell const *cell) {
    int total, usable, off;
    CountPaths(cell, total, usable, off);
    if (usable == 0) return Lun::LUN_AVAIL_NONE;
    return usable < total ? Lun::LUN_AVAIL_DEGRADED : Lun::LUN_AVAIL_REDUNDANT;
}

char const *LunStatusName(int status) {
    switch (status) {
        case Lun::LUN_STATUS_ON:
            return "on";
        case Lun::LUN_STATUS_OFF:
            return "off";
        case Lun::LUN_STATUS_DEAD:
            return "dead";
        case Lun::LUN_STATUS_QUIESCED:
            return "quiesced";
        case Lun::LUN_STATUS_DEGRADED:
            return "degraded";
        case Lun::LUN_STATUS_NOT_CONNECTED:
            return "not connected";
        case Lun::LUN_STATUS_DEAD_TIMEOUT:
            return "dead timeout";
        case Lun::LUN_STATUS_ONLINE:
            return "online";
        default:
            return "unknown";
    }
}

char const *LunTypeName(int type) {
    static char const *const names[] = {
        "Direct-Access", "Sequential-Access", "Printer",        "Processor",         "WORM",
        "CD-ROM",        "Scanner",           "Optical Device", "Medium Changer",    "Communications",
        "IDE CD-ROM",    "IDE Other",         "RAID Ctlr",      "Enclosure Svc Dev", "Simple Disk"};
    // Types 0–14 index the table, e.g. 5 gives "CD-ROM". Anything else is "Unknown" for
    // LUN_TYPE_UNKNOWN and "Reserved" otherwise.
    if (type >= 0 && type < int(sizeof names / sizeof names[0])) return names[type];
    return type == Lun::LUN_TYPE_UNKNOWN ? "Unknown" : "Reserved";
}

namespace {

bool StartsWith(std::string const &s, char const *prefix) {
    // A string shorter than the prefix compares unequal rather than throwing, since position 0 is
    // always in range.
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

// Only these three prefixes count as unique, so "mpx." and "vml." ids do not.
bool UidUnique(std::string const &uid) {
    return StartsWith(uid, "naa.") || StartsWith(uid, "eui.") || StartsWith(uid, "t10.");
}

// "vml." ids are persistable though not unique.
bool UidPersistable(std::string const &uid) { return UidUnique(uid) || StartsWith(uid, "vml."); }

// "naa." and "eui." give yes, "t10." maybe, and "mpx." and "vml." no. Any other prefix is unknown.
int UidCorrelatable(std::string const &uid) {
    using HostCtl::Storage::DeviceUid;
    if (StartsWith(uid, "naa.") || StartsWith(uid, "eui.")) return DeviceUid::CONFIDENCE_YES;
    if (StartsWith(uid, "t10.")) return DeviceUid::CONFIDENCE_MAYBE;
    if (StartsWith(uid, "mpx.") || StartsWith(uid, "vml.")) return DeviceUid::CONFIDENCE_NO;
    return DeviceUid::CONFIDENCE_UNKNOWN;
}

}  // namespace Storage
}  // namespace QorCtl
