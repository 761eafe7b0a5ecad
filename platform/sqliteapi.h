// The SQLite calls of the platform library (the study index connection and
// the registry's layer files), reached through the SQLite module
// (libLvPlatformSqlite.so), loaded when a process first opens a database,
// so that a process that opens none does not map SQLite.
#pragma once

// The session calls record a transaction's changes as a change set, which
// the registry keeps as the redo record of a save spanning two layer files.
#define SQLITE_ENABLE_SESSION 1
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include <sqlite3.h>

#define LV_SQLITE_FUNCTIONS(X)                                                                                         \
    X(bind_blob) X(bind_int64) X(bind_null) X(bind_parameter_count) X(bind_text) X(bind_zeroblob) X(busy_timeout)      \
    X(changes) X(clear_bindings) X(close_v2) X(column_blob) X(column_bytes) X(column_count) X(column_int64)            \
    X(column_text) X(column_type) X(db_readonly) X(errcode) X(errmsg) X(errstr) X(exec) X(extended_result_codes)       \
    X(file_control) X(finalize) X(get_autocommit) X(last_insert_rowid) X(next_stmt) X(open_v2) X(prepare_v2) X(reset)  \
    X(step) X(system_errno) X(free)
// The session extension's calls (sqlite3session_..., sqlite3changeset_...).
#define LV_SQLITE_SESSION_FUNCTIONS(X)                                                                                 \
    X(session_create) X(session_attach) X(session_changeset) X(session_delete) X(changeset_apply)

namespace NPlat {

struct SSqliteApi {
#define LV_SQLITE_MEMBER(name) decltype(&::sqlite3_##name) name;
    LV_SQLITE_FUNCTIONS(LV_SQLITE_MEMBER)
#undef LV_SQLITE_MEMBER
#define LV_SQLITE_SESSION_MEMBER(name) decltype(&::sqlite3##name) name;
    LV_SQLITE_SESSION_FUNCTIONS(LV_SQLITE_SESSION_MEMBER)
#undef LV_SQLITE_SESSION_MEMBER
};

// The calls, loading the module on the first call; nullptr, with the last
// error ELIBACC, when it cannot be loaded.
const SSqliteApi* SqliteApi();
// The calls, for code on a connection that is open (so the module is loaded).
inline const SSqliteApi& Sqlite() { return *SqliteApi(); }

// The message of a database that cannot be opened because the module is missing.
const char* SqliteModuleMissing();

} // namespace NPlat
