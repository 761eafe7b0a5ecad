// SELECT statement text, checked against sqlite3, and the weighted round robin.
#include "basecraft/sqltext.h"
#include "basecraft/sqltext_roundrobin.h"

#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Column names for the builder, which pairs them by position with the values.
CVarArg Names(std::initializer_list<const wchar_t*> names) {
    CVarArg list;
    for (const wchar_t* n : names) list.Add(n);
    return list;
}

TEST(NSQLUtilTest, Conjunctions) {
    const CVarArg names = Names({L"Name", L"Id", L"Sex"});
    // An empty text and an empty argument both drop their column, and a value list may be shorter
    // than the names. A * in a text turns = into LIKE and becomes %, an apostrophe is doubled, and
    // numbers stand unquoted.
    struct Case {
        CVarArg values;
        const wchar_t* expected;
    } cases[] = {
        {CVarArg().Add(L"Smi*").Add(5), L"Name LIKE 'Smi%' AND Id = 5"},
        {CVarArg().Add(L"").Add(5), L"Id = 5"},
        {CVarArg().AddEmpty().AddEmpty().Add(L"F"), L"Sex = 'F'"},
        {CVarArg().Add(L"O'Brien").Add(-7).Add(L"*'*"), L"Name = 'O''Brien' AND Id = -7 AND Sex LIKE '%''%'"},
        {CVarArg().AddEmpty().Add(L""), L""},
        {CVarArg(), L""},
    };
    for (const Case& c : cases) EXPECT_EQ(NSQLUtil::StrConjunction(names, c.values), c.expected);

    EXPECT_EQ(NSQLUtil::StrSelect(L"*", L"Patients", names, CVarArg().Add(L"").AddEmpty()),
              L"SELECT * FROM [Patients]");
    // AddEmpty holds the place of Name, so 12 lands on Id.
    EXPECT_EQ(NSQLUtil::StrSelect(L"Name, Id", L"Patients", names, CVarArg().AddEmpty().Add(12)),
              L"SELECT Name, Id FROM [Patients] WHERE Id = 12");
}

// Values with apostrophes and wildcards reach sqlite3 as literals: the
// statement neither breaks nor matches more than it should.
TEST(NSQLUtilTest, ApostrophesPassThroughSqlite) {
    NTest::CTempDir dir;
    const std::string db = dir / "t.db";
    // Inside the shell's double quotes the doubled apostrophes reach sqlite3 unchanged and store
    // one each, so row 3 holds x' OR '1'='1.
    ASSERT_EQ(NTest::Run("sqlite3 '" + db +
                         "' \"CREATE TABLE Patients(Name TEXT, Id INTEGER);"
                         " INSERT INTO Patients VALUES('O''Brien', 1), ('OBrien', 2), ('x'' OR ''1''=''1', 3),"
                         " ('Smith', 4);\""),
              0);
    const CVarArg names = Names({L"Name", L"Id"});
    // The pattern *'* alone fits rows 1 and 3; Id = 3 narrows it to one.
    struct Case {
        CVarArg values;
        std::string rows;
    } cases[] = {
        {CVarArg().Add(L"O'Brien"), "O'Brien|1\n"}, {CVarArg().Add(L"x' OR '1'='1"), "x' OR '1'='1|3\n"},
        {CVarArg().Add(L"O'*"), "O'Brien|1\n"},     {CVarArg().Add(L"*'*").Add(3), "x' OR '1'='1|3\n"},
        {CVarArg().Add(L"' OR 1=1 --"), ""},
    };
    for (const Case& c : cases) {
        const std::string sql =
            NSQLUtil::StrSelect(L"Name, Id", L"Patients", names, c.values).ToUtf8() + " ORDER BY Id;";
        // The statement goes through a file because its own apostrophes would end the shell's
        // quoting.
        NTest::WriteFile(dir / "q.sql", sql);
        std::string out;
        // With -bail a broken statement gives a nonzero exit, and 2>&1 puts its message into out.
        EXPECT_EQ(NTest::Run("sqlite3 -bail '" + db + "' < '" + dir.Path() + "/q.sql' 2>&1", &out), 0) << sql;
        EXPECT_EQ(out, c.rows) << sql;
    }
}

TEST(CRoundRobinTest, FollowsWeights) {
    CRoundRobin none;
    EXPECT_EQ(none.NextIndex(), 0);
    EXPECT_EQ(none.NextIndex(), 0);

    CRoundRobin rr(RG<double>{0.5, 0.25, 0.25});
    // After these four picks the counts are 2, 1, 1, exactly four times the weights.
    const int first[] = {0, 1, 2, 0};
    for (int expected : first) EXPECT_EQ(rr.NextIndex(), expected);
    // Four picks are already made, so the loop brings the total to 1000.
    for (int i = 4; i < 1000; ++i) rr.NextIndex();
    EXPECT_NEAR(rr.GetCounts()[0], 500, 2);
    EXPECT_NEAR(rr.GetCounts()[1], 250, 2);
    EXPECT_NEAR(rr.GetCounts()[2], 250, 2);

    // Uneven weights: every share stays close to its target all along.
    CRoundRobin uneven(RG<double>{0.1, 0.6, 0.3});
    for (int n = 1; n <= 300; ++n) {
        uneven.NextIndex();
        // The bound is checked from n = 20 on; at n = 100 index 1 has the target 60 and may have
        // 58 to 62 picks.
        if (n < 20) continue;
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(std::fabs(uneven.GetCounts()[i] - n * uneven.GetWeights()[i]), 2.0) << n << " " << i;
    }
}

} // namespace
