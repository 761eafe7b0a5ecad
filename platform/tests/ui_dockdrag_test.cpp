// Dragging a docked bar by its gripper, without a toolkit: the frame under
// the cursor and its nearest edge, the drop into another frame, and the
// ways a drag is cancelled.
#include "platform/ui/dockframe.h"
#include "platform/ui/input.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wndstate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Named: the unity build joins the tests' anonymous namespaces.
namespace ui_dockdrag_test {

constexpr UINT kBar = 10970, kOther = 201;

class CDragApp : public CWinApp {
public:
    CDragApp() : CWinApp(L"Lumivue Drag Test") {}
};

// A context that counts its starts: a bar may bring its own.
class CCountingContext : public SECDockContext {
public:
    using SECDockContext::SECDockContext;
    int starts = 0;
    void StartDrag(CPoint pt) override {
        ++starts;
        SECDockContext::StartDrag(pt);
    }
};

class CDragBar : public SECControlBar {
public:
    CCountingContext* context = nullptr;
    void EnableDocking(DWORD style) override {
        if (!m_pDockContext) m_pDockContext = context = new CCountingContext(this);
        SECControlBar::EnableDocking(style);
    }
};

SECFrameWnd* MakeFrame(const CRect& place) {
    auto* frame = new SECFrameWnd;
    EXPECT_TRUE(frame->Create(nullptr, L"Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, place));
    frame->EnableDocking(CBRS_ALIGN_ANY);
    return frame;
}

// Input at a screen point, as the bar (which holds the mouse while it drags) gets it.
void Mouse(CWnd* bar, UINT message, CPoint screen) {
    bar->ScreenToClient(&screen);
    MSG msg{};
    msg.hwnd = bar->m_hWnd;
    msg.message = message;
    msg.lParam = MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));
    NUi::DeliverInput(msg);
}

// Runs what was posted (a drop into another frame waits for the loop).
void Drain(CWinApp& app) {
    while (app.GetMessagePump().PeekMessage(app)) app.PumpMessage();
}

CRect Placed(SECFrameWnd* frame, UINT id) {
    const auto& bars = frame->GetDockLayout().m_bars;
    const auto it = bars.find(id);
    return it == bars.end() ? CRect() : it->second;
}

TEST(DockDrag, GripperDragDocksAtTheNearestEdgeOfTheFrameUnderTheCursor) {
    CDragApp app;
    SECFrameWnd* left = MakeFrame(CRect(0, 0, 800, 600));
    SECFrameWnd* right = MakeFrame(CRect(1280, 0, 2080, 600)); // as on a second monitor
    app.m_pMainWnd = left;
    auto* bar = new CDragBar;
    bar->m_bAutoDelete = TRUE;
    ASSERT_TRUE(bar->Create(left, L"Bar", WS_VISIBLE, kBar));
    bar->EnableDocking(CBRS_ALIGN_ANY);
    left->DockControlBar(bar, AFX_IDW_DOCKBAR_LEFT, 0, 0, 1.0f, 200);
    auto* other = new SECControlBar;
    other->m_bAutoDelete = TRUE;
    ASSERT_TRUE(other->Create(right, L"Other", WS_VISIBLE, kOther));
    right->DockControlBar(other, AFX_IDW_DOCKBAR_RIGHT, 0, 0, 1.0f, 100);
    const CRect home = Placed(left, kBar);
    ASSERT_FALSE(home.IsRectEmpty());

    // The gripper runs along the top of a bar higher than wide.
    CRect barRect;
    bar->GetWindowRect(&barRect);
    const CPoint grip(barRect.left + 50, barRect.top + 3);
    CRect rightClient;
    right->GetClientRect(&rightClient);
    right->ClientToScreen(&rightClient);
    const CPoint nearRightEdge(rightClient.right - 40, rightClient.top + 300);

    // Escape, a right click and a lost capture each cancel: nothing moves.
    const struct {
        const char* name;
        std::function<void()> cancel;
    } cancels[] = {
        {"Escape",
         [&] {
             MSG key{};
             key.hwnd = CWnd::GetFocus() ? CWnd::GetFocus()->m_hWnd : nullptr;
             key.message = WM_KEYDOWN;
             key.wParam = VK_ESCAPE;
             key.lParam = 1;
             NUi::DeliverInput(key);
         }},
        {"right click", [&] { Mouse(bar, WM_RBUTTONDOWN, nearRightEdge); }},
        {"capture taken", [&] { right->SetCapture(); }},
    };
    for (const auto& c : cancels) {
        SCOPED_TRACE(c.name);
        Mouse(bar, WM_LBUTTONDOWN, grip);
        ASSERT_TRUE(bar->m_pDockContext->IsTracking());
        EXPECT_EQ(CWnd::GetCapture(), bar);
        Mouse(bar, WM_MOUSEMOVE, nearRightEdge);
        EXPECT_EQ(bar->m_pDockContext->m_pTarget, right);
        EXPECT_EQ(bar->m_pDockContext->m_nTargetDockBar, AFX_IDW_DOCKBAR_RIGHT);
        // The outline lies along the target's right edge.
        EXPECT_EQ(bar->m_pDockContext->m_rectLast.right, rightClient.right);
        c.cancel();
        EXPECT_FALSE(bar->m_pDockContext->IsTracking());
        if (CWnd::GetCapture() == right) ReleaseCapture();
        EXPECT_EQ(CWnd::GetCapture(), nullptr);
        Mouse(bar, WM_LBUTTONUP, nearRightEdge); // after the drag: an ordinary release
        EXPECT_EQ(bar->GetParent(), left);
        EXPECT_EQ(Placed(left, kBar), home);
    }
    EXPECT_EQ(bar->context->starts, 3);

    // A press beside the gripper starts nothing.
    Mouse(bar, WM_LBUTTONDOWN, CPoint(barRect.left + 50, barRect.top + 40));
    EXPECT_FALSE(bar->m_pDockContext->IsTracking());
    Mouse(bar, WM_LBUTTONUP, CPoint(barRect.left + 50, barRect.top + 40));

    // Dropped in the other frame near its right edge: docked there, outside the bar that was there.
    Mouse(bar, WM_LBUTTONDOWN, grip);
    Mouse(bar, WM_MOUSEMOVE, CPoint(900, 300)); // between the frames: no target
    EXPECT_EQ(bar->m_pDockContext->m_pTarget, nullptr);
    Mouse(bar, WM_MOUSEMOVE, nearRightEdge);
    Mouse(bar, WM_LBUTTONUP, nearRightEdge);
    EXPECT_EQ(bar->GetParent(), left); // not inside the bar's own input
    Drain(app);
    EXPECT_FALSE(bar->m_pDockContext->IsTracking());
    EXPECT_EQ(bar->GetParent(), right);
    EXPECT_EQ(bar->m_pDockSite, right);
    EXPECT_EQ(left->GetControlBar(kBar), nullptr);
    EXPECT_EQ(left->FindBarInfo(kBar), nullptr);
    EXPECT_TRUE(Placed(left, kBar).IsRectEmpty());
    const SECControlBarInfo* info = right->FindBarInfo(kBar);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_nDockBarID, AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_EQ(info->m_nHeight, 200);
    CRect client;
    right->GetClientRect(&client);
    EXPECT_EQ(Placed(right, kBar).right, client.right);
    EXPECT_EQ(Placed(right, kBar).Width(), 200);
    EXPECT_LE(Placed(right, kOther).right, Placed(right, kBar).left);

    // Within its new frame, dragged to the top: a bar across the top.
    bar->GetWindowRect(&barRect);
    Mouse(bar, WM_LBUTTONDOWN, CPoint(barRect.left + 50, barRect.top + 3));
    Mouse(bar, WM_MOUSEMOVE, CPoint(rightClient.left + 400, rightClient.top + 10));
    Mouse(bar, WM_LBUTTONUP, CPoint(rightClient.left + 400, rightClient.top + 10));
    Drain(app);
    EXPECT_EQ(right->FindBarInfo(kBar)->m_nDockBarID, AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(Placed(right, kBar).top, client.top);
    EXPECT_EQ(Placed(right, kBar).Width(), client.Width());

    // Released outside every frame: it floats in a window of its own where the outline was.
    bar->GetWindowRect(&barRect);
    const CPoint lifted(barRect.left + 5, barRect.top + 5); // the gripper of a bar wider than high
    Mouse(bar, WM_LBUTTONDOWN, lifted);
    ASSERT_TRUE(bar->m_pDockContext->IsTracking());
    Mouse(bar, WM_MOUSEMOVE, CPoint(1000, 900));
    Mouse(bar, WM_LBUTTONUP, CPoint(1000, 900));
    Drain(app);
    info = right->FindBarInfo(kBar);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->m_bFloating);
    EXPECT_TRUE(Placed(right, kBar).IsRectEmpty());
    auto* mini = dynamic_cast<SECMiniDockFrameWnd*>(bar->GetParent());
    ASSERT_NE(mini, nullptr);
    CRect floating;
    mini->GetWindowRect(&floating);
    EXPECT_EQ(floating.TopLeft(), CPoint(barRect.left + 1000 - lifted.x, barRect.top + 900 - lifted.y));
    EXPECT_EQ(bar->m_pDockSite, right);

    // Dragged from its floating window onto the left frame's bottom edge: docked there, the window gone.
    const HWND miniWindow = mini->m_hWnd;
    bar->GetWindowRect(&barRect);
    Mouse(bar, WM_LBUTTONDOWN, CPoint(barRect.left + 5, barRect.top + 5));
    Mouse(bar, WM_MOUSEMOVE, CPoint(400, 590));
    Mouse(bar, WM_LBUTTONUP, CPoint(400, 590));
    Drain(app);
    EXPECT_FALSE(IsWindow(miniWindow));
    EXPECT_EQ(bar->GetParent(), left);
    ASSERT_NE(left->FindBarInfo(kBar), nullptr);
    EXPECT_FALSE(left->FindBarInfo(kBar)->m_bFloating);
    EXPECT_EQ(left->FindBarInfo(kBar)->m_nDockBarID, AFX_IDW_DOCKBAR_BOTTOM);
    CRect leftClient;
    left->GetClientRect(&leftClient);
    EXPECT_EQ(Placed(left, kBar).bottom, leftClient.bottom);
    EXPECT_EQ(right->FindBarInfo(kBar), nullptr);

    // A frame that goes takes its floating bars with it.
    left->FloatControlBar(bar, CPoint(100, 700));
    ASSERT_NE(dynamic_cast<SECMiniDockFrameWnd*>(bar->GetParent()), nullptr);
    const HWND floatingWindow = bar->GetParent()->m_hWnd;
    left->DestroyWindow();
    EXPECT_FALSE(IsWindow(floatingWindow));
    right->DestroyWindow();
}

} // namespace ui_dockdrag_test
