/*
 * Keeps the simulated host's advanced options as two object kinds in the store, both keyed by
 * path: branches, owned by their parent branch, and options, owned by their branch. A static
 * registration gives the store the kinds' fields, the seed built from kDefaultHost, and
 * CheckOption, which the store runs on every insert and update of an option, whoever makes it.
 * Lookups each run in their own read transaction on a normalized path. The setters go through
 * Change, which loads the option, lets a lambda check and apply the new value, and writes back
 * only "value" and "text" in one write transaction.
 */
#include "model.h"

#include <cstdio>

#include "../adv/registry.h"
#include "lib/exception.h"

namespace QorCtl {
namespace Model {

using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;

char const kOptionKind[] = "adv.option";
char const kBranchKind[] = "adv.branch";

namespace {

// Example: "/Net/X" gives "/Net", and "/Net" has its slash at 0, so it gives "/". Callers pass
// normalized paths that start with '/'.
std::string ParentOf(std::string const &path) {
    size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The root has no leaf name, so it gives "". "/Net/X" gives "X".
std::string LeafOf(std::string const &path) { return path == "/" ? std::string() : path.substr(path.rfind('/') + 1); }

[[noreturn]] void NoOption(std::string const &path) {
    throw HostCtlException("No advanced option " + path + " on this host", VobMessage("adv.option.unknown", {path}));
}

[[noreturn]] void NoBranch(std::string const &path) {
    throw HostCtlException("No advanced option branch " + path + " on this host",
                           VobMessage("adv.branch.unknown", {path}));
}

[[noreturn]] void Refuse(std::string const &reason, std::string const &path) {
    throw HostCtlException(reason, VobMessage("adv.option.refused", {path}));
}

// The record must carry exactly the fields the option kind declares, or Validate refuses the
// insert. Unsigned values are widened to int64_t, and isString and hidden become 0 or 1.
Store::Record RecordOf(OptionState const &o) {
    Store::Record r;
    r.Set("name", o.name).Set("branch", o.branch).Set("type", int64_t(o.isString));
    r.Set("default", int64_t(o.intDefault)).Set("min", int64_t(o.intMin));
    r.Set("max", int64_t(o.intMax)).Set("value", int64_t(o.intValue));
    r.Set("textDefault", o.strDefault).Set("valid", o.validChars).Set("text", o.strValue);
    r.Set("hidden", int64_t(o.hidden)).Set("description", o.description);
    return r;
}

// The branch at path and its ancestors, parents first.
void AddBranch(Store::Txn &txn, std::string const &path) {
    Store::Object existing;
    // Stops at a branch that already exists, so shared ancestors are inserted once.
    if (txn.Find(kBranchKind, path, existing)) return;
    // The root's parent is stored as "", which Validate treats as no reference and which puts the
    // root under owner "".
    std::string parent = path == "/" ? "" : ParentOf(path);
    // The parent goes in first because "parent" refers to a branch, and Validate refuses a
    // reference to a branch that does not exist. For example, "/Net/Tcpip" on an empty store
    // inserts "/", then "/Net", then "/Net/Tcpip".
    if (!parent.empty()) AddBranch(txn, parent);
    Store::Object b{kBranchKind, path, Store::Record()};
    b.rec.Set("name", LeafOf(path)).Set("parent", parent);
    txn.Insert(b);
}

// The built-in default host, in the order of the table.
void Seed(Store::Txn &txn) {
    AddBranch(txn, "/");
    // Entries are inserted in table order, and the store lists objects by rowid, so BranchState
    // and AllOptions keep the table's order.
    for (unsigned i = 0; i < kDefaultHostSize; ++i) {
        DefaultEntry const &e = kDefaultHost[i];
        if (e.kind == 'b') {
            AddBranch(txn, e.path);
            continue;
        }
        OptionState o;
        o.path = e.path;
        o.branch = ParentOf(o.path);
        o.name = LeafOf(o.path);
        o.isString = e.kind == 's';
        // The value starts equal to the default, so a freshly seeded option is IsDefault.
        o.intDefault = o.intValue = e.intDefault;
        o.intMin = e.intMin;
        o.intMax = e.intMax;
        o.strDefault = o.strValue = e.strDefault;
        o.validChars = e.validChars;
        o.hidden = e.hidden;
        o.description = e.description;
        // Creates the option's branch even when the table has no 'b' entry for it.
        AddBranch(txn, o.branch);
        txn.Insert(Store::Object{kOptionKind, o.path, RecordOf(o)});
    }
}

// The rule every write of an option passes, whoever makes it.
std::string CheckOption(Store::Txn &, Store::Object const &object) {
    // Reads the raw 64-bit value before OptionOf narrows it to uint32, so stored numbers outside
    // that range can still be seen.
    int64_t value = object.rec.Int("value");
    OptionState o = OptionOf(object);
    if (o.isString) {
        // A string option must keep value 0. Any other value makes CheckInt report that it is a
        // string option.
        if (value != 0) return CheckInt(o, 0);
        return CheckString(o, o.strValue);
    }
    // An integer option must keep "text" empty. Otherwise CheckString reports the type mismatch.
    if (!o.strValue.empty()) return CheckString(o, o.strValue);
    // For example, 4294967296 would wrap to 0 in OptionOf and could pass the range check, so it is
    // refused here on the raw value.
    if (value < 0 || value > int64_t(0xFFFFFFFFu))
        return "Value " + std::to_string(value) + " for option " + o.path + " is not an unsigned 32-bit number";
    return CheckInt(o, o.intValue);
}

// In a field spec, settable marks fields that Update may change on a fixed kind, and ref names the
// kind whose id a text field holds.
Store::FieldSpec Int(char const *name, bool settable = false) { return Store::FieldSpec::Int(name, settable); }

Store::FieldSpec Text(char const *name, bool settable = false, char const *ref = "") {
    return Store::FieldSpec::Text(name, settable, ref);
}

// Declared here so AdvArea can store its address before the definition further down.
void RefreshSnapshots();

Store::AreaSpec AdvArea() {
    Store::KindSpec branch;
    branch.name = kBranchKind;
    branch.what = "Advanced option branch";
    branch.fields = {Text("name"), Text("parent", false, kBranchKind)};
    // The owner field fills the store's owner column, which Txn::Children queries. A branch's
    // sub-branches are the branches whose parent is its path.
    branch.ownerField = "parent";

    Store::KindSpec option;
    option.name = kOptionKind;
    option.what = "Advanced option";
    // Only "value" and "text" are settable, matching the two fields Change writes back. "branch"
    // refers to a branch, so an option cannot be stored before its branch.
    option.fields = {Text("name"),       Text("branch", false, kBranchKind),
                     Int("type"),        Int("default"),
                     Int("min"),         Int("max"),
                     Int("value", true), Text("textDefault"),
                     Text("valid"),      Text("text", true),
                     Int("hidden"),      Text("description")};
    option.ownerField = "branch";
    option.check = CheckOption;

    Store::AreaSpec area;
    area.name = "adv";
    area.kinds = {branch, option};
    area.seed = Seed;
    area.refreshSnapshots = RefreshSnapshots;
    return area;
}

// Registers the area during static initialization, so the store knows these kinds and this seed
// before any transaction boots the host.
Store::AreaRegistration registration(AdvArea());

void RefreshSnapshots() { Adv::RefreshAllSnapshots(); }

}  // namespace

// Reverses RecordOf. The path comes from the object id, and integers are narrowed to uint32. A
// missing or mistyped field makes Record throw.
OptionState OptionOf(Store::Object const &object) {
    Store::Record const &r = object.rec;
    OptionState o;
    o.path = object.id;
    o.branch = r.Text("branch");
    o.name = r.Text("name");
    o.isString = r.Int("type") != 0;
    o.intDefault = uint32(r.Int("default"));
    o.intMin = uint32(r.Int("min"));
    o.intMax = uint32(r.Int("max"));
    o.intValue = uint32(r.Int("value"));
    o.strDefault = r.Text("textDefault");
    o.validChars = r.Text("valid");
    o.strValue = r.Text("text");
    o.hidden = r.Int("hidden") != 0;
    o.description = r.Text("description");
    return o;
}

BranchState BranchOf(Store::Txn &txn, Store::Object const &object) {
    BranchState b;
    b.path = object.id;
    b.name = object.rec.Text("name");
    // Children come back in rowid order, which is their insertion order.
    for (Store::Object const &sub : txn.Children(kBranchKind, b.path)) b.branches.push_back(sub.id);
    for (Store::Object const &o : txn.Children(kOptionKind, b.path)) b.options.push_back(o.id);
    return b;
}

// Compares only the value of the option's own type.
bool OptionState::IsDefault() const { return isString ? strValue == strDefault : intValue == intDefault; }

std::string OptionState::ValueText() const { return isString ? Quote(strValue) : std::to_string(intValue); }

std::string HostName() { return kDefaultHostName; }

// Normalizing first means "Net/X/" and "/Net/X" find the same option.
bool HasOption(std::string const &path) {
    bool found = false;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        found = txn.Find(kOptionKind, NormalizePath(path), o);
    });
    return found;
}

bool HasBranch(std::string const &path) {
    bool found = false;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        found = txn.Find(kBranchKind, NormalizePath(path), o);
    });
    return found;
}

OptionState GetOption(std::string const &path) {
    OptionState state;
    Store::Read([&](Store::Txn &txn) {
        Store::Object o;
        // The throw leaves the read transaction, which Transact rolls back before rethrowing to
        // the caller.
        if (!txn.Find(kOptionKind, NormalizePath(path), o)) NoOption(NormalizePath(path));
        state = OptionOf(o);
    });
    return state;
}

BranchState GetBranch(std::string const &path) {
    BranchState state;
    Store::Read([&](Store::Txn &txn) {
        Store::Object b;
        if (!txn.Find(kBranchKind, NormalizePath(path), b)) NoBranch(NormalizePath(path));
        state = BranchOf(txn, b);
    });
    return state;
}

std::vector<OptionState> AllOptions() {
    std::vector<OptionState> all;
    Store::Read([&](Store::Txn &txn) {
        for (Store::Object const &o : txn.List(kOptionKind)) all.push_back(OptionOf(o));
    });
    return all;
}

// The range is inclusive: with min 1 and max 10, the values 1 and 10 pass, and 0 and 11 are
// refused. An empty result means the value is accepted.
std::string CheckInt(OptionState const &o, uint32 value) {
    if (o.isString) return "Option " + o.path + " is a string option, not an integer option";
    if (value < o.intMin || value > o.intMax)
        return "Value " + std::to_string(value) + " for option " + o.path + " is out of range [" +
               std::to_string(o.intMin) + ", " + std::to_string(o.intMax) + "]";
    return std::string();
}

std::string CheckString(OptionState const &o, std::string const &value) {
    if (!o.isString) return "Option " + o.path + " is an integer option, not a string option";
    // Length is checked before characters, so a 1025-character value is refused for its length
    // alone.
    if (value.size() > kMaxStringValue)
        return "Value for option " + o.path + " is too long (" + std::to_string(value.size()) +
               " characters, at most " + std::to_string(kMaxStringValue) + ")";
    for (size_t i = 0; i < value.size(); ++i) {
        // Every character must appear in validChars, so an empty validChars accepts only the empty
        // string.
        if (o.validChars.find(value[i]) == std::string::npos) {
            // Messages show at most 57 characters plus "..." of a long value. The position counts
            // from 0.
            std::string shown = value.size() > 60 ? value.substr(0, 57) + "..." : value;
            return "Value " + Quote(shown) + " for option " + o.path + " contains " + Quote(value.substr(i, 1)) +
                   " at position " + std::to_string(i) + ", which is not a valid character; valid characters are " +
                   Quote(o.validChars);
        }
    }
    return std::string();
}

namespace {

// Changes one option in one write transaction: change(state) returns why
// the change is refused, or "" after making it.
template <class F>
OptionState Change(std::string const &path, F change) {
    OptionState result;
    Store::Write([&](Store::Txn &txn) {
        // An unknown path throws the store's "no longer exists" error from Get, not NoOption.
        Store::Object object = txn.Get(kOptionKind, NormalizePath(path));
        OptionState o = OptionOf(object);
        // The lambda may already have changed o before returning a reason. The throw from Refuse
        // rolls back the whole write transaction, so nothing is stored.
        std::string why = change(o);
        if (!why.empty()) Refuse(why, o.path);
        // Update runs Validate and so CheckOption, which can still refuse the new value after the
        // lambda's own check.
        object.rec.Set("value", int64_t(o.intValue)).Set("text", o.strValue);
        txn.Update(object);
        result = o;
    });
    return result;
}

}  // namespace

OptionState SetIntValue(std::string const &path, uint32 value) {
    return Change(path, [&](OptionState &o) {
        // Checks against the option as committed, then applies. A refusal still aborts in Change.
        std::string why = CheckInt(o, value);
        o.intValue = value;
        return why;
    });
}

OptionState SetStringValue(std::string const &path, std::string const &value) {
    return Change(path, [&](OptionState &o) {
        std::string why = CheckString(o, value);
        o.strValue = value;
        return why;
    });
}

OptionState SetToDefault(std::string const &path) {
    return Change(path, [&](OptionState &o) {
        o.intValue = o.intDefault;
        o.strValue = o.strDefault;
        return std::string();
    });
}

void ResetToDefault() {
    // Drops every object and reseeds all areas, with nothing applied on top. Meta such as the boot
    // time and the boot count stay.
    Store::ReplaceConfiguration([](Store::Txn &) {});
}

std::string JoinPath(std::vector<std::string> const &branch, std::string const &name) {
    std::string path;
    for (std::string const &c : branch) path += "/" + c;
    if (!name.empty()) path += "/" + name;
    // For example, {"Net","Tcpip"} with "X" gives "/Net/Tcpip/X". No components and an empty name
    // give "/".
    return path.empty() ? "/" : path;
}

std::string NormalizePath(std::string const &path) {
    // Empty input becomes "/". The loop keeps at least one character, so "/" stays "/", and
    // "Net//" becomes "/Net".
    std::string p = path.empty() || path[0] != '/' ? "/" + path : path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string Quote(std::string const &text) {
    std::string q = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            q += '\\';
            q += char(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            q += buf;
        } else {
            q += char(c);
        }
    }
    return q + "\"";
}

}  // namespace Model
}  // namespace QorCtl
