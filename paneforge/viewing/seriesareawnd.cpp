/*
 * Draws the framed window that holds an area's viewports, with an optional title strip along its
 * top. A new size or a new title leads to UpdateLayout, which first fits the strip to its wrapped
 * text and then divides the remaining space among the viewports, so the strip's height must be
 * settled first. A click on the strip goes to the owning window, which has the area select its
 * first viewport. The title format is a single value shared by all these windows, and creating a
 * window can replace it from the user's settings.
 */
#include "paneforge/viewing/seriesareawnd.h"

#include "basecraft/gkey.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingareawnd.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "paneforge/viewing/viewport.h"
#include "platform/ui/dc.h"
#include "widgetry/digo.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/wndutils.h"

#include <cstdlib>

namespace {
CString& SeriesTitleFormat() {
    // Patient name, study date and study time.
    static CString format = L"@00100010@ @00080020@ @00080030@ ";
    return format;
}
} // namespace

const CString& CUISeriesAreaWnd::GetTitleFormat() { return SeriesTitleFormat(); }

// ---- the title ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSeriesAreaWndTitle, CStatic)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

bool CSeriesAreaWndTitle::CreateTitle() {
    // Created with an empty rectangle; UpdateLayout gives the strip its place once there is text
    // to measure.
    if (!Create(L"", WS_VISIBLE | WS_CHILD, CRect(0, 0, 0, 0), m_owner, 0xFFFF)) return false;
    LOGFONTW logFont{};
    CCtlMonitorGroup* group = CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(m_owner);
    CClientDC dc(this);
    CFont* groupFont = group ? group->GetFont(&dc) : nullptr;
    if (groupFont) groupFont->GetLogFont(&logFont);
    // At least 16 pixels, whichever way the height is counted.
    if (std::abs(logFont.lfHeight) < 16) logFont.lfHeight = logFont.lfHeight < 0 ? -16 : 16;
    logFont.lfItalic = 1;
    m_font.CreateFontIndirect(&logFont);
    return true;
}

void CSeriesAreaWndTitle::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_active ? NUIWndUtils::GetSkinSysColor(10) : NCtlDigo::COLOR_DARKGRAY);
    CFont* old = m_font.GetSafeHandle() ? dc.SelectObject(&m_font) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_active ? NCtlDigo::COLOR_BLACK : NCtlDigo::COLOR_GRAY);
    dc.DrawText(m_text, &client, DT_WORDBREAK);
    // The old font goes back before the device context ends, so m_font is not left selected in it.
    if (old) dc.SelectObject(old);
}

void CSeriesAreaWndTitle::OnLButtonDown(UINT flags, CPoint point) {
    (void)flags;
    (void)point;
    if (m_owner) m_owner->OnTitleSelected();
}

// ---- the window ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CUISeriesAreaWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
END_MESSAGE_MAP()

CUISeriesAreaWnd::~CUISeriesAreaWnd() {
    // The title window goes before this one's handle.
    if (m_title && m_title->m_hWnd) m_title->DestroyWindow();
    m_title.reset();
    if (m_hWnd) DestroyWindow();
}

int CUISeriesAreaWnd::Create(const CRect& rect, CWnd* parent, CUISeriesArea* area) {
    // Set before the window is created, because Windows can send a size message during creation
    // and OnSize reads m_area. The title does not exist yet, so that early layout does nothing.
    m_area = area;
    if (!CWnd::Create(nullptr, L"SeriesAreaWnd", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, parent, CONTROL_ID))
        return 0;
    CUIViewingSubArea* subArea = area ? area->GetViewingSubArea() : nullptr;
    CUIViewingArea* viewingArea = subArea ? subArea->GetViewingArea() : nullptr;
    if (subArea) {
        // The title object exists even when the strip is not to be shown; it then has no window
        // handle, but GetSeriesAreaRect still leaves room for the frame.
        m_title = std::make_unique<CSeriesAreaWndTitle>(this);
        if (viewingArea && viewingArea->GetDeskTop()) {
            CGKey& key = viewingArea->GetKeyUser();
            m_title->SetShow(key.GetTagBool(L"ShowSeriesTitle", false, true));
            // The present format serves as the default, so a user without a setting of their own
            // keeps it.
            SeriesTitleFormat() = key.GetTagCString(L"SeriesTitleFormat", SeriesTitleFormat(), true, true);
        }
        if (m_title->IsShown()) m_title->CreateTitle();
    }
    UpdateWindow();
    return 1;
}

void CUISeriesAreaWnd::GetSeriesAreaRect(RECT* rect) const {
    CRect client;
    GetClientRect(&client);
    if (m_title) {
        client.DeflateRect(FRAME, FRAME);
        if (m_title->m_hWnd) {
            CRect title;
            m_title->GetWindowRect(&title);
            // The strip begins at the client top, over the frame, so the frame already taken off
            // is subtracted again: a strip 20 pixels high puts the viewports at 20, not at 20 +
            // FRAME. Without a title object the whole client area is returned.
            client.top += title.Height() - FRAME;
        }
    }
    *rect = client;
}

void CUISeriesAreaWnd::OnActivate(bool active) {
    if (!m_title) return;
    // The state is stored even without a strip window; only the repaint needs the handle.
    m_title->SetActive(active);
    if (m_title->m_hWnd) m_title->Invalidate();
}

void CUISeriesAreaWnd::UpdateTitle(const CString& text) {
    if (!m_title || !m_title->m_hWnd) return;
    m_title->SetTitle(text);
    // Longer text may wrap onto more lines, which moves the viewports down, so the layout runs
    // before the repaint.
    UpdateLayout();
    m_title->Invalidate();
}

void CUISeriesAreaWnd::OnTitleSelected() {
    if (m_area) m_area->SelectFirstViewport();
}

void CUISeriesAreaWnd::UpdateLayout() {
    if (!m_hWnd || !m_title) return;
    CUIViewingSubArea* subArea = m_area ? m_area->GetViewingSubArea() : nullptr;
    CUIViewingAreaWnd* areaWnd = subArea ? subArea->GetViewingAreaWndForChild(this) : nullptr;
    // A full-screen viewport has left this window; it comes back to the
    // layout it had.
    if (areaWnd && areaWnd->GetFullScreenViewport()) return;
    CRect client;
    GetClientRect(&client);
    if (m_title->m_hWnd) {
        CClientDC dc(m_title.get());
        CFont* old = m_title->GetTitleFont() ? dc.SelectObject(m_title->GetTitleFont()) : nullptr;
        // An empty title is measured as one space, so the strip keeps the height of one line.
        const CSize extent = dc.GetTextExtent(m_title->GetTitle().IsEmpty() ? CString(L" ") : m_title->GetTitle());
        if (old) dc.SelectObject(old);
        // Keeps the division below from dividing by zero while the window has no width.
        const int width = client.Width() > 0 ? client.Width() : 1;
        // Estimates the wrapped lines from the width of the text on one line: 450 pixels in a
        // width of 200 give 450 / 200 + 1 = 3.
        const int lines = extent.cx / width + 1;
        CRect title(client.left + FRAME, client.top, client.right - FRAME, client.top + lines * extent.cy);
        m_title->MoveWindow(&title);
    }
    CRect target;
    GetSeriesAreaRect(&target);
    // The title strip is a child of this window too, so the filter restricts the division to
    // viewports.
    CUIViewingAreaWnd::DivideChildrenOverRect(this, target,
                                              [](CWnd* child) { return dynamic_cast<CUIViewport*>(child) != nullptr; });
}

void CUISeriesAreaWnd::OnSize(UINT type, int cx, int cy) {
    (void)type;
    (void)cx;
    (void)cy;
    if (m_area && m_hWnd) UpdateLayout();
}

BOOL CUISeriesAreaWnd::OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, NCtlDigo::COLOR_BLACK);
    // TRUE tells Windows the background is done, so it does not erase it again.
    return TRUE;
}

void CUISeriesAreaWnd::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    const COLORREF gray = NCtlDigo::COLOR_GRAY;
    // Top, bottom, left and right bands, each FRAME wide, overlapping at the corners, which does
    // no harm as they share one colour. The sunken edge is drawn just inside them.
    const CRect edges[4] = {CRect(client.left, client.top, client.right, client.top + FRAME),
                            CRect(client.left, client.bottom - FRAME, client.right, client.bottom),
                            CRect(client.left, client.top, client.left + FRAME, client.bottom),
                            CRect(client.right - FRAME, client.top, client.right, client.bottom)};
    for (const CRect& edge : edges) dc.FillSolidRect(&edge, gray);
    CRect inner = client;
    inner.DeflateRect(FRAME, FRAME);
    DrawEdge(&dc, &inner, EDGE_SUNKEN, BF_RECT);
}
