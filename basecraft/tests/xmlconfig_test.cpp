// The XML configuration source: signed documents accepted and every kind
// of tampering refused, keys served from the document with its case rules,
// writes saved back, the key setting that replaces the built-in key, and
// keys used from several threads at once.
#include "basecraft/xmlconfig.h"

#include "basecraft/encryption.h"
#include "basecraft/gkey.h"
#include "basecraft/gkeytransaction.h"
#include "basecraft/registry.h"
#include "basecraft/xmlutil.h"
#include "registry_fixture.h"
#include "xmlsign_fixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Tests edit this text by plain search and replace, so pieces such as type="4", "Reading room" and
// the empty code="" must stay spelled as they are and occur once. Key names are upper case and tag
// names lower case, which the lookups in mixed case below depend on.
const char* const kDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<registry>\n"
                              "  <key name=\"HKLM\">\n"
                              "    <key name=\"SOFTWARE\">\n"
                              "      <key name=\"OSTREL\">\n"
                              "        <key name=\"LUMIVUE\">\n"
                              "          <key name=\"8.0\">\n"
                              "            <tag name=\"level\" type=\"4\">0000001e</tag>\n"
                              "            <tag name=\"title\" type=\"1\">Reading room</tag>\n"
                              "            <tag name=\"servers\" type=\"7\">\n"
                              "              <line><![CDATA[alpha]]></line>\n"
                              "              <line><![CDATA[beta]]></line>\n"
                              "            </tag>\n"
                              "            <key name=\"SUB\">\n"
                              "              <key name=\"DEEP\"/>\n"
                              "            </key>\n"
                              "          </key>\n"
                              "        </key>\n"
                              "      </key>\n"
                              "    </key>\n"
                              "  </key>\n"
                              "  <signature code=\"\"/>\n"
                              "</registry>\n";

// Builds on the registry fixture, which supplies m_dir. A document put in force is shared through
// the CXmlDocMgr singleton and would outlive the test that set it, so the fixture clears it.
class XmlConfigTest : public NTest::CRegistryTest {
protected:
    void TearDown() override {
        // Setting a null document sends keys made later back to the registry. Without it the next
        // test would start on this test's document.
        CXmlDocMgr::Instance()->SetDocument(IXMLDOMDocument2Ptr());
        CRegistryTest::TearDown();
    }

    // Writes the text and signs the file in place (the code attribute is
    // the only change).
    std::string WriteSigned(const std::string& name, const std::string& text, const CString& keyPair) {
        // The file is written twice. The first, unsigned copy exists to be loaded and signed; the
        // second is the original text with the signature spliced in, so its layout is untouched by
        // any XML writer.
        const std::string path = m_dir / name;
        NTest::WriteFile(path, text);
        IXMLDOMDocument2Ptr doc = NGXml::CreateDocumentX(CString::FromUtf8(path), false, false, false);
        NTest::SignDocument(doc, keyPair);
        const CString code = NGXml::GetAttribute(doc->selectSingleNode(L"//signature"), L"code");
        std::string signedText = text;
        // The 7 is the length of code="" with its two quotes. The text must contain that empty
        // attribute: find would otherwise return npos and replace would throw.
        signedText.replace(signedText.find("code=\"\""), 7, "code=\"" + code.ToUtf8() + "\"");
        NTest::WriteFile(path, signedText);
        return path;
    }
    // Signs with the test key pair, for the tests that don't care which key is used.
    std::string WriteSigned(const std::string& name, const std::string& text = kDocument) {
        return WriteSigned(name, text, NTest::SigningKeyPair());
    }

    static CString Title() {
        CGKey key;
        CString title;
        if (key.OpenApp() && key.GetTagCString(&title, L"Title")) return title;
        return L"<none>";
    }

    // The base class is constructed first, so m_dir is ready when this initialiser uses it.
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(XmlConfigTest, SignedDocumentServesTheKeys) {
    // This has to be constructed ahead of SetConfigFile: the source is chosen when the key object
    // is made, not when it is opened, and the later Open on it relies on that.
    CGRegKey before;
    ASSERT_TRUE(CGRegKey::SetConfigFile(CString::FromUtf8(WriteSigned("registry.xml"))));

    CGKey app;
    ASSERT_TRUE(app.OpenApp());
    // The tag text is hexadecimal: 0000001e is 1 * 16 + 14 = 30. The lookup also crosses case, as
    // the document spells the name "level".
    EXPECT_EQ(app.GetTagDWORD(L"Level", 0), 30u);
    CString title;
    EXPECT_TRUE(app.GetTagCString(&title, L"TITLE"));
    EXPECT_EQ(title, L"Reading room");
    RG<CString> servers;
    EXPECT_TRUE(app.GetTagRGCString(&servers, L"servers"));
    EXPECT_EQ(servers, (RG<CString>{L"alpha", L"beta"}));

    CGRegKey mixed;
    ASSERT_TRUE(mixed.Open(L"HKLM\\Software\\Ostrel\\Lumivue\\8.0", KEY_READ, false));
    // The name comes back in the caller's spelling, not the document's upper case. With false it
    // is the path below HKLM, with true the last part alone.
    EXPECT_EQ(mixed.GetName(false), L"Software\\Ostrel\\Lumivue\\8.0");
    EXPECT_EQ(mixed.GetName(true), L"8.0");
    RG<CString> names;
    EXPECT_TRUE(mixed.EnumKeys(&names));
    // Direct children only: DEEP lies one level further down and is not listed.
    EXPECT_EQ(names, RG<CString>{L"SUB"});
    CGRegKey missing;
    EXPECT_FALSE(missing.Open(L"HKLM\\Software\\Nowhere", KEY_READ, false));

    EXPECT_FALSE(before.Open(L"HKLM\\Software\\Ostrel\\Lumivue\\8.0", KEY_READ, false))
        << "a key made before the source was set stays on the registry";

    // At exit the manager goes; keys bound to elements keep their document.
    CXmlDocMgr::Instance()->Terminate();
    EXPECT_FALSE(CXmlDocMgr::PeekDocument());
    // This temporary key is made after Terminate, so it looks in the registry, where the path was
    // never created.
    EXPECT_FALSE(CGRegKey().Open(L"HKLM\\Software\\Ostrel\\Lumivue\\8.0", KEY_READ, false));
    EXPECT_TRUE(mixed.GetValue(&title, L"title"));
    EXPECT_EQ(title, L"Reading room");
}

TEST_F(XmlConfigTest, EveryTamperingIsRefused) {
    // The signed text is the common starting point. Each case alters a fresh copy of it in one
    // place, so a refusal can be traced to that one change.
    const std::string original = NTest::ReadFile(WriteSigned("registry.xml"));
    struct Case {
        const char* what;
        const char* from;
        const char* to;
    };
    // Each "from" must be present in the signed text, and its first occurrence is the one
    // replaced. The last case leaves the content as signed and puts an extra A in front of the
    // signature value instead.
    const Case cases[] = {
        {"attribute", "type=\"4\"", "type=\"1\""},
        {"text", "Reading room", "Reading rooms"},
        {"CDATA line", "CDATA[beta]", "CDATA[gamma]"},
        {"renamed element", "<key name=\"DEEP\"/>", "<kex name=\"DEEP\"/>"},
        {"signature", "code=\"", "code=\"A"},
    };
    // A good document goes in force first, so that the title check after the loop can show that
    // refused files did not displace it.
    ASSERT_TRUE(CGRegKey::SetConfigFile(CString::FromUtf8(m_dir / "registry.xml")));
    for (const Case& c : cases) {
        std::string text = original;
        text.replace(text.find(c.from), std::string(c.from).size(), c.to);
        const std::string path = m_dir / (std::string("tampered-") + c.what + ".xml");
        NTest::WriteFile(path, text);
        EXPECT_FALSE(CGRegKey::SetConfigFile(CString::FromUtf8(path))) << c.what;
        // The log grows through the loop, but the path in the expected text differs per case, so
        // the count stays at one.
        EXPECT_EQ(m_log.Count({"<E>", ":13558]", "Error verifying configuration source integrity (" + path + ")"}), 1)
            << c.what;
    }
    EXPECT_EQ(Title(), L"Reading room") << "the source in force stays";

    // A file that can't be loaded takes another route than a failed check: the loader logs its own
    // line and SetConfigFile adds 13559. The single 13559 also shows that the tampered files did
    // not log it.
    EXPECT_FALSE(CGRegKey::SetConfigFile(CString::FromUtf8(m_dir / "absent.xml")));
    EXPECT_EQ(m_log.Count({"<E>", ":10674]", "absent.xml: could not load XML file"}), 1);
    EXPECT_EQ(m_log.Count({"<E>", ":13559]", "Error setting configuration source ("}), 1);
}

TEST_F(XmlConfigTest, OpenSslSignaturesAndTheKeySettingAreHonoured) {
    // OpenSSL signs the canonical text with the test key.
    const std::string path = m_dir / "openssl.xml";
    NTest::WriteFile(path, kDocument);
    IXMLDOMDocument2Ptr doc = NGXml::CreateDocumentX(CString::FromUtf8(path), false, false, false);
    // The signature is computed while the code attribute is still empty. The checker empties the
    // attribute before it compares, so both sides work on the same text.
    const CString code = NTest::OpenSslSignature(NGXml::GetStringRepresentation(doc->get_documentElement()));
    std::string text = kDocument;
    text.replace(text.find("code=\"\""), 7, "code=\"" + code.ToUtf8() + "\"");
    NTest::WriteFile(path, text);
    EXPECT_TRUE(CGRegKey::SetConfigFile(CString::FromUtf8(path)));
    // Leave the document before the setting is written. The library key opened below would
    // otherwise belong to the document instead of the registry.
    CXmlDocMgr::Instance()->SetDocument(IXMLDOMDocument2Ptr());

    // A site key in the library key replaces the built-in one.
    CGEncryption site;
    site.CreateSignatureKeyX(1024);
    CGRegKey library;
    ASSERT_TRUE(library.Open(HKEY_LOCAL_MACHINE, CGKey::GetKeyVestralPrefix(), KEY_ALL_ACCESS, true));
    ASSERT_TRUE(library.SetValue(L"SignedXmlPublicKey", site.GetB64KeyPublicX()));
    EXPECT_EQ(NGXml::GetSignedXmlPublicKey(), site.GetB64KeyPublicX());
    // The same file was accepted a few lines up. Its refusal now shows that the setting takes the
    // place of the built-in key and is not tried in addition to it.
    EXPECT_FALSE(CGRegKey::SetConfigFile(CString::FromUtf8(path)));
    EXPECT_TRUE(
        CGRegKey::SetConfigFile(CString::FromUtf8(WriteSigned("site.xml", kDocument, site.GetB64KeyPairUnsafeX()))));
    // The built-in key can still be read through its own getter while the site key is in use.
    EXPECT_EQ(NGXml::GetBuiltInSignedXmlPublicKey().GetLength(), 200);
}

TEST_F(XmlConfigTest, WritesFollowTheCaseRulesAndAreSaved) {
    ASSERT_TRUE(CGRegKey::SetConfigFile(CString::FromUtf8(WriteSigned("registry.xml"))));
    CGRegKey key;
    // One call creates both missing levels, NEW and then LEAF below it.
    ASSERT_TRUE(key.Open(L"HKLM\\Software\\Ostrel\\Lumivue\\8.0\\New\\Leaf", KEY_ALL_ACCESS, true));
    EXPECT_TRUE(key.SetValue(L"Level", static_cast<DWORD>(5)));
    // Differs from the previous name in case alone, so it must overwrite 5 with 7 and not add a
    // second tag.
    EXPECT_TRUE(key.SetValue(L"LEVEL", static_cast<DWORD>(7)));
    DWORD level = 0;
    EXPECT_TRUE(key.GetValue(&level, L"level"));
    EXPECT_EQ(level, 7u);
    // The second line contains the characters that end a CDATA section, so it can't be written as
    // one section.
    EXPECT_TRUE(key.SetValue(L"Lines", RG<CString>{L"a<b", L"c]]>d"}));
    EXPECT_TRUE(key.SetValue(L"Bytes", RG<BYTE>{1, 0xAB}, REG_BINARY));
    RG<CString> lines;
    EXPECT_TRUE(key.GetValue(&lines, L"lines"));
    EXPECT_EQ(lines, (RG<CString>{L"a<b", L"c]]>d"}));

    CGRegKey again;
    ASSERT_TRUE(again.Open(L"HKLM\\SOFTWARE\\OSTREL\\LUMIVUE\\8.0\\NEW\\LEAF", KEY_ALL_ACCESS, true));
    RG<CString> values;
    EXPECT_TRUE(again.EnumValues(&values));
    // Value names are stored in lower case and listed in the order of their first write;
    // overwriting level did not move it.
    EXPECT_EQ(values, (RG<CString>{L"level", L"lines", L"bytes"}));

    CGRegKey app;
    ASSERT_TRUE(app.Open(L"HKLM\\SOFTWARE\\OSTREL\\LUMIVUE\\8.0", KEY_ALL_ACCESS, false));
    // The second argument says whether sub-keys may go too. SUB holds DEEP, so false refuses and
    // leaves both in place.
    EXPECT_FALSE(app.DeleteKey(L"Sub", false)) << "it has sub-keys";
    EXPECT_TRUE(app.DeleteValue(L"Title"));
    // The value is already gone, and deleting a missing value reports failure.
    EXPECT_FALSE(app.DeleteValue(L"Title"));

    const std::string saved = m_dir / "saved.xml";
    ASSERT_TRUE(CGRegKey::SaveConfigFile(CString::FromUtf8(saved)));
    EXPECT_EQ(NTest::Run("xmllint --noout '" + saved + "'"), 0);
    const std::string text = NTest::ReadFile(saved);
    // Created keys are saved in upper case, tags in lower case, and the number as eight hex digits
    // with the later value 7.
    EXPECT_NE(text.find("<key name=\"NEW\"><key name=\"LEAF\"><tag name=\"level\" type=\"4\">00000007</tag>"),
              std::string::npos)
        << text;
    // The line c]]>d is split inside its terminator: the first section holds c]] and the second
    // >d, which read back as one string.
    EXPECT_NE(text.find("<line><![CDATA[c]]]]><![CDATA[>d]]></line>"), std::string::npos);
    EXPECT_NE(text.find("<key name=\"SUB\">"), std::string::npos);
    EXPECT_EQ(text.find("Reading room"), std::string::npos);
    EXPECT_NE(text.find("<signature code=\"\"/>"), std::string::npos) << "the check emptied the signature";

    // This comes after the save, so SUB is still in the saved text that is signed again below.
    EXPECT_TRUE(app.DeleteKey(L"Sub", true));
    EXPECT_FALSE(CGRegKey().Open(L"HKLM\\SOFTWARE\\OSTREL\\LUMIVUE\\8.0\\SUB", KEY_READ, false));

    // The saved file is refused until it is signed anew.
    EXPECT_FALSE(CGRegKey::SetConfigFile(CString::FromUtf8(saved)));
    // WriteSigned can take the saved text because its code attribute is empty again.
    EXPECT_TRUE(CGRegKey::SetConfigFile(CString::FromUtf8(WriteSigned("resigned.xml", text))));
    CGRegKey reread;
    ASSERT_TRUE(reread.Open(L"HKLM\\Software\\Ostrel\\Lumivue\\8.0\\New\\Leaf", KEY_READ, false));
    EXPECT_TRUE(reread.GetValue(&level, L"Level"));
    EXPECT_EQ(level, 7u);
}

TEST_F(XmlConfigTest, RegistryTreesCopyIntoTheDocument) {
    // Opened before the document is set, so source stays on the registry while target, made
    // afterwards, belongs to the document. Copy therefore crosses from one store to the other;
    // reversing the order would copy within the document.
    CGRegKey source;
    ASSERT_TRUE(source.Open(L"HKLM\\SOFTWARE\\Copy\\Me", KEY_ALL_ACCESS, true));
    source.SetValue(L"List", RG<CString>{L"x", L"y"});
    source.SetValue(L"Name", CString(L"value"));
    CGRegKey child;
    ASSERT_TRUE(child.Open(L"HKLM\\SOFTWARE\\Copy\\Me\\Child", KEY_ALL_ACCESS, true));
    child.SetValue(L"N", static_cast<DWORD>(9));
    child.Close();

    ASSERT_TRUE(CGRegKey::SetConfigFile(CString::FromUtf8(WriteSigned("registry.xml"))));
    CGRegKey target;
    ASSERT_TRUE(target.Open(L"HKLM\\SOFTWARE\\Copied", KEY_ALL_ACCESS, true));
    // The second argument takes the sub-keys along, which the lookup of Copied\Child confirms.
    ASSERT_TRUE(target.Copy(source, true));
    RG<CString> list;
    EXPECT_TRUE(target.GetValue(&list, L"list"));
    EXPECT_EQ(list, (RG<CString>{L"x", L"y"}));
    CString name;
    EXPECT_TRUE(target.GetValue(&name, L"name"));
    EXPECT_EQ(name, L"value");
    CGRegKey copiedChild;
    ASSERT_TRUE(copiedChild.Open(L"HKLM\\SOFTWARE\\Copied\\Child", KEY_READ, false));
    DWORD n = 0;
    EXPECT_TRUE(copiedChild.GetValue(&n, L"n"));
    EXPECT_EQ(n, 9u);
}

TEST_F(XmlConfigTest, KeysMayBeUsedFromSeveralThreads) {
    ASSERT_TRUE(CGRegKey::SetConfigFile(CString::FromUtf8(WriteSigned("registry.xml"))));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            // Each thread has a key of its own, T0 to T3, so the count it reads back can't come
            // from another thread. The parent key Threads is shared, and the first rounds compete
            // to create it.
            const CString path = FormatString(L"HKLM\\SOFTWARE\\Threads\\T%d", t);
            for (int i = 0; i < 50; ++i) {
                CGRegKey key;
                // Create is true in all 50 rounds: the first makes the key and the later ones must
                // find it.
                ASSERT_TRUE(key.Open(path, KEY_ALL_ACCESS, true));
                ASSERT_TRUE(key.SetValue(L"Count", static_cast<DWORD>(i)));
                DWORD back = 0;
                ASSERT_TRUE(key.GetValue(&back, L"count"));
                // A failed assertion here returns from the lambda and so ends this thread's
                // rounds; the other threads run on.
                ASSERT_EQ(back, static_cast<DWORD>(i));
                CGRegKey shared;
                ASSERT_TRUE(shared.Open(L"HKLM\\SOFTWARE\\Threads", KEY_ALL_ACCESS, true));
                RG<CString> names;
                ASSERT_TRUE(shared.EnumKeys(&names));
            }
        });
    for (auto& t : threads) t.join();
    CGRegKey threadsKey;
    ASSERT_TRUE(threadsKey.Open(L"HKLM\\SOFTWARE\\Threads", KEY_READ, false));
    RG<CString> names;
    ASSERT_TRUE(threadsKey.EnumKeys(&names));
    // Four threads make 200 opens of their own keys, yet four children may exist. Looking a key up
    // and creating it must be one step, or two threads could both find it missing and both add it.
    EXPECT_EQ(names.GetSize(), 4) << "no key made twice";
}

} // namespace

TEST_F(XmlConfigTest, ATransactionOverADocumentKeyStoresAllOfItOrNothing) {
    struct SCase {
        const char* what;
        int end; // 0 commit, 1 rollback, 2 End(false), 3 let go
        bool kept;
    };
    const SCase cases[] = {
        {"committed", 0, true},
        {"rolled back", 1, false},
        {"ended on a failure", 2, false},
        {"let go without an end", 3, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh signed document for each round, because the committed round leaves its changes
        // in the one in force.
        ASSERT_TRUE(CGRegKey::SetConfigFile(CString::FromUtf8(WriteSigned("registry.xml"))));
        const std::string before = m_dir / "before.xml";
        // The starting state goes through the same save routine as the result, so the two files
        // can be compared byte for byte.
        ASSERT_TRUE(CGRegKey::SaveConfigFile(CString::FromUtf8(before)));
        {
            // Declared ahead of the transaction, so at the end of the block the transaction is
            // destroyed first. In the "let go" case that destruction is its only end and must undo
            // the edits.
            CGKey app;
            ASSERT_TRUE(app.OpenApp());
            CGKeyTransaction txn(app);
            ASSERT_TRUE(txn.IsActive());
            // A list replaced: the old entries go, new ones come, a value changes.
            ASSERT_TRUE(app.DeleteSubKey(L"Sub", true));
            // The entries are written through key objects of their own, not through app, and still
            // have to belong to the transaction.
            for (const wchar_t* name : {L"First", L"Second"}) {
                CGKey entry;
                ASSERT_TRUE(entry.Open(app, name, true));
                ASSERT_TRUE(entry.SetTagCString(L"Name", name));
            }
            ASSERT_TRUE(app.SetTagCString(L"Title", L"Changed"));
            if (c.end == 0) {
                EXPECT_TRUE(txn.Commit());
            }
            if (c.end == 1) txn.Rollback();
            if (c.end == 2) {
                // End hands back failure when it is told of one, so a caller can return its result
                // directly.
                EXPECT_FALSE(txn.End(false));
            }
        }
        const std::string after = m_dir / "after.xml";
        ASSERT_TRUE(CGRegKey::SaveConfigFile(CString::FromUtf8(after)));
        if (c.kept) {
            EXPECT_EQ(Title(), CString(L"Changed"));
            EXPECT_NE(NTest::ReadFile(after).find("<key name=\"FIRST\">"), std::string::npos);
        } else {
            // Comparing whole files also catches what single lookups would miss, such as a
            // leftover FIRST key or a changed order.
            EXPECT_EQ(NTest::ReadFile(after), NTest::ReadFile(before));
            EXPECT_EQ(Title(), CString(L"Reading room"));
            EXPECT_TRUE(CGRegKey().Open(L"HKLM\\SOFTWARE\\OSTREL\\LUMIVUE\\8.0\\SUB\\DEEP", KEY_READ, false));
        }
    }
    // Other threads wait for the end and never see a part of it.
    CGKey app;
    // The last round was undone, so the title is "Reading room" again at this point.
    ASSERT_TRUE(app.OpenApp());
    CString seen;
    {
        CGKeyTransaction txn(app);
        ASSERT_TRUE(app.SetTagCString(L"Title", L"Half"));
        // The reader starts while "Half" is already written but not committed. Whether it has to
        // wait or gets going after the rollback, it must see the old title.
        std::thread reader([&] { seen = Title(); });
        txn.Rollback();
        // The join must follow the rollback: a reader waiting for the transaction to end would
        // never finish if this thread waited for it first. It also makes seen ready to be read.
        reader.join();
    }
    EXPECT_EQ(seen, CString(L"Reading room"));
}
