// The worklist tree's selection rules, the selection state it shares through
// the list controller, expansion notifications and the active tree.
#include "orderlink/listctrl/rislistctrlif.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/header/wlheaderctrl.h"
#include "queuegrid/header/wltooltip.h"
#include "queuegrid/tree/wltreectrl.h"
#include "queuegrid/tree/wltreelock.h"

#include <atomic>

namespace {

// The tree that was activated last; user-interface thread only, atomic for
// the destructor's check from wherever a tree goes.
std::atomic<CUIWLTreeCtrl*> g_activeTree{nullptr};

constexpr UINT kActionCollapsed = 1;
constexpr UINT kActionExpanded = 2;
constexpr UINT kActionSelected = 18;
constexpr UINT kActionUnselected = 19;

bool ContainsText(const RG<CString>& list, const CString& text) {
    for (const CString& entry : list)
        if (entry == text) return true;
    return false;
}

bool RemoveText(RG<CString>& list, const CString& text) {
    for (int i = 0; i < list.GetSize(); ++i)
        if (list[i] == text) {
            list.RemoveAt(i);
            return true;
        }
    return false;
}

} // namespace

CUIWLTreeCtrl* CUIWLTreeCtrl::GetActiveTree() { return g_activeTree.load(); }

bool CUIWLTreeCtrl::IsActiveTree() const { return g_activeTree.load() == this; }

void CUIWLTreeCtrl::ForgetActiveTree() { g_activeTree.store(nullptr); }

void CUIWLTreeCtrl::OnSetFocus(CWnd* oldWnd) {
    SECTreeCtrl::OnSetFocus(oldWnd);
    if (IsWindowVisible()) Activate();
}

void CUIWLTreeCtrl::Activate() {
    WLTREE_LOCK();
    if (IsActiveTree()) return;
    g_activeTree.store(this);
    (new CUIWLMsgActivate)->Send();
    RecalcScrollBars();
    SendOwnerEvent(CUIWLEvent::activated);
}

void CUIWLTreeCtrl::OnNotify(const CUIWLMsgActivate&) {
    if (GetSafeHwnd()) Invalidate();
    if (m_pOwner && m_pOwner->GetSafeHwnd()) m_pOwner->Invalidate();
    if (!IsActiveTree() && !m_searchText.IsEmpty()) {
        m_searchText.Empty();
        if (m_pSearchTip && m_pSearchTip->GetSafeHwnd()) m_pSearchTip->ShowWindow(SW_HIDE);
    }
}

// ---- recording and restoring the shared state ----

void CUIWLTreeCtrl::CollectExpanded(HTREEITEM item, RG<CString>& out) {
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
        if (IsHidden(child) || !IsExpanded(child)) continue;
        const CString identifier = GetItemIdentifier(GetItemRef(child).get());
        if (!identifier.IsEmpty()) out.Add(identifier);
        CollectExpanded(child, out);
    }
}

void CUIWLTreeCtrl::SaveSelectionState(HTREEITEM item, UINT action) {
    WLTREE_LOCK();
    if (!IsActiveTree() || m_bUpdating) return;
    IRisListCtrl* ctrl = OwnerListCtrl();
    CRRisSelection* shared = ctrl ? ctrl->GetSelection() : nullptr;
    if (!shared) return;
    const CString identifier = GetItemIdentifier(GetItemRef(item).get());
    bool change = false;
    switch (action) {
    case kActionCollapsed: change = RemoveText(shared->first, identifier); break;
    case kActionExpanded:
        if (!ContainsText(shared->first, identifier)) shared->first.Add(identifier);
        break;
    case 16:
    case 17: break;
    case kActionSelected:
        if (!ContainsText(shared->second, identifier)) {
            shared->second.Add(identifier);
            change = true;
        }
        break;
    case kActionUnselected: change = RemoveText(shared->second, identifier); break;
    default: {
        m_topIdentifier.Empty();
        shared->first.RemoveAll();
        CollectExpanded(TVI_ROOT, shared->first);
        shared->second.RemoveAll();
        for (HTREEITEM s = GetFirstSelectedItem(); s; s = GetNextSelectedItem(s)) {
            const CString text = GetItemIdentifier(GetItemRef(s).get());
            if (!text.IsEmpty()) shared->second.Add(text);
        }
        if (!m_hAnchor) m_hAnchor = GetCaretItem();
        shared->text = m_hAnchor ? GetItemIdentifier(GetItemRef(m_hAnchor).get()) : CString();
        change = true;
        break;
    }
    }
    if (!change) return;
    m_bUpdating = true;
    const ref_ptr<IRisListCtrl> hold(ctrl);
    hold->NotifyObservers(CRRisListEvent(RLE_SELECTION_CHANGED));
    SendSelectionChanged(false);
    m_bUpdating = false;
}

void CUIWLTreeCtrl::UnselectAllItems() {
    while (const HTREEITEM s = GetFirstSelectedItem()) SetItemState(s, 0, TVIS_SELECTED);
}

void CUIWLTreeCtrl::CollapseAllRoots() {
    for (HTREEITEM root = GetRootItem(); root; root = GetNextSiblingItem(root))
        if (IsExpanded(root)) Expand(root, TVE_COLLAPSE);
    UnselectAllItems();
}

void CUIWLTreeCtrl::RestoreSelectionState(bool keepExpansion) {
    WLTREE_LOCK();
    if (m_bUpdating || !m_pOwner) return;
    IRisListCtrl* ctrl = OwnerListCtrl();
    CRRisSelection* shared = ctrl ? ctrl->GetSelection() : nullptr;
    if (!shared) return;
    if (!IsUpToDate()) {
        ClearAll();
        return;
    }
    m_bUpdating = true;
    if (keepExpansion)
        UnselectAllItems();
    else
        CollapseAllRoots();
    for (const CString& identifier : shared->first)
        if (const HTREEITEM item = FindItemByIdentifier(identifier, TVI_ROOT)) {
            ExpandItem(item);
            SetItemState(item, 0, TVIS_SELECTED);
        }
    HTREEITEM firstSelected = nullptr;
    for (const CString& identifier : shared->second)
        if (const HTREEITEM item = FindItemByIdentifier(identifier, TVI_ROOT)) {
            SetItemState(item, TVIS_SELECTED, TVIS_SELECTED);
            if (!firstSelected) {
                firstSelected = item;
                if (IsActiveTree() && GetItemIndex(item) >= 0) SetFocusItem(GetItemIndex(item));
            }
        }
    if (!m_topIdentifier.IsEmpty() && GetCount() > 0)
        if (const HTREEITEM top = FindItemByIdentifier(m_topIdentifier, TVI_ROOT))
            if (GetItemIndex(top) >= 0) SetFirstVisible(GetItemIndex(top));
    m_hAnchor = shared->text.IsEmpty() ? nullptr : FindItemByIdentifier(shared->text, TVI_ROOT);
    if (m_hAnchor) {
        const HTREEITEM prev = GetPrevSiblingItem(m_hAnchor);
        EnsureVisible(prev ? prev : m_hAnchor);
        if (GetFirstVisibleIndex() < 0) SetFirstVisible(0);
    }
    const HTREEITEM focus = m_hAnchor ? m_hAnchor : firstSelected;
    const int row = focus ? GetItemIndex(focus) : -1;
    if (row >= 0) {
        const bool selected = ContainsText(shared->second, GetItemIdentifier(GetItemRef(focus).get()));
        if (IsActiveTree()) {
            if (selected)
                SelectFocusItem(row);
            else
                SetFocusItem(row);
        } else {
            SetItemState(focus, TVIS_SELECTED, TVIS_SELECTED);
        }
        if (shared->second.IsEmpty()) SetItemState(focus, 0, TVIS_SELECTED);
        if (m_pHeader && m_pHeader->GetSafeHwnd()) m_pHeader->ShowHeaderFor(GetItemRef(focus).get());
    }
    if (GetSafeHwnd()) Invalidate();
    m_bUpdating = false;
}

bool CUIWLTreeCtrl::GetCurrentSelection(ref_ptr<IRisBase>* item) {
    *item = {};
    if (!GetSafeHwnd()) return false;
    HTREEITEM single = GetCaretItem();
    if (!single || !IsSelected(single)) {
        single = GetFirstSelectedItem();
        if (single && GetNextSelectedItem(single)) single = nullptr;
    }
    if (single) *item = GetItemRef(single);
    return static_cast<bool>(*item);
}

void CUIWLTreeCtrl::SelectFirstVisible() {
    HTREEITEM first = GetRootItem();
    while (first && IsHidden(first)) first = GetNextSiblingItem(first);
    if (!first) return;
    const bool wasUpdating = m_bUpdating;
    m_bUpdating = true;
    SelectItem(first);
    m_hAnchor = first;
    m_bUpdating = wasUpdating;
}

void CUIWLTreeCtrl::ExpandItem(HTREEITEM item) {
    if (item && !IsExpanded(item)) Expand(item, TVE_EXPAND);
}

// ---- platform notifications ----

void CUIWLTreeCtrl::NotifySelChanged(HTREEITEM oldItem, HTREEITEM newItem, UINT action) {
    WLTREE_LOCK();
    if (!m_searchText.IsEmpty()) {
        m_searchText.Empty();
        if (m_pSearchTip && m_pSearchTip->GetSafeHwnd()) m_pSearchTip->ShowWindow(SW_HIDE);
    }
    IRisListCtrl* ctrl = OwnerListCtrl();
    if (ctrl && ctrl->IsValid()) {
        const HTREEITEM caret = GetCaretItem();
        if (m_pHeader && m_pHeader->GetSafeHwnd() && caret) m_pHeader->ShowHeaderFor(GetItemRef(caret).get());
        SECTreeCtrl::NotifySelChanged(oldItem, newItem, action);
        if (caret && IsSelected(caret)) {
            for (HTREEITEM up = GetParentItem(caret); up; up = GetParentItem(up)) SetItemState(up, 0, TVIS_SELECTED);
            for (HTREEITEM s = GetFirstSelectedItem(); s;) {
                const HTREEITEM next = GetNextSelectedItem(s);
                for (HTREEITEM up = GetParentItem(s); up; up = GetParentItem(up))
                    if (up == caret) SetItemState(s, 0, TVIS_SELECTED);
                s = next;
            }
        }
        m_hAnchor = caret && IsSelected(caret) ? caret : nullptr;
    } else {
        ClearAll();
    }
    SaveSelectionState(nullptr, 0);
}

// ---- selection operations ----

bool CUIWLTreeCtrl::IsFirstSelected() { return false; }
bool CUIWLTreeCtrl::IsLastSelected() { return false; }
bool CUIWLTreeCtrl::IsMultipleSelection() { return false; }
bool CUIWLTreeCtrl::GetSelection(RGR<IRisBase>*) { return false; }
int CUIWLTreeCtrl::GetSelectionCount() { return -1; }
bool CUIWLTreeCtrl::GetStudySelection(RGR<IRisBase>*) { return false; }
bool CUIWLTreeCtrl::GetItem(ref_ptr<IRisBase>*, IRisBase*, bool) { return false; }
bool CUIWLTreeCtrl::GetSelectedItem(ref_ptr<IRisBase>*, IRisBase*, bool) { return false; }
void CUIWLTreeCtrl::SetSelection(const CGUID&, const CGUID&, const CGUID&) {}
void CUIWLTreeCtrl::SetSelection(const NDcm::CSet&) {}
bool CUIWLTreeCtrl::SetActiveItem(IRisBase*) { return false; }
bool CUIWLTreeCtrl::Select() { return false; }
bool CUIWLTreeCtrl::SelectAll() { return false; }
bool CUIWLTreeCtrl::Unselect() { return false; }
bool CUIWLTreeCtrl::UnselectAll() { return false; }
void CUIWLTreeCtrl::SetAnchorItem(HTREEITEM item) { m_hAnchor = item; }
void CUIWLTreeCtrl::UnselectDescendants(HTREEITEM, bool) {}
void CUIWLTreeCtrl::SelectSingleItem(HTREEITEM) {}
bool CUIWLTreeCtrl::ItemMatches(HTREEITEM, const NDcm::CSet&) { return false; }
void CUIWLTreeCtrl::OnActivate(UINT, CWnd*, BOOL) {}
