// MAC addresses for host interfaces, handed out from the host's locally
// administered range and recorded in the network area (kind net.mac, id the
// address, key "<use>:<name>"), so that every process hands out each address
// once and the same name gets the same address back.
#include <cstdio>

#include "../host/model.h"
#include "net_model.h"
#include "lib/exception.h"
#include "network/info.h"

namespace QorCtl {
namespace Network {

namespace NM = NetModel;
using HostCtl::Network::MacAddress;

namespace {

std::string Text(uint8 const octets[6]) {
    char buf[18];
    std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", octets[0], octets[1], octets[2], octets[3],
                  octets[4], octets[5]);
    return buf;
}

uint32 Hash(std::string const &text) {
    uint32 h = 2166136261u;
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h;
}

bool Taken(Store::Txn &txn, std::string const &address) {
    Store::Object o;
    if (txn.Find(NM::kMac, address, o)) return true;
    for (Store::Object const &p : txn.List(NM::kPnic))
        if (p.rec.Text("mac") == address) return true;
    for (Store::Object const &i : txn.List(NM::kInterface))
        if (i.rec.Text("mac") == address) return true;
    return false;
}

// The address recorded for key, or a new one: prefix octets, then the low
// 24 bits counting up from start until an address is free.
MacAddress HandOut(std::string const &key, uint8 const prefix[3], uint32 start) {
    std::string address;
    Store::Write([&](Store::Txn &txn) {
        for (Store::Object const &m : txn.List(NM::kMac))
            if (m.rec.Text("key") == key) {
                address = m.id;
                return;
            }
        uint8 octets[6] = {prefix[0], prefix[1], prefix[2], 0, 0, 0};
        for (uint32 n = 0; n < 0x1000000u; ++n) {
            uint32 low = (start + n) & 0xffffffu;
            octets[3] = uint8(low >> 16);
            octets[4] = uint8(low >> 8);
            octets[5] = uint8(low);
            address = Text(octets);
            if (!Taken(txn, address)) break;
        }
        txn.Insert({NM::kMac, address, Store::Record().Set("key", key)});
    });
    return MacAddress(address);
}

MacAddress ForName(char const *use, std::string const &name) {
    if (name.empty()) NM::Refuse(std::string("A MAC address for a ") + use + " needs the interface's name", name);
    static uint8 const prefix[3] = {0x02, 0x51, 0x56};
    std::string key = std::string(use) + ":" + name;
    return HandOut(key, prefix, Hash(key));
}

}  // namespace

MacAddressGenerator::~MacAddressGenerator() {}

MacAddressGenerator *MacAddressGenerator::GetSingleton() {
    static MacAddressGenerator *generator = new MacAddressGenerator;
    return generator;
}

MacAddress MacAddressGenerator::GenerateQorNicMacAddr(std::string const &name) {
    return ForName("host virtual NIC", name);
}

MacAddress MacAddressGenerator::GenerateVswifMacAddr(std::string const &name) {
    return ForName("console interface", name);
}

MacAddress MacAddressGenerator::GenerateBackupMacAddr(std::string const &name) {
    return ForName("backup address", name);
}

MacAddress MacAddressGenerator::GeneratePnicPseudoMac(MacAddress &pnic) {
    if (!pnic.IsValid())
        NM::Refuse("A pseudo MAC address needs the physical NIC's own address, not " + pnic.GetStringAddress(),
                   pnic.GetStringAddress());
    uint8 octets[6];
    pnic.GetBinaryAddress(octets);
    // The NIC's address made locally administered and unicast.
    uint8 prefix[3] = {uint8((octets[0] | 0x02) & ~0x01), octets[1], octets[2]};
    uint32 start = (uint32(octets[3]) << 16) | (uint32(octets[4]) << 8) | octets[5];
    return HandOut("physical NIC:" + pnic.GetStringAddress(), prefix, start);
}

}  // namespace Network
}  // namespace QorCtl
