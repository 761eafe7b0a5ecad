// The worklist tree draws every row as the cells of its level's columns,
// in the colours of the active or an inactive tree.
#include "basecraft/crashhandler.h"
#include "basecraft/sysutil.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "orderlink/rislist.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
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

void CUITreeCtrlEx::PickTextFont(SECListPaintContext& ctx) {
    if (CCtlMonitorSystem* monitors = CCtlMonitorSystem::Instance())
        if (CCtlMonitorGroup* group = monitors->GetMonitorGroupForWindow(this))
            if (CFont* font = group->GetFont(ctx.pdc)) {
                ctx.pFont = font;
                return;
            }
    CUIControl<SECTreeCtrl>::PickTextFont(ctx);
}

CString CUIWLTreeCtrl::GetCellText(const IRisBase& ris, const CUIWLHeaderData& header, int column) {
    if (column < 0 || column >= header.GetColumnCount()) return {};
    const CUIWLColumn* col = header.GetColumn(column);
    if (!col) return {};
    const NDcm::CSet& set = ris.GetDcmSet();
    if (col->GetTemplate().IsEmpty()) {
        const NDcm::CTag tag(static_cast<unsigned int>(col->GetTag()));
        const NDcm::CValue* value = set.FindValue(tag);
        return value ? NVevavAzo::GetDisplayString(tag, value->ToString()) : CString();
    }
    NVevavAzo::CTagHandler handler(true);
    handler.AddSet(set);
    return handler.Format(col->GetTemplate());
}

COLORREF CUIWLTreeCtrl::GetBkColor() { return NUIWndUtils::GetSkinSysColor(COLOR_WINDOW); }

void CUIWLTreeCtrl::PickItemBkgnd(SECListPaintContext& ctx) {
    WLTREE_LOCK();
    const bool selected = (ctx.state & LVIS_SELECTED_ROW) != 0;
    if (!selected)
        ctx.rgbItemBkgnd = NUIWndUtils::GetSkinSysColor(COLOR_WINDOW);
    else
        ctx.rgbItemBkgnd = NUIWndUtils::GetSkinSysColor(IsActiveTree() ? COLOR_HIGHLIGHT : COLOR_MENU);
}

void CUIWLTreeCtrl::PickIconBkgnd(SECListPaintContext& ctx) {
    WLTREE_LOCK();
    const bool selected = (ctx.state & LVIS_SELECTED_ROW) != 0;
    ctx.rgbIconBkgnd = ::GetSysColor(!selected ? COLOR_WINDOW : IsActiveTree() ? COLOR_HIGHLIGHT : COLOR_MENU);
}

void CUIWLTreeCtrl::PickTextColors(SECListPaintContext& ctx) {
    WLTREE_LOCK();
    SECTreeCtrl::PickTextColors(ctx);
    if ((ctx.state & LVIS_SELECTED_ROW) && IsActiveTree())
        ctx.rgbText = NUIWndUtils::GetSkinSysColor(COLOR_HIGHLIGHTTEXT);
    ctx.rgbTextBkgnd = ctx.rgbItemBkgnd;
}

void CUIWLTreeCtrl::PickTextFont(SECListPaintContext& ctx) {
    WLTREE_LOCK();
    // The view's fonts per row come with the fonts of the columns' work;
    // until then every row has the platform's font.
    SECTreeCtrl::PickTextFont(ctx);
}

void CUIWLTreeCtrl::MeasureSubItem(SECListPaintContext& ctx, int& height) {
    WLTREE_LOCK();
    ctx.text.Empty();
    SECTreeCtrl::MeasureSubItem(ctx, height);
}

void CUIWLTreeCtrl::DrawInvalidItems(SECListPaintContext& ctx) {
    WLTREE_LOCK();
    if (!OwnerList()) return;
    if (GetFirstVisibleIndex() < 0) SetFirstVisible(0);
    if (!IsUpToDate()) {
        m_hAnchor = nullptr;
        return;
    }
    SECTreeCtrl::DrawInvalidItems(ctx);
    NGUtil::TimerEvent(L"RL_QUEUEGRID_DRAW_ITEMS_END");
}

void CUIWLTreeCtrl::DrawItem(SECListPaintContext& ctx) {
    WLTREE_LOCK();
    try {
        IRisListCtrl* ctrl = OwnerListCtrl();
        if (!ctrl || !ctrl->IsValid()) {
            ClearAll();
            return;
        }
        // The row's item handle comes with its paint context.
        LoadPaintContext(ctx);
        const ref_ptr<IRisBase> ris = GetItemRef(static_cast<HTREEITEM>(ctx.pItem));
        if (!ris) return;
        const ref_ptr<IUIWLView> view = GetView();
        if (!view) return;
        const ref_ptr<CUIWLHeaderData> header = view->GetHeader(ris->GetItemType());
        if (!header) return;
        CRect client;
        GetClientRect(&client);
        if (ctx.rect.right < client.right) ctx.rect.right = client.right;
        CDC* dc = ctx.pdc;
        dc->FillSolidRect(&ctx.rect, ctx.rgbItemBkgnd);
        int left = ctx.rect.left;
        int column = 0;
        for (; column < header->GetColumnCount() && left < ctx.rect.right; ++column) {
            const int width = header->GetColumn(column)->m_width + (column == 0 ? ctx.indent : 0);
            const CRect cell(left, ctx.rect.top, left + width, ctx.rect.bottom);
            left = cell.right;
            if (!dc->RectVisible(&cell)) continue;
            ctx.cellRect = cell;
            ctx.iSubItem = column;
            DrawCell(ctx, ris.get(), header.get());
        }
        if (column == header->GetColumnCount() && left < ctx.rect.right) {
            ctx.cellRect = CRect(left, ctx.rect.top, ctx.rect.right, ctx.rect.bottom);
            ctx.iSubItem = column;
            DrawCell(ctx, ris.get(), header.get());
        }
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
    if (ris && header) ctx.text = GetCellText(*ris, *header, ctx.iSubItem);
    DrawSubItem(ctx);
    ctx.text.Empty();
}

void CUIWLTreeCtrl::SetTreeWidth(int width) {
    SetColumnWidth(0, width);
    if (GetSafeHwnd()) RecalcScrollBars();
}

void CUIWLTreeCtrl::OnNotify(const CUIWLEvent& event) {
    if (event.m_kind < CUIWLEvent::viewChanged || event.m_kind > CUIWLEvent::layoutChanged) return;
    WLTREE_LOCK();
    if (m_pHeader) SetTreeWidth(m_pHeader->GetContentWidth());
    if (GetSafeHwnd()) RedrawWindow();
    SendOwnerEvent(CUIWLEvent::horizontalScroll);
}
