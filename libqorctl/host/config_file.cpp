// Saving and loading the host configuration (format: lib/config_file.h).
#include "lib/config_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "boot.h"
#include "model.h"
#include "store.h"
#include "lib/exception.h"
#include "lib/object.h"

namespace QorCtl {
namespace Config {

using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;

namespace {

char const kMagic[] = "QORCTL-HOST-CONFIG";
// Render always writes this version. Parse accepts every version from 1 up to this one, and reads
// version 1 as a flat list of option lines.
int const kVersion = 2;  // version 1 files still load
// 4 << 20 is 4194304 bytes. ReadFile refuses a file as soon as the bytes it has read pass this
// size.
size_t const kMaxFileSize = 4 << 20;

// A byte-at-a-time table CRC-32 in its reflected form, starting from all ones and inverting the
// result. The lambda fills the 256-entry table once, through a static initializer, on the first
// call. Render and Parse must run it on exactly the same bytes, or a saved file will not load.
uint32 Crc32(std::string const &data) {
    static uint32 table[256];
    static bool ready = [] {
        for (uint32 i = 0; i < 256; ++i) {
            uint32 c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        return true;
    }();
    (void)ready;
    uint32 crc = 0xFFFFFFFFu;
    for (unsigned char ch : data) crc = table[(crc ^ ch) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Gives eight lowercase, zero-padded hex digits: 0x1f gives "0000001f". Parse compares checksums
// as text, so a checksum written in capitals does not match.
std::string Hex8(uint32 v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

// Reads errno when it is called, so it must run before any other system call can change errno.
// DirLock builds its message before it closes the descriptor for this reason.
std::string SysError(std::string const &what) { return what + ": " + std::strerror(errno); }

// Every error raised in this file starts with "Configuration file " and the path. Apply relies on
// that prefix to tell these errors from the store's errors.
[[noreturn]] void Fail(std::string const &path, std::string const &why) {
    throw HostCtlException("Configuration file " + path + " " + why, VobMessage("config.file", {path, why}));
}

// "/etc/q.conf" gives "/etc", "/q.conf" gives "/", and a bare "q.conf" gives ".", so a plain name
// resolves against the working directory.
std::string DirOf(std::string const &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Loops because write may store fewer bytes than asked. An interrupted call is retried; any other
// failure, or a write of zero bytes, returns false and leaves errno for the caller.
bool WriteAll(int fd, std::string const &data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Parses the double-quoted, escaped text at s; false if malformed or if
// anything but the closing quote ends it.
bool Unquote(std::string const &s, std::string &out) {
    // The text must open and close with a quote. An unescaped quote inside it is refused, so "a"b"
    // fails.
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
    out.clear();
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        char c = s[i];
        if (c == '"') return false;
        if (c != '\\') {
            out += c;
            continue;
        }
        // An escape may not use the closing quote as its argument. In "ab\" the backslash sits at
        // the last inner position, the increment reaches the final quote, and the text is refused.
        if (++i + 1 >= s.size()) return false;
        switch (s[i]) {
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                // Requires two hex digits and a closing quote after them. For "\x41" (six
                // characters), i is 2 at the x, i + 3 is 5, which is below 6, so byte 0x41 is
                // appended.
                if (i + 3 >= s.size() || !isxdigit((unsigned char)s[i + 1]) || !isxdigit((unsigned char)s[i + 2]))
                    return false;
                out += char(std::strtoul(s.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

// The inverse of Unquote: every byte this writes, Unquote reads back. Ids and texts that hold
// quotes, newlines or non-ASCII bytes therefore survive a save followed by a load.
std::string Escape(std::string const &text) {
    std::string q = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '\\':
                q += "\\\\";
                break;
            case '"':
                q += "\\\"";
                break;
            case '\n':
                q += "\\n";
                break;
            case '\r':
                q += "\\r";
                break;
            case '\t':
                q += "\\t";
                break;
            default:
                // Other control bytes and every byte from 0x7f up become \xHH, so byte 7 becomes
                // \x07. A rendered line therefore holds only printable ASCII and never a raw
                // newline.
                if (c < 0x20 || c >= 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    q += buf;
                } else {
                    q += char(c);
                }
        }
    }
    return q + "\"";
}

bool ParseUint32(std::string const &s, uint32 &v) {
    // Accepts plain decimal digits only, with no sign or spaces. Ten digits can still exceed the
    // range, so "4294967296" passes this test and is refused on the next line.
    if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    unsigned long long n = std::strtoull(s.c_str(), nullptr, 10);
    if (n > 0xFFFFFFFFull) return false;
    v = uint32(n);
    return true;
}

bool ParseInt64(std::string const &s, int64_t &v) {
    // A leading minus is the only sign accepted. A lone "-" leaves no digits and fails.
    std::string digits = !s.empty() && s[0] == '-' ? s.substr(1) : s;
    // Allowing at most 18 digits keeps every accepted text inside the int64_t range, so strtoll
    // cannot overflow. A 19-digit value is refused even when it would fit.
    if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    v = std::strtoll(s.c_str(), nullptr, 10);
    return true;
}

// Appended to the errors of reading, parsing and applying a file.
std::string const kRefused = "; nothing was loaded";

// Refuses what no file name may be: empty, or with a NUL inside (the system
// would see only the part before it). Checked before anything is created.
void CheckPathText(std::string const &path, char const *doing) {
    // An empty path is shown as "" in the message, since there is no name to print.
    if (path.empty()) Fail("\"\"", std::string("cannot be ") + doing + ": the path is empty");
    if (path.find('\0') != std::string::npos)
        Fail(Escape(path), std::string("cannot be ") + doing + ": the path contains a NUL character");
}

// The file that path finally names, symbolic links followed (the last one
// may name a file that does not exist yet). Throws for a link loop.
std::string FinalTarget(std::string const &path) {
    // A relative link target resolves against the link's own directory: /etc/q.conf pointing to
    // ../data/q.conf becomes /etc/../data/q.conf, which the next lstat examines. The walk ends at
    // the first name that does not exist or is not a link.
    std::string p = path;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        // After 40 links the walk stops with ELOOP, so a cycle of links cannot loop forever.
        if (hops >= 40) {
            errno = ELOOP;
            Fail(path, "cannot be written: " + SysError("cannot follow its symbolic links"));
        }
        // A link's st_size is the length of its target, and a size of 0 is taken as 255. The extra
        // 256 bytes leave room for a target that grew after the lstat.
        std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : 255) + 256);
        ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
        if (n < 0) Fail(path, "cannot be written: " + SysError("cannot read the link " + p));
        // readlink adds no terminating NUL, so the string takes exactly n bytes.
        std::string link(buf.data(), size_t(n));
        p = link[0] == '/' ? link : DirOf(p) + "/" + link;
    }
}

// One object line of the file, parsed.
struct Entry {
    // The line's number in the file, used in Apply's error messages.
    unsigned line = 0;
    std::string area, kind, id;
    std::vector<std::pair<std::string, Store::Value>> fields;
    // Stays -1 for every version 2 entry. Apply compares it with the option's stored "type" field.
    int v1Type = -1;  // a version 1 option line: 0 int, 1 string
};

struct Parsed {
    std::vector<Entry> entries;
    // Apply removes the non-fixed objects of exactly these areas. An area without a section keeps
    // its seeded state.
    std::set<std::string> areas;  // the sections present
};

// Reads the whole file. A missing file is absent (false) when absentOk;
// anything else that keeps it from being read is an error, and so is a
// file that is not a regular file (it is never opened in a way that could
// block).
bool ReadFile(std::string const &path, std::string &data, bool absentOk) {
    struct stat pre;
    // Refuses FIFOs, devices and directories before open is called, since opening some of them can
    // wait. O_NONBLOCK and the fstat after the open cover a name that is replaced between the two
    // calls.
    if (::stat(path.c_str(), &pre) == 0 && !S_ISREG(pre.st_mode)) Fail(path, "is not a regular file" + kRefused);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // No file there (ENOTDIR: a component of the path is a file).
        if ((errno == ENOENT || errno == ENOTDIR) && absentOk) return false;
        Fail(path, "cannot be read: " + SysError("open") + kRefused);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Fail(path, "is not a regular file" + kRefused);
    }
    // Reads 64 KiB at a time. The size check after each append means up to one buffer beyond
    // kMaxFileSize is read before the refusal.
    char buf[65536];
    std::string error;
    bool tooLarge = false;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = SysError("read");
            break;
        }
        if (n == 0) break;
        data.append(buf, size_t(n));
        if (data.size() > kMaxFileSize) {
            error = "is larger than " + std::to_string(kMaxFileSize) + " bytes";
            tooLarge = true;
            break;
        }
    }
    ::close(fd);
    // The descriptor is closed before the throw. A file that is too large gets its own message,
    // without "cannot be read".
    if (!error.empty()) Fail(path, (tooLarge ? error : "cannot be read: " + error) + kRefused);
    return true;
}

// Splits "name=value" pairs and quoted texts; false when malformed.
bool Tokenize(std::string const &line, size_t pos, std::vector<std::string> &tokens) {
    // Spaces split tokens only outside quotes, so net.x "a b" mtu=1500 yields three tokens. Inside
    // quotes a backslash skips the next character, so \" does not end the quoted part.
    while (pos < line.size()) {
        if (line[pos] == ' ') {
            ++pos;
            continue;
        }
        size_t start = pos;
        bool quoted = false;
        while (pos < line.size() && (quoted || line[pos] != ' ')) {
            if (line[pos] == '\\' && quoted)
                ++pos;
            else if (line[pos] == '"')
                quoted = !quoted;
            ++pos;
        }
        // The line is malformed if a quote is left open at its end, or if a quoted part ends in a
        // backslash (which moves pos past the end).
        if (quoted || pos > line.size()) return false;
        tokens.push_back(line.substr(start, pos - start));
    }
    return true;
}

// Checks the whole file: header, version, checksum, every line's form.
// What the entries mean is checked when they are applied.
Parsed Parse(std::string const &path, std::string const &data) {
    // Checked first, since the checks below read data.back().
    if (data.empty()) Fail(path, "is empty" + kRefused);
    std::string header = std::string(kMagic) + " ";
    if (data.compare(0, header.size(), header) != 0) Fail(path, "is not a qorctl host configuration file" + kRefused);
    size_t eol = data.find('\n');
    int version = 0;
    // The version must be exactly the decimal text between the space and the first newline. "2"
    // passes; "02" and "2 x" differ from to_string(2) and are refused.
    if (eol == std::string::npos || std::sscanf(data.c_str() + header.size(), "%d", &version) != 1 ||
        data.substr(header.size(), eol - header.size()) != std::to_string(version))
        Fail(path, "has a damaged header line" + kRefused);
    if (version < 1 || version > kVersion)
        Fail(path, "has format version " + std::to_string(version) + "; this library reads versions 1 to " +
                       std::to_string(kVersion) + kRefused);

    // The checksum line must be the last one, complete with its newline.
    size_t last = data.size() >= 2 ? data.rfind('\n', data.size() - 2) : std::string::npos;
    std::string const prefix = "checksum crc32 ";
    // last is the newline that ends the line before the checksum line. The search starts at size -
    // 2 to skip the file's own final newline.
    if (data.back() != '\n' || last == std::string::npos || data.compare(last + 1, prefix.size(), prefix) != 0)
        Fail(path, "is truncated or damaged (its checksum line is missing)" + kRefused);
    // The body is every byte up to and including that newline, with the header and comment lines
    // too. These are exactly the bytes Render passed to Crc32.
    std::string body = data.substr(0, last + 1);
    // The stored checksum is the text between the prefix and the final newline.
    std::string stored = data.substr(last + 1 + prefix.size(), data.size() - last - 2 - prefix.size());
    std::string computed = Hex8(Crc32(body));
    if (stored != computed)
        Fail(path, "is damaged (checksum " + stored + " recorded, " + computed + " computed)" + kRefused);

    Parsed parsed;
    std::set<std::pair<std::string, std::string>> seen;
    // A version 1 file has no sections. All of its lines are options of the "adv" area, which is
    // marked as present.
    std::string area = version == 1 ? "adv" : "";
    if (version == 1) parsed.areas.insert(area);
    size_t pos = eol + 1;
    for (unsigned lineNo = 2; pos < body.size(); ++lineNo) {
        size_t end = body.find('\n', pos);
        std::string line = body.substr(pos, end - pos);
        pos = end + 1;
        auto bad = [&](std::string const &why) {
            Fail(path, "line " + std::to_string(lineNo) + ": " + why + kRefused);
        };
        // Skips blank lines, comments and the host line that Render writes. The host name is not
        // checked.
        if (line.empty() || line[0] == '#' || line.compare(0, 5, "host ") == 0) continue;
        Entry e;
        e.line = lineNo;
        if (version == 1) {
            // The version 1 form is option <path> int|string <value>. The value is everything
            // after the second space, so a quoted string may hold spaces.
            if (line.compare(0, 7, "option ") != 0) bad("unknown entry \"" + line.substr(0, line.find(' ')) + "\"");
            size_t p1 = line.find(' ', 7);
            size_t p2 = p1 == std::string::npos ? p1 : line.find(' ', p1 + 1);
            if (p2 == std::string::npos) bad("an option entry needs a path, a type and a value");
            e.kind = Model::kOptionKind;
            e.id = line.substr(7, p1 - 7);
            std::string type = line.substr(p1 + 1, p2 - p1 - 1);
            std::string value = line.substr(p2 + 1);
            // The path must already have the form NormalizePath gives it. Any other spelling is
            // refused here rather than matched.
            if (Model::NormalizePath(e.id) != e.id) bad("no advanced option " + e.id + " on this host");
            if (type == "int") {
                uint32 n;
                if (!ParseUint32(value, n)) bad("\"" + value + "\" is not an unsigned 32-bit number");
                e.v1Type = 0;
                e.fields.emplace_back("value", Store::Value(int64_t(n)));
            } else if (type == "string") {
                std::string text;
                if (!Unquote(value, text)) bad("the value of " + e.id + " is not a well-formed quoted string");
                e.v1Type = 1;
                e.fields.emplace_back("text", Store::Value(text));
            } else {
                bad("unknown option type \"" + type + "\"");
            }
        } else if (line[0] == '[') {
            // A section line needs at least one character between the brackets.
            if (line.back() != ']' || line.size() < 3) bad("a section line is [<area>]");
            area = line.substr(1, line.size() - 2);
            bool known = false;
            for (Store::AreaSpec const &a : Store::Areas()) known = known || a.name == area;
            if (!known) bad("unknown section [" + area + "]");
            // A section may appear only once. Each entry belongs to the nearest section line above
            // it.
            if (!parsed.areas.insert(area).second) bad("section [" + area + "] appears twice");
            continue;
        } else {
            std::vector<std::string> tokens;
            if (!Tokenize(line, 0, tokens) || tokens.size() < 2) bad("an entry is <kind> \"<id>\" <field>=<value>...");
            e.kind = tokens[0];
            // A kind starts with its area's name and a dot, so an entry of kind net.x is allowed
            // only under [net]. An entry that comes before any section line is refused.
            if (area.empty() || e.kind.compare(0, area.size() + 1, area + ".") != 0)
                bad("entry \"" + e.kind + "\" outside the section of its area");
            try {
                // Called only to check the kind: Store::Kind throws for an unknown one.
                Store::Kind(e.kind);
            } catch (HostCtlException const &) {
                bad("unknown entry \"" + e.kind + "\"");
            }
            if (!Unquote(tokens[1], e.id)) bad("the id of an entry is a quoted string");
            for (size_t i = 2; i < tokens.size(); ++i) {
                size_t eq = tokens[i].find('=');
                if (eq == std::string::npos || eq == 0) bad("a field is <name>=<value>");
                std::string name = tokens[i].substr(0, eq), value = tokens[i].substr(eq + 1);
                Store::Value v;
                int64_t n;
                std::string text;
                // A quoted value is text and a bare decimal is a number. Apply checks this against
                // the field's declared type.
                if (Unquote(value, text))
                    v = Store::Value(text);
                else if (ParseInt64(value, n))
                    v = Store::Value(n);
                else
                    bad("the value of field " + name + " is neither a number nor a quoted string");
                e.fields.emplace_back(name, v);
            }
        }
        e.area = area;
        // The same kind and id may appear only once in the file, even across sections, so each
        // object is applied once.
        if (!seen.insert({e.kind, e.id}).second)
            bad(e.kind == Model::kOptionKind ? "option " + e.id + " appears twice"
                                             : e.kind + " " + Escape(e.id) + " appears twice");
        parsed.entries.push_back(e);
    }
    return parsed;
}

// Applies the entries over a freshly seeded host inside txn. Objects of
// fixed kinds take the file's settable fields; the objects of other kinds
// are replaced by the file's, area by area.
void Apply(std::string const &path, Parsed const &parsed, Store::Txn &txn) {
    // The first pass covers every area that has a section. It removes all objects of the area's
    // non-fixed kinds, going through the kinds in reverse declared order.
    for (Store::AreaSpec const &area : Store::Areas()) {
        if (!parsed.areas.count(area.name)) continue;
        for (auto k = area.kinds.rbegin(); k != area.kinds.rend(); ++k)
            if (!k->fixed) {
                // Newest first: an object made after the one it refers to
                // (a group's parent group) goes first.
                std::vector<Store::Object> objects = txn.List(k->name);
                for (auto o = objects.rbegin(); o != objects.rend(); ++o) txn.Remove(o->kind, o->id);
            }
    }
    // The second pass applies the entries in file order.
    for (Entry const &e : parsed.entries) {
        auto bad = [&](std::string const &why) {
            Fail(path, "line " + std::to_string(e.line) + ": " + why + kRefused);
        };
        Store::KindSpec const &kind = Store::Kind(e.kind);
        try {
            Store::Object object{e.kind, e.id, Store::Record()};
            // A fixed object must already exist in the seeded host. It is read with Find, so the
            // fields the file leaves out keep their current values.
            if (kind.fixed) {
                if (!txn.Find(e.kind, e.id, object))
                    bad(e.kind == Model::kOptionKind ? "no advanced option " + e.id + " on this host"
                                                     : "no " + kind.what + " " + Escape(e.id) + " on this host");
                // A version 1 line carries a type. If it differs from the option's stored type,
                // the error is the model's own message for a value of the wrong type.
                if (e.v1Type >= 0 && object.rec.Int("type") != e.v1Type) {
                    Model::OptionState o = Model::OptionOf(object);
                    bad(e.v1Type ? Model::CheckString(o, "") : Model::CheckInt(o, 0));
                }
            }
            for (auto const &f : e.fields) {
                Store::FieldSpec const *field = nullptr;
                for (Store::FieldSpec const &s : kind.fields)
                    if (s.name == f.first) field = &s;
                // An entry may set only declared fields; for a fixed kind, only the settable ones.
                if (!field || (kind.fixed && !field->settable))
                    bad(kind.what + " " + e.id + " has no settable field " + f.first);
                // The value's type comes from its form in the file, so a number written for a text
                // field is refused here.
                if (field->isText != f.second.isText)
                    bad("field " + f.first + " of " + e.id + " is " + (field->isText ? "a text" : "a number"));
                object.rec.Set(f.first, f.second);
            }
            // A fixed object is updated in place. Any other object is inserted new, into an area
            // the first pass cleared.
            if (kind.fixed)
                txn.Update(object);
            else
                txn.Insert(object);
        } catch (HostCtlException const &err) {
            std::string message = err.GetMessage();
            // Messages that already start with the Fail prefix (19 characters) pass through
            // unchanged. Others, such as errors from the store or the model, are wrapped with the
            // path and the line number.
            if (message.compare(0, 19, "Configuration file ") == 0) throw;
            bad(message);
        }
    }
}

// Reading and parsing finish before ReplaceConfiguration is called, so a malformed file throws
// before any transaction starts.
void Load(std::string const &path) {
    CheckPathText(path, "read");
    std::string data;
    ReadFile(path, data, false);
    Parsed parsed = Parse(path, data);
    Store::ReplaceConfiguration([&](Store::Txn &txn) { Apply(path, parsed, txn); });
}

// The configuration of the live state, as the file's text.
std::string Render() {
    std::string text = std::string(kMagic) + " " + std::to_string(kVersion) + "\n";
    text +=
        "# Host configuration written by libqorctl. The checksum covers every line above it;\n"
        "# change settings through the library, not by editing this file.\n";
    // The host line is written for readers only; Parse skips it.
    text += "host " + Model::HostName() + "\n";
    Store::Read([&](Store::Txn &txn) {
        for (Store::AreaSpec const &area : Store::Areas()) {
            // An area of fixed kinds only that keeps nothing writes no
            // section (loading leaves such an area at its seed either way),
            // except the first: the file always names one. An area whose
            // objects scripts create keeps its section even when empty: it
            // says the area has none.
            bool onlyFixed = true;
            // onlyFixed stays true only when every kind of the area is fixed.
            for (Store::KindSpec const &kind : area.kinds) onlyFixed = onlyFixed && kind.fixed;
            std::string section = "[" + area.name + "]\n";
            size_t start = text.size();
            text += section;
            for (Store::KindSpec const &kind : area.kinds) {
                for (Store::Object const &o : txn.List(kind.name)) {
                    Store::Record seeded;
                    // For a fixed object with a seed record, only the settable fields that differ
                    // from the seed are written. Without a seed record, every settable field is
                    // written.
                    bool fromSeed = kind.fixed && txn.Seeded(o.kind, o.id, seeded);
                    std::string fields;
                    for (Store::FieldSpec const &f : kind.fields) {
                        if (kind.fixed && !f.settable) continue;
                        auto it = o.rec.Fields().find(f.name);
                        // at() throws if the seed record lacks a settable field, so every seeded
                        // record must hold all of them.
                        if (fromSeed && seeded.Fields().at(f.name) == it->second) continue;
                        fields +=
                            " " + f.name + "=" + (f.isText ? Escape(it->second.text) : std::to_string(it->second.num));
                    }
                    // A fixed object with nothing changed writes no line at all.
                    if (kind.fixed && fields.empty()) continue;
                    text += kind.name + " " + Escape(o.id) + fields + "\n";
                }
            }
            // Removes the section line again when nothing was written under it. This happens only
            // for fixed-only areas, and never for the first area.
            if (onlyFixed && text.size() == start + section.size() && &area != &Store::Areas().front())
                text.resize(start);
        }
    });
    // The checksum covers all the text above it, including the comment lines and the host line,
    // just as Parse computes it.
    text += "checksum crc32 " + Hex8(Crc32(text)) + "\n";
    return text;
}

// Holds an exclusive lock on a directory while the configuration file in it
// is written, so that saves of several processes follow each other.
class DirLock {
public:
    // The lock is taken on the directory because each save replaces the file by rename, so a lock
    // held on the old file would not cover its successor.
    DirLock(std::string const &path, std::string const &dir) {
        fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) Fail(path, "cannot be written: " + SysError("cannot open directory " + dir));
        // flock waits until another save releases its lock. An interrupted wait is retried.
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                std::string why = SysError("cannot lock directory " + dir);
                ::close(fd_);
                Fail(path, "cannot be written: " + why);
            }
        }
    }
    // Closing the descriptor releases the lock, so it is held until the DirLock leaves scope at
    // the end of Save.
    ~DirLock() { ::close(fd_); }
    int fd() const { return fd_; }

private:
    int fd_;
};

// Removes the temporaries of saves that were killed before their rename
// (every save holds the lock, so no other save is under way).
void RemoveStaleTemporaries(std::string const &dir, std::string const &target) {
    // mkostemp replaces XXXXXX with six characters, so only names exactly six characters longer
    // than this prefix are matched.
    std::string prefix = target.substr(target.rfind('/') + 1) + ".tmp.";
    DIR *d = ::opendir(dir.c_str());
    if (!d) return;
    while (struct dirent *ent = ::readdir(d)) {
        std::string name = ent->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        std::string full = dir + "/" + name;
        struct stat st;
        // lstat is used so that a link or a directory with a matching name is left alone.
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(full.c_str());
    }
    ::closedir(d);
}

void Save(std::string const &path) {
    CheckPathText(path, "written");
    // A symbolic link is written through: the file it names is replaced.
    std::string target = FinalTarget(path);
    std::string dir = DirOf(target);
    struct stat st;
    // Creates only the last directory; a missing parent makes mkdir fail. EEXIST covers another
    // process creating the directory in the meantime.
    if (::stat(dir.c_str(), &st) != 0 && errno == ENOENT && ::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
        Fail(path, "cannot be written: " + SysError("cannot create directory " + dir));

    DirLock lock(path, dir);
    struct stat old;
    // The old file's mode and owner are recorded here and copied to its replacement below.
    bool exists = ::lstat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) Fail(path, "cannot be written: " + target + " is not a regular file");
    RemoveStaleTemporaries(dir, target);
    // Read under the lock: of two saves, the later one sees every change
    // committed before the earlier one wrote.
    std::string text = Render();

    std::string tmpl = target + ".tmp.XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    // mkostemp creates the temporary with mode 0600 next to the target, so the rename stays within
    // one directory.
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) Fail(path, "cannot be written: " + SysError("cannot create a temporary file in " + dir));
    std::string tmp(name.data());
    std::string error;
    // The steps run in order, and the first failure skips the rest. The temporary gets the old
    // file's permission bits (0644 for a new file), and its owner when that differs from the
    // process, then is flushed so the rename never exposes a partly written file.
    if (!WriteAll(fd, text))
        error = SysError("cannot write " + tmp);
    else if (::fchmod(fd, exists ? old.st_mode & 07777 : 0644) != 0)
        error = SysError("cannot set the mode of " + tmp);
    else if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
             ::fchown(fd, old.st_uid, old.st_gid) != 0)
        error = SysError("cannot keep the owner of " + target);
    else if (::fsync(fd) != 0)
        error = SysError("cannot flush " + tmp + " to disk");
    // A failure to close is reported only when no earlier step failed.
    if (::close(fd) != 0 && error.empty()) error = SysError("cannot close " + tmp);
    // rename replaces the target in one step: a reader sees either the old file or the new one.
    if (error.empty() && ::rename(tmp.c_str(), target.c_str()) != 0)
        error = SysError("cannot rename " + tmp + " to " + target);
    // On any failure the temporary is removed and the existing file is left as it was.
    if (!error.empty()) {
        ::unlink(tmp.c_str());
        Fail(path, "cannot be written: " + error);
    }
    // Make the rename itself durable.
    ::fsync(lock.fd());
}

}  // namespace

ConfigFile::ConfigFile(std::string path) : path_(std::move(path)) {}

// QORCTL_CONFIG sets the path when it is set and not empty; otherwise the fixed default path is
// used.
std::string ConfigFile::DefaultPath() {
    char const *env = std::getenv("QORCTL_CONFIG");
    return env && *env ? env : "/var/lib/qorctl/host.conf";
}

void ConfigFile::Save() const { Config::Save(path_); }

void ConfigFile::Load() const { Config::Load(path_); }

}  // namespace Config

namespace Boot {

using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;

std::string ApplySavedConfiguration(Store::Txn &txn) {
    std::string path = Lib::QorCtlObject::GetConfigFile()->GetPath();
    try {
        Config::CheckPathText(path, "read");
        std::string data;
        // When the file, or a directory on its path, does not exist, the seeded host boots
        // unchanged and the result is "".
        if (!Config::ReadFile(path, data, true)) return std::string();
        Config::Parsed parsed = Config::Parse(path, data);
        Config::Apply(path, parsed, txn);
    } catch (HostCtlException const &e) {
        std::string message = "The host cannot boot: " + e.GetMessage();
        throw HostCtlException(message, VobMessage("host.boot", {path}));
    }
    return path;
}

}  // namespace Boot
}  // namespace QorCtl
