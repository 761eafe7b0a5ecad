// NGXml: loading and its events, node paths, the canonical text under
// signatures, signature checks, indenting and saving.
#include "basecraft/xmlutil.h"

#include "registry_fixture.h"
#include "testsupport/tempdir.h"
#include "xmlsign_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

IXMLDOMDocument2Ptr Parse(const wchar_t* xml) {
    IXMLDOMDocument2Ptr doc = NGXml::CreateDocumentX(CString(), false, false, true);
    EXPECT_TRUE(doc->loadXML(xml)) << doc->get_parseError()->get_reason().ToUtf8();
    return doc;
}

class XmlUtilTest : public ::testing::Test {
protected:
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(XmlUtilTest, LoadFailuresRaiseFileNotFoundWithTheReasonLogged) {
    EXPECT_FALSE(NGXml::CreateDocumentX(CString(), true, true, true)->get_documentElement());

    NTest::WriteFile(m_dir / "bad.xml", "<registry>\n<key></tag>\n</registry>");
    for (const std::string& name : {std::string("bad.xml"), std::string("missing.xml")}) {
        const std::string path = m_dir / name;
        try {
            NGXml::CreateDocumentX(CString::FromUtf8(path), false, false, false);
            ADD_FAILURE() << name << " loaded";
        } catch (const _com_error& e) {
            EXPECT_EQ(static_cast<DWORD>(e.Error()), 0x80070002u) << name;
        }
        EXPECT_EQ(m_log.Count({"<E>", ":10674]", path + ": could not load XML file, reason: parse error:"}), 1);
    }
    const std::string text = m_log.Text();
    EXPECT_NE(text.find("bad.xml(2): char "), std::string::npos) << text;
    EXPECT_NE(text.find("in <key></tag>"), std::string::npos) << text;
}

TEST_F(XmlUtilTest, LongPathPrefixIsDropped) {
    ::mkdir((m_dir / "C:").c_str(), 0755);
    ::mkdir((m_dir / "C:/data").c_str(), 0755);
    NTest::WriteFile(m_dir / "C:/data/x.xml", "<x/>");
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
    IXMLDOMDocument2Ptr doc;
    EXPECT_NO_THROW(doc = NGXml::CreateDocumentX(L"\\\\?\\C:\\data\\x.xml", false, false, false));
    EXPECT_EQ(::chdir(cwd), 0);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->get_documentElement()->get_nodeName(), L"x");
}

TEST_F(XmlUtilTest, NodePathsNameTheFirstAttribute) {
    IXMLDOMDocument2Ptr doc =
        Parse(L"<registry><key name='A'/><key name='B' other='x'><tag name='q\"v'/></key></registry>");
    EXPECT_EQ(NGXml::GetNodePath(doc), L"/");
    EXPECT_EQ(NGXml::GetNodePath(doc->get_documentElement()), L"/registry");
    EXPECT_EQ(NGXml::GetNodePath(doc->selectNodes(L"/registry/key")->get_item(1)), L"/registry/key[@name=\"B\"]");
    EXPECT_EQ(NGXml::GetNodePath(doc->selectSingleNode(L"//tag")), L"/registry/key[@name=\"B\"]/tag[@name=\"q\"v\"]");
    EXPECT_EQ(NGXml::GetNodePath(nullptr), CString());
}

TEST_F(XmlUtilTest, CanonicalTextPutsSortedAttributesLastAndCountsCData) {
    struct Case {
        const wchar_t* xml;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"<a y='2' x='1'>t</a>", L"<at&x=1&y=2>"},
        {L"<a x='1' y='2'>t</a>", L"<at&x=1&y=2>"},
        {L"<r>\n  <a x='1'/>\n  <b>u</b>\n</r>", L"<r<a&x=1><bu>>"},
        {L"<r><a x='1'/><b>u</b></r>", L"<r<a&x=1><bu>>"},
        {L"<r><line><![CDATA[a<b]]></line>t<!-- c --></r>", L"<r<linea<b>t>"},
        {L"<r xmlns='urn:d' xmlns:p='urn:p' p:z='9' B='1'/>", L"<r&B=1&p:z=9&xmlns:p=urn:p>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NGXml::GetStringRepresentation(Parse(c.xml)->get_documentElement()), c.text)
            << CString(c.xml).ToUtf8();
}

TEST_F(XmlUtilTest, AttributesAndTextReportWhatFails) {
    IXMLDOMDocument2Ptr doc = Parse(L"<r a='1'/>");
    IXMLDOMElementPtr root = doc->get_documentElement();
    EXPECT_EQ(NGXml::GetAttribute(root, L"a"), L"1");
    EXPECT_EQ(NGXml::GetAttribute(root, L"b", true), CString());
    EXPECT_EQ(m_log.Count({"cannot obtain attribute"}), 0);
    EXPECT_EQ(NGXml::GetAttribute(root, L"b"), CString());
    EXPECT_EQ(m_log.Count({"<E>", ":10676]", "cannot obtain attribute b (Type mismatch.)"}), 1);
    EXPECT_EQ(NGXml::GetAttribute(doc, L"a"), CString()) << "a document has no attributes";

    NGXml::SetAttribute(root, L"a", L"2");
    NGXml::SetAttribute(root, L"c", L"3");
    EXPECT_EQ(root->get_xml(), L"<r a=\"2\" c=\"3\"/>");
    NGXml::SetText(root, L"t<");
    EXPECT_EQ(root->get_xml(), L"<r a=\"2\" c=\"3\">t&lt;</r>");
    NGXml::SetText(doc, L"x");
    EXPECT_EQ(m_log.Count({"<E>", ":12912]", ": in SetText"}), 1);
}

TEST_F(XmlUtilTest, SignaturesAreCheckedOverTheCanonicalText) {
    IXMLDOMDocument2Ptr doc =
        Parse(L"<registry><key name='HKLM'><tag name='a' type='1'>v</tag></key><signature code=''/></registry>");
    NTest::SignDocument(doc);
    const CString code = NGXml::GetAttribute(doc->selectSingleNode(L"//signature"), L"code");
    EXPECT_TRUE(NGXml::CheckHashCode(doc, L"//signature"));
    EXPECT_EQ(NGXml::GetAttribute(doc->selectSingleNode(L"//signature"), L"code"), CString()) << "the check empties it";

    CString changed = code;
    changed.SetAt(10, changed[10] == L'A' ? L'B' : L'A');
    NGXml::SetAttribute(doc->selectSingleNode(L"//signature"), L"code", changed);
    EXPECT_FALSE(NGXml::CheckHashCode(doc, L"//signature"));
    EXPECT_FALSE(NGXml::CheckHashCode(Parse(L"<registry/>"), L"//signature"));
    EXPECT_FALSE(NGXml::CheckHashCode(doc, L"//[[")) << "a broken path is a failed check";

    // OpenSSL's signature of the same text passes too.
    NGXml::SetAttribute(doc->selectSingleNode(L"//signature"), L"code", CString());
    const CString openssl = NTest::OpenSslSignature(NGXml::GetStringRepresentation(doc->get_documentElement()));
    NGXml::SetAttribute(doc->selectSingleNode(L"//signature"), L"code", openssl);
    EXPECT_TRUE(NGXml::CheckHashCode(doc, L"//signature"));
    EXPECT_EQ(openssl, code) << "PKCS #1 v1.5 signatures are deterministic";
}

TEST_F(XmlUtilTest, IndentedCopiesSaveAsValidXml) {
    IXMLDOMDocument2Ptr doc = Parse(L"<registry><key name='K'><tag name='m' type='7'><line>a&lt;b</line>"
                                    L"<line>c</line></tag></key></registry>");
    IXMLDOMDocument2Ptr indented = NGXml::IndentXml(doc->get_documentElement(), true, L"line");
    ASSERT_TRUE(indented);
    EXPECT_FALSE(NGXml::IsFreeThreadedDOMDocumentX(indented)) << "the result follows the source's threading";
    EXPECT_TRUE(NGXml::IsFreeThreadedDOMDocumentX(NGXml::CreateDocumentX(CString(), false, true, false)));
    const std::string path = m_dir / "indented.xml";
    NGXml::SaveNode(CString::FromUtf8(path), indented);
    EXPECT_EQ(NTest::ReadFile(path), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<registry>\n"
                                     "  <key name=\"K\">\n"
                                     "    <tag name=\"m\" type=\"7\">\n"
                                     "      <line><![CDATA[a<b]]></line>\n"
                                     "      <line><![CDATA[c]]></line>\n"
                                     "    </tag>\n"
                                     "  </key>\n"
                                     "</registry>\n");
    EXPECT_EQ(NTest::Run("xmllint --noout '" + path + "'"), 0);

    // An element alone goes into a document of its own.
    NGXml::SaveNode(CString::FromUtf8(m_dir / "key.xml"), doc->selectSingleNode(L"//tag"));
    EXPECT_EQ(NTest::ReadFile(m_dir / "key.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<tag name=\"m\" type=\"7\"><line>a&lt;b</line><line>c</line></tag>\n");
    NGXml::SaveNode(CString::FromUtf8(m_dir / "none/x.xml"), doc);
    EXPECT_EQ(m_log.Count({"<E>", ":13232]", "com error while trying to save XML output to " + m_dir / "none/x.xml"}),
              1);
}

TEST_F(XmlUtilTest, TransformWithoutElementResultIsLogged) {
    IXMLDOMDocument2Ptr style = Parse(L"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                                      L"<xsl:output method='text'/><xsl:template match='/'>plain</xsl:template>"
                                      L"</xsl:stylesheet>");
    EXPECT_FALSE(NGXml::TransformX(style, Parse(L"<r/>")->get_documentElement(), false));
    EXPECT_EQ(m_log.Count({"<E>", ":10675]", "could not transform XML file, reason: parse error on line"}), 1);
}

} // namespace
