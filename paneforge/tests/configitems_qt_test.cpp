// The logging page in its sheet over Qt (offscreen): the controls it shows
// for a key without values, ticking a log type after the default, OK that
// writes only what changed (read back with sqlite3), a value the store
// refuses reported by message 10253 while the others are written; and the
// keywords of a zero-or-more item matched as whole words.
#include "config_fixture.h"

#include "paneforge/framework/configkeywords.h"
#include "paneforge/framework/proplogging.h"
#include "platform/ui/updown.h"

#include <string>
#include <vector>

namespace {

// The tests find the controls by these ids, so they must match the ids on the logging page.
constexpr UINT kTypes = 100, kLevel = 101, kFile = 102, kMaxSize = 105, kSpin = 106, kFlush = 107;

class LoggingPage : public NTest::CConfigPageTest {
protected:
    // Shows the page for the key's "Logging" values, acts once it shows and confirms with OK.
    INT_PTR RunPage(const std::function<void(CPropertyPage*)>& act) {
        // The page, the sheet and the callback's captures live on this stack frame. That works
        // because DoModal returns only after the sheet has closed, and the timer runs the callback
        // inside that modal loop, so the wait has to be armed before DoModal.
        CGKey parent = MachineKey(L"Viewer");
        CUIPropLogging page;
        page.Construct(CUIConfigItem::LEVEL_ADMIN, parent, L"%ROOT%/logs/viewer.log", CString());
        CUIPropertySheetWithDefault sheet(L"Logging settings");
        sheet.AddPage(&page);
        WhenSheetShown([&](CUIPropertySheetWithDefault* shown) {
            m_applyShown = shown->GetDlgItem(static_cast<int>(ID_APPLY_NOW)) != nullptr;
            m_okShown = shown->GetDlgItem(IDOK) != nullptr && shown->GetDlgItem(IDCANCEL) != nullptr;
            act(shown->GetActivePage());
            // OK is sent even when an ASSERT in act has failed, since that only returns from act;
            // the sheet then still closes and DoModal comes back.
            shown->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        });
        return sheet.DoModal();
    }
    static CString Text(CWnd* page, UINT id) {
        CString text;
        page->GetDlgItem(static_cast<int>(id))->GetWindowText(text);
        return text;
    }
    // Both flags start at the opposite of what the test expects, so a callback that never ran
    // cannot pass for a good result.
    bool m_applyShown = true;
    bool m_okShown = false;
};

TEST_F(LoggingPage, TickingFileOnTheDefaultStoresItAfterTheDefaultAndOkWritesOnlyThat) {
    std::vector<int> checks;
    CString level, file, size;
    int spinLow = -1, spinHigh = -1, flush = -1;
    const INT_PTR result = RunPage([&](CPropertyPage* page) {
        auto* types = static_cast<CCheckListBox*>(page->GetDlgItem(static_cast<int>(kTypes)));
        ASSERT_NE(types, nullptr) << "the page makes its check list box";
        // All controls are read before FILE is ticked, so the recorded values are what the page
        // shows for a key without values.
        for (int i = 0; i < types->GetCount(); ++i) checks.push_back(types->GetCheck(i));
        level = Text(page, kLevel);
        file = Text(page, kFile);
        size = Text(page, kMaxSize);
        static_cast<CSpinButtonCtrl*>(page->GetDlgItem(static_cast<int>(kSpin)))->GetRange32(spinLow, spinHigh);
        flush = static_cast<int>(page->GetDlgItem(static_cast<int>(kFlush))->SendMessage(BM_GETCHECK));
        types->SetCheck(0, BST_CHECKED); // FILE
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_FALSE(m_applyShown) << "OK and Cancel only";
    EXPECT_TRUE(m_okShown);
    EXPECT_EQ(checks, (std::vector<int>{BST_UNCHECKED, BST_UNCHECKED})) << "\"TRACE\" holds neither type";
    EXPECT_EQ(level, L"ALL");
    EXPECT_EQ(file, L"%ROOT%/logs/viewer.log");
    EXPECT_EQ(size, L"1024");
    EXPECT_EQ(spinLow, 0);
    EXPECT_EQ(spinHigh, 32767) << "no bounds: the arrows stop at 32767";
    EXPECT_EQ(flush, BST_UNCHECKED);
    // ValuesOf joins values with a bar, so this single pair also proves that level, file, size and
    // flush left no value behind.
    EXPECT_EQ(ValuesOf("Logging"), "LogType=TRACE FILE") << "the unchanged items are not written";
}

TEST_F(LoggingPage, AValueTheStoreRefusesIsReportedAndTheOthersAreStillWritten) {
    // The returned key is not used here; the CREATE TRIGGER that follows needs the vals table to
    // exist already.
    MachineKey(L"Viewer\\Logging");
    // ABORT undoes just the refused insert, and the WHEN clause limits it to MaxSize, so Flush and
    // Level can still be stored.
    Sql("CREATE TRIGGER refuse_insert BEFORE INSERT ON vals WHEN NEW.name = 'MaxSize'"
        " BEGIN SELECT RAISE(ABORT, 'read-only'); END;");
    CString report;
    const INT_PTR result = RunPage([&](CPropertyPage* page) {
        page->GetDlgItem(static_cast<int>(kMaxSize))->SetWindowText(L"2048");
        page->GetDlgItem(static_cast<int>(kFlush))->SendMessage(BM_SETCHECK, BST_CHECKED);
        page->GetDlgItem(static_cast<int>(kLevel))->SendMessage(CB_SETCURSEL, 3); // HIGH
        // The answer is armed before RunPage sends OK, because the box comes up while that OK is
        // being handled.
        AnswerBox(IDOK, &report);
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_TRUE(m_acted) << "the failure was shown";
    EXPECT_NE(report.Find(L"Logging\\MaxSize"), -1) << report.ToUtf8();
    EXPECT_NE(report.Find(L"could not be saved"), -1) << report.ToUtf8();
    // Values come ordered by name. MaxSize is absent because it was refused, LogType because it
    // was not changed.
    EXPECT_EQ(ValuesOf("Logging"), "Flush=1|Level=HIGH");
}

// The keywords "FILE" and "PROFILE" over a check list box without a page.
class Keywords : public NTest::CConfigPageTest {
protected:
    void SetUp() override {
        NTest::CConfigPageTest::SetUp();
        ASSERT_TRUE(m_host.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
        ASSERT_TRUE(m_list.Create(WS_CHILD | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, CRect(0, 0, 100, 100), &m_host, 100));
        // The loop stops at the null that ends kWords. FILE becomes entry 0 and PROFILE entry 1,
        // the indexes the cases use.
        for (const wchar_t* const* k = kWords; *k; ++k) m_list.AddString(*k);
    }
    void TearDown() override {
        m_host.DestroyWindow();
        NTest::CConfigPageTest::TearDown();
    }
    // FALSE shows the item's value as checks in the list, TRUE takes the checks back into the
    // item. A failed assertion leaves only this helper, not the test.
    void Exchange(CUIConfigZeroOrMoreOf& item, BOOL save) {
        CDataExchange dx(&m_host, save);
        item.DoDataExchange(&dx);
        ASSERT_FALSE(dx.m_bFailed);
    }
    static constexpr const wchar_t* kWords[] = {L"FILE", L"PROFILE", nullptr};
    CWnd m_host;
    CCheckListBox m_list;
};

// For "TRACE PROFILE", FILE stays unticked although PROFILE contains it. Unticking PROFILE and
// then ticking both adds FILE and PROFILE at the end, with two spaces after TRACE. In "PROFILE
// FILE CONSOLE" the middle word goes with one space, and FILE returns behind CONSOLE, a word the
// list does not know but keeps.
TEST_F(Keywords, AreChosenAndRemovedAsWholeWordsKeepingTheStoredForm) {
    struct Case {
        const wchar_t* stored;
        int file, profile; // checks shown
        int untick; // the keyword unticked, -1 none
        const wchar_t* written; // after unticking, then ticking the other unticked ones
    } cases[] = {
        {L"TRACE PROFILE", 0, 1, 1, L"TRACE  FILE PROFILE"},
        {L"PROFILE FILE CONSOLE", 1, 1, 0, L"PROFILE CONSOLE FILE"},
        {L"FILES", 0, 0, -1, L"FILES FILE PROFILE"},
        {L"TRACE FILE", 1, 0, 0, L"TRACE  FILE PROFILE"},
    };
    for (const Case& c : cases) {
        const std::string name = CString(c.stored).ToUtf8();
        CGKey key = MachineKey(L"Keywords");
        // Each case overwrites the same value, so nothing written by the case before it carries
        // over.
        key.SetTagCString(L"Types", c.stored);
        CUIConfigZeroOrMoreOf item(nullptr, key, L"Types", 100, 0, CUIConfigItem::LEVEL_ANY, L"TRACE", kWords);
        item.FromRegistry();
        Exchange(item, FALSE);
        EXPECT_EQ(m_list.GetCheck(0), c.file) << name;
        EXPECT_EQ(m_list.GetCheck(1), c.profile) << name;
        if (c.untick >= 0) {
            m_list.SetCheck(c.untick, BST_UNCHECKED);
            // The removal needs an exchange of its own. Without it the keyword would be ticked
            // again before the item saw it missing, and it would keep its old place in the text.
            Exchange(item, TRUE);
        }
        m_list.SetCheck(0, BST_CHECKED);
        m_list.SetCheck(1, BST_CHECKED);
        Exchange(item, TRUE);
        EXPECT_TRUE(item.IsModified()) << name;
        item.ToRegistry();
        EXPECT_EQ(key.GetTagCString(L"Types", CString()), c.written) << name;
    }
}

} // namespace
