// The worklist tree's selection rules and operations, the selection state it
// shares through the list controller, and the active tree.
#include "orderlink/listctrl/rislistctrlif.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/header/wlheaderctrl.h"
#include "queuegrid/header/wltooltip.h"
#include "queuegrid/tree/wltreectrl.h"
#include "queuegrid/tree/wltreelock.h"
#include "tagstream/comparer.h"
#include "tagstream/set.h"

#include <atomic>
#include <unordered_set>
#include <vector>

namespace {

// The tree that was activated last; user-interface thread only, atomic for
// the destructor's check from wherever a tree goes.
std::atomic<CUIWLTreeCtrl*> g_activeTree{nullptr};

// Codes SaveSelectionState switches on. It ignores 16 and 17, and any other value, such as the 0
// most callers here pass, makes it record the whole state afresh.
constexpr UINT kActionCollapsed = 1;
constexpr UINT kActionExpanded = 2;
constexpr UINT kActionSelected = 18;
constexpr UINT kActionUnselected = 19;

bool ContainsText(const RG<CString>& list, const CString& text) {
    for (const CString& entry : list)
        if (entry == text) return true;
    return false;
}

// Takes out the first match and reports whether there was one; SaveSelectionState uses that answer
// to decide whether observers are told.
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

// Clears the pointer whichever tree it names, so a caller that goes away has to ask IsActiveTree
// first or it would strip the role from another tree.
void CUIWLTreeCtrl::ForgetActiveTree() { g_activeTree.store(nullptr); }

void CUIWLTreeCtrl::OnSetFocus(CWnd* oldWnd) {
    SECTreeCtrl::OnSetFocus(oldWnd);
    if (IsWindowVisible()) Activate();
}

// The new tree is stored before the message goes out, because OnNotify compares its own tree with
// the stored one to decide whether to drop its search. A tree that is already active returns
// early, so repeated focus changes send nothing.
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
    // Parents are added before their children, so a restore that walks the list in order opens a
    // parent before it looks for the items below it. Whatever lies under a collapsed or hidden
    // item is left out, even if it is itself expanded.
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
        if (IsHidden(child) || !IsExpanded(child)) continue;
        const CString identifier = GetItemIdentifier(GetItemRef(child).get());
        if (!identifier.IsEmpty()) out.Add(identifier);
        CollectExpanded(child, out);
    }
}

// Writes this tree's state into the controller's shared selection: `first` holds the identifiers
// of expanded items, `second` those of selected ones, and `text` that of the anchor. Single
// actions edit one list entry; the default case rebuilds all three and does not need an item, so
// callers pass null with 0.
void CUIWLTreeCtrl::SaveSelectionState(HTREEITEM item, UINT action) {
    WLTREE_LOCK();
    // Only the active tree may write, so an inactive one cannot overwrite the shared state.
    // m_bUpdating stops calls that arise while a restore or a notification of this tree is
    // running.
    if (!IsActiveTree() || m_bUpdating) return;
    IRisListCtrl* ctrl = OwnerListCtrl();
    CRRisSelection* shared = ctrl ? ctrl->GetSelection() : nullptr;
    if (!shared) return;
    const CString identifier = GetItemIdentifier(GetItemRef(item).get());
    bool change = false;
    switch (action) {
    case kActionCollapsed: change = RemoveText(shared->first, identifier); break;
    // Expanding is recorded without setting `change`, so observers hear nothing of it, whereas a
    // collapse that removes an entry does notify them.
    case kActionExpanded:
        if (!identifier.IsEmpty() && !ContainsText(shared->first, identifier)) shared->first.Add(identifier);
        break;
    case 16:
    case 17: break;
    case kActionSelected:
        if (!identifier.IsEmpty() && !ContainsText(shared->second, identifier)) {
            shared->second.Add(identifier);
            change = true;
        }
        break;
    case kActionUnselected: change = RemoveText(shared->second, identifier); break;
    default: {
        // A full recording also drops the remembered top row, so the next restore does not scroll
        // back to it.
        m_topIdentifier.Empty();
        shared->first.RemoveAll();
        CollectExpanded(TVI_ROOT, shared->first);
        shared->second.RemoveAll();
        for (HTREEITEM s = GetFirstSelectedItem(); s; s = GetNextSelectedItem(s)) {
            const CString text = GetItemIdentifier(GetItemRef(s).get());
            if (!text.IsEmpty()) shared->second.Add(text);
        }
        // Without an anchor the caret takes its place and stays in m_hAnchor. A caller that clears
        // m_hAnchor just before a full save therefore ends up with the caret as anchor, if there
        // is one.
        if (!m_hAnchor) m_hAnchor = GetCaretItem();
        shared->text = m_hAnchor ? GetItemIdentifier(GetItemRef(m_hAnchor).get()) : CString();
        change = true;
        break;
    }
    }
    if (!change) return;
    // Observers may call back into this tree; with the flag up, both SaveSelectionState and
    // RestoreSelectionState return at once. The guard at the top has shown the flag to be down, so
    // setting it to false afterwards is enough. The reference keeps the controller alive while its
    // observers run.
    m_bUpdating = true;
    const ref_ptr<IRisListCtrl> hold(ctrl);
    hold->NotifyObservers(CRRisListEvent(RLE_SELECTION_CHANGED));
    SendSelectionChanged(false);
    m_bUpdating = false;
}

// Asks for the first selected item anew on each pass, as the selection shrinks under the loop; it
// ends because SetItemState takes that item out.
void CUIWLTreeCtrl::UnselectAllItems() {
    while (const HTREEITEM s = GetFirstSelectedItem()) SetItemState(s, 0, TVIS_SELECTED);
}

// Only root items are collapsed; the expansion of items below them is not touched here.
void CUIWLTreeCtrl::CollapseAllRoots() {
    for (HTREEITEM root = GetRootItem(); root; root = GetNextSiblingItem(root))
        if (IsExpanded(root)) Expand(root, TVE_COLLAPSE);
    UnselectAllItems();
}

// The reverse of SaveSelectionState, and open to inactive trees too. With keepExpansion, items
// that are open stay open and just the selection is cleared; otherwise the roots are collapsed
// first. Recorded expansions are applied in both cases.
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
    // Expanding and selecting below can lead to SaveSelectionState, which would change the shared
    // lists while they are being walked; the flag prevents that.
    m_bUpdating = true;
    if (keepExpansion)
        UnselectAllItems();
    else
        CollapseAllRoots();
    for (const CString& identifier : shared->first)
        if (const HTREEITEM item = FindItemByIdentifier(identifier, TVI_ROOT)) {
            ExpandItem(item);
            // A RIS layer that wants the list queried again has the expansion empty the tree, item included.
            if (GetCount() == 0) {
                // The flag has to be lowered on this way out as well, or no later save or restore
                // of this tree would do anything.
                m_bUpdating = false;
                return;
            }
            // The expanded list says nothing about selection, so the item is left unselected here
            // and `second` alone decides in the next loop.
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
    // This runs before the anchor is brought into view, so where the two disagree the anchor has
    // the last word on the scroll position.
    if (!m_topIdentifier.IsEmpty() && GetCount() > 0)
        if (const HTREEITEM top = FindItemByIdentifier(m_topIdentifier, TVI_ROOT))
            if (GetItemIndex(top) >= 0) SetFirstVisible(GetItemIndex(top));
    m_hAnchor = shared->text.IsEmpty() ? nullptr : FindItemByIdentifier(shared->text, TVI_ROOT);
    if (m_hAnchor) {
        const HTREEITEM prev = GetPrevSiblingItem(m_hAnchor);
        EnsureVisible(prev ? prev : m_hAnchor);
        if (GetFirstVisibleIndex() < 0) SetFirstVisible(0);
    }
    // The anchor is preferred to the first selected item. Either may have no row, for example
    // inside a collapsed parent, and then the row is negative and the focus is left alone.
    const HTREEITEM focus = m_hAnchor ? m_hAnchor : firstSelected;
    const int row = focus ? GetItemIndex(focus) : -1;
    if (row >= 0) {
        // The anchor can be recorded without being selected, after a Ctrl move for instance, so
        // the shared list decides whether the active tree selects the row or merely gives it the
        // focus.
        const bool selected = ContainsText(shared->second, GetItemIdentifier(GetItemRef(focus).get()));
        if (IsActiveTree()) {
            if (selected)
                SelectFocusItem(row);
            else
                SetFocusItem(row);
        } else {
            SetItemState(focus, TVIS_SELECTED, TVIS_SELECTED);
        }
        // With an empty selected list the focus item must end unselected, although the branch for
        // an inactive tree has just marked it.
        if (shared->second.IsEmpty()) SetItemState(focus, 0, TVIS_SELECTED);
    }
    if (focus && m_pHeader && m_pHeader->GetSafeHwnd()) m_pHeader->ShowHeaderFor(GetItemRef(focus).get());
    if (GetSafeHwnd()) Invalidate();
    m_bUpdating = false;
}

// A selected caret wins even when several items are selected. Otherwise the answer is the sole
// selected item: with the caret unselected and two items selected the result is false and `item`
// stays empty.
bool CUIWLTreeCtrl::GetCurrentSelection(ref_ptr<IRisBase>* item) {
    *item = {};
    WLTREE_LOCK(false);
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
    // Raising the flag keeps this selection out of the shared state. The old value is put back
    // rather than false, because the caller may be in the middle of an update itself.
    const bool wasUpdating = m_bUpdating;
    m_bUpdating = true;
    SelectItem(first);
    m_hAnchor = first;
    m_bUpdating = wasUpdating;
}

// Expanding can empty the whole tree, so a caller has to check GetCount before it uses any item
// handle again.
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
        // Only a selected caret pushes its relatives out: moving the caret
        // alone (Ctrl with the arrow keys) leaves the selection as it is.
        if (caret && IsSelected(caret)) {
            // A selected item has no selected ancestor or descendant: selecting a study under a
            // selected patient unselects the patient, and selecting the patient unselects the
            // study.
            for (HTREEITEM up = GetParentItem(caret); up; up = GetParentItem(up))
                if (IsSelected(up)) SetItemState(up, 0, TVIS_SELECTED);
            // Nothing is recorded per item, since the full save at the end lists the selection
            // anew and notifies once.
            UnselectDescendants(caret, false);
        }
        // The anchor follows the caret only while the caret is selected; a full save then falls
        // back on the caret if the anchor is null.
        m_hAnchor = caret && IsSelected(caret) ? caret : nullptr;
    } else {
        ClearAll();
    }
    SaveSelectionState(nullptr, 0);
}

// ---- selection operations ----

bool CUIWLTreeCtrl::IsFirstSelected() {
    WLTREE_LOCK(false);
    const HTREEITEM first = GetRootItem();
    return first && IsSelected(first);
}

// Walks the root level alone, so a selected child of the last root does not count.
bool CUIWLTreeCtrl::IsLastSelected() {
    WLTREE_LOCK(false);
    HTREEITEM last = GetRootItem();
    if (!last) return false;
    while (const HTREEITEM next = GetNextVisibleSibling(last)) last = next;
    return IsSelected(last) != FALSE;
}

bool CUIWLTreeCtrl::IsMultipleSelection() {
    WLTREE_LOCK(false);
    const HTREEITEM first = GetFirstSelectedItem();
    return first && GetNextSelectedItem(first);
}

bool CUIWLTreeCtrl::GetSelection(RGR<IRisBase>* items) {
    WLTREE_LOCK(false);
    // Items are added to what the caller's list already holds, so the result is also true when
    // nothing is selected but the list came filled.
    for (HTREEITEM s = GetFirstSelectedItem(); s; s = GetNextSelectedItem(s))
        if (const ref_ptr<IRisBase> ris = GetItemRef(s)) items->Add(ris.get());
    return !items->IsEmpty();
}

int CUIWLTreeCtrl::GetSelectionCount() {
    WLTREE_LOCK(-1);
    return static_cast<int>(GetSelectedCount());
}

bool CUIWLTreeCtrl::GetStudySelection(RGR<IRisBase>* studies) {
    // Loading a patient's children may replace or delete tree items, so the
    // selection is taken as RIS items first and the tree item of a patient
    // is sought again right before and after its children load.
    struct CEntry {
        // Set for a patient or worklist item, whose children are loaded in the second pass; null
        // for other kinds, which fill `studies` instead.
        ref_ptr<IRisBase> loads;
        std::vector<ref_ptr<IRisBase>> studies;
    };
    std::vector<CEntry> entries;
    for (HTREEITEM s = GetFirstSelectedItem(); s; s = GetNextSelectedItem(s)) {
        const ref_ptr<IRisBase> ris = GetItemRef(s);
        const ERisItem kind = ris ? ris->GetItemType() : ERisItem(0);
        CEntry entry;
        if (kind == RIS_ITEM_PATIENT || kind == RIS_ITEM_WORKLISTITEM) {
            entry.loads = ris;
        } else {
            // The walk starts at the item itself, so a selected study yields itself and a series
            // or image yields the study above it.
            for (HTREEITEM up = s; up; up = GetParentItem(up)) {
                const ref_ptr<IRisBase> level = GetItemRef(up);
                if (level && level->GetItemType() == RIS_ITEM_STUDY) entry.studies.push_back(level);
            }
        }
        entries.push_back(std::move(entry));
    }
    // Seeded with the studies the caller passed in, so these are not added twice. Objects are
    // compared by address: two selected series of one study object give that study once.
    std::unordered_set<const IRisBase*> listed;
    for (const ref_ptr<IRisBase>& study : *studies) listed.insert(study.get());
    const auto append = [&](const ref_ptr<IRisBase>& ris) {
        if (ris && listed.insert(ris.get()).second) studies->Add(ris.get());
    };
    for (const CEntry& entry : entries) {
        for (const ref_ptr<IRisBase>& study : entry.studies) append(study);
        if (!entry.loads) continue;
        HTREEITEM item = FindChildHolding(TVI_ROOT, entry.loads.get(), true);
        if (!item) continue;
        // The notification is called directly, without Expand, to load the children; all direct
        // children that hold a RIS item are then taken, whatever their kind.
        NotifyItemExpanding(item, TVE_EXPAND);
        item = FindChildHolding(TVI_ROOT, entry.loads.get(), true);
        for (HTREEITEM child = item ? GetChildItem(item) : nullptr; child; child = GetNextSiblingItem(child))
            append(GetItemRef(child));
    }
    return !studies->IsEmpty();
}

bool CUIWLTreeCtrl::GetItem(ref_ptr<IRisBase>* out, IRisBase* ris, bool next) {
    *out = {};
    if (!ris) return false;
    // The item is sought by identifier, so the caller may pass another object for the same entry.
    // The neighbour comes from the same level.
    const HTREEITEM item = FindItemByIdentifier(GetItemIdentifier(ris), TVI_ROOT);
    if (!item) return false;
    const HTREEITEM sibling = next ? GetNextVisibleSibling(item) : GetPrevVisibleSibling(item);
    if (!sibling) return false;
    *out = GetItemRef(sibling);
    return true;
}

// Steps through the selected items from one that is itself selected. With A, C and F selected, the
// one before F is C, as the loop stops at F with C remembered; before A there is none and the
// result is false.
bool CUIWLTreeCtrl::GetSelectedItem(ref_ptr<IRisBase>* out, IRisBase* ris, bool next) {
    *out = {};
    if (!ris) return false;
    const HTREEITEM item = FindItemByIdentifier(GetItemIdentifier(ris), TVI_ROOT);
    if (!item) return false;
    HTREEITEM found = nullptr;
    if (next) {
        found = IsSelected(item) ? GetNextSelectedItem(item) : nullptr;
    } else {
        for (HTREEITEM s = GetFirstSelectedItem(); s; s = GetNextSelectedItem(s)) {
            if (s == item) break;
            found = s;
        }
        // For an unselected item the loop runs to its end and leaves the last selected item in
        // `found`, which is no predecessor.
        if (!IsSelected(item)) found = nullptr;
    }
    if (!found) return false;
    *out = GetItemRef(found);
    return true;
}

// Both forms record what they leave selected: neither a loader that
// re-applies the shared state meanwhile nor the next rebuild may bring the
// old selection back. Hidden items are unselected too.
void CUIWLTreeCtrl::SetSelection(const CGUID& studyKey, const CGUID& seriesUid, const CGUID& sopInstanceUid) {
    UnselectAllItems();
    m_hAnchor = nullptr;
    SaveSelectionState(nullptr, 0);
    HTREEITEM image = nullptr;
    if (const HTREEITEM study = FindStudyItem(studyKey)) {
        // The series are looked up among the study's children, so the study is opened first, and
        // likewise the series before its image. If a level is not found, nothing is selected and
        // the empty selection recorded above stands.
        ExpandItem(study);
        if (GetCount() == 0) return;
        if (const HTREEITEM series = FindChildByUID(study, seriesUid)) {
            ExpandItem(series);
            if (GetCount() == 0) return;
            image = FindImageByUID(series, sopInstanceUid);
        }
    }
    // Selecting records the whole state.
    if (image) SelectItem(image);
}

void CUIWLTreeCtrl::SetSelection(const NDcm::CSet& keys) {
    WLTREE_LOCK();
    UnselectAllItems();
    m_hAnchor = nullptr;
    for (HTREEITEM root = GetRootItem(); root; root = GetNextSiblingItem(root))
        if (!IsHidden(root) && ItemMatches(root, keys)) SetItemState(root, TVIS_SELECTED, TVIS_SELECTED);
    // One full save after the loop sends one notification, however many roots matched.
    SaveSelectionState(nullptr, 0);
}

bool CUIWLTreeCtrl::SetActiveItem(IRisBase* ris) {
    WLTREE_LOCK(false);
    const HTREEITEM item = ris ? FindItemByIdentifier(GetItemIdentifier(ris), TVI_ROOT) : nullptr;
    if (!item) return false;
    if (!IsSelected(item)) {
        // Just the anchor gives up its selection to the new item; other selected items keep
        // theirs.
        if (m_hAnchor) SetItemState(m_hAnchor, 0, TVIS_SELECTED);
        SetItemState(item, TVIS_SELECTED, TVIS_SELECTED);
    }
    SetAnchorItem(item);
    // Scrolling first opens collapsed ancestors, so the item has a row.
    EnsureVisible(item);
    const int row = GetItemIndex(item);
    if (row >= 0) SelectFocusItem(row);
    SaveSelectionState(nullptr, 0);
    return true;
}

bool CUIWLTreeCtrl::Select() {
    WLTREE_LOCK(false);
    const HTREEITEM caret = GetCaretItem();
    if (!caret || !SetItemState(caret, TVIS_SELECTED, TVIS_SELECTED)) return false;
    // The rest of the selection stays, so a single entry is added to the shared list instead of
    // recording everything again.
    SaveSelectionState(caret, kActionSelected);
    return true;
}

// Empties the shared lists and this tree's own anchor and top row together, since a restore uses
// both. It tells no observer.
void CUIWLTreeCtrl::ForgetSharedState(CRRisSelection& shared) {
    m_hAnchor = nullptr;
    m_topIdentifier.Empty();
    shared.first.RemoveAll();
    shared.second.RemoveAll();
    shared.text.Empty();
}

bool CUIWLTreeCtrl::SelectAll() {
    WLTREE_LOCK(false);
    IRisListCtrl* ctrl = OwnerListCtrl();
    CRRisSelection* shared = ctrl ? ctrl->GetSelection() : nullptr;
    if (!shared) return false;
    ForgetSharedState(*shared);
    for (HTREEITEM root = GetRootItem(); root; root = GetNextVisibleSibling(root)) {
        // Later steps go to visible siblings, but the first root may be hidden, so it needs this
        // check.
        if (IsHidden(root)) continue;
        // A selected root has no selected descendant; the cleared lists
        // hold none of them any more.
        UnselectDescendants(root, false);
        SetItemState(root, TVIS_SELECTED, TVIS_SELECTED);
        // SaveSelectionState notifies when an entry is new, and the lists were just emptied, so in
        // the active tree every root with an identifier of its own sends a notification.
        SaveSelectionState(root, kActionSelected);
    }
    return true;
}

bool CUIWLTreeCtrl::Unselect() {
    WLTREE_LOCK(false);
    const HTREEITEM caret = GetCaretItem();
    if (m_hAnchor == caret) m_hAnchor = nullptr;
    IRisListCtrl* ctrl = OwnerListCtrl();
    CRRisSelection* shared = ctrl ? ctrl->GetSelection() : nullptr;
    if (!shared) return false;
    ForgetSharedState(*shared);
    SaveSelectionState(caret, kActionUnselected);
    return SetItemState(caret, 0, TVIS_SELECTED) != FALSE;
}

bool CUIWLTreeCtrl::UnselectAll() {
    WLTREE_LOCK(false);
    for (HTREEITEM root = GetRootItem(); root; root = GetNextVisibleSibling(root)) {
        if (IsHidden(root)) continue;
        SetItemState(root, 0, TVIS_SELECTED);
        // Here the descendants are recorded one by one, because no full save follows that would
        // drop them from the shared list.
        UnselectDescendants(root, true);
        SaveSelectionState(root, kActionUnselected);
    }
    m_hAnchor = nullptr;
    return true;
}

// The base class keeps an anchor of its own beside m_hAnchor, and Resort reads the two separately,
// so both are set.
void CUIWLTreeCtrl::SetAnchorItem(HTREEITEM item) {
    m_hAnchor = item;
    SECTreeCtrl::SetAnchorItem(item);
}

void CUIWLTreeCtrl::UnselectDescendants(HTREEITEM item, bool record) {
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
        if (IsSelected(child)) {
            SetItemState(child, 0, TVIS_SELECTED);
            if (record) SaveSelectionState(child, kActionUnselected);
        }
        // The descent goes on below unselected children too, as a selected item may lie deeper.
        UnselectDescendants(child, record);
    }
}

// The item alone selected and the caret; the caller records.
void CUIWLTreeCtrl::SelectSingleItem(HTREEITEM item) {
    if (!item) return;
    ClearSelection();
    SetItemState(item, TVIS_SELECTED, TVIS_SELECTED);
    const int row = GetItemIndex(item);
    // An item without a row is still selected, but SetFocusItem is not called for it.
    if (row >= 0) SetFocusItem(row);
}

// Every key must be present in the item's data set and equal, ignoring case. An empty key set
// therefore matches any item that holds a RIS object.
bool CUIWLTreeCtrl::ItemMatches(HTREEITEM item, const NDcm::CSet& keys) {
    const ref_ptr<IRisBase> ris = GetItemRef(item);
    if (!ris) return false;
    const NDcm::CSet& set = ris->GetDcmSet();
    NDcm::CComparerNoCase comparer;
    for (const NDcm::CElement& key : keys) {
        const NDcm::CValue* value = set.FindValue(key.GetTag());
        if (!value || !comparer.IsEqualValue(*value, key.GetValue())) return false;
    }
    return true;
}

void CUIWLTreeCtrl::OnActivate(UINT state, CWnd*, BOOL) {
    if (state == 1) Activate();
}
