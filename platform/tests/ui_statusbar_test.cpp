// A frame's status bar without a toolkit: its panes laid out along the
// frame's bottom, their texts, and the lock-key indicators and pane texts
// that the frame's command updates keep current at idle.
#include "platform/ui/dockframe.h"
#include "platform/ui/input.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/winapp.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr UINT ID_USER = 30958; // a pane whose text the frame's update gives
constexpr UINT ID_NO_STRING = 30959; // a pane no string table names

class CStatusApp : public CWinApp {
public:
    CStatusApp() : CWinApp(L"Lumivue Status Test") {}
};

class CStatusFrame : public SECFrameWnd {
public:
    CString user = L"radiologist";

protected:
    void OnUpdateUser(CCmdUI* ui) { ui->SetText(user); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CStatusFrame, SECFrameWnd)
ON_UPDATE_COMMAND_UI(ID_USER, OnUpdateUser)
END_MESSAGE_MAP()

CRect PaneRect(const CStatusBar& bar, int index) {
    CRect r;
    bar.GetItemRect(index, &r);
    return r;
}

TEST(StatusBar, PanesLieAlongTheFrameBottomWithTheirTextsAndIndicators) {
    CStatusApp app;
    std::set<int> on = {static_cast<int>(VK_CAPITAL)};
    NUi::KeyStateQuery old = NUi::SetKeyToggleQuery([&on](int vk) { return on.count(vk) > 0; });
    auto* frame = new CStatusFrame;
    ASSERT_TRUE(frame->Create(nullptr, L"Status", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 480)));
    app.m_pMainWnd = frame;
    auto* bar = new CStatusBar;
    bar->m_bAutoDelete = TRUE;
    ASSERT_TRUE(bar->Create(frame));
    const UINT ids[] = {ID_SEPARATOR, ID_SEPARATOR, ID_NO_STRING, ID_USER, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
    EXPECT_FALSE(bar->SetIndicators(ids, 6)); // ID_NO_STRING has no text, its pane stays
    ASSERT_EQ(bar->GetCount(), 6);
    EXPECT_EQ(bar->CommandToIndex(ID_INDICATOR_NUM), 5);
    EXPECT_EQ(bar->CommandToIndex(12345), -1);
    EXPECT_EQ(bar->GetPaneText(4), CString(L"CAP"));
    EXPECT_EQ(bar->GetPaneText(2), CString());

    // Along the bottom of the frame's client area, over its whole width.
    CRect client, placed;
    frame->GetClientRect(&client);
    bar->GetWindowRect(&placed);
    frame->ScreenToClient(&placed);
    EXPECT_GT(placed.Height(), 10);
    EXPECT_EQ(placed.bottom, client.bottom);
    EXPECT_EQ(placed.left, client.left);
    EXPECT_EQ(placed.right, client.right);

    // The first pane stretches; the others keep their widths, in order, without overlap.
    bar->SetPaneInfo(1, ID_SEPARATOR, SBPS_NORMAL, 120);
    bar->SetPaneInfo(2, ID_NO_STRING, SBPS_NORMAL, 80);
    UINT id = 0, style = 0;
    int width = 0;
    bar->GetPaneInfo(0, id, style, width);
    EXPECT_EQ(style, SBPS_NOBORDERS | SBPS_STRETCH);
    for (int i = 1; i < bar->GetCount(); ++i) EXPECT_LE(PaneRect(*bar, i - 1).right, PaneRect(*bar, i).left);
    EXPECT_GT(PaneRect(*bar, 1).Width(), 120);
    const int widthBefore = PaneRect(*bar, 0).Width();
    EXPECT_EQ(PaneRect(*bar, 5).right + (PaneRect(*bar, 0).left - 0), placed.Width());
    bar->SetPaneInfo(1, ID_SEPARATOR, SBPS_NORMAL, 170);
    EXPECT_EQ(PaneRect(*bar, 0).Width(), widthBefore - 50);
    EXPECT_TRUE(PaneRect(*bar, 6).IsRectEmpty());

    // The window text is the message pane's.
    bar->SetWindowText(L"Ready");
    EXPECT_EQ(bar->GetPaneText(0), CString(L"Ready"));
    bar->SetPaneText(0, L"Loading 3 of 9");
    CString text;
    bar->GetWindowText(text);
    EXPECT_EQ(text, CString(L"Loading 3 of 9"));
    EXPECT_FALSE(bar->SetPaneText(6, L"none"));

    // At idle the frame lights the indicators of the keys that are on and gives the texts.
    app.OnIdle(0);
    EXPECT_EQ(bar->GetPaneStyle(4) & SBPS_DISABLED, 0u);
    EXPECT_EQ(bar->GetPaneStyle(5) & SBPS_DISABLED, SBPS_DISABLED);
    EXPECT_EQ(bar->GetPaneText(3), CString(L"radiologist"));
    EXPECT_EQ(bar->GetPaneStyle(2) & SBPS_DISABLED, SBPS_DISABLED); // no handler: off
    on = {static_cast<int>(VK_NUMLOCK)};
    frame->user = L"reader";
    app.OnIdle(0);
    EXPECT_EQ(bar->GetPaneStyle(4) & SBPS_DISABLED, SBPS_DISABLED);
    EXPECT_EQ(bar->GetPaneStyle(5) & SBPS_DISABLED, 0u);
    EXPECT_EQ(bar->GetPaneText(3), CString(L"reader"));

    // A hidden status bar gives its height back to the frame's client area.
    const CRect withBar = frame->GetDockLayout().m_rectClient;
    bar->ShowWindow(SW_HIDE);
    frame->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
    EXPECT_EQ(frame->GetDockLayout().m_rectClient.bottom, withBar.bottom + placed.Height());
    NUi::SetKeyToggleQuery(std::move(old));
    frame->DestroyWindow();
}

} // namespace
