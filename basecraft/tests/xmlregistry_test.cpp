// Registry keys exported to XML and imported back: the value encodings,
// a whole tree through a file that xmllint accepts into an empty store,
// and the failures that stop an import.
#include "basecraft/xmlregistry.h"

#include "basecraft/xmlutil.h"
#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <sys/stat.h>

// Named: the unity build joins the tests' anonymous namespaces.
namespace xmlregistry_test {

// Every value below a key: path\name -> type and bytes.
using CSnapshot = std::map<std::string, std::pair<DWORD, std::string>>;

// Walks the tree depth first into a flat map. A value Path in Sub\Deep is stored under
// \Sub\Deep\Path, and each sub-key adds an entry ending in a backslash, such as \Bare\, so that
// keys without values count in a comparison too. The map sorts its entries, so the order of
// enumeration doesn't matter.
void Snapshot(const CGRegKey& key, const std::string& path, CSnapshot* out) {
    RG<CString> names;
    ASSERT_TRUE(key.EnumValues(&names));
    for (const CString& name : names) {
        RG<BYTE> data;
        DWORD type = REG_NONE;
        // Reads the raw bytes with their type, so two stores compare equal only if both match.
        ASSERT_TRUE(key.GetValue(&data, &type, name));
        (*out)[path + "\\" + name.ToUtf8()] = {type, std::string(data.begin(), data.end())};
    }
    RG<CString> subKeys;
    ASSERT_TRUE(key.EnumKeys(&subKeys));
    for (const CString& name : subKeys) {
        CGRegKey sub;
        ASSERT_TRUE(sub.Open(key, name, KEY_READ, false));
        (*out)[path + "\\" + name.ToUtf8() + "\\"] = {0, ""};
        Snapshot(sub, path + "\\" + name.ToUtf8(), out);
    }
}

// Creates the key unless told otherwise, so tests also call it just to make one. It returns a
// value, which rules out the ASSERT macros; after a failed open the test goes on with the key as
// it is.
CGRegKey OpenKey(const wchar_t* path, bool create = true) {
    CGRegKey key;
    EXPECT_TRUE(key.Open(path, KEY_ALL_ACCESS, create)) << CString(path).ToUtf8();
    return key;
}

// The empty file name gives a document with nothing loaded, which is then filled from the text.
IXMLDOMDocument2Ptr Parse(const wchar_t* xml) {
    IXMLDOMDocument2Ptr doc = NGXml::CreateDocumentX(CString(), false, false, false);
    EXPECT_TRUE(doc->loadXML(xml));
    return doc;
}

class XmlRegistryTest : public NTest::CRegistryTest {
protected:
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(XmlRegistryTest, TreeCrossesAFileIntoAnEmptyStore) {
    {
        CGRegKey top = OpenKey(L"HKLM\\SOFTWARE\\Lumivue\\Export");
        // Outer blanks, markup characters and non-ASCII letters all have to survive the trip
        // through the file.
        top.SetValue(L"Title", CString(L" <Reading & \"room\"> \u00e9\u4e2d "));
        top.SetValue(L"Level", static_cast<DWORD>(30));
        top.SetValue(L"Max", static_cast<DWORD>(0xFFFFFFFF));
        top.SetValue(L"Servers", RG<CString>{L"alpha", L"a]]>b", L"<x/>"});
        // An empty list and, below, an empty binary value must come back as existing values with
        // their types, not vanish.
        top.SetValue(L"None", RG<CString>());
        top.SetValue(L"Blob", RG<BYTE>{0x0A, 0xFF, 0x00}, REG_BINARY);
        top.SetValue(L"Empty", RG<BYTE>(), REG_BINARY);
        CGRegKey sub = OpenKey(L"HKLM\\SOFTWARE\\Lumivue\\Export\\Sub\\Deep");
        sub.SetValue(L"Path", CString(L"C:\\data"));
        // A key with no values at all; only its own entry in the snapshot shows whether it was
        // carried over.
        OpenKey(L"HKLM\\SOFTWARE\\Lumivue\\Export\\Bare");
    }
    CSnapshot before;
    Snapshot(OpenKey(L"HKLM\\SOFTWARE\\Lumivue\\Export", false), "", &before);

    IXMLDOMDocument2Ptr doc = Parse(L"<export/>");
    ASSERT_TRUE(
        NGXMLRegDoc::RegistryToXML(doc->get_documentElement(), OpenKey(L"HKLM\\SOFTWARE\\Lumivue\\Export"), true));
    // The export nests one key element per path part below the given element, starting at the
    // root, and keeps the spelling of the names.
    IXMLDOMNodePtr exported = doc->selectSingleNode(
        L"/export/key[@name='HKLM']/key[@name='SOFTWARE']/key[@name='Lumivue']/key[@name='Export']");
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->selectSingleNode(L"tag[@name='Level']")->get_xml(),
              L"<tag name=\"Level\" type=\"4\">0000001e</tag>");
    // Each byte is two hex digits and a blank, the last one included.
    EXPECT_EQ(exported->selectSingleNode(L"tag[@name='Blob']")->get_text(), L"0a ff 00 ");
    EXPECT_EQ(
        exported->selectSingleNode(L"tag[@name='Servers']")->get_xml(),
        L"<tag name=\"Servers\" type=\"7\"><line><![CDATA[alpha]]></line><line><![CDATA[a]]]]><![CDATA[>b]]></line>"
        L"<line><![CDATA[<x/>]]></line></tag>");
    EXPECT_EQ(exported->selectSingleNode(L"tag[@name='None']")->get_xml(), L"<tag name=\"None\" type=\"7\"/>");

    const std::string file = m_dir / "export.xml";
    // The import reads this indented file, so the added layout must not leak into any value.
    NGXml::SaveNode(CString::FromUtf8(file), NGXml::IndentXml(doc->get_documentElement(), false, L"line"));
    std::string lint;
    EXPECT_EQ(NTest::Run("xmllint --noout '" + file + "' 2>&1", &lint), 0) << lint;

    // Into a store of its own.
    ::mkdir((m_dir / "empty").c_str(), 0755);
    ::setenv("LUMIVUE_ROOT", (m_dir / "empty").c_str(), 1);
    // Confirms that the new root really is in use and empty. If the old store were still seen, the
    // comparison at the end would hold without any import.
    ASSERT_FALSE(CGRegKey().Open(L"HKLM\\SOFTWARE\\Lumivue", KEY_READ, false));
    IXMLDOMDocument2Ptr loaded = NGXml::CreateDocumentX(CString::FromUtf8(file), false, false, false);
    // The element passed is the HKLM root, which needs no creating; the keys below it are created
    // on the way down.
    ASSERT_TRUE(NGXMLRegDoc::XMLToRegistry(IXMLDOMElementPtr(loaded->selectSingleNode(L"/export/key"))));
    CSnapshot after;
    Snapshot(OpenKey(L"HKLM\\SOFTWARE\\Lumivue\\Export", false), "", &after);
    EXPECT_EQ(after, before);
}

TEST_F(XmlRegistryTest, ValuesReadAsTheirTypesSay) {
    IXMLDOMDocument2Ptr doc =
        Parse(L"<key><tag name='hex' type='4'>1e</tag><tag name='prefixed' type='4'> 0x1e</tag>"
              L"<tag name='bytes' type='3'> 0a  ff 100 </tag><tag name='none' type='7'/>"
              L"<tag name='expand' type='2'>%TEMP%</tag><tag name='untyped'>x</tag><tag name='text' type='1'>  </tag>"
              L"<key name='Ignored'/></key>");
    CGRegKey key = OpenKey(L"HKLM\\SOFTWARE\\Lumivue\\Values");
    // The outer element has no name, and its values land directly in the key passed in. The import
    // succeeds although two of the tags are not stored.
    ASSERT_TRUE(NGXMLRegDoc::XMLToRegistry(doc->get_documentElement(), key, L"unused", false));
    DWORD number = 0;
    EXPECT_TRUE(key.GetValue(&number, L"hex"));
    EXPECT_EQ(number, 30u);
    EXPECT_TRUE(key.GetValue(&number, L"prefixed"));
    // Numbers are read as hex with or without 0x and after leading blanks: 1e and 0x1e are both
    // 30.
    EXPECT_EQ(number, 30u);
    RG<BYTE> bytes;
    DWORD type = REG_NONE;
    EXPECT_TRUE(key.GetValue(&bytes, &type, L"bytes"));
    // Runs of blanks separate the bytes, and 100 is hex for 256, of which the low byte 0x00 is
    // kept.
    EXPECT_EQ(bytes, (RG<BYTE>{0x0A, 0xFF, 0x00}));
    // Filled beforehand, so the check shows that reading an empty list clears what was there.
    RG<CString> lines{L"old"};
    EXPECT_TRUE(key.GetValue(&lines, L"none"));
    EXPECT_TRUE(lines.IsEmpty());
    CString text;
    EXPECT_TRUE(key.GetValue(&text, L"text"));
    EXPECT_EQ(text, L"  ");
    // Type 2 is passed over without the missing-type message: the count of one below belongs to
    // the tag that has no type attribute.
    EXPECT_FALSE(key.GetType(&type, L"expand"));
    EXPECT_FALSE(key.GetType(&type, L"untyped"));
    EXPECT_EQ(m_log.Count({"<E>", ":10676]", "cannot obtain attribute type"}), 1);
    RG<CString> subKeys;
    key.EnumKeys(&subKeys);
    EXPECT_TRUE(subKeys.IsEmpty()) << "a non-recursive import leaves the key children";
}

TEST_F(XmlRegistryTest, ExportsWithoutRecursionListSubKeysOnly) {
    // The value in A must not appear in the export, which names A but does not go into it.
    OpenKey(L"HKLM\\SOFTWARE\\Lumivue\\Flat\\A").SetValue(L"v", static_cast<DWORD>(1));
    OpenKey(L"HKLM\\SOFTWARE\\Lumivue\\Flat\\B");
    IXMLDOMDocument2Ptr doc = Parse(L"<r/>");
    ASSERT_TRUE(
        NGXMLRegDoc::RegistryToXML(doc->get_documentElement(), OpenKey(L"HKLM\\SOFTWARE\\Lumivue\\Flat"), false));
    EXPECT_EQ(doc->get_xml(), L"<r><key name=\"HKLM\"><key name=\"SOFTWARE\"><key name=\"Lumivue\"><key name=\"Flat\">"
                              L"<key name=\"A\"/><key name=\"B\"/></key></key></key></key></r>");

    IXMLDOMDocument2Ptr bare = Parse(L"<r/>");
    ASSERT_TRUE(
        NGXMLRegDoc::RegistryToXML(bare->get_documentElement(), OpenKey(L"HKLM\\SOFTWARE\\Lumivue\\Flat\\B"), true));
    // The five are HKLM, SOFTWARE, Lumivue, Flat and B. The sibling A is left out, as only the
    // path to the exported key is written.
    EXPECT_EQ(bare->selectNodes(L"//key")->get_length(), 5);
    EXPECT_FALSE(bare->selectSingleNode(L"//key[@name='B']")->hasChildNodes());
}

TEST_F(XmlRegistryTest, ImportsFailWhenTheirKeyCannotBeOpened) {
    IXMLDOMDocument2Ptr doc =
        Parse(L"<key name='HKLM\\SOFTWARE\\Lumivue\\Missing'><tag name='v' type='1'>x</tag></key>");
    EXPECT_FALSE(NGXMLRegDoc::XMLToRegistry(doc->get_documentElement())) << "the element form does not create its key";
    EXPECT_EQ(m_log.Count({"<E>", ":10663]", ": failed to open registry subkey: HKLM\\SOFTWARE\\Lumivue\\Missing"}), 1);
    EXPECT_FALSE(CGRegKey().Open(L"HKLM\\SOFTWARE\\Lumivue\\Missing", KEY_READ, false));

    // A key path that cannot be opened is a failure, not a quiet success.
    EXPECT_FALSE(NGXMLRegDoc::XMLToRegistry(doc->get_documentElement(), L"NOROOT\\X", true));
    EXPECT_EQ(m_log.Count({"<E>", ":10663]", ": failed to open registry subkey: NOROOT\\X"}), 1);

    // Exceptions are caught, handed to the crash handler and logged.
    EXPECT_FALSE(NGXMLRegDoc::RegistryToXML(nullptr, OpenKey(L"HKLM\\SOFTWARE\\Lumivue"), true));
    EXPECT_EQ(m_log.Count({"<E>", ":10667]", "caught exception while performing registry to XML"}), 1);
    EXPECT_FALSE(NGXMLRegDoc::XMLToRegistry(nullptr, L"HKLM\\SOFTWARE\\Lumivue", true));
    EXPECT_EQ(m_log.Count({"<E>", ":10666]", "caught exception while performing XML to registry"}), 1);
    EXPECT_FALSE(NGXMLRegDoc::XMLToRegistry(nullptr, OpenKey(L"HKLM\\SOFTWARE\\Lumivue"), CString(), true));
    EXPECT_EQ(m_log.Count({"<E>", ":13365]", "caught exception while performing XML to registry"}), 1);
}

} // namespace xmlregistry_test
