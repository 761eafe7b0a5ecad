/*
 * Lays out, scrolls and paints a list of equally high rows divided into columns, taking the rows
 * from GetRowCount, GetRowText and GetRowState. The view is held in two numbers, the top row m_top
 * and the pixel offset m_hOffset, from which painting, row rectangles and hit tests are all worked
 * out. Changes to columns or row height go through RecalcScrollBars, and scroll messages through
 * SetFirstVisible or SetHorzOffset, which clamp. Painting passes one context from row to cell: its
 * state, colours and font are filled in before any cell is drawn. While m_redraw is off, scroll
 * bars and repaints wait until OnSetRedraw turns it on again.
 */
#include "platform/ui/listbase.h"

#include "platform/ui/dc.h"

#include <algorithm>

namespace {

constexpr int kMinRowHeight = 18;
constexpr int kTextInsetLeft = 4;
constexpr int kTextInsetRight = 3;
constexpr COLORREF kHighlight = RGB(0, 120, 215);
constexpr COLORREF kHighlightText = RGB(255, 255, 255);
constexpr COLORREF kInactiveSelection = RGB(205, 205, 205);

} // namespace

SECListBaseC::SECListBaseC() = default;
SECListBaseC::~SECListBaseC() = default;

// A negative index fails, while one past the end appends: index 9 in a list of 3 columns inserts
// at 3 and returns 3. A negative width means 100, but zero is kept and gives a column without
// visible width.
int SECListBaseC::InsertColumn(int index, const wchar_t* heading, int format, int width) {
    if (index < 0) return -1;
    SECListColumn column;
    column.heading = heading ? heading : L"";
    column.format = format;
    column.width = width >= 0 ? width : 100;
    index = std::min(index, GetColumnCount());
    m_columns.insert(m_columns.begin() + index, column);
    RecalcScrollBars();
    if (m_hWnd && m_redraw) Invalidate();
    return index;
}

BOOL SECListBaseC::DeleteColumn(int index) {
    if (index < 0 || index >= GetColumnCount()) return FALSE;
    m_columns.erase(m_columns.begin() + index);
    RecalcScrollBars();
    if (m_hWnd && m_redraw) Invalidate();
    return TRUE;
}

int SECListBaseC::GetColumnWidth(int index) const {
    return index >= 0 && index < GetColumnCount() ? m_columns[static_cast<std::size_t>(index)].width : 0;
}

// Unlike InsertColumn, this refuses a negative width instead of replacing it.
BOOL SECListBaseC::SetColumnWidth(int index, int width) {
    if (index < 0 || index >= GetColumnCount() || width < 0) return FALSE;
    m_columns[static_cast<std::size_t>(index)].width = width;
    RecalcScrollBars();
    if (m_hWnd && m_redraw) Invalidate();
    return TRUE;
}

// The pointer goes straight into the column vector, so inserting or deleting a column can
// invalidate it.
const SECListColumn* SECListBaseC::GetColumn(int index) const {
    return index >= 0 && index < GetColumnCount() ? &m_columns[static_cast<std::size_t>(index)] : nullptr;
}

int SECListBaseC::GetContentWidth() const {
    int width = 0;
    for (const SECListColumn& c : m_columns) width += c.width;
    return width;
}

// Bits are removed before others are added, so a bit named in both arguments ends up set.
void SECListBaseC::ModifyListCtrlStyle(DWORD remove, DWORD add, BOOL redraw) {
    m_listStyle = (m_listStyle & ~remove) | add;
    if (redraw && m_hWnd && m_redraw) Invalidate();
}

void SECListBaseC::ModifyListCtrlStyleEx(DWORD remove, DWORD add, BOOL redraw) {
    m_listStyleEx = (m_listStyleEx & ~remove) | add;
    if (redraw && m_hWnd && m_redraw) Invalidate();
}

// A height set with SetRowHeight wins; otherwise it is measured anew on each call from the font
// plus 4 pixels, which MeasureSubItem may change. A text height of 20 gives 24, and one of 13
// gives 17, raised to 18. The result is always above zero, and the divisions by it elsewhere rely
// on that.
int SECListBaseC::GetRowHeight() {
    if (m_rowHeight > 0) return m_rowHeight;
    CDC dc;
    if (CFont* font = m_hWnd ? GetFont() : nullptr) dc.SelectObject(font);
    TEXTMETRICW metrics{};
    dc.GetTextMetrics(&metrics);
    int height = metrics.tmHeight + 4;
    SECListPaintContext ctx;
    MeasureSubItem(ctx, height);
    return std::max(kMinRowHeight, height);
}

// Zero or a negative height returns the list to measuring its rows.
void SECListBaseC::SetRowHeight(int height) {
    m_rowHeight = std::max(0, height);
    RecalcScrollBars();
    if (m_hWnd && m_redraw) Invalidate();
}

// Counts only rows that fit whole, but at least one, so that paging still moves when the window is
// lower than a row or not yet created.
int SECListBaseC::GetCountPerPage() {
    CRect client;
    if (m_hWnd) GetClientRect(&client);
    return std::max(1, (client.Height() - GetRowsTop()) / GetRowHeight());
}

// The last allowed top row is the one that fills the final page: 50 rows at 10 a page stop at 40.
// Callers may therefore pass any row. Repainting and OnScrolled happen only when the top row
// really changes.
BOOL SECListBaseC::SetFirstVisible(int row) {
    const int count = GetRowCount();
    const int last = std::max(0, count - GetCountPerPage());
    row = std::clamp(row, 0, last);
    if (row == m_top) return TRUE;
    m_top = row;
    if (m_hWnd) {
        SCROLLINFO info;
        info.fMask = SIF_POS;
        info.nPos = m_top;
        NUi::SetScrollInfo(this, SB_VERT, info, m_redraw);
        if (m_redraw) Invalidate(FALSE);
    }
    OnScrolled();
    return TRUE;
}

// Clamps like SetFirstVisible, but in pixels: columns 600 wide in a client area of 400 allow
// offsets from 0 to 200.
void SECListBaseC::SetHorzOffset(int offset) {
    CRect client;
    if (m_hWnd) GetClientRect(&client);
    offset = std::clamp(offset, 0, std::max(0, GetContentWidth() - client.Width()));
    if (offset == m_hOffset) return;
    m_hOffset = offset;
    if (m_hWnd) {
        SCROLLINFO info;
        info.fMask = SIF_POS;
        info.nPos = m_hOffset;
        NUi::SetScrollInfo(this, SB_HORZ, info, m_redraw);
        if (m_redraw) Invalidate(FALSE);
    }
    OnScrolled();
}

// Scrolls no further than needed. With top row 10 and a page of 10, row 25 makes 16 the top row,
// so that 25 becomes the last whole row shown.
BOOL SECListBaseC::EnsureRowVisible(int row) {
    if (row < 0 || row >= GetRowCount()) return FALSE;
    const int page = GetCountPerPage();
    if (row < m_top) return SetFirstVisible(row);
    if (row >= m_top + page) return SetFirstVisible(row - page + 1);
    return TRUE;
}

BOOL SECListBaseC::GetRowRect(int row, RECT* rect) {
    if (!rect || row < 0 || row >= GetRowCount()) return FALSE;
    CRect client;
    if (m_hWnd) GetClientRect(&client);
    const int height = GetRowHeight();
    // A row above the view gets a rectangle above the rows' area: with rows starting at 20, a
    // height of 18 and top row 5, row 3 starts at -16.
    const int top = GetRowsTop() + (row - m_top) * height;
    *rect = CRect(-m_hOffset, top, std::max(client.right, GetContentWidth() - m_hOffset), top + height);
    return TRUE;
}

int SECListBaseC::RowFromPoint(CPoint point) {
    const int y = point.y - GetRowsTop();
    // Tested before dividing, because integer division rounds toward zero and a point just above
    // the rows would otherwise hit the top row.
    if (y < 0) return -1;
    const int row = m_top + y / GetRowHeight();
    return row < GetRowCount() ? row : -1;
}

void SECListBaseC::InvalidateRow(int row) {
    if (!m_hWnd || !m_redraw) return;
    CRect rect;
    if (GetRowRect(row, &rect)) InvalidateRect(&rect, FALSE);
}

// Does nothing while drawing is off; OnSetRedraw calls it again later. Showing or hiding a bar can
// change the client area, so the page size and client rectangle are read again after that step
// rather than reused.
void SECListBaseC::RecalcScrollBars() {
    if (!m_hWnd || !m_redraw) return;
    m_scrollPending = false;
    CRect client;
    GetClientRect(&client);
    const int count = GetRowCount();
    const int page = GetCountPerPage();
    const bool needV = count > page;
    const bool needH = GetContentWidth() > client.Width();
    if (((GetStyle() & WS_VSCROLL) != 0) != needV) NUi::ShowScrollBar(this, SB_VERT, needV);
    if (((GetStyle() & WS_HSCROLL) != 0) != needH) NUi::ShowScrollBar(this, SB_HORZ, needH);
    SCROLLINFO v;
    v.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    v.nMin = 0;
    // The range includes its last value: 50 rows give 0 to 49, and with a page of 10 the furthest
    // position is 40, the same limit SetFirstVisible uses.
    v.nMax = std::max(0, count - 1);
    v.nPage = static_cast<UINT>(GetCountPerPage());
    v.nPos = m_top;
    m_top = NUi::SetScrollInfo(this, SB_VERT, v, true);
    // Fewer rows or a taller window can leave the old top row too far down: with 50 rows and a
    // page grown from 10 to 20, top row 40 becomes 30.
    m_top = std::clamp(m_top, 0, std::max(0, count - GetCountPerPage()));
    GetClientRect(&client);
    SCROLLINFO h;
    h.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    h.nMin = 0;
    h.nMax = std::max(0, GetContentWidth() - 1);
    h.nPage = static_cast<UINT>(std::max(0, static_cast<int>(client.Width())));
    h.nPos = m_hOffset;
    m_hOffset = NUi::SetScrollInfo(this, SB_HORZ, h, true);
}

COLORREF SECListBaseC::GetBkColor() { return ::GetSysColor(COLOR_WINDOW); }

void SECListBaseC::DrawInvalidItems(SECListPaintContext& ctx) {
    CRect client;
    GetClientRect(&client);
    const int count = GetRowCount();
    const int height = GetRowHeight();
    const int top = GetRowsTop();
    // One row is added for the part-visible row at the bottom; RectVisible below skips what needs
    // no painting. A height of 180 for rows of 18 reaches m_top + 11, cut to the last existing
    // row.
    const int last = std::min(count - 1, m_top + (client.Height() - top) / height + 1);
    m_lastPainted = 0;
    for (int row = m_top; row <= last; ++row) {
        CRect rect(-m_hOffset, top + (row - m_top) * height,
                   std::max(client.right, GetContentWidth() - m_hOffset), top + (row - m_top + 1) * height);
        if (!ctx.pdc->RectVisible(&rect)) continue;
        ctx.iItem = row;
        ctx.rect = rect;
        ctx.text.Empty();
        ctx.iSubItem = 0;
        DrawItem(ctx);
        ++m_lastPainted;
    }
}

void SECListBaseC::PrepareRow(SECListPaintContext& ctx) {
    ctx.indent = 0;
    ctx.treePaintState = 0;
    ctx.pItem = nullptr;
}

// The order matters: the state comes first because the colours depend on it, and PickIconBkgnd
// copies the background that PickItemBkgnd has just set.
void SECListBaseC::LoadPaintContext(SECListPaintContext& ctx) {
    ctx.state = GetRowState(ctx.iItem);
    PrepareRow(ctx);
    PickItemBkgnd(ctx);
    PickIconBkgnd(ctx);
    PickTextColors(ctx);
    PickTextFont(ctx);
}

void SECListBaseC::DrawItem(SECListPaintContext& ctx) {
    LoadPaintContext(ctx);
    CDC* dc = ctx.pdc;
    dc->FillSolidRect(&ctx.rect, ctx.rgbItemBkgnd);
    int left = ctx.rect.left;
    for (int i = 0; i < GetColumnCount(); ++i) {
        const int width = m_columns[static_cast<std::size_t>(i)].width;
        CRect cell(left, ctx.rect.top, left + width, ctx.rect.bottom);
        left = cell.right;
        if (!dc->RectVisible(&cell)) continue;
        ctx.iSubItem = i;
        ctx.cellRect = cell;
        ctx.text = GetRowText(ctx.iItem, i);
        DrawSubItem(ctx);
        ctx.text.Empty();
        if (left >= ctx.rect.right) break;
    }
    // Drawn after the cells, whose selection fill would otherwise cover the focus rectangle.
    if ((ctx.state & LVIS_FOCUSED_ROW) && GetFocus() == this) {
        CRect focus = ctx.rect;
        dc->DrawFocusRect(&focus);
    }
}

void SECListBaseC::DrawSubItem(SECListPaintContext& ctx) { DrawSubItemText(ctx); }

void SECListBaseC::DrawSubItemText(SECListPaintContext& ctx) {
    CDC* dc = ctx.pdc;
    CRect text = ctx.cellRect;
    // Only the first column is indented, and this happens before the selection is filled, so the
    // indent keeps the row's own background. The text insets come after the fill, so the bar
    // reaches the cell's edges.
    if (ctx.iSubItem == 0) text.left += ctx.indent;
    const bool fullRow = (m_listStyleEx & LVXS_FULLROWSELECT) != 0;
    if ((ctx.state & LVIS_SELECTED_ROW) && (fullRow || ctx.iSubItem == 0)) {
        CRect fill = text;
        dc->FillSolidRect(&fill, ctx.rgbTextBkgnd);
    }
    text.left += kTextInsetLeft;
    text.right -= kTextInsetRight;
    if (ctx.text.IsEmpty() || text.right <= text.left) return;
    // Saving and restoring keeps the font, text colour and background mode of one cell from
    // carrying over to the next.
    const int saved = dc->SaveDC();
    if (ctx.pFont) dc->SelectObject(ctx.pFont);
    dc->SetTextColor(ctx.rgbText);
    dc->SetBkMode(TRANSPARENT);
    const SECListColumn* column = GetColumn(ctx.iSubItem);
    UINT format = DT_NOPREFIX | DT_VCENTER | DT_SINGLELINE;
    if (m_listStyle & LVS_NOLABELWRAP) format |= DT_END_ELLIPSIS;
    // The low two bits of the format hold the alignment: 1 is right, 2 is centre, and other values
    // leave the text at the left.
    if (column && (column->format & 0x3) == 1) format |= DT_RIGHT;
    if (column && (column->format & 0x3) == 2) format |= DT_CENTER;
    dc->DrawText(ctx.text, &text, format);
    dc->RestoreDC(saved);
}

void SECListBaseC::MeasureItem(SECListPaintContext& ctx) { (void)ctx; }

void SECListBaseC::MeasureSubItem(SECListPaintContext& ctx, int& height) {
    (void)ctx;
    (void)height;
}

void SECListBaseC::PickItemBkgnd(SECListPaintContext& ctx) {
    const bool selected = (ctx.state & LVIS_SELECTED_ROW) != 0;
    const bool focused = GetFocus() == this;
    ctx.rgbItemBkgnd = GetBkColor();
    // The selection colour goes only into the text background. DrawItem fills the whole row with
    // the item background, so putting it there would highlight the indent and unselected columns
    // too.
    ctx.rgbTextBkgnd = selected ? (focused ? kHighlight : kInactiveSelection) : ctx.rgbItemBkgnd;
}

void SECListBaseC::PickIconBkgnd(SECListPaintContext& ctx) { ctx.rgbIconBkgnd = ctx.rgbItemBkgnd; }

void SECListBaseC::PickTextColors(SECListPaintContext& ctx) {
    const bool selected = (ctx.state & LVIS_SELECTED_ROW) != 0;
    ctx.rgbText = selected && GetFocus() == this ? kHighlightText : ::GetSysColor(COLOR_WINDOWTEXT);
}

void SECListBaseC::PickTextFont(SECListPaintContext& ctx) { ctx.pFont = m_hWnd ? GetFont() : nullptr; }

void SECListBaseC::OnPaint() {
    // Pending scroll changes are settled before the paint DC is made, so that the rows are drawn
    // from the final position.
    if (m_redraw && m_scrollPending) {
        RecalcScrollBars();
        SetFirstVisible(m_top);
    }
    // Constructed even when drawing is off, since this is what marks the window as painted;
    // without it WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (!m_redraw) return;
    CRect client;
    GetClientRect(&client);
    CRect rows = client;
    rows.top = GetRowsTop();
    dc.FillSolidRect(&rows, GetBkColor());
    SECListPaintContext ctx;
    ctx.pdc = &dc;
    DrawInvalidItems(ctx);
}

void SECListBaseC::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    RecalcScrollBars();
    // With drawing off RecalcScrollBars returns at once, and this call alone keeps the top row
    // within the new page size.
    SetFirstVisible(m_top);
}

// Targets are passed on unclamped, as SetFirstVisible limits them: SB_BOTTOM asks for the row
// count and lands on the last full page.
void SECListBaseC::OnVScroll(UINT code, UINT position, CWnd* bar) {
    (void)bar;
    const int page = GetCountPerPage();
    switch (code) {
    case SB_LINEUP: SetFirstVisible(m_top - 1); break;
    case SB_LINEDOWN: SetFirstVisible(m_top + 1); break;
    case SB_PAGEUP: SetFirstVisible(m_top - page); break;
    case SB_PAGEDOWN: SetFirstVisible(m_top + page); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: SetFirstVisible(static_cast<int>(position)); break;
    case SB_TOP: SetFirstVisible(0); break;
    case SB_BOTTOM: SetFirstVisible(GetRowCount()); break;
    default: break;
    }
}

void SECListBaseC::OnHScroll(UINT code, UINT position, CWnd* bar) {
    (void)bar;
    CRect client;
    GetClientRect(&client);
    switch (code) {
    case SB_LINEUP: SetHorzOffset(m_hOffset - 10); break;
    case SB_LINEDOWN: SetHorzOffset(m_hOffset + 10); break;
    case SB_PAGEUP: SetHorzOffset(m_hOffset - client.Width()); break;
    case SB_PAGEDOWN: SetHorzOffset(m_hOffset + client.Width()); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: SetHorzOffset(static_cast<int>(position)); break;
    case SB_TOP: SetHorzOffset(0); break;
    case SB_BOTTOM: SetHorzOffset(GetContentWidth()); break;
    default: break;
    }
}

// Unpacks the message: scroll code in the low word, thumb position in the high word, and the bar's
// window, if any, in lParam.
LRESULT SECListBaseC::OnVScrollMessage(WPARAM wParam, LPARAM lParam) {
    OnVScroll(LOWORD(wParam), HIWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)));
    return 0;
}

LRESULT SECListBaseC::OnHScrollMessage(WPARAM wParam, LPARAM lParam) {
    OnHScroll(LOWORD(wParam), HIWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)));
    return 0;
}

LRESULT SECListBaseC::OnSetRedraw(WPARAM wParam, LPARAM) {
    m_redraw = wParam != 0;
    // Turning drawing on catches up with everything skipped meanwhile: the bars first, then the
    // top row, then a full repaint.
    if (m_redraw) {
        RecalcScrollBars();
        SetFirstVisible(m_top);
        Invalidate();
    }
    return 0;
}

BEGIN_MESSAGE_MAP(SECListBaseC, CWnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_VSCROLL, OnVScrollMessage)
ON_MESSAGE(WM_HSCROLL, OnHScrollMessage)
ON_MESSAGE(WM_SETREDRAW, OnSetRedraw)
END_MESSAGE_MAP()
