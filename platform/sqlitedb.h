// One connection to an SQLite file of the system's own (the study index of
// the database service and its test double): statements are prepared once
// and take every value as a bound parameter, so that no value ever becomes
// part of SQL text. LIKE compares case-sensitively on these connections, as
// DICOM matching asks; failures throw CSqliteError with SQLite's message.
#pragma once

#include "platform/cstring.h"

#include <memory>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace NPlat {

class CSqliteError : public std::runtime_error {
public:
    CSqliteError(int code, const std::string& message) : std::runtime_error(message), m_code(code) {}
    // SQLite's primary result code.
    int GetCode() const { return m_code; }

private:
    int m_code;
};

class CSqliteStmt {
public:
    CSqliteStmt(CSqliteStmt&& other) noexcept;
    CSqliteStmt& operator=(CSqliteStmt&& other) noexcept;
    CSqliteStmt(const CSqliteStmt&) = delete;
    CSqliteStmt& operator=(const CSqliteStmt&) = delete;
    ~CSqliteStmt();

    // Parameters count from 1, as the "?" placeholders stand in the text.
    CSqliteStmt& Bind(int index, const CString& text);
    CSqliteStmt& Bind(int index, long long value);
    CSqliteStmt& BindNull(int index);
    int GetParameterCount() const;
    // True for a row, false when done.
    bool Step();
    // Ready to run again, with its bindings cleared.
    void Reset();
    int GetColumnCount() const;
    CString Text(int column) const;
    long long Int(int column) const;
    bool IsNull(int column) const;

private:
    friend class CSqliteDb;
    CSqliteStmt(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    CSqliteStmt& Check(int rc);
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

class CSqliteDb {
public:
    // An empty path opens a private database in memory. ownerOnly keeps
    // the file (and so its journal files) readable by its owner alone.
    explicit CSqliteDb(const CString& path, bool create = true, bool ownerOnly = false);
    ~CSqliteDb();
    CSqliteDb(const CSqliteDb&) = delete;
    CSqliteDb& operator=(const CSqliteDb&) = delete;

    // Statements without values (schema, transactions).
    void Exec(const char* sql);
    CSqliteStmt Prepare(const CString& sql);
    long long GetLastInsertRowId() const;

private:
    sqlite3* m_db = nullptr;
};

} // namespace NPlat
