// The entry point of the SQLite module (libLvPlatformSqlite.so): the table
// of SQLite's calls that sqliteapi.h describes.
#include "platform/sqliteapi.h"

extern "C" __attribute__((visibility("default"))) const NPlat::SSqliteApi* LvSqliteApi() {
#define LV_SQLITE_ADDRESS(name) &::sqlite3_##name,
#define LV_SQLITE_SESSION_ADDRESS(name) &::sqlite3##name,
    static const NPlat::SSqliteApi api{LV_SQLITE_FUNCTIONS(LV_SQLITE_ADDRESS)
                                           LV_SQLITE_SESSION_FUNCTIONS(LV_SQLITE_SESSION_ADDRESS)};
#undef LV_SQLITE_SESSION_ADDRESS
#undef LV_SQLITE_ADDRESS
    return &api;
}
