// The viewer configuration's import from a fixture medium (its mount point
// with a blank): the signed "registry.xml" becomes the configuration source
// (signed by openssl with a site key named by "SignedXmlPublicKey"), the
// presets and popup-menu exclusions reach the user's keys in it, the medium
// becomes the study source, "datadir" a private folder of the run, and the
// machine's own store is not touched. Unsigned, broken and hostile files
// (links out of the medium, keys that climb out, external entities) change
// nothing.
#include "lumivue/viewerconfig.h"

#include "basecraft/gkey.h"
#include "basecraft/registry.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlconfig.h"
#include "basecraft/xmlutil.h"
#include "registry_fixture.h"
#include "tasklane/sources/source.h"
#include "xmlsign_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kWorklist[] = "1.2.999.31.4107.100.16.2197.3313.36321375269.20050523082934691";

std::string RegistryDocument() {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<registry>\n"
               "  <key name=\"HKLM\"><key name=\"SOFTWARE\"><key name=\"OSTREL\">\n"
               "    <key name=\"LUMIVUE\"><key name=\"8.0\">\n"
               "      <tag name=\"authoritytype\" type=\"1\">None</tag>\n"
               "    </key></key>\n"
               "    <key name=\"VESTRAL\"><key name=\"8.0\"><key name=\"HIS_RIS\"><key name=\"IMPLEMENTATION\">\n"
               "      <key name=\"LUMIVUE DEFAULT\"><key name=\"WORKLISTS\"><key name=\"") +
           kWorklist +
           "\">\n"
           "        <tag name=\"name\" type=\"1\">Disc</tag>\n"
           "      </key></key></key>\n"
           "    </key></key></key></key>\n"
           "  </key></key></key>\n"
           "  <signature code=\"\"/>\n"
           "</registry>\n";
}

const char kPresets[] = "<?xml version=\"1.0\"?>\n"
                        "<viewer><display><settings>\n"
                        "  <presets>\n"
                        "    <tag name=\"Count\" type=\"4\">00000002</tag>\n"
                        "    <key name=\"Lung\"><tag name=\"Center\" type=\"1\">-600</tag></key>\n"
                        "    <key name=\"Bone\"><tag name=\"Center\" type=\"1\">300</tag></key>\n"
                        "  </presets>\n"
                        "</settings></display></viewer>\n";

const char kExcludes[] = "<?xml version=\"1.0\"?>\n"
                         "<menus><excludes>\n"
                         "  <tag name=\"PopupExcludes\" type=\"1\">Print;Export</tag>\n"
                         "</excludes></menus>\n";

class ViewerConfig : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        m_medium = m_dir / "medium disc";
        ::mkdir(m_medium.c_str(), 0755);
        m_program = m_dir / "program";
        ::mkdir(m_program.c_str(), 0755);
        m_oldDataUrl = NGUserInfo::GetApplicationDataURL();
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(m_program));
        NTest::WriteFile(m_program + "/Common_en-us.lvlang", "{}");
        NTest::WriteFile(m_program + "/Common_de-de.lvlang", "{}");
        NTest::WriteFile(m_program + "/Other_fr-fr.lvlang", "{}");
        m_tmp = m_dir / "tmp";
        ::mkdir(m_tmp.c_str(), 0755);
        ::setenv("TMPDIR", m_tmp.c_str(), 1);

        // A site key of the installation, made by openssl; the machine store
        // names its public half.
        m_pem = m_dir / "site.pem";
        ASSERT_EQ(NTest::Run("openssl genrsa -out '" + m_pem + "' 1024 2>/dev/null"), 0);
        std::string publicKey;
        ASSERT_EQ(
            NTest::Run("openssl rsa -in '" + m_pem + "' -pubout -outform MSBLOB 2>/dev/null | base64 -w0", &publicKey),
            0);
        CGRegKey library;
        ASSERT_TRUE(library.Open(HKEY_LOCAL_MACHINE, CGKey::GetKeyVestralPrefix(), KEY_ALL_ACCESS, true));
        ASSERT_TRUE(library.SetValue(L"SignedXmlPublicKey", CString::FromUtf8(publicKey)));
        library.Close();
        MachineKey();
    }
    void TearDown() override {
        CXmlDocMgr::Instance()->SetDocument(IXMLDOMDocument2Ptr());
        NGUserInfo::SetApplicationDataURL(m_oldDataUrl);
        ::unsetenv("TMPDIR");
        CRegistryTest::TearDown();
    }

    // The file on the medium signed with the site key by openssl.
    void WriteSigned(const std::string& path, const std::string& text) {
        NTest::WriteFile(path, text);
        IXMLDOMDocument2Ptr doc = NGXml::CreateDocumentX(CString::FromUtf8(path), false, false, false);
        const CString code = NTest::OpenSslSignature(NGXml::GetStringRepresentation(doc->get_documentElement()), m_pem);
        std::string signedText = text;
        signedText.replace(signedText.find("code=\"\""), 7, "code=\"" + code.ToUtf8() + "\"");
        NTest::WriteFile(path, signedText);
    }
    void WriteMedium() {
        WriteSigned(m_medium + "/registry.xml", RegistryDocument());
        NTest::WriteFile(m_medium + "/window_presets.xml", kPresets);
        NTest::WriteFile(m_medium + "/popupmenu.xml", kExcludes);
    }

    std::string Sha256(const std::string& file) {
        std::string out;
        if (::access(file.c_str(), F_OK) != 0) return "absent";
        EXPECT_EQ(NTest::Run("sha256sum '" + file + "'", &out), 0);
        return out.substr(0, 64);
    }
    // The user's value below the application key, wherever the configuration now lives.
    static CString UserValue(const CString& path, const wchar_t* name) {
        CGKey key;
        CString value = L"<none>";
        if (key.OpenUser(path, false)) key.GetTagCString(&value, name);
        return value;
    }

    std::string m_medium, m_program, m_tmp, m_pem;
    CString m_oldDataUrl;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(ViewerConfig, ASignedMediumBecomesTheConfiguration) {
    WriteMedium();
    const std::string machineBefore = Sha256(MachineFile());
    const std::string userBefore = Sha256(UserFile());

    ASSERT_TRUE(NLVStartup::ImportViewerConfiguration(CString::FromUtf8(m_medium))) << m_log.Text();
    ASSERT_TRUE(CXmlDocMgr::PeekDocument());

    // The presets were found deep in their file, with their sub-keys.
    EXPECT_EQ(UserValue(L"WINDOW LEVELS\\Lung", L"Center"), L"-600");
    EXPECT_EQ(UserValue(L"WINDOW LEVELS\\Bone", L"Center"), L"300");
    CGKey levels;
    ASSERT_TRUE(levels.OpenUser(L"WINDOW LEVELS", false));
    EXPECT_EQ(levels.GetTagDWORD(L"Count", 0), 2u);
    EXPECT_EQ(UserValue(L"MODULES\\COMMON", L"PopupExcludes"), L"Print;Export");

    // The medium is the study source, its blank kept by quoting.
    CGKey worklist;
    ASSERT_TRUE(worklist.OpenVestral(CString(L"HIS_RIS\\Implementation\\Lumivue Default\\Worklists\\") + kWorklist));
    RG<CString> source;
    ASSERT_TRUE(worklist.GetTagRGCString(&source, L"source"));
    ASSERT_EQ(source.GetSize(), 1);
    EXPECT_EQ(source[0].ToUtf8(), "DICOM_VOLUME \"" + m_medium + "\"");
    const CSource parsed(source[0]);
    EXPECT_EQ(parsed.GetType(), L"DICOM_VOLUME");
    EXPECT_EQ(parsed.GetDevice().ToUtf8(), m_medium);

    // The folders come from the document: a private data folder of the run.
    CGRegKey ostrel;
    ASSERT_TRUE(ostrel.Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Ostrel", KEY_READ));
    CString dataDir, programDir;
    ASSERT_TRUE(ostrel.GetValue(&dataDir, L"datadir"));
    ASSERT_TRUE(ostrel.GetValue(&programDir, L"programdir"));
    EXPECT_EQ(programDir.ToUtf8(), m_program);
    EXPECT_EQ(dataDir.ToUtf8().rfind(m_tmp + "/lumivue-viewer-", 0), 0u) << dataDir.ToUtf8();
    struct stat info {};
    ASSERT_EQ(::stat(dataDir.ToUtf8().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // With the log's folder, where the default logging writes.
    ASSERT_EQ(::stat((dataDir.ToUtf8() + "/log").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The language of the first program bundle by name.
    EXPECT_EQ(UserValue(CString(), L"Language"), L"de-de");

    // The installed workstation's stores are as they were.
    EXPECT_EQ(Sha256(MachineFile()), machineBefore);
    EXPECT_EQ(Sha256(UserFile()), userBefore);
}

TEST_F(ViewerConfig, AnUnverifiedRegistryImportsNothing) {
    struct SCase {
        const char* what;
        std::function<void(const std::string& medium)> make;
    } cases[] = {
        {"unsigned", [](const std::string& m) { NTest::WriteFile(m + "/registry.xml", RegistryDocument()); }},
        {"signed, then changed",
         [this](const std::string& m) {
             WriteSigned(m + "/registry.xml", RegistryDocument());
             std::string text = NTest::ReadFile(m + "/registry.xml");
             text.replace(text.find(">None<"), 6, ">Pacs<");
             NTest::WriteFile(m + "/registry.xml", text);
         }},
        {"absent", [](const std::string& m) { ::unlink((m + "/registry.xml").c_str()); }},
        {"a link to a signed file off the medium",
         [this](const std::string& m) {
             WriteSigned(m_dir / "elsewhere.xml", RegistryDocument());
             ::unlink((m + "/registry.xml").c_str());
             ASSERT_EQ(::symlink((m_dir / "elsewhere.xml").c_str(), (m + "/registry.xml").c_str()), 0);
         }},
        {"a folder",
         [](const std::string& m) {
             ::unlink((m + "/registry.xml").c_str());
             ::mkdir((m + "/registry.xml").c_str(), 0755);
         }},
    };
    WriteMedium();
    const std::string machineBefore = Sha256(MachineFile());
    const std::string userBefore = Sha256(UserFile());
    for (const SCase& c : cases) {
        c.make(m_medium);
        EXPECT_FALSE(NLVStartup::ImportViewerConfiguration(CString::FromUtf8(m_medium))) << c.what;
        EXPECT_FALSE(CXmlDocMgr::PeekDocument()) << c.what;
        EXPECT_EQ(UserValue(CString(), L"Language"), L"<none>") << c.what;
        EXPECT_EQ(UserValue(L"WINDOW LEVELS\\Lung", L"Center"), L"<none>") << c.what;
        EXPECT_EQ(Sha256(MachineFile()), machineBefore) << c.what;
        EXPECT_EQ(Sha256(UserFile()), userBefore) << c.what;
    }
    EXPECT_EQ(m_log.Count({"Error loading registry.xml file"}), static_cast<int>(std::size(cases)));
    // No data folder was made.
    std::string listing;
    NTest::Run("ls -A '" + m_tmp + "'", &listing);
    EXPECT_EQ(listing, "");
}

TEST_F(ViewerConfig, BrokenOrHostileSettingFilesChangeNothing) {
    NTest::WriteFile(m_dir / "secret.txt", "TOP-SECRET");
    struct SCase {
        const char* what;
        std::string text; // empty: a link off the medium
    } cases[] = {
        {"not well-formed", "<viewer><presets><tag name=\"Count\" type=\"4\">1</tag></presets>"},
        {"no presets element", "<viewer><other/></viewer>"},
        {"a key that climbs out",
         "<presets><tag name=\"Count\" type=\"4\">00000009</tag>"
         "<key name=\"..\\..\\..\\..\\VESTRAL\"><tag name=\"x\" type=\"1\">y</tag></key></presets>"},
        {"a key path", "<presets><tag name=\"Count\" type=\"4\">00000009</tag>"
                       "<key name=\"Lung\"><key name=\"A\\B\"/></key></presets>"},
        {"a slash", "<presets><tag name=\"Count\" type=\"4\">00000009</tag><key name=\"../x\"/></presets>"},
        {"an empty key name", "<presets><tag name=\"Count\" type=\"4\">00000009</tag><key name=\"\"/></presets>"},
        {"an external entity", "<!DOCTYPE presets [<!ENTITY leak SYSTEM \"file://" + m_dir / "secret.txt" +
                                   "\">]>\n<presets><tag name=\"Count\" type=\"4\">00000009</tag>"
                                   "<key name=\"Lung\"><tag name=\"Center\" type=\"1\">&leak;</tag></key></presets>"},
        {"a link off the medium", ""},
    };
    for (const SCase& c : cases) {
        WriteMedium();
        ::unlink((m_medium + "/window_presets.xml").c_str());
        if (c.text.empty()) {
            NTest::WriteFile(m_dir / "presets-elsewhere.xml", kPresets);
            ASSERT_EQ(::symlink((m_dir / "presets-elsewhere.xml").c_str(), (m_medium + "/window_presets.xml").c_str()),
                      0);
        } else {
            NTest::WriteFile(m_medium + "/window_presets.xml", c.text);
        }
        ASSERT_TRUE(NLVStartup::ImportViewerConfiguration(CString::FromUtf8(m_medium))) << c.what;
        CGKey levels;
        const bool imported = levels.OpenUser(L"WINDOW LEVELS", false);
        // An entity that is never resolved may leave the file importable; its text never arrives.
        if (std::string(c.what) == "an external entity") {
            EXPECT_EQ(UserValue(L"WINDOW LEVELS\\Lung", L"Center").ToUtf8().find("TOP-SECRET"), std::string::npos);
            EXPECT_EQ(NTest::ReadFile(m_medium + "/window_presets.xml").find("TOP-SECRET"), std::string::npos);
        } else {
            EXPECT_FALSE(imported && levels.ExistsTag(L"Count")) << c.what;
        }
        CGKey vestral;
        EXPECT_FALSE(vestral.OpenVestral(L"x", false, false)) << c.what;
        // The other file still came in, and the start went on.
        EXPECT_EQ(UserValue(L"MODULES\\COMMON", L"PopupExcludes"), L"Print;Export") << c.what;
        CXmlDocMgr::Instance()->SetDocument(IXMLDOMDocument2Ptr());
    }
    EXPECT_EQ(m_log.Count({"Error loading window_presets.xml file"}), static_cast<int>(std::size(cases)) - 1)
        << m_log.Text();
}

TEST_F(ViewerConfig, TheMediumSourceReadsBackAsOneWord) {
    for (const char* root :
         {"/media/cdrom", "/media/my disc", "/media/\"quoted\" disc", "/media/back\\slash disc", "'/media/odd"}) {
        const CString text = NLVStartup::MediumSourceString(CString::FromUtf8(root));
        const CSource parsed(text);
        EXPECT_EQ(parsed.GetType(), L"DICOM_VOLUME") << text.ToUtf8();
        EXPECT_EQ(parsed.GetDevice().ToUtf8(), root) << text.ToUtf8();
    }
    EXPECT_EQ(NLVStartup::MediumSourceString(L"/media/cdrom"), L"DICOM_VOLUME /media/cdrom");
}

TEST_F(ViewerConfig, LanguageOfTheFirstBundle) {
    EXPECT_EQ(NLVStartup::FindLanguage(CString::FromUtf8(m_program)), L"de-de");
    EXPECT_EQ(NLVStartup::FindLanguage(CString::FromUtf8(m_medium)), L"");
    // Without a bundle nothing is written.
    NLVStartup::SetStartLanguage(CString());
    NGUserInfo::SetApplicationDataURL(CString::FromUtf8(m_medium));
    NLVStartup::SetStartLanguage(CString());
    CGKey user;
    ASSERT_TRUE(user.OpenUser(CString(), false));
    EXPECT_EQ(user.GetTagCString(L"Language", CString()), L"de-de");
}

TEST_F(ViewerConfig, AnInstalledViewerIsMarkedByAStringProgramDir) {
    struct SCase {
        const char* what;
        std::function<void(CGRegKey&)> write;
        bool installed;
    } cases[] = {
        {"no key", nullptr, false},
        {"no value", [](CGRegKey&) {}, false},
        {"a number", [](CGRegKey& k) { k.SetValue(L"PROGRAMDIR", DWORD{7}); }, false},
        {"an empty string", [](CGRegKey& k) { k.SetValue(L"PROGRAMDIR", CString()); }, true},
        {"a folder", [](CGRegKey& k) { k.SetValue(L"PROGRAMDIR", CString(L"/opt/viewer")); }, true},
        {"an expandable string",
         [](CGRegKey& k) {
             const std::u16string text = u"%ROOT%";
             RG<BYTE> data;
             for (char16_t c : text) {
                 data.Add(static_cast<BYTE>(c & 0xFF));
                 data.Add(static_cast<BYTE>(c >> 8));
             }
             data.Add(0);
             data.Add(0);
             k.SetValue(L"PROGRAMDIR", data, REG_EXPAND_SZ);
         },
         true},
        {"too long", [](CGRegKey& k) { k.SetValue(L"PROGRAMDIR", CString(std::wstring(260, L'x'))); }, false},
        {"no terminating zero",
         [](CGRegKey& k) {
             RG<BYTE> data;
             data.Add('a');
             data.Add(0);
             k.SetValue(L"PROGRAMDIR", data, REG_SZ);
         },
         false},
    };
    for (const SCase& c : cases) {
        CGRegKey ostrel;
        ASSERT_TRUE(ostrel.Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Ostrel", KEY_ALL_ACCESS, true));
        ostrel.DeleteKey(L"DICOMViewer", true);
        if (c.write) {
            CGRegKey marker;
            ASSERT_TRUE(marker.Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Ostrel\\DICOMViewer\\3.1.4", KEY_ALL_ACCESS, true));
            c.write(marker);
        }
        EXPECT_EQ(NLVStartup::IsViewerInstalled(), c.installed) << c.what;
    }
}

} // namespace
