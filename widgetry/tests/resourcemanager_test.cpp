// Language bundles: loaded beside each registered module for the user's
// language, checked against the module's "LanguageVersion", "en-us" when the
// language is not complete, and no path built from a code of another form.
#include "widgetry/resourcemanager.h"

#include "basecraft/guserinfo.h"
#include "basecraft/userinfo.h"
#include "platform/module.h"
#include "platform/ui/dlgtemplate.h"
#include "platform/ui/resources.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace {

namespace fs = std::filesystem;

int g_widgetry, g_tagwidgets, g_plain;
std::map<HINSTANCE, CString>& Files() {
    static std::map<HINSTANCE, CString> files;
    return files;
}
CString FileOf(HINSTANCE module) { return Files()[module]; }

const HINSTANCE kWidgetry = &g_widgetry;
const HINSTANCE kTagWidgets = &g_tagwidgets;
const HINSTANCE kPlain = &g_plain; // a module without a language version

std::string BuildDir() {
    return fs::path(
               NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode))
                   .ToUtf8())
        .parent_path()
        .string();
}

class ResourceManager : public ::testing::Test {
protected:
    void SetUp() override {
        // Copies of real libraries stand for the modules: their version
        // records are what the manager reads.
        const std::string bin = BuildDir();
        fs::copy_file(bin + "/libWidgetry.so", m_dir / "libWidgetry.so");
        fs::copy_file(bin + "/libWidgetry.so", m_dir / "libTagWidgets.so");
        fs::copy_file(bin + "/libLvUiCore.so", m_dir / "libPlain.so");
        Files()[kWidgetry] = CString::FromUtf8(m_dir / "libWidgetry.so");
        Files()[kTagWidgets] = CString::FromUtf8(m_dir / "libTagWidgets.so");
        Files()[kPlain] = CString::FromUtf8(m_dir / "libPlain.so");
        m_oldQuery = CUIResourceManager::SetModuleFileQuery(&FileOf);
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(m_dir.Path()));
        for (const char* lang : {"en-us", "de-de"}) {
            Bundle(std::string("Widgetry_") + lang, "1", std::string("W ") + lang);
            Bundle(std::string("TagWidgets_") + lang, "1", std::string("T ") + lang);
        }
    }
    void TearDown() override {
        CUIResourceManager::SetModuleFileQuery(m_oldQuery);
        NGUserInfo::SetApplicationDataURL(CString());
    }

    // A bundle with the version and one string, 60001 for Widgetry and 60002
    // for TagWidgets, reading text.
    void Bundle(const std::string& name, const std::string& version, const std::string& text) {
        const std::string id = name.rfind("Widgetry", 0) == 0 ? "60001" : "60002";
        const std::string source = m_dir / (name + ".json");
        NTest::WriteFile(source,
                         "{\"LanguageVersion\": \"" + version + "\", \"strings\": {\"" + id + "\": \"" + text + "\"}}");
        ASSERT_EQ(NTest::Run("/usr/bin/python3 " LV_BUNDLE_GENERATOR " " + (m_dir / (name + ".lvlang")) + " " + source), 0);
    }
    static std::string Text(UINT id) {
        CString text;
        NUi::LoadStringW(id, &text);
        return text.ToUtf8();
    }

    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
    CGUserInfo m_user;
    CUIResourceManager::ModuleFileQuery m_oldQuery = nullptr;
};

TEST_F(ResourceManager, LanguageSetAfterRegisteringLoadsBundlesOfEveryModule) {
    CUIResourceManager manager(&m_user);
    manager.Register(kWidgetry);
    manager.Register(kTagWidgets);
    EXPECT_EQ(Text(60001), "");
    m_user.SetLanguage(L"de-de");
    EXPECT_EQ(Text(60001), "W de-de");
    EXPECT_EQ(Text(60002), "T de-de");
    EXPECT_EQ(m_log.Logged(11635), std::vector<std::string>{"Using language: de-de"});
    EXPECT_EQ(m_log.Logged(10017).size(), 2u);

    // A later language leaves the loaded bundles alone.
    m_user.SetLanguage(L"fr-fr");
    EXPECT_EQ(Text(60001), "W de-de");
    EXPECT_EQ(m_log.Logged(10017).size(), 2u);

    // Unregistering takes the bundle out of the chain; an unknown module is ignored.
    manager.Unregister(kWidgetry);
    manager.Unregister(kPlain);
    EXPECT_EQ(Text(60001), "");
    EXPECT_EQ(Text(60002), "T de-de");
}

TEST_F(ResourceManager, IncompleteLanguageFallsBackForAllModules) {
    fs::remove(m_dir / "TagWidgets_de-de.lvlang");
    CUIResourceManager manager(&m_user);
    manager.Register(kWidgetry);
    manager.Register(kTagWidgets);
    m_user.SetLanguage(L"de-de");
    EXPECT_EQ(m_log.Logged(11633), std::vector<std::string>{"Language DLL for language de-de not found: tagwidgets"});
    EXPECT_EQ(m_log.Logged(11634),
              std::vector<std::string>{"Requested language 'de-de' not found. Falling back to 'en-us'."});
    EXPECT_EQ(Text(60001), "W en-us");
    EXPECT_EQ(Text(60002), "T en-us");
}

TEST_F(ResourceManager, RefusedBundlesThrowAndKeepNothing) {
    struct Refusal {
        const char* name;
        std::function<void(NTest::CTempDir&)> prepare;
        HINSTANCE module;
        int logged;
    };
    const std::vector<Refusal> cases = {
        {"language version 2", [&](NTest::CTempDir&) { Bundle("Widgetry_de-de", "2", "W two"); }, kWidgetry, 11632},
        {"no bundle", [](NTest::CTempDir& d) { fs::remove(d / "Widgetry_de-de.lvlang"); }, kWidgetry, 11630},
        {"broken bundle",
         [](NTest::CTempDir& d) { NTest::WriteFile(d / "Widgetry_de-de.lvlang", "LVRB\x01\0\0\0garbage"); }, kWidgetry,
         10016},
        {"module without language version", [&](NTest::CTempDir&) { Bundle("Plain_de-de", "1", "P"); }, kPlain, 11631},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        NTest::CTempDir log;
        NTest::CLogCapture capture(log / "log.txt");
        c.prepare(m_dir);
        CGUserInfo user;
        user.SetLanguage(L"de-de");
        CUIResourceManager manager(&user);
        try {
            manager.Register(c.module);
            ADD_FAILURE() << "no exception";
        } catch (const CGResourceNotFoundException& e) {
            const std::string path = m_dir / (c.module == kPlain ? "Plain_de-de.lvlang" : "Widgetry_de-de.lvlang");
            EXPECT_EQ(e.ToString().ToUtf8(), "class CUIBundleNotFoundException: " + path + ": resource not found");
        }
        EXPECT_EQ(capture.Logged(c.logged).size(), 1u);
        if (c.logged != 10016) {
            EXPECT_EQ(capture.Logged(11632).size(), 1u);
        }
        EXPECT_EQ(Text(60001), "");
        // The record was not kept: unregistering finds nothing to free.
        manager.Unregister(c.module);
    }
    NTest::CTempDir log;
    NTest::CLogCapture capture(log / "log.txt");
    Bundle("Widgetry_de-de", "2", "W two");
    CGUserInfo user;
    user.SetLanguage(L"de-de");
    CUIResourceManager manager(&user);
    EXPECT_THROW(manager.Register(kWidgetry), CUIBundleNotFoundException);
    EXPECT_EQ(capture.Logged(11632),
              std::vector<std::string>{m_dir / "Widgetry_de-de.lvlang" +
                                       ": wrong version of resource DLL (version: 2) but should be version: 1"});
}

// Run under strace by the test "widgetry_language_paths": no file name is
// ever built from these codes.
TEST_F(ResourceManager, HostileLanguageCodesCountAsMissing) {
    const std::vector<const wchar_t*> hostile = {L"../x", L"de/../../x", L"DE-DE", L"de_de",    L"de-de ",
                                                 L"x",    L"en-us\n",    L"abcd",  L"de-abcde", L"%s%s"};
    for (const wchar_t* code : hostile) {
        SCOPED_TRACE(CString(code).ToUtf8());
        EXPECT_FALSE(CUIResourceManager::IsLanguageCode(code));
        CGUserInfo later;
        CUIResourceManager manager(&later);
        manager.Register(kWidgetry);
        later.SetLanguage(code);
        EXPECT_EQ(Text(60001), "W en-us");

        CGUserInfo early;
        early.SetLanguage(code);
        CUIResourceManager other(&early);
        other.Register(kTagWidgets);
        EXPECT_EQ(Text(60002), "T en-us");
    }
    EXPECT_EQ(m_log.Logged(11634).size(), hostile.size());
    for (const wchar_t* good : {L"de", L"de-de", L"gsw-latn", L"en-us"})
        EXPECT_TRUE(CUIResourceManager::IsLanguageCode(good));
}

TEST_F(ResourceManager, BuiltInTemplatesBeforeAnyLanguage) {
    // Widgetry's own templates come with the library itself.
    const auto box = NUi::FindDialogTemplate(19001);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->rect, CRect(0, 0, 390, 55));
    EXPECT_EQ(box->fontFace, CString(L"MS Sans Serif"));
    EXPECT_EQ(box->items.size(), 7u);
    EXPECT_TRUE(box->HasItem(1006));
    const auto directions = NUi::FindDialogTemplate(19023);
    ASSERT_TRUE(directions);
    ASSERT_EQ(directions->items.size(), 1u);
    EXPECT_EQ(directions->items[0].id, 19024u);
    EXPECT_EQ(directions->items[0].rect, CRect(0, 0, 85, 15));
}

TEST(ResourceBundle, BrokenFilesAreRefusedWhole) {
    CString error;
    const CString path = CString::FromUtf8(BuildDir() + "/Widgetry_en-us.lvlang");
    ASSERT_TRUE(NUi::CResourceBundle::Load(path, &error)) << error.ToUtf8();
    const std::string bytes = NTest::ReadFile(path.ToUtf8());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // Every shorter file is refused.
    for (std::size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(NUi::CResourceBundle::FromBytes(data, n, &error)) << n;
    // Flipped bytes never crash nor read outside the file.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::string copy = bytes;
        copy[i] = static_cast<char>(copy[i] ^ 0xFF);
        NUi::CResourceBundle::FromBytes(reinterpret_cast<const unsigned char*>(copy.data()), copy.size(), &error);
    }
    EXPECT_FALSE(NUi::CResourceBundle::Load(L"/nonexistent/x.lvlang", &error));
}

} // namespace

namespace {

// Bitmaps and animations travel in the bundle as their files; the generator
// refuses a file of another kind.
TEST(ResourceBundle, BitmapsAndAnimations) {
    NTest::CTempDir dir;
    // A 1 x 1 BMP of the mask colour and the smallest GIF header.
    const std::string bmp("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x04\0\0\0"
                          "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x00\x80\x80\0",
                          58);
    NTest::WriteFile(dir / "mask.bmp", bmp);
    NTest::WriteFile(dir / "wait.gif", "GIF89a\x01\0\x01\0\0\0\0;");
    NTest::WriteFile(dir / "src.json", "{\"LanguageVersion\": \"1\", \"bitmaps\": {\"700\": \"mask.bmp\"}, "
                                       "\"animations\": {\"701\": \"wait.gif\"}}");
    ASSERT_EQ(NTest::Run("/usr/bin/python3 " LV_BUNDLE_GENERATOR " " + (dir / "b.lvlang") + " " + (dir / "src.json")), 0);
    CString error;
    auto bundle = NUi::CResourceBundle::Load(CString::FromUtf8(dir / "b.lvlang"), &error);
    ASSERT_TRUE(bundle) << error.ToUtf8();
    ASSERT_TRUE(bundle->FindBitmap(700));
    EXPECT_EQ(std::string(bundle->FindBitmap(700)->begin(), bundle->FindBitmap(700)->end()), bmp);
    ASSERT_TRUE(bundle->FindAnimation(701));
    EXPECT_FALSE(bundle->FindBitmap(701));
    NUi::AddResourceBundle(bundle);
    const auto bytes = NUi::FindResourceBitmap(700);
    NUi::RemoveResourceBundle(bundle.get());
    bundle.reset();
    ASSERT_TRUE(bytes); // keeps its bundle's bytes alive
    EXPECT_EQ(bytes->size(), bmp.size());
    EXPECT_FALSE(NUi::FindResourceBitmap(700));

    NTest::WriteFile(dir / "bad.json", "{\"bitmaps\": {\"1\": \"wait.gif\"}}");
    std::string out;
    EXPECT_NE(
        NTest::Run("/usr/bin/python3 " LV_BUNDLE_GENERATOR " " + (dir / "x.lvlang") + " " + (dir / "bad.json") + " 2>&1", &out),
        0);
    EXPECT_NE(out.find("is no BMP"), std::string::npos) << out;
    EXPECT_FALSE(NTest::Exists(dir / "x.lvlang"));
}

} // namespace
