/*
 * Keeps the host's live state in an SQLite database that several processes and threads share. Each
 * registered area declares kinds of objects, and each object is stored as an encoded Record
 * together with its owner and the references it makes. Read and Write first make sure this process
 * has a connection, booting the host when the database has no boot mark: areas are seeded in rank
 * order, then the saved configuration is applied. They then run the callback in one transaction,
 * or inside the thread's current one when nested. Txn checks every insert and update against the
 * kind's fields, references and check function, and keeps the refs table in step so that removing
 * a referenced object is refused. One recursive mutex guards the connection, and a forked child
 * replaces it.
 */
#include "store.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "boot.h"
#include "lib/exception.h"

namespace QorCtl {
namespace Store {

using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;

namespace {

// The stored layout. objects: one row per object; seeded: the record as the
// seed made it (fixed kinds). refs: every reference an object makes, so that
// removing a referenced object can be refused without a scan.
char const kSchema[] =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS objects(kind TEXT NOT NULL, id TEXT NOT NULL,"
    " owner TEXT NOT NULL, data TEXT NOT NULL, seeded TEXT, PRIMARY KEY(kind, id));"
    "CREATE INDEX IF NOT EXISTS objects_owner ON objects(kind, owner);"
    "CREATE TABLE IF NOT EXISTS refs(kind TEXT NOT NULL, id TEXT NOT NULL, field TEXT NOT NULL,"
    " to_kind TEXT NOT NULL, to_id TEXT NOT NULL, PRIMARY KEY(kind, id, field));"
    "CREATE INDEX IF NOT EXISTS refs_target ON refs(to_kind, to_id);";
// Stored in meta. A database that holds another value is refused, not converted.
char const kSchemaVersion[] = "1";
// Waits up to 30 seconds for another process's lock before SQLite reports the database as busy.
int const kBusyTimeoutMs = 30000;

[[noreturn]] void Fail(std::string const &message) {
    throw HostCtlException(message, VobMessage("host.state", {message}));
}

std::vector<AreaSpec> &AreaList() {
    // Never destroyed, so registrations from static initializers in any file find it already
    // built.
    static std::vector<AreaSpec> *areas = new std::vector<AreaSpec>;
    return *areas;
}

std::map<std::string, KindSpec const *> &KindIndex() {
    // Points into the KindSpecs held by AreaList and is rebuilt on every registration.
    static std::map<std::string, KindSpec const *> *index = new std::map<std::string, KindSpec const *>;
    return *index;
}

// This process's connection. A connection must not be used across fork():
// a child abandons its parent's (without closing it: closing would touch
// the parent's locks) and opens its own.
struct Connection {
    // Recursive, so a Read or Write nested in another on the same thread can lock it again.
    std::recursive_mutex mutex;
    sqlite3 *db = nullptr;
    pid_t pid = 0;
    std::string path;
    // Prepared statements keyed by their SQL text, prepared once per connection and reused.
    std::map<std::string, sqlite3_stmt *> statements;
    int depth = 0;         // nesting of Write/Read on the thread holding mutex
    bool writing = false;  // the outermost transaction is a write transaction
};

Connection &Conn() {
    static Connection *c = new Connection;  // used until the very end
    return *c;
}

void AbandonInChild() {
    Connection &c = Conn();
    // Kept, not lost: the parent's connection (which holds its statements)
    // stays where this process can still see it, unused.
    static std::vector<sqlite3 *> *abandoned = new std::vector<sqlite3 *>;
    // Only a connection opened by another process is set aside. Reconnect closes this process's
    // own connection before calling here.
    if (c.db && c.pid != ::getpid()) abandoned->push_back(c.db);
    c.db = nullptr;
    c.statements.clear();
    c.depth = 0;
}

// sqlite3_open_v2 can leave db null when it cannot allocate a handle.
std::string DbError(sqlite3 *db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

[[noreturn]] void StateFail(std::string const &why) {
    Fail("The host's live state " + Conn().path + " cannot be used: " + why);
}

void Exec(sqlite3 *db, char const *sql) {
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // Prefers the message sqlite3_exec allocated and frees it before throwing.
        std::string why = err ? err : DbError(db);
        sqlite3_free(err);
        StateFail(why);
    }
}

// A cached statement, reset and with its bindings cleared.
class Stmt {
public:
    explicit Stmt(char const *sql) {
        Connection &c = Conn();
        // The reference into the map lets a new prepare fill the cache entry. After a failure it
        // is reset to null, so the next use prepares again.
        sqlite3_stmt *&s = c.statements[sql];
        if (!s && sqlite3_prepare_v2(c.db, sql, -1, &s, nullptr) != SQLITE_OK) {
            s = nullptr;
            StateFail(DbError(c.db));
        }
        stmt_ = s;
    }
    // Resetting on destruction returns the shared cached statement to a reusable state. Two live
    // Stmt objects with the same SQL would share one statement.
    ~Stmt() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Stmt &Bind(std::string const &text) {
        // Parameters are numbered from 1 in the order of the Bind calls. SQLITE_TRANSIENT makes
        // SQLite copy the text, so temporary strings may be bound.
        sqlite3_bind_text(stmt_, ++n_, text.data(), int(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt &BindNull() {
        sqlite3_bind_null(stmt_, ++n_);
        return *this;
    }
    // True while there is a row.
    bool Step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) StateFail(DbError(Conn().db));
        return false;
    }
    std::string Text(int col) {
        char const *p = reinterpret_cast<char const *>(sqlite3_column_text(stmt_, col));
        // Uses the byte count, so the text is not cut at an embedded NUL. A NULL column gives "".
        return p ? std::string(p, size_t(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    bool IsNull(int col) { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

private:
    sqlite3_stmt *stmt_;
    int n_ = 0;
};

std::string Now() {
    std::time_t t = std::time(nullptr);
    std::tm tm;
    gmtime_r(&t, &tm);
    char buf[32];
    // UTC in the form "YYYY-MM-DD HH:MM:SS"; Print adds " UTC" itself.
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace

struct Access {
    // Transact and Connect obtain their Txn through Make.
    static Txn Make() { return Txn(); }
};

namespace {

// The seed of every area, then the saved configuration (when the file
// exists), into an empty state.
void Boot(Txn &txn, std::string const &bootedAt) {
    // Seeds may ask whether the host is booting (a reboot included) or
    // only going back to its seed under a loaded configuration.
    txn.SetMeta("booting", "1");
    // Seeds run in AreaList order: by rank, then by registration.
    for (AreaSpec const &area : AreaList())
        if (area.seed) area.seed(txn);
    txn.SetMeta("booting", "");
    // Its result becomes boot_config. Print shows an empty one as defaults.
    std::string config = Boot::ApplySavedConfiguration(txn);
    txn.SetMeta("booted", bootedAt);
    txn.SetMeta("boot_config", config);
    std::string boots = txn.Meta("boots");
    // "boots" survives a reboot because DropEverything leaves meta alone. A missing value counts
    // as 0, so the first boot stores "1".
    txn.SetMeta("boots", std::to_string((boots.empty() ? 0 : std::atoll(boots.c_str())) + 1));
}

// Clears objects and refs only. The meta table, with schema, boot time and boot count, is kept.
void DropEverything() { Exec(Conn().db, "DELETE FROM objects; DELETE FROM refs;"); }

// Opens this process's connection if it has none; boots the host when the
// state is new. Called with the connection's mutex held.
void Connect() {
    static std::once_flag atfork;
    // fork() waits for a transaction of another thread to end, so that the
    // child does not inherit a connection in use or a held lock.
    std::call_once(atfork, [] {
        // The fork-time handlers lock the mutex before fork and unlock it afterwards in the
        // parent.
        pthread_atfork([] { Conn().mutex.lock(); }, [] { Conn().mutex.unlock(); },
                       [] {
                           // The child's thread is not the one that took the
                           // lock, so it cannot unlock it: it gets a new one.
                           AbandonInChild();
                           // Builds a fresh mutex in place over the one the child inherited
                           // locked.
                           new (&Conn().mutex) std::recursive_mutex;
                       });
    });
    Connection &c = Conn();
    // Already connected in this process. A connection recorded for another pid means this is a
    // forked child, which sets it aside.
    if (c.db && c.pid == ::getpid()) return;
    if (c.db) AbandonInChild();
    c.path = StatePath();
    if (c.path.find('\0') != std::string::npos) StateFail("the path contains a NUL character");
    size_t slash = c.path.rfind('/');
    // Creates only the last directory level, with mode 0755. EEXIST from a concurrent creator is
    // accepted. A path directly under "/" skips this step.
    if (slash != std::string::npos && slash > 0) {
        std::string dir = c.path.substr(0, slash);
        struct stat st;
        if (::stat(dir.c_str(), &st) != 0 && errno == ENOENT && ::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
            StateFail("cannot create directory " + dir + ": " + std::strerror(errno) +
                      " (QORCTL_STATE chooses another place)");
    }
    sqlite3 *db = nullptr;
    int rc =
        sqlite3_open_v2(c.path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string why = DbError(db);
        if (errno == EACCES || errno == EROFS)
            why += std::string(" (") + std::strerror(errno) + "; QORCTL_STATE chooses another place)";
        sqlite3_close(db);
        StateFail(why);
    }
    c.db = db;
    c.pid = ::getpid();
    c.statements.clear();
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    try {
        // The state is volatile like kernel memory: a process dying in the
        // middle of a change must not damage it, a power failure may lose it.
        Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
        // A host that is up needs no write lock to join: most processes
        // stop here.
        std::map<std::string, std::string> meta;
        // Collects key and value rows into the map, with NULL values as "".
        auto collect = [](void *out, int, char **values, char **) {
            (*static_cast<std::map<std::string, std::string> *>(out))[values[0]] = values[1] ? values[1] : "";
            return 0;
        };
        // A host already booted with this layout is joined without any lock. If the query fails,
        // for example because the tables do not exist yet, the code goes on to create them.
        if (sqlite3_exec(db, "SELECT key, value FROM meta WHERE key IN ('schema', 'booted')", collect, &meta,
                         nullptr) == SQLITE_OK &&
            meta["schema"] == kSchemaVersion && !meta["booted"].empty())
            return;
        // BEGIN IMMEDIATE takes the write lock, so only one process creates and boots the host.
        // The others wait up to the busy timeout and then find it booted.
        Exec(db, "BEGIN IMMEDIATE");
        try {
            Exec(db, kSchema);
            Txn txn = Access::Make();
            std::string schema = txn.Meta("schema");
            if (!schema.empty() && schema != kSchemaVersion)
                StateFail("it was made by another version of the library (layout " + schema +
                          "); remove the file to boot a new host");
            // Checked again under the lock: a process that lost the race finds the boot mark set
            // and only commits.
            if (txn.Meta("booted").empty()) {
                txn.SetMeta("schema", kSchemaVersion);
                // Boot's inserts go through Validate, which needs depth > 0 and writing. Connect
                // runs outside Transact's bookkeeping, so it sets both here.
                ++c.depth;
                c.writing = true;
                try {
                    Boot(txn, Now());
                } catch (...) {
                    --c.depth;
                    throw;
                }
                --c.depth;
            }
            Exec(db, "COMMIT");
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (...) {
        // On any failure the new connection is closed and forgotten, so the next call tries again
        // from the start.
        for (auto &kv : c.statements) sqlite3_finalize(kv.second);
        c.statements.clear();
        sqlite3_close(db);
        c.db = nullptr;
        throw;
    }
}

void Transact(bool write, std::function<void(Txn &)> const &f) {
    Connection &c = Conn();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    Connect();
    Txn txn = Access::Make();
    // A nested call reuses the outer transaction without a BEGIN. A throw propagates to the
    // outermost call, which rolls back everything.
    if (c.depth > 0) {  // inside another transaction of this thread
        ++c.depth;
        try {
            f(txn);
        } catch (...) {
            --c.depth;
            throw;
        }
        --c.depth;
        return;
    }
    // Reads use a deferred BEGIN. Writes take the write lock at once, so a later read-then-write
    // inside them cannot fail to upgrade.
    Exec(c.db, write ? "BEGIN IMMEDIATE" : "BEGIN");
    ++c.depth;
    c.writing = write;
    try {
        f(txn);
        --c.depth;
        Exec(c.db, "COMMIT");
    } catch (...) {
        // Reset to 0, not decremented, because f may have thrown from any nesting level.
        c.depth = 0;
        sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Uses the kind's description when the kind is registered, for example "Advanced option /Net/X",
// and otherwise the raw kind name.
std::string Describe(std::string const &kind, std::string const &id) {
    auto it = KindIndex().find(kind);
    return (it == KindIndex().end() ? kind : it->second->what) + " " + id;
}

}  // namespace

// ---- Record ----

int64_t Record::Int(std::string const &field) const {
    auto it = fields_.find(field);
    // Fails when the field is missing or holds text.
    if (it == fields_.end() || it->second.isText) Fail("Record has no integer field " + field);
    return it->second.num;
}

std::string const &Record::Text(std::string const &field) const {
    auto it = fields_.find(field);
    if (it == fields_.end() || !it->second.isText) Fail("Record has no text field " + field);
    return it->second.text;
}

// Writes one line per field in the map's key order: the name, a tab, 'T' or 'I', then the value.
// Backslash, newline and NUL are escaped, so a text "a", newline, "b" is stored as a, backslash,
// n, b.
std::string Record::Encode() const {
    std::string out;
    for (auto const &kv : fields_) {
        out += kv.first;
        out += kv.second.isText ? "\tT" : "\tI";
        if (!kv.second.isText) {
            out += std::to_string(kv.second.num);
        } else {
            for (char ch : kv.second.text) {
                if (ch == '\\')
                    out += "\\\\";
                else if (ch == '\n')
                    out += "\\n";
                else if (ch == '\0')
                    out += "\\0";
                else
                    out += ch;
            }
        }
        out += '\n';
    }
    return out;
}

Record Record::Decode(std::string const &data) {
    Record r;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\n', pos);
        size_t tab = data.find('\t', pos);
        // A line with no tab of its own finds the next line's tab, and the check tab + 1 >= end
        // catches that case.
        if (end == std::string::npos || tab == std::string::npos || tab + 1 >= end)
            Fail("The host's live state holds a damaged record");
        std::string name = data.substr(pos, tab - pos);
        char type = data[tab + 1];
        std::string body = data.substr(tab + 2, end - tab - 2);
        if (type == 'I') {
            r.fields_[name] = Value(int64_t(std::strtoll(body.c_str(), nullptr, 10)));
        } else {
            std::string text;
            for (size_t i = 0; i < body.size(); ++i) {
                // A backslash at the very end is kept as itself. Escapes other than n and 0 give
                // the escaped character, which covers "\\".
                if (body[i] != '\\' || i + 1 == body.size()) {
                    text += body[i];
                    continue;
                }
                char e = body[++i];
                text += e == 'n' ? '\n' : e == '0' ? '\0' : e;
            }
            r.fields_[name] = Value(std::move(text));
        }
        pos = end + 1;
    }
    return r;
}

// ---- areas ----

void RegisterArea(AreaSpec area) {
    // By rank, then in registration order (the order of static
    // initialization, which follows the link order of the source files).
    auto &list = AreaList();
    // Inserts after every area of equal or lower rank. Registering B(1), A(0), C(1) therefore
    // gives A, B, C.
    auto at = list.begin();
    while (at != list.end() && at->rank <= area.rank) ++at;
    list.insert(at, std::move(area));
    // The list may have moved: index every kind again.
    KindIndex().clear();
    for (AreaSpec const &a : AreaList())
        for (KindSpec const &k : a.kinds) KindIndex()[k.name] = &k;
}

std::vector<AreaSpec> const &Areas() { return AreaList(); }

KindSpec const &Kind(std::string const &name) {
    auto it = KindIndex().find(name);
    if (it == KindIndex().end()) Fail("The host has no objects of kind " + name);
    return *it->second;
}

void Gone(std::string const &kind, std::string const &id) {
    std::string message = Describe(kind, id) + " no longer exists";
    throw HostCtlException(message, VobMessage("host.object.gone", {kind, id}));
}

// ---- Txn ----

bool Txn::Find(std::string const &kind, std::string const &id, Object &out) {
    Stmt s("SELECT data FROM objects WHERE kind = ? AND id = ?");
    s.Bind(kind).Bind(id);
    // Returns false and leaves out untouched when the object is absent.
    if (!s.Step()) return false;
    out.kind = kind;
    out.id = id;
    out.rec = Record::Decode(s.Text(0));
    return true;
}

Object Txn::Get(std::string const &kind, std::string const &id) {
    Object o;
    if (!Find(kind, id, o)) Gone(kind, id);
    return o;
}

std::vector<Object> Txn::List(std::string const &kind) {
    // Sorting by rowid gives insertion order, which Seed relies on for the table's order.
    Stmt s("SELECT id, data FROM objects WHERE kind = ? ORDER BY rowid");
    s.Bind(kind);
    std::vector<Object> all;
    while (s.Step()) all.push_back(Object{kind, s.Text(0), Record::Decode(s.Text(1))});
    return all;
}

std::vector<Object> Txn::Children(std::string const &kind, std::string const &owner) {
    Stmt s("SELECT id, data FROM objects WHERE kind = ? AND owner = ? ORDER BY rowid");
    s.Bind(kind).Bind(owner);
    std::vector<Object> all;
    while (s.Step()) all.push_back(Object{kind, s.Text(0), Record::Decode(s.Text(1))});
    return all;
}

bool Txn::Seeded(std::string const &kind, std::string const &id, Record &out) {
    Stmt s("SELECT seeded FROM objects WHERE kind = ? AND id = ?");
    s.Bind(kind).Bind(id);
    // Objects of kinds that are not fixed store NULL here, so they report false.
    if (!s.Step() || s.IsNull(0)) return false;
    out = Record::Decode(s.Text(0));
    return true;
}

void Txn::Validate(Object const &o) {
    KindSpec const &k = Kind(o.kind);
    // Refuses any change outside a write transaction, including a Write nested inside a Read.
    if (Conn().depth == 0 || !Conn().writing) Fail("Changes to the host are made inside a write transaction");
    for (FieldSpec const &f : k.fields) {
        auto it = o.rec.Fields().find(f.name);
        if (it == o.rec.Fields().end() || it->second.isText != f.isText)
            Fail(Describe(o.kind, o.id) + " needs the " + (f.isText ? "text" : "integer") + " field " + f.name);
        // Empty text means no reference. Non-empty text must name an existing object of refKind.
        if (!f.refKind.empty() && !it->second.text.empty()) {
            Object target;
            if (!Find(f.refKind, it->second.text, target))
                throw HostCtlException(Describe(o.kind, o.id) + " refers to " + Describe(f.refKind, it->second.text) +
                                           ", which does not exist",
                                       VobMessage("host.object.ref", {o.kind, o.id, f.name}));
        }
    }
    // With the loop above, every declared field is present with its type. An equal count then
    // rules out extra fields.
    if (o.rec.Fields().size() != k.fields.size())
        Fail(Describe(o.kind, o.id) + " has fields its kind does not declare");
    if (k.check) {
        // The kind's own check runs only after the record's shape and references have passed.
        std::string why = k.check(*this, o);
        if (!why.empty()) throw HostCtlException(why, VobMessage("host.object.refused", {o.kind, o.id}));
    }
}

void Txn::WriteRefs(Object const &o) {
    Stmt del("DELETE FROM refs WHERE kind = ? AND id = ?");
    // Replaces all of the object's outgoing references with those it holds now.
    del.Bind(o.kind).Bind(o.id).Step();
    for (FieldSpec const &f : Kind(o.kind).fields) {
        if (f.refKind.empty() || o.rec.Text(f.name).empty()) continue;
        Stmt ins("INSERT INTO refs(kind, id, field, to_kind, to_id) VALUES (?, ?, ?, ?, ?)");
        ins.Bind(o.kind).Bind(o.id).Bind(f.name).Bind(f.refKind).Bind(o.rec.Text(f.name)).Step();
    }
}

void Txn::Insert(Object const &o) {
    Validate(o);
    KindSpec const &k = Kind(o.kind);
    Object existing;
    // Validate has already run, so a malformed duplicate reports the malformed record first.
    if (Find(o.kind, o.id, existing))
        throw HostCtlException(Describe(o.kind, o.id) + " already exists",
                               VobMessage("host.object.exists", {o.kind, o.id}));
    std::string data = o.rec.Encode();
    Stmt s("INSERT INTO objects(kind, id, owner, data, seeded) VALUES (?, ?, ?, ?, ?)");
    s.Bind(o.kind).Bind(o.id).Bind(k.ownerField.empty() ? "" : o.rec.Text(k.ownerField)).Bind(data);
    // Objects of fixed kinds are made only by the seed: remember how.
    if (k.fixed)
        s.Bind(data);
    else
        s.BindNull();
    s.Step();
    WriteRefs(o);
}

void Txn::Update(Object const &o) {
    Object old;
    if (!Find(o.kind, o.id, old)) Gone(o.kind, o.id);
    Validate(o);
    KindSpec const &k = Kind(o.kind);
    // On fixed kinds, only fields marked settable or live may differ from the stored record.
    if (k.fixed)
        for (FieldSpec const &f : k.fields)
            if (!f.settable && !f.live && old.rec.Fields().at(f.name) != o.rec.Fields().at(f.name))
                Fail(Describe(o.kind, o.id) + ": field " + f.name + " cannot be changed");
    Stmt s("UPDATE objects SET owner = ?, data = ? WHERE kind = ? AND id = ?");
    s.Bind(k.ownerField.empty() ? "" : o.rec.Text(k.ownerField)).Bind(o.rec.Encode());
    s.Bind(o.kind).Bind(o.id).Step();
    // Rewrites the refs only when the text of some reference field changed.
    for (FieldSpec const &f : k.fields) {
        if (!f.refKind.empty() && old.rec.Text(f.name) != o.rec.Text(f.name)) {
            WriteRefs(o);
            break;
        }
    }
}

void Txn::Remove(std::string const &kind, std::string const &id) {
    if (Conn().depth == 0 || !Conn().writing) Fail("Changes to the host are made inside a write transaction");
    Object old;
    if (!Find(kind, id, old)) Gone(kind, id);
    // One referring object is enough to refuse the removal, and the message names the first one
    // found.
    Stmt r("SELECT kind, id FROM refs WHERE to_kind = ? AND to_id = ? LIMIT 1");
    r.Bind(kind).Bind(id);
    if (r.Step())
        throw HostCtlException(
            Describe(kind, id) + " cannot be removed: " + Describe(r.Text(0), r.Text(1)) + " refers to it",
            VobMessage("host.object.inuse", {kind, id}));
    Stmt del("DELETE FROM objects WHERE kind = ? AND id = ?");
    del.Bind(kind).Bind(id).Step();
    // Drops the removed object's own outgoing references.
    Stmt refs("DELETE FROM refs WHERE kind = ? AND id = ?");
    refs.Bind(kind).Bind(id).Step();
}

std::string Txn::Meta(std::string const &key) {
    Stmt s("SELECT value FROM meta WHERE key = ?");
    s.Bind(key);
    return s.Step() ? s.Text(0) : std::string();
}

void Txn::SetMeta(std::string const &key, std::string const &value) {
    Stmt s("INSERT OR REPLACE INTO meta(key, value) VALUES (?, ?)");
    s.Bind(key).Bind(value).Step();
}

// ---- the state ----

void Write(std::function<void(Txn &)> const &f) { Transact(true, f); }

void Read(std::function<void(Txn &)> const &f) { Transact(false, f); }

std::string StatePath() {
    char const *env = std::getenv("QORCTL_STATE");
    // An unset or empty variable selects the built-in path.
    return env && *env ? env : "/run/qorctl/host.db";
}

void Open() {
    // A trivial read forces the connection to open, booting the host when it is new.
    Read([](Txn &txn) { txn.Meta("schema"); });
}

void RefreshSnapshots() {
    for (AreaSpec const &area : AreaList())
        if (area.refreshSnapshots) area.refreshSnapshots();
}

void Reboot() {
    std::string bootedAt = Now();
    Write([&](Txn &txn) {
        // Both steps share one write transaction, so a failing seed or configuration rolls back to
        // the previous state.
        DropEverything();
        Boot(txn, bootedAt);
    });
    // Runs after the commit, so the hooks see the rebooted state.
    RefreshSnapshots();
}

void ReplaceConfiguration(std::function<void(Txn &)> const &apply) {
    Write([&](Txn &txn) {
        // Unlike Reboot, this skips the saved configuration and leaves the boot time, boot count
        // and boot_config as they were. "booting" stays empty, so seeds can tell the two apart.
        DropEverything();
        for (AreaSpec const &area : AreaList())
            if (area.seed) area.seed(txn);
        apply(txn);
    });
    RefreshSnapshots();
}

void Reconnect() {
    Connection &c = Conn();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    // This process's own connection is closed with its statements. A connection from a parent
    // process is only set aside.
    if (c.db && c.pid == ::getpid()) {
        for (auto &kv : c.statements) sqlite3_finalize(kv.second);
        sqlite3_close(c.db);
    }
    AbandonInChild();
}

Info GetInfo() {
    Info info;
    Read([&](Txn &txn) {
        info.path = Conn().path;
        info.bootedAt = txn.Meta("booted");
        info.bootConfig = txn.Meta("boot_config");
        // A missing count reads as "", which atoll turns into 0.
        info.boots = std::atoll(txn.Meta("boots").c_str());
    });
    return info;
}

}  // namespace Store
}  // namespace QorCtl
