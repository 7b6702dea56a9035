// Identifiers of storage devices: the device's unique ids and the durable
// names read from its inquiry data.
#ifndef HOSTCTL_STORAGE_IDENTIFIER_H
#define HOSTCTL_STORAGE_IDENTIFIER_H

#include <string>

#include "annotate.h"
#include "lib/object.h"
#include "types.h"

namespace HostCtl {
namespace Storage {

// Inquiry data an identifier was read from: the vital product data page
// number (0x80 unit serial number, 0x83 device identification), or 0 for
// the standard inquiry data.
enum QC_HIDDEN LunInquirySource : int {
    LUN_INQUIRY_STANDARD = 0,
    LUN_INQUIRY_VPD_SERIAL = 0x80,
    LUN_INQUIRY_VPD_DEVICE_ID = 0x83
};

// One identifier of a device: "naa.<hex>", "eui.<hex>", "t10.<text>",
// "mpx.<adapter>:C<n>:T<n>:L<n>" (made up by the host for devices that
// report none) or "vml.<hex>" (the host's legacy form).
class DeviceUid : public virtual HostCtl::Lib::HostCtlObject {
public:
    enum Confidence : int { CONFIDENCE_NO = 0, CONFIDENCE_YES = 1, CONFIDENCE_MAYBE = 2, CONFIDENCE_UNKNOWN = 3 };

    QC_NOTHROW virtual std::string GetUid() = 0;
    // Unique across every host (NAA, EUI and T10 identifiers).
    virtual bool IsGloballyUnique() = 0;
    // Stays the same across reboots (everything but "mpx." identifiers).
    virtual bool IsPersistable() = 0;
    // Whether another host naming the same identifier sees the same device:
    // a Confidence value.
    virtual int IsCorrelatable() = 0;
};

}  // namespace Storage
}  // namespace HostCtl

namespace QorCtl {
namespace Storage {

// An identifier as a value: its properties follow from its form. Unknown
// forms are neither unique nor persistable and of unknown correlation.
class DeviceUidImpl : public virtual HostCtl::Storage::DeviceUid, public virtual QorCtl::Lib::QorCtlObject {
public:
    explicit DeviceUidImpl(std::string uid);
    DeviceUidImpl(QorCtl::Storage::DeviceUidImpl const &other);

    std::string GetUid() override;
    bool IsGloballyUnique() override;
    bool IsPersistable() override;
    int IsCorrelatable() override;
    // "yes", "no", "maybe" or "unknown".
    virtual std::string IsCorrelatableString();
    // An identifier is a value: there is nothing to re-read.
    void Refresh() override;
    std::string GetName() const override;
    void Print(QorCtl::Util::ObjectPrinter *printer) override;

private:
    std::string uid_;
};

}  // namespace Storage
}  // namespace QorCtl

namespace HostCtl {
namespace Storage {

// An identifier read from a device's inquiry data: where it came from and
// its bytes.
class DurableName {
public:
    // Copies length bytes from data (none when data is null).
    DurableName(HostCtl::Storage::LunInquirySource source, uint32 length, uint8 *data);
    DurableName(HostCtl::Storage::DurableName const &other);
    HostCtl::Storage::LunInquirySource GetSource() const;
    // The bytes as they are.
    std::string GetStringData() const;
    // The bytes with every byte outside printable ASCII as \xHH.
    std::string GetPrintableStringData() const;

private:
    LunInquirySource source_;
    std::string data_;
};

}  // namespace Storage
}  // namespace HostCtl

#endif
