// The wait panel, the command runner, the data-exchange checks and the
// list control that keeps its column widths, over Qt (offscreen).
#include "qt_dialog_fixture.h"

#include "widgetry/listctrlex.h"
#include "widgetry/runcommand.h"
#include "widgetry/waitdlg.h"
#include "widgetry/wndutils.h"

#include "basecraft/cmdprocessor/cmd.h"
#include "platform/ui/input.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

class WaitOnQt : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        ASSERT_TRUE(m_parent.CreateEx(0, WC_WND, L"", WS_POPUP | WS_VISIBLE, CRect(100, 100, 900, 700), nullptr, 0));
    }
    void TearDown() override {
        m_parent.DestroyWindow();
        NTest::CQtDialogTest::TearDown();
    }
    CWnd m_parent;
};

// A command whose work is a function, polled for cancellation.
class CFnCmd : public CGCmd {
public:
    CFnCmd(std::function<bool(CFnCmd*)> work, int total = 1)
        : CGCmd(std::make_unique<CGCmdState>(total, INFINITE_TICK, CString(L"Test command"), 0)),
          m_work(std::move(work)) {}
    using CGCmd::SignalUpdate;
    std::function<bool(CFnCmd*)> m_work;

protected:
    bool DoExecute() override { return m_work(this); }
};

TEST_F(WaitOnQt, RemainingTimeTexts) {
    const struct {
        std::int32_t ms;
        const char* text;
    } cases[] = {
        {1000, "About one second left"},
        {1500, "About 2 seconds left"},
        {61000, "About one minute and one second left"},
        {90000, "About one minute and 30 seconds left"},
        {60000, "About one minute and 0 seconds left"},
        {185000, "About 3 minutes and 0 seconds left"},
        {139000, "About 2 minutes and 10 seconds left"},
        {0, ""},
        {0x7FFFFFFF, ""},
    };
    CUIWaitDlgEx panel;
    ASSERT_TRUE(panel.Create(&m_parent, nullptr));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(CUIWaitDlgEx::RemainingText(COstrelTick(c.ms)).ToUtf8(), c.text);
        panel.SetEstimateRemain(COstrelTick(c.ms));
        CString shown;
        panel.GetDlgItem(IDC_UI_WAIT_REMAINING)->GetWindowText(shown);
        EXPECT_EQ(shown.ToUtf8(), c.text);
    }
}

TEST_F(WaitOnQt, PanelShowsTheStateAndShrinksToItsParts) {
    CGCmdState state(7, COstrelTick(1500), CString(L"Sending"), 0);
    state.SetItem(L"1.2.3.4");
    state.SetProgress(3.5, COstrelTick(1500));
    CUIWaitDlgEx full;
    ASSERT_TRUE(full.Create(&m_parent, &state));
    auto* progress = static_cast<CProgressCtrl*>(full.GetDlgItem(IDC_UI_WAIT_PROGRESS));
    int lower = -1, upper = -1;
    progress->GetRange(lower, upper);
    EXPECT_EQ(upper, 700);
    EXPECT_EQ(progress->GetPos(), 350);
    CString caption, item;
    full.GetWindowText(caption);
    full.GetDlgItem(IDC_UI_WAIT_TEXT)->GetWindowText(item);
    EXPECT_EQ(caption.ToUtf8(), "Sending");
    EXPECT_EQ(item.ToUtf8(), "1.2.3.4");
    // The state names no animation: its part goes, and the panel shrinks by it.
    EXPECT_EQ(full.GetStyle(), WAITDLG_ALL & ~WAITDLG_ANIMATION);

    // With every part kept (layout before any state), then without animation and remaining time.
    CUIWaitDlgEx all;
    ASSERT_TRUE(all.Create(&m_parent, nullptr));
    const CRect animation = NUIWndUtils::GetCoords(all.GetDlgItem(IDC_UI_WAIT_ANIMATION));
    const CRect remaining = NUIWndUtils::GetCoords(all.GetDlgItem(IDC_UI_WAIT_REMAINING));
    const CRect text = NUIWndUtils::GetCoords(all.GetDlgItem(IDC_UI_WAIT_TEXT));
    const CRect bar = NUIWndUtils::GetCoords(all.GetDlgItem(IDC_UI_WAIT_PROGRESS));
    const CRect cancel = NUIWndUtils::GetCoords(all.GetDlgItem(IDCANCEL));
    CRect outer;
    all.GetWindowRect(&outer);
    for (UINT id : {IDC_UI_WAIT_ANIMATION, IDC_UI_WAIT_TEXT, IDC_UI_WAIT_PROGRESS, UINT{IDCANCEL}, IDC_UI_WAIT_REMAINING})
        EXPECT_TRUE(all.GetDlgItem(static_cast<int>(id))->IsWindowVisible()) << id;

    CUIWaitDlgEx some(0x1C);
    ASSERT_TRUE(some.Create(&m_parent, nullptr));
    CRect shrunk;
    some.GetWindowRect(&shrunk);
    EXPECT_EQ(shrunk.Height(), outer.Height() - animation.Height() - remaining.Height());
    EXPECT_EQ(shrunk.Width(), outer.Width());
    EXPECT_FALSE(some.GetDlgItem(IDC_UI_WAIT_ANIMATION)->IsWindowVisible());
    EXPECT_FALSE(some.GetDlgItem(IDC_UI_WAIT_REMAINING)->IsWindowVisible());
    EXPECT_EQ(NUIWndUtils::GetCoords(some.GetDlgItem(IDC_UI_WAIT_TEXT)).top, text.top - animation.Height());
    EXPECT_EQ(NUIWndUtils::GetCoords(some.GetDlgItem(IDC_UI_WAIT_PROGRESS)).top, bar.top - animation.Height());
    EXPECT_EQ(NUIWndUtils::GetCoords(some.GetDlgItem(IDCANCEL)).top, cancel.top - animation.Height());

    // Shown again: back to the full panel.
    some.SetStyle(WAITDLG_ALL);
    some.GetWindowRect(&shrunk);
    EXPECT_EQ(shrunk.Height(), outer.Height());
    EXPECT_EQ(NUIWndUtils::GetCoords(some.GetDlgItem(IDC_UI_WAIT_REMAINING)), remaining);

    // A parent lower than the panel takes the animation away.
    CWnd low;
    ASSERT_TRUE(low.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 800, outer.Height() / 2), nullptr, 0));
    CUIWaitDlgEx inLow;
    ASSERT_TRUE(inLow.Create(&low, nullptr));
    EXPECT_EQ(inLow.GetStyle() & WAITDLG_ANIMATION, 0u);
    inLow.DestroyWindow();
    low.DestroyWindow();
}

TEST_F(WaitOnQt, CancelKeepsThePanelAndShowsTheHourglass) {
    CUIWaitDlgEx panel;
    ASSERT_TRUE(panel.Create(&m_parent, nullptr));
    CWnd* cancel = panel.GetDlgItem(IDCANCEL);
    panel.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(panel.m_hWnd), MAKELPARAM(1, WM_MOUSEMOVE));
    EXPECT_EQ(NUi::StandardCursorId(GetCursor()), IDC_ARROW);
    cancel->SendMessage(BM_CLICK);
    EXPECT_TRUE(panel.IsCanceled());
    EXPECT_FALSE(cancel->IsWindowEnabled());
    EXPECT_TRUE(panel.IsWindowVisible()) << "the panel stays";
    panel.SendMessage(WM_COMMAND, IDCANCEL); // Escape
    EXPECT_TRUE(panel.IsCanceled());
    EXPECT_TRUE(IsWindow(panel.m_hWnd));
    panel.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(panel.m_hWnd), MAKELPARAM(1, WM_MOUSEMOVE));
    EXPECT_EQ(NUi::StandardCursorId(GetCursor()), IDC_WAIT);
}

TEST_F(WaitOnQt, RunCommandEndsAsTheCommandEnds) {
    // Success.
    bool cancelled = false;
    ref_ptr<CFnCmd> ok(new CFnCmd([](CFnCmd* c) {
        c->SignalUpdate(0.5, COstrelTick(500));
        return true;
    }));
    EXPECT_TRUE(NUIWndUtils::RunCommand(&cancelled, ok.get(), &m_parent));
    EXPECT_FALSE(cancelled);

    // Failure: the command's error shows, the flag stays.
    ref_ptr<CFnCmd> failing(new CFnCmd([](CFnCmd* c) {
        auto lock = c->LockState();
        c->GetState()->SetError(L"The archive refused the association.");
        return false;
    }));
    CString shown;
    WhenShown(
        [&](CDialog* box) {
            box->GetDlgItem(1001)->GetWindowText(shown);
            box->SendMessage(WM_CLOSE);
        },
        nullptr, 19001);
    EXPECT_FALSE(NUIWndUtils::RunCommand(&cancelled, failing.get(), &m_parent));
    EXPECT_EQ(shown.ToUtf8(), "The archive refused the association.");
    EXPECT_FALSE(cancelled);

    // The user's Cancel: false, the flag set, and the command has stopped on return.
    std::atomic<bool> running{false}, stopped{false};
    ref_ptr<CFnCmd> endless(new CFnCmd([&](CFnCmd* c) {
        running = true;
        while (!c->IsCanceled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stopped = true;
        return false;
    }));
    WhenShown(
        [](CDialog* box) {
            for (QWidget* w : QApplication::allWidgets())
                if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isVisible() && b->text() == "Cancel")
                    QTest::mouseClick(b, Qt::LeftButton);
            (void)box;
        },
        [&] { return running.load(); });
    EXPECT_FALSE(NUIWndUtils::RunCommand(&cancelled, endless.get(), &m_parent));
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(stopped.load()) << "the command stopped before RunCommand returned";
}

// A dialog whose one field is checked as it is read.
class CCheckedDialog : public CDialog {
public:
    CString value;
    void DoDataExchange(CDataExchange* dx) override { DDV_NotEmptyEx(dx, value); }
};

TEST_F(WaitOnQt, NotEmptyExShowsOneMessagePerBadValue) {
    for (const auto& [value, expected] : {std::pair{L"   ", "This field must not consist of blanks only."},
                                          std::pair{L"", "This field must not be empty."}}) {
        CCheckedDialog dialog;
        dialog.value = value;
        int boxes = 0;
        CString text, caption;
        WhenShown([&](CDialog* box) {
            ++boxes;
            box->GetDlgItem(1001)->GetWindowText(text);
            box->GetWindowText(caption);
            box->SendMessage(WM_CLOSE);
        });
        CDataExchange dx(&m_parent, TRUE);
        dialog.DoDataExchange(&dx);
        EXPECT_TRUE(dx.m_bFailed);
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(text.ToUtf8(), expected);
        EXPECT_EQ(caption.ToUtf8(), "Invalid entry");
    }
    // Loading values into the dialog checks nothing; a real value passes.
    CCheckedDialog dialog;
    CDataExchange loading(&m_parent, FALSE);
    dialog.DoDataExchange(&loading);
    dialog.value = L" x ";
    CDataExchange saving(&m_parent, TRUE);
    dialog.DoDataExchange(&saving);
    EXPECT_FALSE(loading.m_bFailed);
    EXPECT_FALSE(saving.m_bFailed);
}

TEST_F(WaitOnQt, ListColumnWidthsGoToTheMachineStore) {
    {
        CUIListCtrl list;
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 200), &m_parent, 10));
        for (int width : {50, 60, 70, 80}) list.InsertColumn(list.GetColumnWidth(0) ? 9 : 0, L"Column", LVCFMT_LEFT, width);
        list.SetSizes(L"SOFTWARE\\Ostrel\\Lists", L"Widths");
        EXPECT_EQ(list.GetColumnWidth(3), 80) << "nothing stored yet: the widths stay";
        list.DestroyWindow();
    }
    EXPECT_EQ(Sql("SELECT data FROM vals WHERE name='Widths'"), "50;60;70;80;");

    CGKey key;
    ASSERT_TRUE(key.OpenRemote(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Ostrel\\Lists", true));
    for (const auto& [stored, widths] :
         {std::pair{L"100;abc;30", std::vector<int>{100, 0, 30, 10}},
          std::pair{L"1;2;3;4;5;6;", std::vector<int>{1, 2, 3, 4}}}) {
        ASSERT_TRUE(key.SetTagCString(L"Widths", stored));
        CUIListCtrl list;
        ASSERT_TRUE(list.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 400, 200), &m_parent, 11));
        for (int i = 0; i < 4; ++i) list.InsertColumn(i, L"Column", LVCFMT_LEFT, 10);
        list.SetSizes(L"SOFTWARE\\Ostrel\\Lists", L"Widths");
        for (int i = 0; i < 4; ++i) EXPECT_EQ(list.GetColumnWidth(i), widths[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(list.GetColumnWidth(4), 0);
    }
}

} // namespace
