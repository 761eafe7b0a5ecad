#include "widgetry/led.h"

#include "widgetry/monitorsystem.h"
#include "widgetry/wndutils.h"

#include "platform/ui/dc.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CUILed, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CUILed::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style = (cs.style & ~SS_TYPEMASK) | SS_OWNERDRAW;
    return CStatic::PreCreateWindow(cs);
}

void CUILed::SetMode(EMode mode) {
    m_mode = mode;
    Invalidate(TRUE);
    UpdateWindow();
}

void CUILed::OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    const COLORREF face = NUIWndUtils::GetSkinSysColor(COLOR_BTNFACE);
    dc.FillSolidRect(&r, face);
    CBrush background(face);
    r.DeflateRect(std::max(1, r.Width() / 10), std::max(1, r.Height() / 10));
    // A light on no group is a colour one.
    const CCtlMonitorGroup* group = NUIWndUtils::GetMonitorGroup(this);
    if (!group || group->IsColor()) {
        const COLORREF colours[] = {face, kYellow, kGreen, kRed};
        dc.FillSolidRect(&r, m_mode >= kOff && m_mode <= kError ? colours[m_mode] : face);
        return;
    }
    CPen pen(PS_SOLID, std::max(1, std::min(r.Width(), r.Height()) / 8), RGB(0, 0, 0));
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&background);
    if (m_mode == kWait) dc.FillSolidRect(&r, RGB(0, 0, 0));
    if (m_mode == kOk || m_mode == kError) dc.Ellipse(r.left, r.top, r.right, r.bottom);
    if (m_mode == kError) {
        dc.MoveTo(r.left, r.top);
        dc.LineTo(r.right, r.bottom);
        dc.MoveTo(r.left, r.bottom);
        dc.LineTo(r.right, r.top);
    }
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}
