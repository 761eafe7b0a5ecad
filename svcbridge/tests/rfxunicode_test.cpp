// Wide-text record field exchange through unixODBC and the SQLite ODBC
// driver against the sqlite3 shell: buffer sizes of fetched columns, the
// length indicators of fetched and stripped texts, NULL both ways, and
// texts of several scripts written by one side and read by the other.
#include "svcbridge/rfxunicode.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Some types get room beyond the precision: 10 for SQL_WCHAR and SQL_DOUBLE, 2 for SQL_NUMERIC and
// SQL_DECIMAL, 1 for the integers. The sum is then judged: below 256 it becomes the maximum, above
// the maximum it is cut to it. So SQL_DECIMAL with 254 gives 256 and is kept, while SQL_VARCHAR
// with 100 gives the full 1000.
TEST(WideTextExchange, BufferSizesOfFetchedColumns) {
    struct SCase {
        SQLSMALLINT type;
        SQLULEN precision;
        int maxLength;
        SQLULEN chars;
    } cases[] = {
        {SQL_VARCHAR, 300, 1000, 300},        {SQL_VARCHAR, 100, 1000, 1000},      {SQL_VARCHAR, 2000, 1000, 1000},
        {SQL_WCHAR, 300, 1000, 310},          {SQL_WVARCHAR, 300, 1000, 300},      {SQL_CHAR, 256, 1000, 256},
        {SQL_LONGVARCHAR, 255, 80, 80},       {SQL_NUMERIC, 300, 1000, 302},       {SQL_DECIMAL, 254, 1000, 256},
        {SQL_INTEGER, 300, 1000, 301},        {SQL_BIGINT, 255, 1000, 256},        {SQL_DOUBLE, 250, 1000, 260},
        {SQL_TYPE_TIMESTAMP, 19, 1000, 1000}, {SQL_WLONGVARCHAR, 995, 1000, 1000},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(NSvcRfx::TextColumnChars(c.type, c.precision, c.maxLength), c.chars);
    }
}

// A record set of text columns and text parameters.
class CTextSet : public CRecordset {
public:
    // The two counts tell the record set how many columns and parameters to expect, so they must
    // match the exchange calls made below. The arrays hold three of each, which is the upper limit
    // for both.
    CTextSet(CDatabase* database, unsigned fields, unsigned params, int maxLength = 1000)
        : CRecordset(database), m_max(maxLength) {
        m_nFields = fields;
        m_nParams = params;
    }
    // Runs once for each operation of the record set, whatever that operation is. SetFieldType
    // decides whether the following calls count as columns or as parameters, and their order is
    // the order of the select list and of the question marks. The names "c" and "p" play no part
    // in the statements, which the tests write out themselves.
    void DoFieldExchange(CFieldExchange* fx) override {
        fx->SetFieldType(CFieldExchange::outputColumn);
        for (unsigned i = 0; i < m_nFields; ++i) RFX_TextUnicode(fx, L"c", m_columns[i], m_max);
        fx->SetFieldType(CFieldExchange::param);
        for (unsigned i = 0; i < m_nParams; ++i) RFX_TextUnicode(fx, L"p", m_params[i], m_max, SQL_WVARCHAR);
    }
    // Fields count from 1 here but from 0 in the IsFieldStatus calls, so Indicator(2) and
    // IsFieldStatusNull(1) speak of the same column. The value is a length in bytes, SQL_NULL_DATA
    // or SQL_NTS.
    SQLLEN Indicator(unsigned field) { return *GetFieldLengthBuffer(field, CFieldExchange::outputColumn); }

    CString m_columns[3];
    CString m_params[3];
    int m_max;
};

// The shell and the driver open the same file, so each text passes through two independent
// implementations and an encoding error on this side cannot cancel itself out.
class WideTextSqlite : public ::testing::Test {
protected:
    void SetUp() override {
        m_file = m_dir / "records.db";
        // The declared lengths become the precisions that choose the buffer sizes. SQLite does not
        // enforce them, so longer texts can be stored to overrun each buffer.
        ASSERT_EQ(Shell("create table t(a varchar(300), b varchar(100), c varchar(2000));"), "");
        ASSERT_TRUE(m_db.OpenEx(CString::FromUtf8("DRIVER={SQLite3};Database=" + m_file)))
            << m_db.GetLastErrorText().ToUtf8();
    }
    // What the sqlite3 shell prints for the statements.
    std::string Shell(const std::string& sql) {
        // The statements go through a file because their quotes and dollar signs would otherwise
        // be subject to the command line's own quoting.
        NTest::WriteFile(m_dir / "in.sql", sql + "\n");
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 -batch " + m_file + " < " + (m_dir / "in.sql"), &out), 0);
        return out;
    }

    NTest::CTempDir m_dir;
    std::string m_file;
    // Declared after the folder, hence destroyed before it: the connection is gone when the
    // folder's object ends.
    CDatabase m_db;
};

TEST_F(WideTextSqlite, FetchedTextsFitTheirBuffers) {
    Shell("insert into t values('" + std::string(400, 'a') + "', '" + std::string(400, 'b') + "', '" +
          std::string(1500, 'c') + "');");
    CTextSet set(&m_db, 3, 0);
    // Cutting a text to its buffer is no error: Open returns normally and the row counts as
    // fetched.
    set.Open(L"select a, b, c from t");
    ASSERT_FALSE(set.IsEOF());
    // Precision 300: 300 characters; 100, below 256: the maximum of 1000,
    // so all 400; 2000, above the maximum: 1000.
    EXPECT_EQ(set.m_columns[0], CString(L'a', 300));
    EXPECT_EQ(set.m_columns[1], CString(L'b', 400));
    EXPECT_EQ(set.m_columns[2], CString(L'c', 1000));
    set.MoveNext();
    EXPECT_TRUE(set.IsEOF());
}

TEST_F(WideTextSqlite, IndicatorsOfFetchedTexts) {
    Shell("insert into t(a, b) values('abc   ', NULL);");
    for (const bool strip : {false, true}) {
        SCOPED_TRACE(strip);
        // Set before the record set opens, because Open already fetches the first row and strips
        // it or not.
        m_db.m_bStripTrailingSpaces = strip;
        CTextSet set(&m_db, 2, 0);
        // Old text in the field shows that fetching a NULL empties it and does not merely leave it
        // alone.
        set.m_columns[1] = L"stale";
        set.Open(L"select a, b from t");
        ASSERT_FALSE(set.IsEOF());
        EXPECT_EQ(set.m_columns[0], CString(strip ? L"abc" : L"abc   "));
        // Lengths are in bytes at two per character: "abc   " has 6 characters and gives 12, the
        // stripped "abc" gives 6. The indicator therefore has to be corrected together with the
        // text.
        EXPECT_EQ(set.Indicator(1), strip ? 6 : 12);
        EXPECT_TRUE(set.IsFieldStatusNull(1));
        EXPECT_FALSE(set.IsFieldStatusNull(0));
        EXPECT_EQ(set.m_columns[1], CString());
        EXPECT_EQ(set.Indicator(2), SQL_NULL_DATA);
    }
}

// The last name holds a character outside the 16-bit range, which takes two wide units; the others
// cover an umlaut and a script with three UTF-8 bytes per character.
const std::vector<std::string> kNames{"Müller", "山田^太郎", "\xF0\x9F\x98\x80 Ω"};

TEST_F(WideTextSqlite, TextsWrittenHereReadInTheShell) {
    for (const std::string& name : kNames) {
        CTextSet insert(&m_db, 0, 2);
        insert.m_params[0] = CString::FromUtf8(name);
        insert.m_params[1] = L"ignored";
        // The null mark wins over the text in the parameter: the row gets NULL and "ignored" is
        // never stored.
        insert.SetParamNull(1, true);
        insert.Open(L"insert into t(a, b) values(?, ?)");
        EXPECT_EQ(*insert.GetFieldLengthBuffer(1, CFieldExchange::param), SQL_NTS);
        EXPECT_EQ(*insert.GetFieldLengthBuffer(2, CFieldExchange::param), SQL_NULL_DATA);
    }
    // The .nullvalue setting makes a NULL distinguishable from an empty text in the output.
    EXPECT_EQ(Shell(".nullvalue NULL\nselect a, b from t order by rowid;"),
              kNames[0] + "|NULL\n" + kNames[1] + "|NULL\n" + kNames[2] + "|NULL\n");
    // SQLite counts characters, so the last name gives 3. A pair of wide units stored as two
    // separate characters would give 4.
    EXPECT_EQ(Shell("select length(a) from t order by rowid;"), "6\n5\n3\n");
}

TEST_F(WideTextSqlite, TextsWrittenInTheShellReadHere) {
    for (const std::string& name : kNames) Shell("insert into t(a) values('" + name + "');");
    CTextSet set(&m_db, 1, 1);
    // The parameter must equal the bytes the shell stored; if it were converted differently, the
    // comparison would exclude nothing and three rows would come back.
    set.m_params[0] = CString::FromUtf8(kNames[1]);
    set.Open(L"select a from t where a <> ? order by rowid");
    std::vector<std::string> read;
    for (; !set.IsEOF(); set.MoveNext()) read.push_back(set.m_columns[0].ToUtf8());
    EXPECT_EQ(read, (std::vector<std::string>{kNames[0], kNames[2]}));
}

// The operations of editing a fetched row: the cache, null marks and
// dirty marks.
TEST_F(WideTextSqlite, CacheNullAndDirtyMarks) {
    Shell("insert into t(a, b) values('Müller', 'x');");
    CTextSet set(&m_db, 2, 0);
    set.Open(L"select a, b from t");
    ASSERT_FALSE(set.IsEOF());
    // Builds the exchange by hand to run one operation at a time. Without a field it addresses all
    // of them; toNull matters for SetFieldNull, where false takes the mark away.
    auto exchange = [&](int operation, void* field = nullptr, bool toNull = true) {
        CFieldExchange fx(operation, &set, field);
        fx.m_bField = toNull;
        set.DoFieldExchange(&fx);
    };
    // The cache must be allocated and filled before the fields are edited, since MarkForUpdate
    // compares against it and LoadField restores from it. With "Meier" over a stored "Müller",
    // only the first column becomes dirty.
    exchange(CFieldExchange::AllocCache);
    EXPECT_EQ(set.GetCache(1).dataType, 10);
    exchange(CFieldExchange::StoreField);

    set.m_columns[0] = L"Meier";
    exchange(CFieldExchange::MarkForUpdate);
    EXPECT_TRUE(set.IsFieldStatusDirty(0));
    EXPECT_FALSE(set.IsFieldStatusDirty(1));

    // Only the field addressed becomes null.
    exchange(CFieldExchange::SetFieldNull, &set.m_columns[1]);
    EXPECT_TRUE(set.IsFieldStatusNull(1));
    EXPECT_FALSE(set.IsFieldStatusNull(0));
    EXPECT_EQ(set.m_columns[1], CString());
    EXPECT_EQ(set.Indicator(2), SQL_NULL_DATA);
    // Removing the null mark sets the indicator to SQL_NTS, so the length is taken from the
    // terminator; the field stays empty until LoadField brings back "x".
    exchange(CFieldExchange::SetFieldNull, &set.m_columns[1], false);
    EXPECT_FALSE(set.IsFieldStatusNull(1));
    EXPECT_EQ(set.Indicator(2), SQL_NTS);

    exchange(CFieldExchange::LoadField);
    EXPECT_EQ(set.m_columns[0], CString(L"Müller"));
    EXPECT_EQ(set.m_columns[1], CString(L"x"));
    // Loading restores the length too: "Müller" has 6 characters, hence 12 bytes.
    EXPECT_EQ(set.Indicator(1), 12);

    // The mark left by the update would hide what MarkForAddNew does. For a new row the cache does
    // not count: "Müller" equals its stored copy and is marked, the emptied column differs from
    // its own and is not.
    set.ClearDirtyFieldStatus(0);
    set.m_columns[1].Empty();
    exchange(CFieldExchange::MarkForAddNew);
    EXPECT_TRUE(set.IsFieldStatusDirty(0));
    EXPECT_FALSE(set.IsFieldStatusDirty(1));

    CString names;
    CFieldExchange fx(CFieldExchange::NameValue, &set);
    fx.m_pstr = &names;
    set.DoFieldExchange(&fx);
    // Each column adds its name, "=?" and a comma, also after the last one. The second column
    // appears although it is not marked dirty.
    EXPECT_EQ(names, CString(L"c=?,c=?,"));
}

TEST_F(WideTextSqlite, FailuresRaiseTheDatabaseException) {
    CTextSet set(&m_db, 1, 0);
    try {
        set.Open(L"select x from nowhere");
        // Without this line the test would pass silently if Open returned normally.
        ADD_FAILURE() << "no exception";
    } catch (const CDBException& e) {
        EXPECT_EQ(e.m_nRetCode, SQL_ERROR);
        EXPECT_NE(e.m_strError.Find(L"nowhere"), -1) << e.m_strError.ToUtf8();
    }
    // The two failures are reported differently: a bad statement throws, a failed connection
    // returns false and leaves a text. A second database object keeps the fixture's connection out
    // of it.
    CDatabase none;
    EXPECT_FALSE(none.OpenEx(L"DRIVER={NoSuchDriver};Database=x"));
    EXPECT_FALSE(none.GetLastErrorText().IsEmpty());
}

} // namespace
