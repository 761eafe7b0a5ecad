// Tables through XML and back on SQLite, compared by the sqlite3 shell's
// dump, the document checked by xmllint; keys that try to reach other
// rows; a table whose import fails part way.
#include "svcbridge/odbc/xmldbdoc.h"

#include "basecraft/xmlutil.h"
#include "svcbridge/odbc/tests/odbcfixture.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

namespace {

using NOdbcTest::Sqlite;

const char kSchema[] = "create table people(id text primary key, name text, age integer, weight real, "
                       "photo_note varchar(20));"
                       "create table notes(n integer check(typeof(n) = 'integer'), body text);";

class XmlDbTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(NOdbcTest::HaveTool("sqlite3") && NOdbcTest::HaveTool("xmllint"));
        m_log = std::make_unique<NTest::CLogCapture>(m_dir / "log.txt");
        m_source = m_dir / "source db.sqlite";
        m_target = m_dir / "target.sqlite";
        Sqlite(m_source, kSchema);
        Sqlite(m_target, kSchema);
        ASSERT_TRUE(NOdbcTest::AddSqliteDsn("LvSource", m_source));
        ASSERT_TRUE(NOdbcTest::AddSqliteDsn("LvTarget", m_target));
        m_doc = NGXml::CreateDocumentX(CString(), false, false, false);
        m_doc->appendChild(m_doc->createElement(L"Transfer"));
    }
    void TearDown() override {
        NOdbcTest::RemoveDsn("LvSource");
        NOdbcTest::RemoveDsn("LvTarget");
    }
    bool Export(const char* dsn, std::vector<CString> tables, std::vector<CString> keys) {
        RG<CString> t, k;
        for (const CString& s : tables) t.Add(s);
        for (const CString& s : keys) k.Add(s);
        return NSXMLDBDoc::DBToXML(m_doc->get_documentElement(), CString::FromUtf8(dsn), t, k);
    }
    std::string Dump(const std::string& file) { return Sqlite(file, ".dump"); }

    NTest::CTempDir m_dir;
    std::unique_ptr<NTest::CLogCapture> m_log;
    std::string m_source, m_target;
    IXMLDOMDocument2Ptr m_doc;
};

TEST_F(XmlDbTransfer, RoundTripGivesTheSameDump) {
    // A 100,000-character text (longer than any one read), a key with a
    // quote, the end of a CDATA section, NULLs of several types, Japanese.
    Sqlite(m_source, "insert into people values('O''Brien', replace(hex(zeroblob(25000)), '0', 'ab'), 41, 72.5, "
                     "'a]]>b');"
                     "insert into people values('k2', '日本語のテキスト', null, null, null);"
                     "insert into people values('k3', '', 0, -1.25, ']]>]]>');"
                     "insert into notes values(7, null), (8, 'x''y');");
    ASSERT_EQ(Sqlite(m_source, "select length(name) from people where id = 'O''Brien';"), "100000\n");
    ASSERT_TRUE(Export("LvSource", {L"people", L"notes"}, {L"id", L""})) << m_log->Text();

    const std::string xml = m_dir / "transfer.xml";
    NGXml::SaveNode(CString::FromUtf8(xml), m_doc);
    std::string lint;
    EXPECT_EQ(NTest::Run("xmllint --noout " + NOdbcTest::Quoted(xml) + " 2>&1", &lint), 0) << lint;

    // The document names the source; into the target it goes by name.
    auto database = m_doc->selectSingleNode(L"//Database");
    NGXml::SetAttribute(database, L"DSN", L"LvTarget");
    ASSERT_TRUE(NSXMLDBDoc::XMLToDB(m_doc, false)) << m_log->Text();
    EXPECT_EQ(Dump(m_target), Dump(m_source));

    // Once more with emptying: the same rows, not twice as many.
    ASSERT_TRUE(NSXMLDBDoc::XMLToDB(m_doc, true)) << m_log->Text();
    EXPECT_EQ(Dump(m_target), Dump(m_source));
}

TEST_F(XmlDbTransfer, KeyValuesReachOnlyTheirOwnRow) {
    Sqlite(m_target, "insert into people values('a', 'Ann', 1, null, null), ('b', 'Bob', 2, null, null);");
    const std::string before = Dump(m_target);
    ASSERT_TRUE(m_doc->loadXML(LR"(<T><Database DSN="LvTarget"><Table name="people" key="id"><Records>
        <record ID="x' OR '1'='1"><value field="id"><![CDATA[x' OR '1'='1]]></value>
          <value field="name"><![CDATA[Mallory]]></value></record>
        <record ID="b"><value field="age"><![CDATA[3]]></value><value field="name"/></record>
        </Records></Table></Database></T>)"));
    ASSERT_TRUE(NSXMLDBDoc::XMLToDB(m_doc, false)) << m_log->Text();
    // One row added, Bob's age changed, his name (a value without text) kept.
    EXPECT_EQ(Sqlite(m_target, "select id, name, age from people order by rowid;"),
              "a|Ann|1\nb|Bob|3\nx' OR '1'='1|Mallory|\n");

    // A key that names no column refuses the table.
    Sqlite(m_target, "delete from people where id like 'x%'; update people set age = 2 where id = 'b';");
    NGXml::SetAttribute(m_doc->selectSingleNode(L"//Table"), L"key", L"no_such_column");
    EXPECT_FALSE(NSXMLDBDoc::XMLToDB(m_doc, false));
    EXPECT_EQ(Dump(m_target), before);
}

TEST_F(XmlDbTransfer, FailedImportLeavesItsTableAsItWas) {
    Sqlite(m_target, "insert into notes values(1, 'one'), (2, 'two');");
    const std::string before = Sqlite(m_target, "select * from notes;");
    // The last record breaks the table's check; people follows and goes in.
    ASSERT_TRUE(m_doc->loadXML(LR"(<T><Database DSN="LvTarget">
        <Table name="notes" key=""><Records>
          <record><value field="n"><![CDATA[5]]></value></record>
          <record><value field="n"><![CDATA[not a number]]></value></record>
        </Records></Table>
        <Table name="people" key="id"><Records>
          <record ID="z"><value field="id"><![CDATA[z]]></value></record>
        </Records></Table></Database></T>)"));
    EXPECT_FALSE(NSXMLDBDoc::XMLToDB(m_doc, true));
    EXPECT_EQ(Sqlite(m_target, "select * from notes;"), before);
    EXPECT_EQ(Sqlite(m_target, "select id from people;"), "z\n");
    EXPECT_FALSE(m_log->Logged(10865).empty()) << m_log->Text();
}

TEST_F(XmlDbTransfer, UnknownOrUserDataSourcesAndMissingTables) {
    // A user's data source of the name is not a system one.
    NTest::WriteFile(NOdbcTest::IniFolder() / "user.ini",
                     "[LvUserOnly]\nDriver=SQLite3\nDatabase=" + m_source + "\n");
    EXPECT_FALSE(Export("LvUserOnly", {L"people"}, {L""}));
    EXPECT_EQ(m_log->Logged(11015), std::vector<std::string>{"LvUserOnly: could not open database"});
    NTest::WriteFile(NOdbcTest::IniFolder() / "user.ini", "");

    EXPECT_FALSE(Export("LvSource", {L"people", L"People"}, {L"", L""}));
    EXPECT_EQ(m_log->Logged(11013), std::vector<std::string>{"People: could not find table in LvSource database"});
    EXPECT_EQ(m_doc->selectNodes(L"//Table")->get_length(), 1);

    // No Database below the node given: nothing to do.
    EXPECT_TRUE(NSXMLDBDoc::XMLToDB(m_doc->selectSingleNode(L"//Database"), false));
}

} // namespace
