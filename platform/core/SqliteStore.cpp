/*
 * Keeps the registry in an SQLite database file. OpenSqliteStore examines the path first, then
 * opens a database directly or, for an old text file, goes through OpenImported, which fills a new
 * database beside it; both use OpenDatabase, and a failed open gives a warning and null. Once
 * Prepare has made the statements, reads run them directly, while changes go through Change, which
 * wraps them in a transaction or, within a batch, in a savepoint. Each key row holds its full
 * path, so a key is found with one lookup instead of a walk down the tree.
 */
#include "platform/core/SqliteStore.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/RegistryText.h"
#include "platform/core/Warnings.h"

namespace zel::registry {

namespace {

// ---- constants of the file format (FORMAT.md)

constexpr int kSchemaVersion = 1;
// The first 16 bytes of every SQLite database file (the text and its zero byte).
constexpr char kSqliteHeader[] = "SQLite format 3";
constexpr std::size_t kSqliteHeaderSize = sizeof kSqliteHeader;
// A registry file in the old text format larger than this is refused, not read.
constexpr off_t kMaxTextBytes = off_t(16) << 20;
constexpr char kImportSuffix[] = ".sqlite";
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kWriteBits = 0222;

// Initialise runs these in order in one transaction. NOCASE folds just the ASCII letters, as Fold
// does, so the UNIQUE path refuses two keys that differ only in case. The data column has no
// declared type, so an integer, real or blob stays stored as it was bound. The version inserted
// must equal kSchemaVersion, and the row with id 1 and an empty path is the root that EnsureKey
// starts from.
const char* const kCreateSchema[] = {
    "CREATE TABLE schema_version (version INTEGER NOT NULL)",
    "CREATE TABLE keys (id INTEGER PRIMARY KEY, parent INTEGER REFERENCES keys (id),"
    " name TEXT NOT NULL COLLATE NOCASE, path TEXT NOT NULL COLLATE NOCASE UNIQUE)",
    "CREATE INDEX keys_parent ON keys (parent)",
    "CREATE TABLE reg_values (key INTEGER NOT NULL REFERENCES keys (id), name TEXT NOT NULL COLLATE NOCASE,"
    " type TEXT NOT NULL, data NOT NULL, PRIMARY KEY (key, name)) WITHOUT ROWID",
    "INSERT INTO schema_version (version) VALUES (1)",
    "INSERT INTO keys (id, parent, name, path) VALUES (1, NULL, '', '')",
};

// Value types as stored in reg_values.type: the letters of the text format.
struct TypeCode {
    Type type;
    char letter;
};
// Existing files hold these letters: a row whose letter is no longer listed would fail in TypeOf
// and read as a missing value.
constexpr TypeCode kTypeCodes[] = {{Type::String, 's'}, {Type::Int, 'i'},    {Type::Unsigned, 'u'},
                                   {Type::Float, 'f'},  {Type::Double, 'd'}, {Type::Bool, 'b'}};

char LetterOf(Type t) {
    for (const TypeCode& c : kTypeCodes)
        if (c.type == t) return c.letter;
    return 's';
}

bool TypeOf(const unsigned char* text, int size, Type& t) {
    if (!text || size != 1) return false;
    for (const TypeCode& c : kTypeCodes)
        if (c.letter == char(text[0])) {
            t = c.type;
            return true;
        }
    return false;
}

// ---- warnings

void Warn(const std::string& text) {
    AddWarning(strptr(text), true);
}

void Refuse(const std::string& path, const std::string& reason) {
    Warn("Registry file \"" + path + "\" cannot be read (" + reason + "); settings are kept in memory only");
}

// ---- examining the path before anything opens it

enum class FileKind { Missing, NotRegular, Unreadable, Empty, Database, Text, Unknown };

struct Examined {
    FileKind kind = FileKind::Missing;
    mode_t mode = 0;       // permission bits
    bool writable = false; // the mode grants writing and this process may write
    std::string error;     // for Unreadable
};

Examined Examine(const std::string& path) {
    Examined e;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // ENOENT alone counts as missing, since a missing file may be created; another failure,
        // such as a directory without search permission, must not lead to that.
        e.kind = errno == ENOENT ? FileKind::Missing : FileKind::Unreadable;
        e.error = std::strerror(errno);
        return e;
    }
    if (!S_ISREG(st.st_mode)) {
        e.kind = FileKind::NotRegular;
        return e;
    }
    // Non-blocking, and checked again once open: the name may have been replaced meanwhile.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        e.kind = FileKind::Unreadable;
        e.error = std::strerror(errno);
        return e;
    }
    // One short read tells the formats apart: SQLite needs 16 bytes, the text format the 14
    // characters of its magic and the line end, 15 bytes.
    char head[kSqliteHeaderSize] = {};
    ssize_t got = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = ::read(fd, head, sizeof head);
    int readErrno = errno;
    ::close(fd);
    e.mode = st.st_mode & kPermissionBits;
    // For root, access says yes even to a file with mode 0444, so the mode must grant writing too;
    // a file marked read-only is then opened read-only under root as well.
    e.writable = (st.st_mode & kWriteBits) != 0 && ::access(path.c_str(), W_OK) == 0;
    // Decided from st as fstat filled it for the open file, not from the first look at the name.
    // The magic is measured with strlen because its header declares the array without a size, and
    // the line end after it is required so that a first line with more digits after the magic is
    // Unknown.
    if (!S_ISREG(st.st_mode))
        e.kind = FileKind::NotRegular;
    else if (got < 0) {
        e.kind = FileKind::Unreadable;
        e.error = std::strerror(readErrno);
    } else if (got == 0)
        e.kind = FileKind::Empty;
    else if (std::size_t(got) == kSqliteHeaderSize &&
             std::memcmp(head, kSqliteHeader, kSqliteHeaderSize) == 0)
        e.kind = FileKind::Database;
    else if (std::size_t(got) > std::strlen(kTextMagic) &&
             std::memcmp(head, kTextMagic, std::strlen(kTextMagic)) == 0 &&
             head[std::strlen(kTextMagic)] == '\n')
        e.kind = FileKind::Text;
    else
        e.kind = FileKind::Unknown;
    return e;
}

// The whole of a (regular, small) file; false with the reason.
bool ReadSmallFile(const std::string& path, std::string& text, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st;
    // The size is checked here to refuse a big file at once, and again while reading, because the
    // file may grow after fstat.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxTextBytes;
    if (!ok) error = "old text format, not a regular file of at most 16 MiB";
    text.clear();
    char buf[1 << 16];
    while (ok) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            ok = false;
        } else if (n == 0) {
            break;
        } else if (text.size() + std::size_t(n) > std::size_t(kMaxTextBytes)) {
            error = "old text format, larger than 16 MiB";
            ok = false;
        } else {
            text.append(buf, std::size_t(n));
        }
    }
    ::close(fd);
    return ok;
}

// ---- statements

class Statement {
public:
    // The persistent flag tells SQLite that the statement will be kept and reused. A failed
    // prepare leaves stmt_ null, which ValidQ reports; reset and finalize accept null, so Done and
    // the destructor still work.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
            stmt_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ValidQ() const { return stmt_ != nullptr; }
    // Resets the statement and binds the parameters in order.
    Statement& Begin() {
        // A reset keeps the old bindings, so they are cleared too; a parameter left unbound is
        // then NULL and not a value from the previous use. Binding restarts at 1, SQLite's first
        // parameter index.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        next_ = 1;
        return *this;
    }
    Statement& Text(const std::string& s) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes. Callers pass temporaries such as
        // PathText(key), which are gone before Step runs.
        sqlite3_bind_text(stmt_, next_++, s.data(), int(s.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Blob(const std::string& s) {
        // data() is not null even for an empty string, so that string binds as a blob of length 0
        // and not as NULL, which the data column would refuse.
        sqlite3_bind_blob(stmt_, next_++, s.data(), int(s.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Int(int64_t v) {
        sqlite3_bind_int64(stmt_, next_++, v);
        return *this;
    }
    Statement& Real(double v) {
        sqlite3_bind_double(stmt_, next_++, v);
        return *this;
    }
    Statement& Null() {
        sqlite3_bind_null(stmt_, next_++);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return sqlite3_step(stmt_); }
    int64_t ColumnInt(int i) const { return sqlite3_column_int64(stmt_, i); }
    std::string ColumnText(int i) const {
        // SQLite gives a null pointer for an empty blob, which becomes an empty string here. The
        // bytes are copied because the pointer is no longer valid after the next step, reset or
        // finalize.
        const void* p = sqlite3_column_blob(stmt_, i);
        int n = sqlite3_column_bytes(stmt_, i);
        return p ? std::string(static_cast<const char*>(p), std::size_t(n)) : std::string();
    }
    sqlite3_stmt* Raw() const { return stmt_; }
    // Called as soon as a result has been read: a SELECT that is stepped but not reset would hold
    // its read transaction open.
    void Done() { sqlite3_reset(stmt_); }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int next_ = 1;
};

// A row's type and data as a value; false when they do not fit (a row edited by hand).
bool ReadValue(sqlite3_stmt* s, int typeColumn, int dataColumn, Value& v) {
    if (!TypeOf(sqlite3_column_text(s, typeColumn), sqlite3_column_bytes(s, typeColumn), v.type))
        return false;
    int storage = sqlite3_column_type(s, dataColumn);
    switch (v.type) {
    case Type::String: {
        if (storage != SQLITE_BLOB && storage != SQLITE_TEXT) return false;
        const void* p = sqlite3_column_blob(s, dataColumn);
        int n = sqlite3_column_bytes(s, dataColumn);
        v.text = p ? std::string(static_cast<const char*>(p), std::size_t(n)) : std::string();
        return true;
    }
    case Type::Int:
    case Type::Unsigned:
    case Type::Bool: {
        if (storage != SQLITE_INTEGER) return false;
        int64_t i = sqlite3_column_int64(s, dataColumn);
        // The range is checked before the cast to 32 bits: -1 fits Int and becomes the word
        // 4294967295, but is refused for Unsigned, and 2 is refused for Bool.
        int64_t low = v.type == Type::Int ? std::numeric_limits<int32_t>::min() : 0;
        int64_t high = v.type == Type::Int    ? std::numeric_limits<int32_t>::max()
                       : v.type == Type::Bool ? 1
                                              : int64_t(std::numeric_limits<uint32_t>::max());
        if (i < low || i > high) return false;
        v.word = uint32_t(i);
        return true;
    }
    case Type::Float:
    case Type::Double: {
        // An integer is accepted too, since a 1 written by hand is stored as INTEGER in a column
        // without a type.
        if (storage != SQLITE_FLOAT && storage != SQLITE_INTEGER) return false;
        double d = sqlite3_column_double(s, dataColumn);
        if (v.type == Type::Float)
            v.f = float(d);
        else
            v.d = d;
        return true;
    }
    }
    return false;
}

std::string PathText(const KeyPath& key) {
    return JoinPath(key);
}

// The schema version of an open database: 0 for a database without tables (new), -1 when it is not
// a settings database (with the reason).
int SchemaVersion(sqlite3* db, std::string& error) {
    Statement tables(
        db, "SELECT count(*), count(CASE WHEN name = 'schema_version' THEN 1 END) FROM sqlite_master");
    if (!tables.ValidQ() || tables.Step() != SQLITE_ROW) {
        error = std::string("not a settings database: ") + sqlite3_errmsg(db);
        return -1;
    }
    int64_t all = tables.ColumnInt(0), versionTable = tables.ColumnInt(1);
    tables.Done();
    if (all == 0) return 0;
    if (versionTable == 0) {
        error = "not a settings database: a database without a schema_version table";
        return -1;
    }
    Statement version(db, "SELECT version FROM schema_version");
    int rc = version.ValidQ() ? version.Step() : SQLITE_ERROR;
    int64_t v = rc == SQLITE_ROW ? version.ColumnInt(0) : -1;
    version.Done();
    if (v > kSchemaVersion) {
        error = "its settings schema version " + std::to_string(v) + " is newer than this program knows (" +
                std::to_string(kSchemaVersion) + "); the file is left as it is";
        return -1;
    }
    if (v != kSchemaVersion) {
        error = "not a settings database: no known schema version";
        return -1;
    }
    return int(v);
}

// ---- the store

class SqliteStore : public RegistryStore {
public:
    SqliteStore(std::string path, sqlite3* db, bool readOnly)
        : path_(std::move(path)), db_(db), readOnly_(readOnly) {}
    ~SqliteStore() override {
        // The statements must be finalized before the connection can close. Members are destroyed
        // after this body, so without the clear, close_v2 would keep the connection alive until
        // they are gone.
        statements_.clear();
        sqlite3_close_v2(db_);
    }

    void SetBusyTimeout(int ms) {
        busyTimeoutMs_ = ms;
        sqlite3_busy_timeout(db_, ms);
    }
    // Prepares the statements; false when the schema does not hold them.
    bool Prepare(std::string& error);

    bool KeyExists(const KeyPath& key) override {
        int64_t id = 0;
        return FindKeyId(PathText(key), id);
    }

    bool FindValue(const KeyPath& key, const std::string& name, Value& out) override {
        Statement& s = *findValue_;
        s.Begin().Text(PathText(key)).Text(name);
        int rc = s.Step();
        // Read into a local value so that out stays as it was on a miss. A row whose type and data
        // do not fit counts as missing, without a warning. The columns are copied before Done,
        // since a reset ends access to the row.
        Value v;
        bool found = rc == SQLITE_ROW && ReadValue(s.Raw(), 1, 2, v);
        if (found) v.name = s.ColumnText(0);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) ReadFailed();
        s.Done();
        if (found) out = std::move(v);
        return found;
    }

    bool StoreValue(const KeyPath& key, const Value& v) override {
        return Change(PathText(key) + "\\" + v.name, [&] { return Put(key, v); });
    }

    bool RemoveValue(const KeyPath& key, const std::string& name) override {
        bool existed = false;
        return Change(PathText(key) + "\\" + name,
                      [&] {
                          Statement& s = *deleteValue_;
                          s.Begin().Text(PathText(key)).Text(name);
                          bool ok = s.Step() == SQLITE_DONE;
                          s.Done();
                          // sqlite3_changes counts the rows of the DELETE just run. A value that
                          // was not there is no failure: the transaction commits, existed stays
                          // false and no warning is given.
                          existed = ok && sqlite3_changes(db_) > 0;
                          return ok;
                      }) &&
               existed;
    }

    bool RemoveKey(const KeyPath& key) override {
        if (key.empty()) return false;
        std::string path = PathText(key);
        // The subtree: the key, and every path that starts with it and a '\' (']' follows '\').
        std::string low = path + "\\", high = path + "]";
        bool existed = false;
        return Change(path,
                      [&] {
                          // Values go first: they are found through the key rows and refer to
                          // them, so with foreign keys on, the keys could not be deleted before
                          // them. Parents and children may go in one DELETE because SQLite checks
                          // those references when the statement ends.
                          Statement& values = *deleteSubtreeValues_;
                          values.Begin().Text(path).Text(low).Text(high);
                          bool ok = values.Step() == SQLITE_DONE;
                          values.Done();
                          if (!ok) return false;
                          Statement& keys = *deleteSubtreeKeys_;
                          keys.Begin().Text(path).Text(low).Text(high);
                          ok = keys.Step() == SQLITE_DONE;
                          keys.Done();
                          existed = ok && sqlite3_changes(db_) > 0;
                          return ok;
                      }) &&
               existed;
    }

    std::vector<std::string> SubkeyNames(const KeyPath& key) override { return Names(*subkeyNames_, key); }
    std::vector<std::string> ValueNames(const KeyPath& key) override { return Names(*valueNames_, key); }

    Key Snapshot() override;

    void BeginBatch() override {
        if (readOnly_) return;
        // IMMEDIATE takes the write lock now, so waiting for another writer happens here and not
        // halfway through the batch. When it fails, batch_ stays false and each change that
        // follows runs as a transaction of its own.
        batch_ = Exec("BEGIN IMMEDIATE");
        if (!batch_) ChangeFailed("a batch of changes");
    }

    bool EndBatch() override {
        if (!batch_) return true;
        batch_ = false;
        if (Exec("COMMIT")) return true;
        // The warning comes first because ROLLBACK replaces the connection's last error. The
        // rollback is needed since a COMMIT refused as busy leaves the transaction open, and the
        // next BEGIN would then fail.
        ChangeFailed("a batch of changes");
        Exec("ROLLBACK");
        return false;
    }

    // Makes a new database's tables in one transaction, with the keys of `import` when given; does
    // nothing when another process has made them first. `imported` says whether this call did.
    bool Initialise(const Key* import, bool& imported, std::string& error);

private:
    // Runs `body` as one transaction (a savepoint inside a batch); false, with a warning naming
    // `what`, when the change could not be stored (it is then undone).
    bool Change(const std::string& what, const std::function<bool()>& body) {
        if (readOnly_) {
            Warn("Registry file \"" + path_ + "\" is read-only; the change to \"" + what +
                 "\" was not stored");
            return false;
        }
        // SQLite does not nest transactions, so BEGIN would fail inside a batch; the savepoint
        // lets one failed change be undone while the earlier changes of the batch stay.
        if (!Exec(batch_ ? "SAVEPOINT change" : "BEGIN IMMEDIATE")) {
            ChangeFailed(what);
            return false;
        }
        if (body() && Exec(batch_ ? "RELEASE change" : "COMMIT")) return true;
        ChangeFailed(what);
        // ROLLBACK TO undoes the change but leaves the savepoint on the stack, so RELEASE has to
        // remove it.
        if (batch_)
            Exec("ROLLBACK TO change") && Exec("RELEASE change");
        else
            Exec("ROLLBACK");
        return false;
    }

    void ChangeFailed(const std::string& what) {
        // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF is 5,
        // SQLITE_BUSY.
        int rc = sqlite3_extended_errcode(db_) & 0xFF;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            Warn("Registry file \"" + path_ + "\" stayed locked by another program for more than " +
                 std::to_string(busyTimeoutMs_) + " ms; the change to \"" + what + "\" was not stored");
        else
            Warn("Registry file \"" + path_ + "\" could not store the change to \"" + what +
                 "\": " + sqlite3_errmsg(db_));
    }

    void ReadFailed() { Warn("Registry file \"" + path_ + "\" could not be read: " + sqlite3_errmsg(db_)); }

    // Stores one value (inside a transaction).
    bool Put(const KeyPath& key, const Value& v) {
        int64_t id = 0;
        if (!EnsureKey(key, id)) return false;
        // When the name exists, compared without case, the upsert replaces just type and data, so
        // the first spelling stays as the interface promises.
        Statement& s = *upsertValue_;
        s.Begin().Int(id).Text(v.name).Text(std::string(1, LetterOf(v.type)));
        switch (v.type) {
        case Type::String:
            // A blob keeps the bytes exactly, zero bytes and invalid UTF-8 included.
            s.Blob(v.text);
            break;
        case Type::Int:
            // The cast stores the word 4294967295 of an Int as -1, within the range that ReadValue
            // accepts for Int; as Unsigned the same word is stored as 4294967295.
            s.Int(int32_t(v.word));
            break;
        case Type::Unsigned:
        case Type::Bool:
            s.Int(v.word);
            break;
        case Type::Float:
            s.Real(v.f);
            break;
        case Type::Double:
            s.Real(v.d);
            break;
        }
        bool stored = s.Step() == SQLITE_DONE;
        s.Done();
        return stored;
    }

    // Every key and value of `from`, below `path` (inside a transaction).
    bool Import(const Key& from, KeyPath& path) {
        int64_t id = 0;
        if (!EnsureKey(path, id)) return false; // empty keys survive the import too
        for (const auto& [fold, v] : from.values)
            if (!Put(path, v)) return false;
        for (const auto& [fold, sub] : from.keys) {
            // One path vector serves the whole recursion; the pop comes before the failure check
            // so that the path is restored either way.
            path.push_back(sub.name);
            bool ok = Import(sub, path);
            path.pop_back();
            if (!ok) return false;
        }
        return true;
    }

    bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    bool FindKeyId(const std::string& path, int64_t& id) {
        Statement& s = *findKey_;
        s.Begin().Text(path);
        int rc = s.Step();
        if (rc == SQLITE_ROW) id = s.ColumnInt(0);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) ReadFailed();
        s.Done();
        return rc == SQLITE_ROW;
    }

    // The id of the key at `key`, made with its parents when missing (inside a transaction).
    bool EnsureKey(const KeyPath& key, int64_t& id) {
        // An existing key costs one lookup. Otherwise the loop goes down from the root: with
        // System stored, a request for system\Video finds System regardless of case, takes its
        // stored path, and inserts Video with the path System\Video and System's id as parent.
        if (FindKeyId(PathText(key), id)) return true;
        int64_t parent = 0;
        std::string path;
        if (!FindKeyId(path, parent)) return false; // the root row is missing: not our schema
        for (const std::string& name : key) {
            std::string childPath = path.empty() ? name : path + "\\" + name;
            int64_t child = 0;
            if (!FindKeyId(childPath, child)) {
                Statement& s = *insertKey_;
                s.Begin().Int(parent).Text(name).Text(childPath);
                bool ok = s.Step() == SQLITE_DONE;
                s.Done();
                if (!ok) return false;
                child = sqlite3_last_insert_rowid(db_);
            } else {
                // Keep the spelling the key was first given, for the paths of its children.
                childPath = StoredPath(child, childPath);
            }
            parent = child;
            path = childPath;
        }
        id = parent;
        return true;
    }

    std::string StoredPath(int64_t id, const std::string& fallback) {
        Statement& s = *keyPath_;
        s.Begin().Int(id);
        std::string path = s.Step() == SQLITE_ROW ? s.ColumnText(0) : fallback;
        s.Done();
        return path;
    }

    std::vector<std::string> Names(Statement& s, const KeyPath& key) {
        std::vector<std::string> names;
        s.Begin().Text(PathText(key));
        int rc;
        // The queries sort by a NOCASE column, which gives the order of folded names, like the
        // maps of the in-memory tree. A read error gives a warning, and the names read so far are
        // still returned.
        while ((rc = s.Step()) == SQLITE_ROW)
            names.push_back(s.ColumnText(0));
        if (rc != SQLITE_DONE) ReadFailed();
        s.Done();
        return names;
    }

    std::string path_;
    sqlite3* db_;
    bool readOnly_;
    bool batch_ = false;
    int busyTimeoutMs_ = 0;
    // Owns the statements that the pointers below refer to; unique_ptr keeps each Statement at its
    // address while the vector grows.
    std::vector<std::unique_ptr<Statement>> statements_;
    Statement* findKey_ = nullptr;
    Statement* keyPath_ = nullptr;
    Statement* insertKey_ = nullptr;
    Statement* findValue_ = nullptr;
    Statement* upsertValue_ = nullptr;
    Statement* deleteValue_ = nullptr;
    Statement* deleteSubtreeValues_ = nullptr;
    Statement* deleteSubtreeKeys_ = nullptr;
    Statement* subkeyNames_ = nullptr;
    Statement* valueNames_ = nullptr;
    Statement* allKeys_ = nullptr;
    Statement* allValues_ = nullptr;
};

// The tables must exist by now, since SQLite resolves their names while preparing; this makes it a
// check of the schema as well. The numbered parameters follow the order in which callers bind
// after Begin. On false at least one pointer is still null, so the caller must drop the store.
bool SqliteStore::Prepare(std::string& error) {
    struct Entry {
        Statement** slot;
        const char* sql;
    };
    const Entry entries[] = {
        {&findKey_, "SELECT id FROM keys WHERE path = ?1"},
        {&keyPath_, "SELECT path FROM keys WHERE id = ?1"},
        {&insertKey_, "INSERT INTO keys (parent, name, path) VALUES (?1, ?2, ?3)"},
        {&findValue_, "SELECT v.name, v.type, v.data FROM reg_values v JOIN keys k ON v.key = k.id"
                      " WHERE k.path = ?1 AND v.name = ?2"},
        {&upsertValue_, "INSERT INTO reg_values (key, name, type, data) VALUES (?1, ?2, ?3, ?4)"
                        " ON CONFLICT (key, name) DO UPDATE SET type = excluded.type, data = excluded.data"},
        {&deleteValue_,
         "DELETE FROM reg_values WHERE key = (SELECT id FROM keys WHERE path = ?1) AND name = ?2"},
        {&deleteSubtreeValues_, "DELETE FROM reg_values WHERE key IN (SELECT id FROM keys"
                                " WHERE path = ?1 OR (path >= ?2 AND path < ?3))"},
        {&deleteSubtreeKeys_, "DELETE FROM keys WHERE path = ?1 OR (path >= ?2 AND path < ?3)"},
        {&subkeyNames_, "SELECT c.name FROM keys c JOIN keys p ON c.parent = p.id WHERE p.path = ?1"
                        " ORDER BY c.name"},
        {&valueNames_, "SELECT v.name FROM reg_values v JOIN keys k ON v.key = k.id WHERE k.path = ?1"
                       " ORDER BY v.name"},
        {&allKeys_, "SELECT id, parent, name FROM keys ORDER BY id"},
        {&allValues_, "SELECT key, name, type, data FROM reg_values"},
    };
    for (const Entry& e : entries) {
        statements_.push_back(std::make_unique<Statement>(db_, e.sql));
        if (!statements_.back()->ValidQ()) {
            error = std::string("not a settings database: ") + sqlite3_errmsg(db_);
            return false;
        }
        *e.slot = statements_.back().get();
    }
    return true;
}

Key SqliteStore::Snapshot() {
    // byId points into this tree. std::map does not move its elements, so a parent's pointer stays
    // valid while other keys are added.
    Key root;
    // Parents are made before their children, so their ids are smaller: one pass in id order.
    std::map<int64_t, Key*> byId;
    Statement& keys = *allKeys_;
    keys.Begin();
    while (keys.Step() == SQLITE_ROW) {
        int64_t id = keys.ColumnInt(0);
        if (sqlite3_column_type(keys.Raw(), 1) == SQLITE_NULL) {
            byId[id] = &root;
            continue;
        }
        auto parent = byId.find(keys.ColumnInt(1));
        // A row whose parent was not seen is skipped, and its children and values with it, as its
        // id does not get into byId.
        if (parent == byId.end()) continue;
        std::string name = keys.ColumnText(2);
        Key& k = parent->second->keys[Fold(name)];
        k.name = name;
        byId[id] = &k;
    }
    keys.Done();
    Statement& values = *allValues_;
    values.Begin();
    while (values.Step() == SQLITE_ROW) {
        auto key = byId.find(values.ColumnInt(0));
        Value v;
        if (key == byId.end() || !ReadValue(values.Raw(), 2, 3, v)) continue;
        v.name = values.ColumnText(1);
        key->second->values[Fold(v.name)] = std::move(v);
    }
    values.Done();
    return root;
}

bool SqliteStore::Initialise(const Key* import, bool& imported, std::string& error) {
    imported = false;
    // The write lock is taken before the version is looked at, so no other process can make the
    // tables between that look and the COMMIT.
    if (!Exec("BEGIN IMMEDIATE")) {
        error = std::string("cannot start: ") + sqlite3_errmsg(db_);
        return false;
    }
    // Another process may have made the tables since the first look.
    int version = SchemaVersion(db_, error);
    bool ok = version >= 0;
    for (const char* sql : kCreateSchema)
        if (ok && version == 0 && !Exec(sql)) {
            error = std::string("cannot make the tables: ") + sqlite3_errmsg(db_);
            ok = false;
        }
    // Prepared only now that the tables are there, and before Import, which uses the statements. A
    // database that another process has just initialised also passes here, with version 1, and
    // skips the import.
    ok = ok && Prepare(error);
    if (ok && version == 0 && import) {
        KeyPath path;
        ok = Import(*import, path);
        if (!ok) error = std::string("cannot import: ") + sqlite3_errmsg(db_);
        // Verified: what the database now holds reads back as the text that was imported.
        if (ok && RegistryText(Snapshot()) != RegistryText(*import)) {
            error = "the imported settings did not read back the same";
            ok = false;
        }
    }
    if (ok && Exec("COMMIT")) {
        imported = version == 0 && import;
        return true;
    }
    if (ok) error = std::string("cannot commit: ") + sqlite3_errmsg(db_);
    // CREATE TABLE is transactional in SQLite, so a failed import takes the new tables away with
    // it, and a later open finds version 0 and can try again.
    Exec("ROLLBACK");
    return false;
}

// SQLite's own check of the file's structure; false with its first complaint.
bool QuickCheck(sqlite3* db, std::string& error) {
    Statement check(db, "PRAGMA quick_check(1)");
    bool ok = check.ValidQ() && check.Step() == SQLITE_ROW && check.ColumnText(0) == "ok";
    if (!ok)
        error =
            "damaged database: " + (check.ValidQ() ? check.ColumnText(0) : std::string(sqlite3_errmsg(db)));
    check.Done();
    return ok;
}

struct DatabaseOpen {
    std::string path;
    bool readOnly = false;
    int busyTimeoutMs = 0;
    const Key* import = nullptr; // the keys of an old text file, for a new database
};

// Opens, checks and (when new) initialises a database. Nothing is written before the schema check.
std::unique_ptr<SqliteStore> OpenDatabase(const DatabaseOpen& p, bool& imported, std::string& error) {
    sqlite3* db = nullptr;
    int flags = p.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(p.path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, so that the message can
        // be read, and it still has to be closed; closing null does nothing.
        error = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close_v2(db);
        return nullptr;
    }
    // The store owns the connection from here, so each early return below closes it.
    auto store = std::make_unique<SqliteStore>(p.path, db, p.readOnly);
    store->SetBusyTimeout(p.busyTimeoutMs);
    // A setting of the connection, not of the file, and one that cannot change inside a
    // transaction; so it is made on each open and before Initialise.
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    int version = SchemaVersion(db, error);
    if (version < 0) return nullptr;
    if (version > 0 && !QuickCheck(db, error)) return nullptr;
    // Returns before the journal mode is touched, as switching it would write to the file. A
    // database without tables cannot get them here, so it is refused.
    if (p.readOnly) {
        if (version == 0) {
            error = "read-only, and it holds no settings";
            return nullptr;
        }
        return store->Prepare(error) ? std::move(store) : nullptr;
    }
    // Write-ahead log: readers and one writer at a time never block each other; every commit is
    // synced to disk.
    char* mode = nullptr;
    sqlite3_stmt* wal = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode = WAL", -1, &wal, nullptr) == SQLITE_OK &&
        sqlite3_step(wal) == SQLITE_ROW)
        mode = sqlite3_mprintf("%s", sqlite3_column_text(wal, 0));
    sqlite3_finalize(wal);
    bool inWal = mode && std::strcmp(mode, "wal") == 0;
    sqlite3_free(mode);
    if (!inWal) {
        error = std::string("cannot switch to write-ahead logging: ") + sqlite3_errmsg(db);
        return nullptr;
    }
    sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (version == 0) return store->Initialise(p.import, imported, error) ? std::move(store) : nullptr;
    return store->Prepare(error) ? std::move(store) : nullptr;
}

// An old text file: its keys go into the database beside it, made for them once.
std::unique_ptr<RegistryStore> OpenImported(const SqliteOpenParams& params, const Examined& text) {
    std::string content, error;
    Key tree;
    // The text is read and parsed on each open, even when the database exists already; the tree is
    // used only if that database is still without tables.
    if (!ReadSmallFile(params.path, content, error)) {
        Refuse(params.path, error);
        return nullptr;
    }
    if (!ParseRegistryText(content, tree, error)) {
        Refuse(params.path, "old text format: " + error);
        return nullptr;
    }
    std::string dbPath = ImportedDatabasePath(params.path);
    Examined db = Examine(dbPath);
    if (db.kind == FileKind::Missing) {
        // Made exclusively, with the old file's permissions: the settings stay as private as they were.
        int fd = ::open(dbPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        // O_EXCL lets just one process create the file; another gets EEXIST and goes on with the
        // file that is there. The mode starts at 0600 and fchmod sets the final bits, since the
        // umask would cut those given to open.
        if (fd >= 0) {
            ::fchmod(fd, text.mode);
            ::close(fd);
        } else if (errno != EEXIST) {
            Refuse(dbPath, std::string("cannot make it: ") + std::strerror(errno) + "; \"" + params.path +
                               "\" is left as it is");
            return nullptr;
        }
        db = Examine(dbPath);
    }
    if (db.kind != FileKind::Empty && db.kind != FileKind::Database) {
        Refuse(dbPath, "not a settings database; \"" + params.path + "\" is left as it is");
        return nullptr;
    }
    bool imported = false;
    DatabaseOpen open{dbPath, !db.writable, params.busyTimeoutMs, &tree};
    std::unique_ptr<SqliteStore> store = OpenDatabase(open, imported, error);
    if (!store) {
        Refuse(dbPath, error + "; \"" + params.path + "\" is left as it is");
        return nullptr;
    }
    if (imported)
        Warn("Registry file \"" + params.path +
             "\" is in the old text format and is left as it is; its settings "
             "were imported into \"" +
             dbPath + "\", which keeps them from now on");
    else
        Warn("Registry file \"" + params.path +
             "\" is in the old text format and is left as it is; settings are "
             "kept in \"" +
             dbPath + "\"");
    return store;
}

} // namespace

std::string ImportedDatabasePath(const std::string& textPath) {
    // The suffix is appended and does not replace an extension: settings.txt gives
    // settings.txt.sqlite.
    return textPath + kImportSuffix;
}

std::unique_ptr<RegistryStore> OpenSqliteStore(const SqliteOpenParams& params) {
    Examined e = Examine(params.path);
    switch (e.kind) {
    case FileKind::NotRegular:
        Refuse(params.path, "not a regular file");
        return nullptr;
    case FileKind::Unreadable:
        Refuse(params.path, e.error);
        return nullptr;
    case FileKind::Unknown:
        Refuse(params.path, "not a settings database");
        return nullptr;
    case FileKind::Text:
        return OpenImported(params, e);
    case FileKind::Missing:
    case FileKind::Empty:
    case FileKind::Database:
        break;
    }
    bool imported = false;
    std::string error;
    // Examine returns early for a missing file and leaves writable false, so that case is tested
    // separately; otherwise a first start would open read-only and could not create the file.
    DatabaseOpen open{params.path, e.kind != FileKind::Missing && !e.writable, params.busyTimeoutMs, nullptr};
    std::unique_ptr<SqliteStore> store = OpenDatabase(open, imported, error);
    if (!store) Refuse(params.path, error);
    return store;
}

} // namespace zel::registry
