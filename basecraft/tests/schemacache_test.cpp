// The schema cache: schemas found in the application data location, prefix
// bindings and their conflicts, and validating documents whose verdicts
// equal xmllint's.
#include "basecraft/schemacache.h"

#include "basecraft/userinfo.h"
#include "basecraft/xmlutil.h"
#include "registry_fixture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// An empty targetNamespace leaves the whole attribute out, so Xsd("", "p") is a valid schema
// without a namespace. The arguments go unescaped between apostrophes, so they must not contain
// one.
std::string Xsd(const std::string& targetNamespace, const std::string& element) {
    return "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'" +
           (targetNamespace.empty() ? std::string() : " targetNamespace='" + targetNamespace + "'") +
           "><xs:element name='" + element + "' type='xs:int'/></xs:schema>";
}

// Points the static application data URL at a directory of the test's own and captures the log
// there, so a cache made in a test finds just the schemas that the test wrote.
class SchemaCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old URL has to be read before it is replaced. TearDown puts it back; otherwise later
        // tests would go on looking in this directory.
        m_previous = NGUserInfo::GetApplicationDataURL();
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(m_dir.Path()));
    }
    void TearDown() override { NGUserInfo::SetApplicationDataURL(m_previous); }

    NTest::CTempDir m_dir;
    // Declared after m_dir because its initializer uses it: members are built in the order of
    // declaration and destroyed in reverse, so the capture ends before the directory object goes.
    NTest::CLogCapture m_log{m_dir / "log.txt"};
    CString m_previous;
};

TEST_F(SchemaCacheTest, LoadsTheSchemasOfTheDataLocation) {
    NTest::WriteFile(m_dir / "a.xsd", Xsd("http://example.org/ns/alpha", "a"));
    // The last part of this namespace, without ".xsd", gives the prefix alpha, the same as
    // a.xsd's. The namespaces differ, so this is a conflict and not a repeated binding, and a.xsd
    // keeps the prefix.
    NTest::WriteFile(m_dir / "b.xsd", Xsd("urn:other/alpha.xsd", "b"));
    // Without a target namespace both prefix and namespace come from the file name in lower case:
    // Plain.xsd becomes plain and .../schemas/plain.xsd.
    NTest::WriteFile(m_dir / "Plain.xsd", Xsd("", "p"));
    // Well-formed XML, but an xs:element at the top level needs a name, so it fails as a schema
    // and not as a document.
    NTest::WriteFile(m_dir / "broken.xsd",
                     "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element/></xs:schema>");
    NTest::WriteFile(m_dir / "ReportsSchema.xml",
                     "<Schema xmlns='urn:schemas-microsoft-com:xml-data'><ElementType name='r'/></Schema>");

    CGXMLSchemaCache cache;
    // The string is compared whole, so the order of the bindings and the space after the last one
    // count too.
    EXPECT_EQ(cache.GetNamespaces(), L"xmlns:reports='x-schema:ReportsSchema.xml' "
                                     L"xmlns:plain='http://www.lumivue.org/schemas/plain.xsd' "
                                     L"xmlns:alpha='http://example.org/ns/alpha' ");
    // Five files were written and broken.xsd is refused, which leaves four: both alpha schemas,
    // plain and reports.
    EXPECT_EQ(cache.GetCache()->get_length(), 4) << "the second alpha schema is in, without a binding";
    EXPECT_EQ(m_log.Count({"<I>", ":10669]", "Application Data URL: " + m_dir.Path()}), 1);
    EXPECT_EQ(m_log.Count({"<E>", ":12909]",
                           "no target namespace found in " + m_dir / "Plain.xsd" +
                               ", using http://www.lumivue.org/schemas/plain.xsd"}),
              1);
    EXPECT_EQ(m_log.Count({"<E>", ":12910]",
                           "Schema file: " + m_dir / "b.xsd" +
                               " not added to XML Schema Cache because it's prefix (alpha) is already defined"}),
              1);
    EXPECT_EQ(m_log.Count({"<E>", ":10672]", "could not load XML schema (" + m_dir / "broken.xsd" + "); reason: "}), 1);
    EXPECT_EQ(
        m_log.Count({"<I>", ":10673]", "added URI: x-schema:ReportsSchema.xml (" + m_dir / "ReportsSchema.xml" + ")"}),
        1);

    cache.Terminate();
    EXPECT_FALSE(cache.GetCache());
    EXPECT_EQ(cache.GetNamespaces(), CString());
}

TEST_F(SchemaCacheTest, NamespacesBindOncePerPrefix) {
    CGXMLSchemaCache cache;
    EXPECT_TRUE(cache.AddNamespace(L"p", L"urn:p"));
    // Repeating a binding with the same URI succeeds and adds nothing: the final string has p
    // once.
    EXPECT_TRUE(cache.AddNamespace(L"p", L"urn:p"));
    EXPECT_FALSE(cache.AddNamespace(L"p", L"urn:q"));
    // "pp" starts with the bound "p", so this holds only if prefixes are compared whole.
    EXPECT_TRUE(cache.AddNamespace(L"pp", L"urn:q"));
    EXPECT_FALSE(cache.AddNamespace(L"bad prefix", L"urn:x"));
    // The URI is written between apostrophes in the namespace string, where one inside it would
    // end the value early.
    EXPECT_FALSE(cache.AddNamespace(L"q", L"urn:'quoted'"));
    EXPECT_EQ(cache.GetNamespaces(), L"xmlns:p='urn:p' xmlns:pp='urn:q' ");

    IXMLDOMDocument2Ptr doc = NGXml::CreateDocumentX(CString(), false, false, false);
    cache.ApplyTo(doc, false);
    ASSERT_TRUE(doc->loadXML(L"<r xmlns:x='urn:q'><x:k/></r>"));
    // The document calls urn:q "x", while the query uses the cache's "pp". The node is found
    // because XPath compares namespace URIs, not the prefixes in the document.
    EXPECT_TRUE(doc->selectSingleNode(L"/r/pp:k"));
    EXPECT_TRUE(doc->get_schemas());
    IXMLDOMDocument2Ptr plain = NGXml::CreateDocumentX(CString(), false, false, false);
    cache.ApplyTo(plain, true);
    EXPECT_FALSE(plain->get_schemas()) << "documents that do not validate get no schemas";
}

TEST_F(SchemaCacheTest, ValidatingDocumentsAgreeWithXmllint) {
    // Beside the data location, which a singleton made in this test would read.
    ::mkdir((m_dir / "schemas").c_str(), 0755);
    const std::string xsd = m_dir / "schemas/order.xsd";
    NTest::WriteFile(xsd,
                     "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:lumivue:test:order' "
                     "xmlns='urn:lumivue:test:order' elementFormDefault='qualified'>"
                     "<xs:element name='order'><xs:complexType><xs:sequence>"
                     "<xs:element name='item' minOccurs='1' maxOccurs='unbounded'><xs:complexType>"
                     "<xs:attribute name='count' type='xs:positiveInteger' use='required'/>"
                     "</xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element></xs:schema>");
    // The documents below are created without naming a cache, so the schema goes into the shared
    // instance. AddXSD succeeds although the binding fails and is logged.
    ASSERT_TRUE(CGXMLSchemaCache::Instance()->AddXSD(CString::FromUtf8(xsd)));
    EXPECT_EQ(m_log.Count({"<E>", ":10671]", "error adding URI: urn:lumivue:test:order"}), 1)
        << "a URN gives no usable prefix; the schema checks documents all the same";
    // The first sample is valid. The others break one rule each: no item, a count of 0 where a
    // positive integer is needed, no count, an undeclared attribute and an undeclared element.
    const char* samples[] = {
        "<order xmlns='urn:lumivue:test:order'><item count='1'/><item count='20'/></order>",
        "<order xmlns='urn:lumivue:test:order'></order>",
        "<order xmlns='urn:lumivue:test:order'><item count='0'/></order>",
        "<order xmlns='urn:lumivue:test:order'><item/></order>",
        "<order xmlns='urn:lumivue:test:order'><item count='2' extra='x'/></order>",
        "<order xmlns='urn:lumivue:test:order'><item count='3'/><other/></order>",
    };
    int index = 0;
    for (const char* sample : samples) {
        const std::string file = m_dir / ("s" + std::to_string(index++) + ".xml");
        NTest::WriteFile(file, sample);
        // xmllint exits with 0 only if the document validates, so its exit status is the expected
        // verdict.
        const bool xmllint = NTest::Run("xmllint --noout --schema '" + xsd + "' '" + file + "' 2>/dev/null") == 0;
        bool ours = true;
        try {
            NGXml::CreateDocumentX(CString::FromUtf8(file), true, false, true);
        } catch (const _com_error&) {
            ours = false;
        }
        EXPECT_EQ(ours, xmllint) << sample;
        // With validation switched off, the invalid samples must load as well. The switch outlives
        // this call, so it is reset before the next sample; left on, it would make every later
        // document pass.
        NGXml::SetNeverValidate(true);
        EXPECT_NO_THROW(NGXml::CreateDocumentX(CString::FromUtf8(file), true, false, true)) << sample;
        NGXml::SetNeverValidate(false);
    }
}

} // namespace
