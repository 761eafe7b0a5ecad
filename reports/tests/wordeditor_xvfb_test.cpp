// The report editor of word-processor documents on a real X display: the
// template made by tools/make_word_template.py opens in LibreOffice Writer,
// whose own window is kept over the editor's place; the report and the tag
// values go in, the caret waits in the first report field, typing with
// xdotool reaches a report field until the field
// is locked and again once it is unlocked, the print goes into a PDF file
// read back by pdftotext, and no Writer process is left at the end.
#include "reports/editors/browserctrl.h"
#include "reports/editors/doccommander.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/settings/settingmgr.h"

#include "qt_dialog_fixture.h"
#include "reports_bundle.h"

#include "platform/ui/webbrowser.h"
#include "platform/ui/winapp.h"
#include "platform/writer.h"
#include "tagstream/set.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>

namespace {

constexpr double kWriterWait = 120; // seconds: Writer starts slowly on a loaded machine

std::string U8(const CString& text) { return text.ToUtf8(); }

class WordEditorOnX : public NTest::CQtDialogTest {
protected:
    static void TearDownTestSuite() {
        const int pid = NPlat::WriterProcessId();
        NPlat::StopWriter();
        if (pid > 0) {
            EXPECT_NE(kill(pid, 0), 0) << "Writer " << pid << " outlived the test";
        }
    }
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        if (HasFatalFailure()) return;
        NTest::AddReportsBundle(&m_bundle);
        if (HasFatalFailure()) return;
        m_work = m_dir / "work";
        std::filesystem::create_directories(m_work);
        CBrowserCtrl::SetWorkFolderForTest(CString::FromUtf8(m_work));
        const std::string path = m_dir / "RptWord.odt";
        ASSERT_EQ(NTest::Run("python3 " LV_WORD_TEMPLATE_SCRIPT " " + path), 0);
        CSettingMgr::Instance()->SetReportingLocal(true, false);
        m_profile.SetControlTypeStructured(2, false);
        m_profile.SetWordTemplateFile(CString::FromUtf8(path), false);
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, L"Report", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(40, 40, 700, 540),
                                    nullptr, 0));
    }
    void TearDown() override {
        m_editor.reset();
        if (m_host.GetSafeHwnd()) m_host.DestroyWindow();
        CBrowserCtrl::SetWorkFolderForTest(CString());
        CSettingMgr::Instance()->Terminate();
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
        NTest::CQtDialogTest::TearDown();
    }

    void ShowDocument(const CString& text, const NDcm::CSet* tags) {
        m_editor = std::make_unique<CBrowserCtrl>(false, &m_profile, CString());
        ASSERT_TRUE(m_editor->CreateEditor(&m_host));
        m_editor->MoveWindow(0, 0, 640, 480);
        m_editor->ShowWindow(SW_SHOW);
        ASSERT_TRUE(m_editor->SetText(text, nullptr, tags, nullptr));
        ASSERT_TRUE(NTest::PumpUntil(
            m_app, [&] { return m_editor->IsDocumentComplete(); }, kWriterWait));
        ASSERT_NE(m_editor->GetWordDocument(), nullptr);
    }
    std::shared_ptr<NPlat::IWriterField> Field(const wchar_t* name) {
        NPlat::IWriterDocument* document = m_editor->GetWordDocument();
        for (int i = 1; i <= document->FieldCount(); ++i)
            if (document->Field(i)->Name() == name) return document->Field(i);
        return nullptr;
    }
    // Writer's visible window: the one its process shows.
    std::string WriterWindow() {
        std::string out;
        NTest::Run("xdotool search --onlyvisible --pid " + std::to_string(NPlat::WriterProcessId()) + " 2>/dev/null",
                   &out);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        const std::size_t last = out.rfind('\n');
        return last == std::string::npos ? out : out.substr(last + 1);
    }
    // Types into the field at its start, through the X server.
    void TypeInto(const wchar_t* name, const std::string& keys) {
        Field(name)->PlaceCursor();
        const std::string window = WriterWindow();
        ASSERT_FALSE(window.empty());
        ASSERT_EQ(NTest::Run("xdotool windowfocus --sync " + window + " type --delay 20 " + keys), 0);
    }
    // Types into a field that takes the keys and waits until it has them.
    void TypeAndWait(const wchar_t* name, const std::string& keys) {
        TypeInto(name, keys);
        EXPECT_TRUE(NTest::PumpUntil(
            m_app, [&] { return Field(name)->Result().Find(CString::FromUtf8(keys).GetString()) >= 0; },
            kWriterWait));
    }
    // Types into a field that must not take the keys, then into the tag
    // field, which is never locked, and waits until that has its key: the
    // keys before it have been handled by then (or, had the caret moved
    // first, went to the tag field: the locked field gets none either way).
    void TypeAndSettle(const wchar_t* name, const std::string& keys) {
        TypeInto(name, keys);
        TypeInto(L"_00100010_", "S");
        EXPECT_TRUE(NTest::PumpUntil(
            m_app, [&] { return Field(L"_00100010_")->Result().Find(L'S') >= 0; }, kWriterWait));
        auto tag = Field(L"_00100010_");
        tag->SetResult(CString());
    }

    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
    std::string m_work;
    CReportSettingProfile m_profile;
    std::unique_ptr<CBrowserCtrl> m_editor;
    CWnd m_host;
};

// One test: a second web profile in one process does not start, and each
// start of Writer takes seconds.
TEST_F(WordEditorOnX, TheDocumentShowsOverTheEditorTakesTheReportAndLocksItsFields) {
    NDcm::CSet tags;
    tags.InsertValue(NDcm::CTag(0x0010, 0x0010), CString(L"Doe^Jane"));
    ShowDocument(L"Report field #1\nFindings\nReport field #2\nImpression", &tags);
    EXPECT_EQ(U8(Field(L"ReportText1")->Result()), "Findings");
    EXPECT_EQ(U8(Field(L"ReportText2")->Result()), "Impression");
    EXPECT_FALSE(Field(L"_00100010_")->Result().IsEmpty());
    EXPECT_NE(m_editor->GetWordDocument()->Text().Find(L"StartupScript ran"), -1);
    EXPECT_TRUE(m_editor->GetWordDocument()->IsFormProtected());
    EXPECT_EQ(m_editor->GetEditStatus(), eEditUnchanged);

    // Writer's own window stands over the editor's place.
    const std::string window = WriterWindow();
    ASSERT_FALSE(window.empty());
    std::string geometry;
    NTest::Run("xdotool getwindowgeometry --shell " + window, &geometry);
    CRect place;
    m_editor->GetBrowser()->GetWindowRect(&place);
    EXPECT_NE(geometry.find("WIDTH=" + std::to_string(place.Width()) + "\n"), std::string::npos) << geometry;

    CString text;
    EXPECT_TRUE(m_editor->GetText(&text));
    EXPECT_EQ(U8(text), "Report field #1\nFindings\nReport field #2\nImpression");

    const std::string pdf = m_dir / "report.pdf";
    EXPECT_TRUE(m_editor->Print(L"header", nullptr, CString::FromUtf8(pdf)));
    std::string printed;
    ASSERT_EQ(NTest::Run("pdftotext " + pdf + " -", &printed), 0);
    EXPECT_NE(printed.find("Findings"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Impression"), std::string::npos) << printed;
    EXPECT_FALSE(m_editor->Print(L"header", nullptr, L"lv-no-such-queue"));

    // A browser that shows an HTML page has no document to attach to.
    {
        CReportSettingProfile html;
        html.SetControlTypeStructured(1, false);
        html.SetHtmlScriptFile(CString::FromUtf8(LV_REPORTS_DATA "/editor_page.htm"), false);
        CBrowserCtrl page(false, &html, CString());
        ASSERT_TRUE(page.CreateEditor(&m_host));
        ASSERT_TRUE(page.SetText(L"text", nullptr, nullptr, nullptr));
        ASSERT_TRUE(NTest::PumpUntil(
            m_app, [&] { return page.IsDocumentComplete(); }, kWriterWait));
        EXPECT_EQ(AttachDocCommander(&m_profile, page.GetBrowser()), nullptr);
    }

    // The caret waits at the start of the first report field: keys typed
    // into Writer's window go there, and the report has changed.
    ASSERT_FALSE(WriterWindow().empty());
    ASSERT_EQ(NTest::Run("xdotool windowfocus --sync " + WriterWindow() + " type --delay 20 P"), 0);
    EXPECT_TRUE(NTest::PumpUntil(
        m_app, [&] { return Field(L"ReportText1")->Result().Find(L'P') >= 0; }, kWriterWait));
    EXPECT_EQ(U8(Field(L"ReportText1")->Result()), "PFindings");
    EXPECT_EQ(m_editor->GetEditStatus(), eEditChanged);
    Field(L"ReportText1")->SetResult(L"Findings");

    // Typing reaches a report field only while it is unlocked.
    TypeAndWait(L"ReportText1", "Q");
    EXPECT_EQ(U8(Field(L"ReportText1")->Result()), "QFindings");
    EXPECT_EQ(U8(Field(L"ReportText2")->Result()), "Impression");
    EXPECT_EQ(m_editor->GetEditStatus(), eEditChanged);

    std::unique_ptr<CDocCommander> commander = AttachDocCommander(&m_profile, m_editor->GetBrowser());
    ASSERT_NE(commander, nullptr);
    EXPECT_TRUE(commander->SetReadOnly(true, CString()));
    for (const wchar_t* name : {L"ReportText1", L"ReportText2", L"ReportText3"}) TypeAndSettle(name, "Z");
    EXPECT_EQ(U8(Field(L"ReportText1")->Result()), "QFindings");
    EXPECT_EQ(U8(Field(L"ReportText2")->Result()), "Impression");
    EXPECT_EQ(U8(Field(L"ReportText3")->Result()), "");

    commander = AttachDocCommander(&m_profile, m_editor->GetBrowser());
    EXPECT_TRUE(commander->SetReadOnly(false, CString()));
    TypeAndWait(L"ReportText2", "W");
    EXPECT_EQ(U8(Field(L"ReportText2")->Result()), "WImpression");
}

} // namespace
