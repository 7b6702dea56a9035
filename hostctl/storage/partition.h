// Partitions of disks, including the diagnostic partitions. The storage
// bindings complete the classes here.
#ifndef HOSTCTL_STORAGE_PARTITION_H
#define HOSTCTL_STORAGE_PARTITION_H

#include <string>

#include "annotate.h"
#include "lib/object.h"
#include "types.h"

namespace HostCtl {
namespace Storage {

// A partition table entry: number, first and last sector, type byte and
// type GUID.
class Partition {
public:
    Partition(uint32 number, uint64 start, uint64 end, uint8 type, std::string guid)
        : number_(number), start_(start), end_(end), type_(type), guid_(guid) {}
    uint32 GetNumber() const { return number_; }
    uint64 GetStartSector() const { return start_; }
    uint64 GetEndSector() const { return end_; }
    uint8 GetType() const { return type_; }
    std::string GetGuid() const { return guid_; }

private:
    uint32 number_;
    uint64 start_, end_;
    uint8 type_;
    std::string guid_;
};

// The kind of a disk's partition table.
enum QC_HIDDEN PartitionLabel : int { PARTITION_LABEL_NONE = 0, PARTITION_LABEL_MSDOS = 1, PARTITION_LABEL_GPT = 2 };

// A partition of a disk logical unit.
class DiskLunPartition {
public:
    enum PartitionType : int {
        PART_TYPE_EMPTY = 0,
        PART_TYPE_EXTENDED = 5,
        PART_TYPE_VFAT = 6,
        PART_TYPE_DELL_UTILITY = 222,
        PART_TYPE_EFI_SYS = 239,
        PART_TYPE_MELVAR = 250,
        PART_TYPE_TORVANE = 251,
        PART_TYPE_TORVANE_DUMP = 252
    };
    virtual ~DiskLunPartition() {}
};
// A partition that holds core dumps.
class DiagnosticPartition : public virtual DiskLunPartition, public virtual HostCtl::Lib::HostCtlObject {};
// A file on a datastore that holds core dumps.
class DiagnosticFile;

}  // namespace Storage
}  // namespace HostCtl

#endif
