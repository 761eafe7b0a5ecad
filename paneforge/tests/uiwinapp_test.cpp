// The application base's start-up against a private registry: language and
// collation locale with their defaults (never written), the help options of
// the command line, the display engine's texts from the library's bundle,
// the main window made by the derived application and destroyed at exit.
#include "paneforge/framework/languagetable.h"
#include "paneforge/framework/uiwinapp.h"

#include "registry_fixture.h"

#include "basecraft/guserinfo.h"
#include "basecraft/messages.h"
#include "pixelvane/langtable.h"
#include "platform/collator.h"
#include "platform/ui/frame.h"
#include "platform/ui/resources.h"
#include "tagwidgets/username.h"

#include <gtest/gtest.h>

#include <clocale>
#include <set>
#include <string>
#include <vector>

namespace {

class CTestApp : public CUIWinApp {
public:
    explicit CTestApp(const wchar_t* name = nullptr) : CUIWinApp(name) {}
    ~CTestApp() override {
        if (m_pMainWnd) m_pMainWnd->DestroyWindow();
    }
    CWnd* CreateMainWindow() override {
        ++mainWindows;
        if (!makeWindow) return nullptr;
        auto* frame = new CFrameWnd;
        frame->Create(nullptr, L"Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600));
        return frame;
    }
    int DoMessageBox(const wchar_t* prompt, UINT type, UINT promptId) override {
        boxes.push_back(CString(prompt));
        (void)type;
        (void)promptId;
        return 1;
    }
    using CUIWinApp::UsageText;

    bool makeWindow = true;
    int mainWindows = 0;
    std::vector<CString> boxes;
};

class AppBase : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        // A known user: start-up does not ask for a name.
        NVevavAzo::SetUserName(L"Doe^Jane");
        NVevavAzo::SetUserOrganization(L"Lumivue Radiology");
        NPlat::_wsetlocale(LC_COLLATE, L"english-usa");
    }
    void TearDown() override {
        NMessageImpl::ExitMsg();
        CRegistryTest::TearDown();
    }
    static CGKey UserKey() {
        CGKey key;
        EXPECT_TRUE(key.OpenUser(CString(), true));
        return key;
    }
    static bool Stored(const wchar_t* name) {
        CString value;
        return UserKey().GetTagCString(&value, name);
    }
};

TEST_F(AppBase, MissingLanguageAndLocaleGiveTheirDefaultsAndNothingIsWritten) {
    CGUserInfo::Instance()->SetLanguage(L"de-de");
    NPlat::_wsetlocale(LC_COLLATE, L"esp");
    CTestApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.mainWindows, 1);
    ASSERT_NE(app.m_pMainWnd, nullptr);
    EXPECT_EQ(CGUserInfo::Instance()->GetLanguage(), CString(L"en-us"));
    EXPECT_EQ(CString(NPlat::_wsetlocale(LC_COLLATE, nullptr)), CString(L"english-usa"));
    EXPECT_FALSE(Stored(L"Language"));
    EXPECT_FALSE(Stored(L"Locale"));

    // The main window goes at exit, before the base's own exit.
    CWnd* main = app.m_pMainWnd;
    EXPECT_NE(main->GetSafeHwnd(), nullptr);
    app.ExitInstance();
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

TEST_F(AppBase, TheLocaleValuePicksTheCollationAndTheLogNamesWhatWasSet) {
    NTest::CLogCapture log(m_dir / "log.txt");
    struct Case {
        const wchar_t* value;
        int chAgainstCu; // the sign of comparing "ch" with "cu"
        const char* logged;
    } cases[] = {
        {L"spanish-traditional", 1, "Locale(COLLATE) set to esp (esp requested)"},
        {L"spanish-modern", -1, "Locale(COLLATE) set to esn (esn requested)"},
        {L"english-usa", -1, "Locale(COLLATE) set to english-usa (english-usa requested)"},
        // Only the exact words are translated; the run time refuses the rest
        // and the collation stays as it was (modern Spanish from the row above
        // was replaced by English, which sorts "ch" first as well).
        {L"Spanish-Traditional", -1, "Locale(COLLATE) set to  (Spanish-Traditional requested)"},
    };
    for (const Case& c : cases) {
        UserKey().SetTagCString(L"Locale", c.value);
        CTestApp app;
        ASSERT_TRUE(app.InitInstance()) << CString(c.value).ToUtf8();
        const int sign = NPlat::CollateIgnoringCase(L"ch", L"cu");
        EXPECT_EQ((sign > 0) - (sign < 0), c.chAgainstCu) << CString(c.value).ToUtf8();
        const std::vector<std::string> lines = log.Logged(11432);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find(c.logged), std::string::npos) << lines.back();
    }
    // Traditional Spanish: "ll" after "lu" too, and "ñ" after "n" in both.
    NPlat::_wsetlocale(LC_COLLATE, L"esp");
    EXPECT_GT(NPlat::CollateIgnoringCase(L"llama", L"luz"), 0);
    EXPECT_GT(NPlat::CollateIgnoringCase(L"\u00f1u", L"nz"), 0);
    NPlat::_wsetlocale(LC_COLLATE, L"esn");
    EXPECT_LT(NPlat::CollateIgnoringCase(L"llama", L"luz"), 0);
}

TEST_F(AppBase, HelpOnTheCommandLineStopsStartUpAfterShowingTheUsage) {
    const std::wstring longWord(258, L'x');
    struct Case {
        std::wstring commandLine;
        bool stops;
    } cases[] = {
        {L"", false},
        {L"-v -regserver study.dcm", false},
        {L"-?", true},
        {L"/HELP", true},
        {L"-x /h", true},
        {L"-hx", true},
        {L"h ?", false},
        {L"--h", false},
        // A word is read at most 258 characters at a time: the rest is a word of its own.
        {longWord + L"-h", true},
        {L"x" + longWord + L"-h", false},
    };
    for (const Case& c : cases) {
        CTestApp app(nullptr);
        app.m_lpCmdLine = c.commandLine.c_str();
        EXPECT_EQ(app.InitInstance(), !c.stops) << CString(c.commandLine.c_str()).ToUtf8().substr(0, 20);
        EXPECT_EQ(app.mainWindows, c.stops ? 0 : 1);
        ASSERT_EQ(app.boxes.size(), c.stops ? 1u : 0u);
        if (c.stops) {
            EXPECT_EQ(app.boxes[0], CTestApp::UsageText(app.GetAppName()));
        }
        NMessageImpl::ExitMsg();
    }
}

TEST_F(AppBase, TheUsageNamesTheProgramWithoutItsFolder) {
    EXPECT_EQ(CTestApp::UsageText(L"C:\\Program Files\\Lumivue\\Lumivue.exe"),
              CString(L"Lumivue.exe [-?][-h][-v][-regserver][-unregserver][-i][-x]\n\n"
                      L"-h\t\t: display help info\n"
                      L"-?\t\t: display help info\n"
                      L"-regserver\t: register COM interface\n"
                      L"-unregserver\t: unregister COM interface\n"));
    EXPECT_EQ(CTestApp::UsageText(L"lumivue").Left(8), CString(L"lumivue "));
}

TEST_F(AppBase, AllNinetySixEngineTextsComeFromTheLibrarysBundle) {
    std::set<UINT> ids;
    for (int entry = 0; entry < LE_ENTRY_COUNT; ++entry) ids.insert(NUILanguageTable::ResourceIdOf(entry));
    EXPECT_EQ(LE_ENTRY_COUNT, 96);
    EXPECT_EQ(ids.size(), 96u);
    EXPECT_EQ(ids.count(0), 0u);
    EXPECT_EQ(NUILanguageTable::ResourceIdOf(96), 0u);
    EXPECT_EQ(NUILanguageTable::ResourceIdOf(-1), 0u);

    // Blank the table: start-up must fill every entry again.
    for (int entry = 0; entry < LE_ENTRY_COUNT; ++entry)
        NVLanguageTable::SetString(static_cast<ELanguageEntry>(entry), CString());
    CTestApp app;
    ASSERT_TRUE(app.InitInstance());
    for (int entry = 0; entry < LE_ENTRY_COUNT; ++entry) {
        CString resource;
        EXPECT_TRUE(NUi::LoadStringW(NUILanguageTable::ResourceIdOf(entry), &resource)) << entry;
        EXPECT_FALSE(resource.IsEmpty()) << entry;
        EXPECT_EQ(NVLanguageTable::GetString(static_cast<ELanguageEntry>(entry)), resource) << entry;
    }
    // Spot checks across the runs of ids.
    EXPECT_EQ(NVLanguageTable::GetString(LE_FONT_COLOR), CString(L"Font/Color..."));
    EXPECT_EQ(NVLanguageTable::GetString(LE_DELETE), CString(L"Delete"));
    EXPECT_EQ(NVLanguageTable::GetString(LE_FORMAT_NOT_SUPPORTED), CString(L"Image format not supported"));
    EXPECT_EQ(NVLanguageTable::GetString(LE_BIPLANE_LATERAL), CString(L"Biplane lateral"));
}

TEST_F(AppBase, NoMainWindowStopsStartUpAndTheForegroundMessageNeedsAName) {
    CUIWinApp::s_dwMessageForeground = 0;
    {
        CTestApp app;
        app.makeWindow = false;
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.mainWindows, 1);
        EXPECT_EQ(CUIWinApp::s_dwMessageForeground, 0u);
    }
    NMessageImpl::ExitMsg();
    CTestApp named(L"Lumivue/Application");
    EXPECT_GE(CUIWinApp::s_dwMessageForeground, 0xC000u);
    EXPECT_EQ(CUIWinApp::s_dwMessageForeground, RegisterWindowMessageW(L"Lumivue/Application"));
    EXPECT_NE(CUIWinApp::s_dwMessageForeground, RegisterWindowMessageW(L"Another/Application"));
    EXPECT_EQ(named.m_pMainWnd, nullptr);
}

} // namespace
