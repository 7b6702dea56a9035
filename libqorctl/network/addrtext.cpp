/*
 * Parses and formats IPv4, IPv6 and MAC address text, converts between netmasks and prefix
 * lengths, and checks host names. Each parser builds its result in locals and copies it to the
 * output only once the whole string is accepted; otherwise it returns false. ParseIpv6 reuses the
 * dotted-quad reader for an IPv4 tail, and FormatIpv6 uses FormatIpv4 for IPv4-mapped addresses.
 * The IPv6 mask helpers work on the four addr words of Ipv6_addr, each holding two 16-bit groups
 * with the most significant first, and they reuse the IPv4 helpers for a single word.
 */
#include "addrtext.h"

#include "lib/exception.h"

using HostCtl::Network::Ipv6_addr;

namespace QorCtl {
namespace Network {
namespace AddrText {

namespace {

// Value of one hex digit in either case, or -1; callers use -1 to end a run of digits.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Decimal number of at most maxDigits digits, without leading zeros, in
// text[begin, end).
bool ParseDecimal(std::string const &text, size_t begin, size_t end, size_t maxDigits, uint32 &out) {
    // Leading zeros are refused, so "0" parses but "01" does not, and an empty range fails.
    // Callers pass at most 3 digits, so value cannot overflow.
    size_t n = end - begin;
    if (begin >= end || n > maxDigits) return false;
    if (n > 1 && text[begin] == '0') return false;
    uint32 value = 0;
    for (size_t i = begin; i < end; ++i) {
        if (!IsDigit(text[i])) return false;
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

// Dotted quad in text[begin, end).
bool ParseIpv4Range(std::string const &text, size_t begin, size_t end, uint32 &out) {
    uint32 value = 0;
    size_t pos = begin;
    // Each part ends at the next '.' or at end. The first three parts must be followed by a dot
    // and the fourth must reach end exactly, so "1.2.3" and "1.2.3.4.5" both fail. Octets are
    // shifted in with the most significant first.
    for (int part = 0; part < 4; ++part) {
        size_t stop = pos;
        while (stop < end && text[stop] != '.') ++stop;
        uint32 octet;
        if (!ParseDecimal(text, pos, stop, 3, octet) || octet > 255) return false;
        value = (value << 8) | octet;
        if (part < 3) {
            if (stop >= end) return false;  // too few parts
            pos = stop + 1;
        } else if (stop != end) {
            return false;  // a fifth part
        }
    }
    out = value;
    return true;
}

// Appends value in lowercase hex without leading zeros, and zero gives "0". Digits are produced
// lowest first into buf and then copied out in reverse. At most four are kept, which is enough for
// a 16-bit group.
void Hex(std::string &out, unsigned value) {
    static const char digits[] = "0123456789abcdef";
    char buf[4];
    int n = 0;
    do {
        buf[n++] = digits[value & 0xf];
        value >>= 4;
    } while (value && n < 4);
    while (n) out += buf[--n];
}

}  // namespace

bool ParseIpv4(std::string const &text, uint32 &out) {
    // Fifteen characters is the longest dotted quad, so longer text is refused before scanning.
    if (text.size() > 15) return false;
    return ParseIpv4Range(text, 0, text.size(), out);
}

// Octets go from the top byte down, in decimal without padding.
std::string FormatIpv4(uint32 address) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        s += std::to_string((address >> shift) & 0xff);
        if (shift) s += '.';
    }
    return s;
}

bool ParseIpv6(std::string const &text, Ipv6_addr &out) {
    // The longest form is six full groups and a dotted quad: 45 characters.
    size_t n = text.size();
    if (n < 2 || n > 45) return false;
    uint16 words[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int count = 0;
    int gap = -1;  // index in words where "::" stands
    size_t i = 0;
    // A leading colon is allowed only as the start of "::", and the gap then stands before every
    // group.
    if (text[0] == ':') {
        if (text[1] != ':') return false;
        gap = 0;
        i = 2;
    }
    // Each pass reads one group of up to four hex digits, followed by ':' or the end. A second ':'
    // right after it marks the gap at the current group count, so groups read so far stay in front
    // of the gap.
    while (i < n) {
        size_t j = i;
        while (j < n && HexValue(text[j]) >= 0) ++j;
        // Hex digits followed by '.' start a dotted quad. It must run to the end and needs two
        // free words, hence count may be at most 6.
        if (j < n && text[j] == '.') {
            // Dotted quad tail: the last 32 bits.
            uint32 v4;
            if (count > 6 || !ParseIpv4Range(text, i, n, v4)) return false;
            words[count++] = uint16(v4 >> 16);
            words[count++] = uint16(v4 & 0xffff);
            i = n;
            break;
        }
        // Refuses an empty group (as in ":::" or a colon right after the gap), more than four
        // digits, or a ninth group.
        if (j == i || j - i > 4 || count == 8) return false;
        unsigned value = 0;
        for (size_t k = i; k < j; ++k) value = value * 16 + HexValue(text[k]);
        words[count++] = uint16(value);
        i = j;
        if (i == n) break;
        if (text[i] != ':') return false;
        ++i;
        if (i < n && text[i] == ':') {
            if (gap >= 0) return false;  // a second "::"
            gap = count;
            ++i;
        } else if (i == n) {
            return false;  // a single trailing ':'
        }
    }
    // Example "1::2": the words are 1,2 with count 2 and gap 1. moved is 1, so 2 goes to words[7]
    // and words[1] through words[6] are zeroed. Copying from the top down keeps overlapping moves
    // correct.
    if (gap >= 0) {
        if (count > 7) return false;  // "::" must stand for at least one group
        int moved = count - gap;
        for (int k = 0; k < moved; ++k) {
            words[7 - k] = words[count - 1 - k];
            words[count - 1 - k] = 0;
        }
        for (int k = gap; k < 8 - moved; ++k) words[k] = 0;
    } else if (count != 8) {
        return false;
    }
    // Packs the groups in pairs, with the even-indexed group in the high half.
    for (int k = 0; k < 4; ++k) out.addr[k] = (uint32(words[2 * k]) << 16) | words[2 * k + 1];
    return true;
}

std::string FormatIpv6(Ipv6_addr const &address) {
    unsigned words[8];
    for (int k = 0; k < 4; ++k) {
        words[2 * k] = address.addr[k] >> 16;
        words[2 * k + 1] = address.addr[k] & 0xffff;
    }
    // IPv4-mapped addresses keep their dotted tail.
    if (!words[0] && !words[1] && !words[2] && !words[3] && !words[4] && words[5] == 0xffff)
        return "::ffff:" + FormatIpv4(address.addr[3]);
    // Finds the first longest run of zero groups. The strict > keeps the earlier of two equal
    // runs, and starting bestLen at 1 leaves a lone zero group written as "0".
    int bestStart = -1, bestLen = 1;  // only runs of two or more groups
    for (int k = 0; k < 8;) {
        if (words[k]) {
            ++k;
            continue;
        }
        int start = k;
        while (k < 8 && !words[k]) ++k;
        if (k - start > bestLen) {
            bestStart = start;
            bestLen = k - start;
        }
    }
    std::string s;
    for (int k = 0; k < 8; ++k) {
        if (k == bestStart) {
            s += "::";
            // Skips the rest of the run. The next group then sees s ending in ':' and adds no
            // separator, so groups 1,0,0,0,0,0,0,2 give "1::2".
            k += bestLen - 1;
            continue;
        }
        if (!s.empty() && s.back() != ':') s += ':';
        Hex(s, words[k]);
    }
    return s;
}

bool ParsePrefix(std::string const &text, uint32 max, uint32 &out) {
    uint32 value;
    if (!ParseDecimal(text, 0, text.size(), 3, value) || value > max) return false;
    out = value;
    return true;
}

// A mask is contiguous when its inverted host bits have the form 2^k-1, which makes host &
// (host+1) zero. For mask 0, host+1 wraps to 0 and the prefix is 0. Example 0xffffff00: host is
// 0xff, host+1 is 0x100, and the loop counts 24 leading ones.
int PrefixOfMask(uint32 mask) {
    uint32 host = ~mask;
    if (host & (host + 1)) return -1;  // host bits are not all at the bottom
    int prefix = 0;
    while (prefix < 32 && (mask & (0x80000000U >> prefix))) ++prefix;
    return prefix;
}

// Each all-ones word adds 32. The first other word must itself be contiguous and every word after
// it must be zero, so the words 0xffffffff,0xff000000,0,0 give 40.
int PrefixOfMask(Ipv6_addr const &mask) {
    int prefix = 0;
    int k = 0;
    while (k < 4 && mask.addr[k] == 0xffffffffU) {
        prefix += 32;
        ++k;
    }
    if (k == 4) return prefix;
    int part = PrefixOfMask(mask.addr[k]);
    if (part < 0) return -1;
    for (int rest = k + 1; rest < 4; ++rest)
        if (mask.addr[rest]) return -1;
    return prefix + part;
}

// Shifting a 32-bit value by 32 is undefined in C++, so 0 and 32 or more are handled apart. Prefix
// 24 gives ~(0xffffffff >> 24) = 0xff000000.
uint32 MaskOfPrefix(uint32 prefix) { return prefix == 0 ? 0 : prefix >= 32 ? 0xffffffffU : ~(0xffffffffU >> prefix); }

Ipv6_addr Ipv6MaskOfPrefix(uint32 prefix) {
    Ipv6_addr mask;
    for (uint32 k = 0; k < 4; ++k) {
        // Bits left for word k, clamped to 0..32; prefix 40 gives 32, 8, 0, 0.
        uint32 bits = prefix > 32 * k ? prefix - 32 * k : 0;
        mask.addr[k] = MaskOfPrefix(bits > 32 ? 32 : bits);
    }
    return mask;
}

bool ParseMac(std::string const &text, uint8 out[6]) {
    uint8 octets[6];
    size_t n = text.size();
    // The dotted form needs exactly 14 characters with dots at positions 4 and 9. The bare form
    // needs 12 characters with no ':' or '-'. Anything else is read as the separated form.
    bool dotted = n == 14 && text[4] == '.' && text[9] == '.';
    if (dotted || (n == 12 && text.find_first_of(":-") == std::string::npos)) {
        // "aabbccddeeff" or "aabb.ccdd.eeff"
        int nibble = 0;
        for (size_t i = 0; i < n; ++i) {
            // Every character other than those two dots must be a hex digit; each octet is filled
            // high nibble first.
            if (dotted && (i == 4 || i == 9)) continue;
            int v = HexValue(text[i]);
            if (v < 0) return false;
            if (nibble % 2 == 0)
                octets[nibble / 2] = uint8(v << 4);
            else
                octets[nibble / 2] |= uint8(v);
            ++nibble;
        }
    } else {
        // Six groups of one or two hex digits separated by ':' or '-'.
        if (n < 11 || n > 17) return false;
        char sep = 0;
        size_t i = 0;
        for (int k = 0; k < 6; ++k) {
            size_t j = i;
            unsigned value = 0;
            while (j < n && j - i < 3 && HexValue(text[j]) >= 0) value = value * 16 + HexValue(text[j++]);
            // The digit loop reads up to three digits so that a three-digit group is seen and
            // refused. One or two digits are accepted, so "a:b:c:d:e:f" parses.
            if (j == i || j - i > 2) return false;
            octets[k] = uint8(value);
            if (k < 5) {
                if (j >= n || (text[j] != ':' && text[j] != '-')) return false;
                // The first separator fixes the one that all others must match, so ':' and '-'
                // cannot be mixed.
                if (sep && text[j] != sep) return false;
                sep = text[j];
                i = j + 1;
            } else if (j != n) {
                return false;
            }
        }
    }
    for (int k = 0; k < 6; ++k) out[k] = octets[k];
    return true;
}

bool IsHostName(std::string const &text) {
    size_t n = text.size();
    // A single trailing dot is dropped before the length and label checks, so "a." is treated as
    // "a".
    if (n && text[n - 1] == '.') --n;
    if (n == 0 || n > 253) return false;
    size_t start = 0;
    bool lastAllDigits = false;
    // Each label is 1 to 63 letters, digits or hyphens and may not start or end with a hyphen. An
    // empty label, as in "a..b", fails. start passes n after the last label, which ends the loop.
    while (start <= n) {
        size_t end = start;
        bool allDigits = true;
        while (end < n && text[end] != '.') {
            char c = text[end];
            if (!IsAlnum(c) && c != '-') return false;
            if (!IsDigit(c)) allDigits = false;
            ++end;
        }
        size_t len = end - start;
        if (len == 0 || len > 63) return false;
        if (text[start] == '-' || text[end - 1] == '-') return false;
        lastAllDigits = allDigits;
        start = end + 1;
    }
    return !lastAllDigits;
}

void Fail(std::string const &message) { throw HostCtl::Lib::HostCtlException(message); }

}  // namespace AddrText
}  // namespace Network
}  // namespace QorCtl
