/*
 * Builds a popup menu of owner-drawn items and paints each as a miniature of its layout. Create
 * stores the scale and the miniature size, which the measuring and drawing callbacks use later.
 * AppendMenuItems passes the layout pointer as item data, and DrawItem casts it back.
 */
#include "layoutrules/editor/layoutmenu.h"

#include "basecraft/refobject.h"
#include "layoutrules/layout.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/wndutils.h"

CUILayoutMenu::~CUILayoutMenu() { DestroyMenu(); }

bool CUILayoutMenu::Create(const CCtlMonitorGroup& group, const RGR<CVLayout>& first, const RGR<CVLayout>& second) {
    m_rescaleFactor = group.GetRescaleFactor();
    if (first.GetSize() == 0 && second.GetSize() == 0) return false;
    if (!CreatePopupMenu()) return false;
    m_miniature = CRect(0, 0, kMiniatureWidth, kMiniatureHeight);
    AppendMenuItems(first, kFirstListId);
    AppendMenuItems(second, kSecondListId);
    return true;
}

void CUILayoutMenu::AppendMenuItems(const RGR<CVLayout>& layouts, UINT firstId) {
    // The count runs across both lists: the second continues the column where the first ended.
    int n = GetMenuItemCount();
    for (int i = 0; i < layouts.GetSize(); ++i, ++n) {
        // Items 0, 5, 10 and so on open a column. After a first list of seven, the second starts
        // at n = 7, and its fourth item, n = 10, opens the next column.
        const UINT flags = MF_OWNERDRAW | (n % kItemsPerColumn == 0 ? MF_MENUBREAK : 0);
        AppendMenu(flags, firstId + static_cast<UINT>(i), reinterpret_cast<const wchar_t*>(layouts[i]));
    }
}

void CUILayoutMenu::MeasureItem(MEASUREITEMSTRUCT* item) {
    item->itemWidth = static_cast<UINT>(m_miniature.Width() + 2 * kItemMargin);
    item->itemHeight = static_cast<UINT>(m_miniature.Height() + 2 * kItemMargin);
}

void CUILayoutMenu::DrawItem(DRAWITEMSTRUCT* item) {
    CDC* dc = item->hDC;
    CRect rect = item->rcItem;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    dc->FillSolidRect(&rect, NUIWndUtils::GetSkinSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    // Held while drawing: the list keeps it, but a reference keeps the drawing safe.
    const ref_ptr<CVLayout> layout(reinterpret_cast<CVLayout*>(item->itemData));
    if (!layout) return;
    rect.DeflateRect(kItemMargin, kItemMargin);
    // The item can be wider than MeasureItem asked for, so the left edge is set from the right one
    // to keep the miniature's width.
    rect.left = rect.right - m_miniature.Width();
    layout->Draw(dc, rect, INDICATORS_SQUARES, m_rescaleFactor, selected);
}
