// The viewport's client painting and its frame: concentric one-pixel rings
// in the non-client area that show active, selected and flashing.
#include "paneforge/viewing/viewport.h"

#include "paneforge/viewing/studyinfo.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "widgetry/digo.h"
#include "widgetry/monitorsystem.h"

#include <algorithm>

namespace {
// The frame's colours on a colour monitor group.
constexpr COLORREF kFrameHighlight = RGB(255, 241, 171);
constexpr COLORREF kFrameNormal = RGB(47, 61, 110);
// The dash length of a selected viewport's rings.
constexpr int kDash = 4;
} // namespace

void CUIViewport::OnPaint() {
    EnableWindow(TRUE);
    // Constructed before the early return because beginning the paint is what validates the update
    // region; leaving without it would make Windows send WM_PAINT again and again.
    CPaintDC dc(this);
    if (CRect(dc.m_ps.rcPaint).IsRectEmpty()) return;
    const CRect display = GetDisplayRect();
    DrawDIB(&dc, display);
    if (!GetImageContext() && !m_userMessage.IsEmpty()) {
        const COLORREF oldColour = dc.SetTextColor(RGB(255, 255, 255));
        const int oldMode = dc.SetBkMode(TRANSPARENT);
        CRect text = display;
        // DT_VCENTER only takes effect together with DT_SINGLELINE, so the message cannot wrap.
        dc.DrawText(m_userMessage, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc.SetBkMode(oldMode);
        dc.SetTextColor(oldColour);
    }
    if (GetImageContext()) {
        UpdateControls();
        SendMsgViewportUpdated();
        // What a study's stacks were cut without is read once it is shown.
        if (CDStudy* study = GetStudy())
            if (auto* info = dynamic_cast<CStudyInfo*>(study->GetUserData())) info->OnImagePainted();
    }
}

// The client area less the slider's strip. When the client is narrower than the strip, the right
// edge stops at the left one, giving an empty rectangle and not an inverted one.
CRect CUIViewport::GetDisplayRect() const {
    CRect rect;
    GetClientRect(&rect);
    // The frame slider keeps its strip at the right edge.
    if (m_slider) rect.right = std::max(rect.left, rect.right - GetCineCtrlWidth());
    return rect;
}

void CUIViewport::Redraw() {
    if (!m_hWnd) return;
    const CRect display = GetDisplayRect();
    RedrawWindow(&display, nullptr, RDW_UPDATENOW);
}

void CUIViewport::RedrawFrame() {
    // RDW_FRAME has no effect without RDW_INVALIDATE, so both are needed to get OnNcPaint called.
    if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_INVALIDATE);
}

void CUIViewport::OnNcCalcSize(BOOL calcValid, NCCALCSIZE_PARAMS* params) {
    (void)calcValid;
    // On entry rgrc[0] is the proposed window rectangle whatever calcValid says; on return it must
    // hold the client area. The margin taken here is the room DrawRings paints in: with a border
    // of 3, a 200 x 100 window keeps a 194 x 94 client.
    CRect client(params->rgrc[0]);
    client.DeflateRect(m_borderWidth, m_borderWidth);
    params->rgrc[0] = client;
}

void CUIViewport::OnNcPaint() {
    CWindowDC dc(this);
    CCtlMonitor* monitor = GetMonitor();
    if (monitor && monitor->GetDigo()) monitor->GetDigo()->SelectPalette(&dc);
    CRect ring;
    GetWindowRect(&ring);
    // A window DC has its origin at the window's top left corner, so the screen rectangle is moved
    // to 0,0. Right and bottom are exclusive and are then cut by one: a 200 pixel wide window has
    // its outer ring at x = 199.
    ring.OffsetRect(-ring.left, -ring.top);
    ring.right -= 1;
    ring.bottom -= 1;

    CCtlMonitorGroup* group = monitor ? monitor->GetMonitorGroup() : nullptr;
    const bool colour = group && group->IsColor();
    const bool active = IsActive();
    const bool selected = m_selected;
    const bool flash = m_flashPhase;
    // Only a viewport that is selected but not active gets dashes; active wins over selected.
    const bool solid = active || !selected;

    COLORREF colourPen;
    if (!flash) {
        if (active || selected)
            colourPen = colour ? kFrameHighlight : static_cast<COLORREF>(NCtlDigo::COLOR_WHITE);
        else
            colourPen = colour ? kFrameNormal : GetSysColor(COLOR_BACKGROUND);
    } else {
        // The flash phase normally hides the frame by painting it in the background colour. A
        // plain viewport on a group without colour already has that colour, so it must switch to
        // another one to blink visibly.
        colourPen = (!colour && !active && !selected) ? kFrameNormal : GetSysColor(COLOR_BACKGROUND);
    }

    CPen background(PS_SOLID, 1, GetSysColor(COLOR_BACKGROUND));
    CPen pen(PS_SOLID, 1, colourPen);
    CPen* previous = dc.SelectObject(&background);
    // Dashes leave gaps, through which a solid ring painted earlier would still show; the rings
    // are cleared first.
    if (!solid && !flash) DrawRings(&dc, ring, false);
    dc.SelectObject(&pen);
    DrawRings(&dc, ring, !solid);
    // Both pens must be out of the DC before their destructors delete them.
    dc.SelectObject(previous);
}

// n rings from the outer one inwards. Dashed rings carry the dash phase
// round the corners and take their dash positions from the innermost ring,
// so the dashes of all rings line up.
void CUIViewport::DrawRings(CDC* dc, CRect ring, bool dashed) const {
    const int n = m_borderWidth;
    if (n <= 0) return;
    CRect inner = ring;
    inner.DeflateRect(n - 1, n - 1);
    // k is the distance from the current ring to the innermost one, so ring.left + k stays equal
    // to inner.left while the ring shrinks.
    for (int k = n - 1; k >= 0; --k) {
        if (!dashed) {
            // LineTo leaves out its end point, which the next side then draws as its start; the
            // closing side completes the ring.
            dc->MoveTo(ring.left, ring.top);
            dc->LineTo(ring.left, ring.bottom);
            dc->LineTo(ring.right, ring.bottom);
            dc->LineTo(ring.right, ring.top);
            dc->LineTo(ring.left, ring.top);
        } else {
            bool down = true;
            auto go = [&](int x, int y) {
                if (down)
                    dc->LineTo(x, y);
                else
                    dc->MoveTo(x, y);
            };
            dc->MoveTo(ring.left + k, ring.top);
            int x = inner.left + kDash;
            for (; x <= inner.right; x += kDash) {
                go(x, ring.top);
                down = !down;
            }
            // The overshoot past the corner is what remains of the dash. With inner from 0 to 10,
            // x stops at 12: 2 pixels are drawn up to the corner and the next side starts with the
            // other 2. An overshoot of a full dash means the last one ended exactly at the inner
            // corner.
            if (x - inner.right != kDash) go(ring.right, ring.top);
            int y = inner.top + (x - inner.right);
            for (; y <= inner.bottom; y += kDash) {
                go(ring.right, y);
                down = !down;
            }
            if (y - inner.bottom != kDash) go(ring.right, ring.bottom);
            x = inner.right - (y - inner.bottom);
            for (; x >= inner.left; x -= kDash) {
                go(x, ring.bottom);
                down = !down;
            }
            if (inner.left - x != kDash) go(ring.left, ring.bottom);
            y = inner.bottom - (inner.left - x);
            for (; y >= inner.top; y -= kDash) {
                go(ring.left, y);
                down = !down;
            }
            if (inner.top - y != kDash) go(ring.left, ring.top);
        }
        ring.DeflateRect(1, 1);
    }
}

void CUIViewport::Flash(bool on) {
    if (!m_hWnd) return;
    if (on) {
        // Setting a timer under an id in use replaces it, so repeated calls do not add timers. The
        // phase flips each 200 ms, a full blink taking 400.
        SetTimer(FLASH_TIMER, 200);
        return;
    }
    KillTimer(FLASH_TIMER);
    // Flashing may stop while the frame is in its flash colour; without this repaint it would stay
    // so.
    if (m_flashPhase) {
        m_flashPhase = false;
        RedrawFrame();
    }
}

void CUIViewport::OnTimer(UINT_PTR id) {
    if (id != FLASH_TIMER) return;
    m_flashPhase = !m_flashPhase;
    RedrawFrame();
}
