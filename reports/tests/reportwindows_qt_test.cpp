// The report windows, the reporter and the modal reporting dialog over
// Qt's offscreen platform, with report dialog doubles: the window
// operations and the reporter's sets, adds and moves as tables, printing
// (31761, only printed reports audited), image links through a viewer
// double, and the modal dialog's leave cases and report store; a HIS/RIS
// report loaded again after the save question is fetched again.
#include "reportwindows_fixture.h"

#include "reports/editors/plaintextctrl.h"
#include "reports/reportfetcher.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/windows/browserreportdlg.h"
#include "reports/windows/detachedreportpane.h"
#include "reports/windows/dicominfopane.h"
#include "reports/windows/dicomreportdlg.h"
#include "reports/windows/printreportdlg.h"
#include "reports/windows/reportingmodal.h"
#include "reports/windows/savereportdlg.h"
#include "reports/windows/reportstore.h"

#include "hostdouble.h"
#include "pydicom_files.h"

#include "basecraft/guidgen.h"
#include "caseshelf/savestrategy.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "platform/printing.h"
#include "platform/ui/printdlg.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/sequence.h"
#include "tagstream/tags.h"
#include "widgetry/checklistboxex.h"
#include "widgetry/tabctrlex.h"
#include "widgetry/wndutils.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

#include <cstdlib>
#include <deque>
#include <filesystem>

namespace {

using NTest::CReportDouble;
using NTest::CReporterDouble;

// Windows in these tests are built directly on m_parent, with no reporter. The report dialogs
// point at studies that Study() leaves with m_patients, so a study outlives the window showing it.
// The windows are locals of the test body and are gone before TearDown destroys m_parent.
class ReportWindows : public NTest::CReportWindowsTest {
protected:
    // A window in the parent holding reports "A", "B", ... of fresh studies, as tabs or one single report.
    std::unique_ptr<CReportMonitorWnd> Window(int reports, bool tabs = true) {
        auto window = std::make_unique<CReportMonitorWnd>(nullptr);
        EXPECT_TRUE(window->Create(&m_parent, CRect(0, 0, 400, 300)));
        for (int i = 0; i < reports; ++i) {
            // Titles and UIDs run in step: i = 0 gives report "A" over image 1.1, i = 1 gives "B"
            // over 1.2. Tests compare windows by these letters, so the count has to stay within
            // the alphabet.
            const std::string title(1, static_cast<char>('A' + i));
            auto report = Report(title, Study((L"1." + std::to_wstring(i + 1)).c_str()));
            if (tabs)
                EXPECT_TRUE(window->AddReport(std::move(report), -1, nullptr));
            else
                EXPECT_TRUE(window->SetSingleReport(std::move(report)));
        }
        return window;
    }
};

// Each row runs one operation on a fresh window and a fresh second window that already holds a tab
// "Z". It then compares the answer, the titles left in both windows and whether the tab control
// shows, so a refused operation is also checked for having changed nothing in the first window.
TEST_F(ReportWindows, OperationsOnTabAndSingleWindows) {
    struct SCase {
        const char* name;
        int reports;
        bool tabs;
        // Called with the window under test first and the second window after it; rows that need
        // just one of them leave the other parameter unnamed.
        std::function<bool(CReportMonitorWnd*, CReportMonitorWnd*)> op;
        bool answer;
        const char* left; // the window's reports afterwards
        const char* other; // the second window's
        bool tabsShown; // the window's tab control afterwards
    };
    // The rows fix what -1 means: the last report when removing or moving, the end when it is a
    // target position. So "move -1 to position 0" takes B out of A|B and puts it before Z, giving
    // "A" and "B|Z". An index past the end is refused in tab mode, while a single window is
    // cleared even by index 3. Reports named X are made inside the lambdas, so they exist just for
    // their own row.
    const SCase cases[] = {
        {"remove -1 of three removes the third", 3, true, [](auto* w, auto*) { return w->RemoveReportAt(-1); }, true,
         "A|B", "", true},
        {"remove 5 of two is refused", 2, true, [](auto* w, auto*) { return w->RemoveReportAt(5); }, false, "A|B", "",
         true},
        {"remove in a single window clears it", 1, false, [](auto* w, auto*) { return w->RemoveReportAt(3); }, true, "",
         "", false},
        {"add to a single window is refused", 1, false,
         [this](auto* w, auto*) { return w->AddReport(Report("X", Study(L"9.9")), -1, nullptr); }, false, "A", "",
         false},
        {"add at 0 goes first", 2, true,
         [this](auto* w, auto*) { return w->AddReport(Report("X", Study(L"9.9")), 0, nullptr); }, true, "X|A|B", "",
         true},
        {"moving the only report hides the tabs", 1, true, [](auto* w, auto* t) { return w->MoveReport(0, t, -1); },
         true, "", "Z|A", false},
        {"move -1 to position 0 of the target", 2, true, [](auto* w, auto* t) { return w->MoveReport(-1, t, 0); },
         true, "A", "B|Z", true},
        {"move of an index beyond is refused", 2, true, [](auto* w, auto* t) { return w->MoveReport(2, t, -1); },
         false, "A|B", "Z", true},
        {"move all", 2, true, [](auto* w, auto* t) { return w->MoveAllReports(t); }, true, "", "Z|A|B", false},
        {"a single report becomes the first tab", 1, false,
         [this](auto* w, auto*) {
             // The switch has to come first: the row "add to a single window is refused" shows
             // AddReport answering false while a single report is displayed. Since && stops at the
             // first false, a failed switch leaves the add untried.
             return w->SwitchToTabs() && w->AddReport(Report("X", Study(L"9.9")), -1, nullptr) &&
                    w->GetTabCtrl().GetItemCount() == 2;
         },
         true, "A|X", "", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = Window(c.reports, c.tabs);
        auto target = std::make_unique<CReportMonitorWnd>(nullptr);
        ASSERT_TRUE(target->Create(&m_parent, CRect(400, 0, 800, 300)));
        // With "Z" already there, the position of a moved report can be told: before Z for target
        // 0, after Z for -1.
        target->AddReport(Report("Z", Study(L"8.8")), -1, nullptr);
        EXPECT_EQ(c.op(window.get(), target.get()), c.answer);
        EXPECT_EQ(Titles(window.get()), c.left);
        // An empty string in this column means "not compared", not "empty": the second window
        // still holds Z in those rows.
        if (*c.other) {
            EXPECT_EQ(Titles(target.get()), c.other);
        }
        // The style bit tells whether the tab control itself was shown or hidden. Asking
        // IsWindowVisible instead would bring in the state of the parent windows as well.
        EXPECT_EQ((window->GetTabCtrl().GetStyle() & WS_VISIBLE) != 0, c.tabsShown);
        // In tab mode the control and the list of reports have to stay in step, one tab per
        // report, also after moves and removals.
        if (window->IsTabMode()) {
            EXPECT_EQ(window->GetTabCtrl().GetItemCount(), window->GetReportCount());
        }
    }
}

// Trace over A|B|C: selecting index 0 makes A current, selecting the third report's study makes C
// current, and the two refused selections leave it there. That is why removing the current report
// at the end leaves A|B.
TEST_F(ReportWindows, CurrentStudyFollowsTheTabs) {
    auto window = Window(3);
    ASSERT_TRUE(window->SelectReport(0));
    EXPECT_EQ(window->GetCurrentStudy(), window->GetReportAt(0)->GetStudy());
    ASSERT_TRUE(window->SelectStudy(window->GetReportAt(2)->GetStudy()));
    EXPECT_EQ(window->GetCurrentStudy(), window->GetReportAt(2)->GetStudy());
    // This study belongs to no report of the window, so there is nothing to select. The next line
    // shows that -1 is no shorthand for the last report here, unlike in RemoveReportAt and
    // MoveReport.
    EXPECT_FALSE(window->SelectStudy(Study(L"7.7")));
    EXPECT_FALSE(window->SelectReport(-1));
    EXPECT_TRUE(window->RemoveCurrentReport());
    EXPECT_EQ(Titles(window.get()), "A|B");
}

// A report that did not print was not exported: no audit record, and the window says so.
TEST_F(ReportWindows, OnlyAPrintedReportIsAudited) {
    auto window = Window(2);
    CDStudy* first = window->GetReportAt(0)->GetStudy();
    CDStudy* second = window->GetReportAt(1)->GetStudy();
    // The cast holds because Window() fills the window with doubles from Report(). With m_prints
    // false the double still notes the attempt but answers that nothing was printed.
    static_cast<CReportDouble*>(window->GetReportAt(1))->m_prints = false;
    EXPECT_TRUE(window->PrintStudy(first, nullptr, L"/tmp/out.pdf"));
    EXPECT_FALSE(window->PrintStudy(second, nullptr, L"/tmp/out.pdf"));
    // A study without a report in the window is refused before any dialog is asked to print, so it
    // leaves no third entry in m_calls.printed.
    EXPECT_FALSE(window->PrintStudy(Study(L"7.7"), nullptr, L"/tmp/out.pdf"));
    // The double notes the title and printer name before it gives its answer, so B appears here
    // although its print failed. The list shows attempts; the audit list below shows successes.
    EXPECT_EQ(m_calls.printed, (std::vector<std::string>{"A@/tmp/out.pdf", "B@/tmp/out.pdf"}));
    // CAuditRecorder writes a record as message type, reason and study UID with blanks between.
    // One entry means that neither the refused print nor the unknown study was recorded.
    EXPECT_EQ(m_audit, (std::vector<std::string>{"8 Study exported " + first->GetInstanceUID().ToString().ToUtf8()}));
    EXPECT_EQ(window->GetCurrentStudy(), second) << "its tab was made current";
}

// Three lookups over the reports of one window: an image by its own UID, an image by the UID of
// the source it was made from, and the number of studies that have a location.
TEST_F(ReportWindows, DerivedImagesAndLocalStudies) {
    auto window = Window(0);
    CDStudy* study = Study(L"5.1");
    // A lossy image made from 5.9 beside a lossless one made from it.
    for (const auto& [sop, lossy] : {std::pair{L"5.2", L"00"}, std::pair{L"5.3", L"01"}}) {
        // The last argument is the same string Study(L"5.1") builds for its own image, "1.2." plus
        // the uid, so the added images carry the UID of the study they join.
        auto image = NTest::MakeImage(sop, L"2.1", L"2", L"1.2.5.1");
        auto sources = std::make_unique<NDcm::CSequence>();
        // Both images name 5.9 as their source, and no image 5.9 is loaded. The source reference
        // is therefore the sole way from that UID to one of them.
        sources->InsertSet(0, NTest::MakeSet({{NDcm::tagReferencedSOPClassUID, L"1.2.840.10008.5.1.4.1.1.4"},
                                              {NDcm::tagReferencedSOPInstanceUID, L"5.9"}}));
        image->InsertValue(NDcm::tagSourceImageSequence, std::move(sources));
        image->InsertValue(NDcm::tagLossyImageCompression, CString(lossy));
        // Both images get the same transfer syntax, so the lossy attribute, not the encoding,
        // tells them apart.
        image->SetTransferSyntax(CGUID(L"1.2.840.10008.1.2.1"));
        study->AddIOD(std::move(image));
    }
    auto report = Report("A", study);
    // The folder goes straight into the double's set, which the window reads through GetSet().
    // Report B keeps an empty set, and that difference is what CountLocalStudies is checked on.
    report->m_set.InsertValue(NDcm::tagStudyFolder, CString(L"/media/cd/DICOMDAT/SDY00001"));
    window->AddReport(std::move(report), -1, nullptr);
    window->AddReport(Report("B", Study(L"6.1")), -1, nullptr);
    // FindImage matches an image's own UID and does not follow source references; that is left to
    // FindDerivedImage.
    EXPECT_EQ(window->FindImage(CGUID(L"5.9")), nullptr);
    CDImage* derived = window->FindDerivedImage(CGUID(L"5.9"));
    ASSERT_NE(derived, nullptr);
    // The lossless 5.2 was added first and refers to the same source, so a search that stopped at
    // the first image derived from 5.9 would give the wrong one.
    EXPECT_EQ(derived->GetInstanceUID(), CGUID(L"5.3"));
    // The image lies in the second report, so the search goes through the reports of the window
    // and does not stop at the first.
    EXPECT_EQ(window->FindImage(CGUID(L"6.1")), window->GetReportAt(1)->GetStudy()->GetSeries(0)->GetImage(0));
    EXPECT_EQ(window->CountLocalStudies(), 1) << "the location counts; the unknown study does not";
}

// ---- the browser report dialog's address -------------------------------------------

// Tag values are filled in percent-encoded, so a value cannot change the
// address around it; a page given by its path opens as a file URL.
TEST_F(ReportWindows, TheBrowserAddressKeepsEachValueWhole) {
    // The name holds characters with a meaning inside an address: & and = separate query fields, #
    // starts the fragment, / and .. walk a path. If one of them came through unencoded, the value
    // would change the address around it.
    const std::string name = "A&B=C#D/../x^Y";
    // The dots stay as they are, because ".." climbs a path only between real slashes, and both
    // slashes have become %2F.
    const std::string encoded = "A%26B%3DC%23D%2F..%2Fx%5EY";
    // A placeholder is a DICOM tag of eight digits between @ signs, here the patient's name and
    // ID, and a doubled @@ stands for one @. The lines of a setting are joined with nothing
    // between them: the first row's two lines make one address. In a page path backslashes become
    // slashes and a blank becomes %20, while its ? and # keep their role.
    const struct {
        std::vector<std::string> lines;
        std::string address;
        // Whether the finished address may be opened. In these rows http, https and an absolute
        // path turned into a file URL are accepted; mailto, javascript, a bare value and a
        // relative path are not, though their placeholders are filled in all the same.
        bool openable;
    } cases[] = {
        {{"http://127.0.0.1:8080/rpt?pn=", "@00100010@"}, "http://127.0.0.1:8080/rpt?pn=" + encoded, true},
        {{"https://ris/r?id=@00100020@&n=@00100010@"}, "https://ris/r?id=%C3%9C%20Z&n=" + encoded, true},
        {{"/opt/lv\\bin\\Rpt Brows.htm?pn=@00100010@#top"},
         "file:///opt/lv/bin/Rpt%20Brows.htm?pn=" + encoded + "#top", true},
        {{"/opt/lv/pages/@00100010@.htm"}, "file:///opt/lv/pages/" + encoded + ".htm", true},
        {{"mailto:me@@example.org"}, "mailto:me@example.org", false},
        {{"@00100010@"}, encoded, false},
        {{"javascript:alert('@00100010@')"}, "javascript:alert('" + encoded + "')", false},
        {{"pages/rpt.htm"}, "pages/rpt.htm", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        CReportSettingProfile profile;
        RG<CString> lines;
        for (const std::string& line : c.lines) lines.Add(CString::FromUtf8(line));
        profile.SetBrowserURL(lines, false);
        // The dialog keeps a pointer to the profile, which is declared before it and so outlives
        // it. No window is created: the address is worked out from the profile and the set alone.
        CBrowserReportDlg dialog(&profile);
        NDcm::CSet set;
        set.InsertValue(NDcm::tagPatientName, CString::FromUtf8(name));
        // The bytes C3 9C are one letter in UTF-8. The expected "%C3%9C%20Z" shows that encoding
        // goes byte by byte over the UTF-8 form, not over the wide characters.
        set.InsertValue(NDcm::tagPatientID, CString::FromUtf8("\xC3\x9C Z"));
        ASSERT_TRUE(dialog.SetStudy(nullptr, set, nullptr));
        const CString address = dialog.ReportAddress();
        EXPECT_EQ(address.ToUtf8(), c.address);
        EXPECT_EQ(NBrowserReport::IsOpenableAddress(address), c.openable);
    }
    // The settings manager is one object for the process, and this fixture's TearDown does not
    // reset it, so the tests that involve settings end it themselves. Otherwise the next test
    // would start with their values.
    CSettingMgr::Instance()->Terminate();
}

// ---- the report dialog of HIS/RIS reports --------------------------------------

// Only the fetch of its own request by its own fetcher reaches the dialog; a
// fetch that failed shows the pane's message.
TEST_F(ReportWindows, TheDicomDialogTakesOnlyItsOwnFetch) {
    // The test starts neither fetcher; it sends the fetched events by hand. What the dialog does
    // therefore depends on the fetcher and index in the event and not on the timing of a thread.
    CSettingMgr::Instance()->SetReportingLocal(false, false);
    CReportSettingProfile profile;
    profile.SetRemoteType(eRemoteHisRis, false);
    profile.SetSplitAreaContents(eSplitNoInfo, false);
    ref_ptr<CReportFetcher> fetcher(new CReportFetcher());
    ref_ptr<CReportFetcher> other(new CReportFetcher());
    // This gives the second fetcher a request of its own, so that index 0 exists there too. An
    // event from it then differs from the dialog's request by the fetcher alone.
    other->AddStudy(nullptr, nullptr);
    CDicomReportDlg dialog(&profile, true, fetcher, 3);
    NDcm::CSet set;
    set.InsertValue(NDcm::tagPatientName, CString(L"Doe^Jane"));
    // Given no study, the dialog makes an empty one under its own patient and registers it with
    // the fetcher. It is the fetcher's first request, hence index 0 below.
    ASSERT_TRUE(dialog.SetStudy(nullptr, set, nullptr));
    ASSERT_NE(dialog.GetStudy(), nullptr) << "an empty study of a patient of its own";
    EXPECT_NE(dialog.GetStudy()->GetPatient(), nullptr);
    EXPECT_TRUE(dialog.GetStudy()->IsEmpty());
    EXPECT_EQ(dialog.GetFetchIndex(), 0);
    ASSERT_TRUE(dialog.Create(&m_parent));
    EXPECT_EQ(dialog.GetSplitter(), nullptr) << "no information beside the report";
    EXPECT_EQ(dialog.GetInfoPane()->GetSafeHwnd(), nullptr);
    dialog.LoadReport();
    auto* pane = static_cast<CDetachedReportPane*>(dialog.GetReportPane());
    // The mode is taken after LoadReport, so a later change can come only from the events that
    // follow.
    const EReportMode before = pane->GetMode();
    (new CMsgReportFetchedEvent(1, fetcher.get()))->Send();
    (new CMsgReportFetchedEvent(0, other.get()))->Send();
    // One event had the right fetcher with index 1, the other the right index with another
    // fetcher. Both parts have to match before the dialog reacts.
    EXPECT_EQ(pane->GetMode(), before);
    (new CMsgReportFetchedEvent(0, fetcher.get()))->Send();
    // The matching event arrives, but the request was never run, so the study has no results and
    // the pane turns to its message.
    EXPECT_EQ(pane->GetMode(), eReportMessage) << "not fetched";
    EXPECT_EQ(dialog.GetStudy()->GetResultsCount(), 0);
    // The window goes while the profile, the fetchers and the settings it may still use are there.
    dialog.DestroyWindow();
    CSettingMgr::Instance()->Terminate();
}

// With one changed report the answers for further ones give way to those for this one.
TEST_F(ReportWindows, TheSaveQuestionOffersAnswersForFurtherReportsOnlyWhenMoreFollow) {
    // Both forms are created modeless and inspected without an answer. The flag "more" decides
    // whether the two buttons for further reports show and where the two for this report stand.
    for (const bool more : {false, true}) {
        SCOPED_TRACE(more);
        CSaveReportDlg question(&m_parent, more, L"Report of Doe");
        ASSERT_TRUE(question.Create(NReportsRes::kTemplateSaveReport, &m_parent));
        CString title;
        question.GetDlgItem(NReportsRes::kCtrlSaveTitle)->GetWindowText(title);
        EXPECT_EQ(title, CString(L"Report of Doe"));
        // The style bit is read because it belongs to the button alone and does not depend on
        // whether the dialog around it is on screen.
        for (const int id : {NReportsRes::kSaveAll, NReportsRes::kSaveNoneLeave})
            EXPECT_EQ((question.GetDlgItem(id)->GetStyle() & WS_VISIBLE) != 0, more) << id;
        const auto place = [&](int id) { return NUIWndUtils::GetCoords(question.GetDlgItem(id)); };
        // With the buttons for further reports hidden, their places would be gaps; the two buttons
        // for this report move into them, so their rectangles become equal.
        if (!more) {
            EXPECT_EQ(place(NReportsRes::kSaveThis), place(NReportsRes::kSaveAll));
            EXPECT_EQ(place(NReportsRes::kSaveNotThis), place(NReportsRes::kSaveNoneLeave));
        } else {
            // With all the buttons showing, equal places would put one button on top of another.
            EXPECT_NE(place(NReportsRes::kSaveThis), place(NReportsRes::kSaveAll));
        }
        question.DestroyWindow();
    }
}

// Every report of a study passed in starts checked, also two of one study; OK
// hands back the study of each checked report in list order.
TEST_F(ReportWindows, ThePrintChoiceChecksTheGivenStudies) {
    // The list runs through the windows in the order given and through each one's reports: A, B,
    // C, D. B and C show the same study, so naming that study once checks both, and the expected
    // digits are 0110.
    auto left = Window(2);
    auto right = Window(0);
    CDStudy* shared = left->GetReportAt(1)->GetStudy();
    right->AddReport(Report("C", shared), -1, nullptr);
    right->AddReport(Report("D", Study(L"7.7")), -1, nullptr);
    RG<CDStudy*> given;
    given.Add(shared);
    CPrintReportDlg dialog(&m_parent, {left.get(), right.get()}, given);
    ASSERT_TRUE(dialog.Create(NReportsRes::kTemplatePrintReport, &m_parent));
    CWnd* list = dialog.GetDlgItem(NReportsRes::kCtrlPrintList);
    ASSERT_NE(list, nullptr);
    std::string checks;
    // The item index travels as the first message parameter and the command as the second; the
    // answer is the check state, appended as one digit per item.
    for (int i = 0; i < 4; ++i)
        checks += std::to_string(list->SendMessage(WM_UI_CHECKLISTBOX, i, CUICheckListBoxEx::kGetCheck));
    EXPECT_EQ(checks, "0110");
    list->SendMessage(WM_UI_CHECKLISTBOX, 3, CUICheckListBoxEx::kCheck);
    // OK is sent, not posted, so its handler has run and filled the selection by the time the next
    // line reads it.
    dialog.SendMessage(WM_COMMAND, IDOK);
    // After D was checked as well, three items are checked. The shared study comes back twice,
    // once for each of its reports; a caller that wants distinct studies has to sort that out
    // itself.
    ASSERT_EQ(dialog.GetSelected().GetSize(), 3);
    EXPECT_EQ(dialog.GetSelected()[0], shared);
    EXPECT_EQ(dialog.GetSelected()[1], shared);
    EXPECT_EQ(dialog.GetSelected()[2], right->GetReportAt(1)->GetStudy());
    // The OK handler may already have taken the window down.
    if (dialog.GetSafeHwnd()) dialog.DestroyWindow();
}

// The answers to the question for the file that a print into a file goes to.
struct SPrintFileAnswer {
    const char* name;
    bool named; // false: cancelled
};
// The order matters: both tests use the same file name in both rounds and expect no file after the
// cancelled one. With "named" first, the file written in that round would still be there when the
// cancelled round looks. The plain-text test also reads the file after its loop.
constexpr SPrintFileAnswer kPrintFileAnswers[] = {{"cancelled", false}, {"named", true}};

// Answers the file dialog: names path or cancels.
void AnswerPrintFile(QFileDialog* files, const SPrintFileAnswer& answer, const std::string& path) {
    if (!answer.named) {
        files->reject();
        return;
    }
    // "fileNameEdit" is the object name of the line edit in Qt's own file dialog; a native dialog
    // would have no such child. The path is typed without a suffix, so the ".prn" of the result
    // has to come from the dialog's default suffix.
    files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(path));
    // QFileDialog declares accept() protected, but it is virtual: called through QDialog, where it
    // is public, it still runs the file dialog's version, which checks the typed name before
    // closing.
    static_cast<QDialog*>(files)->accept(); // its own accept, through the base
}

// A plain-text report on the printer into a file ("FILE:") asks where: the
// sheet goes to the ".prn" file the user names, and a cancelled file dialog
// prints nothing and shows no box.
TEST_F(ReportWindows, APlainTextReportOnThePrinterIntoAFileGoesToTheFileTheUserNames) {
    CReportSettingProfile profile;
    CPlainTextCtrl editor(false, &profile);
    ASSERT_TRUE(editor.SetText(L"Findings: no focal lesion.", nullptr, nullptr, nullptr));
    const std::string sheet = m_dir / "report";
    for (const SPrintFileAnswer& c : kPrintFileAnswers) {
        SCOPED_TRACE(c.name);
        // Each round gets a device context of its own, released below after the print whether it
        // was cancelled or not.
        HDC printer = NPlat::CreatePrinterDC(kPrintToFilePort);
        ASSERT_NE(printer, nullptr);
        // Both variables are filled by the step while Print() waits in its dialog. A suffix still
        // empty afterwards means that no file dialog came up.
        std::string suffix;
        int boxes = 0;
        // The file dialog is answered; any other box is counted and closed.
        Steps({[&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(w);
                // Top-level widgets include hidden ones and windows that are no dialogs; just a
                // visible dialog can be waiting for an answer.
                if (!dialog || !dialog->isVisible()) continue;
                auto* files = qobject_cast<QFileDialog*>(dialog);
                // A dialog of another kind would be a message box. It is rejected so that its
                // modal loop ends and the test goes on to fail on the count instead of hanging.
                if (!files) {
                    ++boxes;
                    dialog->reject();
                    return true;
                }
                suffix = files->defaultSuffix().toStdString();
                AnswerPrintFile(files, c, sheet);
                return true;
            }
            // False tells that no dialog was up yet; true, above, that one was answered.
            return false;
        }});
        // Print() returns once the file dialog has been answered, and its result follows that
        // answer: false when cancelled, true when a file was named.
        EXPECT_EQ(editor.Print(L"Doe^John 12345", printer, CString()), c.named);
        // The step refers to this round's local variables, so it must not run again once they are
        // gone.
        m_timer.stop();
        NPlat::DeleteDC(printer);
        EXPECT_EQ(suffix, "prn") << "the file dialog asked";
        EXPECT_EQ(boxes, 0);
        EXPECT_EQ(std::filesystem::exists(sheet + ".prn"), c.named);
    }
    std::string text;
    // Despite its suffix the file holds a PDF, so pdftotext can read it. "-" sends the text to
    // standard output, which Run collects; on failure the same string holds the error output and
    // is shown.
    ASSERT_EQ(NTest::Run("pdftotext -layout '" + sheet + ".prn' - 2>&1", &text), 0) << text;
    EXPECT_NE(text.find("Doe^John 12345"), std::string::npos) << text;
    EXPECT_NE(text.find("Findings: no focal lesion."), std::string::npos) << text;
}

// ---- the reporter ------------------------------------------------------------

class Reporter : public NTest::CReportWindowsTest {
protected:
    // An embedded reporter with windows of the parent.
    std::unique_ptr<CReporterDouble> Embedded(int windows) {
        // Embedded display is begun but not completed: tests that need the completed state call
        // EndEmbedded() themselves. The windows stand side by side, 300 wide, and are numbered
        // from 0 in the order made.
        auto reporter = std::make_unique<CReporterDouble>(&m_calls);
        EXPECT_TRUE(reporter->BeginEmbedded());
        for (int i = 0; i < windows; ++i)
            EXPECT_NE(reporter->CreateReportWindow(&m_parent, CRect(i * 300, 0, i * 300 + 300, 300)), nullptr);
        return reporter;
    }
    // The slash is written before each window but the first, so empty windows stay visible in the
    // result: "/S" is an empty window followed by one with S, and "A|B|C/" has its empty window
    // last.
    static std::string AllTitles(CReporter* reporter) {
        std::string out;
        for (int i = 0; i < reporter->GetWindowCount(); ++i)
            out += (i ? "/" : "") + Titles(reporter->GetWindow(i));
        return out;
    }
};

// Reports are named by the status ID given to Study(), because CReporterDouble titles its dialogs
// after it. That is how a row tells which study ended up in which window and in which order.
TEST_F(Reporter, SetsAddsAndMoves) {
    const NDcm::CSet empty;
    struct SCase {
        const char* name;
        int windows;
        std::function<bool(CReporter*)> op;
        bool answer;
        const char* titles; // per window, "/" between windows
        // From the rows: 0 when nothing is shown, also after a refused set; 1 after a set; 2 once
        // a report was added, even when the first one had been set.
        int contentMode;
    };
    // The last two numbers of an add are the window and the position in it. A window index that
    // does not exist falls back to the last one, as 7 of two windows gives "/S", and position -1
    // appends. Moving window 1 holding B and C to window 0 holding A gives "A|B|C/", the order
    // kept.
    const SCase cases[] = {
        {"a set with window 7 of two uses the second", 2,
         [&](CReporter* r) { return r->SetStudyReport(Study(L"1.1", L"S"), empty, nullptr, 7); }, true, "/S", 1},
        {"a set after two adds removes both", 1,
         [&](CReporter* r) {
             return r->AddStudyReport(Study(L"1.1", L"A1"), empty, nullptr, 0, -1) &&
                    r->AddStudyReport(Study(L"1.2", L"A2"), empty, nullptr, 0, -1) &&
                    r->SetStudyReport(Study(L"1.3", L"S"), empty, nullptr, 0);
         },
         true, "S", 1},
        {"an add after a set keeps the set report as the first tab", 1,
         [&](CReporter* r) {
             return r->SetStudyReport(Study(L"1.1", L"S"), empty, nullptr, 0) &&
                    r->AddStudyReport(Study(L"1.2", L"A"), empty, nullptr, -1, -1) &&
                    r->GetWindow(0)->GetTabCtrl().GetItemCount() == 2;
         },
         true, "S|A", 2},
        {"an add at position 0", 1,
         [&](CReporter* r) {
             return r->AddStudyReport(Study(L"1.1", L"A1"), empty, nullptr, 0, -1) &&
                    r->AddStudyReport(Study(L"1.2", L"A2"), empty, nullptr, 0, 0);
         },
         true, "A2|A1", 2},
        {"moving window -1 to 0 with no windows", 0, [](CReporter* r) { return r->MoveReports(-1, 0); }, false, "", 0},
        {"moving window 1 to 1 moves nothing", 2,
         [&](CReporter* r) {
             // Source and target are the same window. That counts as done, not as an error, and
             // the report stays where it is.
             return r->AddStudyReport(Study(L"1.1", L"A"), empty, nullptr, 1, -1) && r->MoveReports(1, 1);
         },
         true, "/A", 2},
        {"moving window 1 to 0", 2,
         [&](CReporter* r) {
             return r->AddStudyReport(Study(L"1.1", L"A"), empty, nullptr, 0, -1) &&
                    r->AddStudyReport(Study(L"1.2", L"B"), empty, nullptr, 1, -1) &&
                    r->AddStudyReport(Study(L"1.3", L"C"), empty, nullptr, 1, -1) && r->MoveReports(1, 0);
         },
         true, "A|B|C/", 2},
        {"moving one study's report to the last window", 2,
         [&](CReporter* r) {
             // The same study is used to add and to find the report again, so the pointer is kept.
             // The second move names a study with no report and has to be refused; the negation
             // turns that refusal into the row's success.
             CDStudy* s = Study(L"1.1", L"A");
             return r->AddStudyReport(s, empty, nullptr, 0, -1) && r->MoveStudyReport(s, -1) &&
                    !r->MoveStudyReport(Study(L"1.9"), 0);
         },
         true, "/A", 2},
        {"a dialog that cannot load refuses the set", 1,
         [&](CReporter* r) {
             // The double's SetStudy then answers false. The reporter has to drop the new dialog,
             // so the window stays empty and the content mode stays 0.
             static_cast<CReporterDouble*>(r)->m_failLoad = true;
             return r->SetStudyReport(Study(L"1.1", L"S"), empty, nullptr, 0);
         },
         false, "", 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_shown.clear();
        // A new reporter for each row, so windows, reports and content mode do not carry over. The
        // log does carry over, which the counts below rely on.
        auto reporter = Embedded(c.windows);
        EXPECT_EQ(c.op(reporter.get()), c.answer);
        EXPECT_EQ(AllTitles(reporter.get()), c.titles);
        EXPECT_EQ(reporter->GetContentMode(), c.contentMode);
    }
    // The count covers the whole table: the one row without windows logged this message and no
    // other row did.
    EXPECT_EQ(m_log->Logged(31759).size(), 1u) << "the case without windows";
    auto none = Embedded(0);
    // Here it is the target that is -1, where the row in the table had -1 as the source. This
    // order logs another message, and its single entry shows that the table's row did not log it.
    EXPECT_FALSE(none->MoveReports(0, -1));
    EXPECT_EQ(m_log->Logged(31760).size(), 1u);
}

TEST_F(Reporter, StatesAndTheCurrentReporter) {
    const NDcm::CSet none;
    auto reporter = Embedded(1);
    // A reporter becomes the current one when it is constructed. The inner block below shows the
    // nesting: a second reporter takes over, and its destruction brings back the first.
    EXPECT_EQ(CReporter::Current(), reporter.get());
    CDStudy* shown = Study(L"1.1", L"A");
    ASSERT_TRUE(reporter->AddStudyReport(shown, none, nullptr, 0, -1));
    static_cast<CReportDouble*>(reporter->GetWindow(0)->GetReportAt(0))->m_editStatus = 2;
    // With permission to write reports the state is the dialog's own edit status, 2 here. A study
    // without a report gets 4, which no dialog in this test returns.
    EXPECT_EQ(reporter->GetStudyReportState(shown), 2);
    EXPECT_EQ(reporter->GetStudyReportState(Study(L"1.2")), 4) << "no report";
    EXPECT_TRUE(reporter->SetActiveStudy(shown));
    EXPECT_FALSE(reporter->SetActiveStudy(Study(L"1.3")));
    // A reporter in embedded display does not run a dialog of its own: the call returns 0 at once
    // and would otherwise wait for an answer.
    EXPECT_EQ(reporter->DoModal(&m_parent, 3, true, nullptr), 0) << "embedded display";
    {
        auto inner = std::make_unique<CReporterDouble>(&m_calls);
        EXPECT_EQ(CReporter::Current(), inner.get());
    }
    EXPECT_EQ(CReporter::Current(), reporter.get());
    WithoutWriteReports();
    // The dialog's own edit status is still 2; the reporter answers 3 because the permission is
    // gone. That is also why the study may be left without a question although it has changes.
    EXPECT_EQ(reporter->GetStudyReportState(shown), 3);
    EXPECT_TRUE(reporter->CanLeaveStudyReport(shown));
}

// No study object is passed. The sets carry only a status ID, which reaches CreateReportDlg and
// becomes the title, so the order "S|A" can be read from the tabs.
TEST_F(Reporter, AnAddFromASetSwitchesASingleReportToTabsFirst) {
    auto reporter = Embedded(1);
    CString error;
    NDcm::CSet first;
    first.InsertValue(NDcm::tagStudyStatusID, CString(L"S"));
    ASSERT_TRUE(reporter->SetStudyReportFromSet(first, nullptr, &error, 0)) << error.ToUtf8();
    NDcm::CSet second;
    second.InsertValue(NDcm::tagStudyStatusID, CString(L"A"));
    ASSERT_TRUE(reporter->AddStudyReportFromSet(second, nullptr, &error, 0, -1)) << error.ToUtf8();
    EXPECT_EQ(Titles(reporter->GetWindow(0)), "S|A");
    // The status line also follows the number of reports: with two of them it gives the general
    // text from the language bundle and not that of one report.
    EXPECT_EQ(reporter->GetStatusText().ToUtf8(), Text(NReportsRes::kStrSeveralReports));
}

// A report added from a study file (a stored study's folder) joins a window
// that showed a single report as its second tab; the window would refuse it
// while it shows a single report.
TEST_F(Reporter, AnAddFromAStudyFileSwitchesASingleReportToTabsFirst) {
    const std::string folder = m_dir / "study";
    ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
    {
        // Patient and study live just for this block. When it ends, the study exists only as files
        // in the folder, so the report added later has to read it from there.
        auto patient = std::make_unique<CDPatient>();
        auto study = std::make_unique<CDStudy>();
        auto series = std::make_unique<CDSeries>();
        series->AddImage(std::make_unique<CDImage>(CString::FromUtf8(NTest::PydicomTestFile("CT_small.dcm"))));
        study->AddSeries(std::move(series));
        patient->AddStudy(std::move(study));
        NCaseShelf::CSaveStrategy save(CString::FromUtf8(folder), NCaseShelf::CSaveStrategy::typeStudy, CString());
        ASSERT_TRUE(save.SaveStudy(*patient->GetStudy(0), nullptr, COstrelTick()));
    }
    auto reporter = Embedded(1);
    CString error;
    NDcm::CSet first;
    first.InsertValue(NDcm::tagStudyStatusID, CString(L"S"));
    ASSERT_TRUE(reporter->SetStudyReportFromSet(first, nullptr, &error, 0)) << error.ToUtf8();
    // The precondition of the test: had the first report already been shown as a tab, the add
    // would succeed without any switch.
    ASSERT_FALSE(reporter->GetWindow(0)->IsTabMode());
    NDcm::CSet stored;
    stored.InsertValue(NDcm::tagStudyInstanceUID, CString(L"1.2.826.0.1.3680043.2.1125.1"));
    // The folder in the set is what leads the reporter to the stored study; no study object and no
    // database client are given.
    stored.InsertValue(NDcm::tagStudyFolder, CString::FromUtf8(folder));
    ASSERT_TRUE(reporter->AddStudyReportFromSet(stored, nullptr, &error, 0, -1)) << error.ToUtf8();
    CReportMonitorWnd* window = reporter->GetWindow(0);
    EXPECT_TRUE(window->IsTabMode());
    ASSERT_EQ(window->GetReportCount(), 2);
    EXPECT_EQ(window->GetTabCtrl().GetItemCount(), 2);
    EXPECT_EQ(window->GetReportAt(0)->GetTitle(), CString(L"S"));
    std::vector<std::unique_ptr<CDPatient>> loaded;
    // The reporter read the patient itself and hands it over here. From now on the vector owns the
    // study that the second report points to.
    reporter->TakeLoadedPatients(&loaded);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(window->GetReportAt(1)->GetStudy(), loaded[0]->GetStudy(0)) << "the study read from its folder";
    EXPECT_EQ(loaded[0]->GetStudy(0)->GetImageCount(), 1);
    EXPECT_EQ(reporter->GetContentMode(), 2);
    EXPECT_TRUE(m_log->Logged(31754).empty());
    // The vector of patients is declared after the reporter and would be destroyed before it. The
    // reporter is therefore let go by hand, while the study its second report shows still exists.
    reporter.reset();
}

// A reporter given a store shows the parked report of a study again and makes
// a report for a study the store holds none of; a report set from the store
// counts as set, so that a later add turns it into the first tab.
TEST_F(Reporter, TheStoreGivesBackItsReportsAndOtherStudiesGetTheirOwn) {
    const NDcm::CSet none;
    // Both ways into the reporter are run, since a set and an add take the parked report over by
    // different calls but have to end in the same two tabs.
    for (const bool set : {true, false}) {
        SCOPED_TRACE(set ? "set" : "add");
        ref_ptr<CWndStoreStudyReport> store(new CWndStoreStudyReport());
        CDStudy* parkedStudy = Study(L"2.1", L"P");
        {
            auto window = std::make_unique<CReportMonitorWnd>(nullptr);
            ASSERT_TRUE(window->Create(&m_parent, CRect(0, 0, 300, 300)));
            ASSERT_TRUE(window->AddReport(Report("P", parkedStudy), -1, nullptr));
            // The reports move from the window into the store. The window is destroyed at the end
            // of the block and the report has to survive that.
            window->TakeIntoStore(store.get());
        }
        // Kept to compare identity later: an equal title alone could also come from a newly made
        // dialog.
        CStudyReportDlg* parked = store->GetWindow()->GetReportAt(0);
        auto reporter = std::make_unique<CReporterDouble>(&m_calls);
        // The store is given before display begins, as in the modal test below, so that the first
        // set or add can already find the parked report.
        reporter->SetStore(store);
        ASSERT_TRUE(reporter->BeginEmbedded());
        ASSERT_NE(reporter->CreateReportWindow(&m_parent, CRect(0, 0, 300, 300)), nullptr);
        if (set)
            ASSERT_TRUE(reporter->SetStudyReport(parkedStudy, none, nullptr, 0));
        else
            ASSERT_TRUE(reporter->AddStudyReport(parkedStudy, none, nullptr, 0, -1));
        // The store holds nothing for this study, so CreateReportDlg makes a dialog for it, titled
        // N.
        ASSERT_TRUE(reporter->AddStudyReport(Study(L"2.2", L"N"), none, nullptr, 0, -1));
        EXPECT_EQ(Titles(reporter->GetWindow(0)), "P|N");
        EXPECT_EQ(reporter->GetWindow(0)->GetReportAt(0), parked) << "the parked dialog itself";
        EXPECT_EQ(reporter->GetWindow(0)->GetTabCtrl().GetItemCount(), 2);
        EXPECT_EQ(store->GetReportCount(), 0);
        // Completing the embedded display makes the reporter drop its reference to the store. The
        // object itself lives on through this test's own reference.
        EXPECT_TRUE(reporter->EndEmbedded());
        EXPECT_FALSE(reporter->GetStore()) << "let go once the reports were taken over";
    }
    EXPECT_TRUE(m_shown.empty());
}

// Three studies printed, the second's report not printed: it stops there.
TEST_F(Reporter, PrintingStopsAtAReportNotPrinted) {
    // The path is put into the PRINTER variable and comes back as the printer name in each noted
    // print, so "A@" plus this path proves that the choice reached the report.
    const std::string pdf = m_dir / "out.pdf";
    ::setenv("PRINTER", pdf.c_str(), 1);
    const NDcm::CSet none;
    auto reporter = Embedded(1);
    RG<CDStudy*> studies;
    for (const wchar_t* status : {L"A", L"B", L"C"}) {
        studies.Add(Study((std::wstring(L"1.") + status).c_str(), status));
        // The pointer just stored is used again for the add, so the print dialog can find the
        // reports by the same studies.
        ASSERT_TRUE(reporter->AddStudyReport(studies[studies.GetSize() - 1], none, nullptr, 0, -1));
    }
    // Index 1 is B, the second of three. A success before it and an untried report after it make
    // both sides of the stop visible.
    static_cast<CReportDouble*>(reporter->GetWindow(0)->GetReportAt(1))->m_prints = false;
    // The print dialog offers the reports, those of the studies checked; OK prints them in order.
    QObject::connect(&m_answerer, &QTimer::timeout, [] {
        // The timer fires inside the print dialog's own loop, because Print() does not return
        // before the dialog is answered. The message is posted so that the dialog handles it after
        // this slot has returned. The fixture's Answer() runs on the same timer and deals with the
        // box that follows.
        if (CDialog* dialog = NTest::ShownDialog(NReportsRes::kTemplatePrintReport)) dialog->PostMessage(WM_COMMAND, IDOK);
    });
    reporter->Print(studies, &m_parent);
    ::unsetenv("PRINTER");
    // C is missing: after B was refused, the third report was not asked.
    EXPECT_EQ(m_calls.printed, (std::vector<std::string>{"A@" + pdf, "B@" + pdf}));
    ASSERT_EQ(m_log->Logged(31761).size(), 1u);
    EXPECT_NE(m_log->Logged(31761)[0].find("Study 2 of 3"), std::string::npos) << m_log->Logged(31761)[0];
    ASSERT_EQ(m_shown.size(), 1u);
    // One box tells both facts on two lines: study 2 of 3 was not printed, and 1 study was.
    const std::string expected = "box " + (CUIMsgStr(NReportsRes::kStrStudyNotPrinted, 2) << 2 << 3).ToString().ToUtf8() +
                                 "\n" + (CUIMsgStr(NReportsRes::kStrSomePrinted, 1) << 1).ToString().ToUtf8();
    EXPECT_EQ(m_shown[0], expected);
    EXPECT_EQ(m_audit, (std::vector<std::string>{"8 Study exported " + studies[0]->GetInstanceUID().ToString().ToUtf8()}));
    // Printing makes a report's tab current, yet in the end the first study is active and not B,
    // where the run stopped.
    EXPECT_EQ(reporter->GetActiveStudy(), studies[0]);
}

// The same with HIS/RIS report dialogs on a PDF printer: the first report's
// page carries its title and text; the second's print is refused, so the
// third is not tried and only the first is audited.
TEST_F(Reporter, PrintsRealReportsIntoAPdfFile) {
    const std::string pdf = m_dir / "reports.pdf";
    ::setenv("PRINTER", pdf.c_str(), 1);
    CSettingMgr::Instance()->SetReportingLocal(false, false);
    // The title of a real report dialog is a pattern with a tag placeholder. The patient ID from
    // the set below fills it, so the first report becomes "Report of PID-1", which is looked for
    // in the PDF.
    CSettingMgr::Instance()->SetTabIdentification(L"Report of @00100020@", false);
    CReportSettingProfile profile;
    profile.SetRemoteType(eRemoteHisRis, false);
    profile.SetSplitAreaContents(eSplitNoInfo, false);
    auto reporter = Embedded(1);
    RG<CDStudy*> studies;
    for (int i = 1; i <= 3; ++i) {
        studies.Add(Study((L"1." + std::to_wstring(i)).c_str()));
        NDcm::CSet set;
        set.InsertValue(NDcm::tagPatientID, CString::FromUtf8("PID-" + std::to_string(i)));
        // The first and third are real report dialogs without a fetcher; the second is a double,
        // because a refusal can simply be set there. They go into the window directly, since the
        // reporter's own CreateReportDlg would make doubles of them all.
        std::unique_ptr<CStudyReportDlg> report;
        if (i == 2)
            report = Report("refused", nullptr);
        else
            report = std::make_unique<CDicomReportDlg>(&profile, false, ref_ptr<CReportFetcher>(), 2);
        ASSERT_TRUE(report->SetStudy(studies[i - 1], set, nullptr));
        // The refusal is set before the window takes ownership; after the move the pointer here is
        // empty.
        if (i == 2) static_cast<CReportDouble*>(report.get())->m_prints = false;
        ASSERT_TRUE(reporter->GetWindow(0)->AddReport(std::move(report), -1, nullptr));
    }
    QObject::connect(&m_answerer, &QTimer::timeout, [] {
        if (CDialog* dialog = NTest::ShownDialog(NReportsRes::kTemplatePrintReport)) dialog->PostMessage(WM_COMMAND, IDOK);
    });
    reporter->Print(studies, &m_parent);
    ::unsetenv("PRINTER");
    std::string text;
    ASSERT_EQ(NTest::Run("pdftotext -layout '" + pdf + "' - 2>&1", &text), 0) << text;
    // The first page proves that a real dialog reached the file: its title with the patient ID
    // filled in and the text shown for a first report. An ID of the third study would mean that
    // printing went on after the refusal.
    EXPECT_NE(text.find("Report of PID-1"), std::string::npos) << text;
    EXPECT_NE(text.find(Text(NReportsRes::kStrFirstReport)), std::string::npos) << text;
    EXPECT_EQ(text.find("PID-3"), std::string::npos) << "the third was not tried";
    ASSERT_EQ(m_log->Logged(31761).size(), 1u);
    EXPECT_NE(m_log->Logged(31761)[0].find("Study 2 of 3"), std::string::npos);
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0], "box " + (CUIMsgStr(NReportsRes::kStrStudyNotPrinted, 2) << 2 << 3).ToString().ToUtf8() +
                              "\n" + (CUIMsgStr(NReportsRes::kStrSomePrinted, 1) << 1).ToString().ToUtf8());
    EXPECT_EQ(m_audit, (std::vector<std::string>{"8 Study exported " + studies[0]->GetInstanceUID().ToString().ToUtf8()}));
    // The real report's job refused by the print layer (a PDF file in no folder): not audited.
    const std::string nowhere = m_dir / "missing/report.pdf";
    // The same report that printed a moment ago, now called on the window without the print
    // dialog. The one thing changed is the target, so the failure comes from the print job.
    EXPECT_FALSE(reporter->GetWindow(0)->PrintStudy(studies[0], nullptr, CString::FromUtf8(nowhere)));
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    EXPECT_EQ(m_audit.size(), 1u);
    // The real dialogs point to the profile and work with the settings, so they go first and the
    // settings after them.
    reporter.reset();
    CSettingMgr::Instance()->Terminate();
}

// A real report printed on the printer into a file ("FILE:"): the reporter
// prints it into the ".prn" file the user names; a cancelled file question
// prints nothing, logs nothing, audits nothing and shows no failure's box.
TEST_F(Reporter, AReportPrintedIntoAFileIsAFailureOnlyWhenTheUserDidNotCancel) {
    ::setenv("PRINTER", CString(kPrintToFilePort).ToUtf8().c_str(), 1);
    CSettingMgr::Instance()->SetReportingLocal(false, false);
    CReportSettingProfile profile;
    profile.SetRemoteType(eRemoteHisRis, false);
    profile.SetSplitAreaContents(eSplitNoInfo, false);
    const std::string sheet = m_dir / "report";
    for (const SPrintFileAnswer& c : kPrintFileAnswers) {
        SCOPED_TRACE(c.name);
        // The fixture's lists grow through the test, so they are emptied to judge each round
        // alone. The log needs no such step because both rounds expect it to hold no failure.
        m_shown.clear();
        m_audit.clear();
        auto reporter = Embedded(1);
        RG<CDStudy*> studies;
        studies.Add(Study(L"1.1"));
        auto report = std::make_unique<CDicomReportDlg>(&profile, false, ref_ptr<CReportFetcher>(), 2);
        NDcm::CSet set;
        set.InsertValue(NDcm::tagPatientID, CString(L"PID-1"));
        ASSERT_TRUE(report->SetStudy(studies[0], set, nullptr));
        ASSERT_TRUE(reporter->GetWindow(0)->AddReport(std::move(report), -1, nullptr));
        bool asked = false;
        // The connection is kept because this slot refers to variables of the round, "asked" among
        // them. It is cut right after Print(), or the next tick would reach variables that no
        // longer exist. The slot first confirms the print dialog and then, on a later tick,
        // answers the file dialog.
        QMetaObject::Connection answering = QObject::connect(&m_answerer, &QTimer::timeout, [&] {
            if (CDialog* dialog = NTest::ShownDialog(NReportsRes::kTemplatePrintReport))
                dialog->PostMessage(WM_COMMAND, IDOK);
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* files = qobject_cast<QFileDialog*>(w);
                if (!files || !files->isVisible()) continue;
                asked = true;
                AnswerPrintFile(files, c, sheet);
            }
        });
        reporter->Print(studies, &m_parent);
        QObject::disconnect(answering);
        // Without this check the cancelled round could pass merely because printing never got as
        // far as the file question.
        EXPECT_TRUE(asked);
        EXPECT_TRUE(m_shown.empty()) << m_shown.front();
        // A cancelled question is the user's choice: it leaves neither the log entry nor the box
        // that a refused report causes in the tests above.
        EXPECT_TRUE(m_log->Logged(31761).empty());
        // An export is recorded only when the file was written, so the cancelled round has none.
        EXPECT_EQ(m_audit.size(), c.named ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(sheet + ".prn"), c.named);
    }
    ::unsetenv("PRINTER");
    CSettingMgr::Instance()->Terminate();
}

// The viewer as the reporter reaches it: only the selected image is noted.
class CViewerDouble : public ILVViewing {
public:
    IGUnknown* QueryInterface(EQueryInterface) override { return nullptr; }
    bool View(const RGR<IRisBase>&, std::vector<std::unique_ptr<CDPatient>>*,
              std::vector<std::unique_ptr<CAutoWriteLock>>*) override {
        return false;
    }
    // Notes the image UID and the frame as received, so "4.1:0" is the first frame of image 4.1.
    // The other calls answer with nothing or a refusal, as the reporter needs just this one for
    // image links.
    bool SelectImage(const CDImage* image, int frame) override {
        selected.push_back(image->GetInstanceUID().ToString().ToUtf8() + ":" + std::to_string(frame));
        return true;
    }
    bool IsPriorViewEnabled() override { return false; }
    CWnd* GetWindow() override { return nullptr; }
    void GetViewedItems(std::vector<std::unique_ptr<IViewedItem>>*) override {}
    CDPatient* FindPatient(const CGUID&) override { return nullptr; }
    bool IsBusy() override { return false; }
    bool AddSecondaryCapture(CUIViewport*) override { return false; }
    bool AddPatient(std::unique_ptr<CDPatient>) override { return false; }
    std::vector<std::string> selected;
};

TEST_F(Reporter, ImageLinksSelectInTheViewer) {
    NTest::CHostDouble host;
    CViewerDouble viewer;
    host.services[QI_VIEWING] = &viewer;
    // The module reaches the viewer through the host. Both are locals, so the pointer has to be
    // taken back at the end of the test while the host still exists.
    CReportsModuleInfo::Instance()->SetSystemInfo(&host);
    const NDcm::CSet none;
    auto reporter = Embedded(2);
    CDStudy* study = Study(L"4.1", L"A");
    // The image 4.2 is made from 4.9, which is not loaded, so that a link to 4.9 can be followed
    // only by way of the derived image.
    auto derived = NTest::MakeImage(L"4.2", L"2.1", L"2", L"1.2.4.1");
    auto sources = std::make_unique<NDcm::CSequence>();
    sources->InsertSet(0, NTest::MakeSet({{NDcm::tagReferencedSOPInstanceUID, L"4.9"}}));
    derived->InsertValue(NDcm::tagSourceImageSequence, std::move(sources));
    derived->InsertValue(NDcm::tagLossyImageCompression, CString(L"01"));
    study->AddIOD(std::move(derived));
    // The report goes into the second window, so the search for a linked image has to go beyond
    // the first.
    ASSERT_TRUE(reporter->AddStudyReport(study, none, nullptr, 1, -1));
    const auto click = [](const wchar_t* url) { (new CMsgNotifyClick(url))->Send(); };
    // The same link is sent before and after EndEmbedded(), so the state of the reporter is the
    // one difference between an ignored click and a followed one.
    click(L"frameref:4.1");
    EXPECT_TRUE(viewer.selected.empty()) << "clicks count only once embedded display is complete";
    ASSERT_TRUE(reporter->EndEmbedded());
    click(L"frameref:4.1");
    click(L"frameref:4.9:1");
    click(L"frameref:4.1:5");
    click(L"frameref:4.7");
    click(L"https://example.org/");
    // A link counts frames from 1 and the viewer from 0, and a link without a frame means the
    // first. So 4.1 becomes "4.1:0", and 4.9:1 becomes "4.2:0" through the derived image. The
    // other three clicks select nothing.
    EXPECT_EQ(viewer.selected, (std::vector<std::string>{"4.1:0", "4.2:0"}));
    // Frame 5 of a one-frame image and the unknown image 4.7 each give their own message. The web
    // address gives none: it is no image link, so the reporter leaves it alone.
    EXPECT_EQ(m_shown, (std::vector<std::string>{"box " + Text(NReportsRes::kStrFrameNotFound),
                                                 "box " + Text(NReportsRes::kStrImageNotFound)}));
    // Links are sent as messages to whoever observes them; a reporter that stayed registered after
    // its destruction would be called here.
    reporter.reset();
    click(L"frameref:4.1");
    EXPECT_EQ(viewer.selected.size(), 2u) << "a deleted reporter observes nothing";
    CReportsModuleInfo::Instance()->SetSystemInfo(nullptr);
}

// ---- the modal reporting dialog --------------------------------------------------

class ReportingModal : public NTest::CReportWindowsTest {
protected:
    // A modal reporter holding reports of the given edit states (titles "R1", "R2", ...).
    std::unique_ptr<CReporterDouble> Modal(const std::vector<int>& states) {
        auto reporter = std::make_unique<CReporterDouble>(&m_calls);
        // Beginning modal display already provides window 0, so no window is created here. It also
        // has to come before the adds, which go into that window.
        EXPECT_TRUE(reporter->BeginModal());
        const NDcm::CSet none;
        for (std::size_t i = 0; i < states.size(); ++i) {
            // The title is passed as the study's status ID, and the image UIDs run alongside:
            // report R1 shows image 3.1 and R2 image 3.2, which the link tests below refer to.
            const std::wstring title = L"R" + std::to_wstring(i + 1);
            EXPECT_TRUE(reporter->AddStudyReport(Study((L"3." + std::to_wstring(i + 1)).c_str(), title.c_str()), none,
                                                 nullptr, 0, -1));
            // The status is set after the add because the dialog is made inside it. Adds append,
            // so report i stands at index i.
            static_cast<CReportDouble*>(reporter->GetWindow(0)->GetReportAt(static_cast<int>(i)))->m_editStatus =
                states[i];
        }
        return reporter;
    }
    // The dialog made modeless over the reporter's window.
    std::unique_ptr<CReportingModal> Dialog(CReporter* reporter, int navigation, bool withStore) {
        // DoModal() would run its own loop until the dialog is answered. Created modeless, the
        // dialog lets a test call its methods and read its controls step by step, and the test has
        // to destroy the window itself.
        auto dialog = std::make_unique<CReportingModal>(&m_parent, reporter, L"caption", true, reporter->GetWindow(0),
                                                        navigation, withStore);
        EXPECT_TRUE(dialog->Create(NReportsRes::kTemplateReportingModal, &m_parent));
        return dialog;
    }
    // Reports travel through the HIS/RIS interface: a reporter makes its fetcher.
    static void UseRisReports() {
        // To be called before BeginModal(), which makes the fetcher from these settings. The
        // ASSERT at the end leaves only this function, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        CSettingMgr::Instance()->SetReportingLocal(false, false);
        RGQ<CReportSettingProfile> profiles;
        profiles.Add(std::make_unique<CReportSettingProfile>());
        profiles[0]->SetRemoteType(eRemoteHisRis, false);
        CSettingMgr::Instance()->SetProfiles(profiles);
        ASSERT_TRUE(CSettingMgr::Instance()->UsesRisInterface());
    }
    // The cast holds for reporters from Modal(), whose dialogs are made by CReporterDouble.
    CReportDouble* At(CReporter* reporter, int index) {
        return static_cast<CReportDouble*>(reporter->GetWindow(0)->GetReportAt(index));
    }
};

TEST_F(ReportingModal, LeaveCases) {
    struct SCase {
        const char* name;
        std::vector<int> states; // edit state of each report
        // Taken from the front, one per question. A question beyond the list is answered with
        // kSaveCancel by the fixture, so an unexpected one makes the dialog stay instead of
        // hanging the test.
        std::vector<int> answers; // to the save questions
        bool writeReports;
        bool failingSave; // the first report's save fails
        bool mayLeave;
        std::vector<std::string> questions;
        std::vector<std::string> saved;
    };
    // In the first row 1049 skips R1; R2 is then the last changed report, so its question has no "
    // +", and 1047 saves it. In the second, one 1048 saves all three without asking again, R2 with
    // state 1 included. A " +" marks a question that offers answers for further reports.
    const SCase cases[] = {
        {"1049 for the first of two", {2, 2}, {1049, 1047}, true, false, true, {"save R1 +", "save R2"}, {"R2"}},
        {"1048 over three", {2, 1, 2}, {1048}, true, false, true, {"save R1 +"}, {"R1", "R2", "R3"}},
        {"1051 stays", {2, 2}, {1051}, true, false, false, {"save R1 +"}, {}},
        {"1050 leaves without the rest", {2, 2}, {1050}, true, false, true, {"save R1 +"}, {}},
        {"unchanged and read-only reports ask nothing", {0, 3}, {}, true, false, true, {}, {}},
        {"without WriteReports", {2, 2}, {}, false, false, true, {}, {}},
        {"a failed save keeps the dialog", {2}, {1047}, true, true, false, {"save R1", "box "}, {"R1"}},
        {"not saving the failing report leaves", {2}, {1049}, true, true, true, {"save R1"}, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_calls = {};
        m_shown.clear();
        m_answers = c.answers;
        // Permissions belong to the process, so the row that revokes one would affect the rows
        // after it. The module keeps what it has read, hence the second call after the reset.
        CPermissionDatabase::Instance()->ResetRevokedPermissions();
        CReportsModuleInfo::Instance()->ReadPermissions();
        if (!c.writeReports) WithoutWriteReports();
        auto reporter = Modal(c.states);
        if (c.failingSave) At(reporter.get(), 0)->m_saves = false;
        auto dialog = Dialog(reporter.get(), 0, false);
        // The questions run inside this call and are answered by the fixture's timer, so
        // afterwards m_shown and m_calls hold the complete course of the row.
        EXPECT_EQ(dialog->MayLeave(), c.mayLeave);
        // Worked on as a copy, since the box texts are cut to their first four characters for the
        // comparison.
        std::vector<std::string> shown = m_shown;
        // The box names the report; only its start is compared.
        for (std::string& s : shown)
            if (s.compare(0, 4, "box ") == 0) s = "box ";
        EXPECT_EQ(shown, c.questions);
        EXPECT_EQ(m_calls.saved, c.saved);
        if (c.failingSave && !c.mayLeave) {
            // The double clears its status only when saving succeeds. The 2 shows that the changes
            // are still marked as unsaved, so the user is asked again at the next try.
            EXPECT_EQ(At(reporter.get(), 0)->GetEditStatus(), 2) << "the report stays";
        }
        dialog->DestroyWindow();
    }
}

TEST_F(ReportingModal, NavigationFlagsEnableTheStepButtons) {
    // The flags are bits: 1 enables the step back, 2 the step forward, and 3 is both.
    for (const auto& [flags, previous, next] : {std::tuple{0, false, false}, std::tuple{1, true, false},
                                                std::tuple{2, false, true}, std::tuple{3, true, true}}) {
        SCOPED_TRACE(flags);
        auto reporter = Modal({0});
        auto dialog = Dialog(reporter.get(), flags, false);
        EXPECT_EQ(dialog->GetDlgItem(NReportsRes::kCtrlPreviousItem)->IsWindowEnabled() != FALSE, previous);
        EXPECT_EQ(dialog->GetDlgItem(NReportsRes::kCtrlNextItem)->IsWindowEnabled() != FALSE, next);
        // The last argument of Dialog() is false here, so the button that leads to the images is
        // hidden altogether and not just disabled.
        EXPECT_FALSE(dialog->GetDlgItem(NReportsRes::kCtrlViewImages)->IsWindowVisible()) << "no store access";
        dialog->DestroyWindow();
    }
}

// View images parks the reports in a store; the next reporter shows them again, unchanged.
TEST_F(ReportingModal, ViewImagesParksTheReportsForTheNextReporter) {
    // Declared outside the block so that this reference keeps the store, and the reports in it,
    // when the first reporter is destroyed at the block's end.
    ref_ptr<CWndStoreStudyReport> store;
    CStudyReportDlg* parked = nullptr;
    {
        auto reporter = Modal({2, 0});
        // Gives the first report's study a location, as the other test that presses the button
        // does; the slot below presses it once it is both visible and enabled.
        At(reporter.get(), 0)->m_set.InsertValue(NDcm::tagStudyFolder, CString(L"/media/cd/DICOMDAT/SDY00001"));
        parked = At(reporter.get(), 0);
        SImageReference image;
        QObject::connect(&m_answerer, &QTimer::timeout, [] {
            if (CDialog* dialog = NTest::ShownDialog(NReportsRes::kTemplateReportingModal)) {
                CWnd* view = dialog->GetDlgItem(NReportsRes::kCtrlViewImages);
                if (view->IsWindowVisible() && view->IsWindowEnabled())
                    dialog->PostMessage(WM_COMMAND, MAKEWPARAM(NReportsRes::kCtrlViewImages, BN_CLICKED));
            }
        });
        // The result 3 tells the caller that the images were asked for, where closing the dialog
        // gives 0. The image reference stays empty because the button was used and no link to a
        // certain image.
        EXPECT_EQ(reporter->DoModal(&m_parent, 0, true, &image), 3);
        EXPECT_EQ(image.image, nullptr);
        EXPECT_EQ(reporter->GetDisplayMode(), 0);
        store = reporter->GetStore();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->GetReportCount(), 2);
        EXPECT_NE(store->GetWindow()->GetSafeHwnd(), nullptr);
        EXPECT_NE(parked->GetSafeHwnd(), nullptr) << "parked with its window";
        // R1 has unsaved changes, state 2, yet no question is put: the dialog itself is parked, so
        // nothing would be lost that had to be saved.
        EXPECT_TRUE(m_calls.saved.empty()) << "nothing is saved on the way to the images";
    }
    // This cuts all connections of the timer, the fixture's Answer() included, so the next line
    // puts that one back. The slot that presses the button must not act on the dialog opened
    // below.
    QObject::disconnect(&m_answerer, nullptr, nullptr, nullptr);
    QObject::connect(&m_answerer, &QTimer::timeout, [this] { Answer(); });
    EXPECT_EQ(store->GetReportCount(), 2) << "the reports outlive their reporter";
    auto next = std::make_unique<CReporterDouble>(&m_calls);
    // The store is set before BeginModal(), so the new reporter's window can take the parked
    // reports over.
    next->SetStore(store);
    ASSERT_TRUE(next->BeginModal());
    auto dialog = Dialog(next.get(), 0, true);
    EXPECT_EQ(store->GetReportCount(), 0);
    ASSERT_EQ(next->GetWindow(0)->GetReportCount(), 2);
    // Comparing the pointer shows that the dialog was moved and not rebuilt, which is how its
    // unsaved edit and its window could survive.
    EXPECT_EQ(next->GetWindow(0)->GetReportAt(0), parked) << "the same dialog, not a new one";
    EXPECT_EQ(At(next.get(), 0)->GetEditStatus(), 2) << "its edit kept";
    EXPECT_TRUE(next->GetWindow(0)->IsTabMode());
    EXPECT_NE(parked->GetSafeHwnd(), nullptr) << "its window lived on in the store";
    dialog->DestroyWindow();
}

// A reporter shown modally again over its store (no new fetcher then) does
// not start its fetcher, whose thread has run, a second time.
TEST_F(ReportingModal, ASecondModalRunDoesNotStartTheFetcherAgain) {
    ASSERT_NO_FATAL_FAILURE(UseRisReports());
    const auto starts = [this] {
        int n = 0;
        // The log message is shared by several threads, so just the lines naming the fetcher are
        // counted.
        for (const std::string& line : m_log->Logged(10636)) n += line.find("ReportFetcher") != std::string::npos;
        return n;
    };
    // The images are viewed when the button offers them, else the reports are closed.
    QObject::connect(&m_answerer, &QTimer::timeout, [] {
        if (CDialog* dialog = NTest::ShownDialog(NReportsRes::kTemplateReportingModal)) {
            CWnd* view = dialog->GetDlgItem(NReportsRes::kCtrlViewImages);
            // One slot serves both runs: in the first the button is offered and leads to result 3;
            // the second ends with 0, by the close button.
            const bool offered = view->IsWindowVisible() && view->IsWindowEnabled();
            dialog->PostMessage(WM_COMMAND,
                                MAKEWPARAM(offered ? NReportsRes::kCtrlViewImages : NReportsRes::kCtrlCloseReports,
                                           BN_CLICKED));
        }
    });
    auto reporter = Modal({0});
    At(reporter.get(), 0)->m_set.InsertValue(NDcm::tagStudyFolder, CString(L"/media/cd/DICOMDAT/SDY00001"));
    // A reference of the test's own keeps the fetcher alive for the checks, whatever the reporter
    // does with its own.
    ref_ptr<CReportFetcher> fetcher(reporter->GetFetcher());
    ASSERT_TRUE(fetcher);
    EXPECT_EQ(reporter->DoModal(&m_parent, 0, true, nullptr), 3);
    // The thread must have ended before the second run, or that run would meet a fetcher still at
    // work and not one that has finished. Waiting also makes sure the start is already in the log
    // when it is counted.
    ASSERT_TRUE(fetcher->IsThreadTerminated(INFINITE_TICK));
    EXPECT_EQ(starts(), 1);
    ASSERT_TRUE(reporter->GetStore());
    ASSERT_TRUE(reporter->BeginModal());
    // The same object is used again, which is what makes a second start possible at all; a
    // reporter without a store would have a reason to make a new one.
    EXPECT_EQ(reporter->GetFetcher(), fetcher.get()) << "with a store the fetcher is kept";
    EXPECT_EQ(reporter->DoModal(&m_parent, 0, true, nullptr), 0) << "closed";
    ASSERT_TRUE(fetcher->IsThreadTerminated(INFINITE_TICK));
    EXPECT_EQ(starts(), 1) << "started once";
    EXPECT_TRUE(m_log->Logged(10634).empty()) << "no second start was tried";
    reporter.reset();
    CSettingMgr::Instance()->Terminate();
}

// A HIS/RIS report dialog over a study without objects (so that reloading
// it from the database fails at once), changed until saved, served by a
// database client; it notes the requests its studies got from the fetchers
// and the fetches that reached it for them.
class CRisReportDouble : public CDicomReportDlg {
public:
    struct SLog {
        // A request is known by its fetcher and its index together, the same pair the dialog
        // matches events against. Comparing the last entries of both lists tells whether the
        // newest request was answered.
        std::vector<std::pair<CReportFetcher*, int>> requested, fetched;
    };
    CRisReportDouble(CReportSettingProfile* profile, ref_ptr<CReportFetcher> fetcher, CSDB_Local_Client* client,
                     SLog* log)
        : CDicomReportDlg(profile, true, std::move(fetcher), 3), m_client(client), m_log(log) {}
    bool SetStudy(CDStudy* study, const NDcm::CSet& set, CSDB_Local_Client* client) override {
        // The base call comes first because it registers the study with the fetcher; before it the
        // index would still be that of the earlier request.
        const bool set_ = CDicomReportDlg::SetStudy(study, set, client);
        m_log->requested.emplace_back(GetFetcher(), GetFetchIndex());
        return set_;
    }
    int GetEditStatus() override { return m_status; }
    bool SaveReport() override {
        m_status = 0;
        return true;
    }
    CSDB_Local_Client* GetLocalClient() override { return m_client; }
    void OnNotify(const CMsgReportFetchedEvent& message) override {
        // The message reaches each dialog that observes it, so it is noted only when it answers
        // this dialog's current request. An answer to the request made before the reload does not
        // match any more and is left out.
        if (message.GetFetcher() == GetFetcher() && message.GetIndex() == GetFetchIndex())
            m_log->fetched.emplace_back(GetFetcher(), GetFetchIndex());
        CDicomReportDlg::OnNotify(message);
    }
    int m_status = 2;

private:
    CSDB_Local_Client* m_client;
    SLog* m_log;
};

class CRisReporterDouble : public CReporter {
public:
    CRisReporterDouble(CReportSettingProfile* profile, CSDB_Local_Client* client)
        : m_profile(profile), m_client(client) {}
    // A deque keeps its elements in place when one is added at the end. The dialogs hold pointers
    // to their entries, and a vector would move the entries on growing.
    std::deque<CRisReportDouble::SLog> logs; // one per dialog made, kept past the dialogs

protected:
    std::unique_ptr<CStudyReportDlg> CreateReportDlg(const CString&) override {
        logs.emplace_back();
        return std::make_unique<CRisReportDouble>(m_profile, ref_ptr<CReportFetcher>(GetFetcher()), m_client,
                                                  &logs.back());
    }

private:
    CReportSettingProfile* m_profile;
    CSDB_Local_Client* m_client;
};

// Saved at the question, the first of two changed HIS/RIS reports is loaded
// again; its study's results are then fetched, though the reporter's fetcher
// had run over the studies it held when the dialog opened.
TEST_F(ReportingModal, AReportLoadedAgainAfterTheSaveQuestionIsFetched) {
    ASSERT_NO_FATAL_FAILURE(UseRisReports());
    CReportSettingProfile profile;
    profile.SetRemoteType(eRemoteHisRis, false);
    ref_ptr<CSDB_Local_Client> client(new CSDB_Local_Client(L"reports test"));
    auto reporter = std::make_unique<CRisReporterDouble>(&profile, client.get());
    ASSERT_TRUE(reporter->BeginModal());
    const NDcm::CSet none;
    for (int i = 0; i < 2; ++i) {
        // The study has no images, so reloading it finds nothing to read and ends quickly. The
        // patient owns it and is handed to m_patients after the add; moving the pointer does not
        // move the study.
        auto patient = std::make_unique<CDPatient>();
        patient->AddStudy(std::make_unique<CDStudy>());
        ASSERT_TRUE(reporter->AddStudyReport(patient->GetStudy(0), none, nullptr, 0, -1));
        m_patients.push_back(std::move(patient));
    }
    ASSERT_EQ(reporter->logs.size(), 2u);
    CRisReportDouble::SLog& first = reporter->logs[0];
    // Save the first and stay at the second; once the first is fetched again, leave without the second.
    m_answers = {NReportsRes::kSaveThis, NReportsRes::kSaveCancel, NReportsRes::kSaveNotThis};
    int closes = 0, waited = 0;
    QObject::connect(&m_answerer, &QTimer::timeout, [&] {
        CDialog* dialog = NTest::ShownDialog(NReportsRes::kTemplateReportingModal);
        // Closing is pressed only while the dialog itself waits. With a save question or a message
        // box on top, the fixture's Answer() has to act first.
        if (!dialog || NTest::ShownDialog(NReportsRes::kTemplateSaveReport) || NTest::ShownDialog(19001)) return;
        const bool reloaded = first.requested.size() == 2;
        // The last answered request has to equal the last one made. Just finding some entry in
        // "fetched" would not do, because the request from the first add may have been answered
        // before.
        const bool fetchedAgain = reloaded && !first.fetched.empty() && first.fetched.back() == first.requested.back();
        // Bounded: without the fetch the dialog closes after 20 s all the same.
        if (closes == 0 || (closes == 1 && reloaded && m_answers.size() == 1 && (fetchedAgain || ++waited > 2000))) {
            // Counted before the message is handled, so that the next tick does not press a second
            // time.
            ++closes;
            dialog->PostMessage(WM_COMMAND, MAKEWPARAM(NReportsRes::kCtrlCloseReports, BN_CLICKED));
        }
    });
    EXPECT_EQ(reporter->DoModal(&m_parent, 0, false, nullptr), 0);
    QObject::disconnect(&m_answerer, nullptr, nullptr, nullptr);
    EXPECT_EQ(closes, 2);
    EXPECT_TRUE(m_answers.empty()) << "three questions";
    const auto& requested = first.requested;
    const auto& fetched = first.fetched;
    // The second registration is what the reload adds. Had the reload not registered the study,
    // there would be nothing for a fetcher to answer.
    ASSERT_EQ(requested.size(), 2u) << "registered when added, and again when loaded again";
    EXPECT_GE(requested[1].second, 0);
    ASSERT_FALSE(fetched.empty()) << "never fetched";
    EXPECT_EQ(fetched.back(), requested.back()) << "the request made when it was loaded again was answered";
    // The reporter goes before the settings, and also before the profile and the client, which its
    // dialogs point to.
    reporter.reset();
    CSettingMgr::Instance()->Terminate();
}

// With store access a link to a loaded image notes image and frame and parks the reports.
TEST_F(ReportingModal, ALinkWithStoreAccessParksTheReportsForTheImage) {
    auto reporter = Modal({0, 0});
    auto dialog = Dialog(reporter.get(), 0, true);
    (new CMsgNotifyClick(L"frameref:3.2:2"))->Send();
    // Image 3.2 belongs to the second report and has one frame, so a link to frame 2 ends in a
    // message. The next line shows that nothing is noted then and the dialog goes on.
    EXPECT_EQ(m_shown, (std::vector<std::string>{"box " + Text(NReportsRes::kStrFrameNotFound)}));
    EXPECT_EQ(dialog->GetImageReference().image, nullptr);
    (new CMsgNotifyClick(L"frameref:3.2:1"))->Send();
    ASSERT_NE(dialog->GetImageReference().image, nullptr);
    EXPECT_EQ(dialog->GetImageReference().image->GetInstanceUID(), CGUID(L"3.2"));
    // The link said frame 1; the reference counts from 0.
    EXPECT_EQ(dialog->GetImageReference().frame, 0);
    ASSERT_TRUE(reporter->GetStore());
    EXPECT_EQ(reporter->GetStore()->GetReportCount(), 2);
    // The reports are moved, not copied: two in the store and none left in the window.
    EXPECT_EQ(reporter->GetWindow(0)->GetReportCount(), 0);
    // Following the link may have ended the dialog already.
    if (dialog->GetSafeHwnd()) dialog->DestroyWindow();
}

TEST_F(ReportingModal, ALinkWithoutStoreAccessIsNotFollowed) {
    auto reporter = Modal({0});
    auto dialog = Dialog(reporter.get(), 0, false);
    (new CMsgNotifyClick(L"frameref:3.1"))->Send();
    // The image 3.1 is loaded, so the message is due to the missing store access and not to the
    // link's target.
    EXPECT_EQ(m_shown, (std::vector<std::string>{"box " + Text(NReportsRes::kStrNoImageLinks)}));
    dialog->DestroyWindow();
}

} // namespace
