// System data sources written through the installer as odbcinst lists
// them, and the table and column catalogue against what sqlite3 made.
#include "svcbridge/odbc/dynrecordset.h"
#include "svcbridge/odbc/tests/odbcfixture.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

namespace {

using NOdbcTest::Sqlite;

TEST(OdbcDataSources, AddedAndRemovedAsOdbcinstListsThem) {
    ASSERT_TRUE(NOdbcTest::HaveTool("odbcinst"));
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    const auto listed = [] {
        std::string out;
        NTest::Run(NOdbcTest::IniEnvironment() + "odbcinst -q -s -l 2>/dev/null", &out);
        return out;
    };
    ASSERT_TRUE(NOdbcTest::AddSqliteDsn("Lv Upkeep", dir / "store one.db"));
    EXPECT_NE(listed().find("[Lv Upkeep]"), std::string::npos) << listed();
    EXPECT_EQ(NPlat::OdbcSystemDsnValue(L"Lv Upkeep", L"Database"), CString::FromUtf8(dir / "store one.db"));
    EXPECT_EQ(NPlat::OdbcSystemDsnValue(L"Lv Upkeep", L"Driver"), CString(L"SQLite3"));
    EXPECT_EQ(log.Logged(10873), std::vector<std::string>{"test: DSN for was added successfully"});

    ASSERT_TRUE(NOdbcTest::RemoveDsn("Lv Upkeep"));
    EXPECT_EQ(listed().find("[Lv Upkeep]"), std::string::npos) << listed();
    // A name that was never added is not removed.
    EXPECT_FALSE(NOdbcTest::RemoveDsn("Lv Never"));
    EXPECT_EQ(log.Logged(10874), std::vector<std::string>{"test: DSN for was not removed successfully"});
}

class OdbcCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(NOdbcTest::HaveTool("sqlite3"));
        m_file = m_dir / "catalogue.db";
        Sqlite(m_file, "create table zeta(id integer primary key, name varchar(40), note text, r real);"
                       "create table alpha(k text, v blob);"
                       "create view both_names as select name from zeta;");
        ASSERT_TRUE(m_db.OpenEx(CString::FromUtf8("DRIVER={SQLite3};Database=" + m_file + ";")))
            << m_db.GetLastErrorText().ToUtf8();
    }
    NTest::CTempDir m_dir;
    std::string m_file;
    CDatabase m_db;
};

TEST_F(OdbcCatalogue, TablesAndViewsInTheDriversOrderAfterWhatTheListHeld) {
    RG<CString> tables;
    tables.Add(L"kept");
    ASSERT_TRUE(NSDynDBUtils::GetTables(&tables, &m_db));
    // The driver lists tables, then views, each in the order sqlite3 made them.
    std::string expected = "kept\n" + Sqlite(m_file, "select name from sqlite_master where type in ('table','view') "
                                                     "order by type, rowid;");
    std::string got;
    for (int i = 0; i < tables.GetSize(); ++i) got += tables[i].ToUtf8() + "\n";
    EXPECT_EQ(got, expected);
}

TEST_F(OdbcCatalogue, ColumnsInTheirPositionWithTheirTypes) {
    RG<NSDynDBUtils::CColumnInfo> columns;
    ASSERT_TRUE(NSDynDBUtils::GetColumns(&columns, &m_db, L"zeta"));
    ASSERT_EQ(columns.GetSize(), 4);
    const char* names[] = {"id", "name", "note", "r"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(columns[i].GetName().ToUtf8(), names[i]);
    EXPECT_EQ(columns[0].GetDataType(), SQL_INTEGER);
    EXPECT_EQ(columns[1].GetDataType(), SQL_VARCHAR);
    EXPECT_EQ(columns[1].GetPrecision(), 40);
    EXPECT_EQ(columns[2].GetDataType(), SQL_LONGVARCHAR);

    RG<NSDynDBUtils::CColumnInfo> none;
    EXPECT_TRUE(NSDynDBUtils::GetColumns(&none, &m_db, L"no_such_table"));
    EXPECT_EQ(none.GetSize(), 0);
}

} // namespace
