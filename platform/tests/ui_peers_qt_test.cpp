// The window layer's peers over Qt (offscreen): a label keeps its text when
// its window is made anew under a new parent, a window sent behind its
// siblings lies behind them in the toolkit too, an edit knows whether
// the user changed its text since the program set it, and a list box whose
// redraw is off shows its changes only once it is on again; a long task
// of the interface thread paints the windows that wait for it and runs no
// message meanwhile.
#include "platform/ui/controls.h"
#include "platform/ui/qt/qtinternal.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/timerclock.h"
#include "platform/ui/winapp.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class QtPeers : public testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string runtime = std::filesystem::temp_directory_path() / "lv-ui-peers-qt-runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
        s_app = new CWinApp(L"ui peers test");
        ASSERT_TRUE(NUi::InstallQtBackend(s_app));
    }
    static void TearDownTestSuite() {
        NUi::RemoveQtBackend();
        delete s_app;
    }
    void SetUp() override {
        ASSERT_TRUE(m_top.CreateEx(0, WC_WND, L"peers", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        ASSERT_TRUE(m_first.Create(WC_WND, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 300), &m_top, 1));
        ASSERT_TRUE(m_second.Create(WC_WND, L"", WS_CHILD | WS_VISIBLE, CRect(200, 0, 400, 300), &m_top, 2));
    }
    void TearDown() override { m_top.DestroyWindow(); }

    static CWinApp* s_app;
    CWnd m_top;
    CWnd m_first;
    CWnd m_second;
};
CWinApp* QtPeers::s_app = nullptr;

// A window that counts its paints and the messages posted to it.
class CCountingWindow : public CWnd {
public:
    int paints = 0, posted = 0;
    void OnPaint() {
        CPaintDC dc(this);
        ++paints;
    }
    LRESULT OnPosted(WPARAM, LPARAM) {
        ++posted;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
constexpr UINT kPosted = WM_USER + 0x207;
BEGIN_MESSAGE_MAP(CCountingWindow, CWnd)
    ON_WM_PAINT()
    ON_MESSAGE(kPosted, OnPosted)
END_MESSAGE_MAP()

TEST_F(QtPeers, ALongTaskPaintsTheWaitingWindowsAndNothingElse) {
    CCountingWindow window;
    ASSERT_TRUE(window.CreateEx(0, WC_WND, L"busy", WS_POPUP | WS_VISIBLE, CRect(0, 0, 120, 80), nullptr, 0));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_GT(window.paints, 0);
    // A task of the interface thread, longer than the interval, in which the
    // window was shown anew and a message was posted to it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int before = window.paints;
        window.PostMessage(kPosted);
        window.Invalidate();
        NUi::AdvanceTimerClock(kPaintWaitingEveryMs);
        PaintWaitingWindows();
        EXPECT_GT(window.paints, before);
        EXPECT_EQ(window.posted, 0) << "a posted message waits for the task's end";
        // The task's end: what waits is handled.
        MSG msg;
        while (s_app->PeekMessage(&msg, false) && msg.message != WM_QUIT) s_app->DispatchAppMessage(&msg);
        EXPECT_EQ(window.posted, 1);
        window.posted = 0;
    }
    window.DestroyWindow();
}

TEST_F(QtPeers, ALabelKeepsItsTextUnderANewParent) {
    CStatic label;
    ASSERT_TRUE(label.Create(L"Center:", WS_CHILD | WS_VISIBLE, CRect(10, 10, 90, 30), &m_first, 524));
    auto* shown = qobject_cast<QLabel*>(NUi::WidgetOf(label.m_hWnd));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), QString("Center:"));
    label.SetParent(&m_second);
    shown = qobject_cast<QLabel*>(NUi::WidgetOf(label.m_hWnd));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->parentWidget(), NUi::WidgetOf(m_second.m_hWnd));
    EXPECT_EQ(shown->text(), QString("Center:")) << "made anew, the label is given its text";
    label.DestroyWindow();
}

TEST_F(QtPeers, AWindowSentBehindItsSiblingsLiesBehindThemInTheToolkit) {
    QWidget* second = NUi::WidgetOf(m_second.m_hWnd);
    ASSERT_NE(second, nullptr);
    const auto stackIndex = [&](QWidget* widget) {
        const QObjectList& children = widget->parentWidget()->children();
        return static_cast<int>(children.indexOf(widget));
    };
    ASSERT_GT(stackIndex(second), stackIndex(NUi::WidgetOf(m_first.m_hWnd))) << "made later, in front";
    ASSERT_TRUE(m_second.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_LT(stackIndex(second), stackIndex(NUi::WidgetOf(m_first.m_hWnd)));
    // The layer's order of its children agrees: the last is the one behind.
    CWnd* last = nullptr;
    for (CWnd* child = m_top.GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) last = child;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->m_hWnd, m_second.m_hWnd);
}

TEST_F(QtPeers, AnEditKnowsWhetherTheUserChangedIt) {
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 150, 30), &m_first, 523));
    edit.SetWindowText(L"40");
    EXPECT_FALSE(edit.GetModify()) << "set by the program";
    edit.SetSel(2, 2);
    edit.SendMessage(WM_CHAR, L'0');
    EXPECT_TRUE(edit.GetModify()) << "typed";
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(L"400"));
    edit.SetWindowText(L"4");
    EXPECT_FALSE(edit.GetModify());
    edit.SetModify(TRUE);
    EXPECT_TRUE(edit.GetModify());
    edit.DestroyWindow();
}

TEST_F(QtPeers, AListBoxRefilledWithItsRedrawOffShowsTheNewItemsOnlyWhenItIsOn) {
    CCheckListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, CRect(10, 10, 190, 60), &m_first, 640));
    for (const wchar_t* text : {L"old 1", L"old 2"}) list.AddString(text);
    auto* shown = qobject_cast<QListWidget*>(NUi::WidgetOf(list.m_hWnd));
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->count(), 2);
    const auto texts = [&] {
        std::vector<std::string> all;
        for (int i = 0; i < shown->count(); ++i) all.push_back(shown->item(i)->text().toStdString());
        return all;
    };

    list.SendMessage(WM_SETREDRAW, FALSE);
    list.ResetContent();
    for (int i = 1; i <= 20; ++i) list.AddString(CString(L"new ") + CString(std::to_wstring(i).c_str()));
    list.SetCheck(4, BST_CHECKED);
    list.SetTopIndex(8);
    list.SetCurSel(10);
    EXPECT_EQ(list.GetCount(), 20) << "the list itself has changed";
    EXPECT_EQ(texts(), (std::vector<std::string>{"old 1", "old 2"})) << "the toolkit still shows the old items";

    list.SendMessage(WM_SETREDRAW, TRUE);
    ASSERT_EQ(shown->count(), 20);
    EXPECT_EQ(shown->item(0)->text(), QString("new 1"));
    EXPECT_EQ(shown->item(4)->checkState(), Qt::Checked);
    EXPECT_EQ(shown->item(5)->checkState(), Qt::Unchecked);
    EXPECT_EQ(shown->currentRow(), 10);

    // With redraw on, each change is shown at once.
    list.AddString(L"new 21");
    EXPECT_EQ(shown->count(), 21);
    list.DestroyWindow();
}

} // namespace
