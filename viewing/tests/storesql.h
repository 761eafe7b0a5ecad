// Test support: the registry stores as sqlite3 reads and writes them, each
// key named by its path of folded names below its hive's root.
#pragma once

#include "basecraft/gkey.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace NViewTest {

// The keys of a store with their paths below the hive's root key ("software\ostrel\...").
inline const std::string kKeyPaths =
    "WITH RECURSIVE p(id, path) AS (SELECT id, folded FROM keys WHERE parent IN "
    "(SELECT id FROM keys WHERE parent NOT IN (SELECT id FROM keys)) "
    "UNION ALL SELECT k.id, p.path || '\\' || k.folded FROM keys k JOIN p ON k.parent = p.id) ";

inline std::string Folded(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

inline std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// The folded path of the application key's sub-key, as the stores hold it.
inline std::string AppPath(const std::string& sub) {
    std::string path = CGKey::GetKeyPrefix().ToUtf8();
    if (!sub.empty()) path += "\\" + sub;
    return Folded(path);
}

// Runs the statements on the store (through a script file beside it); the output.
inline std::string Sql(const std::string& store, const std::string& sql) {
    const std::string script = store + ".sql";
    NTest::WriteFile(script, sql + "\n");
    std::string out;
    EXPECT_EQ(NTest::Run("sqlite3 '" + store + "' < '" + script + "' 2>&1", &out), 0)
        << "sqlite3 (Debian package sqlite3) is needed: " << out;
    return out;
}

// "path|name|data" of every value of the store below the application key's sub-key, sorted.
inline std::vector<std::string> Values(const std::string& store, const std::string& under) {
    if (!NTest::Exists(store)) return {};
    std::vector<std::string> rows = NTest::NonEmptyLines(
        Sql(store, kKeyPaths + "SELECT substr(p.path, " + std::to_string(AppPath(std::string()).size() + 2) +
                       ") || '|' || v.name || '|' || v.data FROM vals v JOIN p ON p.id = v.key WHERE p.path = " +
                       Quoted(AppPath(under)) + " OR p.path LIKE " + Quoted(AppPath(under) + "\\%") + ";"));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Whether the store holds the application key's sub-key.
inline bool HasKey(const std::string& store, const std::string& path) {
    if (!NTest::Exists(store)) return false;
    return Sql(store, kKeyPaths + "SELECT count(*) FROM p WHERE p.path = " + Quoted(AppPath(path)) + ";") == "1\n";
}

// A value written into an existing key of the store: a number (type 4) or a text (type 1).
inline void InsertValue(const std::string& store, const std::string& path, const std::string& name, int type,
                        const std::string& dataSql) {
    Sql(store, kKeyPaths + "INSERT INTO vals(key, name, folded, type, data) SELECT id, " + Quoted(name) + ", " +
                   Quoted(Folded(name)) + ", " + std::to_string(type) + ", " + dataSql + " FROM p WHERE p.path = " +
                   Quoted(AppPath(path)) + ";");
}

} // namespace NViewTest
