// The host's live state: one object store shared by every process on the
// machine (see STORE.md beside this file).
//
// Every object of the simulated host is a record of some kind ("adv.option",
// "adv.branch", ...) under a stable id, kept in one SQLite database. Areas
// declare their kinds (fields, which of them are settable, references to
// other kinds, a check run on every write) and a seed that creates the
// objects of a freshly booted host; the store does the rest: transactions,
// reference rules, booting, the configuration file's sections.
#ifndef LIBQORCTL_HOST_STORE_H
#define LIBQORCTL_HOST_STORE_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace QorCtl {
namespace Store {

// A field's value: an integer or a text.
struct Value {
    bool isText = false;
    int64_t num = 0;
    std::string text;

    Value() = default;
    Value(int64_t n) : num(n) {}
    Value(std::string t) : isText(true), text(std::move(t)) {}
    Value(char const *t) : isText(true), text(t) {}
    bool operator==(Value const &o) const { return isText == o.isText && (isText ? text == o.text : num == o.num); }
    bool operator!=(Value const &o) const { return !(*this == o); }
};

// Named fields. Reading a field the record lacks, or with the other type,
// throws HostCtlException.
class Record {
public:
    int64_t Int(std::string const &field) const;
    std::string const &Text(std::string const &field) const;
    bool Has(std::string const &field) const { return fields_.count(field) != 0; }
    Record &Set(std::string const &field, Value value) {
        fields_[field] = std::move(value);
        return *this;
    }
    std::map<std::string, Value> const &Fields() const { return fields_; }
    bool operator==(Record const &o) const { return fields_ == o.fields_; }

    // The stored form: one "name\tI<decimal>" or "name\tT<escaped text>" line
    // per field.
    std::string Encode() const;
    static Record Decode(std::string const &data);

private:
    std::map<std::string, Value> fields_;
};

// One object of the host.
struct Object {
    std::string kind;
    std::string id;
    Record rec;
};

struct FieldSpec {
    std::string name;
    bool isText = false;
    // Part of the host's configuration: written to the configuration file
    // and changed by loading it.
    bool settable = false;
    // Not empty: the field holds the id of an object of this kind (or "" for
    // none). The store refuses a write naming a missing object and the
    // removal of an object still named by another.
    std::string refKind;
    // The host's running state rather than its configuration (counters, a
    // reservation): changes freely, also in objects of fixed kinds, and is
    // never saved; a boot starts it afresh from the seed.
    bool live = false;

    // An integer field, and a text field (a reference when refKind is given).
    static FieldSpec Int(char const *name, bool settable) { return FieldSpec{name, false, settable, "", false}; }
    static FieldSpec Text(char const *name, bool settable, char const *refKind = "") {
        return FieldSpec{name, true, settable, refKind, false};
    }
    // Live fields of either type.
    static FieldSpec LiveInt(char const *name) { return FieldSpec{name, false, false, "", true}; }
    static FieldSpec LiveText(char const *name) { return FieldSpec{name, true, false, "", true}; }
};

class Txn;

struct KindSpec {
    std::string name;  // "adv.option": <area>.<kind>
    std::string what;  // "Advanced option": starts messages about one object
    std::vector<FieldSpec> fields;
    // The reference field naming the object this one belongs to (its place
    // in the tree: a port group's switch, an option's branch), or "". Txn::
    // Children lists objects by it.
    std::string ownerField;
    // True: the objects come only from the seed and scripts change only
    // their settable fields; the configuration file lists those that differ
    // from the seed. False: scripts create and remove objects; the file
    // lists every object with every field and loading it replaces them all.
    bool fixed = true;
    // Checks an object about to be written, with the transaction's view of
    // the host; returns "" when acceptable, else the reason (a sentence).
    std::function<std::string(Txn &, Object const &)> check;
};

struct AreaSpec {
    std::string name;             // "adv": the configuration file's section
    std::vector<KindSpec> kinds;  // referenced kinds before the kinds naming them
    // Creates the area's objects on a freshly booted host.
    std::function<void(Txn &)> seed;
    // Called in this process after the whole host was replaced here (a
    // loaded configuration, a reboot), outside any transaction: re-read the
    // area's snapshots.
    std::function<void()> refreshSnapshots;
    // Areas go (seeds, configuration file sections) by rank, then in the
    // order they were declared; the advanced options, whose section starts
    // the file, have rank 0.
    int rank = 0;
};

// Declares an area; done by a static AreaRegistration in the area's source
// file, before the host is first used.
void RegisterArea(AreaSpec area);
struct AreaRegistration {
    explicit AreaRegistration(AreaSpec area) { RegisterArea(std::move(area)); }
};
std::vector<AreaSpec> const &Areas();
KindSpec const &Kind(std::string const &name);

// A transaction on the live state. Reads see one consistent state; in a
// write transaction every write is validated (declared fields with the
// declared types, references, the kind's check) before it is made, and a
// refused write throws HostCtlException, rolling the whole transaction back.
class Txn {
public:
    bool Find(std::string const &kind, std::string const &id, Object &out);
    // Throws "<what> <id> no longer exists" when there is no such object.
    Object Get(std::string const &kind, std::string const &id);
    // In creation order.
    std::vector<Object> List(std::string const &kind);
    std::vector<Object> Children(std::string const &kind, std::string const &owner);
    void Insert(Object const &object);
    void Update(Object const &object);
    void Remove(std::string const &kind, std::string const &id);
    // The object as the seed made it (fixed kinds); false if none.
    bool Seeded(std::string const &kind, std::string const &id, Record &out);

    // Facts the live state keeps about itself across reboots ("boots";
    // "booting" is "1" while the seeds run at a boot, "" when a loaded
    // configuration puts the areas back to their seeds).
    std::string Meta(std::string const &key);
    void SetMeta(std::string const &key, std::string const &value);

private:
    friend struct Access;
    Txn() = default;
    void Validate(Object const &object);
    void WriteRefs(Object const &object);
};

// Runs f in one write transaction: committed when f returns, rolled back
// when it throws. Concurrent writers in other processes wait for each other.
void Write(std::function<void(Txn &)> const &f);
// Runs f in one read transaction.
void Read(std::function<void(Txn &)> const &f);

// "<what> <id> no longer exists".
[[noreturn]] void Gone(std::string const &kind, std::string const &id);

// Opens the live state (booting the host if it has none yet) and checks
// that it answers; throws HostCtlException with the reason when it cannot.
void Open();
// $QORCTL_STATE when set and not empty, else /run/qorctl/host.db.
std::string StatePath();
// Drops the live state and boots again: the seed of every area, then the
// saved configuration file if there is one, in one transaction.
void Reboot();
// Replaces the whole configuration in one transaction: every area back to
// its seed, then apply(txn) (the configuration file's entries), then the
// snapshots of this process are re-read.
void ReplaceConfiguration(std::function<void(Txn &)> const &apply);

// Re-reads every snapshot of this process.
void RefreshSnapshots();

// Forgets this process's connection (the next use opens $QORCTL_STATE
// again); for tests that give each case its own host.
void Reconnect();

// What the state says about itself, for `qorctl show`.
struct Info {
    std::string path;
    std::string bootedAt;    // UTC, "2026-12-07 10:20:00"
    std::string bootConfig;  // the file the host booted from, or ""
    int64_t boots = 0;       // boots of this state, reboots included
};
Info GetInfo();

}  // namespace Store
}  // namespace QorCtl

#endif
