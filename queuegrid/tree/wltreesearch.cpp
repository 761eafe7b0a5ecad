// The worklist tree's keyboard: keys, the type-ahead search and its tip,
// scrolling, command routing and the selected-value message.
#include "basecraft/sysutil.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "platform/collator.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/header/wlheaderdata.h"
#include "queuegrid/header/wltooltip.h"
#include "queuegrid/tree/wltreectrl.h"
#include "queuegrid/tree/wltreelock.h"
#include "tagstream/set.h"
#include "tagwidgets/displayconv.h"

namespace {

// The tip sits this far right of the level's indentation at the search
// column, or this far when no column shows the searched tag.
constexpr int kSearchTipInset = 25;
constexpr int kSearchTipNoColumn = 100;
constexpr UINT kSearchTipMs = 2000;
// The warning sound of refused input.
// Alt held: bit 13 of a key message's flags.
constexpr UINT kSearchAltFlag = 0x2000;
// The longest value the selected-value message reports.
constexpr int kSelectedValueMax = 255;

bool SearchKeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// A row's text of the tag as its cell shows it; empty when it has no value.
CString SearchDisplayText(const NDcm::CSet& set, unsigned long tag) {
    const NDcm::CTag key(static_cast<unsigned int>(tag));
    const NDcm::CValue* value = set.FindValue(key);
    return value ? NVevavAzo::GetDisplayString(key, value->ToString()) : CString();
}

} // namespace

// ---- keys and the type-ahead search ----

void CUIWLTreeCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    WLTREE_LOCK();
    SECTreeCtrl::OnKeyDown(key, repeat, flags);
    // Ranges being built with Shift or Ctrl are recorded when they are done.
    if (!SearchKeyHeld(VK_SHIFT) && !SearchKeyHeld(VK_CONTROL)) SaveSelectionState(nullptr, 0);
}

void CUIWLTreeCtrl::OnChar(UINT ch, UINT repeat, UINT flags) {
    WLTREE_LOCK();
    if (SearchKeyHeld(VK_CONTROL) || SearchKeyHeld(VK_MENU) || (flags & kSearchAltFlag)) {
        SECTreeCtrl::OnChar(ch, repeat, flags);
        return;
    }
    if (ch == VK_ESCAPE) {
        if (!m_searchText.IsEmpty()) ShowSearchTip(CString(), nullptr, 0);
        return;
    }
    if (ch == VK_BACK) {
        if (m_searchText.IsEmpty()) return;
        m_searchText = m_searchText.Left(m_searchText.GetLength() - 1);
        // Nothing left to look for: an empty text would match the first
        // row and take away the user's selection.
        if (m_searchText.IsEmpty()) {
            ShowSearchTip(CString(), nullptr, 0);
            return;
        }
    } else if (ch < 0x20 || ch == 0x7F) {
        // Return, Tab and other control characters are no part of a name.
        return;
    } else {
        m_searchText += static_cast<wchar_t>(ch);
    }
    const CString text = m_searchText;
    const HTREEITEM first = GetRootItem();
    if (!first) {
        ShowSearchTip(text, nullptr, 0);
        return;
    }
    const ref_ptr<IRisBase> firstRis = GetItemRef(first);
    const ref_ptr<IUIWLView> view = GetView();
    const ref_ptr<CUIWLHeaderData> header =
        view ? view->GetHeader(firstRis ? firstRis->GetItemType() : GetRootKind()) : ref_ptr<CUIWLHeaderData>();
    if (!header) return;
    if (header->GetSortKeys().GetSize() == 0) {
        ShowSearchTip(text, nullptr, 0);
        return;
    }
    const unsigned long tag = header->GetSortKeys()[0].tag;
    const int length = text.GetLength();
    for (HTREEITEM item = first; item; item = GetNextSiblingItem(item)) {
        if (IsHidden(item)) continue;
        const ref_ptr<IRisBase> ris = GetItemRef(item);
        if (!ris) continue;
        const CString shown = SearchDisplayText(ris->GetDcmSet(), tag);
        if (shown.IsEmpty() || NPlat::CollateIgnoringCase(shown.Left(length), text) != 0) continue;
        // Selecting ends a search as far as the selection hooks know; this
        // one goes on with the next character.
        SelectItem(item);
        SetAnchorItem(item);
        SaveSelectionState(nullptr, 0);
        m_searchText = text;
        ShowSearchTip(text, item, tag);
        return;
    }
    ShowSearchTip(text, nullptr, tag);
}

void CUIWLTreeCtrl::ShowSearchTip(const CString& text, HTREEITEM item, unsigned long tag) {
    WLTREE_LOCK();
    if (!m_pSearchTip) return;
    const bool window = GetSafeHwnd() != nullptr;
    if (window) {
        KillTimer(kSearchTipTimer);
        if (!m_pSearchTip->GetSafeHwnd()) {
            m_pSearchTip->Create(this);
            SetFocus();
        }
    }
    if (text.IsEmpty()) {
        m_searchText.Empty();
        m_pSearchTip->SetText(CString());
        m_pSearchTip->SetPosition(POINT{0, 0});
        if (window) SetFocus();
        return;
    }
    CRect rect(0, 0, 0, 0);
    if (item) GetItemRect(item, &rect, FALSE);
    if (tag && m_pOwner) {
        const ref_ptr<IRisBase> ris = GetItemRef(item);
        const ERisItem level = ris ? ris->GetItemType() : GetRootKind();
        int x = kSearchTipInset;
        IRisListCtrl* ctrl = OwnerListCtrl();
        const ref_ptr<IUIWLView> view = ctrl && ctrl->IsValid() ? GetView() : ref_ptr<IUIWLView>();
        if (const ref_ptr<CUIWLHeaderData> header = view ? view->GetHeader(level) : ref_ptr<CUIWLHeaderData>()) {
            x = header->GetLeadingWidth() + kSearchTipNoColumn;
            int before = 0;
            for (int i = 0; i < header->GetColumnCount(); ++i) {
                const CUIWLColumn* column = header->GetColumn(i);
                if (column && column->GetTag() == tag) {
                    x = header->GetLeadingWidth() + kSearchTipInset + before;
                    break;
                }
                before += column ? column->m_width : 0;
            }
        }
        m_pSearchTip->SetPosition(POINT{x, rect.bottom});
    }
    m_pSearchTip->SetText(text + L"...");
    if (window) {
        SetFocus();
        SetTimer(kSearchTipTimer, kSearchTipMs);
    }
}

// ---- scrolling ----

void CUIWLTreeCtrl::OnVScroll(UINT code, UINT position, CWnd* bar) {
    WLTREE_LOCK();
    SECTreeCtrl::OnVScroll(code, position, bar);
    if (!m_searchText.IsEmpty()) ShowSearchTip(CString(), nullptr, 0);
    // Rebuilds bring this row back to the top.
    m_topIdentifier = GetItemIdentifier(GetItemRef(GetFirstVisibleItem()).get());
}

void CUIWLTreeCtrl::OnHScroll(UINT code, UINT position, CWnd* bar) {
    WLTREE_LOCK();
    Activate();
    SECTreeCtrl::OnHScroll(code, position, bar);
    // The platform keeps the offset inside its range; the header follows
    // what it took, so it hears of the move only once the tree made it.
    m_nHorzOffset = GetHorzOffset();
    if (code <= SB_PAGEDOWN || code == SB_THUMBPOSITION || code == SB_THUMBTRACK)
        SendOwnerEvent(CUIWLEvent::horizontalScroll);
    if (code <= SB_PAGEDOWN) return;
    if (GetSafeHwnd()) {
        SCROLLINFO info;
        info.fMask = SIF_POS;
        info.nPos = m_nHorzOffset;
        NUi::SetScrollInfo(this, SB_HORZ, info, true);
    }
    if (!m_searchText.IsEmpty()) ShowSearchTip(CString(), nullptr, 0);
    // The tip's place is in content pixels across, and already in client
    // pixels down (a row's rectangle is where the row is shown now).
    if (m_pSearchTip) m_pSearchTip->SetOrigin(POINT{m_nHorzOffset, 0});
}

int CUIWLTreeCtrl::ClampHorizontalScroll() {
    WLTREE_LOCK(m_nHorzOffset);
    if (!GetSafeHwnd()) return m_nHorzOffset;
    m_nHorzOffset = GetHorzOffset();
    CRect client;
    GetClientRect(&client);
    int visible = client.Width();
    if (GetStyle() & WS_VSCROLL) visible -= GetSystemMetrics(SM_CXVSCROLL) - 1;
    if (GetStyle() & WS_HSCROLL) visible -= GetSystemMetrics(SM_CYHSCROLL) - 1;
    const int content = GetContentWidth();
    if (visible < content) {
        if (content - visible < m_nHorzOffset) OnHScroll(SB_THUMBPOSITION, static_cast<UINT>(content - visible), nullptr);
    } else {
        m_nHorzOffset = 0;
        SetHorzOffset(0);
    }
    return m_nHorzOffset;
}

// ---- command routing, accelerators and Return ----

BOOL CUIWLTreeCtrl::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    if (SECTreeCtrl::OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
    return m_pCmdTarget ? m_pCmdTarget->OnCmdMsg(id, code, extra, handlerInfo) : FALSE;
}

BOOL CUIWLTreeCtrl::PreTranslateMessage(MSG* msg) {
    if (CWnd::PreTranslateMessage(msg)) return TRUE;
    if (TryAccelerator(this, msg)) return TRUE;
    if (auto* dialog = dynamic_cast<CDialog*>(GetParent())) return dialog->PreTranslateMessage(msg);
    return FALSE;
}

void CUIWLTreeCtrl::OnReturnKeyPressed() {
    WLTREE_LOCK();
    if (BeepWhenBusy()) return;
    SendOwnerEvent(CUIWLEvent::enterViewing);
}

// ---- the selected-value message ----

LRESULT CUIWLTreeCtrl::OnSelectedValueMessage(WPARAM, LPARAM lParam) {
    WLTREE_LOCK(-1);
    const HTREEITEM caret = GetCaretItem();
    const ref_ptr<IRisBase> ris = caret && IsSelected(caret) ? GetItemRef(caret) : ref_ptr<IRisBase>();
    if (!ris) return -1;
    const NDcm::CValue* value =
        ris->GetDcmSet().FindValue(NDcm::CTag(static_cast<unsigned int>(static_cast<unsigned long>(lParam))));
    if (!value) return -2;
    const CString text = value->ToString().Left(kSelectedValueMax);
    NGUtil::TimerEvent(text);
    return text.GetLength();
}
