// The load-result dialog over Qt's offscreen platform: when it shows, in
// which mode, what the pressed button returns, how its columns widen, and
// the audit-trail record that each result sends to a scripted RIS
// implementation.
#include "langbundles.h"
#include "qt_dialog_fixture.h"

#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "common/imagesettings/lvdlgloadresult.h"
#include "orderlink/risdll.h"
#include "orderlink/rislistitems.h"
#include "orderlink/rismanager.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the scripted implementation's GetErrorText answers with its call log.
constexpr RISRESULT kLoadResultScriptedLog = RisCode(0x7FFF0000u);

// The pointers are borrowed and only read while LoadResultSet runs, so a braced literal in the
// call is enough.
struct SLoadResultStudy {
    const wchar_t* name;
    const wchar_t* date;
    const wchar_t* description; // null: the set has none
};

// Always inserts the patient name and study date, but adds the description (0008,1030) only for a
// non-null pointer. A null description therefore leaves the element out of the set instead of
// storing an empty string, and the column test depends on that difference.
std::unique_ptr<NDcm::CSet> LoadResultSet(const SLoadResultStudy& study) {
    auto set = std::make_unique<NDcm::CSet>();
    set->InsertValue(NDcm::tagPatientName, CString(study.name));
    set->InsertValue(NDcm::CTag(0x0008, 0x0020), CString(study.date));
    if (study.description) set->InsertValue(NDcm::CTag(0x0008, 0x1030), CString(study.description));
    return set;
}

// What the dialog showed, read while it was up.
struct SLoadResultSeen {
    // Stays false unless the callback in ReadAndEnd runs, so it doubles as the proof that no
    // dialog came up.
    bool shown = false;
    bool okVisible = false;
    std::string okText;
    std::string cancelText;
    // Zero matches neither IDOK nor IDCANCEL, so a value that was never read cannot pass for a
    // default button.
    UINT defId = 0;
    bool cancelIsDefault = false;
};

// Everything the dialog reaches through globals is set up here before a test constructs one: the
// string bundle for its button texts and the CRRisManager singleton for its audit records. Both
// outlive a single test, so TearDown has to undo them.
class LoadResult : public NTest::CQtDialogTest {
protected:
    // The base runs first because m_dir is needed for the log. A failed ASSERT ends SetUp early
    // and skips the test body, but TearDown still runs, so TearDown must cope with members that
    // were never filled.
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        NTagWidgetsTest::AddBundles(m_bundles, {"Common_en-us.lvlang"});
        ASSERT_TRUE(m_ris.OpenVestral(L"HIS_RIS", true));
        m_log = std::make_unique<NTest::CLogCapture>(m_dir / "log.txt");
        // An implementation that keeps the audit records it is sent.
        CGKey implementation;
        // The key under Implementation, its ShortName and the entry in the Notification list below
        // all use the string "Auditor". Keep the three alike when renaming one.
        ASSERT_TRUE(implementation.Open(m_ris, L"Implementation\\Auditor", true));
        implementation.SetTagCString(L"FileName", CString::FromUtf8(ORDERLINK_SCRIPTED));
        implementation.SetTagCString(L"ShortName", L"Auditor");
        RG<CString> functions;
        functions.Add(L"10");
        functions.Add(L"11");
        implementation.SetTagRGCString(L"Functions", functions);
        CGKey notification;
        ASSERT_TRUE(notification.Open(m_ris, L"Functionality\\Notification", true));
        RG<CString> names;
        names.Add(L"Auditor");
        ASSERT_TRUE(notification.SetTagRGCString(L"Implementation", names));
        // Comes last, so that the manager is initialised from a configuration that is already
        // complete.
        ASSERT_TRUE(CRRisManager::Instance()->Init(m_ris));
    }
    // Undoes SetUp backwards: the manager ends while the log still captures and the key is still
    // open, and the base goes last. The manager is checked for null because SetUp may have stopped
    // before reaching it.
    void TearDown() override {
        if (auto* manager = CRRisManager::Instance()) manager->Terminate();
        m_log.reset();
        m_ris.Close();
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NTest::CQtDialogTest::TearDown();
    }

    std::string AuditCalls() {
        CRRisDll* dll = CRRisManager::Instance()->GetDll(0);
        return dll && dll->Implementation()
                   ? dll->Implementation()->Access()->GetErrorText(kLoadResultScriptedLog).ToUtf8()
                   : std::string("<none>");
    }
    // Builds the exact text expected in the call log. For a user "u", AuditRecord(false, "Study
    // import") gives "Notification(33|ERROR|Study import|u);", while success leaves the second
    // field empty: "Notification(33||Study import|u);".
    static std::string AuditRecord(bool success, const std::string& caption) {
        return "Notification(33|" + std::string(success ? "" : "ERROR") + "|" + caption + "|" +
               NGUserInfo::GetUserNameW().ToUtf8() + ");";
    }

    // Reads the shown dialog, then ends it by pressing the control (IDOK,
    // IDCANCEL) or, for 0, the Return key in the result list.
    void ReadAndEnd(SLoadResultSeen* seen, int press) {
        // Only arms the reader; the caller must then enter the modal call, during which the
        // callback runs. The callback keeps the raw seen pointer, so the struct has to live until
        // the dialog has ended or the timer is stopped.
        WhenShown(
            [seen, press](CDialog* box) {
                seen->shown = true;
                CWnd* ok = box->GetDlgItem(IDOK);
                CWnd* cancel = box->GetDlgItem(IDCANCEL);
                CString text;
                ok->GetWindowText(text);
                seen->okText = text.ToUtf8();
                cancel->GetWindowText(text);
                seen->cancelText = text.ToUtf8();
                seen->okVisible = ok->IsWindowVisible() != FALSE;
                // The low word of the answer is the control id; the high word carries a flag and
                // would spoil the comparison.
                seen->defId = LOWORD(box->GetDefID());
                // The low four bits of a button's style hold its type. Without the mask, bits such
                // as WS_CHILD would make the comparison fail.
                seen->cancelIsDefault = (cancel->GetStyle() & 0xF) == BS_DEFPUSHBUTTON;
                // Everything has been read by now, because either way of ending the dialog may
                // take its controls with it. The return keeps the Return key from being sent after
                // a click.
                if (press) {
                    box->GetDlgItem(press)->SendMessage(BM_CLICK);
                    return;
                }
                MSG key{};
                // The key is addressed to the list and handed straight to PreTranslateMessage, so
                // the dialog's own keyboard handling decides the outcome and the list needs no
                // real focus.
                key.hwnd = box->GetDlgItem(CLVDlgLoadResult::kResultList)->m_hWnd;
                key.message = WM_KEYDOWN;
                key.wParam = 0x0D;
                box->PreTranslateMessage(&key);
            },
            nullptr, CLVDlgLoadResult::kTemplate);
    }

    // Filled by AddBundles and handed back to RemoveBundles, so that no bundle stays registered
    // for the next test.
    NTagWidgetsTest::BundleList m_bundles;
    CGKey m_ris;
    // A pointer, so that the capture can begin once m_dir exists and end before the base tears
    // down.
    std::unique_ptr<NTest::CLogCapture> m_log;
};

// Each mode: whether the dialog shows, its buttons, and what ends it.
TEST_F(LoadResult, ShowsOnlyWhenAskedOrSomethingFailedAndInTheRightMode) {
    // The rows pin one rule: forcing gives proceed and abort even where they are not allowed (row
    // three), otherwise they need the permission and both a success and a failure. Failures alone,
    // or a mix without the permission, give only Close. A dialog that stays away returns IDOK.
    struct SCase {
        const char* what;
        bool proceedAbortAllowed;
        int successes;
        int failures;
        bool force;
        // Unused in rows where nothing is shown, since the callback never runs there.
        int press; // IDOK, IDCANCEL, or 0 for Return
        bool shown;
        bool proceedAbort; // OK visible as proceed, Cancel as abort
        INT_PTR result;
    } const cases[] = {
        {"all succeeded", true, 2, 0, false, IDOK, false, false, IDOK},
        {"nothing added", true, 0, 0, false, IDOK, false, false, IDOK},
        {"all succeeded, forced, proceed", false, 2, 0, true, IDOK, true, true, IDOK},
        {"all succeeded, forced, abort", true, 2, 0, true, IDCANCEL, true, true, IDCANCEL},
        {"mixed, proceed", true, 2, 1, false, IDOK, true, true, IDOK},
        {"mixed, abort", true, 2, 1, false, IDCANCEL, true, true, IDCANCEL},
        {"mixed, Return proceeds", true, 1, 1, false, 0, true, true, IDOK},
        {"failures alone, Return closes", true, 0, 2, false, 0, true, false, IDCANCEL},
        {"failures alone, close", true, 0, 1, false, IDCANCEL, true, false, IDCANCEL},
        {"mixed without proceed-abort, Return closes", false, 2, 1, false, 0, true, false, IDCANCEL},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each row, so its counts start from zero.
        CLVDlgLoadResult dialog(nullptr, L"Some studies could not be loaded.", L"Loading studies",
                                c.proceedAbortAllowed);
        for (int i = 0; i < c.successes; ++i)
            dialog.Add(*LoadResultSet({L"Doe^Jane", L"20240102", L"CT"}), L"Loaded", true);
        for (int i = 0; i < c.failures; ++i)
            dialog.Add(*LoadResultSet({L"Roe^Rick", L"20230304", L"MR"}), L"Not found", false);
        // Complete success means no failure, not at least one success: the row "nothing added" has
        // zero of both and expects true here and false from HasAnySuccess.
        EXPECT_EQ(dialog.IsCompleteSuccess(), c.failures == 0);
        EXPECT_EQ(dialog.HasAnySuccess(), c.successes > 0);

        SLoadResultSeen seen;
        // Has to precede DoModalWhenErrors, which does not return before a shown dialog has been
        // ended.
        ReadAndEnd(&seen, c.press);
        EXPECT_EQ(dialog.DoModalWhenErrors(c.force), c.result);
        // In a row without a dialog the wait is still armed and holds this row's seen. Stopping it
        // keeps it from answering the next row's dialog.
        m_timer.stop();
        EXPECT_EQ(seen.shown, c.shown);
        if (!c.shown) continue;
        EXPECT_EQ(seen.okVisible, c.proceedAbort);
        if (c.proceedAbort) {
            EXPECT_EQ(seen.okText, "&Proceed");
            EXPECT_EQ(seen.cancelText, "&Abort");
            EXPECT_EQ(seen.defId, static_cast<UINT>(IDOK));
        } else {
            EXPECT_EQ(seen.cancelText, "&Close");
            EXPECT_EQ(seen.defId, static_cast<UINT>(IDCANCEL));
            // Checks the button's own style as well as the id the dialog reports, since the two
            // are separate pieces of state.
            EXPECT_TRUE(seen.cancelIsDefault);
        }
    }
}

// The columns: result, patient, date, description; each as wide as its
// widest text (a data column's header among them) and 12 pixels.
TEST_F(LoadResult, ColumnsWidenToTheirTextsAndNeverNarrow) {
    CLVDlgLoadResult dialog(nullptr, L"Results", L"Import", false);
    // The two rows hold their long texts in different columns. The first row sets the patient
    // column and the second must not shrink it, while the result column starts with the short
    // "Imported" and has to grow for the second row.
    dialog.Add(*LoadResultSet({L"Wolfeschlegelsteinhausenbergerdorff^Hubert^Blaine", L"20240102", L"CT chest"}),
               L"Imported", true);
    dialog.Add(*LoadResultSet({L"Li^Bo", L"20230304", nullptr}), L"The study exists already and was left as it is",
               false);

    std::vector<std::vector<std::string>> cells;
    std::vector<int> widths, expected;
    WhenShown(
        [&](CDialog* box) {
            auto* list = static_cast<CListCtrl*>(box->GetDlgItem(CLVDlgLoadResult::kResultList));
            CClientDC dc(list);
            // Measures with a device context of the list itself and adds the 12 pixels, so the
            // expected widths follow whatever font metrics this machine has.
            auto width = [&](const CString& text) { return static_cast<int>(dc.GetTextExtent(text).cx) + 12; };
            for (int c = 0; c < 4; ++c) {
                widths.push_back(list->GetColumnWidth(c));
                int widest = 0;
                // Column 0 leaves its header out and starts from zero, so only its cell texts
                // count.
                if (c > 0) {
                    wchar_t header[256] = {};
                    LVCOLUMNW column;
                    // The structure starts uninitialised. The mask limits the request to the text,
                    // and the buffer and its length must be set before GetColumn writes into it.
                    column.mask = LVCF_TEXT;
                    column.pszText = header;
                    column.cchTextMax = 256;
                    list->GetColumn(c, &column);
                    widest = width(header);
                }
                for (int r = 0; r < list->GetItemCount(); ++r)
                    widest = std::max(widest, width(list->GetItemText(r, c)));
                expected.push_back(widest);
            }
            for (int r = 0; r < list->GetItemCount(); ++r) {
                cells.emplace_back();
                for (int c = 0; c < 4; ++c) cells.back().push_back(list->GetItemText(r, c).ToUtf8());
            }
            // Comes after all the reading, because the click ends the dialog and its list.
            box->GetDlgItem(IDCANCEL)->SendMessage(BM_CLICK);
        },
        nullptr, CLVDlgLoadResult::kTemplate);
    EXPECT_EQ(dialog.DoModalWhenErrors(false), IDCANCEL);
    // Fatal, because the checks below index both rows.
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0][0], "Imported");
    EXPECT_NE(cells[0][1].find("Wolfeschlegelsteinhausenbergerdorff"), std::string::npos);
    EXPECT_EQ(cells[1][3], "") << "a set without a description shows an empty cell";
    EXPECT_EQ(widths, expected);
    // The long name set the patient column; the short one after it did not narrow it.
    EXPECT_GT(widths[1], expected[2]);
}

// Every result sends one audit record with the dialog's caption, a failure
// with "ERROR", whether or not the dialog is ever shown; worklist items
// send their data set.
TEST_F(LoadResult, EveryResultSendsOneAuditRecord) {
    {
        // This dialog is never run modally and is gone before the log is read, so the records can
        // only come from the adding itself.
        CLVDlgLoadResult dialog(nullptr, L"Results", L"Study import", true);
        EXPECT_TRUE(dialog.Add(*LoadResultSet({L"Doe^Jane", L"20240102", L"CT"}), L"Imported", true));
        EXPECT_TRUE(dialog.Add(*LoadResultSet({L"Roe^Rick", L"20230304", L"MR"}), L"Failed", false));
        ref_ptr<CRRisStudyListItem> item(new CRRisStudyListItem);
        // The release gives the set up to the item, which is responsible for it from here on.
        item->SetDcmSet(LoadResultSet({L"Poe^Ann", L"20220506", L"US"}).release());
        // The same item is added once as a success and once as a failure, and each call counts and
        // sends a record of its own.
        EXPECT_TRUE(dialog.AddSuccess(item.get(), L"Imported"));
        EXPECT_TRUE(dialog.AddFailure(item.get(), L"Failed"));
        EXPECT_FALSE(dialog.AddSuccess(nullptr, L"Imported")) << "a null item adds nothing";
        EXPECT_EQ(dialog.GetSuccessCount(), 2);
        EXPECT_EQ(dialog.GetFailureCount(), 2);
    }
    // Comparing the whole log fixes both the number and the order of the records: two from Add,
    // two from the worklist item, and none for the null item.
    EXPECT_EQ(AuditCalls(), AuditRecord(true, "Study import") + AuditRecord(false, "Study import") +
                                AuditRecord(true, "Study import") + AuditRecord(false, "Study import"));
}

} // namespace
