// Test support of the ODBC tools: a private installer folder (system and
// user data sources of this process only, set before unixODBC first reads
// it), the sqlite3 shell, and system data sources over SQLite files.
#pragma once

#include "testsupport/tempdir.h"

#include <string>

namespace NOdbcTest {

// The folder of the installer's files (odbcinst.ini, odbc.ini, user.ini).
const NTest::CTempDir& IniFolder();
// The environment that lets odbcinst see the same data sources.
std::string IniEnvironment();
// Fails the test, naming the tool, when a peer program is missing.
bool HaveTool(const std::string& tool);
// Runs SQL on a database file through the sqlite3 shell; its output.
std::string Sqlite(const std::string& file, const std::string& sql);
// Adds a system data source of the SQLite3 driver over the file.
bool AddSqliteDsn(const std::string& dsn, const std::string& file);
bool RemoveDsn(const std::string& dsn);
std::string Quoted(const std::string& text);

} // namespace NOdbcTest
