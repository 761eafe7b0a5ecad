/*
 * Draws an owner-drawn button from bitmaps, with an optional pushed state that flips at each
 * press. AddBitmap scales a bitmap and appends two images to m_images, normal then disabled, so
 * the first bitmap fills indexes 0 and 1 and the second, for the pushed look, 2 and 3. DrawItem
 * computes its index from that layout, which makes the order of loading significant.
 */
#include "widgetry/bitmapbutton.h"

#include "widgetry/bitmapfile.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/wndutils.h"

#include "platform/ui/dc.h"

#include <cmath>

BEGIN_MESSAGE_MAP(CUIBitmapButton, CButton)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

BOOL CUIBitmapButton::PreCreateWindow(CREATESTRUCT& cs) {
    // The type bits hold a single value, so the old type is cleared first; merged with
    // BS_OWNERDRAW it could name a different type.
    cs.style = (cs.style & ~BS_TYPEMASK) | BS_OWNERDRAW;
    return CButton::PreCreateWindow(cs);
}

bool CUIBitmapButton::LoadBitmapW(UINT id) {
    CBitmapFromFile bitmap;
    return bitmap.LoadResource(id) && AddBitmap(&bitmap);
}

bool CUIBitmapButton::LoadBitmapW(UINT normalId, UINT pushedId) {
    m_bPushLike = true;
    const bool normal = LoadBitmapW(normalId);
    const bool pushed = LoadBitmapW(pushedId);
    return normal && pushed;
}

bool CUIBitmapButton::LoadBitmapW(const CString& path) {
    CBitmapFromFile bitmap;
    return bitmap.LoadFile(path) && AddBitmap(&bitmap);
}

void CUIBitmapButton::SetPushLike(bool on) {
    m_bPushLike = on;
    Invalidate();
}

void CUIBitmapButton::SetPushed(bool pushed) {
    if (!m_bPushLike) return;
    m_bPushed = pushed;
    Invalidate();
}

void CUIBitmapButton::OnLButtonDown(UINT flags, CPoint point) {
    if (m_bPushLike && IsWindowEnabled()) {
        m_bPushed = !m_bPushed;
        Invalidate();
    }
    CButton::OnLButtonDown(flags, point);
}

bool CUIBitmapButton::AddBitmap(CBitmap* bitmap) {
    const CCtlMonitorGroup* group = NUIWndUtils::GetMonitorGroup(this);
    // The factor comes as a percentage. At 150, a first bitmap of 16 by 16 gives images of 26 by
    // 26: 24 for the picture and one pixel on each side.
    const double factor = group ? group->GetRescaleFactor() / 100.0 : 1.0;
    const CSize size = bitmap->GetSize();
    if (!m_images.GetSafeHandle()) {
        // The first bitmap sets the size; later ones are fitted into it.
        m_cx = static_cast<int>(std::ceil(size.cx * factor + 2));
        m_cy = static_cast<int>(std::ceil(size.cy * factor + 2));
        if (!m_images.Create(m_cx, m_cy, ILC_COLOR32 | ILC_MASK, 0, 2)) return false;
        m_images.SetBkColor(CLR_NONE);
    }
    // Normal: stretched inside a one-pixel border of the mask colour.
    CBitmap normal;
    normal.CreateBitmap(m_cx, m_cy);
    {
        // The device contexts end with this block, which releases the bitmap before the image list
        // reads it.
        CDC source, target;
        source.CreateCompatibleDC(nullptr);
        target.CreateCompatibleDC(nullptr);
        source.SelectObject(bitmap);
        target.SelectObject(&normal);
        target.FillSolidRect(0, 0, m_cx, m_cy, kMaskColour);
        target.StretchBlt(1, 1, m_cx - 2, m_cy - 2, &source, 0, 0, size.cx, size.cy, SRCCOPY);
    }
    const int added = m_images.Add(&normal, kMaskColour);
    if (added < 0) return false;
    // Disabled: the outline of what was just added, embossed.
    CBitmap shape, disabled;
    shape.CreateBitmap(m_cx, m_cy, 1, 8, nullptr);
    disabled.CreateBitmap(m_cx, m_cy);
    {
        CDC shapeDc, target;
        shapeDc.CreateCompatibleDC(nullptr);
        target.CreateCompatibleDC(nullptr);
        shapeDc.SelectObject(&shape);
        shapeDc.FillSolidRect(0, 0, m_cx, m_cy, RGB(255, 255, 255));
        // ILD_MASK draws the mask alone, so the picture's colours play no part in the embossed
        // shape.
        m_images.Draw(&shapeDc, added, CPoint(0, 0), ILD_MASK);
        target.SelectObject(&disabled);
        target.FillSolidRect(0, 0, m_cx, m_cy, kMaskColour);
        target.DrawState(CPoint(0, 0), CSize(m_cx, m_cy), &shape, DST_BITMAP | DSS_DISABLED);
    }
    m_images.Add(&disabled, kMaskColour);
    Invalidate();
    return true;
}

void CUIBitmapButton::DrawItem(DRAWITEMSTRUCT* item) {
    CDC* dc = item->hDC;
    CRect r(item->rcItem);
    // A momentary press sinks the button even while the toggle is off.
    const bool looksPushed = (item->itemState & ODS_SELECTED) || m_bPushed;
    const bool disabled = (item->itemState & ODS_DISABLED) != 0;
    const bool focused = (item->itemState & ODS_FOCUS) != 0;
    CPoint at(r.left + (r.Width() - m_cx) / 2, r.top + (r.Height() - m_cy) / 2);
    const bool skin = NUIWndUtils::HasSkin();
    if (skin) {
        // Disabled outranks pushed, and pushed outranks focused: a focused button held down is
        // drawn as 1, not 3.
        NUIWndUtils::DrawSkinnedItem(r, dc, static_cast<short>(disabled ? 2 : looksPushed ? 1 : focused ? 3 : 0), 0);
    } else {
        DrawEdge(dc, &r, looksPushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        r.DeflateRect(2, 2);
        dc->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
        if (looksPushed) at.Offset(1, 1);
    }
    // The pushed images follow the toggle, not the momentary press.
    if (m_images.GetImageCount() > 0) m_images.Draw(dc, (m_bPushed ? 2 : 0) + (disabled ? 1 : 0), at, ILD_TRANSPARENT);
    // With a skin, focus is already shown by item state 3 above, unless a higher state hides it.
    if (focused && !skin) {
        CRect focus = r;
        focus.DeflateRect(1, 1);
        dc->DrawFocusRect(&focus);
    }
}
