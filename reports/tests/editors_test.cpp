// The report editors without a display: the checks of the page scripts and
// answers, the choice of editor, commander and tag script by the settings,
// the numbered copies of the report page, the plain-text editor's save
// into pydicom's CT_small study (read back by dsrdump and dciodvfy) and its
// print into a PDF file (read back by pdftotext and pdfinfo).
#include "reports_fixture.h"

#include "reports/editors/browserctrl.h"
#include "reports/editors/doccommander.h"
#include "reports/editors/editorfactory.h"
#include "reports/editors/htmlcommander.h"
#include "reports/editors/pagescript.h"
#include "reports/editors/plaintextctrl.h"
#include "reports/editors/wordcommander.h"
#include "reports/settings/reportsettingprofile.h"

#include "keystudy.h"

#include "basecraft/guidgen.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "platform/printing.h"
#include "tagstream/set.h"
#include "tagwidgets/taghandler.h"
#include "testsupport/tempdir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <typeinfo>

// Qt's printing keeps fontconfig's caches to the end.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class ReportEditors : public NTest::CReportsTest {
protected:
    void SetUp() override {
        NTest::CReportsTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        m_work = m_dir / "work";
        CBrowserCtrl::SetWorkFolderForTest(CString::FromUtf8(m_work));
        m_page = m_dir / "report.htm";
        std::ofstream(m_page) << "<html><body>report</body></html>";
        m_profile.SetHtmlScriptFile(CString::FromUtf8(m_page), false);
        m_profile.SetControlTypeStructured(1, false);
    }
    void TearDown() override {
        CBrowserCtrl::SetWorkFolderForTest(CString());
        NTest::CReportsTest::TearDown();
    }
    std::vector<std::string> WorkFiles() const {
        std::vector<std::string> names;
        if (std::filesystem::exists(m_work))
            for (const auto& entry : std::filesystem::directory_iterator(m_work))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string m_work;
    std::string m_page;
    CReportSettingProfile m_profile;
};

TEST_F(ReportEditors, ScriptFormatsAndAnswersOfThePage) {
    const struct {
        const wchar_t* format;
        bool ok;
        int logged;
    } formats[] = {
        {L"SetText(%s);", true, 0},        {L"SetText(%s, %s);", false, 31713}, {L"SetText(%d);", false, 31714},
        {L"SetText(text);", false, 31712}, {L"Set(%s); // 100%", false, 31713}, {L"SetText(%);", false, 31714},
    };
    for (const auto& c : formats) {
        const std::size_t before = c.logged ? Logged(c.logged).size() : 0;
        EXPECT_EQ(CheckSetTextFormat(c.format), c.ok) << CString(c.format).ToUtf8();
        if (c.logged) {
            EXPECT_EQ(Logged(c.logged).size(), before + 1) << CString(c.format).ToUtf8();
        }
    }
    // What keeps the user in a report: "0", "false" and "no", in any case.
    const struct {
        const wchar_t* answer;
        bool refuses;
    } answers[] = {{L"No", true},     {L"FALSE", true}, {L"0", true},     {L"no", true},   {L"00", false},
                   {L"maybe", false}, {L"", false},     {L"true", false}, {L" no", false}, {L"1", false}};
    for (const auto& c : answers) EXPECT_EQ(IsRefusingAnswer(c.answer), c.refuses) << CString(c.answer).ToUtf8();
}

// Tag values cross as JSON string literals: nothing of a value ends its
// literal, and ordinary script text stays as written.
TEST_F(ReportEditors, TagLinesCarryValuesAsLiterals) {
    NDcm::CSet set;
    set.InsertValue(NDcm::CTag(0x0010, 0x0010), CString(L"O'Brien"));
    set.InsertValue(NDcm::CTag(0x0008, 0x1030), CString(L"x'); alert(1); //"));
    set.InsertValue(NDcm::CTag(0x0010, 0x4000), CString(L"line1\r\nline2 \"q\" </script> \u00e9\U0001F600"));
    NVevavAzo::CTagHandler handler(false);
    handler.AddSet(set);
    const struct {
        const wchar_t* line;
        const wchar_t* prepared;
    } cases[] = {
        {L"SetTag('PatientName', '@00100010@');", L"SetTag('PatientName', \"O'Brien\");"},
        {L"SetTag(\"Name\", \"@00100010@\");", L"SetTag(\"Name\", \"O'Brien\");"},
        {L"SetTag('Study', '@00081030@');", L"SetTag('Study', \"x'); alert(1); //\");"},
        {L"SetTag('Study', @00081030@);", L"SetTag('Study', \"x'); alert(1); //\");"},
        {L"SetTag('C', 'Name: @00100010@ it\\'s');", L"SetTag('C', \"Name: O'Brien it's\");"},
        {L"SetTag('Note', '@00104000@');",
         L"SetTag('Note', \"line1\\r\\nline2 \\\"q\\\" \\u003c/script\\u003e \\u00e9\\ud83d\\ude00\");"},
        {L"SetTag('Plain', 'it\\'s');", L"SetTag('Plain', 'it\\'s');"},
        {L"SetTag('Open', '@00100010@);", L"SetTag('Open', '@00100010@);"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrepareTagLine(c.line, handler).ToUtf8(), CString(c.prepared).ToUtf8()) << CString(c.line).ToUtf8();
}

// The editor, the commander and the tag script that each combination of settings gives.
TEST_F(ReportEditors, EditorCommanderAndTagScriptFollowTheSettings) {
    enum EEditor { none, plain, browser };
    const struct {
        bool local;
        int remote, detached, structured;
        EEditor editor;
        bool html;
        int tags; // 0 none, 1 HTML lines, 2 word-processor fields
    } cases[] = {
        {true, 0, 0, 0, plain, false, 0},   {true, 0, 0, 1, browser, true, 1},   {true, 0, 0, 2, browser, false, 2},
        {true, 0, 0, 3, none, true, 0},     {true, 1, 1, 0, plain, false, 0},    {false, 0, 0, 3, plain, false, 0},
        {false, 0, 1, 0, browser, true, 1}, {false, 0, 2, 0, browser, false, 2}, {false, 1, 0, 1, browser, true, 0},
        {false, 1, 2, 1, browser, true, 2},
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.local) + "/" + std::to_string(c.remote) + "/" +
                                 std::to_string(c.detached) + "/" + std::to_string(c.structured);
        CSettingMgr::Instance()->SetReportingLocal(c.local, false);
        CReportSettingProfile profile(m_profile);
        profile.SetRemoteType(c.remote, false);
        profile.SetControlTypeDetached(c.detached, false);
        profile.SetControlTypeStructured(c.structured, false);
        std::unique_ptr<CReportEditor> editor = CreateReportEditor(false, &profile);
        EXPECT_EQ(editor == nullptr, c.editor == none) << name;
        if (editor) {
            EXPECT_EQ(dynamic_cast<CBrowserCtrl*>(editor.get()) != nullptr, c.editor == browser) << name;
        }
        std::unique_ptr<CDocCommander> commander = CreateDocCommander(&profile);
        EXPECT_EQ(dynamic_cast<CHTMLCommander*>(commander.get()) != nullptr, c.html) << name;
        EXPECT_EQ(dynamic_cast<CWordCommander*>(commander.get()) != nullptr, !c.html && c.tags == 2) << name;
        const RG<CString>* tags = GetSetTagsScript(&profile);
        EXPECT_EQ(tags == nullptr ? 0 : tags == &profile.GetHtmlSetTagsScript() ? 1 : 2, c.tags) << name;
        // A commander that finds no page attaches to nothing.
        EXPECT_EQ(AttachDocCommander(&profile, nullptr), nullptr) << name;
    }
    // A browser profile with a plain-text page type makes an editor that never shows.
    CSettingMgr::Instance()->SetReportingLocal(false, false);
    CReportSettingProfile browserProfile(m_profile);
    browserProfile.SetRemoteType(1, false);
    browserProfile.SetControlTypeDetached(0, false);
    const std::size_t before = Logged(31681).size();
    std::unique_ptr<CReportEditor> editor = CreateReportEditor(false, &browserProfile);
    ASSERT_NE(dynamic_cast<CBrowserCtrl*>(editor.get()), nullptr);
    EXPECT_EQ(Logged(31681).size(), before + 1);
    EXPECT_FALSE(editor->CreateEditor(nullptr));
}

// Each editor works on a copy of its own, which goes with it; a copy left
// behind only moves the next editor on; a read-only page gives a writable
// copy; a missing page, or one without extension, gives no editor window.
TEST_F(ReportEditors, EachEditorHasItsOwnCopyOfThePage) {
    ::chmod(m_page.c_str(), 0444);
    std::vector<std::unique_ptr<CBrowserCtrl>> editors;
    for (int i = 0; i < 10; ++i) {
        editors.push_back(std::make_unique<CBrowserCtrl>(false, &m_profile, CString()));
        EXPECT_TRUE(editors.back()->IsReady());
        const std::string copy = m_work + "/scrpt" + std::to_string(i + 1) + ".htm";
        EXPECT_EQ(editors.back()->GetScriptCopyPath().ToUtf8(), copy);
        // Checked by its mode bits: a test run as root could write any file.
        const auto perms = std::filesystem::status(copy).permissions();
        EXPECT_NE(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none) << copy;
    }
    EXPECT_EQ(WorkFiles().size(), 10u);
    editors.clear();
    EXPECT_TRUE(WorkFiles().empty());

    std::ofstream(m_work + "/scrpt1.htm") << "left by a crash";
    {
        CBrowserCtrl editor(false, &m_profile, CString());
        EXPECT_EQ(editor.GetScriptCopyPath().ToUtf8(), m_work + "/scrpt2.htm");
    }
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{"scrpt1.htm"});

    const struct {
        std::string page;
        int logged;
    } broken[] = {{m_dir / "missing.htm", 31682}, {m_dir / "noextension", 31683}};
    std::ofstream(m_dir / "noextension") << "<html></html>";
    for (const auto& c : broken) {
        CReportSettingProfile profile(m_profile);
        profile.SetHtmlScriptFile(CString::FromUtf8(c.page), false);
        CBrowserCtrl editor(false, &profile, CString());
        EXPECT_FALSE(editor.IsReady()) << c.page;
        EXPECT_FALSE(editor.CreateEditor(nullptr)) << c.page;
        EXPECT_EQ(Logged(c.logged).size(), 1u) << c.page;
    }
}

// The plain-text editor's save makes a new report version in the study,
// numbered after the report shown, with line feeds at the end dropped.
TEST_F(ReportEditors, PlainTextSavesNewReportVersions) {
    for (const bool keepOld : {false, true}) {
        const std::string name = keepOld ? "kept" : "replaced";
        m_profile.SetSaveOldVersions(keepOld, false);
        std::unique_ptr<CDStudy> study = NTest::CtSmallStudy();
        const int newSeries = study->GetNewSeriesNumber();
        CPlainTextCtrl editor(false, &m_profile);
        ASSERT_TRUE(editor.ShowStudyReport(study.get(), nullptr));
        CString text;
        ASSERT_TRUE(editor.GetText(&text));
        EXPECT_EQ(text, CString()) << name;

        ASSERT_TRUE(editor.SetText(L"Findings\n\n\n", study.get(), nullptr, nullptr));
        ASSERT_TRUE(editor.SaveReport());
        CDStructuredReport* first = CDStructuredReport::FindMainOstrelReport(study.get());
        ASSERT_NE(first, nullptr);
        CString stored;
        ASSERT_TRUE(first->GetSimpleReport(&stored));
        EXPECT_EQ(stored, CString(L"Findings")) << name;
        int number = -1;
        EXPECT_TRUE(first->GetValue(NDcm::tagSeriesNumber, &number));
        EXPECT_EQ(number, newSeries) << name;
        EXPECT_TRUE(first->GetValue(NDcm::tagInstanceNumber, &number));
        EXPECT_EQ(number, 0) << name;
        const CGUID firstUid = first->GetInstanceUID();

        // The saved report shown again and saved once more.
        ASSERT_TRUE(editor.ShowStudyReport(study.get(), nullptr));
        ASSERT_TRUE(editor.GetText(&text));
        EXPECT_EQ(text, CString(L"Findings")) << name;
        ASSERT_TRUE(editor.SetText(L"Findings\r\nNo change.", study.get(), nullptr, nullptr));
        CGUID uid;
        CDStructuredReport* next = first;
        CreateReportVersion(&uid, &m_profile, study.get(), &next);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(uid.IsValid(), !keepOld) << name;
        if (!keepOld) {
            EXPECT_EQ(uid, firstUid) << name;
        }
        EXPECT_TRUE(next->GetValue(NDcm::tagSeriesNumber, &number));
        EXPECT_EQ(number, newSeries) << name;
        EXPECT_TRUE(next->GetValue(NDcm::tagInstanceNumber, &number));
        EXPECT_EQ(number, 1) << name;
        EXPECT_NE(study->FindStructuredReport(firstUid), nullptr) << name;

        // The report as the peers read it, written with its study.
        ASSERT_TRUE(editor.SaveReport());
        CDStructuredReport* saved = CDStructuredReport::FindMainOstrelReport(study.get());
        ASSERT_NE(saved, nullptr);
        if (!keepOld) {
            EXPECT_EQ(saved->GetInstanceUID(), firstUid) << name;
        }
        const std::string path = m_dir / ("sr-" + name + ".dcm");
        ASSERT_TRUE(NTest::WriteWithStudy(*saved, path));
        EXPECT_EQ(NTest::IodErrors(path), "") << name;
        std::string dump;
        ASSERT_EQ(NTest::Run("dsrdump -q '" + path + "' 2>&1", &dump), 0) << dump;
        EXPECT_NE(dump.find("Findings"), std::string::npos) << dump;
        EXPECT_NE(dump.find("No change."), std::string::npos) << dump;
    }
}

// One sheet: the header and the text; a text longer than the sheet ends in the truncation mark.
TEST_F(ReportEditors, PlainTextPrintsOneSheet) {
    ::setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::chmod(m_dir.Path().c_str(), 0700);
    CString longText;
    for (int i = 0; i < 400; ++i) longText += L"Line of the findings that goes on\r\n";
    const struct {
        const char* name;
        CString text;
        bool truncated;
    } cases[] = {{"short", L"Findings: none.\r\nImpression: normal", false}, {"long", longText, true}};
    for (const auto& c : cases) {
        const std::string pdf = m_dir / (std::string(c.name) + ".pdf");
        HDC printer = NPlat::CreatePrinterDC(CString::FromUtf8(pdf));
        ASSERT_NE(printer, nullptr);
        CPlainTextCtrl editor(false, &m_profile);
        editor.SetText(c.text, nullptr, nullptr, nullptr);
        EXPECT_TRUE(editor.Print(L"Doe^John 12345", printer, CString()));
        NPlat::DeleteDC(printer);
        std::string text, info;
        ASSERT_EQ(NTest::Run("pdftotext -layout '" + pdf + "' - 2>&1", &text), 0) << text;
        ASSERT_EQ(NTest::Run("pdfinfo '" + pdf + "' 2>&1", &info), 0) << info;
        EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
        EXPECT_NE(text.find("Doe^John 12345"), std::string::npos) << text;
        EXPECT_NE(text.find(c.truncated ? "Line of the findings" : "Impression: normal"), std::string::npos) << text;
        EXPECT_EQ(text.find("<--Truncated-->") != std::string::npos, c.truncated) << c.name;
    }
    EXPECT_FALSE(CPlainTextCtrl(false, &m_profile).Print(L"header", nullptr, CString()));
}

// JSON literals are ASCII and cannot end early.
TEST_F(ReportEditors, JsonLiterals) {
    EXPECT_EQ(NPageScript::JsonString(L"a\"b\\c\r\n\t</script>&\u2028\u00fc\U0001F600\x01").ToUtf8(),
              "\"a\\\"b\\\\c\\r\\n\\t\\u003c/script\\u003e\\u0026\\u2028\\u00fc\\ud83d\\ude00\\u0001\"");
}

} // namespace
