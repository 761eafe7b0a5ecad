#include "widgetry/tabctrlex.h"

#include "widgetry/bitmapfile.h"
#include "widgetry/wndutils.h"

#include "platform/ui/dc.h"

#include <algorithm>

namespace {

constexpr COLORREF kMaskColour = RGB(0, 128, 128);

bool IsLive(const CWnd* wnd) { return wnd && wnd->m_hWnd && IsWindow(wnd->m_hWnd); }

} // namespace

CUITabCtrlEx::~CUITabCtrlEx() {
    for (int i = 0; i < m_ownedPages.GetSize(); ++i) delete m_ownedPages[i];
}

bool CUITabCtrlEx::Owns(const CUIWndMove* page) const {
    for (int i = 0; i < m_ownedPages.GetSize(); ++i)
        if (m_ownedPages[i] == page) return true;
    return false;
}

CRect CUITabCtrlEx::GetPageRect() {
    CRect r;
    GetWindowRect(&r);
    if (CWnd* parent = GetParent()) parent->ScreenToClient(&r);
    AdjustRect(FALSE, &r);
    return r;
}

void CUITabCtrlEx::InsertAt(const CString& caption, CUIWndMove* page, int index, bool own, bool activate) {
    TCITEMW item;
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<wchar_t*>(caption.Str().c_str());
    item.cchTextMax = caption.GetLength() + 1;
    Insert(item, page, index, own, activate);
}

void CUITabCtrlEx::InsertAt(CBitmap* caption, CUIWndMove* page, int index, bool own, bool activate) {
    TCITEMW item;
    item.mask = TCIF_PARAM;
    if (caption && caption->GetPixels()) {
        if (!m_imageList.GetSafeHandle()) {
            const CSize size = caption->GetSize();
            m_imageList.Create(size.cx, size.cy, ILC_MASK | ILC_COLOR32, 0, 1);
            m_imageList.SetBkColor(CLR_NONE);
            SetImageList(&m_imageList);
        }
        m_imageList.Add(caption, kMaskColour);
        item.mask |= TCIF_IMAGE;
        item.iImage = m_imageList.GetImageCount() - 1;
    }
    Insert(item, page, index, own, activate);
}

void CUITabCtrlEx::InsertAt(unsigned int bitmapId, CUIWndMove* page, int index, bool own, bool activate) {
    CBitmapFromFile bitmap;
    InsertAt(bitmap.LoadResource(bitmapId) ? &bitmap : nullptr, page, index, own, activate);
}

void CUITabCtrlEx::Insert(TCITEMW& item, CUIWndMove* page, int index, bool own, bool activate) {
    const int count = GetItemCount();
    if (index < 0 || index > count) index = count;
    CRect area;
    GetClientRect(&area);
    AdjustRect(FALSE, &area);
    ModifyStyle(0, WS_CLIPSIBLINGS);
    item.lParam = reinterpret_cast<LPARAM>(page);
    index = InsertItem(index, &item);
    CWnd* wnd = page ? page->GetControl() : nullptr;
    if (page) page->EnableAutoPlace(false);
    if (IsLive(wnd)) {
        const CRect place = GetPageRect();
        wnd->MoveWindow(&place, TRUE);
    }
    if (activate || GetItemCount() == 1) {
        if (IsLive(wnd)) wnd->ShowWindow(SW_SHOW);
        ActivateAt(index, false);
    } else {
        if (IsLive(wnd)) wnd->ShowWindow(SW_HIDE);
        ActivateAt(GetCurSel(), false);
    }
    if (own && page) m_ownedPages.Add(page);
    CRect now;
    GetClientRect(&now);
    AdjustRect(FALSE, &now);
    if (now != area) ResizeTabs();
}

BOOL CUITabCtrlEx::ActivateAt(int index, bool setFocus) {
    const int count = GetItemCount();
    if (count == 0) return FALSE;
    if (index == -1) index = count - 1;
    if (GetCurSel() != index) SetCurSel(index);
    CUIWndMove* page = GetChildWindowAt(index);
    CWnd* wnd = page ? page->GetControl() : nullptr;
    if (!IsLive(wnd)) return TRUE;
    bool focusWithin = false;
    CWnd* parent = GetParent();
    CWnd* previous = parent ? parent->GetWindow(GW_CHILD) : nullptr;
    if (previous && previous != this && previous != wnd) {
        if (setFocus) previous->SetFocus();
        CWnd* focus = GetFocus();
        focusWithin = focus && (focus == previous || previous->IsChild(focus));
        previous->ShowWindow(SW_HIDE);
    }
    wnd->ShowWindow(SW_SHOW);
    if (setFocus) wnd->SetFocus();
    wnd->BringWindowToTop();
    if (setFocus) wnd->SetFocus();
    if (focusWithin) SetFocus();
    CString text;
    wnd->GetWindowText(text);
    SetWindowText(text);
    wnd->Invalidate(FALSE);
    return TRUE;
}

BOOL CUITabCtrlEx::Activate(CUIWndMove* page) {
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetChildWindowAt(i) == page) return ActivateAt(i, false);
    return FALSE;
}

CUIWndMove* CUITabCtrlEx::GetChildWindowAt(int index) const {
    TCITEMW item;
    item.mask = TCIF_PARAM;
    if (!GetItem(index, &item)) return nullptr;
    return reinterpret_cast<CUIWndMove*>(item.lParam);
}

CUIWndMove* CUITabCtrlEx::ReleaseAt(int index) {
    CUIWndMove* page = GetChildWindowAt(index);
    if (!page) return nullptr;
    for (int i = 0; i < m_ownedPages.GetSize(); ++i)
        if (m_ownedPages[i] == page) {
            m_ownedPages.RemoveAt(i);
            break;
        }
    const int current = GetCurSel();
    int next = 0;
    if (index == current && GetItemCount() == 1) {
        BringWindowToTop();
        UpdateWindow();
    } else if (index == current && index > 0) {
        next = index - 1;
    }
    DeleteItem(index);
    if (GetItemCount() > 0) {
        CWnd* focus = GetFocus();
        ActivateAt(std::min(next, GetItemCount() - 1), focus == this);
    }
    return page;
}

BOOL CUITabCtrlEx::RemoveAt(int index) {
    CRect area;
    GetClientRect(&area);
    AdjustRect(FALSE, &area);
    const bool owned = Owns(GetChildWindowAt(index));
    CUIWndMove* page = ReleaseAt(index);
    CWnd* wnd = page ? page->GetControl() : nullptr;
    bool destroyed = false;
    if (IsLive(wnd)) destroyed = wnd->DestroyWindow() != FALSE;
    if (destroyed) {
        CRect now;
        GetClientRect(&now);
        AdjustRect(FALSE, &now);
        if (now != area) ResizeTabs();
    }
    // A page the caller kept stays the caller's: only its window went.
    if (owned) delete page;
    return destroyed ? TRUE : FALSE;
}

void CUITabCtrlEx::ResizeTabs() {
    const CRect area = GetPageRect();
    for (int i = 0; i < GetItemCount(); ++i) {
        CUIWndMove* page = GetChildWindowAt(i);
        CWnd* wnd = page ? page->GetControl() : nullptr;
        if (IsLive(wnd)) wnd->MoveWindow(&area, TRUE);
    }
}

void CUITabCtrlEx::AutoPlaceDescendants() { ResizeTabs(); }

BOOL CUITabCtrlEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == TCN_SELCHANGE) {
        ActivateAt(GetCurSel(), false);
        if (result) *result = 0;
        return TRUE;
    }
    return CTabCtrl::OnChildNotify(message, wParam, lParam, result);
}

void CUITabCtrlEx::OnGetMinMaxInfo(MINMAXINFO* info) {
    CWnd::OnGetMinMaxInfo(info);
    CRect largest(0, 0, 0, 0);
    for (int i = 0; i < GetItemCount(); ++i) {
        CUIWndMove* page = GetChildWindowAt(i);
        CWnd* wnd = page ? page->GetControl() : nullptr;
        if (!IsLive(wnd)) continue;
        MINMAXINFO limits{};
        NUIWndUtils::GetMinMaxInfo(wnd, &limits);
        largest.right = std::max<LONG>(largest.right, limits.ptMinTrackSize.x);
        largest.bottom = std::max<LONG>(largest.bottom, limits.ptMinTrackSize.y);
    }
    AdjustRect(TRUE, &largest);
    info->ptMinTrackSize.x = largest.Width();
    info->ptMinTrackSize.y = largest.Height();
}

BEGIN_MESSAGE_MAP(CUITabCtrlEx, CTabCtrl)
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

// Owner-drawn tabs.

void COwnerDrawTab::DrawItem(DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    CDC* dc = item->hDC;
    const bool current = static_cast<int>(item->itemID) == GetCurSel();
    CRect r = item->rcItem;
    if (current)
        r.bottom -= 1;
    else
        r = CRect(r.left - 2, r.top, r.right, r.bottom + 2);
    dc->FillSolidRect(&r, NUIWndUtils::GetSkinSysColor(COLOR_BTNFACE));
    r.left += 2;
    r.top += current ? 3 : 2;
    dc->SetBkMode(TRANSPARENT);
    wchar_t text[51] = {};
    TCITEMW tab;
    tab.mask = TCIF_TEXT | TCIF_IMAGE;
    tab.pszText = text;
    tab.cchTextMax = 51;
    GetItem(static_cast<int>(item->itemID), &tab);
    if (CImageList* images = GetImageList(); images && tab.iImage >= 0) {
        int cx = 0, cy = 0;
        images->GetImageSize(&cx, &cy);
        images->Draw(dc, tab.iImage, POINT{r.left + (r.Width() - cx) / 2, r.top + (r.Height() - cy) / 2},
                     ILD_TRANSPARENT);
    }
    if (text[0]) {
        dc->SetTextColor(NUIWndUtils::GetSkinSysColor(COLOR_WINDOWTEXT));
        dc->DrawText(CString(text), &r, DT_CENTER | DT_VCENTER);
    }
}

BOOL COwnerDrawTab::OnEraseBkgnd(CDC* dc) {
    Default();
    if (!dc) return TRUE;
    CRect client;
    GetClientRect(&client);
    CRect tabs(0, 0, 0, 0);
    for (int i = 0; i < GetItemCount(); ++i) {
        CRect r;
        GetItemRect(i, &r);
        tabs.UnionRect(tabs, r);
    }
    tabs.InflateRect(2, 3);
    int tabHeight = 0;
    if (GetItemCount() > 0) {
        CRect r;
        GetItemRect(0, &r);
        tabHeight = r.Height();
    }
    const COLORREF face = NUIWndUtils::GetSkinSysColor(COLOR_BTNFACE);
    const CRect fills[] = {CRect(tabs.right - 2, client.top, client.right, client.bottom),
                           CRect(tabs.left, client.top, client.right, 2),
                           CRect(tabs.left, tabs.bottom - tabHeight, client.right, client.bottom)};
    for (const CRect& r : fills) dc->FillSolidRect(&r, face);
    return TRUE;
}

BEGIN_MESSAGE_MAP(COwnerDrawTab, CUITabCtrlEx)
{WM_ERASEBKGND, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {
     return static_cast<COwnerDrawTab*>(t)->OnEraseBkgnd(reinterpret_cast<CDC*>(c.wParam));
 }},
END_MESSAGE_MAP()
