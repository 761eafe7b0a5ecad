#include "widgetry/wndutils.h"

#include "widgetry/monitorsystem.h"

#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"

#include <cmath>

namespace NUIWndUtils {

namespace {

// The factor and font of the window's monitor group: 1.0 and no font where
// no monitor shows it or no monitor can be found.
struct CGroupScale {
    double factor = 1.0;
    CFont* font = nullptr;
};

CGroupScale GroupScaleOf(const CWnd* wnd) {
    CGroupScale scale;
    try {
        if (CCtlMonitorGroup* group = CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(wnd)) {
            scale.factor = static_cast<unsigned>(group->GetRescaleFactor()) / 100.0;
            scale.font = group->GetFont(nullptr);
        }
    } catch (const CCtlMonitorException&) {}
    return scale;
}

void SetFontOf(CWnd* wnd, CFont* font) {
    if (font) wnd->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font->GetSafeHandle()), TRUE);
}

void ScaleOnce(CWnd* wnd, const CGroupScale& scale, bool recurse) {
    if (scale.factor != 1.0) {
        const CRect r = GetCoords(wnd);
        auto round = [&](LONG v) { return static_cast<LONG>(std::floor(v * scale.factor + 0.5)); };
        // A child's place is in its parent, which grows alike; a top-level
        // window's is on the screen, which does not: it keeps its corner.
        const CRect scaled = (wnd->GetStyle() & WS_CHILD)
                                 ? CRect(round(r.left), round(r.top), round(r.right), round(r.bottom))
                                 : CRect(r.left, r.top, r.left + round(r.Width()), r.top + round(r.Height()));
        wnd->MoveWindow(&scaled);
    }
    SetFontOf(wnd, scale.font);
    if (!recurse) return;
    for (CWnd* child = wnd->GetWindow(GW_CHILD); child && wnd->IsChild(child); child = child->GetWindow(GW_HWNDNEXT))
        ScaleOnce(child, scale, true);
}

void RescaleOne(CWnd* wnd, const CGroupScale& scale) {
    CRect r;
    wnd->GetWindowRect(&r);
    const bool combo = wnd->GetClassName().Left(99) == L"ComboBox";
    int fieldHeight = 0;
    if (combo) {
        fieldHeight = static_cast<int>(wnd->SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1)));
        if (wnd->GetStyle() & CBS_DROPDOWN) {
            fieldHeight += static_cast<int>(r.Height() * (scale.factor - 1));
            wnd->SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
        }
    }
    if ((wnd->GetStyle() & WS_CHILD) && wnd->GetParent()) wnd->GetParent()->ScreenToClient(&r);
    SetFontOf(wnd, scale.font);
    if (scale.factor != 1.0) {
        auto truncate = [&](LONG v) { return static_cast<LONG>(v * scale.factor); };
        const CRect scaled(truncate(r.left), truncate(r.top), truncate(r.right), truncate(r.bottom));
        wnd->SetWindowPos(nullptr, scaled.left, scaled.top, scaled.Width(), scaled.Height(),
                          SWP_NOACTIVATE | SWP_NOZORDER);
    }
    if (combo) wnd->SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), fieldHeight);
}

void RescaleTree(CWnd* wnd, const CGroupScale& scale, bool thisWindow, bool children) {
    if (thisWindow) RescaleOne(wnd, scale);
    if (!children) return;
    for (CWnd* child = wnd->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        RescaleTree(child, scale, true, true);
}

} // namespace

void SizeWindow(CWnd* wnd, CSize size) {
    wnd->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
}

CRect GetCoords(CWnd* wnd) {
    CRect r;
    wnd->GetWindowRect(&r);
    if ((wnd->GetStyle() & WS_CHILD) && wnd->GetParent()) wnd->GetParent()->ScreenToClient(&r);
    return r;
}

void GetMinMaxInfo(CWnd* wnd, MINMAXINFO* limits) {
    limits->ptMinTrackSize = CPoint(GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK));
    limits->ptMaxTrackSize = CPoint(GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK));
    limits->ptMaxSize = CPoint(GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED));
    wnd->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(limits));
}

void InitScaleAndFont(CWnd* wnd, bool recurse) {
    if (!wnd || !IsWindow(wnd->m_hWnd)) return;
    ScaleOnce(wnd, GroupScaleOf(wnd), recurse);
}

void PerformRescale(CWnd* wnd, bool centre, bool thisWindow, bool children) {
    if (!wnd || !IsWindow(wnd->m_hWnd)) return;
    RescaleTree(wnd, GroupScaleOf(wnd), thisWindow, children);
    if (centre) wnd->CenterWindow();
}

CCtlMonitorGroup* GetMonitorGroup(const CWnd* wnd) {
    try {
        return CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(wnd);
    } catch (const CCtlMonitorException&) {
        return nullptr;
    }
}

bool HasSkin() { return false; }

void DrawSkinnedItem(const CRect&, CDC*, short, short) {}

unsigned long GetSkinSysColor(int index) { return ::GetSysColor(index); }

} // namespace NUIWndUtils
