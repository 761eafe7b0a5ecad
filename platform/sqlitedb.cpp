#include "platform/sqlitedb.h"

#include "platform/sqliteapi.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace NPlat {
namespace {

constexpr int kBusyTimeoutMs = 30000;

[[noreturn]] void Throw(sqlite3* db, int rc) {
    std::string message = Sqlite().errstr(rc);
    if (db && Sqlite().errcode(db) == rc) message = Sqlite().errmsg(db);
    throw CSqliteError(rc & 0xFF, message);
}

} // namespace

CSqliteStmt::CSqliteStmt(CSqliteStmt&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)) {}

CSqliteStmt& CSqliteStmt::operator=(CSqliteStmt&& other) noexcept {
    if (this != &other) {
        Sqlite().finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

CSqliteStmt::~CSqliteStmt() { Sqlite().finalize(m_stmt); }

CSqliteStmt& CSqliteStmt::Check(int rc) {
    if (rc != SQLITE_OK) Throw(m_db, rc);
    return *this;
}

CSqliteStmt& CSqliteStmt::Bind(int index, const CString& text) {
    const std::string utf8 = text.ToUtf8();
    return Check(Sqlite().bind_text(m_stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
}

CSqliteStmt& CSqliteStmt::Bind(int index, long long value) { return Check(Sqlite().bind_int64(m_stmt, index, value)); }

CSqliteStmt& CSqliteStmt::BindNull(int index) { return Check(Sqlite().bind_null(m_stmt, index)); }

int CSqliteStmt::GetParameterCount() const { return Sqlite().bind_parameter_count(m_stmt); }

bool CSqliteStmt::Step() {
    const int rc = Sqlite().step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Throw(m_db, rc);
}

void CSqliteStmt::Reset() {
    Sqlite().reset(m_stmt);
    Sqlite().clear_bindings(m_stmt);
}

int CSqliteStmt::GetColumnCount() const { return Sqlite().column_count(m_stmt); }

CString CSqliteStmt::Text(int column) const {
    const auto* p = Sqlite().column_text(m_stmt, column);
    if (!p) return CString();
    return CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(p),
                                              static_cast<std::size_t>(Sqlite().column_bytes(m_stmt, column))));
}

long long CSqliteStmt::Int(int column) const { return Sqlite().column_int64(m_stmt, column); }

bool CSqliteStmt::IsNull(int column) const { return Sqlite().column_type(m_stmt, column) == SQLITE_NULL; }

CSqliteDb::CSqliteDb(const CString& path, bool create, bool ownerOnly) {
    const std::string file = path.IsEmpty() ? std::string(":memory:") : path.ToUtf8();
    if (!SqliteApi()) throw CSqliteError(SQLITE_CANTOPEN, file + ": " + SqliteModuleMissing());
    // SQLite gives its journal files the mode of the database file. The
    // file is not opened for this: closing a descriptor of it would end
    // every lock this process holds on it, those of its other connections
    // too, and another process would then take the database for unused and
    // remove its write-ahead log under them.
    const auto limitToOwner = [&] {
        if (::chmod(file.c_str(), 0600) != 0 && errno != ENOENT)
            throw CSqliteError(SQLITE_PERM, file + ": cannot limit the file to its owner");
    };
    if (ownerOnly && !path.IsEmpty()) limitToOwner();
    const int rc = Sqlite().open_v2(
        file.c_str(), &m_db, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = m_db ? Sqlite().errmsg(m_db) : Sqlite().errstr(rc);
        Sqlite().close_v2(m_db);
        m_db = nullptr;
        throw CSqliteError(rc & 0xFF, file + ": " + message);
    }
    // A file SQLite has just made is still empty.
    if (ownerOnly && !path.IsEmpty() && create) {
        try {
            limitToOwner();
        } catch (...) {
            Sqlite().close_v2(m_db);
            throw;
        }
    }
    Sqlite().extended_result_codes(m_db, 0);
    Sqlite().busy_timeout(m_db, kBusyTimeoutMs);
    // DICOM matches text case-sensitively; SQLite's LIKE folds ASCII case
    // unless told otherwise.
    try {
        Exec("PRAGMA case_sensitive_like = ON");
    } catch (...) {
        Sqlite().close_v2(m_db);
        throw;
    }
}

CSqliteDb::~CSqliteDb() { Sqlite().close_v2(m_db); }

void CSqliteDb::Exec(const char* sql) {
    const int rc = Sqlite().exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Throw(m_db, rc);
}

CSqliteStmt CSqliteDb::Prepare(const CString& sql) {
    const std::string text = sql.ToUtf8();
    sqlite3_stmt* stmt = nullptr;
    const int rc = Sqlite().prepare_v2(m_db, text.c_str(), static_cast<int>(text.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) Throw(m_db, rc);
    return CSqliteStmt(m_db, stmt);
}

long long CSqliteDb::GetLastInsertRowId() const { return Sqlite().last_insert_rowid(m_db); }

} // namespace NPlat
