// Our structured-report page on a real X display over the web module: it
// edits the finding of a new report made from the prototype and of the
// study's saved report, each save a new version that dsrdump and dciodvfy
// accept and that keeps or renews its UID as "SaveOldVersions" says; a
// read-only editor's page cannot be edited; a click on an image reference
// posts one CMsgNotifyClick with its frameref: address.
#include "reports/editors/framereference.h"
#include "reports/editors/xmlctrl.h"
#include "reports/editors/pagescript.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/settings/settingmgr.h"

#include "keystudy.h"
#include "qt_dialog_fixture.h"
#include "reports_bundle.h"

#include "basecraft/guidgen.h"
#include "basecraft/messages.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "platform/ui/webbrowser.h"
#include "platform/ui/winapp.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives a structured-report editor inside a real window, with the page's JavaScript as the test's
// hands and eyes. The fixture's SetUp builds the bundle, message system, settings and host window
// that the parts share; Show then puts a new editor into that window, Type changes the finding
// through the page, and SaveReport writes it back into the study. Peers hands the saved report to
// outside checkers. The parts run one after another on the same fixture, so a change one of them
// makes to the profile is still there for the next.
constexpr double kPageWait = 120; // seconds: Chromium starts slowly on a loaded machine
const std::string kPages = LV_REPORTS_DATA "/../../data";

// Asks the configured Python where its pydicom package lives, once per call. Neither the exit
// status nor stderr is looked at: if Python fails, the output is empty and the path becomes
// "/test_files/" plus the name, so the failure shows up later, when the image is used.
std::string PydicomFile(const char* name) {
    std::string out;
    NTest::Run(std::string(LV_PYDICOM_PYTHON) +
                   " -c 'import pydicom.data as d, os; print(os.path.dirname(d.__file__))' 2>/dev/null",
               &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out + "/test_files/" + name;
}

// Collects click addresses while it exists. The object registers its own address, so it must stay
// where it was built, and the destructor must take it out again or the message class would keep a
// pointer to a dead stack object.
class CClicks : public TIObserver<CMsgNotifyClick> {
public:
    CClicks() { CMsgNotifyClick::AttachObserver(this); }
    ~CClicks() { CMsgNotifyClick::DetachObserver(this); }
    void OnNotify(const CMsgNotifyClick& message) override { urls.push_back(message.GetURL().ToUtf8()); }
    std::vector<std::string> urls;
};

class StructuredReportPageOnX : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        // An ASSERT in the base SetUp or in a helper returns from that function alone, so each
        // step that may have failed fatally is followed by this check.
        if (HasFatalFailure()) return;
        NTest::AddReportsBundle(&m_bundle);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        NMessageImpl::InitMsg();
        CSettingMgr::Instance()->SetReportingLocal(true, false);
        CSettingMgr::Instance()->SetPageScriptTimeout(60, false);
        m_profile.SetControlTypeStructured(3, false);
        m_profile.SetXmlScriptFile(CString::FromUtf8(kPages + "/StructuredReport.htm"), false);
        m_profile.SetXmlPrototypeFile(CString::FromUtf8(kPages + "/StructuredReportPrototype.xml"), false);
        // The host window comes last: if an earlier step fails, its handle is still null, and
        // TearDown tests for that.
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, L"Report", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(40, 40, 700, 540),
                                    nullptr, 0));
    }
    void TearDown() override {
        // The editor goes before the window it lives in, and before the messages and settings are
        // shut down.
        m_editor.reset();
        if (m_host.GetSafeHwnd()) m_host.DestroyWindow();
        NMessageImpl::ExitMsg();
        CSettingMgr::Instance()->Terminate();
        // SetUp may have stopped before the bundle was added, which leaves this pointer null.
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
        NTest::CQtDialogTest::TearDown();
    }

    std::unique_ptr<CDStudy> CtSmallStudy() {
        auto study = std::make_unique<CDStudy>();
        auto series = std::make_unique<CDSeries>();
        series->AddImage(std::make_unique<CDImage>(CString::FromUtf8(PydicomFile("CT_small.dcm"))));
        study->AddSeries(std::move(series));
        return study;
    }
    // A new editor showing the study's report, its page drawn.
    void Show(CDStudy* study, bool readOnly) {
        // Assigning the new editor alone would build it while the old one still occupied the host
        // window; the reset makes sure there is one at a time.
        m_editor.reset();
        m_editor = std::make_unique<CXmlCtrl>(readOnly, &m_profile);
        ASSERT_TRUE(m_editor->CreateEditor(&m_host));
        ASSERT_NE(m_editor->GetBrowser(), nullptr);
        m_editor->MoveWindow(0, 0, 640, 480);
        m_editor->ShowWindow(SW_SHOW);
        ASSERT_TRUE(m_editor->ShowStudyReport(study, nullptr));
        // Loading must finish before the page is asked anything, because an Eval that fails marks
        // the test as failed, even when it is called from a polling loop.
        ASSERT_TRUE(NTest::PumpUntil(
            m_app, [&] { return m_editor->IsDocumentComplete(); }, kPageWait));
        // A complete document is not yet a drawn one: the page sets data-ready to "1" itself. The
        // "|| ''" turns a flag that is not set yet into empty text, so the loop goes on waiting.
        ASSERT_TRUE(NTest::PumpUntil(
            m_app, [&] { return Eval("document.body.dataset.ready || ''") == L"1"; }, kPageWait));
    }
    // The text is wrapped as "return ...;", so it has to be one expression; several statements
    // need a function called on the spot, as in Type. Answers come back as text, a count as "1"
    // and a boolean as "true". A failed script is a non-fatal failure, and its message is returned
    // in place of the answer.
    CString Eval(const std::string& expression) {
        const NPageScript::SAnswer answer =
            NPageScript::Evaluate(m_editor->GetBrowser(), CString::FromUtf8("return " + expression + ";"), 60);
        EXPECT_TRUE(answer.Ok()) << expression << ": " << answer.text.ToUtf8();
        return answer.text;
    }
    // Types into the page's finding as a user does; true once the editor learnt of the change.
    bool Type(const std::string& text) {
        // JsonString makes the text a JavaScript literal, so quotes, angle brackets or ampersands
        // in it cannot end the script early. Setting a value from script raises no input event, so
        // the event is sent by hand; without it the page would not learn of the edit.
        Eval("(function () { const a = document.querySelector('textarea'); a.value = " +
             NPageScript::JsonString(CString::FromUtf8(text)).ToUtf8() +
             "; a.dispatchEvent(new Event('input')); return 1; })()");
        // This proves an edit only if the status was not already changed, so each call here
        // follows a fresh Show.
        return NTest::PumpUntil(
            m_app, [&] { return m_editor->GetEditStatus() == eEditChanged; }, kPageWait);
    }
    // The study's newest report written with its study, checked by the peers; its dump.
    std::string Peers(CDStructuredReport* report, const std::string& name) {
        const std::string path = m_dir / (name + ".dcm");
        EXPECT_TRUE(NTest::WriteWithStudy(*report, path));
        EXPECT_EQ(NTest::IodErrors(path), "") << name;
        std::string dump;
        EXPECT_EQ(NTest::Run("dsrdump -q '" + path + "' 2>&1", &dump), 0) << dump;
        return dump;
    }

    void EditsNewAndSavedReports(bool keepOld);
    void ReadOnlyPageIsNotEdited();
    void ImageLinksPostOneClick();

    // The order of these members matters: m_log is built from a path in m_dir, and the editor,
    // declared last, is destroyed before the profile and window it was given.
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
    CReportSettingProfile m_profile;
    CWnd m_host;
    std::unique_ptr<CXmlCtrl> m_editor;
};

// Qt WebEngine starts once per process: the parts run in one test.
TEST_F(StructuredReportPageOnX, EditsSavesAndFollowsLinks) {
    // Each run makes its own study, so no report of the first run is seen by the second.
    EditsNewAndSavedReports(false);
    if (HasFatalFailure()) return;
    EditsNewAndSavedReports(true);
    if (HasFatalFailure()) return;
    ReadOnlyPageIsNotEdited();
    if (HasFatalFailure()) return;
    // Last, because it replaces the prototype in the shared profile and does not put the old one
    // back.
    ImageLinksPostOneClick();
}

void StructuredReportPageOnX::EditsNewAndSavedReports(bool keepOld) {
    const std::string name = keepOld ? "kept" : "replaced";
    SCOPED_TRACE(name);
    m_profile.SetSaveOldVersions(keepOld, false);
    std::unique_ptr<CDStudy> study = CtSmallStudy();
    Show(study.get(), false);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Eval("document.querySelector('h2').textContent"), L"Diagnostic Imaging Report");
    // Type and the later checks take the first textarea they find; one in total means that it is
    // the finding.
    EXPECT_EQ(Eval("document.querySelectorAll('textarea').length"), L"1");
    EXPECT_EQ(m_editor->GetEditStatus(), eEditUnchanged);
    // Markup characters and a non-ASCII letter test each step from script literal through XML to
    // the DICOM file. The dump is searched without the letter, which is compared on the page when
    // the report is shown again.
    ASSERT_TRUE(Type("New finding: <b>1 & 2</b> \u00e4"));
    ASSERT_TRUE(m_editor->SaveReport());
    CDStructuredReport* first = CDStructuredReport::FindMainOstrelReport(study.get());
    ASSERT_NE(first, nullptr);
    // Copied by value now, because the second save may replace the report that "first" points to.
    const CGUID firstUid = first->GetInstanceUID();
    std::string dump = Peers(first, "page-first-" + name);
    EXPECT_NE(dump.find("New finding: <b>1 & 2</b>"), std::string::npos) << dump;

    // The saved report shown again: its finding is on the page, edited once more.
    Show(study.get(), false);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Eval("document.querySelector('textarea').value"), CString::FromUtf8("New finding: <b>1 & 2</b> \u00e4"));
    ASSERT_TRUE(Type("Second finding"));
    ASSERT_TRUE(m_editor->SaveReport());
    // Looked up again, since after a save the main report may be another object.
    CDStructuredReport* second = CDStructuredReport::FindMainOstrelReport(study.get());
    ASSERT_NE(second, nullptr);
    if (keepOld) {
        EXPECT_NE(second->GetInstanceUID(), firstUid);
        EXPECT_NE(study->FindStructuredReport(firstUid), nullptr) << "the old version stays";
    } else {
        EXPECT_EQ(second->GetInstanceUID(), firstUid);
    }
    dump = Peers(second, "page-second-" + name);
    EXPECT_NE(dump.find("Second finding"), std::string::npos) << dump;
}

void StructuredReportPageOnX::ReadOnlyPageIsNotEdited() {
    SCOPED_TRACE("read-only");
    std::unique_ptr<CDStudy> study = CtSmallStudy();
    Show(study.get(), true);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Eval("document.querySelector('textarea').readOnly"), L"true");
    EXPECT_EQ(m_editor->GetEditStatus(), eEditReadOnly);
    // Leaving is allowed without a save, as there can be no edit to lose.
    EXPECT_TRUE(m_editor->GetIsReadyToLeave(CString()));
}

void StructuredReportPageOnX::ImageLinksPostOneClick() {
    SCOPED_TRACE("links");
    m_profile.SetXmlPrototypeFile(CString::FromUtf8(LV_REPORTS_DATA "/sr_image_prototype.xml"), false);
    std::unique_ptr<CDStudy> study = CtSmallStudy();
    Show(study.get(), false);
    if (HasFatalFailure()) return;
    const std::string href = "frameref:1.3.6.1.4.1.5962.1.1.1.1.1.20040119072730.12322:2";
    // getAttribute gives the address as written in the page, not as resolved by the browser.
    EXPECT_EQ(Eval("document.querySelector('a.frameref').getAttribute('href')").ToUtf8(), href);
    // The observer is attached before the click, so that no message can be missed.
    CClicks clicks;
    Eval("(function () { document.querySelector('a.frameref').click(); return 1; })()");
    ASSERT_TRUE(NTest::PumpUntil(
        m_app,
        [&] {
            // The click happens in the page, and the posted message is handed to observers by this
            // dispatch, so both the event loop and the message queue have to be kept going until
            // it arrives.
            NMessageImpl::DispatchMessages();
            return !clicks.urls.empty();
        },
        kPageWait));
    // The page stays; nothing else arrives.
    EXPECT_EQ(Eval("document.body.dataset.ready"), L"1");
    // One more dispatch gives a second message the chance to arrive; comparing the whole list then
    // fails on a duplicate as well as on a wrong address.
    NMessageImpl::DispatchMessages();
    EXPECT_EQ(clicks.urls, std::vector<std::string>{href});
    CGUID uid;
    int frame = -1;
    CString error;
    EXPECT_TRUE(CMsgNotifyClick(CString::FromUtf8(href)).ParseFrameReference(&uid, &frame, &error));
    // Frames count from 1 in the address and from 0 in the program, so ":2" is read as 1. The
    // start value -1 shows that the parser really set it.
    EXPECT_EQ(frame, 1);
}

} // namespace
