#include "svcbridge/odbc/tests/odbcfixture.h"

#include "basecraft/rg.h"
#include "svcbridge/odbc/odbcutils.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Set up while the program starts, before any test touches ODBC: unixODBC
// keeps the folder it first found.
const NTest::CTempDir& MakeIniFolder() {
    static NTest::CTempDir dir;
    static const bool once = [] {
        NTest::WriteFile(dir / "odbcinst.ini", NTest::ReadFile("/etc/odbcinst.ini"));
        NTest::WriteFile(dir / "odbc.ini", "");
        NTest::WriteFile(dir / "user.ini", "");
        setenv("ODBCSYSINI", dir.Path().c_str(), 1);
        setenv("ODBCINI", (dir / "user.ini").c_str(), 1);
        return true;
    }();
    (void)once;
    return dir;
}

const NTest::CTempDir& g_iniFolder = MakeIniFolder();

} // namespace

namespace NOdbcTest {

const NTest::CTempDir& IniFolder() { return g_iniFolder; }

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string IniEnvironment() {
    return "ODBCSYSINI=" + Quoted(IniFolder().Path()) + " ODBCINI=" + Quoted(IniFolder() / "user.ini") + " ";
}

bool HaveTool(const std::string& tool) {
    if (NTest::Run("command -v " + tool + " >/dev/null") == 0) return true;
    ADD_FAILURE() << tool << " is missing: scripts/deps.sh installs it";
    return false;
}

std::string Sqlite(const std::string& file, const std::string& sql) {
    NTest::CTempDir dir;
    NTest::WriteFile(dir / "in.sql", sql);
    std::string out;
    const int status = NTest::Run("sqlite3 -bail " + Quoted(file) + " < " + Quoted(dir / "in.sql") + " 2>&1", &out);
    EXPECT_EQ(status, 0) << out;
    return out;
}

bool AddSqliteDsn(const std::string& dsn, const std::string& file) {
    RG<CString> attributes;
    attributes.Add(CString::FromUtf8("DSN=" + dsn));
    attributes.Add(CString::FromUtf8("Database=" + file));
    return NSOdbcUtils::OdbcConfigDSN(L"test", attributes, L"SQLite3", true);
}

bool RemoveDsn(const std::string& dsn) {
    RG<CString> attributes;
    attributes.Add(CString::FromUtf8("DSN=" + dsn));
    return NSOdbcUtils::OdbcConfigDSN(L"test", attributes, L"SQLite3", false);
}

} // namespace NOdbcTest
