#include "platform/sqliteapi.h"

#include "platform/lasterror.h"
#include "platform/platformmodule.h"

#include <cerrno>

namespace NPlat {

namespace {
constexpr char kModule[] = "libLvPlatformSqlite.so";
}

const SSqliteApi* SqliteApi() {
    static const SSqliteApi* const s_api = [] {
        const auto entry = reinterpret_cast<const SSqliteApi* (*)()>(PlatformModuleEntry(kModule, "LvSqliteApi"));
        return entry ? entry() : nullptr;
    }();
    if (!s_api) SetLastError(ELIBACC);
    return s_api;
}

const char* SqliteModuleMissing() { return "the SQLite module libLvPlatformSqlite.so could not be loaded"; }

} // namespace NPlat
