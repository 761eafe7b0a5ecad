#include "common/desktop/lvtabctrl.h"

#include "common/desktop/lvdesktopwnd.h"
#include "common/desktop/lvtooltabs.h"
#include "widgetry/scrollwndex.h"

CLVTabCtrl::CLVTabCtrl(CLVTooltabs* owner) : m_owner(owner) {}

CLVTabCtrl::~CLVTabCtrl() {
    // The pages and their cards go while this is still a tab control of the
    // tool tabs: a card asks it for the active card as it goes.
    for (int i = 0; i < m_ownedPages.GetSize(); ++i) delete m_ownedPages[i];
    m_ownedPages.RemoveAll();
}

bool CLVTabCtrl::Create(const CRect& rect) {
    return CTabCtrl::Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | TCS_OWNERDRAWFIXED | TCS_VERTICAL | TCS_RIGHT, rect,
                            m_owner, static_cast<UINT>(-1)) != FALSE;
}

bool CLVTabCtrl::AddTab(CLVTabCard* card, CBitmap* bitmap, bool activate) {
    if (!card) return false;
    CRect display;
    GetClientRect(&display);
    AdjustRect(FALSE, &display);
    auto page = std::make_unique<CUIScrollWndEx>();
    // The page is the tool tabs' child, a sibling of the tab control, over its display area.
    ClientToScreen(&display);
    m_owner->ScreenToClient(&display);
    if (!page->Create(WS_CHILD | WS_VISIBLE, display, m_owner)) return false;
    // A card without a window is made in its page: made in the tab control
    // and moved into the page, its widgets would all be made a second time.
    if (!card->m_hWnd) {
        const CCardParentScope inPage(this, page.get());
        if (!card->Create(this)) {
            page->DestroyWindow();
            return false;
        }
        card->StackDescendantsAsReparented();
    }
    const bool first = GetItemCount() == 0;
    CUIScrollWndEx* raw = page.release();
    if (bitmap)
        InsertAt(bitmap, raw, -1, true, activate || first);
    else
        InsertAt(card->GetBitmapID(), raw, -1, true, activate || first);
    if (card->GetParent() != raw) card->SetParent(raw);
    raw->SetChild(card, true);
    if (activate || first) ShowCurrentCard();
    return true;
}

void CLVTabCtrl::AddTab(std::unique_ptr<CLVTabCard> card) {
    if (AddTab(card.get(), nullptr, false)) (void)card.release();
}

bool CLVTabCtrl::RemoveTab(HWND page) {
    if (!page) return false;
    const int current = GetCurSel();
    for (int i = 0; i < GetItemCount(); ++i) {
        CUIWndMove* child = GetChildWindowAt(i);
        if (!child || !child->GetControl() || child->GetControl()->m_hWnd != page) continue;
        RemoveAt(i);
        if (i != current && GetItemCount() > 0) ActivateAt(current > i ? current - 1 : current, false);
        return true;
    }
    return false;
}

CWnd* CLVTabCtrl::GetCardParent() { return m_cardParent ? m_cardParent : static_cast<CWnd*>(this); }

CLVTabCtrl::CCardParentScope::CCardParentScope(CLVTabCtrl* tabCtrl, CWnd* parent)
    : m_tabCtrl(tabCtrl), m_previous(tabCtrl ? tabCtrl->m_cardParent : nullptr) {
    if (m_tabCtrl) m_tabCtrl->m_cardParent = parent;
}

CLVTabCtrl::CCardParentScope::~CCardParentScope() {
    if (m_tabCtrl) m_tabCtrl->m_cardParent = m_previous;
}

CLVTabCard* CLVTabCtrl::GetCardAt(int index) const {
    const auto* page = dynamic_cast<CUIScrollWndEx*>(GetChildWindowAt(index));
    CUIWndMove* child = page ? page->GetChild() : nullptr;
    return dynamic_cast<CLVTabCard*>(child);
}

BOOL CLVTabCtrl::ActivateAt(int index, bool setFocus) {
    const BOOL shown = COwnerDrawTab::ActivateAt(index, setFocus);
    ShowCurrentCard();
    return shown;
}

void CLVTabCtrl::ShowCurrentCard() {
    CLVTabCard* card = GetItemCount() > 0 ? GetCardAt(GetCurSel()) : nullptr;
    if (!card || !card->m_hWnd) return;
    SetActiveToolTab(card);
    card->RefreshFromViewport();
}

void CLVTabCtrl::SetActiveToolTab(CLVTabCard* card) {
    if (CLVDeskTopWnd* wnd = m_owner ? m_owner->GetDeskTopWnd() : nullptr) wnd->SetActiveTabCard(card);
}

CLVTabCard* CLVTabCtrl::GetActiveToolTab() const {
    CLVDeskTopWnd* wnd = m_owner ? m_owner->GetDeskTopWnd() : nullptr;
    return wnd ? wnd->GetActiveTabCard() : nullptr;
}

void CLVTabCtrl::UpdateActiveToolTab(CCmdTarget* target, int hint) {
    (void)target, (void)hint;
    if (CLVTabCard* card = GetActiveToolTab()) card->UpdateFromViewport(GetActiveViewport());
}

CUIViewport* CLVTabCtrl::GetActiveViewport() const { return m_owner ? m_owner->GetActiveViewport() : nullptr; }

const CGKey& CLVTabCtrl::GetKeyUser() const { return m_owner->GetKeyUser(); }

EModuleOrigin CLVTabCtrl::GetModuleOrigin() const { return m_owner ? m_owner->GetModuleOrigin() : MODULE_ORIGIN_NONE; }

BOOL CLVTabCtrl::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
    if (COwnerDrawTab::OnCmdMsg(id, code, extra, info)) return TRUE;
    return m_owner && m_owner->OnCmdMsg(id, code, extra, info);
}
