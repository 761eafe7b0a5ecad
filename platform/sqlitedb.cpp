#include "platform/sqlitedb.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace NPlat {
namespace {

constexpr int kBusyTimeoutMs = 30000;

[[noreturn]] void Throw(sqlite3* db, int rc) {
    std::string message = sqlite3_errstr(rc);
    if (db && sqlite3_errcode(db) == rc) message = sqlite3_errmsg(db);
    throw CSqliteError(rc & 0xFF, message);
}

} // namespace

CSqliteStmt::CSqliteStmt(CSqliteStmt&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)) {}

CSqliteStmt& CSqliteStmt::operator=(CSqliteStmt&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

CSqliteStmt::~CSqliteStmt() { sqlite3_finalize(m_stmt); }

CSqliteStmt& CSqliteStmt::Check(int rc) {
    if (rc != SQLITE_OK) Throw(m_db, rc);
    return *this;
}

CSqliteStmt& CSqliteStmt::Bind(int index, const CString& text) {
    const std::string utf8 = text.ToUtf8();
    return Check(sqlite3_bind_text(m_stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
}

CSqliteStmt& CSqliteStmt::Bind(int index, long long value) { return Check(sqlite3_bind_int64(m_stmt, index, value)); }

CSqliteStmt& CSqliteStmt::BindNull(int index) { return Check(sqlite3_bind_null(m_stmt, index)); }

int CSqliteStmt::GetParameterCount() const { return sqlite3_bind_parameter_count(m_stmt); }

bool CSqliteStmt::Step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Throw(m_db, rc);
}

void CSqliteStmt::Reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int CSqliteStmt::GetColumnCount() const { return sqlite3_column_count(m_stmt); }

CString CSqliteStmt::Text(int column) const {
    const auto* p = sqlite3_column_text(m_stmt, column);
    if (!p) return CString();
    return CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(p),
                                              static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))));
}

long long CSqliteStmt::Int(int column) const { return sqlite3_column_int64(m_stmt, column); }

bool CSqliteStmt::IsNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

CSqliteDb::CSqliteDb(const CString& path, bool create, bool ownerOnly) {
    const std::string file = path.IsEmpty() ? std::string(":memory:") : path.ToUtf8();
    // SQLite gives its journal files the mode of the database file.
    if (ownerOnly && !path.IsEmpty()) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
        if (fd >= 0) {
            const int rc = ::fchmod(fd, 0600);
            ::close(fd);
            if (rc != 0) throw CSqliteError(SQLITE_PERM, file + ": cannot limit the file to its owner");
        }
    }
    const int rc = sqlite3_open_v2(
        file.c_str(), &m_db, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw CSqliteError(rc & 0xFF, file + ": " + message);
    }
    sqlite3_extended_result_codes(m_db, 0);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // DICOM matches text case-sensitively; SQLite's LIKE folds ASCII case
    // unless told otherwise.
    try {
        Exec("PRAGMA case_sensitive_like = ON");
    } catch (...) {
        sqlite3_close_v2(m_db);
        throw;
    }
}

CSqliteDb::~CSqliteDb() { sqlite3_close_v2(m_db); }

void CSqliteDb::Exec(const char* sql) {
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Throw(m_db, rc);
}

CSqliteStmt CSqliteDb::Prepare(const CString& sql) {
    const std::string text = sql.ToUtf8();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, text.c_str(), static_cast<int>(text.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) Throw(m_db, rc);
    return CSqliteStmt(m_db, stmt);
}

long long CSqliteDb::GetLastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }

} // namespace NPlat
