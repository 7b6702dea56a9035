// Call stacks with function names. Names come from each object file's full
// symbol table (.symtab), so functions that are not exported (static ones,
// split-off cold paths) are named too; without it, from the exported ones.
#include "backtrace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/exec.h"

namespace QorCtl {
namespace Util {

namespace {

// Upper bound on the frames backtrace() records, counting CaptureStack's own frame. It returns the
// innermost frames first, so a deeper stack loses its outermost callers.
int const kMaxFrames = 64;

// A function's half-open address range [start, end), in the object file's own addresses, with its
// raw and possibly mangled name.
struct Symbol {
    uint64_t start, end;
    std::string name;
};

// The function symbols of one object file, sorted by start address.
struct SymbolTable {
    bool absolute = false;  // a fixed-address executable (not position independent)
    std::vector<Symbol> symbols;

    // Finds the last symbol whose start is at or below the address, then checks that the address
    // lies before its end. Example: with 0x100..0x140 and 0x200..0x260, address 0x150 picks 0x100
    // and is rejected, because 0x150 is not below 0x140.
    Symbol const *Find(uint64_t address) const {
        auto it = std::upper_bound(symbols.begin(), symbols.end(), address,
                                   [](uint64_t a, Symbol const &s) { return a < s.start; });
        if (it == symbols.begin()) return nullptr;
        --it;
        return address < it->end ? &*it : nullptr;
    }
};

// Parses an ELF64 image held in memory. Each offset and count read from the file is checked
// against size before it is used. A malformed image makes the function return and leaves the table
// with no symbols.
void ReadSymbols(char const *data, size_t size, SymbolTable &table) {
    if (size < sizeof(Elf64_Ehdr) || std::memcmp(data, ELFMAG, SELFMAG) != 0 || data[EI_CLASS] != ELFCLASS64) return;
    Elf64_Ehdr const *eh = reinterpret_cast<Elf64_Ehdr const *>(data);
    // An ET_EXEC file's symbol values are run-time addresses. For other file types they are
    // offsets from the load base, which Describe subtracts.
    table.absolute = eh->e_type == ET_EXEC;
    // e_shoff is checked against size first, so size - e_shoff cannot wrap. The count is
    // multiplied in 64 bits so it cannot overflow.
    if (eh->e_shoff == 0 || eh->e_shentsize != sizeof(Elf64_Shdr) || eh->e_shoff > size ||
        uint64_t(eh->e_shnum) * sizeof(Elf64_Shdr) > size - eh->e_shoff)
        return;
    Elf64_Shdr const *sh = reinterpret_cast<Elf64_Shdr const *>(data + eh->e_shoff);
    // .symtab is read first. .dynsym is read only when .symtab yields no function symbols, so the
    // two tables never add duplicate entries.
    for (uint32_t want : {uint32_t(SHT_SYMTAB), uint32_t(SHT_DYNSYM)}) {
        for (unsigned i = 0; i < eh->e_shnum; ++i) {
            Elf64_Shdr const &s = sh[i];
            // sh_link is the index of this symbol table's string table, so it must be a valid
            // section index.
            if (s.sh_type != want || s.sh_link >= eh->e_shnum || s.sh_offset > size || s.sh_size > size - s.sh_offset)
                continue;
            Elf64_Shdr const &str = sh[s.sh_link];
            if (str.sh_offset > size || str.sh_size > size - str.sh_offset) continue;
            Elf64_Sym const *sym = reinterpret_cast<Elf64_Sym const *>(data + s.sh_offset);
            for (size_t k = 0; k < s.sh_size / sizeof(Elf64_Sym); ++k) {
                if (ELF64_ST_TYPE(sym[k].st_info) != STT_FUNC || sym[k].st_shndx == SHN_UNDEF || sym[k].st_value == 0 ||
                    sym[k].st_name >= str.sh_size)
                    continue;
                char const *name = data + str.sh_offset + sym[k].st_name;
                // Bounding the name by the string table's end keeps an unterminated last name
                // inside the image.
                size_t len = strnlen(name, str.sh_size - sym[k].st_name);
                // A symbol with size zero gets a one-byte range, so Find can still match its first
                // byte.
                uint64_t end = sym[k].st_value + (sym[k].st_size ? sym[k].st_size : 1);
                table.symbols.push_back(Symbol{sym[k].st_value, end, std::string(name, len)});
            }
        }
        if (!table.symbols.empty()) break;
    }
    // Find's binary search relies on this order by start address.
    std::sort(table.symbols.begin(), table.symbols.end(),
              [](Symbol const &a, Symbol const &b) { return a.start < b.start; });
}

// Each path is parsed once per process. The result is cached even when it is an empty table
// because the file could not be read. The mutex serializes both the lookup and the parsing.
std::shared_ptr<SymbolTable const> TableFor(std::string const &path) {
    static std::mutex mutex;
    static auto *cache = new std::map<std::string, std::shared_ptr<SymbolTable const>>;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache->find(path);
    if (it != cache->end()) return it->second;
    auto table = std::make_shared<SymbolTable>();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size > 0) {
        void *map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            // The names are copied into std::string, so the mapping can be released right after
            // parsing.
            ReadSymbols(static_cast<char const *>(map), size_t(st.st_size), *table);
            ::munmap(map, size_t(st.st_size));
        }
    }
    if (fd >= 0) ::close(fd);
    (*cache)[path] = table;
    return table;
}

std::string Demangle(std::string const &name) {
    int status = 0;
    char *plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    // A name that fails to demangle, such as a plain C name, is returned unchanged. The demangled
    // buffer comes from malloc, hence the free below.
    if (status != 0 || !plain) return name;
    std::string result(plain);
    std::free(plain);
    // Spell the standard string the way people write it.
    std::string const longForm = "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >";
    // The replacement text does not contain longForm, so this loop ends after every occurrence is
    // replaced.
    for (size_t at; (at = result.find(longForm)) != std::string::npos;)
        result.replace(at, longForm.size(), "std::string");
    return result;
}

std::string Hex(uint64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llx", (unsigned long long)v);
    return buf;
}

std::string Describe(void *frame) {
    uint64_t address = reinterpret_cast<uint64_t>(frame);
    Dl_info info;
    // Without dladdr information, only the bare address can be shown.
    if (!::dladdr(frame, &info) || !info.dli_fname) return Hex(address);
    std::string path = info.dli_fname;
    if (path.empty()) path = "/proc/self/exe";
    // When there is no slash, rfind returns npos, and npos + 1 wraps to 0, so the whole path is
    // kept.
    std::string object = path.substr(path.rfind('/') + 1);
    std::shared_ptr<SymbolTable const> table = TableFor(path);
    uint64_t base = reinterpret_cast<uint64_t>(info.dli_fbase);
    // Example: base 0x7f0000000000 and address 0x7f0000001234 give offset 0x1234, which is what
    // the symbol values of a position-independent object hold.
    uint64_t offset = table->absolute ? address : address - base;
    // A return address may lie just past its function (a call that does not
    // return), so look up the byte before it.
    if (Symbol const *s = table->Find(offset - 1))
        return Demangle(s->name) + "+" + Hex(offset - s->start) + " (" + object + ")";
    if (info.dli_sname)
        return Demangle(info.dli_sname) + "+" + Hex(address - reinterpret_cast<uint64_t>(info.dli_saddr)) + " (" +
               object + ")";
    // Last resort: the absolute address, plus its offset within the object.
    return Hex(address) + " (" + object + "+" + Hex(address - base) + ")";
}

}  // namespace

std::vector<void *> CaptureStack(int skip) {
    void *frames[kMaxFrames];
    int n = ::backtrace(frames, kMaxFrames);
    // Frame 0 is CaptureStack itself, so skip counts the frames above it. Example: with n=10 and
    // skip=2, frames 3..9 are kept. A skip that is too large yields an empty vector.
    int first = skip + 1 < n ? skip + 1 : n;
    return std::vector<void *>(frames + first, frames + n);
}

std::string FormatStack(std::vector<void *> const &frames) {
    std::string text;
    // Frames are numbered from #0, the innermost kept frame.
    for (size_t i = 0; i < frames.size(); ++i) text += "#" + std::to_string(i) + " " + Describe(frames[i]) + "\n";
    return text;
}

// A skip of 0 drops only CaptureStack's own frame. The flush writes the trace out at once.
void QorCtl_PrintBackTrace(std::ostream &out) { out << FormatStack(CaptureStack(0)) << std::flush; }

}  // namespace Util
}  // namespace QorCtl
