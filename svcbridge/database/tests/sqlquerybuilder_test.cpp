// The WHERE-clause builder: the bracket dialect's text, kept exact as a
// cache key, and the SQLite dialect run against a real SQLite database,
// where hostile values must stay values.
#include "platform/sqlitedb.h"
#include "svcbridge/database/sqlquerybuilder.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace NDcm;

// Gives the builder fixed two-part column names, which come back in the expected texts with each
// part in brackets: Series.Modality becomes [Series].[Modality]. The clause texts below depend on
// these names, so renaming a column here changes the expected strings.
class CStrategy : public ISColumnStrategy {
public:
    // A tag outside the table still gets a name, while HasColumn says false for it. If a key
    // without a column slipped into a filter, Other.Col would show up in the compared text.
    CString GetColumn(CTag tag) override {
        const auto it = Columns().find(tag);
        return it == Columns().end() ? CString(L"Other.Col") : CString(it->second);
    }
    bool HasColumn(CTag tag) override { return Columns().count(tag) != 0; }

    // The map is built on the first call and shared by all instances, so GetColumn and HasColumn
    // answer from the same table and cannot disagree.
    static const std::map<unsigned int, const wchar_t*>& Columns() {
        static const std::map<unsigned int, const wchar_t*> columns = {
            {tagModality, L"Series.Modality"},
            {tagModalitiesInStudy, L"Study.Modalities"},
            {tagStudyDate, L"Study.Date"},
            {tagStudyTime, L"Study.Time"},
            {tagStudyDescription, L"Study.Description"},
            {tagPatientName, L"Patient.Name"},
            {tagPatientID, L"Patient.Id"},
            {tagStudyInstanceUID, L"Study.UID"},
        };
        return columns;
    }
};

std::string U8(const CString& s) { return s.ToUtf8(); }

struct SClause {
    CTag tag;
    const wchar_t* value;
    // Passed as the builder's third argument; it matters for the person name cases. With true a
    // name is fitted to five components: DOE^JOHN gains three [^]% parts, and A^B^C^D^E^F^G stops
    // at E. With false the name keeps its length, and one with a caret is also tried as "DOE,
    // JOHN" and "DOE,JOHN".
    bool normalized;
    // Not owned: the string must outlive the case table, which is why threeAlternatives is a named
    // local and not a temporary.
    const char* expected;
};

// The builder's first argument is false here, so values are written into the text as quoted
// literals and the parameter list stays empty.
TEST(SqlQueryBuilder, BracketClausesAreExact) {
    // X marks the place of the name. The four patterns find it as the whole value, as the last,
    // the first or a middle group between equals signs.
    const std::string doeJohn = "[Patient].[Name] LIKE 'X' OR [Patient].[Name] LIKE '%=X' OR "
                                "[Patient].[Name] LIKE 'X=%' OR [Patient].[Name] LIKE '%=X=%'";
    auto alt = [&](const std::string& x) {
        std::string s = doeJohn;
        // Each pass replaces one X that follows a quote or an equals sign, then searches again
        // from the start. The loop ends only because no replacement begins with X; a name that
        // does would be found again forever.
        for (std::size_t at; (at = s.find("'X")) != std::string::npos || (at = s.find("=X")) != std::string::npos;)
            s.replace(at + 1, 1, x);
        return s;
    };
    // Three spellings times four patterns make twelve LIKE terms, the same number the placeholder
    // test counts.
    const std::string threeAlternatives =
        "(" + alt("DOE[^]JOHN") + ") OR (" + alt("DOE, JOHN") + ") OR (" + alt("DOE,JOHN") + ")";
    // Wildcards * and ? become % and _, while %, _ and [ in a value are bracketed to stay literal.
    // Repeated modalities collapse and come out in one order, so MR\CT\CT and CT\MR share a text.
    // A short time bound is filled towards its own side: 10-1130 runs from 100000 to 113059, and
    // 1030-10 ends at 105959. Fractions of a second are dropped, and a lone dash gives no clause.
    const SClause cases[] = {
        {tagModality, L"CT", false, "[Series].[Modality] = 'CT'"},
        {tagModality, L"CT\\MR", false, "([Series].[Modality] = 'CT') OR ([Series].[Modality] = 'MR')"},
        {tagModality, L"MR\\CT\\CT", false, "([Series].[Modality] = 'CT') OR ([Series].[Modality] = 'MR')"},
        {tagModalitiesInStudy, L"CT", false,
         "[Study].[Modalities] LIKE 'CT' OR [Study].[Modalities] LIKE '%\\CT' OR [Study].[Modalities] LIKE "
         "'CT\\%' OR [Study].[Modalities] LIKE '%\\CT\\%'"},
        {tagModalitiesInStudy, L"\\\\", false, "[Study].[Modalities] = '' OR [Study].[Modalities] IS NULL"},
        {tagStudyDescription, L"*head*", false, "[Study].[Description] LIKE '%head%'"},
        {tagStudyDescription, L"O'Brien_1*", false, "[Study].[Description] LIKE 'O''Brien[_]1%'"},
        {tagStudyDescription, L"10%_*", false, "[Study].[Description] LIKE '10[%][_]%'"},
        {tagStudyDescription, L"a[b]?", false, "[Study].[Description] LIKE 'a[[]b]_'"},
        {tagStudyDate, L"20020101", false, "[Study].[Date] = '20020101'"},
        {tagStudyDate, L"20020101-20020131", false, "[Study].[Date] >= '20020101' AND [Study].[Date] <= '20020131'"},
        {tagStudyDate, L"20020101-", false, "[Study].[Date] >= '20020101'"},
        {tagStudyDate, L"-2002'0131", false, "[Study].[Date] <= '2002''0131'"},
        {tagStudyDate, L"-", false, ""},
        {tagStudyTime, L"10-1130", false, "[Study].[Time] >= '100000' AND [Study].[Time] <= '113059'"},
        {tagStudyTime, L"1030-10", false, "[Study].[Time] >= '103000' AND [Study].[Time] <= '105959'"},
        {tagStudyTime, L"1030", false, "[Study].[Time] LIKE '1030%' OR [Study].[Time] LIKE '%\\1030%'"},
        {tagStudyTime, L"123456.789-", false, "[Study].[Time] >= '123456'"},
        {tagPatientName, L"DOE^JOHN", true,
         "[Patient].[Name] LIKE 'DOE[^]JOHN[^]%[^]%[^]%' OR [Patient].[Name] LIKE '%=DOE[^]JOHN[^]%[^]%[^]%'"},
        {tagPatientName, L"A^B^C^D^E^F^G", true,
         "[Patient].[Name] LIKE 'A[^]B[^]C[^]D[^]E' OR [Patient].[Name] LIKE 'A[^]B[^]C[^]D[^]E=%' OR "
         "[Patient].[Name] LIKE '%=A[^]B[^]C[^]D[^]E=%' OR [Patient].[Name] LIKE '%=A[^]B[^]C[^]D[^]E'"},
        {tagPatientName, L"DOE^JOHN", false, threeAlternatives.c_str()},
        {tagPatientName, L"O'HARA", false,
         "[Patient].[Name] LIKE 'O''HARA' OR [Patient].[Name] LIKE '%=O''HARA' OR [Patient].[Name] LIKE "
         "'O''HARA=%' OR [Patient].[Name] LIKE '%=O''HARA=%'"},
    };
    for (const auto& c : cases) {
        CStrategy strategy;
        // A new builder for each case, because AddFilter adds to what the builder already holds
        // and returns the whole filter.
        CSSqlQueryBuilder builder(false, &strategy, c.normalized);
        EXPECT_EQ(U8(builder.AddFilter(c.tag, c.value)), c.expected) << U8(CString(c.value));
        EXPECT_TRUE(builder.GetParameters().IsEmpty());
    }
}

TEST(SqlQueryBuilder, NormalizedNameIsCutTo64Characters) {
    CStrategy strategy;
    CSSqlQueryBuilder builder(true, &strategy, true);
    // 81 characters: 40, the caret, and 40 more.
    const CString name = CString(L'A', 40) + L"^" + CString(L'B', 40);
    builder.AddFilter(tagPatientName, name);
    // Stops the test here if the list is empty, since the next step reads element 0.
    ASSERT_FALSE(builder.GetParameters().IsEmpty());
    // The cut falls inside the second component; the first variant is the
    // cut name itself.
    const CString first = builder.GetParameters()[0];
    // The limit counts the caret as one character, before it is escaped: 40 + 1 + 23 = 64. The
    // escaped parameter is therefore 66 characters long.
    EXPECT_EQ(U8(first), std::string(40, 'A') + "[^]" + std::string(23, 'B'));
}

TEST(SqlQueryBuilder, ParametersStandInPlaceholderOrder) {
    CStrategy strategy;
    {
        // With true as the first argument, text values leave the SQL and are collected as
        // parameters, in the order of their question marks.
        CSSqlQueryBuilder builder(true, &strategy, false);
        EXPECT_EQ(U8(builder.AddFilter(tagPatientID, L"AB12")), "[Patient].[Id] = ?");
        EXPECT_EQ(builder.GetParameters(), (RG<CString>{L"AB12"}));
    }
    {
        CSSqlQueryBuilder builder(true, &strategy, false);
        const std::string filter = U8(builder.AddFilter(tagPatientName, L"DOE^JOHN"));
        EXPECT_EQ(filter.find('\''), std::string::npos) << filter;
        EXPECT_EQ(std::count(filter.begin(), filter.end(), '?'), 12);
        RG<CString> expected;
        // The spelling is the outer loop and the pattern the inner one, as in the bracket text.
        // Swapping the loops would give the same twelve strings in an order that no longer fits
        // the placeholders.
        for (const wchar_t* x : {L"DOE[^]JOHN", L"DOE, JOHN", L"DOE,JOHN"})
            for (const wchar_t* form : {L"%s", L"%%=%s", L"%s=%%", L"%%=%s=%%"}) {
                std::wstring f = form, v;
                for (std::size_t i = 0; i < f.size(); ++i) {
                    // Expands the form by hand: %s becomes the name and a doubled percent sign
                    // becomes one, so the last form with DOE,JOHN gives %=DOE,JOHN=%. The extra
                    // increment skips the second character of the pair.
                    if (f[i] == L'%' && f[i + 1] == L's')
                        v += x, ++i;
                    else if (f[i] == L'%')
                        v += L'%', ++i;
                    else
                        v += f[i];
                }
                expected.Add(CString(v));
            }
        EXPECT_EQ(builder.GetParameters(), expected);
    }
    {
        // Quotes stay single in parameters; non-character-set values and
        // date bounds stay literals.
        CSSqlQueryBuilder builder(true, &strategy, false);
        builder.AddFilter(tagStudyDescription, L"O'Brien");
        // The second call returns both clauses, each now in parentheses; a single clause stands
        // without them. The quote in the date is doubled because that value stays in the text.
        EXPECT_EQ(U8(builder.AddFilter(tagStudyDate, L"2002'-")),
                  "([Study].[Description] = ?) AND ([Study].[Date] >= '2002''')");
        EXPECT_EQ(builder.GetParameters(), (RG<CString>{L"O'Brien"}));
    }
}

TEST(SqlQueryBuilder, DataSetKeysCombineIntoOneConjunction) {
    CStrategy strategy;
    CSet keys;
    keys.InsertValue(tagStudyDate, CString(L"20020101"));
    keys.InsertValue(tagModality, CString(L"CT"));
    keys.InsertValue(tagSpecificCharacterSet, CString(L"ISO_IR 100"));
    keys.InsertValue(tagStudyID, CString(L"7")); // no column
    keys.InsertValue(tagPatientID, CString(L"")); // universal match
    CSSqlQueryBuilder builder(false, &strategy, false);
    // Only two of the five keys yield a clause. The character set, the key without a column and
    // the empty value leave no trace, not even an empty pair of parentheses.
    EXPECT_EQ(U8(builder.AddFilter(keys)), "([Study].[Date] = '20020101') AND ([Series].[Modality] = 'CT')");
    // A later key joins the same flat conjunction; the earlier clauses are not wrapped again.
    EXPECT_EQ(U8(builder.AddFilter(tagPatientID, L"X")),
              "([Study].[Date] = '20020101') AND ([Series].[Modality] = 'CT') AND ([Patient].[Id] = 'X')");

    CSet skipped;
    skipped.InsertValue(tagSpecificCharacterSet, CString(L"ISO_IR 100"));
    skipped.InsertValue(tagPatientID, CString(L""));
    // Keys that yield nothing leave the filter as it was, with no dangling AND.
    EXPECT_EQ(U8(builder.AddFilter(skipped)), U8(builder.GetFilter()));
    CSSqlQueryBuilder empty(false, &strategy, false);
    EXPECT_EQ(U8(empty.AddFilter(CSet())), "");
    // The result can be an empty string, so a caller that puts WHERE in front of it has to check
    // for that first.
    EXPECT_EQ(U8(empty.AddFilter(tagStudyDate, L"-")), "");

    CSSqlQueryBuilder disjunction(false, &strategy, false);
    disjunction.AddFilter(tagModality, L"CT\\MR");
    // The outer parentheses around the disjunction are needed because AND binds tighter than OR.
    // Without them CT rows of any date would be selected.
    EXPECT_EQ(U8(disjunction.AddFilter(tagStudyDate, L"20020101")),
              "(([Series].[Modality] = 'CT') OR ([Series].[Modality] = 'MR')) AND ([Study].[Date] = '20020101')");
}

TEST(SqlQueryBuilder, StudyUidFilter) {
    CStrategy strategy;
    EXPECT_EQ(U8(CSSqlQueryBuilder::CreateFilterStudyUID(CGUID(L"1.2.840.1"), &strategy)),
              "[Study].[UID] = '1.2.840.1'");
    // An empty UID has to ask for NULL as well, since in SQL a comparison of NULL with '' is never
    // true.
    EXPECT_EQ(U8(CSSqlQueryBuilder::CreateFilterStudyUID(CGUID(), &strategy)),
              "[Study].[UID] = '' OR [Study].[UID] IS NULL");
}

// The SQLite dialect over a real table: each key is matched against the
// rows it must select, whatever the value holds.
class CSqliteIndex {
public:
    CSqliteIndex() : m_db(CString()) {
        // Table x exists only as the target of the DROP TABLE values; TableXExists looks for it at
        // the end.
        m_db.Exec("CREATE TABLE Study (Id INTEGER PRIMARY KEY, Description TEXT, Modalities TEXT, Date TEXT,"
                  " Time TEXT, Name TEXT, Uid TEXT);"
                  "CREATE TABLE x (y);");
    }
    void Add(int id, const wchar_t* description, const wchar_t* modalities, const wchar_t* date, const wchar_t* time,
             const wchar_t* name) {
        // The INSERT names no columns, so the bind numbers follow the column order of CREATE
        // TABLE. Uid is left NULL.
        auto s = m_db.Prepare(L"INSERT INTO Study VALUES (?, ?, ?, ?, ?, ?, NULL)");
        s.Bind(1, static_cast<long long>(id)).Bind(2, description).Bind(3, modalities).Bind(4, date).Bind(5, time);
        s.Bind(6, name);
        s.Step();
    }
    // The filter must not be empty, or the statement ends at WHERE. Ids are returned as a set, so
    // row order plays no part in the comparison.
    std::set<int> Match(const CSSqlQueryBuilder& builder) {
        auto s = m_db.Prepare(L"SELECT Id FROM Study WHERE " + builder.GetFilter());
        const auto& parameters = builder.GetParameters();
        // An EXPECT, since the ASSERT macros need a function that returns void. A mismatch means
        // that placeholders and parameters have drifted apart.
        EXPECT_EQ(s.GetParameterCount(), parameters.GetSize());
        // SQLite numbers parameters from 1, the list from 0.
        for (int i = 0; i < parameters.GetSize(); ++i) s.Bind(i + 1, parameters[i]);
        std::set<int> ids;
        while (s.Step()) ids.insert(static_cast<int>(s.Int(0)));
        return ids;
    }
    bool TableXExists() {
        auto s = m_db.Prepare(L"SELECT count(*) FROM sqlite_master WHERE name = 'x'");
        s.Step();
        return s.Int(0) == 1;
    }

private:
    NPlat::CSqliteDb m_db;
};

// Puts every key, the patient's name included, on the one table Study, so that Match can select
// without a join.
class CSqliteStrategy : public ISColumnStrategy {
public:
    CString GetColumn(CTag tag) override {
        if (tag == tagStudyDescription) return L"Study.Description";
        if (tag == tagModalitiesInStudy) return L"Study.Modalities";
        if (tag == tagStudyDate) return L"Study.Date";
        if (tag == tagStudyTime) return L"Study.Time";
        if (tag == tagPatientName) return L"Study.Name";
        return L"Study.Uid";
    }
    bool HasColumn(CTag) override { return true; }
};

struct SMatch {
    CTag tag;
    const wchar_t* value;
    bool normalized;
    // Ids of the rows added at the start of the test; an empty set means that the key must select
    // nothing.
    std::set<int> expected;
};

// The first argument is false as in the bracket test, yet this dialect uses placeholders all the
// same, so Match has to bind the values.
TEST(SqlQueryBuilder, SqliteDialectBindsEveryValueAndMatchesLiterally) {
    CSqliteIndex index;
    // The rows come in near pairs that a careless match would confuse: 100% and 1000, a_b and axb,
    // MR and MRI, DOE^JOHN and Doe^John. A new row can change the expected ids of many cases.
    index.Add(1, L"O'Brien", L"CT\\MR", L"20020101", L"103000", L"DOE^JOHN");
    index.Add(2, L"100%", L"MR", L"20020115", L"113059", L"Doe^John");
    index.Add(3, L"1000", L"CT", L"20020201", L"235959", L"O'HARA^KIM");
    index.Add(4, L"a_b", L"PT\\CT\\US", L"20011231", L"000000", L"DOE, JOHN");
    index.Add(5, L"axb", L"SR", L"19990101", L"080000", L"SMITH^ANN^^^=YAMADA^HANAKO^^^");
    index.Add(6, L"[x]", L"MRI", L"20020101", L"1030", L"DOE^JOHN^^^=X");
    index.Add(7, L"c:\\dir\\", L"CT", L"20020101", L"103059", L"'; DROP TABLE x;--");
    index.Add(8, L"'; DROP TABLE x;--", L"CT", L"20020101", L"103059", L"A!B");
    index.Add(9, L"x!%y", L"CT", L"20020101", L"103059", L"A_B");

    // Bounds compare as text: 20020101'- leaves out 20020101, which is a prefix of the bound and
    // sorts before it, and keeps rows 2 and 3. DOE^JOHN finds row 4 through the comma spelling;
    // normalized, it needs the four carets that only row 6 has after that name.
    const SMatch cases[] = {
        {tagStudyDescription, L"O'Brien", false, {1}},
        {tagStudyDescription, L"100%", false, {2}},
        {tagStudyDescription, L"10*", false, {2, 3}},
        {tagStudyDescription, L"*%", false, {2}},
        {tagStudyDescription, L"a_b", false, {4}},
        {tagStudyDescription, L"a?b", false, {4, 5}},
        {tagStudyDescription, L"[x]", false, {6}},
        {tagStudyDescription, L"[*", false, {6}},
        {tagStudyDescription, L"'; DROP TABLE x;--", false, {8}},
        {tagStudyDescription, L"*'*", false, {1, 8}},
        {tagStudyDescription, L"x!%*", false, {9}},
        {tagStudyDescription, L"O'BRIEN", false, {}},
        {tagStudyDescription, L"o'*", false, {}},
        {tagModalitiesInStudy, L"CT", false, {1, 3, 4, 7, 8, 9}},
        {tagModalitiesInStudy, L"MR", false, {1, 2}},
        {tagModalitiesInStudy, L"MR*", false, {1, 2, 6}},
        {tagModalitiesInStudy, L"mr", false, {}},
        {tagModalitiesInStudy, L"US\\MR", false, {1, 2, 4}},
        {tagStudyDate, L"20020101-20020131", false, {1, 2, 6, 7, 8, 9}},
        {tagStudyDate, L"-20011231", false, {4, 5}},
        {tagStudyDate, L"20020101'-", false, {2, 3}},
        {tagStudyTime, L"1030", false, {1, 6, 7, 8, 9}},
        {tagStudyTime, L"10-1130", false, {1, 2, 6, 7, 8, 9}},
        {tagStudyTime, L"-10", false, {1, 4, 5, 6, 7, 8, 9}},
        {tagPatientName, L"DOE^JOHN", false, {1, 4}},
        {tagPatientName, L"DOE^JOHN", true, {6}},
        {tagPatientName, L"YAMADA^HANAKO", true, {5}},
        {tagPatientName, L"O'HARA*", false, {3}},
        {tagPatientName, L"'; DROP TABLE x;--", false, {7}},
        {tagPatientName, L"A!B", false, {8}},
        {tagPatientName, L"A_B", false, {9}},
    };
    for (const auto& c : cases) {
        CSqliteStrategy strategy;
        CSSqlQueryBuilder builder(false, &strategy, c.normalized, ESqlDialect::Sqlite);
        builder.AddFilter(c.tag, c.value);
        // A copy, because the fixed fragments are cut out of it, while Match and the failure
        // messages need the whole filter.
        std::string text = U8(builder.GetFilter());
        // Nothing of the value reaches the SQL text: only column names,
        // operators, placeholders and the fixed escape character.
        for (const char* fixed : {"\"Study\".", "ESCAPE '!'", "= ''"})
            for (std::size_t at; (at = text.find(fixed)) != std::string::npos;)
                text.erase(at, std::string(fixed).size());
        // With the fragments gone, any of these characters left over must have come from the
        // value.
        EXPECT_EQ(text.find_first_of("'%_[\\;!"), std::string::npos) << U8(builder.GetFilter());
        EXPECT_EQ(index.Match(builder), c.expected) << U8(CString(c.value)) << " -> " << U8(builder.GetFilter());
    }
    // One check after the loop is enough: nothing creates x again, so a drop in any case would
    // still show.
    EXPECT_TRUE(index.TableXExists());
}

} // namespace
