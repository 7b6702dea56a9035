// The host's configuration file (C++ only; scripts hold it opaquely).
//
// Format, version 2: text lines, each ending in '\n':
//     QORCTL-HOST-CONFIG 2
//     # comment lines and blank lines are ignored
//     host <host name>                          (informational)
//     [<area>]                                  (a section per area: "adv")
//     <kind> "<id>" <field>=<value> ...         (a kind of the section's area)
//     checksum crc32 <8 lower-case hex digits>
// Values are decimal integers or "<text>" (escapes \\ \" \n \r \t \xHH).
// The checksum is the CRC-32 (IEEE 802.3) of every byte before the checksum
// line, which must be the last line. For kinds whose objects come from the
// built-in host (advanced options) the file lists the settable fields that
// differ from it; for kinds that scripts create, every object. Loading puts
// the whole host back to its built-in state and applies the file over it.
//
// Version 1 files still load: no sections, and option lines
//     option <path> int <decimal uint32>
//     option <path> string "<text>"
#ifndef HOSTCTL_LIB_CONFIG_FILE_H
#define HOSTCTL_LIB_CONFIG_FILE_H

#include <string>

namespace QorCtl {
namespace Config {

class ConfigFile {
public:
    explicit ConfigFile(std::string path);
    std::string const &GetPath() const { return path_; }

    // Writes the host's configuration atomically, under an exclusive lock
    // on the file's directory: a temporary file in the same directory,
    // written, flushed to disk and renamed over the file, keeping the old
    // file's mode and owner. A symbolic link is written through to the file
    // it names. Creates the file's directory when only that last level is
    // missing; removes temporaries that a killed save left behind. Refuses
    // a path that names anything but a regular file, and an empty path or
    // one with a NUL character before creating anything. Throws
    // HostCtl::Lib::HostCtlException; the old file is then untouched.
    void Save() const;
    // Reads and checks the whole file, then applies it in one transaction.
    // A missing, unreadable, foreign, newer, truncated, damaged or invalid
    // file, or anything but a regular file (never opened in a way that could
    // block), is refused with HostCtl::Lib::HostCtlException and the host is
    // left unchanged.
    void Load() const;

    // QORCTL_CONFIG when set and not empty, else /var/lib/qorctl/host.conf.
    static std::string DefaultPath();

private:
    std::string path_;
};

}  // namespace Config
}  // namespace QorCtl

#endif
