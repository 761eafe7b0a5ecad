#include "platform/registry.h"

#include "platform/damagedfile.h"
#include "platform/folders.h"
#include "platform/lasterror.h"
#include "platform/regcache.h"
#include "platform/sqliteapi.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <cwctype>
#include <fcntl.h>
#include <locale.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <set>
#include <utility>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// One layer file, opened once per process while keys in it are open.
// Every operation runs under the file's lock on one connection, inside one
// transaction; writers take the database's write lock at once (BEGIN
// IMMEDIATE) and wait for other processes through the busy timeout, so
// that no write is lost between processes. A thread's transaction (HREGTXN)
// runs on a connection of its own instead.
namespace NPlat {
namespace {
void CloseConnection(sqlite3* db);
} // namespace
} // namespace NPlat

struct CRegHive {
    std::string path;
    // A user's layer (its file is its owner's alone).
    bool userLayer = false;
    // The file opened, to tell when another one has taken its path.
    dev_t dev = 0;
    ino_t ino = 0;
    sqlite3* db = nullptr;
    bool readOnly = false;
    std::atomic<bool> hasSchema{false};
    pid_t pid = 0;
    std::mutex lock;
    // Connections of ended transactions, for the next ones (under lock).
    std::vector<sqlite3*> spare;
    // What the shared connection's reads found (under lock).
    std::unique_ptr<NPlat::CRegReadCache> cache;

    ~CRegHive() {
        // A forked child must not close its parent's connections.
        if (pid != ::getpid()) return;
        if (db) NPlat::CloseConnection(db);
        for (sqlite3* c : spare) NPlat::CloseConnection(c);
    }
};

// A thread's transaction on one layer file; nested ones share the
// connection of the outermost.
struct HREGTXN__ {
    std::shared_ptr<CRegHive> hive;
    sqlite3* db = nullptr;
    // 0 for the outermost (BEGIN), else the depth of its savepoint.
    int depth = 0;
    // A read transaction: one state of the layer for the thread's reads.
    bool read = false;
    // A read transaction begun inside another one on its layer (or on a
    // layer without a file): it holds nothing, the outer one rules.
    bool passthrough = false;
    // The state a read transaction reads, as the layer's read cache names
    // states, once its first read has told it (stateKnown).
    bool stateTold = false;
    bool stateKnown = false;
    NPlat::CRegReadCache::CToken state{};
    // What the transaction changes, recorded from its beginning on for a
    // commit together with a transaction on the other layer.
    sqlite3_session* session = nullptr;
};

struct HKEY__ {
    std::shared_ptr<CRegHive> hive;
    sqlite3_int64 id;
    REGSAM access;
};

namespace NPlat {
namespace {

constexpr int kBusyTimeoutMs = 30000;
// The rights that change a key; a layer the user may not write refuses them.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | 0x10000 | 0x40000 | 0x80000;

struct CDbError {
    LONG code;
};

LONG Fail(LONG code) {
    SetLastError(static_cast<DWORD>(code));
    return code;
}

LONG MapSqlite(sqlite3* db, int rc) {
    const int system = db ? Sqlite().system_errno(db) : 0;
    switch (rc & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return EACCES;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return EBUSY;
    case SQLITE_NOMEM: return ENOMEM;
    case SQLITE_FULL: return ENOSPC;
    case SQLITE_TOOBIG: return E2BIG;
    case SQLITE_CANTOPEN: return system ? system : EACCES;
    default: return system ? system : EIO;
    }
}

[[noreturn]] void Throw(sqlite3* db, int rc) { throw CDbError{MapSqlite(db, rc)}; }

void Exec(sqlite3* db, const char* sql) {
    const int rc = Sqlite().exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Throw(db, rc);
}

// Statements that every key's opening and every value's reading or writing
// run (the transaction's ends, the look-ups of a key, a value's writing and
// deleting, a key's lists, a new key's row), kept prepared on their
// connection: preparing them again for each call cost more than the calls'
// own work. A kept statement is reset as soon as a call is done with it, so
// that it holds no read transaction between calls, and finalised when its
// connection closes. A connection serves one thread at a time, and no call
// runs one kept statement twice at once.
std::mutex& KeptLock() {
    static std::mutex m;
    return m;
}

std::map<sqlite3*, std::map<const char*, sqlite3_stmt*>>& KeptStatements() {
    static auto* kept = new std::map<sqlite3*, std::map<const char*, sqlite3_stmt*>>;
    return *kept;
}

// The kept statement of the text sql (a literal: its address is its key) on
// db, prepared on first use; SQLite's error code when it cannot be.
int Kept(sqlite3* db, const char* sql, sqlite3_stmt** out) {
    {
        std::lock_guard guard(KeptLock());
        auto& statements = KeptStatements()[db];
        if (const auto found = statements.find(sql); found != statements.end()) {
            *out = found->second;
            return SQLITE_OK;
        }
    }
    sqlite3_stmt* s = nullptr;
    const int rc = Sqlite().prepare_v2(db, sql, -1, &s, nullptr);
    if (rc != SQLITE_OK) return rc;
    std::lock_guard guard(KeptLock());
    KeptStatements()[db][sql] = s;
    *out = s;
    return SQLITE_OK;
}

// Runs the kept statement sql on db to its end: Exec of one statement.
int RunKept(sqlite3* db, const char* sql) noexcept {
    sqlite3_stmt* s = nullptr;
    int rc = Kept(db, sql, &s);
    if (rc != SQLITE_OK) return rc;
    while ((rc = Sqlite().step(s)) == SQLITE_ROW) {}
    Sqlite().reset(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void ExecKept(sqlite3* db, const char* sql) {
    const int rc = RunKept(db, sql);
    if (rc != SQLITE_OK) Throw(db, rc);
}

// Closes a connection with its kept statements.
void CloseConnection(sqlite3* db) {
    std::map<const char*, sqlite3_stmt*> statements;
    {
        std::lock_guard guard(KeptLock());
        if (const auto found = KeptStatements().find(db); found != KeptStatements().end()) {
            statements = std::move(found->second);
            KeptStatements().erase(found);
        }
    }
    for (const auto& entry : statements) Sqlite().finalize(entry.second);
    Sqlite().close_v2(db);
}

class CStmt {
public:
    CStmt(sqlite3* db, const char* sql) : m_db(db) {
        const int rc = Sqlite().prepare_v2(db, sql, -1, &m_s, nullptr);
        if (rc != SQLITE_OK) Throw(db, rc);
    }
    // The kept statement of sql: the text must be a literal.
    struct SKept {};
    CStmt(sqlite3* db, const char* sql, SKept) : m_db(db), m_kept(true) {
        const int rc = Kept(db, sql, &m_s);
        if (rc != SQLITE_OK) Throw(db, rc);
    }
    ~CStmt() {
        if (!m_kept) {
            Sqlite().finalize(m_s);
            return;
        }
        Sqlite().reset(m_s);
        Sqlite().clear_bindings(m_s);
    }
    CStmt(const CStmt&) = delete;
    CStmt& operator=(const CStmt&) = delete;

    CStmt& Bind(int i, sqlite3_int64 v) { return Check(Sqlite().bind_int64(m_s, i, v)); }
    CStmt& Bind(int i, const std::string& text) {
        return Check(Sqlite().bind_text(m_s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    }
    CStmt& BindBlob(int i, const std::string& bytes) {
        return Check(bytes.empty()
                         ? Sqlite().bind_zeroblob(m_s, i, 0)
                         : Sqlite().bind_blob(m_s, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
    }
    // True for a row, false when done.
    bool Step() {
        const int rc = Sqlite().step(m_s);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Throw(m_db, rc);
    }
    sqlite3_stmt* Get() const { return m_s; }
    sqlite3_int64 Int(int col) const { return Sqlite().column_int64(m_s, col); }
    std::string Text(int col) const {
        const auto* p = Sqlite().column_text(m_s, col);
        return p ? std::string(reinterpret_cast<const char*>(p),
                               static_cast<std::size_t>(Sqlite().column_bytes(m_s, col)))
                 : std::string();
    }

private:
    CStmt& Check(int rc) {
        if (rc != SQLITE_OK) Throw(m_db, rc);
        return *this;
    }
    sqlite3* m_db;
    sqlite3_stmt* m_s = nullptr;
    bool m_kept = false;
};

// One call's changes, whole or not at all. Inside a thread's transaction
// the call is a savepoint of it, so that a call that fails half-way leaves
// nothing of itself in the transaction either; a read there needs none, as
// it leaves nothing to undo.
class CTxn {
public:
    CTxn(sqlite3* db, bool write) : m_db(db), m_nested(Sqlite().get_autocommit(db) == 0) {
        m_done = m_nested && !write;
        if (!m_done) ExecKept(db, m_nested ? "SAVEPOINT lv_call" : write ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    ~CTxn() {
        if (m_done) return;
        if (m_nested)
            Sqlite().exec(m_db, "ROLLBACK TO lv_call; RELEASE lv_call", nullptr, nullptr, nullptr);
        else
            RunKept(m_db, "ROLLBACK");
    }
    CTxn(const CTxn&) = delete;
    CTxn& operator=(const CTxn&) = delete;
    void Commit() {
        if (m_done) return;
        ExecKept(m_db, m_nested ? "RELEASE lv_call" : "COMMIT");
        m_done = true;
    }

private:
    sqlite3* m_db;
    bool m_nested;
    bool m_done = false;
};

// ---- text ----------------------------------------------------------------

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16LE(std::string& out, char32_t c) {
    auto put = [&out](char32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>((u >> 8) & 0xFF);
    };
    if (c >= 0x10000) {
        c -= 0x10000;
        put(0xD800 + (c >> 10));
        put(0xDC00 + (c & 0x3FF));
    } else {
        put(c);
    }
}

// UTF-16LE units to UTF-8, NULs included; false for an unpaired surrogate.
bool Utf16ToUtf8(const BYTE* p, std::size_t units, std::string* out) {
    out->clear();
    for (std::size_t i = 0; i < units; ++i) {
        char32_t u = p[2 * i] | (p[2 * i + 1] << 8);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char32_t lo = p[2 * i + 2] | (p[2 * i + 3] << 8);
            if (lo < 0xDC00 || lo > 0xDFFF) return false;
            u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            return false;
        }
        AppendUtf8(*out, u);
    }
    return true;
}

// UTF-8 (NULs included) to UTF-16LE; malformed bytes become U+FFFD.
std::string Utf8ToUtf16LE(const std::string& s) {
    std::string out;
    out.reserve(s.size() * 2);
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((n & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (n & 0x3F);
        }
        if (ok && (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
        if (!ok) {
            AppendUtf16LE(out, 0xFFFD);
            ++i;
            continue;
        }
        AppendUtf16LE(out, c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// The lookup form of a name: the same in every process whatever its locale.
std::string Fold(const std::wstring& name) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::wstring f(name);
    for (auto& c : f) {
        if (utf8)
            c = static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), utf8));
        else if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return CString(std::move(f)).ToUtf8();
}

std::string Utf8(const std::wstring& s) { return CString(s).ToUtf8(); }

// "a\b\c" into its levels; an empty level is malformed, a trailing "\" is not.
bool SplitPath(const wchar_t* path, std::vector<std::wstring>* parts) {
    parts->clear();
    std::wstring p = path ? path : L"";
    while (!p.empty() && p.back() == L'\\') p.pop_back();
    if (p.empty()) return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = p.find(L'\\', start);
        std::wstring part = p.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (part.empty()) return false;
        parts->push_back(std::move(part));
        if (end == std::wstring::npos) return true;
        start = end + 1;
    }
}

// ---- stored values --------------------------------------------------------

bool IsTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Text values are kept as readable UTF-8 text without their final
// terminator; anything that would not come back byte for byte that way
// (odd sizes, missing terminators, broken surrogates) is kept as a blob.
void BindValue(CStmt& s, int col, DWORD type, const BYTE* data, DWORD size) {
    if (IsTextType(type) && size >= 2 && size % 2 == 0 && data[size - 1] == 0 && data[size - 2] == 0) {
        std::string text;
        if (Utf16ToUtf8(data, size / 2 - 1, &text)) {
            s.Bind(col, text);
            return;
        }
    }
    if (type == REG_DWORD && size == 4) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | data[i];
        s.Bind(col, static_cast<sqlite3_int64>(v));
        return;
    }
    if (type == REG_QWORD && size == 8) {
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | data[i];
        s.Bind(col, static_cast<sqlite3_int64>(v));
        return;
    }
    s.BindBlob(col, std::string(reinterpret_cast<const char*>(data), size));
}

std::string ReadValue(const CStmt& s, int col, DWORD type) {
    switch (Sqlite().column_type(s.Get(), col)) {
    case SQLITE_INTEGER: {
        auto v = static_cast<std::uint64_t>(s.Int(col));
        const int n = type == REG_DWORD ? 4 : 8;
        std::string out;
        for (int i = 0; i < n; ++i, v >>= 8) out += static_cast<char>(v & 0xFF);
        return out;
    }
    case SQLITE_TEXT: {
        const std::string text = s.Text(col);
        if (!IsTextType(type)) return text;
        std::string out = Utf8ToUtf16LE(text);
        out.append(2, '\0');
        return out;
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(Sqlite().column_blob(s.Get(), col));
        return p ? std::string(p, static_cast<std::size_t>(Sqlite().column_bytes(s.Get(), col))) : std::string();
    }
    default: return std::string();
    }
}

// ---- layer files ----------------------------------------------------------

struct CRootInfo {
    std::uintptr_t value;
    const char* rowName;
    bool userLayer;
};

// The machine file holds the machine-wide roots, the user file the user's.
const CRootInfo kRoots[] = {
    {0x80000000u, "HKEY_CLASSES_ROOT", false},   {0x80000001u, "HKEY_CURRENT_USER", true},
    {0x80000002u, "HKEY_LOCAL_MACHINE", false},  {0x80000003u, "HKEY_USERS", false},
    {0x80000005u, "HKEY_CURRENT_CONFIG", false},
};

const CRootInfo* FindRoot(HKEY key) {
    for (const auto& r : kRoots)
        if (reinterpret_cast<std::uintptr_t>(key) == r.value) return &r;
    return nullptr;
}

// Creates the missing folders of a path; the last one gets leafMode.
LONG MakeDirs(const std::string& dir, mode_t leafMode) {
    for (std::size_t pos = 1;; ++pos) {
        pos = dir.find('/', pos);
        const std::string part = dir.substr(0, pos);
        if (::mkdir(part.c_str(), pos == std::string::npos ? leafMode : 0755) != 0 && errno != EEXIST) return errno;
        if (pos == std::string::npos) return 0;
    }
}

// Who may read a layer file and its journals: the user's file its owner
// alone; the machine's also the workstation's group (the data root's), whose
// members read the machine's settings, but never others. SQLite gives the
// journals it makes the mode and owners of the database file.
constexpr mode_t kUserLayerMode = 0600;
constexpr mode_t kMachineLayerMode = 0640;

// The empty layer file, made with its layer's mode before SQLite opens it.
LONG CreateLayerFile(const std::string& path, bool userLayer) {
    const mode_t mode = userLayer ? kUserLayerMode : kMachineLayerMode;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return errno == EEXIST ? 0 : errno;
    // Whatever the umask: the group must read the machine's file.
    LONG rc = ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (!userLayer) {
        struct stat root {};
        // A creator outside that group leaves the file its own group.
        if (::stat(DataRootDir().ToUtf8().c_str(), &root) == 0) (void)!::fchown(fd, static_cast<uid_t>(-1), root.st_gid);
    }
    ::close(fd);
    return rc;
}

// Takes from an existing layer file and its journals what its layer does not
// grant (files of older versions were readable by everyone); a file of
// another owner stays as it is unless root opens it.
void RestrictLayerFiles(const std::string& path, bool userLayer) {
    const mode_t refused = userLayer ? 077 : 007;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string file = path + suffix;
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & refused) == 0) continue;
        if (st.st_uid == ::geteuid() || ::geteuid() == 0) ::chmod(file.c_str(), st.st_mode & 07777 & ~refused);
    }
}

bool QuerySchema(sqlite3* db) {
    CStmt s(db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN ('keys','vals')");
    return s.Step() && s.Int(0) == 2;
}

// What every connection to a layer file is set to.
void SetUpAnyConnection(sqlite3* db) {
    Sqlite().extended_result_codes(db, 1);
    Sqlite().busy_timeout(db, kBusyTimeoutMs);
    // Keep the -wal and -shm files after the last writer closes: readers who
    // may not write the folder can then still open the file.
    int persist = 1;
    Sqlite().file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    // A kept journal is not emptied by the checkpoint of the last close:
    // without a limit it only grows, and every opening reads it all again.
    // With one it is cut back at that checkpoint and whenever it restarts.
    Exec(db, "PRAGMA journal_size_limit=1048576");
    // What is deleted or replaced is overwritten with zeros, not left in
    // free space: a clear password sealed and removed leaves no trace.
    Exec(db, "PRAGMA secure_delete=ON");
    // Connections stay open (see KeptOpen): the journal is checkpointed by
    // the writes, every 128 pages, which keeps it well below that limit.
    Exec(db, "PRAGMA wal_autocheckpoint=128");
}

void SetUpConnection(CRegHive& hive) {
    sqlite3* db = hive.db;
    SetUpAnyConnection(db);
    hive.readOnly = Sqlite().db_readonly(db, "main") == 1;
    hive.hasSchema = QuerySchema(db);
    if (!hive.readOnly) {
        // A commit survives a crash of the program; only a power loss may
        // take the last ones back (the file stays sound either way).
        Exec(db, "PRAGMA synchronous=NORMAL");
        if (hive.hasSchema) return;
        // The journal mode is kept in the file: set once, by its creator.
        Exec(db, "PRAGMA journal_mode=WAL");
        CTxn t(db, true);
        Exec(db, "CREATE TABLE IF NOT EXISTS keys("
                 " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                 " parent INTEGER NOT NULL,"
                 " name TEXT NOT NULL,"
                 " folded TEXT NOT NULL,"
                 " UNIQUE(parent, folded));"
                 "CREATE TABLE IF NOT EXISTS vals("
                 " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                 " key INTEGER NOT NULL,"
                 " name TEXT NOT NULL,"
                 " folded TEXT NOT NULL,"
                 " type INTEGER NOT NULL,"
                 " data,"
                 " UNIQUE(key, folded));");
        t.Commit();
    }
    hive.hasSchema = QuerySchema(db);
}

// ---- saves spanning two layer files ----------------------------------------------
//
// A save that changes both layers commits the two files one after the other,
// the first (the user's layer, see PairRoles) with a redo record of the
// second's change (table lv_redo: the change set of the second file's
// transaction, with a pair id). The second file's transaction also stores
// the pair id (table lv_pairs). Once the first file's commit is stored the
// save counts as made: when the second commit does not follow (a kill, a
// power cut), the next opening of the first file, or the next save spanning
// both, finds a redo record whose id the second file lacks and applies its
// change set there, with the id, in one commit. A redo record whose id the
// second file holds is done and is removed.

bool HasTable(sqlite3* db, const char* name) {
    CStmt s(db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?");
    s.Bind(1, std::string(name));
    return s.Step() && s.Int(0) > 0;
}

bool HasPairId(sqlite3* db, sqlite3_int64 id) {
    if (!HasTable(db, "lv_pairs")) return false;
    CStmt s(db, "SELECT 1 FROM lv_pairs WHERE id=?");
    s.Bind(1, id);
    return s.Step();
}

// The redo records' rows changed since are taken as the record has them.
int ReplaceOnConflict(void*, int conflict, sqlite3_changeset_iter*) {
    return conflict == SQLITE_CHANGESET_DATA || conflict == SQLITE_CHANGESET_CONFLICT ? SQLITE_CHANGESET_REPLACE
                                                                                      : SQLITE_CHANGESET_OMIT;
}

struct SRedo {
    sqlite3_int64 id = 0;
    std::string file;
    std::string changes;
};

std::vector<SRedo> PendingRedo(sqlite3* db) {
    std::vector<SRedo> pending;
    if (!HasTable(db, "lv_redo")) return pending;
    CStmt s(db, "SELECT id, file, changes FROM lv_redo ORDER BY rowid");
    while (s.Step()) {
        const auto* p = static_cast<const char*>(Sqlite().column_blob(s.Get(), 2));
        pending.push_back({s.Int(0), s.Text(1),
                           std::string(p ? p : "", static_cast<std::size_t>(Sqlite().column_bytes(s.Get(), 2)))});
    }
    return pending;
}

// Applies a redo record to the other file on db, inside its transaction,
// unless it is there already.
void ApplyRedo(sqlite3* other, const SRedo& redo) {
    if (HasPairId(other, redo.id)) return;
    Exec(other, "CREATE TABLE IF NOT EXISTS lv_pairs(id INTEGER PRIMARY KEY)");
    const int rc =
        Sqlite().changeset_apply(other, static_cast<int>(redo.changes.size()), const_cast<char*>(redo.changes.data()),
                                 nullptr, ReplaceOnConflict, nullptr);
    if (rc != SQLITE_OK) Throw(other, rc);
    CStmt mark(other, "INSERT OR IGNORE INTO lv_pairs(id) VALUES(?)");
    mark.Bind(1, redo.id);
    mark.Step();
}

void DropRedo(sqlite3* db, sqlite3_int64 id) {
    CStmt s(db, "DELETE FROM lv_redo WHERE id=?");
    s.Bind(1, id);
    s.Step();
}

// Finishes the saves spanning two files whose first commit the file on db
// holds: each redo record is applied to its file on a connection of its
// own, then removed. One that cannot be applied now stays for the next time.
void FinishPairedCommits(sqlite3* db) {
    for (const SRedo& redo : PendingRedo(db)) {
        sqlite3* other = nullptr;
        if (Sqlite().open_v2(redo.file.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            Sqlite().close_v2(other);
            continue;
        }
        bool applied = false;
        try {
            SetUpAnyConnection(other);
            CTxn t(other, true);
            ApplyRedo(other, redo);
            t.Commit();
            applied = true;
        } catch (const CDbError&) {
            // Left for the next opening.
        }
        CloseConnection(other);
        if (applied) DropRedo(db, redo.id);
    }
}

std::mutex& CacheLock() {
    static std::mutex m;
    return m;
}

// Open files by path, shared by the handles in them.
std::map<std::string, std::weak_ptr<CRegHive>>& Cache() {
    static std::map<std::string, std::weak_ptr<CRegHive>> cache;
    return cache;
}

// The connections of this process, kept open once made: keys are often
// opened and closed around a single write, and opening the file again for
// each would cost a checkpoint and its syncs at every close. A forked child
// leaves its parent's connections alone (never closes them) and makes its own.
class CKeptOpen {
public:
    ~CKeptOpen() {
        if (m_pid != ::getpid()) Leak();
    }
    void Keep(std::shared_ptr<CRegHive> hive) {
        if (m_pid != ::getpid()) {
            Leak();
            m_pid = ::getpid();
        }
        m_hives.push_back(std::move(hive));
    }
    // A file that has been replaced: it closes with the last key in it.
    void Drop(const CRegHive* hive) {
        std::erase_if(m_hives, [hive](const std::shared_ptr<CRegHive>& h) { return h.get() == hive; });
    }

private:
    void Leak() {
        new std::vector<std::shared_ptr<CRegHive>>(std::move(m_hives));
        m_hives.clear();
    }
    pid_t m_pid = ::getpid();
    std::vector<std::shared_ptr<CRegHive>> m_hives;
};

CKeptOpen& KeptOpen() {
    static CKeptOpen kept;
    return kept;
}

// The layer files this process found damaged and put aside (under the cache's lock).
std::vector<SSetAsideLayer>& SetAsideLayers() {
    static std::vector<SSetAsideLayer> layers;
    return layers;
}

// The layer file at path; without create a missing file gives ENOENT.
LONG OpenHive(const std::string& path, bool create, bool userLayer, std::shared_ptr<CRegHive>* out) {
    std::lock_guard guard(CacheLock());
    static pid_t cachePid = ::getpid();
    if (cachePid != ::getpid()) {
        Cache().clear();
        cachePid = ::getpid();
    }
    struct stat st {};
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return errno;
    if (auto it = Cache().find(path); it != Cache().end()) {
        if (auto hive = it->second.lock(); hive && hive->pid == ::getpid()) {
            if (exists && st.st_dev == hive->dev && st.st_ino == hive->ino) {
                *out = std::move(hive);
                return 0;
            }
            // Removed, or another file moved in: the connection would read
            // and write a store that no other process sees any longer.
            KeptOpen().Drop(hive.get());
        }
        Cache().erase(it);
    }
    if (exists && IsDamagedDatabase(path)) {
        // A damaged layer would refuse every key in it for good: it is put
        // aside for a look, and the layer starts anew from the defaults.
        const std::string kept = SetAsideDamaged(path);
        if (kept.empty()) return EIO;
        SetAsideLayers().push_back({CString::FromUtf8(path), CString::FromUtf8(kept)});
        exists = false;
    }
    if (!exists) {
        if (!create) return ENOENT;
        if (LONG rc = MakeDirs(path.substr(0, path.rfind('/')), userLayer ? 0700 : 0755)) return rc;
        if (LONG rc = CreateLayerFile(path, userLayer)) return rc;
    }
    RestrictLayerFiles(path, userLayer);
    if (!SqliteApi()) return ELIBACC;
    auto hive = std::make_shared<CRegHive>();
    hive->path = path;
    hive->userLayer = userLayer;
    hive->pid = ::getpid();
    hive->cache = std::make_unique<CRegReadCache>(path);
    const int rc =
        Sqlite().open_v2(path.c_str(), &hive->db, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), nullptr);
    if (rc != SQLITE_OK) return MapSqlite(hive->db, rc);
    // A new file exists now; the one opened is what the path names now.
    if (::stat(path.c_str(), &st) != 0) return errno;
    hive->dev = st.st_dev;
    hive->ino = st.st_ino;
    try {
        SetUpConnection(*hive);
        if (!hive->readOnly) FinishPairedCommits(hive->db);
    } catch (const CDbError& e) {
        return e.code;
    }
    Cache()[path] = hive;
    KeptOpen().Keep(hive);
    *out = std::move(hive);
    return 0;
}

// ---- transactions of threads ----------------------------------------------------

// Whether the file at the hive's path is still the one it opened.
bool IsCurrent(const CRegHive& hive) {
    struct stat st {};
    return ::stat(hive.path.c_str(), &st) == 0 && st.st_dev == hive.dev && st.st_ino == hive.ino;
}

void EndAt(HREGTXN__* txn, bool commit, LONG* result) noexcept;

// The open transactions of this thread, innermost last. Those its thread
// leaves open are rolled back when it ends, so that the layer's write lock
// is not held for good.
struct CThreadTxns {
    std::vector<HREGTXN__*> open;
    ~CThreadTxns() {
        while (!open.empty()) {
            LONG ignored = 0;
            EndAt(open.back(), false, &ignored);
        }
    }
};

CThreadTxns& ThreadTxns() {
    thread_local CThreadTxns txns;
    return txns;
}

// The innermost transaction of this thread on the hive that holds one, or
// null.
HREGTXN__* ActiveOn(const CRegHive* hive) {
    auto& open = ThreadTxns().open;
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if ((*it)->hive.get() == hive && !(*it)->passthrough) return *it;
    return nullptr;
}

// Before its thread writes the layer, a read transaction lets go of the
// state it has read: the write runs as it would without it (a connection
// of its own, waiting for other writers), and the thread's next read starts
// a state that holds it.
void LetGoOfState(HREGTXN__* txn) {
    ExecKept(txn->db, "COMMIT");
    ExecKept(txn->db, "BEGIN");
    txn->stateTold = txn->stateKnown = false;
}

// Takes the read transaction's state with a first read, and names it as the
// read cache does when no commit came while it was taken (under the hive's
// lock): its reads may then use what was kept for that state.
void TellState(CRegHive& hive, HREGTXN__* txn) {
    txn->stateTold = true;
    if (!hive.cache || !hive.hasSchema) return;
    CRegReadCache::CToken before, after;
    if (!hive.cache->ReadToken(&before)) return;
    if (RunKept(txn->db, "SELECT 1 FROM keys LIMIT 1") != SQLITE_OK) return;
    txn->stateKnown = hive.cache->ReadToken(&after) && after == before;
    txn->state = before;
}

// A connection for a writer: a spare one, or a new one. Writers wait for
// each other (and for other processes) on connections of their own, so that
// readers, who share one, never wait behind them.
sqlite3* TakeConnection(CRegHive& hive) {
    {
        std::lock_guard guard(hive.lock);
        if (!hive.spare.empty()) {
            sqlite3* db = hive.spare.back();
            hive.spare.pop_back();
            return db;
        }
    }
    sqlite3* db = nullptr;
    const int rc = Sqlite().open_v2(hive.path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const LONG code = MapSqlite(db, rc);
        Sqlite().close_v2(db);
        throw CDbError{code};
    }
    try {
        SetUpAnyConnection(db);
        Exec(db, "PRAGMA synchronous=NORMAL");
    } catch (...) {
        CloseConnection(db);
        throw;
    }
    return db;
}

void GiveBack(CRegHive& hive, sqlite3* db) {
    // As many as have been writing at once are kept, up to a few.
    constexpr std::size_t kKept = 4;
    {
        std::lock_guard guard(hive.lock);
        if (hive.spare.size() < kKept) {
            hive.spare.push_back(db);
            return;
        }
    }
    CloseConnection(db);
}

// The connection a call runs on: the thread's transaction on the layer; else
// for a write a connection of its own, for a read the layer's shared one,
// held under its lock for the call.
class CUse {
public:
    CUse(CRegHive& hive, bool write) : m_hive(hive) {
        HREGTXN__* txn = ActiveOn(&hive);
        if (txn && txn->read && write) {
            LetGoOfState(txn);
            txn = nullptr;
        }
        if (txn) {
            m_db = txn->db;
            if (txn->read && !write) {
                // A read transaction's reads share the cache for its state.
                m_lock = std::unique_lock(hive.lock);
                if (!txn->stateTold) TellState(hive, txn);
                if (txn->stateKnown) {
                    hive.cache->Begin(txn->state);
                    m_cache = hive.cache.get();
                    m_token = txn->state;
                    m_ofState = true;
                }
            }
        } else if (write) {
            m_db = TakeConnection(hive);
            m_own = true;
        } else {
            m_lock = std::unique_lock(hive.lock);
            m_db = hive.db;
            // (The state is read before anything of the file is.)
            if (hive.hasSchema && hive.cache && hive.cache->ReadToken(&m_token)) {
                hive.cache->Begin(m_token);
                m_cache = hive.cache.get();
            }
        }
    }
    ~CUse() {
        if (m_own) GiveBack(m_hive, m_db);
    }
    CUse(const CUse&) = delete;
    CUse& operator=(const CUse&) = delete;
    sqlite3* Db() const { return m_db; }
    // The kept answers of a read on the shared connection, outside any
    // transaction of the thread: valid for the state the call began at.
    const CRegReadCache* Cache() const { return m_cache; }
    // Where a read records what it finds, for Keep; null without a cache.
    CRegReadCache::CFound* Found() { return m_cache ? &m_found : nullptr; }
    // Keeps what the read found, when no commit came between its beginning
    // and now (else the file may have answered for a later state).
    void Keep() {
        if (m_cache && (m_ofState || m_cache->Unchanged(m_token))) m_cache->Keep(std::move(m_found));
    }

private:
    CRegHive& m_hive;
    std::unique_lock<std::mutex> m_lock;
    sqlite3* m_db = nullptr;
    bool m_own = false;
    CRegReadCache* m_cache = nullptr;
    CRegReadCache::CToken m_token{};
    // Reads of a transaction's state: what they find holds for it, whatever
    // has been committed since.
    bool m_ofState = false;
    CRegReadCache::CFound m_found;
};

std::string SavepointSql(const char* verb, int depth) { return std::string(verb) + " lv_txn" + std::to_string(depth); }

// Ends txn (which must be this thread's innermost on its layer): commits or
// rolls back, gives its connection back, deletes it. result is the error
// of a commit that did not store.
void EndAt(HREGTXN__* txn, bool commit, LONG* result) noexcept {
    sqlite3* db = txn->db;
    if (txn->session) Sqlite().session_delete(txn->session);
    if (txn->passthrough) {
        auto& open = ThreadTxns().open;
        open.erase(std::find(open.begin(), open.end(), txn));
        delete txn;
        return;
    }
    const auto run = [db](const std::string& sql) { return Sqlite().exec(db, sql.c_str(), nullptr, nullptr, nullptr); };
    if (txn->depth > 0) {
        const std::string release = SavepointSql("RELEASE", txn->depth);
        int rc = SQLITE_OK;
        if (commit) rc = run(release);
        if (!commit || rc != SQLITE_OK) {
            if (rc != SQLITE_OK) *result = MapSqlite(db, rc);
            run(SavepointSql("ROLLBACK TO", txn->depth));
            run(release);
        }
    } else {
        const int rc = commit ? run("COMMIT") : SQLITE_ABORT;
        if (rc != SQLITE_OK) {
            if (commit) *result = MapSqlite(db, rc);
            // A failed commit may have ended the transaction already.
            if (Sqlite().get_autocommit(db) == 0) run("ROLLBACK");
        }
        if (Sqlite().get_autocommit(db) != 0 && run("PRAGMA synchronous=NORMAL") == SQLITE_OK)
            GiveBack(*txn->hive, db);
        else
            CloseConnection(db);
    }
    auto& open = ThreadTxns().open;
    open.erase(std::find(open.begin(), open.end(), txn));
    delete txn;
}

// ---- handles ----------------------------------------------------------------

std::mutex& HandlesLock() {
    static std::mutex m;
    return m;
}

std::set<const HKEY__*>& Handles() {
    static std::set<const HKEY__*> handles;
    return handles;
}

HKEY NewHandle(std::shared_ptr<CRegHive> hive, sqlite3_int64 id, REGSAM access) {
    auto* h = new HKEY__{std::move(hive), id, access};
    std::lock_guard guard(HandlesLock());
    Handles().insert(h);
    return h;
}

// What a handle stands for: a key of a file, or a root whose file may not
// exist yet (hive null) and whose row is looked up by name.
struct CTarget {
    std::shared_ptr<CRegHive> hive;
    sqlite3_int64 id = 0;
    const CRootInfo* root = nullptr;
    REGSAM access = 0;
};

LONG Resolve(HKEY key, bool createFile, CTarget* t) {
    if (const CRootInfo* root = FindRoot(key)) {
        t->root = root;
        t->access = KEY_ALL_ACCESS;
        const CString file = root->userLayer ? UserRegistryFile() : MachineRegistryFile();
        const LONG rc = OpenHive(file.ToUtf8(), createFile, root->userLayer, &t->hive);
        return rc == ENOENT && !createFile ? 0 : rc;
    }
    {
        std::lock_guard guard(HandlesLock());
        if (!key || !Handles().count(key)) return EBADF;
        t->hive = key->hive;
        t->id = key->id;
        t->access = key->access;
    }
    // The key of a file that has been replaced is gone with it.
    return IsCurrent(*t->hive) ? 0 : ENOENT;
}

// Whether this thread reads the file in a read transaction of its own.
bool InReadTransaction(const CRegHive* hive) {
    const HREGTXN__* txn = hive ? ActiveOn(hive) : nullptr;
    return txn && txn->read;
}

// Resolve for a call that only reads. Inside a read transaction of this
// thread on the file, the reads see the state the transaction began with,
// in the file it opened, whatever the path names now: the path is not
// looked at again for each read (a scope reads hundreds of values).
LONG ResolveForRead(HKEY key, CTarget* t) {
    if (const CRootInfo* root = FindRoot(key)) {
        const std::string file = (root->userLayer ? UserRegistryFile() : MachineRegistryFile()).ToUtf8();
        std::shared_ptr<CRegHive> hive;
        {
            std::lock_guard guard(CacheLock());
            if (auto it = Cache().find(file); it != Cache().end()) hive = it->second.lock();
        }
        if (hive && hive->pid == ::getpid() && InReadTransaction(hive.get())) {
            t->root = root;
            t->access = KEY_ALL_ACCESS;
            t->hive = std::move(hive);
            return 0;
        }
        return Resolve(key, false, t);
    }
    {
        std::lock_guard guard(HandlesLock());
        if (!key || !Handles().count(key)) return EBADF;
        t->hive = key->hive;
        t->id = key->id;
        t->access = key->access;
    }
    // The key of a file that has been replaced is gone with it.
    return InReadTransaction(t->hive.get()) || IsCurrent(*t->hive) ? 0 : ENOENT;
}

sqlite3_int64 FindChild(sqlite3* db, sqlite3_int64 parent, const std::wstring& name,
                        CRegReadCache::CFound* found = nullptr) {
    CStmt s(db, "SELECT id FROM keys WHERE parent=?1 AND folded=?2", CStmt::SKept{});
    const std::string folded = Fold(name);
    s.Bind(1, parent).Bind(2, folded);
    const sqlite3_int64 id = s.Step() ? s.Int(0) : 0;
    if (found) found->Child(parent, folded, id);
    return id;
}

sqlite3_int64 AddChild(sqlite3* db, sqlite3_int64 parent, const std::wstring& name) {
    CStmt s(db, "INSERT INTO keys(parent, name, folded) VALUES(?1, ?2, ?3)", CStmt::SKept{});
    s.Bind(1, parent).Bind(2, Utf8(name)).Bind(3, Fold(name));
    s.Step();
    return Sqlite().last_insert_rowid(db);
}

bool KeyExists(sqlite3* db, sqlite3_int64 id, CRegReadCache::CFound* found = nullptr) {
    CStmt s(db, "SELECT 1 FROM keys WHERE id=?1", CStmt::SKept{});
    s.Bind(1, id);
    const bool exists = s.Step();
    if (found) found->Key(id, exists);
    return exists;
}

std::wstring RootRowName(const CTarget& t) { return CString::FromUtf8(t.root->rowName).Str(); }

// The row of the target's key inside a transaction; 0 when a root has no
// row yet (create: it gets one) or a key has been deleted.
sqlite3_int64 BaseId(sqlite3* db, const CTarget& t, bool create, CRegReadCache::CFound* found = nullptr) {
    if (!t.root) return KeyExists(db, t.id, found) ? t.id : 0;
    const std::wstring name = RootRowName(t);
    if (sqlite3_int64 id = FindChild(db, 0, name, found)) return id;
    return create ? AddChild(db, 0, name) : 0;
}

// The same from the kept answers alone; false when one is missing.
bool KeptBaseId(const CRegReadCache& cache, const CTarget& t, sqlite3_int64* id) {
    if (!t.root) {
        const bool* exists = cache.FindKey(t.id);
        if (exists) *id = *exists ? t.id : 0;
        return exists != nullptr;
    }
    const sqlite3_int64* row = cache.FindChild(0, Fold(RootRowName(t)));
    if (row) *id = *row;
    return row != nullptr;
}

sqlite3_int64 Walk(sqlite3* db, sqlite3_int64 id, const std::vector<std::wstring>& parts, bool create, bool* created,
                   CRegReadCache::CFound* found = nullptr) {
    for (const auto& part : parts) {
        sqlite3_int64 next = FindChild(db, id, part, found);
        if (!next) {
            if (!create) return 0;
            next = AddChild(db, id, part);
            if (created) *created = true;
        }
        id = next;
    }
    return id;
}

// The schema appears when the first writer creates it; a reader that came
// earlier looks again.
bool HasSchema(sqlite3* db, CRegHive& hive) {
    if (!hive.hasSchema) hive.hasSchema = QuerySchema(db);
    return hive.hasSchema;
}

template <class F>
LONG Guarded(F&& body) {
    try {
        const LONG rc = body();
        return rc ? Fail(rc) : 0;
    } catch (const CDbError& e) {
        return Fail(e.code);
    } catch (const std::bad_alloc&) {
        return Fail(ENOMEM);
    }
}

// Looks the path up below the target; 0 when missing.
sqlite3_int64 Lookup(sqlite3* db, const CTarget& t, const std::vector<std::wstring>& parts,
                     CRegReadCache::CFound* found = nullptr) {
    if (!HasSchema(db, *t.hive)) return 0;
    CTxn txn(db, false);
    const sqlite3_int64 base = BaseId(db, t, false, found);
    return base ? Walk(db, base, parts, false, nullptr, found) : 0;
}

// The same through the call's kept answers where they hold it all.
sqlite3_int64 Lookup(CUse& use, const CTarget& t, const std::vector<std::wstring>& parts) {
    if (const CRegReadCache* cache = use.Cache()) {
        sqlite3_int64 id = 0;
        bool kept = KeptBaseId(*cache, t, &id);
        for (std::size_t i = 0; kept && id && i < parts.size(); ++i) {
            const sqlite3_int64* next = cache->FindChild(id, Fold(parts[i]));
            kept = next != nullptr;
            if (kept) id = *next;
        }
        if (kept) return id;
    }
    const sqlite3_int64 id = Lookup(use.Db(), t, parts, use.Found());
    use.Keep();
    return id;
}

// A value of the target's key from the call's kept answers; false when they
// do not hold it (a missing key or value is held as not found).
bool ReadKept(const CUse& use, const CTarget& t, const std::string& folded, CRegReadCache::SValue* value) {
    const CRegReadCache* cache = use.Cache();
    sqlite3_int64 base = 0;
    if (!cache || !KeptBaseId(*cache, t, &base)) return false;
    if (!base) {
        value->found = false;
        return true;
    }
    const CRegReadCache::SValue* kept = cache->FindValue(base, folded);
    if (kept) *value = *kept;
    return kept != nullptr;
}

// The rows of the key and of every key below it, the key first.
std::vector<sqlite3_int64> Subtree(sqlite3* db, sqlite3_int64 id) {
    CStmt s(db, "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN sub ON k.parent = sub.id)"
                " SELECT id FROM sub");
    s.Bind(1, id);
    std::vector<sqlite3_int64> ids;
    while (s.Step()) ids.push_back(s.Int(0));
    return ids;
}

} // namespace

bool IsPredefinedKey(HKEY key) {
    const auto v = reinterpret_cast<std::uintptr_t>(key);
    return v >= 0x80000000u && v <= 0x80000005u;
}

void OpenRegistryFiles() {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        CTarget target;
        ResolveForRead(root, &target);
        if (!target.hive || target.hive->readOnly) continue;
        Guarded([&]() -> LONG {
            CUse use(*target.hive, true);
            FinishPairedCommits(use.Db());
            return 0;
        });
    }
}

std::vector<SSetAsideLayer> TakeSetAsideLayers() {
    OpenRegistryFiles();
    std::lock_guard guard(CacheLock());
    std::vector<SSetAsideLayer> taken;
    taken.swap(SetAsideLayers());
    return taken;
}

LONG RegOpenKeyEx(HKEY parent, const wchar_t* subKey, REGSAM access, HKEY* result) {
    return Guarded([&]() -> LONG {
        if (!result) return EINVAL;
        *result = nullptr;
        std::vector<std::wstring> parts;
        if (!SplitPath(subKey, &parts)) return EINVAL;
        if (IsPredefinedKey(parent) && parts.empty()) {
            if (!FindRoot(parent)) return EBADF;
            *result = parent;
            return 0;
        }
        CTarget t;
        if (LONG rc = ResolveForRead(parent, &t)) return rc;
        if (!t.hive) return ENOENT;
        CUse use(*t.hive, false);
        const sqlite3_int64 id = Lookup(use, t, parts);
        if (!id) return ENOENT;
        if ((access & kWriteRights) && t.hive->readOnly) return EACCES;
        *result = NewHandle(t.hive, id, access);
        return 0;
    });
}

LONG RegCreateKeyEx(HKEY parent, const wchar_t* subKey, REGSAM access, HKEY* result, DWORD* disposition) {
    return Guarded([&]() -> LONG {
        if (!result) return EINVAL;
        *result = nullptr;
        std::vector<std::wstring> parts;
        if (!SplitPath(subKey, &parts)) return EINVAL;
        if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
        if (IsPredefinedKey(parent) && parts.empty()) {
            if (!FindRoot(parent)) return EBADF;
            *result = parent;
            return 0;
        }
        CTarget t;
        if (LONG rc = Resolve(parent, false, &t)) return rc;
        // An existing key opens without touching the file, so that a reader
        // may "create" what is already there.
        if (t.hive) {
            CUse use(*t.hive, false);
            if (const sqlite3_int64 id = Lookup(use.Db(), t, parts)) {
                if ((access & kWriteRights) && t.hive->readOnly) return EACCES;
                *result = NewHandle(t.hive, id, access);
                return 0;
            }
        } else if (LONG rc = Resolve(parent, true, &t)) {
            return rc;
        }
        if (!(t.access & KEY_CREATE_SUB_KEY) || t.hive->readOnly) return EACCES;
        CUse use(*t.hive, true);
        CTxn txn(use.Db(), true);
        const sqlite3_int64 base = BaseId(use.Db(), t, true);
        if (!base) return ENOENT;
        bool created = false;
        const sqlite3_int64 id = Walk(use.Db(), base, parts, true, &created);
        txn.Commit();
        t.hive->hasSchema = true;
        if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        *result = NewHandle(t.hive, id, access);
        return 0;
    });
}

LONG RegDuplicateKey(HKEY key, REGSAM access, HKEY* result) {
    return Guarded([&]() -> LONG {
        if (!result) return EINVAL;
        *result = nullptr;
        if (IsPredefinedKey(key)) {
            if (!FindRoot(key)) return EBADF;
            *result = key;
            return 0;
        }
        CTarget t;
        if (LONG rc = Resolve(key, false, &t)) return rc;
        if (access == 0) access = t.access;
        if ((access & kWriteRights) && t.hive->readOnly) return EACCES;
        *result = NewHandle(t.hive, t.id, access);
        return 0;
    });
}

LONG RegCloseKey(HKEY key) {
    if (IsPredefinedKey(key)) return 0;
    {
        std::lock_guard guard(HandlesLock());
        if (!key || Handles().erase(key) == 0) return Fail(EBADF);
    }
    delete key;
    return 0;
}

LONG RegQueryValueEx(HKEY key, const wchar_t* name, DWORD* type, BYTE* data, DWORD* byteCount) {
    return Guarded([&]() -> LONG {
        if (data && !byteCount) return EINVAL;
        CTarget t;
        if (LONG rc = ResolveForRead(key, &t)) return rc;
        if (!(t.access & KEY_QUERY_VALUE)) return EACCES;
        if (!t.hive) return ENOENT;
        CUse use(*t.hive, false);
        const std::string folded = Fold(name ? name : L"");
        CRegReadCache::SValue value;
        if (!ReadKept(use, t, folded, &value)) {
            sqlite3* db = use.Db();
            if (!HasSchema(db, *t.hive)) return ENOENT;
            CTxn txn(db, false);
            const sqlite3_int64 base = BaseId(db, t, false, use.Found());
            if (base) {
                CStmt s(db, "SELECT type, data FROM vals WHERE key=?1 AND folded=?2", CStmt::SKept{});
                s.Bind(1, base).Bind(2, folded);
                value.found = s.Step();
                if (value.found) {
                    value.type = static_cast<DWORD>(s.Int(0));
                    value.raw = ReadValue(s, 1, value.type);
                }
                if (CRegReadCache::CFound* found = use.Found()) found->Value(base, folded, value);
            }
            use.Keep();
        }
        if (!value.found) return ENOENT;
        const auto valueType = static_cast<DWORD>(value.type);
        const std::string& raw = value.raw;
        if (type) *type = valueType;
        if (!byteCount) return 0;
        const auto size = static_cast<DWORD>(raw.size());
        if (data && *byteCount < size) {
            *byteCount = size;
            return ERROR_MORE_DATA;
        }
        if (data && size) std::memcpy(data, raw.data(), size);
        *byteCount = size;
        return 0;
    });
}

LONG RegSetValueEx(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD byteCount) {
    return Guarded([&]() -> LONG {
        if (byteCount && !data) return EINVAL;
        static const BYTE none = 0;
        if (!data) data = &none;
        CTarget t;
        if (LONG rc = Resolve(key, true, &t)) return rc;
        if (!(t.access & KEY_SET_VALUE) || t.hive->readOnly) return EACCES;
        CUse use(*t.hive, true);
        sqlite3* db = use.Db();
        CTxn txn(db, true);
        const sqlite3_int64 base = BaseId(db, t, true);
        if (!base) return ENOENT;
        const std::wstring valueName = name ? name : L"";
        CStmt s(db,
                "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                "ON CONFLICT(key, folded) DO UPDATE SET type=excluded.type, data=excluded.data",
                CStmt::SKept{});
        s.Bind(1, base).Bind(2, Utf8(valueName)).Bind(3, Fold(valueName)).Bind(4, static_cast<sqlite3_int64>(type));
        BindValue(s, 5, type, data, byteCount);
        s.Step();
        txn.Commit();
        t.hive->hasSchema = true;
        return 0;
    });
}

LONG RegDeleteValue(HKEY key, const wchar_t* name) {
    return Guarded([&]() -> LONG {
        CTarget t;
        if (LONG rc = Resolve(key, false, &t)) return rc;
        if (!t.hive) return ENOENT;
        if (!(t.access & KEY_SET_VALUE) || t.hive->readOnly) return EACCES;
        CUse use(*t.hive, true);
        sqlite3* db = use.Db();
        if (!HasSchema(db, *t.hive)) return ENOENT;
        CTxn txn(db, true);
        const sqlite3_int64 base = BaseId(db, t, false);
        if (!base) return ENOENT;
        CStmt s(db, "DELETE FROM vals WHERE key=?1 AND folded=?2", CStmt::SKept{});
        s.Bind(1, base).Bind(2, Fold(name ? name : L""));
        s.Step();
        if (Sqlite().changes(db) == 0) return ENOENT;
        txn.Commit();
        return 0;
    });
}

namespace {

// Deletes the key below the target with its values; with its sub-keys too
// when tree, else a key with sub-keys gives ENOTEMPTY.
LONG DeleteKeyRows(HKEY key, const wchar_t* subKey, bool tree) {
    return Guarded([&]() -> LONG {
        std::vector<std::wstring> parts;
        if (!SplitPath(subKey, &parts) || parts.empty()) return EINVAL;
        CTarget t;
        if (LONG rc = Resolve(key, false, &t)) return rc;
        if (!t.hive) return ENOENT;
        if (t.hive->readOnly) {
            CUse use(*t.hive, false);
            return Lookup(use.Db(), t, parts) ? EACCES : ENOENT;
        }
        CUse use(*t.hive, true);
        sqlite3* db = use.Db();
        if (!HasSchema(db, *t.hive)) return ENOENT;
        CTxn txn(db, true);
        const sqlite3_int64 base = BaseId(db, t, false);
        const sqlite3_int64 id = base ? Walk(db, base, parts, false, nullptr) : 0;
        if (!id) return ENOENT;
        const std::vector<sqlite3_int64> rows = tree ? Subtree(db, id) : std::vector<sqlite3_int64>{id};
        if (!tree) {
            CStmt children(db, "SELECT 1 FROM keys WHERE parent=?1 LIMIT 1");
            children.Bind(1, id);
            if (children.Step()) return ENOTEMPTY;
        }
        CStmt values(db, "DELETE FROM vals WHERE key=?1");
        CStmt self(db, "DELETE FROM keys WHERE id=?1");
        for (const sqlite3_int64 row : rows) {
            values.Bind(1, row).Step();
            Sqlite().reset(values.Get());
            self.Bind(1, row).Step();
            Sqlite().reset(self.Get());
        }
        txn.Commit();
        return 0;
    });
}

} // namespace

LONG RegDeleteKey(HKEY key, const wchar_t* subKey) { return DeleteKeyRows(key, subKey, false); }

// One transaction: a tree is never left half deleted.
LONG RegDeleteTree(HKEY parent, const wchar_t* subKey) { return DeleteKeyRows(parent, subKey, true); }

namespace {

// sql is a literal: its statement is kept (above).
LONG EnumNames(HKEY key, REGSAM right, const char* sql, std::vector<CString>* names) {
    return Guarded([&]() -> LONG {
        if (!names) return EINVAL;
        names->clear();
        CTarget t;
        if (LONG rc = Resolve(key, false, &t)) return rc;
        if (!(t.access & right)) return EACCES;
        if (!t.hive) return 0;
        CUse use(*t.hive, false);
        sqlite3* db = use.Db();
        if (!HasSchema(db, *t.hive)) return t.root ? 0 : ENOENT;
        CTxn txn(db, false);
        const sqlite3_int64 base = BaseId(db, t, false);
        if (!base) return t.root ? 0 : ENOENT;
        CStmt s(db, sql, CStmt::SKept{});
        s.Bind(1, base);
        while (s.Step()) names->push_back(CString::FromUtf8(s.Text(0)));
        return 0;
    });
}

} // namespace

LONG RegEnumKeys(HKEY key, std::vector<CString>* names) {
    return EnumNames(key, KEY_ENUMERATE_SUB_KEYS, "SELECT name FROM keys WHERE parent=?1 ORDER BY folded", names);
}

LONG RegEnumValues(HKEY key, std::vector<CString>* names) {
    return EnumNames(key, KEY_QUERY_VALUE, "SELECT name FROM vals WHERE key=?1 ORDER BY id", names);
}

CString RegFileOfRoot(HKEY root) {
    const CRootInfo* info = FindRoot(root);
    if (!info) return CString();
    return info->userLayer ? UserRegistryFile() : MachineRegistryFile();
}

LONG RegBeginTransaction(HKEY key, HREGTXN* txn) {
    return Guarded([&]() -> LONG {
        if (!txn) return EINVAL;
        *txn = nullptr;
        CTarget t;
        if (LONG rc = Resolve(key, true, &t)) return rc;
        if (!(t.access & KEY_SET_VALUE) || t.hive->readOnly) return EACCES;
        auto state = std::make_unique<HREGTXN__>();
        state->hive = t.hive;
        HREGTXN__* outer = ActiveOn(t.hive.get());
        if (outer && outer->read) {
            // Its writes are made on a connection of its own, as without
            // the read transaction, which reads them once it has ended.
            LetGoOfState(outer);
            outer = nullptr;
        }
        if (outer) {
            state->db = outer->db;
            state->depth = outer->depth + 1;
            Exec(state->db, SavepointSql("SAVEPOINT", state->depth).c_str());
        } else {
            // Its commit reaches the disk before it returns: a save made
            // whole must survive a power loss too.
            state->db = TakeConnection(*t.hive);
            int rc = Sqlite().exec(state->db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) rc = Sqlite().exec(state->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                const LONG code = MapSqlite(state->db, rc);
                Sqlite().exec(state->db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
                GiveBack(*t.hive, state->db);
                return code;
            }
        }
        HREGTXN__* begun = state.release();
        ThreadTxns().open.push_back(begun);
        // The key must be there inside it: another process may have deleted it.
        LONG rc = 0;
        try {
            if (!HasSchema(begun->db, *t.hive) || !BaseId(begun->db, t, t.root != nullptr)) rc = ENOENT;
        } catch (const CDbError& e) {
            rc = e.code;
        }
        if (rc) {
            LONG ignored = 0;
            EndAt(begun, false, &ignored);
            return rc;
        }
        *txn = begun;
        return 0;
    });
}

LONG RegBeginReadTransaction(HKEY key, HREGTXN* txn) {
    return Guarded([&]() -> LONG {
        if (!txn) return EINVAL;
        *txn = nullptr;
        CTarget t;
        if (LONG rc = Resolve(key, false, &t)) return rc;
        auto state = std::make_unique<HREGTXN__>();
        state->hive = t.hive;
        state->read = true;
        if (!t.hive || ActiveOn(t.hive.get())) {
            state->passthrough = true;
        } else {
            state->db = TakeConnection(*t.hive);
            // Deferred: the state is taken by the first read, and no lock
            // is held until then.
            if (const int rc = RunKept(state->db, "BEGIN"); rc != SQLITE_OK) {
                const LONG code = MapSqlite(state->db, rc);
                GiveBack(*t.hive, state->db);
                return code;
            }
        }
        *txn = state.release();
        ThreadTxns().open.push_back(*txn);
        return 0;
    });
}

namespace {

// A transaction of this thread that no later one on its layer is nested in.
bool IsInnermost(HREGTXN txn) {
    const auto& open = ThreadTxns().open;
    const auto at = std::find(open.begin(), open.end(), txn);
    return at != open.end() &&
           std::none_of(at + 1, open.end(), [txn](const HREGTXN__* later) { return later->hive == txn->hive; });
}

LONG End(HREGTXN txn, bool commit) {
    if (!txn || !IsInnermost(txn)) return Fail(EINVAL);
    LONG result = 0;
    EndAt(txn, commit, &result);
    return result ? Fail(result) : 0;
}

} // namespace

LONG RegCommitTransaction(HREGTXN txn) { return End(txn, true); }

LONG RegRollbackTransaction(HREGTXN txn) { return End(txn, false); }

namespace {

// The transaction of a pair whose commit carries the redo record, and the
// one whose change it records: the user's layer carries it, so that the
// user's settings never lie in the machine's file, which others may read.
std::pair<HREGTXN, HREGTXN> PairRoles(HREGTXN first, HREGTXN second) {
    if (second->hive->userLayer && !first->hive->userLayer) return {second, first};
    return {first, second};
}

} // namespace

LONG RegPairTransactions(HREGTXN firstTxn, HREGTXN secondTxn) {
    return Guarded([&]() -> LONG {
        if (!firstTxn || !secondTxn) return EINVAL;
        const std::pair<HREGTXN, HREGTXN> roles = PairRoles(firstTxn, secondTxn);
        HREGTXN first = roles.first;
        HREGTXN second = roles.second;
        if (first == second || first->read || second->read || first->depth > 0 ||
            second->depth > 0 || first->passthrough || second->passthrough || first->hive == second->hive ||
            second->session)
            return EINVAL;
        const auto& open = ThreadTxns().open;
        if (std::find(open.begin(), open.end(), first) == open.end() ||
            std::find(open.begin(), open.end(), second) == open.end())
            return EINVAL;
        if (const int rc = Sqlite().session_create(second->db, "main", &second->session); rc != SQLITE_OK) {
            second->session = nullptr;
            return MapSqlite(second->db, rc);
        }
        if (const int rc = Sqlite().session_attach(second->session, nullptr); rc != SQLITE_OK)
            return MapSqlite(second->db, rc);
        // A save of a killed process that its first commit stored comes
        // first; applied inside this pair, it is stored with this save.
        for (const SRedo& redo : PendingRedo(first->db)) {
            if (redo.file != second->hive->path) continue;
            ApplyRedo(second->db, redo);
            DropRedo(first->db, redo.id);
        }
        return 0;
    });
}

LONG RegCommitTransactionPair(HREGTXN firstTxn, HREGTXN secondTxn) {
    if (!firstTxn || !secondTxn) return Fail(EINVAL);
    const std::pair<HREGTXN, HREGTXN> roles = PairRoles(firstTxn, secondTxn);
    HREGTXN first = roles.first;
    HREGTXN second = roles.second;
    if (!second->session || !IsInnermost(first) || !IsInnermost(second)) return Fail(EINVAL);
    LONG result = Guarded([&]() -> LONG {
        sqlite3_int64 id = 0;
        {
            std::random_device random;
            id = static_cast<sqlite3_int64>((static_cast<std::uint64_t>(random()) << 31) ^ random()) & 0x7FFFFFFFFFFFLL;
        }
        // The second file keeps the ids of the saves whose redo records
        // the first still holds, and this save's.
        Exec(second->db, "CREATE TABLE IF NOT EXISTS lv_pairs(id INTEGER PRIMARY KEY)");
        std::string kept = "DELETE FROM lv_pairs WHERE id NOT IN (";
        for (const SRedo& redo : PendingRedo(first->db)) kept += std::to_string(redo.id) + ",";
        kept += std::to_string(id) + ")";
        Exec(second->db, kept.c_str());
        {
            CStmt mark(second->db, "INSERT INTO lv_pairs(id) VALUES(?)");
            mark.Bind(1, id);
            mark.Step();
        }
        int size = 0;
        void* changes = nullptr;
        if (const int rc = Sqlite().session_changeset(second->session, &size, &changes); rc != SQLITE_OK)
            return MapSqlite(second->db, rc);
        const std::string record(static_cast<const char*>(changes), static_cast<std::size_t>(size));
        Sqlite().free(changes);
        Exec(first->db,
             "CREATE TABLE IF NOT EXISTS lv_redo(id INTEGER PRIMARY KEY, file TEXT NOT NULL, changes BLOB NOT NULL)");
        CStmt redo(first->db, "INSERT INTO lv_redo(id, file, changes) VALUES(?, ?, ?)");
        redo.Bind(1, id).Bind(2, second->hive->path).BindBlob(3, record);
        redo.Step();
        return 0;
    });
    if (result) {
        EndAt(second, false, &result);
        EndAt(first, false, &result);
        return Fail(result);
    }
    // The save is made once the first file's commit is stored.
    const std::shared_ptr<CRegHive> firstHive = first->hive;
    EndAt(first, true, &result);
    if (result) {
        LONG ignored = 0;
        EndAt(second, false, &ignored);
        return Fail(result);
    }
    // Whether the second commit is stored or not, the save is: the redo
    // record is done with, or else applied now (or at the next opening of
    // the first file).
    LONG secondResult = 0;
    EndAt(second, true, &secondResult);
    Guarded([&]() -> LONG {
        CUse use(*firstHive, true);
        FinishPairedCommits(use.Db());
        return 0;
    });
    return 0;
}

} // namespace NPlat
