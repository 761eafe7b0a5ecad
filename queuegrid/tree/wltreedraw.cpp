// The worklist tree draws every row as the cells of its level's columns,
// in the view's font and colour for the row and the colours of the active
// or an inactive tree; it measures a column's contents for fitting and
// follows the header's width.
#include "basecraft/crashhandler.h"
#include "basecraft/sysutil.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "orderlink/rislist.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/header/wlfont.h"
#include "queuegrid/header/wlheaderctrl.h"
#include "queuegrid/header/wlheaderdata.h"
#include "queuegrid/tree/wltreectrl.h"
#include "queuegrid/tree/wltreelock.h"
#include "platform/ui/dc.h"
#include "tagstream/set.h"
#include "tagwidgets/displayconv.h"
#include "tagwidgets/taghandler.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/wndutils.h"

#include <algorithm>
#include <memory>

// Each of the three lookups can come up empty (no monitor system, no group for this window, no
// font for the context), and the platform's own choice then stands.
void CUITreeCtrlEx::PickTextFont(SECListPaintContext& ctx) {
    if (CCtlMonitorSystem* monitors = CCtlMonitorSystem::Instance())
        if (CCtlMonitorGroup* group = monitors->GetMonitorGroupForWindow(this))
            if (CFont* font = group->GetFont(ctx.pdc)) {
                ctx.pFont = font;
                return;
            }
    CUIControl<SECTreeCtrl>::PickTextFont(ctx);
}

namespace {

// A cell's text: no prefix, tabs expanded, words wrapped, centred vertically.
constexpr UINT kWLCellFormat = DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK | DT_VCENTER;
// With the list style LVS_NOLABELWRAP: one line ending with an ellipsis.
constexpr UINT kWLCellOneLine = DT_SINGLELINE | DT_END_ELLIPSIS;
// Measuring a text for fitting a column.
constexpr UINT kWLMeasureFormat = DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT | DT_NOPREFIX;
// A column's format bit that does not bear on the alignment.
constexpr int kWLFormatImageBit = 0x1000;
// A cell spanning 0 to 100 shows its text from 10 to 91. The insets take 19 pixels, so the fitting
// margin of 20 leaves one spare: a text 80 wide gives a column of 100 with 81 for the text.
constexpr int kWLCellInsetLeft = 10;
constexpr int kWLCellInsetRight = 9;
// The first cell's text keeps this distance from the tree part.
constexpr int kWLLabelInset = 2;
// What a fitted column adds to its widest text.
constexpr int kWLContentMargin = 20;

// The display string of the tag's value in the set; empty when it is missing.
CString WLTagDisplayText(const NDcm::CSet& set, unsigned long tag) {
    // A value that is present is converted by its tag, so the result is the display form and not
    // the raw string.
    const NDcm::CTag key(static_cast<unsigned int>(tag));
    const NDcm::CValue* value = set.FindValue(key);
    return value ? NVevavAzo::GetDisplayString(key, value->ToString()) : CString();
}

} // namespace

// A template takes precedence over the column's tag, which is read when the template is empty. A
// column index outside the header, or a column without data, gives an empty text instead of
// failing, so callers need no range check of their own.
CString CUIWLTreeCtrl::GetCellText(const IRisBase& ris, const CUIWLHeaderData& header, int column) {
    if (column < 0 || column >= header.GetColumnCount()) return {};
    const CUIWLColumn* col = header.GetColumn(column);
    if (!col) return {};
    const NDcm::CSet& set = ris.GetDcmSet();
    if (col->GetTemplate().IsEmpty()) return WLTagDisplayText(set, col->GetTag());
    // The handler is built afresh for each cell and given just this item's set, so no values of
    // another row can enter the text.
    NVevavAzo::CTagHandler handler(true);
    handler.AddSet(set);
    return handler.Format(col->GetTemplate());
}

// The returned pointer belongs to m_pItemFont and stays valid until the next call that succeeds,
// whether for drawing or for measuring. A caller must have deselected it from its device context
// by then. When no font can be made the result is null and the previous font is kept.
CFont* CUIWLTreeCtrl::MakeItemFont(const ref_ptr<IRisBase>& ris, CDC* dc) {
    const ref_ptr<IUIWLView> view = ris ? GetView() : ref_ptr<IUIWLView>();
    const ref_ptr<CUIWLFont> font = view ? view->GetFont(ris) : ref_ptr<CUIWLFont>();
    if (!font) return nullptr;
    std::unique_ptr<CFont> made(font->CreateFont(this, dc));
    if (!made) return nullptr;
    // The font of the last row drawn is no longer selected anywhere.
    m_pItemFont = std::move(made);
    return m_pItemFont.get();
}

// Gives the view's font description, from which the text colour is taken. It creates no CFont and
// leaves m_pItemFont alone, so asking for it cannot invalidate a font already placed in a paint
// context.
ref_ptr<CUIWLFont> CUIWLTreeCtrl::GetRowFont(const SECListPaintContext& ctx) {
    const ref_ptr<IRisBase> ris = GetItemRef(static_cast<HTREEITEM>(ctx.pItem));
    const ref_ptr<IUIWLView> view = ris ? GetView() : ref_ptr<IUIWLView>();
    return view ? view->GetFont(ris) : ref_ptr<CUIWLFont>();
}

COLORREF CUIWLTreeCtrl::GetBkColor() { return NUIWndUtils::GetSkinSysColor(COLOR_WINDOW); }

// A selected row has the highlight colour in the active tree and the menu colour in an inactive
// one. Rows that hold no RIS item keep the platform's colours.
void CUIWLTreeCtrl::PickItemBkgnd(SECListPaintContext& ctx) {
    WLTREE_LOCK();
    if (!GetItemRef(static_cast<HTREEITEM>(ctx.pItem))) {
        SECTreeCtrl::PickItemBkgnd(ctx);
        return;
    }
    const bool selected = (ctx.state & LVIS_SELECTED_ROW) != 0;
    if (!selected)
        ctx.rgbItemBkgnd = NUIWndUtils::GetSkinSysColor(COLOR_WINDOW);
    else
        ctx.rgbItemBkgnd = NUIWndUtils::GetSkinSysColor(IsActiveTree() ? COLOR_HIGHLIGHT : COLOR_MENU);
}

void CUIWLTreeCtrl::PickIconBkgnd(SECListPaintContext& ctx) {
    WLTREE_LOCK();
    if (!GetItemRef(static_cast<HTREEITEM>(ctx.pItem))) {
        SECTreeCtrl::PickIconBkgnd(ctx);
        return;
    }
    const bool selected = (ctx.state & LVIS_SELECTED_ROW) != 0;
    ctx.rgbIconBkgnd = ::GetSysColor(!selected ? COLOR_WINDOW : IsActiveTree() ? COLOR_HIGHLIGHT : COLOR_MENU);
}

// The base runs first so that its colours remain wherever nothing below replaces them. A selected
// row of an inactive tree does not count as highlighted, so its text keeps the normal colour on
// the menu-coloured background.
void CUIWLTreeCtrl::PickTextColors(SECListPaintContext& ctx) {
    WLTREE_LOCK();
    SECTreeCtrl::PickTextColors(ctx);
    if (!GetItemRef(static_cast<HTREEITEM>(ctx.pItem))) return;
    const bool highlighted = (ctx.state & LVIS_SELECTED_ROW) && IsActiveTree();
    // A view font decides the colour in both states. Without one, just the highlighted row is
    // changed.
    if (const ref_ptr<CUIWLFont> font = GetRowFont(ctx))
        ctx.rgbText = font->GetTextColor(highlighted);
    else if (highlighted)
        ctx.rgbText = NUIWndUtils::GetSkinSysColor(COLOR_HIGHLIGHTTEXT);
    // Copies the row colour as it is now, so the item background must be picked before the text
    // colours. The cell fills later use this copy.
    ctx.rgbTextBkgnd = ctx.rgbItemBkgnd;
}

// The font put into the context is the one held by m_pItemFont, so it must not be used after
// another row's font has been made.
void CUIWLTreeCtrl::PickTextFont(SECListPaintContext& ctx) {
    WLTREE_LOCK();
    // Rows without a view font keep the platform's font, not the monitor
    // group's of the base.
    if (CFont* font = MakeItemFont(GetItemRef(static_cast<HTREEITEM>(ctx.pItem)), ctx.pdc))
        ctx.pFont = font;
    else
        SECTreeCtrl::PickTextFont(ctx);
}

void CUIWLTreeCtrl::MeasureSubItem(SECListPaintContext& ctx, int& height) {
    WLTREE_LOCK();
    // Measures without any text left in the context, so a long value cannot influence the height
    // through it.
    ctx.text.Empty();
    SECTreeCtrl::MeasureSubItem(ctx, height);
}

// Without a list nothing is painted. While the tree does not show the current query its rows are
// outdated, so they are not painted either and the anchor into them is dropped. The timer event
// therefore marks real paints.
void CUIWLTreeCtrl::DrawInvalidItems(SECListPaintContext& ctx) {
    WLTREE_LOCK();
    if (!OwnerList()) return;
    // A negative index means there is no first visible row yet, so the first row is taken before
    // painting.
    if (GetFirstVisibleIndex() < 0) SetFirstVisible(0);
    if (!IsUpToDate()) {
        m_hAnchor = nullptr;
        return;
    }
    SECTreeCtrl::DrawInvalidItems(ctx);
    NGUtil::TimerEvent(L"RL_QUEUEGRID_DRAW_ITEMS_END");
}

// Paints one row from left to right as cells of its level's columns, then the space after the last
// column. An exception is dumped here and does not travel on into the platform's paint code.
void CUIWLTreeCtrl::DrawItem(SECListPaintContext& ctx) {
    WLTREE_LOCK();
    try {
        IRisListCtrl* ctrl = OwnerListCtrl();
        if (!ctrl || !ctrl->IsValid()) {
            // Clearing deletes the item this context refers to, so the context's item must not be
            // touched afterwards.
            ClearAll();
            return;
        }
        // The row's item handle, colours and font come with its paint context.
        LoadPaintContext(ctx);
        // Emptied so that no label of an earlier row is taken for this one; DrawCell sets it again
        // when it draws column 0.
        ctx.labelRect.SetRectEmpty();
        const ref_ptr<IRisBase> ris = GetItemRef(static_cast<HTREEITEM>(ctx.pItem));
        if (!ris) return;
        const ref_ptr<IUIWLView> view = GetView();
        if (!view) return;
        const ref_ptr<CUIWLHeaderData> header = view->GetHeader(ris->GetItemType());
        CRect client;
        GetClientRect(&client);
        // Widening the row to the client edge lets the background and selection reach past the
        // last column.
        if (ctx.rect.right < client.right) ctx.rect.right = client.right;
        // The header's leading item stands over the tree part of the level's rows.
        if (header && header->GetLeadingWidth() != ctx.indent) {
            header->SetLeadingWidth(ctx.indent);
            if (m_pHeader && m_pHeader->GetSafeHwnd()) m_pHeader->RefreshHeaders();
        }
        CDC* dc = ctx.pdc;
        const int count = header ? header->GetColumnCount() : 0;
        int left = ctx.rect.left;
        int column = 0;
        while (column < count) {
            const CUIWLColumn* col = header->GetColumn(column);
            // The first cell also holds the tree part. With an indentation of 40 and columns of
            // 100 and 60, a row starting at 0 has cells 0 to 140 and 140 to 200.
            const int width = (col ? col->m_width : 0) + (column == 0 ? ctx.indent : 0);
            const CRect cell(left, ctx.rect.top, left + width, ctx.rect.bottom);
            // A cell outside the clip region is skipped, but its width still moves the left edge
            // so that later cells keep their place.
            if (dc->RectVisible(&cell)) {
                ctx.cellRect = cell;
                ctx.iSubItem = column;
                // Must precede DrawCell, since the fill would otherwise cover the tree lines and
                // button.
                if (column == 0 && (ctx.treePaintState & kTreePaintFilled)) dc->FillSolidRect(&cell, ctx.rgbTextBkgnd);
                DrawCell(ctx, ris.get(), header.get());
            }
            left = cell.right;
            ++column;
            if (left >= ctx.rect.right) break;
        }
        // The rest is drawn as a cell with the index one beyond the last column, which gets no
        // text. Without header data the count is 0, so the whole row becomes this cell at index 0
        // and still shows its tree part.
        if (column == count && left < ctx.rect.right) {
            const CRect rest(left, ctx.rect.top, ctx.rect.right, ctx.rect.bottom);
            if (dc->RectVisible(&rest)) {
                ctx.cellRect = rest;
                ctx.iSubItem = count;
                DrawCell(ctx, ris.get(), header.get());
            }
        }
        // Drawn last, because the cell fills would cover it.
        if ((GetListCtrlStyleEx() & LVXS_FULLROWSELECT) && (ctx.state & LVIS_FOCUSED_ROW) && GetFocus() == this) {
            CRect focus = ctx.rect;
            dc->SetBkColor(ctx.rgbTextBkgnd);
            dc->DrawFocusRect(&focus);
        }
    } catch (...) {
        NGException::DumpCatchAll(L"DrawItem()", L".\\wltreectrl", __LINE__);
    }
}

void CUIWLTreeCtrl::DrawCell(SECListPaintContext& ctx, IRisBase* ris, CUIWLHeaderData* header) {
    ctx.text.Empty();
    if (!ris) {
        DrawSubItem(ctx);
        return;
    }
    const int column = ctx.iSubItem;
    if (column == 0) {
        // The tree part (lines, button, state icon) first; the text starts after it.
        DrawHierarchy(ctx);
        // With an indentation of 40, a first cell of 0 to 140 becomes 40 to 140, and the label
        // takes the same area.
        ctx.cellRect.left += ctx.indent;
        ctx.labelRect = ctx.cellRect;
    }
    if (header && column < header->GetColumnCount()) ctx.text = GetCellText(*ris, *header, column);
    // The tree part is drawn: what is left of the cell is a list cell.
    SECListBaseC::DrawSubItem(ctx);
    // Leaves no text behind for the next cell or a later measurement using this context.
    ctx.text.Empty();
}

// Fills the background and then writes the text. The cell being edited is left alone entirely.
void CUIWLTreeCtrl::DrawSubItemText(SECListPaintContext& ctx) {
    WLTREE_LOCK();
    if (IsEditCell(ctx.iItem, ctx.iSubItem)) return;
    CDC* dc = ctx.pdc;
    const bool first = ctx.iSubItem == 0;
    const bool hasLabel = first && !ctx.labelRect.IsRectEmpty();
    CRect text = ctx.cellRect;
    text.left += kWLCellInsetLeft;
    text.right -= kWLCellInsetRight;
    if (hasLabel) {
        text = ctx.labelRect;
        // The label already begins after the tree part, so it replaces the wider cell insets: a
        // label of 40 to 140 has its text from 42 to 138.
        text.DeflateRect(kWLLabelInset, 0);
    }
    // Full-row selection fills every cell (the first from its label on);
    // otherwise only the first cell's label is filled.
    CRect fill;
    if ((GetListCtrlStyleEx() & LVXS_FULLROWSELECT) && (ctx.state & LVIS_SELECTED_ROW)) {
        fill = ctx.cellRect;
        if (hasLabel) fill.left = ctx.labelRect.left;
    } else if (first) {
        fill = hasLabel ? ctx.labelRect : ctx.cellRect;
    }
    // Filling comes before the test for an empty text, so cells without a value still show the
    // selection. Without full-row selection, cells after the first have an empty fill area and are
    // not filled here.
    if (!fill.IsRectEmpty()) dc->FillSolidRect(&fill, ctx.rgbTextBkgnd);
    if (ctx.text.IsEmpty() || text.right <= text.left) return;
    UINT format = kWLCellFormat;
    if (ctx.pItem && ctx.iSubItem >= 0)
        if (const ref_ptr<IRisBase> ris = GetItemRef(static_cast<HTREEITEM>(ctx.pItem)))
            if (const ref_ptr<IUIWLView> view = GetView())
                if (const ref_ptr<CUIWLHeaderData> header = view->GetHeader(ris->GetItemType()))
                    if (ctx.iSubItem < header->GetColumnCount())
                        if (const CUIWLColumn* col = header->GetColumn(ctx.iSubItem)) {
                            // The image bit is masked out before comparing: 0x1001 gives 1 and is
                            // aligned right, 0x1002 gives 2 and is centred. Other values stay
                            // aligned left.
                            const int align = col->m_format & ~kWLFormatImageBit;
                            if (align == 1) format |= DT_RIGHT;
                            if (align == 2) format |= DT_CENTER;
                        }
    if (GetListCtrlStyle() & LVS_NOLABELWRAP) format |= kWLCellOneLine;
    // Saving and restoring takes the row's font out of the device context again, which
    // MakeItemFont relies on when it destroys the font for the next row.
    const int saved = dc->SaveDC();
    if (ctx.pFont) dc->SelectObject(ctx.pFont);
    dc->SetTextColor(ctx.rgbText);
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(ctx.text, &text, format);
    dc->RestoreDC(saved);
}

// The platform sees one column, number 0, as wide as all cells together. Scroll bars are
// recalculated only once the window exists.
void CUIWLTreeCtrl::SetTreeWidth(int width) {
    SetColumnWidth(0, width);
    if (GetSafeHwnd()) RecalcScrollBars();
}

int CUIWLTreeCtrl::GetColumnContentWidth(ERisItem kind, unsigned long tag) {
    WLTREE_LOCK(0);
    std::unique_ptr<CDC> dc = GetSafeHwnd() ? std::make_unique<CClientDC>(this) : std::make_unique<CDC>();
    return MeasureContent(GetRootItem(), kind, tag, *dc);
}

// Walks one sibling level and descends below rows of another kind, so the wanted kind may lie at
// different depths. Rows of the wanted kind are measured themselves and their children are not
// visited. Hidden rows and rows without a RIS item are passed over together with what is below
// them.
int CUIWLTreeCtrl::MeasureContent(HTREEITEM first, ERisItem kind, unsigned long tag, CDC& dc) {
    int widest = 0;
    for (HTREEITEM item = first; item; item = GetNextSiblingItem(item)) {
        if (IsHidden(item)) continue;
        const ref_ptr<IRisBase> ris = GetItemRef(item);
        if (!ris) continue;
        if (ris->GetItemType() != kind) {
            // The nested result already contains the margin, so it is compared as it is.
            widest = std::max(widest, MeasureContent(GetChildItem(item), kind, tag, dc));
            continue;
        }
        const CString text = WLTagDisplayText(ris->GetDcmSet(), tag);
        if (text.IsEmpty()) continue;
        // Each row is measured in its own font, as a bold row may need more width than a longer
        // plain one.
        CFont* font = MakeItemFont(ris, &dc);
        if (!font && GetSafeHwnd()) font = GetFont();
        const int saved = dc.SaveDC();
        if (font) dc.SelectObject(font);
        CRect extent(0, 0, 0, 0);
        dc.DrawText(text, &extent, kWLMeasureFormat);
        // Must happen before the next pass, where MakeItemFont destroys the font selected here.
        dc.RestoreDC(saved);
        // Texts of 80 and 130 pixels give 150. Rows with an empty text add nothing, not even the
        // margin, so a column without values yields 0.
        widest = std::max(widest, static_cast<int>(extent.Width()) + kWLContentMargin);
    }
    return widest;
}

// Reacts to the kinds from viewChanged to layoutChanged inclusive, so it depends on the order of
// the event enumeration. The new width is set first because the scroll offset is clamped to the
// content; the redraw and the message to the owner then work with the corrected offset.
void CUIWLTreeCtrl::OnNotify(const CUIWLEvent& event) {
    if (event.m_kind < CUIWLEvent::viewChanged || event.m_kind > CUIWLEvent::layoutChanged) return;
    WLTREE_LOCK();
    if (m_pHeader) SetTreeWidth(m_pHeader->GetContentWidth());
    ClampHorizontalScroll();
    if (GetSafeHwnd()) RedrawWindow();
    SendOwnerEvent(CUIWLEvent::horizontalScroll);
}
