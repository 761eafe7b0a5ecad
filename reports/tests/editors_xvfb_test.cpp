// The browser report editor on a real X display over the web module, with
// our fixture page, whose functions log their calls: a hostile text and
// hostile tag values reach the page exactly and nothing of them runs; the
// page gets its exchange field; it loads the files beside it and nothing
// from elsewhere; the editor asks the page whether the user may leave; a
// page that does not answer is given up after the time-out while the
// program keeps serving its messages; the page prints into a PDF file read
// back by pdftotext, and an unknown printer queue answers false.
#include "reports/editors/browserctrl.h"
#include "reports/editors/htmlcommander.h"
#include "reports/editors/pagescript.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/settings/settingmgr.h"

#include "qt_dialog_fixture.h"
#include "reports_bundle.h"

#include "platform/ui/webbrowser.h"
#include "platform/ui/winapp.h"
#include "tagstream/set.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr double kPageWait = 120; // seconds: Chromium starts slowly on a loaded machine

// Counts the messages it is sent, and from inside them tries a call into the page.
class CEditorHost : public CWnd {
public:
    static UINT Message() {
        static const UINT id = RegisterWindowMessageW(L"LvEditorTestHost");
        return id;
    }
    CWebBrowser* browser = nullptr;
    int served = 0;
    NPageScript::EOutcome inner = NPageScript::EOutcome::Answered;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == Message()) {
            ++served;
            inner = NPageScript::Evaluate(browser, L"return 1;", 60).outcome;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class BrowserEditorOnX : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        if (HasFatalFailure()) return;
        NTest::AddReportsBundle(&m_bundle);
        if (HasFatalFailure()) return;

        m_work = m_dir / "work";
        std::filesystem::create_directories(m_work);
        CBrowserCtrl::SetWorkFolderForTest(CString::FromUtf8(m_work));
        std::ofstream(m_work + "/beside.js") << "window.besideLoaded = true;\n";
        std::ofstream(m_dir / "outside.js") << "window.outsideLoaded = true;\n";
        std::ofstream(m_dir / "outside.htm") << "<html><body>outside</body></html>\n";

        CSettingMgr* settings = CSettingMgr::Instance();
        settings->SetReportingLocal(true, false);
        settings->SetPageScriptTimeout(60, false);
        m_profile.SetControlTypeStructured(1, false);
        m_profile.SetHtmlScriptFile(CString::FromUtf8(LV_REPORTS_DATA "/editor_page.htm"), false);
        m_profile.SetHtmlScriptLanguage(1, false);
        m_profile.SetHtmlSetTextScript(L"SetText(%s);", false);
        m_profile.SetHtmlGetTextScript(L"GetText();", false);
        m_profile.SetHtmlSetReadOnlyScript(L"SetReadOnly();", false);
        m_profile.SetBrowserIsReadyScript(L"IsReadyToLeave();", false);
        RG<CString> tags;
        tags.Add(L"SetTag('PatientName', '@00100010@');");
        tags.Add(L"SetTag(\"PatientID\", \"@00100020@\");");
        tags.Add(L"SetTag('StudyDescription', '@00081030@');");
        m_profile.SetHtmlSetTagsScript(tags, false);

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

    // An editor showing the page with the text and the tag values, filled in.
    void ShowPage(const CString& text, const NDcm::CSet* tags) {
        m_editor = std::make_unique<CBrowserCtrl>(false, &m_profile, L"SetReadOnly();");
        ASSERT_TRUE(m_editor->CreateEditor(&m_host));
        m_editor->MoveWindow(0, 0, 640, 480);
        m_editor->ShowWindow(SW_SHOW);
        m_host.browser = m_editor->GetBrowser();
        ASSERT_NE(m_host.browser, nullptr);
        ASSERT_TRUE(m_editor->SetText(text, nullptr, tags, nullptr));
        // The page is filled in before the load's message returns.
        ASSERT_TRUE(NTest::PumpUntil(
            m_app, [&] { return m_editor->IsDocumentComplete(); }, kPageWait));
    }
    CString Eval(const std::string& script) {
        bool done = false;
        CString out;
        EXPECT_TRUE(m_editor->GetBrowser()->RunScript(CString::FromUtf8(script), [&](const CString& r) {
            out = r;
            done = true;
        }));
        EXPECT_TRUE(NTest::PumpUntil(
            m_app, [&] { return done; }, kPageWait))
            << script;
        return out;
    }

    void TextsAndValuesReachThePageExactly();
    void AsksThePageWhetherTheUserMayLeave();
    void TheShippedPageKeepsTheUsersTextWhenAsked();
    void APageThatNeverAnswersIsGivenUp();
    void PrintsOnTheNamedPrinter();

    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
    std::string m_work;
    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
    CReportSettingProfile m_profile;
    CEditorHost m_host;
    std::unique_ptr<CBrowserCtrl> m_editor;
};

// Qt WebEngine starts once per process: the parts run in one test, each
// with an editor of its own.
TEST_F(BrowserEditorOnX, ShowsReadsAsksTimesOutAndPrints) {
    TextsAndValuesReachThePageExactly();
    if (HasFatalFailure()) return;
    AsksThePageWhetherTheUserMayLeave();
    if (HasFatalFailure()) return;
    TheShippedPageKeepsTheUsersTextWhenAsked();
    if (HasFatalFailure()) return;
    PrintsOnTheNamedPrinter();
    if (HasFatalFailure()) return;
    APageThatNeverAnswersIsGivenUp();
}

void BrowserEditorOnX::TextsAndValuesReachThePageExactly() {
    SCOPED_TRACE("texts and values");
    const CString text = L"He said \"no\" & it's </script><script>alert(2)</script> C:\\dir\\x \\u0041 'q'\r\n"
                         L"Zeile zwei: \u00e4\u00f6\u00fc \u65e5\u672c \U0001F600\r\n\tend $S$ %s";
    NDcm::CSet tags;
    tags.InsertValue(NDcm::CTag(0x0010, 0x0010), CString(L"O'Brien"));
    tags.InsertValue(NDcm::CTag(0x0010, 0x0020), CString(L"A\\B"));
    tags.InsertValue(NDcm::CTag(0x0008, 0x1030), CString(L"x'); alert(1); //"));
    ShowPage(text, &tags);

    // The tag lines, then the text; nothing else ran.
    EXPECT_EQ(Eval("JSON.stringify(calls.map(function (c) { return c[0]; }))").ToUtf8(),
              R"(["SetTag","SetTag","SetTag","SetText"])");
    const struct {
        int call;
        const char* name;
        CString value;
    } values[] = {
        {0, "PatientName", L"O'Brien"}, {1, "PatientID", L"A\\B"}, {2, "StudyDescription", L"x'); alert(1); //"}};
    for (const auto& v : values) {
        const std::string at = "calls[" + std::to_string(v.call) + "]";
        EXPECT_EQ(Eval(at + "[1]").ToUtf8(), v.name);
        EXPECT_EQ(Eval(at + "[2]"), v.value) << v.name;
    }
    EXPECT_EQ(Eval("calls[3][1]"), text);
    EXPECT_EQ(Eval("String(alerted.length)"), CString(L"0"));

    // Read back with line feeds, those at the end dropped; unchanged until the page changes it.
    CString back;
    ASSERT_TRUE(m_editor->GetText(&back));
    CString expected = text;
    expected.Replace(L"\r\n", L"\n");
    EXPECT_EQ(back, expected);
    EXPECT_EQ(m_editor->GetEditStatus(), eEditUnchanged);
    Eval("reportText += ' more'; 1");
    EXPECT_EQ(m_editor->GetEditStatus(), eEditChanged);

    // The page had no exchange field: it got one, and a second commander adds none.
    const std::string fields = "String(document.querySelectorAll('textarea[name=\"LV50OutText\"]').length)";
    EXPECT_EQ(Eval(fields).ToUtf8(), "1");
    CHTMLCommander second(&m_profile);
    EXPECT_TRUE(second.Attach(m_editor->GetBrowser()));
    EXPECT_EQ(Eval(fields).ToUtf8(), "1");

    // Files beside the page load, a file of the folder above does not, nor does another page.
    EXPECT_EQ(Eval("String(window.besideLoaded)").ToUtf8(), "true");
    EXPECT_EQ(Eval("String(window.outsideLoaded)").ToUtf8(), "undefined");
    EXPECT_FALSE(m_editor->GetBrowser()->Navigate(CString::FromUtf8("file://" + m_dir / "outside.htm")));
    Eval("location.href = 'file://" + m_dir / "outside.htm" + "'; 1");
    EXPECT_EQ(Eval("String(calls.length > 0 && location.protocol === 'file:' && !!window.SetText)").ToUtf8(), "true");
}

void BrowserEditorOnX::AsksThePageWhetherTheUserMayLeave() {
    SCOPED_TRACE("leaving");
    ShowPage(L"Findings", nullptr);
    const struct {
        const char* answer;
        bool leave;
    } answers[] = {{"'No'", false},   {"'FALSE'", false}, {"0", false},        {"'00'", true},
                   {"'maybe'", true}, {"''", true},       {"undefined", true}, {"true", true}};
    for (const auto& a : answers) {
        Eval(std::string("readyAnswer = ") + a.answer + "; 1");
        EXPECT_EQ(m_editor->GetIsReadyToLeave(L"IsReadyToLeave();"), a.leave) << a.answer;
    }
    // Without a script of the owner the page is not asked.
    Eval("readyAnswer = 'no'; calls = []; 1");
    EXPECT_TRUE(m_editor->GetIsReadyToLeave(CString()));
    EXPECT_EQ(Eval("calls.map(function (c) { return c[0]; }).join(',')").ToUtf8(), "GetText");

    // Read-only: the page's script made it so, and it stays so.
    m_editor->SetReadOnly(true);
    EXPECT_EQ(Eval("String(document.body.dataset.readonly)").ToUtf8(), "1");
    EXPECT_EQ(m_editor->GetEditStatus(), eEditReadOnly);
    EXPECT_TRUE(m_editor->GetIsReadyToLeave(L"IsReadyToLeave();"));
}

// The report page the program ships: what the user typed stays the
// report's text while the editor asks the page whether it may leave, and
// is what the editor reads back to save.
void BrowserEditorOnX::TheShippedPageKeepsTheUsersTextWhenAsked() {
    SCOPED_TRACE("the shipped page");
    m_profile.SetHtmlScriptFile(CString::FromUtf8(LV_REPORTS_PAGES "/RptEdit.htm"), false);
    ShowPage(L"Findings", nullptr);
    // The user's field: the page's first text area.
    Eval("document.querySelector('textarea').value += ' typed'; 1");
    EXPECT_TRUE(m_editor->GetIsReadyToLeave(L"IsReadyToLeave();"));
    CString back;
    ASSERT_TRUE(m_editor->GetText(&back));
    EXPECT_EQ(back, CString(L"Findings typed"));
    EXPECT_EQ(Eval("document.querySelector('textarea').value"), CString(L"Findings typed"));
    EXPECT_EQ(m_editor->GetEditStatus(), eEditChanged);
    m_profile.SetHtmlScriptFile(CString::FromUtf8(LV_REPORTS_DATA "/editor_page.htm"), false);
}

// A page busy for longer than the time-out: each call returns after it
// with the error logged, the program serving its messages meanwhile, and a
// call tried from inside the wait is refused rather than nested.
void BrowserEditorOnX::APageThatNeverAnswersIsGivenUp() {
    SCOPED_TRACE("time-out");
    ShowPage(L"Findings", nullptr);
    CSettingMgr::Instance()->SetPageScriptTimeout(2, false);
    CReportSettingProfile hanging(m_profile);
    hanging.SetHtmlSetTextScript(L"Hang(%s);", false);
    hanging.SetHtmlGetTextScript(L"Hang();", false);
    CHTMLCommander commander(&hanging);
    ASSERT_TRUE(commander.Attach(m_editor->GetBrowser()));

    m_host.PostMessage(CEditorHost::Message(), 0, 0);
    CString baseline;
    EXPECT_FALSE(commander.SetText(L"never", &baseline));
    EXPECT_EQ(m_host.served, 1);
    EXPECT_EQ(m_host.inner, NPageScript::EOutcome::Busy);
    const auto setText = m_log.Logged(31722);
    ASSERT_EQ(setText.size(), 1u);
    EXPECT_NE(setText[0].find("did not answer within 2 s"), std::string::npos) << setText[0];

    CString text;
    EXPECT_FALSE(commander.GetText(&text));
    const auto getText = m_log.Logged(31739);
    ASSERT_EQ(getText.size(), 1u);
    EXPECT_NE(getText[0].find("did not answer within 2 s"), std::string::npos) << getText[0];
    // Leaving is never refused by a page that cannot answer.
    EXPECT_TRUE(commander.GetIsReadyToLeave(L"Hang();"));
}

void BrowserEditorOnX::PrintsOnTheNamedPrinter() {
    SCOPED_TRACE("printing");
    ShowPage(L"Findings of the printed report 4711", nullptr);
    const std::string pdf = m_dir / "report.pdf";
    EXPECT_TRUE(m_editor->Print(L"unused header", nullptr, CString::FromUtf8(pdf)));
    std::string text;
    ASSERT_EQ(NTest::Run("pdftotext '" + pdf + "' - 2>&1", &text), 0) << text;
    EXPECT_NE(text.find("Findings of the printed report 4711"), std::string::npos) << text;

    EXPECT_FALSE(m_editor->Print(CString(), nullptr, L"lv-no-such-queue"));
    EXPECT_EQ(m_log.Logged(31741).size(), 1u);
}

} // namespace
