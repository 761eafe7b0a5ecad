// Damaged database files, made from files that the sqlite3 program wrote:
// cut in half, overwritten with random bytes or with text, they are found
// damaged, put aside with their journals, and a registry layer in such a
// file starts anew (told once) instead of refusing every key.
#include "platform/damagedfile.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "testsupport/compiledlocale.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// A WAL database of some pages, as the registry's and the store's files are.
void WriteDatabase(const std::string& path) {
    const std::string sql = "PRAGMA journal_mode=WAL; CREATE TABLE t(k TEXT PRIMARY KEY, v TEXT);"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                            "INSERT INTO t SELECT 'key' || i, printf('%.200c', 'x') FROM n;";
    ASSERT_EQ(std::system(("sqlite3 '" + path + "' \"" + sql + "\" >/dev/null").c_str()), 0);
}

void Damage(const std::string& path, const std::string& kind) {
    const auto size = std::filesystem::file_size(path);
    if (kind == "halved") {
        std::filesystem::resize_file(path, size / 2);
    } else if (kind == "random") {
        std::mt19937 random(7);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (std::uintmax_t i = 0; i < size; ++i) out.put(static_cast<char>(random()));
    } else if (kind == "text") {
        std::ofstream(path, std::ios::trunc) << "[settings]\nthis is no database\n";
    }
}

TEST(DamagedFile, HalvedRandomOrTextDatabasesAreFoundAndPutAsideWithTheirJournals) {
    NTest::CTempDir dir;
    for (const std::string kind : {"sound", "halved", "random", "text"}) {
        SCOPED_TRACE(kind);
        const std::string path = dir.Path() + "/" + kind + ".db";
        WriteDatabase(path);
        Damage(path, kind);
        const bool damaged = kind != "sound";
        EXPECT_EQ(NPlat::IsDamagedDatabase(path), damaged);
        if (!damaged) continue;
        std::ofstream(path + "-wal") << "journal";
        const std::string kept = NPlat::SetAsideDamaged(path);
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept.rfind(path + ".damaged-", 0), 0u) << kept;
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
        EXPECT_TRUE(std::filesystem::exists(kept + "-wal"));
        // Set aside twice in one second, the second copy gets a name of its own.
        std::ofstream(path) << "again";
        const std::string second = NPlat::SetAsideDamaged(path);
        EXPECT_NE(second, kept);
        EXPECT_EQ(NPlat::SetAsideCopiesOf(path), (std::vector<std::string>{kept, second}));
    }
    // Missing or empty files are no damaged databases: SQLite makes them anew.
    EXPECT_FALSE(NPlat::IsDamagedDatabase(dir.Path() + "/missing.db"));
    std::ofstream(dir.Path() + "/empty.db");
    EXPECT_FALSE(NPlat::IsDamagedDatabase(dir.Path() + "/empty.db"));
}

TEST(DamagedFile, ADamagedRegistryLayerStartsAnewAndIsToldOnce) {
    NTest::CTempDir dir;
    NTest::CScopedEnv env;
    env.Set("LUMIVUE_ROOT", dir.Path());
    const std::string machine = NPlat::MachineRegistryFile().ToUtf8();
    std::filesystem::create_directories(std::filesystem::path(machine).parent_path());
    WriteDatabase(machine);
    Damage(machine, "text");
    const auto told = NPlat::TakeSetAsideLayers();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].file.ToUtf8(), machine);
    EXPECT_EQ(NPlat::SetAsideCopiesOf(machine), std::vector<std::string>{told[0].keptAs.ToUtf8()});
    HKEY key = nullptr;
    ASSERT_EQ(NPlat::RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Ostrel", KEY_ALL_ACCESS, &key), 0);
    const DWORD one = 1;
    EXPECT_EQ(NPlat::RegSetValueEx(key, L"Fresh", REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one), 0);
    NPlat::RegCloseKey(key);
    EXPECT_FALSE(NPlat::IsDamagedDatabase(machine));
    EXPECT_TRUE(NPlat::TakeSetAsideLayers().empty());
}

} // namespace
