// The report pane of HIS/RIS reports on a real X display, its report kept
// by OrderLink's scripted RIS: what each kind of study shows (a new report,
// an authorised one with its amendments, an amendment not yet authorised, a
// message when nothing was fetched), the amend button, and what a save hands
// the RIS (Results ID "1", the patient and study values that dcmdump reads
// from the source file) and leaves in the study.
#include "reports/editors/reporteditor.h"
#include "reports/reportsmoduleinfo.h"
#include "reports/reportsres.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/settings/settingmgr.h"
#include "reports/windows/detachedreportpane.h"

#include "qt_dialog_fixture.h"
#include "reports_bundle.h"

#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "modelcore/image.h"
#include "modelcore/interpretation.h"
#include "modelcore/results.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "modelcore/studystate.h"
#include "modelcore/studystateengine.h"
#include "orderlink/risdll.h"
#include "orderlink/risenums.h"
#include "orderlink/rismanager.h"
#include "orderlink/risresult.h"
#include "paneforge/framework/permissiondb.h"
#include "platform/oledatetime.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/set.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the scripted implementation's GetErrorText answers with its call log.
constexpr RISRESULT kScriptedLog = RisCode(0x7FFF0000u);
// The same number registers the permitted states in CDStudyProviderRegistered and goes to each
// pane in MakePane. Change it only here, so that the two stay equal and the pane's status list
// finds its permissions.
constexpr int kOrigin = 3;

// Asks Python for the directory of the pydicom.data module and appends the file's path. The line
// end that print adds must go first, or it would sit in the middle of the path. When Python fails
// the result is just "/test_files/CT_small.dcm", which the check on the dumped study UID below
// turns into a test failure.
std::string CtSmall() {
    std::string out;
    NTest::Run(std::string(LV_PYDICOM_PYTHON) +
                   " -c 'import pydicom.data as d, os; print(os.path.dirname(d.__file__))' 2>/dev/null",
               &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out + "/test_files/CT_small.dcm";
}

// A value of the file as dcmdump prints it ("" when it has none).
std::string Dumped(const std::string& file, const char* tag) {
    std::string out;
    NTest::Run(std::string("dcmdump +P ") + tag + " '" + file + "'", &out);
    // dcmdump prints text values in brackets, so a line holding "LO [ABC]" gives "ABC". Without a
    // '[' the search for ']' starts at npos and finds nothing either, and the answer is "". A
    // value that itself contains ']' would end there.
    const std::size_t open = out.find('[');
    const std::size_t close = out.find(']', open);
    return open == std::string::npos || close == std::string::npos ? "" : out.substr(open + 1, close - open - 1);
}

struct SInterpretation {
    const wchar_t* text;
    const wchar_t* status;
};

// Builds a study of one series with one image, which names the source file. Results without
// interpretations and no results at all are different inputs: with withResults true and an empty
// list the pane ends in eReportNone, with withResults false it offers a new report.
std::unique_ptr<CDStudy> Study(const std::string& file, const wchar_t* status, bool withResults,
                               const std::vector<SInterpretation>& interpretations) {
    auto study = std::make_unique<CDStudy>();
    auto series = std::make_unique<CDSeries>();
    series->AddImage(std::make_unique<CDImage>(CString::FromUtf8(file)));
    study->AddSeries(std::move(series));
    study->SetStatusID(status);
    if (withResults) {
        auto results = std::make_unique<CDResults>();
        for (const SInterpretation& i : interpretations) {
            auto* interpretation = new CDInterpretation;
            interpretation->SetApprovedDiagnosis(i.text);
            interpretation->SetStatusID(i.status);
            results->AddInterpretation(interpretation);
        }
        study->AddResults(std::move(results));
    }
    return study;
}

// Settings, RIS manager and state engine are singletons of the process, so SetUp puts them into a
// known state before each test and TearDown terminates the settings and the manager again. The
// panes themselves are made by the tests, as children of m_host, and must be gone before TearDown
// destroys it.
class RisReportPaneOnX : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        // A failed ASSERT in the base class only leaves that function. Without this check SetUp
        // would go on with no usable display; the same holds after AddReportsBundle.
        if (HasFatalFailure()) return;
        NTest::AddReportsBundle(&m_bundle);
        if (HasFatalFailure()) return;
        m_log = std::make_unique<NTest::CLogCapture>(m_dir / "reports.log");
        CReportsModuleInfo* info = CReportsModuleInfo::Instance();
        info->Init(0, nullptr);
        info->SetSystemInfo(nullptr);
        CPermissionDatabase::Instance()->ResetRevokedPermissions();
        info->ReadPermissions();
        // A profile goes through the RIS only when reporting is not local and its remote type is
        // eRemoteHisRis, so both are set here.
        CSettingMgr::Instance()->SetReportingLocal(false, false);
        m_profile.SetRemoteType(eRemoteHisRis, false);
        m_profile.SetControlTypeDetached(0, false);
        m_profile.SetAmendmentType(eAmendPlainText, false);

        CGKey states;
        // The states are stored before Load is called on the engine. DICTATED is not among them,
        // and the test of a state that the list does not offer relies on that.
        ASSERT_TRUE(states.OpenVestral(L"StudyStatuses\\DICOM", true));
        ASSERT_TRUE(states.SetTagCString(L"1", L"NEW") && states.SetTagCString(L"2", L"READ") &&
                    states.SetTagCString(L"3", L"FINAL"));
        CDStudyStateEngine::Instance().Load();
        // The worklist may set every state; the engine keeps that for the process.
        CGKey module;
        ASSERT_TRUE(module.OpenVestral(L"Modules\\ReportsTest", true));
        CGKey permitted;
        ASSERT_TRUE(permitted.Open(module, L"StudyStatuses\\DICOM", true));
        ASSERT_TRUE(permitted.SetTagCString(L"1", L"NEW") && permitted.SetTagCString(L"2", L"READ") &&
                    permitted.SetTagCString(L"3", L"FINAL"));
        // The initialiser of a static local runs once, so only the first SetUp in the process
        // registers the permissions; later ones find the registration still in place. The key must
        // be filled before this line.
        static const bool registered = CDStudyProviderRegistered(module);
        (void)registered;

        InstallScriptedRis(RIS_S_FOUND);
        // The host has to be visible: IsWindowVisible asks the parents too, so under a hidden host
        // Visible() would answer false for every control and Shown() would never pick the editor.
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, L"Report", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(40, 40, 700, 540),
                                    nullptr, 0));
        m_file = CtSmall();
        m_client = new CSDB_Local_Client(L"reports test");
    }
    // Runs even when SetUp stopped at a fatal failure, hence the checks of the window, the manager
    // and the bundle. The window goes before the services that its children may use, and the log
    // capture stays until these have ended.
    void TearDown() override {
        m_client = nullptr;
        if (m_host.GetSafeHwnd()) m_host.DestroyWindow();
        if (CRRisManager* manager = CRRisManager::Instance()) manager->Terminate();
        CSettingMgr::Instance()->Terminate();
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
        m_log.reset();
        NTest::CQtDialogTest::TearDown();
    }
    static bool CDStudyProviderRegistered(const CGKey& module) {
        return CDStudyStateProvider::SetPermissions(kOrigin, module, true);
    }

    // One scripted implementation "A" stores results and answers StoreResult as given.
    void InstallScriptedRis(RISRESULT storeAnswer) {
        // Ends a manager left from an earlier call, so that Init below reads the new answer. The
        // test calls this a second time to exchange a RIS that takes results for one that does
        // not.
        if (CRRisManager* manager = CRRisManager::Instance()) manager->Terminate();
        CGKey base;
        ASSERT_TRUE(base.OpenVestral(L"HIS_RIS", true));
        CGKey key;
        ASSERT_TRUE(key.Open(base, L"Implementation\\A", true));
        ASSERT_TRUE(key.SetTagCString(L"FileName", CString::FromUtf8(ORDERLINK_SCRIPTED)));
        ASSERT_TRUE(key.SetTagCString(L"ShortName", L"A"));
        ASSERT_TRUE(key.SetTagRGCString(L"Functions", {L"8", L"9", L"12", L"13"}));
        ASSERT_TRUE(key.SetTagDWORD(L"AnswerStoreResult", static_cast<DWORD>(storeAnswer)));
        CGKey function;
        // "A" in this list is the name of the key Implementation\A written above. Both branches
        // lie below the key given to Init and must be complete before it is called.
        ASSERT_TRUE(function.Open(base, L"Functionality\\ResultStore", true));
        ASSERT_TRUE(function.SetTagRGCString(L"Implementation", {L"A"}));
        ASSERT_TRUE(CRRisManager::Instance()->Init(base));
    }
    // The last result the implementation was asked to store.
    std::string LastStored() {
        CRRisDll* dll = CRRisManager::Instance()->GetDll(0);
        if (!dll || !dll->Implementation()) return "<none>";
        std::string log = dll->Implementation()->Access()->GetErrorText(kScriptedLog).ToUtf8();
        // The log collects the calls, so the search runs from its end. From
        // "StoreResult(a);StoreResult(b);" this returns "StoreResult(b)", without the semicolon.
        // If none follows, the length wraps to a huge number and substr takes the rest of the log.
        const std::size_t at = log.rfind("StoreResult(");
        return at == std::string::npos ? "<none>" : log.substr(at, log.find(';', at) - at);
    }

    // The pane receives bare pointers to the study and to m_profile. Callers therefore set the
    // profile first and declare the study before the pane, as locals are destroyed in reverse
    // order and the pane must go before its study.
    std::unique_ptr<CDetachedReportPane> MakePane(CDStudy* study, bool worklist) {
        auto pane = std::make_unique<CDetachedReportPane>(&m_profile, worklist, kOrigin);
        EXPECT_TRUE(pane->Create(&m_host));
        pane->MoveWindow(0, 0, 640, 480);
        pane->ShowWindow(SW_SHOW);
        // Our own client: the process's shared one would outlive the test's services.
        pane->AttachStudy(study, m_client);
        return pane;
    }
    static std::string Text(CWnd* pane, int id) {
        CString text;
        pane->GetDlgItem(id)->GetWindowText(text);
        return text.ToUtf8();
    }
    static bool Visible(CWnd* pane, int id) { return pane->GetDlgItem(id)->IsWindowVisible() != FALSE; }
    static bool ReadOnly(CWnd* pane, int id) { return (pane->GetDlgItem(id)->GetStyle() & ES_READONLY) != 0; }
    // What the pane shows as the report: the editor's text or the text control's.
    static std::string Shown(CDetachedReportPane* pane) {
        // The prefix makes the kind of control part of the compared text: "editor:Amended" and
        // "editable:Amended" hold the same words but fail against each other. The editor counts
        // only while it is visible, since it may exist behind the text control.
        if (pane->GetEditor() && pane->GetEditor()->IsWindowVisible()) {
            CString text;
            pane->GetEditor()->GetText(&text);
            return "editor:" + text.ToUtf8();
        }
        std::string text = Text(pane, NReportsRes::kCtrlReportText);
        return (ReadOnly(pane, NReportsRes::kCtrlReportText) ? "read-only:" : "editable:") + text;
    }

    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
    std::unique_ptr<NTest::CLogCapture> m_log;
    CReportSettingProfile m_profile;
    ref_ptr<CSDB_Local_Client> m_client;
    CWnd m_host;
    std::string m_file;
};

// The blocks run in order on one log and one profile. Message counts add up over the whole test,
// so a new block that logs 31700, 31701, 31702 or 31704 changes what the later checks must expect.
TEST_F(RisReportPaneOnX, LoadCasesAndSaves) {
    // ---- What each study shows.
    struct SCase {
        const char* what;
        int amendmentType;
        // Handed to LoadReport as it is. For a study without results 0 gives an empty editor, 1
        // the prompt text and 2 the message that fetching failed.
        int kind;
        bool withResults;
        // The first entry is the report and the later ones are its amendments, so the second entry
        // carries the caption "Amendment 1". FINAL counts as authorised, READ does not.
        std::vector<SInterpretation> interpretations;
        // What LoadReport returns: false when an unauthorised text from the study is opened or
        // when there is nothing to show, true for the other rows, the failed fetch included.
        bool answer;
        EReportMode mode;
        const char* caption;
        // Compared with Shown(), prefix included. The text control needs "\r\n", so "Report\nline
        // 2" is expected as "Report\r\nline 2", and authorised amendments follow under numbered
        // headings.
        const char* shown;
        bool amendShown;
        bool statusChoice; // the combo box shown and enabled
    };
    const SCase cases[] = {
        {"first show, no results", eAmendPlainText, 1, false, {}, true, eReportNew, "New report",
         "editor:Enter the report here.", true, true},
        {"fetched, no results", eAmendPlainText, 0, false, {}, true, eReportNew, "New report", "editor:", true, true},
        {"not fetched", eAmendPlainText, 2, false, {}, true, eReportMessage, "",
         "read-only:The reports of this study could not be fetched from the RIS.", true, false},
        {"authorised with two amendments", eAmendPlainText, 0, true,
         {{L"Report\nline 2", L"FINAL"}, {L"First amendment", L"FINAL"}, {L"Second amendment", L"FINAL"}}, true,
         eReportAuthorized, "Authorised report",
         "read-only:Report\r\nline 2\r\nAmendment 1\r\nFirst amendment\r\nAmendment 2\r\nSecond amendment", true,
         false},
        {"one unauthorised report", eAmendPlainText, 0, true, {{L"Draft", L"READ"}}, false, eReportNew, "New report",
         "editor:Draft", true, true},
        {"unauthorised amendment", eAmendPlainText, 0, true, {{L"Report", L"FINAL"}, {L"Amended", L"READ"}}, false,
         eReportAmendment, "Amendment 1", "editable:Amended", true, true},
        {"unauthorised amendment, in the editor", eAmendMultiline, 0, true,
         {{L"Report", L"FINAL"}, {L"Amended", L"READ"}}, false, eReportAmendment, "Amendment 1", "editor:Amended", true,
         true},
        {"unauthorised amendment, amendments not allowed", eAmendNone, 0, true,
         {{L"Report", L"FINAL"}, {L"Amended", L"READ"}}, false, eReportAmendment, "Amendment 1", "read-only:Amended",
         false, false},
        {"results without interpretations", eAmendPlainText, 0, true, {}, false, eReportNone, "", "", true, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_profile.SetAmendmentType(c.amendmentType, false);
        auto study = Study(m_file, L"READ", c.withResults, c.interpretations);
        auto pane = MakePane(study.get(), true);
        // Taken for each case because the log goes on across them; only the difference belongs to
        // this LoadReport.
        const std::size_t before = m_log->Logged(31705).size();
        EXPECT_EQ(pane->LoadReport(c.kind, nullptr), c.answer);
        EXPECT_EQ(pane->GetMode(), c.mode);
        EXPECT_EQ(m_log->Logged(31705).size(), before + (c.mode == eReportNone ? 1 : 0));
        // Nothing is checked on the controls in this mode, so the remaining values of that row
        // only fill the structure.
        if (c.mode == eReportNone) continue;
        EXPECT_EQ(Text(pane.get(), NReportsRes::kCtrlReportCaption), c.caption);
        EXPECT_EQ(Shown(pane.get()), c.shown);
        EXPECT_EQ(Visible(pane.get(), NReportsRes::kCtrlAmend), c.amendShown);
        EXPECT_EQ(Visible(pane.get(), NReportsRes::kCtrlStatusCombo) &&
                      pane->GetDlgItem(NReportsRes::kCtrlStatusCombo)->IsWindowEnabled(),
                  c.statusChoice);
        EXPECT_EQ(pane->GetEditStatus(), eEditUnchanged) << "showing a report is no edit";
    }

    // ---- A report state that the list does not offer: logged, the first entry chosen.
    m_profile.SetAmendmentType(eAmendPlainText, false);
    {
        auto study = Study(m_file, L"READ", true, {{L"Report", L"FINAL"}, {L"Amended", L"DICTATED"}});
        auto pane = MakePane(study.get(), true);
        EXPECT_FALSE(pane->LoadReport(0, nullptr));
        const std::vector<std::string> logged = m_log->Logged(31700);
        // The count covers the table above as well: exactly one entry also shows that none of
        // those cases logged 31700.
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("State DICTATED was not found"), std::string::npos) << logged[0];
        auto* combo = static_cast<CComboBox*>(pane->GetDlgItem(NReportsRes::kCtrlStatusCombo));
        EXPECT_EQ(combo->GetCurSel(), 0);
    }

    // Patient's name, patient ID, study UID and accession number, in the order in which
    // StoreResult logs them. Each is closed by its own bar, so an empty one still leaves a "|" in
    // its place.
    const std::string values = Dumped(m_file, "0010,0010") + "|" + Dumped(m_file, "0010,0020") + "|" +
                               Dumped(m_file, "0020,000d") + "|" + Dumped(m_file, "0008,0050") + "|";
    // If dcmdump or the file were missing all four values would be empty; this stops the test
    // before it compares blanks.
    ASSERT_NE(Dumped(m_file, "0020,000d"), "");

    // ---- The amend button of an authorised report opens the next amendment, empty and
    // editable; typed and saved, it is appended to the report and handed on with it.
    m_profile.SetAmendmentType(eAmendPlainText, false);
    {
        auto study = Study(m_file, L"READ", true, {{L"Report", L"FINAL"}, {L"First", L"FINAL"}});
        auto pane = MakePane(study.get(), true);
        ASSERT_TRUE(pane->LoadReport(0, nullptr));
        ASSERT_TRUE(pane->GetDlgItem(NReportsRes::kCtrlAmend)->IsWindowEnabled());
        // The message that a click on the button sends to its parent: control ID and BN_CLICKED in
        // WPARAM, the button's handle in LPARAM. SendMessage returns after the pane has handled
        // it, so the mode can be checked at once.
        pane->SendMessage(WM_COMMAND, MAKEWPARAM(NReportsRes::kCtrlAmend, BN_CLICKED),
                          reinterpret_cast<LPARAM>(pane->GetDlgItem(NReportsRes::kCtrlAmend)->GetSafeHwnd()));
        EXPECT_EQ(pane->GetMode(), eReportAmendment);
        EXPECT_EQ(Text(pane.get(), NReportsRes::kCtrlReportCaption), "Amendment 1");
        EXPECT_EQ(Shown(pane.get()), "editable:");
        pane->GetDlgItem(NReportsRes::kCtrlReportText)->SetWindowText(L"Third\r\nfinding");
        EXPECT_EQ(pane->GetEditStatus(), eEditChanged);
        EXPECT_TRUE(pane->SaveReport());
        // The two interpretations loaded and the typed one, which is therefore at index 2.
        ASSERT_EQ(study->GetResults(0)->GetInterpretationCount(), 3);
        EXPECT_EQ(study->GetResults(0)->GetInterpretation(2)->GetTypeID(), CString(L"AMENDMENT"));
        // Results ID, an empty field, the four file values, then the number of interpretations and
        // their texts joined by "/". The "\r\n" typed into the control arrives as "\n".
        EXPECT_EQ(LastStored(), "StoreResult(1||" + values + "3|Report/First/Third\nfinding)");
    }

    // ---- A first save: one results object with one interpretation; the RIS gets Results ID "1"
    // and the source file's patient and study values.
    auto study = Study(m_file, L"NEW", false, {});
    {
        // The study is declared outside the braces because the two blocks after this one go on
        // with the report saved here.
        auto pane = MakePane(study.get(), true);
        ASSERT_TRUE(pane->LoadReport(0, nullptr));
        ASSERT_TRUE(pane->GetEditor()->SetText(L"Small nodule,\r\nleft lung.", study.get(), nullptr, nullptr));
        EXPECT_TRUE(pane->SaveToDatabase()) << "the RIS took the report";
        // The update of the local database is tried after the RIS has accepted, and its failure
        // does not change the result. The amendment block before used SaveReport, which logged no
        // 31704, so this is the first.
        EXPECT_EQ(m_log->Logged(31704).size(), 1u) << "the local database serves nothing here";
        EXPECT_EQ(LastStored(), "StoreResult(1||" + values + "1|Small nodule,\nleft lung.)");
        ASSERT_EQ(study->GetResultsCount(), 1);
        ASSERT_EQ(study->GetResults(0)->GetInterpretationCount(), 1);
        const CDInterpretation* saved = study->GetResults(0)->GetInterpretation(0);
        EXPECT_EQ(saved->GetTypeID(), CString(L"REPORT"));
        EXPECT_EQ(saved->GetAuthor(), NGUserInfo::GetUserNameW());
        EXPECT_EQ(saved->GetTranscriber(), NGUserInfo::GetUserNameW());
        COleDateTime when;
        EXPECT_TRUE(saved->GetTranscriptionDateTime(&when));
    }

    // ---- Saved again unchanged by another user's pane: the report is overwritten (not
    // authorised), its author, transcriber and time kept.
    {
        // The pointer is read again after the save, which works only because the save changes this
        // interpretation in place instead of replacing it.
        CDInterpretation* saved = study->GetResults(0)->GetInterpretation(0);
        saved->SetAuthor(L"Meyer^Anna");
        saved->SetTranscriber(L"Huber^Eva");
        saved->SetTranscriptionDateTime(COleDateTime(2024, 1, 5, 9, 30, 0));
        auto pane = MakePane(study.get(), false);
        EXPECT_FALSE(pane->LoadReport(0, nullptr)) << "an unauthorised report is shown for editing";
        EXPECT_TRUE(pane->SaveReport());
        // Still one: an unauthorised report is overwritten, whereas the amendment above raised the
        // count from two to three.
        ASSERT_EQ(study->GetResults(0)->GetInterpretationCount(), 1);
        EXPECT_EQ(saved->GetAuthor(), CString(L"Meyer^Anna"));
        EXPECT_EQ(saved->GetTranscriber(), CString(L"Huber^Eva"));
        COleDateTime when;
        ASSERT_TRUE(saved->GetTranscriptionDateTime(&when));
        EXPECT_EQ(when, COleDateTime(2024, 1, 5, 9, 30, 0));
    }

    // ---- A RIS that does not take the result: 31701 and 31702, the database left alone.
    InstallScriptedRis(RIS_E_NO_ANSWER);
    {
        auto pane = MakePane(study.get(), false);
        pane->LoadReport(0, nullptr);
        // The first save has already logged one 31704, so the comparison needs the count as it
        // stands now. An attempted update would show as another entry, as it did there.
        const std::size_t updates = m_log->Logged(31704).size();
        EXPECT_FALSE(pane->SaveToDatabase());
        EXPECT_EQ(m_log->Logged(31701).size(), 1u);
        EXPECT_EQ(m_log->Logged(31702).size(), 1u);
        EXPECT_EQ(m_log->Logged(31704).size(), updates) << "no database update was tried";
    }
}

} // namespace
