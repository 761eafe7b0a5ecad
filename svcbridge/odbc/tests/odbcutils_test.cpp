// The log of a statement that really fails, and compaction of a file that
// another process holds open.
#include "svcbridge/odbc/dynrecordset.h"
#include "svcbridge/odbc/odbcutils.h"
#include "svcbridge/odbc/tests/odbcfixture.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using NOdbcTest::Sqlite;

TEST(OdbcErrorLog, FailedStatementWithTheDriversStates) {
    ASSERT_TRUE(NOdbcTest::HaveTool("sqlite3"));
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    Sqlite(dir / "e.db", "create table t(a integer);");
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(CString::FromUtf8("DRIVER={SQLite3};Database=" + dir / "e.db" + ";")));
    CSDynRecordset recordset(&db);
    try {
        recordset.OpenTable(L"missing_table");
        FAIL() << "a missing table opened";
    } catch (const CDBException& e) {
        NSOdbcUtils::LogOdbcError(L"Reading", &recordset, &e);
    }
    const auto error = log.Logged(10865);
    ASSERT_EQ(error.size(), 1u);
    EXPECT_EQ(error[0].rfind("Reading, ODBC Error occurred: -1 - ", 0), 0u) << error[0];
    EXPECT_NE(error[0].find("missing_table"), std::string::npos) << error[0];
    EXPECT_EQ(log.Logged(10866), std::vector<std::string>{"SQL Select statement: SELECT * FROM \"missing_table\""});
    const auto states = log.Logged(10868);
    ASSERT_FALSE(states.empty()) << log.Text();
    EXPECT_EQ(states[0].rfind("\t1\tHY000\t", 0), 0u) << states[0];

    // Without an exception only the generic line.
    NSOdbcUtils::LogOdbcError(L"Elsewhere", &recordset, nullptr);
    EXPECT_EQ(log.Logged(10864), std::vector<std::string>{"Elsewhere, Generic exception"});
    EXPECT_EQ(log.Logged(10865).size(), 1u);
}

TEST(OdbcCompaction, ShrinksAFileInUseInPlace) {
    ASSERT_TRUE(NOdbcTest::HaveTool("sqlite3") && NOdbcTest::HaveTool("python3"));
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    const std::string file = dir / "service store.db";
    Sqlite(file, "create table t(id integer primary key, v blob);"
                 "with recursive n(i) as (select 1 union all select i + 1 from n where i < 120) "
                 "insert into t select i, randomblob(4000) from n;"
                 "delete from t where id > 10;");
    struct stat before{};
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    // Another process reads the file and keeps it open until told.
    const std::string ready = dir / "ready", done = dir / "done";
    const std::string holder =
        "import sqlite3, os, time, sys\n"
        "c = sqlite3.connect(sys.argv[1])\n"
        "n = c.execute('select count(*) from t').fetchall()[0][0]\n"
        "open(sys.argv[2], 'w').write(str(n))\n"
        "while not os.path.exists(sys.argv[3]): time.sleep(0.02)\n"
        "print(c.execute('select count(*) from t').fetchall()[0][0])\n";
    NTest::WriteFile(dir / "holder.py", holder);
    std::string pid;
    NTest::Run("/usr/bin/python3 " + NOdbcTest::Quoted(dir / "holder.py") + " " + NOdbcTest::Quoted(file) + " " +
                   NOdbcTest::Quoted(ready) + " " + NOdbcTest::Quoted(done) + " > " +
                   NOdbcTest::Quoted(dir / "held.txt") + " 2>&1 & echo $!",
               &pid);
    for (int i = 0; i < 1500 && !NTest::Exists(ready); ++i) usleep(20000);
    ASSERT_TRUE(NTest::Exists(ready));

    const bool compacted = NSOdbcUtils::CompactMdbFile(L"SQLite3", CString::FromUtf8(file));
    NTest::WriteFile(done, "");
    NTest::Run("while kill -0 " + pid.substr(0, pid.find('\n')) + " 2>/dev/null; do sleep 0.02; done");
    ASSERT_TRUE(compacted) << log.Text();

    struct stat after{};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_LT(after.st_size * 4, before.st_size);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Sqlite(file, "pragma integrity_check; select count(*) from t;"), "ok\n10\n");
    EXPECT_EQ(NTest::ReadFile(dir / "held.txt"), "10\n");
    EXPECT_EQ(log.Logged(10877), std::vector<std::string>{file + ": compaction successful"});

    // A file that is not there is neither compacted nor made.
    EXPECT_FALSE(NSOdbcUtils::CompactMdbFile(L"SQLite3", CString::FromUtf8(dir / "gone.db")));
    EXPECT_FALSE(NTest::Exists(dir / "gone.db"));
    EXPECT_EQ(log.Logged(10878), std::vector<std::string>{dir / "gone.db" + ": compaction failed in ConfigDSN"});
}

} // namespace
